// bitloom-convert's picture reader, an ordinary Qt program that bitloom-convert becomes
// (see convert/fast/handoff.h) for every request it does not answer alone, on Qt's image
// readers and the commands over them: every format Qt reads, a PNG the road leaves to Qt,
// standard input, options beyond the road's, sets, maps, manifests, several pictures, tiles,
// tiled, decode and preview. An image command that the PNG road would take (bitloom-convert
// answers those) gives the same text here on the general road, which reads PNG files on
// the road too. It speaks as bitloom-convert; the text is the same either way.
#include "Batch.h"
#include "CommandLine.h"
#include "commands.h"
#include "fullwrite.h"
#include "qtpicturesource.h"
#include "reporter.h"
#include "request.h"
#include "tiled.h"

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

// The commands of one file each, on core's types: they tell their reporter.
int runSingle(const CommandLine::Request& given)
{
    const Request request = core_request(given);
    const QtPictureSource pictures;
    Reporter reporter;
    int status = exit_failed;
    if (request.command == "decode")
        status = run_decode(request, reporter);
    else if (request.command == "preview")
        status = run_preview(request, pictures, reporter);
    else if (request.command == "tiles")
        status = run_tiles(request, pictures, reporter);
    else
        status = run_tiled(request, reporter);
    reporter.flush();
    return status;
}

// The general road: converts and writes what the request asks for through Qt's image
// readers, adds the lines for standard error to messages and returns the exit status.
int convertGenerally(const CommandLine::Request& request, QStringList* messages)
{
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

// Converts what the request asks for and prints the messages. Returns the exit status.
int convertRequest(const CommandLine::Request& request)
{
    const QString& name = request.command;
    if (name == QLatin1String("decode") || name == QLatin1String("preview") ||
        name == QLatin1String("tiles") || name == QLatin1String("tiled"))
        return runSingle(request);
    QStringList messages;
    const int status = convertGenerally(request, &messages);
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
