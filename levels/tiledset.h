#ifndef TILEDSET_H
#define TILEDSET_H

#include <QImage>

#include "encoding.h"

struct Tileset;

// The tiles of a tileset picture cut as Tiled cuts it (tiles of tileWidth x tileHeight,
// margin pixels around the outside, spacing pixels between neighbours), laid edge to edge
// in the same grid and the same pixel format. Null when not one whole tile fits or the
// sizes are below 1 (margin and spacing below 0).
QImage edge_to_edge_tiles(const QImage& picture, int tileWidth, int tileHeight, int margin,
                          int spacing);

// Cuts a Tiled tileset's picture into its tiles, row by row, into the two records as
// encode_set does, with its return codes: under a margin and spacing of a Bitloom border
// layout by encode_set itself, else through edge_to_edge_tiles.
int encode_tiled_set(const QImage& picture, const Tileset& tileset, Set* ml, Set* variant);

#endif // TILEDSET_H
