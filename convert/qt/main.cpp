// bitloom-convert's picture reader, an ordinary Qt program that bitloom-convert becomes
// (see convert/fast/handoff.h) for every request it does not answer alone: the arguments,
// an image command on one PNG file that the PNG road takes, and everything else on Qt's
// image readers (every format Qt reads, sets, maps, manifests, several pictures, tiles,
// tiled, decode and preview). It speaks as bitloom-convert; the text is the same either way.
#include "Batch.h"
#include "CommandLine.h"
#include "Decode.h"
#include "PngImage.h"
#include "Preview.h"
#include "TiledCommand.h"
#include "TilesCommand.h"
#include "fullwrite.h"
#include "generating.h"
#include "qtoutput.h"
#include "qttext.h"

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

// Whether the request is one the PNG road can answer alone: the image command on one picture,
// with only the options that the road takes (CommandLine lists them).
bool forPngRoad(const CommandLine::Request& request)
{
    if (!CommandLine::pngRoadRuns(request))
        return false;
    // An output that is also the input: the general road refuses it with its message.
    return is_standard_output(request.output) ||
           overwritten_input({request.output}, {request.picture}) < 0;
}

// The image command on the PNG road. Returns false, having written nothing, when the road
// does not take the file; else true with the exit status in *status.
bool convertOnPngRoad(const CommandLine::Request& request, int* status)
{
    const Converter::Settings& settings = request.settings;
    PngImage png;
    if (!png.read(request.picture, settings.variant))
        return false;
    const QString name = settings.name.isEmpty() ? QStringLiteral("image") : settings.name;
    QString problem;
    const WriteOutcome outcome = write_output(
        [&](const TextSink& write) {
            return write_image_declaration(png.record(), settings.spaces ? 1 : 0,
                                           settings.wrap ? 1 : 0, name, write);
        },
        request.output, &problem, request.sync);
    *status = 0;
    if (outcome == WriteOutcome::Failed) {
        printLine(QStringLiteral("bitloom-convert: %1").arg(problem));
        *status = CommandLine::conversionFailed;
    }
    return true;
}

// Runs a command of one file and hands back its messages.
template <typename Command> int runSingle(Command&& command, QStringList* messages)
{
    const int status = command.run();
    *messages = command.messages();
    return status;
}

// The general road: converts and writes what the request asks for through Qt's image
// readers, adds the lines for standard error to messages and returns the exit status.
int convertGenerally(const CommandLine::Request& request, QStringList* messages)
{
    // Commands of one file each, beside the conversions.
    if (request.command == QLatin1String("decode"))
        return runSingle(Decode(request), messages);
    if (request.command == QLatin1String("preview"))
        return runSingle(Preview(request), messages);
    if (request.command == QLatin1String("tiles"))
        return runSingle(TilesCommand(request), messages);
    if (request.command == QLatin1String("tiled"))
        return runSingle(TiledCommand(request), messages);

    Batch batch(request);
    int status = CommandLine::conversionFailed;
    if (request.manifest.isEmpty()) {
        batch.addPictures(request);
        status = batch.run();
    } else if (batch.addManifest(request.manifest)) {
        status = batch.run();
    }
    *messages = batch.messages();
    return status;
}

// Converts what the request asks for, on the PNG road when it takes the picture and on the
// general road otherwise; prints the messages. Returns the exit status.
int convertRequest(const CommandLine::Request& request)
{
    int status = CommandLine::conversionFailed;
    if (forPngRoad(request) && convertOnPngRoad(request, &status))
        return status;
    QStringList messages;
    status = convertGenerally(request, &messages);
    for (const QString& message : messages)
        printLine(message);
    return status;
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
        // Waited on when standard output is in non-blocking mode.
        return write_fully(STDOUT_FILENO, text.constData(), std::size_t(text.size())) == 0
                   ? 0
                   : CommandLine::conversionFailed;
    }
    case CommandLine::BadUsage:
        printLine(QStringLiteral("bitloom-convert: %1").arg(line.error()));
        printLine(line.hint());
        return CommandLine::usageError;
    }

    return convertRequest(line.request());
}
