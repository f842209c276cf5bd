/*
 * Turns the layer names of a map into C names and keeps them from colliding. level_names fills a
 * table of taken names, first the tileset's array and the reserved names, then the tile layers and
 * the object layers in map order, and stops at the first name claimed twice. identifier_part and
 * macro_name shape the names, located_text the messages. The two name lists stay parallel to the
 * map's layer lists, with an empty string for a skipped layer.
 */
#include "levelnames.h"

#include "tilemap.h"

#include <map>

// 'Ground floor!' gives Ground_floor_, while '!!!' shrinks to a lone _ and so gives fallback. A
// leading digit is kept, so the result needs a prefix before it.
std::string identifier_part(std::string_view name, std::string_view fallback)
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
    // A character beyond ASCII is several bytes of UTF-8 in a row: one gap, as for one
    // character.
    return part.empty() || part == "_" ? std::string(fallback) : part;
}

std::string macro_name(std::string_view name)
{
    std::string macro(name);
    for (char& c : macro)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return macro;
}

std::string located_text(const std::string& file, int line, int column, std::string_view message)
{
    std::string text = file;
    if (line > 0) {
        text += ':' + std::to_string(line);
        if (column > 0)
            text += ':' + std::to_string(column);
    }
    text += ": ";
    text += message;
    return text;
}

namespace {

struct Owner
{
    std::string described; // "layer 'ground'", "the tileset's array"
    int line = 0;
    int column = 0;
};

Owner layerOwner(const std::string& layer, int line, int column)
{
    return Owner{"layer '" + layer + "'", line, column};
}

} // namespace

bool level_names(const TileMap& map, const std::string& name, bool hiddenLayers,
                 const std::vector<ReservedName>& reserved, const std::string& file,
                 LevelNames* names, std::string* error)
{
    *names = LevelNames();
    names->tiles = name + "_tiles";
    std::map<std::string, Owner> taken = {{names->tiles, Owner{"the tileset's array"}}};
    for (const ReservedName& other : reserved)
        taken.emplace(other.name, Owner{other.described});
    // Each C name once: a second claim is an error naming both layers.
    const auto claim = [&](const std::string& cName, const Owner& owner) {
        // emplace leaves an existing entry alone, so at still holds the first owner for the
        // message.
        const auto [at, fresh] = taken.emplace(cName, owner);
        if (fresh)
            return true;
        *error =
            located_text(file, owner.line, owner.column,
                         at->second.described + " and " + owner.described +
                             " both become the C name " + cName + "; rename one of them in Tiled");
        return false;
    };
    const auto skipped = [&](const std::string& layer, int line, int column) {
        if (hiddenLayers)
            return false;
        names->warnings.push_back(
            located_text(file, line, column,
                         "layer '" + layer + "' is hidden; skipped (--hidden-layers writes it)"));
        return true;
    };

    // Counted before any naming, because the number of tile layers left decides the form of their
    // names below.
    int exported = 0;
    for (const TileLayer& layer : map.layers)
        exported += layer.visible || hiddenLayers ? 1 : 0;
    if (exported == 0) {
        *error = located_text(file, 0, 0,
                              "every tile layer of the map is hidden; show one in Tiled or give "
                              "--hidden-layers");
        return false;
    }
    for (size_t l = 0; l < map.layers.size(); ++l) {
        const TileLayer& layer = map.layers[l];
        if (!layer.visible && skipped(layer.name, layer.line, layer.column)) {
            // The empty entry keeps index l on the same layer in both lists; tiled_level_text
            // takes it as skipped.
            names->tileLayers.emplace_back();
            continue;
        }
        // With one layer left this is level, with two level_ground and level_walls. The fallback
        // number counts hidden layers too, so hiding one does not renumber the rest.
        const std::string cName =
            exported == 1
                ? name
                : name + '_' + identifier_part(layer.name, "layer" + std::to_string(l + 1));
        const Owner owner = layerOwner(layer.name, layer.line, layer.column);
        // The _flips name is claimed for every layer named here, though tiled_level_text writes
        // that array only where a cell is flipped.
        if (!claim(cName, owner) || !claim(cName + "_flips", owner))
            return false;
        names->tileLayers.push_back(cName);
    }
    for (size_t l = 0; l < map.objectLayers.size(); ++l) {
        const ObjectLayer& layer = map.objectLayers[l];
        if (!layer.visible && skipped(layer.name, layer.line, layer.column)) {
            names->objectLayers.emplace_back();
            continue;
        }
        const std::string cName =
            name + '_' + identifier_part(layer.name, "objects" + std::to_string(l + 1));
        const Owner owner = layerOwner(layer.name, layer.line, layer.column);
        // Object layers Items and items differ as arrays, level_Items and level_items, but both
        // need LEVEL_ITEMS_COUNT, so the macro is claimed too.
        if (!claim(cName, owner) || !claim(macro_name(cName) + "_COUNT", owner))
            return false;
        names->objectLayers.push_back(cName);
    }
    return true;
}
