#ifndef TILEDSET_H
#define TILEDSET_H

#include "encoding.h"

#include <vector>

struct TileMap;
struct Tileset;

// Cuts a Tiled tileset's picture into its tiles, row by row, into the two records as
// encode_set does, with its return codes: under a margin and spacing of a Bitloom border
// layout by encode_set itself, else from a view of the tiles cut as Tiled cuts them (tiles
// of tileWidth x tileHeight, margin pixels around the outside, spacing pixels between
// neighbours) and laid edge to edge in the same grid.
int encode_tiled_set(const PictureView& picture, const Tileset& tileset, Set* ml, Set* variant);

// Cuts each tileset of a map from its picture (pictures[0] for map.tileset, then one per
// map.moreTilesets) as encode_tiled_set does, and joins their elements into one set in
// firstgid order, with its return codes; also 1 for a picture count that is not the
// tilesets'.
int encode_tiled_sets(const std::vector<const PictureView*>& pictures, const TileMap& map, Set* ml,
                      Set* variant);

// Joins sets of one element size into one, their elements in order; -1 when memory runs
// out, 1 for sets of different sizes or none.
int join_sets(const std::vector<const Set*>& parts, Set* joined);

#endif // TILEDSET_H
