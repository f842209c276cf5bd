#ifndef TILEDSET_H
#define TILEDSET_H

#include "encoding.h"

struct Tileset;

// Cuts a Tiled tileset's picture into its tiles, row by row, into the two records as
// encode_set does, with its return codes: under a margin and spacing of a Bitloom border
// layout by encode_set itself, else from a view of the tiles cut as Tiled cuts them (tiles
// of tileWidth x tileHeight, margin pixels around the outside, spacing pixels between
// neighbours) and laid edge to edge in the same grid.
int encode_tiled_set(const PictureView& picture, const Tileset& tileset, Set* ml, Set* variant);

#endif // TILEDSET_H
