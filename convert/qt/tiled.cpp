#include "tiled.h"

#include "constants.h"
#include "generating.h"
#include "indextext.h"
#include "options.h"
#include "outcomes.h"
#include "output.h"
#include "qtlevels.h"
#include "read.h"
#include "tiledreader.h"
#include "tilemap.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// A Tiled name made the tail of a C identifier: each run of bytes other than ASCII letters,
// digits and _ one _ (a character beyond ASCII is such a run); fallback when nothing is left.
std::string identifierPart(const std::string& name, const std::string& fallback)
{
    std::string part;
    bool gap = false;
    for (const char c : name) {
        const bool kept =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (kept) {
            part += c;
            gap = false;
        } else if (!gap) {
            part += '_';
            gap = true;
        }
    }
    return part.empty() || part == "_" ? fallback : part;
}

// A property's value as one byte: a number from 0 to 255, true (1) or false (0).
bool propertyByte(const std::string& value, unsigned char* byte)
{
    if (value == "true" || value == "false") {
        *byte = value == "true" ? 1 : 0;
        return true;
    }
    int number = 0;
    if (!read_qt_int(value, &number) || number < 0 || number > 255)
        return false;
    *byte = (unsigned char)number;
    return true;
}

// The names of the arrays, each once: a name already taken gets the lowest free _N from 2.
// Each wanted name remembers the N it reached, since every N below stays taken, so that many
// layers of one name cost no more than as many of different names.
class UniqueNames
{
  public:
    std::string operator()(const std::string& wanted)
    {
        std::string chosen = wanted;
        if (taken.count(chosen) != 0) {
            int& n = nextSuffix[wanted];
            if (n < 2)
                n = 2;
            for (;; ++n) {
                chosen = wanted + '_' + std::to_string(n);
                if (taken.count(chosen) == 0)
                    break;
            }
        }
        taken.insert(chosen);
        return chosen;
    }

  private:
    std::unordered_set<std::string> taken;
    std::unordered_map<std::string, int> nextSuffix;
};

int fail(Reporter& reporter, const std::string& text)
{
    reporter.error(text);
    return exit_failed;
}

} // namespace

int run_tiled(const Request& request, Reporter& reporter)
{
    const std::string name = request.settings.name.empty() ? "level" : request.settings.name;
    const IndexFormat format{request.settings.indices.indexBytes, request.settings.indices.empty};

    TileMap map;
    QString problem;
    if (!read_tiled_map(QFile::decodeName(request.picture.c_str()), &map, &problem))
        return fail(reporter, problem.toStdString());
    const Tileset& tileset = map.tileset;
    const std::string& image = tileset.image;
    const QImage picture = read_picture(QString::fromStdString(image), &problem);
    if (picture.isNull())
        return fail(reporter, image + ": " + problem.toStdString());
    OwnedRecord<Set> ml, variant;
    const int code = encode_tiled_set(picture, tileset, &ml, &variant);
    if (code != 0)
        return fail(reporter, image + ": " + core::encoding_message(RecordKind::Set, code));

    UniqueNames unique;
    const std::string setName = unique(name + "_tiles");

    std::vector<std::string> pieces;
    if (request.constants) {
        pieces.push_back(map_constants(name, map.width, map.height));
        pieces.push_back(set_constants(setName, ml.width, ml.height, ml.count));
    }
    pieces.push_back(core::set_declaration(ml, setName));
    for (std::size_t l = 0; l < map.layers.size(); ++l) {
        const TileLayer& layer = map.layers[l];
        for (std::size_t i = 0; i < layer.indices.size(); ++i)
            if (layer.indices[i] >= ml.count)
                return fail(reporter, request.picture + ": layer \"" + layer.name + "\", row " +
                                          std::to_string(i / std::size_t(map.width)) + ", column " +
                                          std::to_string(i % std::size_t(map.width)) + ": tile " +
                                          std::to_string(layer.indices[i]) + " is beyond the " +
                                          std::to_string(ml.count) + " tiles of " + image);
        const std::string layerName =
            unique(name + '_' + identifierPart(layer.name, "layer" + std::to_string(l + 1)));
        pieces.push_back(core::index_declaration(layer.indices.data(), int(layer.indices.size()),
                                                 layerName, format));
        if (std::any_of(layer.flips.begin(), layer.flips.end(),
                        [](unsigned char flip) { return flip != 0; }))
            pieces.push_back(core::array_declaration(layer.flips.data(), int(layer.flips.size()),
                                                     unique(layerName + "_flips"), ArrayFormat()));
    }
    if (!request.tileProperty.empty()) {
        std::vector<unsigned char> values(std::size_t(ml.count), 0);
        for (const auto& tile : tileset.properties) {
            const auto property = tile.second.find(request.tileProperty);
            if (property == tile.second.end() || tile.first < 0 || tile.first >= ml.count)
                continue;
            if (!propertyByte(property->second, &values[std::size_t(tile.first)]))
                return fail(reporter, image + ": tile " + std::to_string(tile.first) +
                                          ": property " + request.tileProperty + " is \"" +
                                          property->second +
                                          "\", expected a number from 0 to 255, true or false");
        }
        pieces.push_back(core::array_declaration(
            values.data(), int(values.size()),
            unique(name + '_' + identifierPart(request.tileProperty, "property")), ArrayFormat()));
    }
    for (const std::string& piece : pieces)
        if (piece.empty())
            return fail(reporter,
                        request.picture + ": " + core::encoding_message(RecordKind::Map, -1));

    if (!is_standard_output(request.output) &&
        overwritten_input({request.output}, {request.picture, image}) >= 0)
        return fail(reporter, request.output + ": is also an input; not overwritten");
    std::string failure;
    if (write_output(pieces, request.output, &failure, request.sync) == WriteOutcome::Failed)
        return fail(reporter, failure);
    const std::string warning = core::index_wrap_warning(ml.count, format);
    if (!warning.empty())
        reporter.warning(image + ": " + warning);
    return exit_ok;
}
