#ifndef TILEDWRITER_H
#define TILEDWRITER_H

#include <string>
#include <vector>

struct TileMap;
struct Tileset;

// The TMX text of an orthogonal map with cells of its tile size, every layer in CSV
// encoding of its gids, and its tileset as an external .tsx named by tsxSource.
std::string tmx_text(const TileMap& map, const std::string& tsxSource);

// The .tsx text of a tileset, naming its picture as imageSource, with its tile
// properties (as string properties).
std::string tsx_text(const Tileset& tileset, const std::string& imageSource);

// One file of a map, with the text it is to hold.
struct TiledFile
{
    std::string path;
    std::string text;
};

// The two files of a map: its tileset (tsxPath) and the map itself (tmxPath), as
// write_tiled_map writes them.
std::vector<TiledFile> tiled_map_files(const TileMap& map, const std::string& tmxPath,
                                       const std::string& tsxPath);

// Writes the map to tmxPath and its tileset to tsxPath. The .tsx names the picture
// map.tileset.image relative to its own folder, and the map the .tsx relative to its
// folder, so the three may move together. Both files are written whole or not at all, as
// write_outputs writes (a file that holds its text already is left untouched), and neither
// over the other or over the tileset picture. Returns false with a message naming the file
// when one cannot be written.
bool write_tiled_map(const TileMap& map, const std::string& tmxPath, const std::string& tsxPath,
                     std::string* error);

#endif // TILEDWRITER_H
