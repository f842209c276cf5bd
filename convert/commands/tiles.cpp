// tiles: a level picture cut into its distinct cells, written as a tileset picture and the
// map of the level over it (and, with --tiled, a Tiled map of the two), all or none of them.
#include "commands.h"

#include "constants.h"
#include "conversion.h"
#include "depfile.h"
#include "generating.h"
#include "indextext.h"
#include "matching.h"
#include "options.h"
#include "outcomes.h"
#include "output.h"
#include "pngwrite.h"
#include "tiledoutput.h"
#include "tilesetpicture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

int fail(Reporter& reporter, const std::string& text)
{
    reporter.error(text);
    return exit_failed;
}

} // namespace

// Works in memory and writes nothing. Every refusal sets *failure and returns false before the
// first push to made->files, but made->pieces may already hold text by then, so a caller must drop
// *made after a false.
bool make_tiles(const Request& request, const PictureView& level, LevelMade* made,
                std::string* failure)
{
    ConvertSettings settings = request.settings;
    if (settings.name.empty())
        settings.name = "level";
    const std::string levelName = display_name(request.picture);
    const int w = settings.width;
    const int h = settings.height;
    const auto refuse = [failure](const std::string& text) {
        *failure = text;
        return false;
    };

    // Must come before the remainders below, since dividing by a zero width or height is undefined
    // behaviour.
    if (w < 1 || h < 1)
        return refuse(levelName + ": " + core::element_size_message());
    // With 8 x 8 cells, a level of 20 x 16 is refused because 20 % 8 leaves 4, while 24 x 16
    // passes as three by two whole cells.
    if (level.width() % w != 0 || level.height() % h != 0)
        return refuse(levelName + ": " + std::to_string(level.width()) + " x " +
                      std::to_string(level.height()) + " pixels are not whole " +
                      std::to_string(w) + " x " + std::to_string(h) + " cells");

    OwnedRecord<Set> tiles;
    OwnedRecord<CellMatches> matches;
    const int code = tiles_from_level(level, w, h, settings.indices.flips, &tiles, &matches);
    if (code != 0)
        return refuse(levelName + ": " + core::encoding_message(Kind::Map, code));
    // An empty plane is how a failed build shows, so its size is tested before anything reads the
    // picture.
    const BitPlane picture = tileset_plane(tiles, settings.borders);
    if (picture.width <= 0 || picture.height <= 0)
        return refuse(request.tilesetOut + ": " + core::encoding_message(Kind::Set, -1));
    const PlaneView tilesetView(picture);

    // The map through the ordinary map path, against the picture as it is written.
    ConvertSettings mapSettings = settings;
    // Only the kind changes: the copy keeps the cell size, the flips, the borders and the name,
    // including the default "level" set above.
    mapSettings.kind = Kind::Map;
    const Conversion map = convert_picture(mapSettings, level, &tilesetView, true);
    if (map.status != 0)
        return refuse(levelName + ": " + map.message);
    // Proves that the written tileset and the map agree. If the cut gave cells 0 1 0 and matching
    // against the picture gave 0 1 1, the level is refused. The count is compared first because
    // std::equal reads as many entries of matches.indices as the map has. Flips count only when
    // they were asked for.
    if (map.indices.size() != std::size_t(matches.count) ||
        !std::equal(map.indices.begin(), map.indices.end(), matches.indices) ||
        (settings.indices.flips && !std::equal(map.flips.begin(), map.flips.end(), matches.flips)))
        return refuse(request.tilesetOut +
                      ": the tileset picture does not cut back into the level's cells");

    // The pieces keep this order: set constants, set, map constants, map. There are four with
    // constants and two without.
    std::vector<std::string>& pieces = made->pieces;
    const std::string setName = settings.name + "_tiles";
    if (request.constants)
        pieces.push_back(set_constants(setName, tiles.width, tiles.height, tiles.count));
    pieces.push_back(core::set_declaration(tiles, setName));
    if (request.constants)
        pieces.push_back(map_constants(settings.name, matches.columns, matches.rows));
    pieces.push_back(map.text);
    // The generators report failure as an empty string, so one pass after the last push catches
    // any of them.
    for (const std::string& piece : pieces)
        if (piece.empty())
            return refuse(levelName + ": " + core::encoding_message(Kind::Map, -1));

    // The string holds the binary bytes of the PNG. It is made before any file is added, so this
    // last refusal leaves made->files as it was.
    const std::string png = write_png(picture);
    if (png.empty())
        return refuse(request.tilesetOut + ": " + core::encoding_message(Kind::Set, -1));

    made->files.push_back({request.tilesetOut, text_source(png)});
    if (!request.tiled.empty()) {
        TiledLevel tiled;
        tiled.tmx = request.tiled;
        tiled.picture = request.tilesetOut;
        tiled.pictureWidth = picture.width;
        tiled.pictureHeight = picture.height;
        tiled.borders = settings.borders;
        tiled.elements = map.elements;
        tiled.cellWidth = w;
        tiled.cellHeight = h;
        tiled.columns = matches.columns;
        tiled.rows = matches.rows;
        tiled.layer = settings.name;
        // Taken from the checked map, so the Tiled map shows the same cells as the generated text.
        tiled.indices = map.indices;
        tiled.flips = map.flips;
        for (TiledFile& file : tiled_level_files(tiled))
            made->files.push_back({file.path, text_source(file.text)});
    }
    if (!map.warning.empty())
        made->warnings.push_back(request.tilesetOut + ": " + map.warning);
    return true;
}

// Names the paths for the clash check in run_tiles, one without a Tiled map and three with it. A
// file newly added by make_tiles needs its path here too, or a clash with it goes unseen.
std::vector<std::string> tiles_outputs(const Request& request)
{
    std::vector<std::string> outputs{request.tilesetOut};
    if (!request.tiled.empty()) {
        outputs.push_back(request.tiled);
        outputs.push_back(tiled_tileset_path(request.tiled, request.tilesetOut));
    }
    return outputs;
}

int run_tiles(const Request& request, const PictureSource& pictures, Reporter& reporter)
{
    const std::string levelName = display_name(request.picture);
    // Tested before the picture is read, so a bad size is reported here even for a picture that
    // this source would decline. make_tiles repeats the test for its own callers.
    if (request.settings.width < 1 || request.settings.height < 1)
        return fail(reporter, levelName + ": " + core::element_size_message());

    std::unique_ptr<PictureView> level;
    std::string problem;
    // Declined leaves before anything is reported or written, because main then starts the picture
    // reader with the same arguments. Failed is final and carries its message.
    switch (pictures.read(request.picture, &level, &problem)) {
    case SourceAnswer::Declined:
        return exit_declined;
    case SourceAnswer::Failed:
        return fail(reporter, levelName + ": " + problem);
    case SourceAnswer::Loaded:
        break;
    }
    LevelMade made;
    if (!make_tiles(request, *level, &made, &problem))
        return fail(reporter, problem);

    std::vector<std::string> outputs = tiles_outputs(request);
    // Standard output has no path that could clash with another output.
    if (!is_standard_output(request.output))
        outputs.push_back(request.output);
    std::string rule;
    if (!request.depfile.empty()) {
        std::vector<std::string> inputs;
        // Standard input is no file that a build rule could depend on.
        if (request.picture != "-")
            inputs.push_back(request.picture);
        // Built before any write, so a rule that cannot be made leaves no output behind.
        rule = depfile_text({request.output}, inputs, &problem);
        if (rule.empty())
            return fail(reporter, problem);
        outputs.push_back(request.depfile);
    }
    const std::string clash = output_clash(outputs, {request.picture});
    if (!clash.empty())
        return fail(reporter, clash);

    // The tileset picture, its map, the header and the depfile: all of them or none.
    std::vector<OutputText> writes = made.files;
    // One list and one call to write_outputs carry everything. Writing a file separately would
    // break the all or none rule.
    writes.push_back({request.output, pieces_source(made.pieces)});
    if (!request.depfile.empty())
        writes.push_back({request.depfile, text_source(rule)});
    if (write_outputs(writes, &problem, request.sync) == WriteOutcome::Failed)
        return fail(reporter, problem);
    // Told only after the write succeeded, so a failed run reports its error alone.
    for (const std::string& warning : made.warnings)
        reporter.warning(warning);
    return exit_ok;
}
