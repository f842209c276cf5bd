/*
 * Parses the application's arguments into a request in Qt's types, runs the command it names and
 * passes on that command's status. The QCoreApplication must exist before run_on_qt_types() is
 * called, since the arguments come from it.
 */
#include "qttypes.h"

#include "CommandLine.h"
#include "Decode.h"
#include "Preview.h"
#include "TiledCommand.h"
#include "TilesCommand.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

void printLine(const QString& text)
{
    const QByteArray line = (text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
}

// Runs a command of one file, prints its messages and returns its status.
template <typename Command> int runSingle(Command&& command)
{
    const int status = command.run();
    for (const QString& message : command.messages())
        printLine(message);
    return status;
}

} // namespace

int run_on_qt_types()
{
    CommandLine line;
    if (line.parse(QCoreApplication::arguments()) != CommandLine::Convert)
        return CommandLine::conversionFailed; // the option table accepted these arguments
    const CommandLine::Request& request = line.request();
    if (request.command == QLatin1String("decode"))
        return runSingle(Decode(request));
    if (request.command == QLatin1String("preview"))
        return runSingle(Preview(request));
    if (request.command == QLatin1String("tiles"))
        return runSingle(TilesCommand(request));
    // Every command not tested for above ends up here, so a new one needs its own test before this
    // line.
    return runSingle(TiledCommand(request));
}
