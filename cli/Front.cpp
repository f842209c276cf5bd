#include "Front.h"

#include "PngImage.h"
#include "files.h"
#include "generating.h"

#include <QByteArray>

#include <cstdio>

#include <dlfcn.h>
#include <unistd.h>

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

// The general road's module, found from the program's own path, never from the working
// folder or the library path.
GeneralEntry loadGeneralRoad(QString* problem)
{
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        *problem = QStringLiteral("cannot find its own path to load %1")
                       .arg(QLatin1String(general_module_name));
        return nullptr;
    }
    QByteArray path(self, int(length));
    path.truncate(path.lastIndexOf('/') + 1);
    path += BITLOOM_MODULE_FROM_PROGRAM "/";
    path += general_module_name;
    void* module = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    const char* error = module == nullptr ? ::dlerror() : nullptr;
    const auto entry =
        module != nullptr
            ? reinterpret_cast<GeneralEntry>(::dlsym(module, "bitloom_convert_general"))
            : nullptr;
    if (entry == nullptr)
        *problem = QStringLiteral("cannot load its general road: %1")
                       .arg(QString::fromLocal8Bit(error ? error : ::dlerror()));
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
