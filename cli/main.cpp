/*
 * Reads the arguments and either prints the help or version text, reports bad usage on standard
 * error, or passes the request on and exits with its status.
 */
#include "CommandLine.h"
#include "Front.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void printLine(const QString& text)
{
    const QByteArray line = (text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
}

} // namespace

int main(int argc, char* argv[])
{
    // Has to exist before arguments() is called below, which needs an application object.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bitloom-convert"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BITLOOM_VERSION));

    CommandLine line;
    switch (line.parse(QCoreApplication::arguments())) {
    case CommandLine::Convert:
        break;
    case CommandLine::PrintText: {
        const QByteArray text = line.text().toLocal8Bit();
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
        // Flushing here lets a failed write, such as one to a full disk, show in the exit status.
        return std::fflush(stdout) == 0 ? 0 : CommandLine::conversionFailed;
    }
    case CommandLine::BadUsage:
        printLine(QStringLiteral("bitloom-convert: %1").arg(line.error()));
        printLine(line.hint());
        return CommandLine::usageError;
    }

    return convert_request(line.request());
}
