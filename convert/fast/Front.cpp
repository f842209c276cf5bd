#include "Front.h"

#include "ModuleLoader.h"
#include "PngImage.h"
#include "fullwrite.h"
#include "generating.h"
#include "output.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstdio>
#include <string>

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

// The general road's module, loaded only when the PNG road does not take the request.
GeneralEntry loadGeneralRoad(QString* problem)
{
    std::string error;
    const auto entry = reinterpret_cast<GeneralEntry>(
        load_module_entry(general_module_name, "bitloom_convert_general", &error));
    if (entry == nullptr)
        *problem = QStringLiteral("cannot load its general road: %1")
                       .arg(QString::fromLocal8Bit(error.c_str()));
    return entry;
}

} // namespace

int convert_request(const CommandLine::Request& request)
{
    int status = CommandLine::conversionFailed;
    if (forPngRoad(request) && convertOnPngRoad(request, &status))
        return status;
    QString problem;
    const GeneralEntry general = loadGeneralRoad(&problem);
    if (general == nullptr) {
        printLine(QStringLiteral("bitloom-convert: %1").arg(problem));
        return CommandLine::conversionFailed;
    }
    QStringList messages;
    status = general(&request, &messages);
    for (const QString& message : messages)
        printLine(message);
    return status;
}

extern "C" __attribute__((visibility("default"))) int bitloom_convert_front(int argc, char* argv[])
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

    return convert_request(line.request());
}
