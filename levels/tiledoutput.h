#ifndef TILEDOUTPUT_H
#define TILEDOUTPUT_H

#include "encoding.h"
#include "tiledwriter.h"

#include <string>
#include <vector>

// A level matched against a tileset picture, to be written as a Tiled map.
struct TiledLevel
{
    std::string tmx;      // the map to write
    std::string picture;  // the tileset picture the .tsx names
    int pictureWidth = 0; // its size in pixels
    int pictureHeight = 0;
    BorderKind borders = NoBorders;
    int elements = 0;  // elements cut from it
    int cellWidth = 0; // one cell in pixels
    int cellHeight = 0;
    int columns = 0; // cells across and down
    int rows = 0;
    std::string layer;                // the tile layer's name
    std::vector<int> indices;         // full index of each cell, -1 for none
    std::vector<unsigned char> flips; // flip byte of each cell; empty for none
};

// The tileset file written beside a Tiled map: the tileset picture's name with ".tsx", in
// the map's folder.
std::string tiled_tileset_path(const std::string& tmx, const std::string& picture);

// Writes the map and its tileset (ids index + 1, 0 for an unmatched cell, flips in Tiled's
// flip bits), each whole or not at all. False with a message naming the file.
bool write_tiled_level(const TiledLevel& level, std::string* error);

// The same two files as outputs of a larger run, to be written with its others.
std::vector<TiledFile> tiled_level_files(const TiledLevel& level);

#endif // TILEDOUTPUT_H
