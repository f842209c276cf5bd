#include "tiled.h"

#include "generating.h"
#include "indextext.h"
#include "leveltext.h"
#include "outcomes.h"
#include "output.h"
#include "qtpictures.h"
#include "read.h"
#include "tiledreader.h"
#include "tiledset.h"
#include "tilemap.h"

#include <QFile>
#include <QString>

#include <string>
#include <vector>

namespace {

int fail(Reporter& reporter, const std::string& text)
{
    reporter.error(text);
    return exit_failed;
}

} // namespace

int run_tiled(const Request& request, Reporter& reporter)
{
    LevelTextOptions options;
    options.name = request.settings.name.empty() ? "level" : request.settings.name;
    options.format = {request.settings.indices.indexBytes, request.settings.indices.empty};
    options.constants = request.constants;
    options.tileProperty = request.tileProperty;
    options.hiddenLayers = request.hiddenLayers;
    options.tileClasses = request.tileClasses;
    options.objects.properties = request.objectProperties;
    options.objects.requireProperties = request.requireObjectProperties;
    options.objects.bounds = request.objectBounds;

    TileMap map;
    QString problem;
    if (!read_tiled_map(QFile::decodeName(request.picture.c_str()), &map, &problem))
        return fail(reporter, problem.toStdString());
    // Every tileset's picture, cut into one set in firstgid order.
    std::vector<const Tileset*> tilesets = {&map.tileset};
    for (const Tileset& tileset : map.moreTilesets)
        tilesets.push_back(&tileset);
    std::vector<QImage> pictures;
    std::vector<QImageView> views;
    pictures.reserve(tilesets.size());
    views.reserve(tilesets.size());
    for (const Tileset* tileset : tilesets) {
        pictures.push_back(read_picture(QString::fromStdString(tileset->image), &problem));
        if (pictures.back().isNull())
            return fail(reporter, tileset->image + ": " + problem.toStdString());
        views.emplace_back(pictures.back());
    }
    std::vector<const PictureView*> cut;
    for (const QImageView& view : views)
        cut.push_back(&view);
    // The pictures named in the messages: the one picture, or the first with the others.
    const std::string& image = map.tileset.image;
    OwnedRecord<Set> ml, variant;
    const int code = encode_tiled_sets(cut, map, &ml, &variant);
    if (code != 0)
        return fail(reporter, image + ": " + core::encoding_message(Kind::Set, code));

    std::vector<std::string> pieces;
    std::vector<std::string> warnings;
    std::string failure;
    if (!tiled_level_text(map, ml, options, request.picture, image, &pieces, &warnings, &failure))
        return fail(reporter, failure);
    for (const std::string& piece : pieces)
        if (piece.empty())
            return fail(reporter,
                        request.picture + ": " + core::encoding_message(Kind::Map, -1));

    if (!is_standard_output(request.output) &&
        overwritten_input({request.output}, map_inputs(map, request.picture)) >= 0)
        return fail(reporter, request.output + ": is also an input; not overwritten");
    if (write_output(pieces, request.output, &failure, request.sync) == WriteOutcome::Failed)
        return fail(reporter, failure);
    for (const std::string& warning : warnings)
        reporter.warning(warning);
    const std::string warning = core::index_wrap_warning(ml.count, options.format);
    if (!warning.empty())
        reporter.warning(image + ": " + warning);
    return exit_ok;
}
