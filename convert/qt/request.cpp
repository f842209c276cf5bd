/*
 * Copies a request in Qt's types into core's Request, field by field, without checking any value.
 * File names go through path() and keep their bytes, while other text becomes UTF-8, so a new
 * field needs its own line with the conversion that fits it.
 */
#include "request.h"

#include <QFile>

namespace {

std::string path(const QString& name)
{
    // The encoding that QFile itself uses to open a name, which need not be UTF-8.
    return QFile::encodeName(name).toStdString();
}

std::vector<std::string> paths(const QStringList& names)
{
    std::vector<std::string> out;
    out.reserve(std::size_t(names.size()));
    for (const QString& name : names)
        out.push_back(path(name));
    return out;
}

Kind coreKind(Converter::Kind kind)
{
    // There is no default, so that a compiler can warn of a kind added later; ImageKind leaves the
    // switch for the return below.
    switch (kind) {
    case Converter::SetKind:
        return Kind::Set;
    case Converter::MapKind:
        return Kind::Map;
    case Converter::ImageKind:
        break;
    }
    return Kind::Image;
}

} // namespace

Request core_request(const CommandLine::Request& request)
{
    const Converter::Settings& from = request.settings;
    Request out;
    // A reference into out: the assignments through it fill out.settings directly.
    ConvertSettings& to = out.settings;
    to.kind = coreKind(from.kind);
    to.name = from.name.toStdString();
    to.variant = from.variant;
    to.layout = from.layout;
    // This flag comes from the request itself, not from its settings, though core keeps it among
    // the settings.
    to.layoutGiven = request.layoutGiven;
    to.form.spaces = from.spaces;
    to.form.wrap = from.wrap;
    to.form.hex = from.hex;
    to.width = from.width;
    to.height = from.height;
    to.borders = from.borders;
    to.rules.threshold = from.threshold;
    to.rules.invert = from.invert;
    to.rules.dither = from.dither;
    to.rules.mask = from.mask;
    to.rules.polarity = from.polarity;
    to.rules.gray = from.gray;
    to.frames = from.frames;
    to.indices.flips = from.flips;
    to.indices.indexBytes = from.indexBytes;
    to.indices.empty = from.empty;

    out.command = request.command.toStdString();
    out.picture = path(request.picture);
    out.pictures = paths(request.pictures);
    out.tileset = path(request.tileset);
    out.output = path(request.output);
    out.outputDir = path(request.outputDir);
    out.depfile = path(request.depfile);
    out.manifest = path(request.manifest);
    out.tiled = path(request.tiled);
    out.tilesetOut = path(request.tilesetOut);
    out.tileProperty = request.tileProperty.toStdString();
    out.jobs = request.jobs;
    out.scale = request.scale;
    out.constants = request.constants;
    out.acceptUnmatched = request.acceptUnmatched;
    out.sync = request.sync;
    for (const QString& given : request.given)
        out.given.push_back(given.toStdString());
    return out;
}
