#include "Batch.h"
#include "CommandLine.h"
#include "Decode.h"
#include "Preview.h"
#include "TiledCommand.h"
#include "TilesCommand.h"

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
        return std::fflush(stdout) == 0 ? 0 : CommandLine::conversionFailed;
    }
    case CommandLine::BadUsage:
        printLine(QStringLiteral("bitloom-convert: %1").arg(line.error()));
        printLine(line.hint());
        return CommandLine::usageError;
    }

    // Commands of one file each, beside the conversions.
    const auto single = [](auto&& command) {
        const int status = command.run();
        for (const QString& message : command.messages())
            printLine(message);
        return status;
    };
    if (line.request().command == QLatin1String("decode"))
        return single(Decode(line.request()));
    if (line.request().command == QLatin1String("preview"))
        return single(Preview(line.request()));
    if (line.request().command == QLatin1String("tiles") ||
        line.request().command == QLatin1String("tiled")) {
        TilesCommand tiles(line.request());
        TiledCommand tiled(line.request());
        const bool fromPicture = line.request().command == QLatin1String("tiles");
        const int status = fromPicture ? tiles.run() : tiled.run();
        for (const QString& message : fromPicture ? tiles.messages() : tiled.messages())
            printLine(message);
        return status;
    }

    Batch batch(line.request());
    int status = CommandLine::conversionFailed;
    if (line.request().manifest.isEmpty()) {
        batch.addPictures(line.request());
        status = batch.run();
    } else if (batch.addManifest(line.request().manifest)) {
        status = batch.run();
    }
    for (const QString& message : batch.messages())
        printLine(message);
    return status;
}
