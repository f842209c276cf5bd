/*
 * Builds the C text of a map as a list of declarations. tiled_level_text settles the names through
 * level_names first, then appends the constants, the tile set, the tile layers, the tile property,
 * the classes, the animations and the object layers. The map property macros are made last,
 * because they are compared with the pieces before them, and then inserted near the front. The
 * first failure ends the work with a message in error, and pieces may then hold part of the text.
 */
#include "leveltext.h"

#include "constants.h"
#include "generating.h"
#include "levelnames.h"
#include "options.h"
#include "tilemap.h"

#include <algorithm>

namespace {

// A property's value as one byte: a number from 0 to 255, true (1) or false (0).
bool propertyByte(const std::string& value, unsigned char* byte)
{
    // Only these exact spellings count as booleans; on failure byte is left as it was.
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

} // namespace

bool tiled_level_text(const TileMap& map, const Set& ml, const LevelTextOptions& options,
                      const std::string& file, const std::string& image,
                      std::vector<std::string>* pieces, std::vector<std::string>* warnings,
                      std::string* error)
{
    const std::string& name = options.name;
    const std::string propertyName = name + '_' + identifier_part(options.tileProperty, "property");
    // The optional arrays reserve their names before the layers are named, so a layer that becomes
    // level_class is refused only when tileClasses asks for that array.
    std::vector<ReservedName> reserved;
    if (!options.tileProperty.empty())
        reserved.push_back({propertyName, "the tile property " + options.tileProperty});
    if (options.tileClasses)
        reserved.push_back({name + "_class", "the tile classes"});
    // tile_animation_declaration adds _frames to the name it gets, so the animations take two
    // names.
    if (options.tileAnimations)
        for (const char* suffix : {"_animations", "_animations_frames"})
            reserved.push_back({name + suffix, "the tile animations"});
    LevelNames names;
    if (!level_names(map, name, options.hiddenLayers, reserved, file, &names, error))
        return false;
    *warnings = names.warnings;
    pieces->clear();
    // Exactly two pieces, which the insertion of the map properties at the end counts on.
    if (options.constants) {
        pieces->push_back(map_constants(name, map.width, map.height));
        pieces->push_back(set_constants(names.tiles, ml.width, ml.height, ml.count));
    }
    pieces->push_back(core::set_declaration(ml, names.tiles));
    for (std::size_t l = 0; l < map.layers.size(); ++l) {
        const TileLayer& layer = map.layers[l];
        if (names.tileLayers[l].empty())
            continue;
        // An index has to be below ml.count to name an element of the set. The position in the
        // message counts from 0: on a map 20 wide, i = 45 is row 2, column 5.
        for (std::size_t i = 0; i < layer.indices.size(); ++i)
            if (layer.indices[i] >= ml.count) {
                *error = file + ": layer \"" + layer.name + "\", row " +
                         std::to_string(i / std::size_t(map.width)) + ", column " +
                         std::to_string(i % std::size_t(map.width)) + ": tile " +
                         std::to_string(layer.indices[i]) + " is beyond the " +
                         std::to_string(ml.count) + " tiles of " + image;
                return false;
            }
        pieces->push_back(core::index_declaration(layer.indices.data(), int(layer.indices.size()),
                                                  names.tileLayers[l], options.format));
        // Written only when some cell is flipped, so code using the text cannot count on this
        // array being there.
        if (std::any_of(layer.flips.begin(), layer.flips.end(),
                        [](unsigned char flip) { return flip != 0; }))
            pieces->push_back(core::array_declaration(layer.flips.data(), int(layer.flips.size()),
                                                      names.tileLayers[l] + "_flips",
                                                      ArrayFormat()));
    }
    if (!options.tileProperty.empty()) {
        // Elements whose tile lacks the property keep 0, the same byte as false.
        std::vector<unsigned char> values(std::size_t(std::max(ml.count, 0)), 0);
        // The first tileset is stored apart from the others: t = 0 is map.tileset and t = 1 is
        // moreTilesets[0], hence the <=.
        for (std::size_t t = 0; t <= map.moreTilesets.size(); ++t) {
            const Tileset& tileset = t == 0 ? map.tileset : map.moreTilesets[t - 1];
            for (const auto& [tile, properties] : tileset.properties) {
                const auto property = properties.find(options.tileProperty);
                // Tile ids are local to their tileset: tile 3 of a tileset with firstIndex 64 is
                // element 67.
                const int element = tileset.firstIndex + tile;
                // A tile outside its tileset or beyond the set is passed over, which keeps the
                // write below within values.
                if (property == properties.end() || tile < 0 || tile >= tileset.tileCount ||
                    element >= ml.count)
                    continue;
                if (!propertyByte(property->second, &values[std::size_t(element)])) {
                    *error = tileset.image + ": tile " + std::to_string(tile) + ": property " +
                             options.tileProperty + " is \"" + property->second +
                             "\", expected a number from 0 to 255, true or false";
                    return false;
                }
            }
        }
        pieces->push_back(core::array_declaration(values.data(), int(values.size()), propertyName,
                                                  ArrayFormat()));
    }
    if (options.tileClasses) {
        std::string text;
        // This function is not given file, so its message gets the prefix here; the animation,
        // object and property functions take file themselves.
        if (!tile_class_declaration(map, name + "_class", &text, error)) {
            *error = file + ": " + *error;
            return false;
        }
        pieces->push_back(std::move(text));
    }
    if (options.tileAnimations) {
        std::string text;
        if (!tile_animation_declaration(map, name + "_animations", file, &text, error))
            return false;
        pieces->push_back(std::move(text));
    }
    for (std::size_t l = 0; l < map.objectLayers.size(); ++l) {
        if (names.objectLayers[l].empty())
            continue;
        std::string text;
        if (!object_layer_declaration(map.objectLayers[l], names.objectLayers[l], options.objects,
                                      file, &text, error))
            return false;
        pieces->push_back(std::move(text));
    }
    if (!options.mapProperties.empty()) {
        std::string defines;
        if (!map_property_defines(map, name, options.mapProperties, file, &defines, error))
            return false;
        // No macro of the text defined twice: a property may not take a constant's name.
        for (std::size_t at = 0; at < defines.size(); at = defines.find('\n', at) + 1) {
            // For "#define LEVEL_WIDTH 20" this is "#define LEVEL_WIDTH " with its last space,
            // which keeps LEVEL_W from matching LEVEL_WIDTH. The walk needs a newline after every
            // line of defines, since npos + 1 would take it back to 0.
            const std::string macro =
                defines.substr(at, defines.find(' ', at + 8) + 1 - at); // "#define NAME "
            // A define counts only at the start of a piece or of a line within it.
            for (const std::string& piece : *pieces)
                if (piece.compare(0, macro.size(), macro) == 0 ||
                    piece.find('\n' + macro) != std::string::npos) {
                    *error = file + ": a map property becomes " +
                             macro.substr(8, macro.size() - 9) + ", which the text defines already";
                    return false;
                }
        }
        // After the constants, before the arrays.
        pieces->insert(pieces->begin() + (options.constants ? 2 : 0), std::move(defines));
    }
    return true;
}
