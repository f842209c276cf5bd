/*
 * Turns a map saved by Tiled into level text, which tiled_level() builds in memory and run_tiled()
 * writes out. The map is read first, then the pictures of its tilesets, which are encoded as one
 * set for the text to refer to; the first step that fails ends the work with *failure set. Outputs
 * are compared with the inputs before anything is written, and warnings are printed only after the
 * writing has succeeded.
 */
#include "tiled.h"

#include "depfile.h"
#include "generating.h"
#include "indextext.h"
#include "leveltext.h"
#include "outcomes.h"
#include "output.h"
#include "qtpictures.h"
#include "read.h"
#include "textfiles.h"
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

// After a failure *made may already hold inputs, pieces or warnings, so its contents count only
// when this returns true.
bool tiled_level(const Request& request, LevelMade* made, std::string* failure)
{
    const auto refuse = [failure](const std::string& text) {
        *failure = text;
        return false;
    };
    LevelTextOptions options;
    options.name = request.settings.name.empty() ? "level" : request.settings.name;
    options.format = {request.settings.indices.indexBytes, request.settings.indices.empty};
    options.constants = request.constants;
    options.tileProperty = request.tileProperty;
    options.hiddenLayers = request.hiddenLayers;
    options.tileClasses = request.tileClasses;
    options.tileAnimations = request.tileAnimations;
    options.mapProperties = request.mapProperties;
    options.objects.properties = request.objectProperties;
    options.objects.requireProperties = request.requireObjectProperties;
    options.objects.bounds = request.objectBounds;

    TileMap map;
    QString problem;
    if (!read_tiled_map(QFile::decodeName(request.picture.c_str()), &map, &problem))
        return refuse(problem.toStdString());
    made->inputs = map_inputs(map, request.picture);
    // Every tileset's picture, cut into one set in firstgid order.
    std::vector<const Tileset*> tilesets = {&map.tileset};
    for (const Tileset& tileset : map.moreTilesets)
        tilesets.push_back(&tileset);
    std::vector<QImage> pictures;
    std::vector<QImageView> views;
    // Reserved in full so that no picture moves in memory while views are being made from the
    // pictures.
    pictures.reserve(tilesets.size());
    views.reserve(tilesets.size());
    for (const Tileset* tileset : tilesets) {
        const std::string unopened = opening_problem(tileset->image);
        if (!unopened.empty())
            return refuse(tileset->image + ": " + unopened);
        pictures.push_back(read_picture(QString::fromStdString(tileset->image), &problem));
        if (pictures.back().isNull())
            return refuse(tileset->image + ": " + problem.toStdString());
        views.emplace_back(pictures.back());
    }
    // These pointers lead into views, so they are taken after its last element was added, and it
    // must not grow from here on.
    std::vector<const PictureView*> cut;
    for (const QImageView& view : views)
        cut.push_back(&view);
    // The pictures named in the messages: the one picture, or the first with the others.
    const std::string& image = map.tileset.image;
    OwnedRecord<Set> ml, variant;
    const int code = encode_tiled_sets(cut, map, &ml, &variant);
    if (code != 0)
        return refuse(image + ": " + core::encoding_message(Kind::Set, code));

    // The callee sets *failure itself, so this returns plain false and does not go through
    // refuse().
    if (!tiled_level_text(map, ml, options, request.picture, image, &made->pieces, &made->warnings,
                          failure))
        return false;
    // One empty piece is enough to refuse the whole level; it is reported with the message for
    // code -1.
    for (const std::string& piece : made->pieces)
        if (piece.empty())
            return refuse(request.picture + ": " + core::encoding_message(Kind::Map, -1));
    const std::string warning = core::index_wrap_warning(ml.count, options.format);
    if (!warning.empty())
        made->warnings.push_back(image + ": " + warning);
    return true;
}

int run_tiled(const Request& request, Reporter& reporter)
{
    LevelMade made;
    std::string failure;
    if (!tiled_level(request, &made, &failure))
        return fail(reporter, failure);

    // Collects the files about to be written, the depfile among them; standard output is left out
    // since it names no file that could be an input.
    std::vector<std::string> outputs;
    if (!is_standard_output(request.output))
        outputs.push_back(request.output);
    std::string rule;
    if (!request.depfile.empty()) {
        // The rule is made before any writing, so a failure here leaves no output behind. An empty
        // rule means that it could not be made.
        rule = depfile_text({request.output}, made.inputs, &failure);
        if (rule.empty())
            return fail(reporter, failure);
        outputs.push_back(request.depfile);
    }
    const int overwritten = overwritten_input(outputs, made.inputs);
    if (overwritten >= 0)
        return fail(reporter,
                    outputs[std::size_t(overwritten)] + ": is also an input; not overwritten");
    std::vector<OutputText> writes{{request.output, pieces_source(made.pieces)}};
    if (!request.depfile.empty())
        writes.push_back({request.depfile, text_source(rule)});
    if (write_outputs(writes, &failure, request.sync) == WriteOutcome::Failed)
        return fail(reporter, failure);
    for (const std::string& warning : made.warnings)
        reporter.warning(warning);
    return exit_ok;
}
