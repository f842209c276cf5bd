#ifndef LEVELNAMES_H
#define LEVELNAMES_H

#include <string>
#include <string_view>
#include <vector>

struct TileMap;

// A Tiled name made the tail of a C identifier: each run of characters other than ASCII
// letters, digits and _ one _; fallback when nothing is left.
std::string identifier_part(std::string_view name, std::string_view fallback);

// The upper-case form of a C name, for its macros.
std::string macro_name(std::string_view name);

// The C names of a map's arrays under the name the user gave it.
struct LevelNames
{
    std::string tiles;                     // the tileset's set, NAME_tiles
    std::vector<std::string> tileLayers;   // per tile layer; empty for one skipped
    std::vector<std::string> objectLayers; // per object layer; empty for one skipped
    std::vector<std::string> warnings;     // "FILE:LINE:COL: layer 'x' is hidden; ..."
};

// A name taken by another array of the text, and how a message calls that array.
struct ReservedName
{
    std::string name;      // "level_class"
    std::string described; // "the tile classes' array"
};

// Names the arrays so that they survive a round trip through Tiled: a map with one tile
// layer (left after hidden ones) writes NAME and NAME_flips whatever the layer's name, a map
// with several NAME_LAYER and NAME_LAYER_flips for each; object layers are always
// NAME_LAYER (with its macro NAME_LAYER_COUNT). Hidden layers are skipped with a warning, or named
// as the others with hiddenLayers. Two layers whose names clash as C names (or with NAME_tiles or a
// reserved name) are an error "FILE:LINE:COL: ..." naming both; so is a map left without a tile
// layer.
bool level_names(const TileMap& map, const std::string& name, bool hiddenLayers,
                 const std::vector<ReservedName>& reserved, const std::string& file,
                 LevelNames* names, std::string* error);

// "FILE:LINE:COL: message", without the column or the line where they are below 1.
std::string located_text(const std::string& file, int line, int column, std::string_view message);

#endif // LEVELNAMES_H
