#include "Front.h"

#include "generating.h"
#include "pngroad.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

// The module beside the program (a build tree), then where it is installed.
void* openModule()
{
    const QByteArray beside =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/bitloom-convert-general.so"))
            .toLocal8Bit();
    if (void* module = dlopen(beside.constData(), RTLD_NOW | RTLD_LOCAL))
        return module;
    return dlopen(BITLOOM_MODULE_DIR "/bitloom-convert-general.so", RTLD_NOW | RTLD_LOCAL);
}

} // namespace

bool png_road_text(const CommandLine& line, QByteArray* text)
{
    const Converter::Settings& settings = line.settings();
    if (settings.kind != Converter::ImageKind)
        return false;
    // Regular files only: a pipe or FIFO opened here and closed again would lose its
    // writer's data or its writer, before the general road reads it once.
    const QByteArray path = QFile::encodeName(line.picture());
    struct stat status;
    if (stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    QFile file(line.picture());
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return false;
    const uchar* data = file.map(0, file.size());
    if (data == nullptr)
        return false;
    Image ml{}, variant{};
    if (encode_png(data, std::size_t(file.size()), &ml, settings.variant ? &variant : nullptr,
                   nullptr) != 0)
        return false;
    const QString name = settings.name.isEmpty() ? QStringLiteral("image") : settings.name;
    *text = image_declaration_bytes(settings.variant ? variant : ml, settings.spaces ? 1 : 0,
                                    settings.wrap ? 1 : 0, name);
    std::free(ml.data);
    std::free(variant.data);
    // A text too long for one string: the general road says so.
    return !text->isEmpty();
}

int convert_in_module(const CommandLine& line)
{
    void* module = openModule();
    using Entry = int (*)(const CommandLine*);
    Entry entry = module != nullptr
                      ? reinterpret_cast<Entry>(dlsym(module, "bitloom_convert_pictures"))
                      : nullptr;
    if (entry == nullptr) {
        std::fprintf(stderr, "bitloom-convert: %s\n", dlerror());
        return 1;
    }
    return entry(&line);
}
