#ifndef ENCODING_H
#define ENCODING_H

#include "picture.h"
#include "records.h"

#include <cstdint>

// Every picture is reduced to one bit a pixel, 1 for dark (red + green + blue <= 383),
// in the ML layout: rows top first, each row padded to whole bytes, leftmost pixel in
// bit 7. The variant layout holds the same bits as one continuous stream, rows not
// padded, only the unused low bits of the last byte 0.

// Encodes a picture into its ML record and its variant record (both zeroed on entry; a
// null variant is not made). Returns 0 on success, 1 for a picture without pixels (records
// untouched) and -1 when a buffer cannot be allocated or a size does not fit in an int (pointers
// left null).
int encode_image(const PictureView& image, Image* ml, Image* variant);

// Where the w x h elements of a W x H tileset picture lie under the given layout: columns x
// rows of them, the first at (origin, origin), neighbours pitchX and pitchY apart.
struct TilesetGrid
{
    std::int64_t columns;
    std::int64_t rows;
    std::int64_t origin; // 1 with an outside border, else 0
    std::int64_t pitchX; // distance between neighbouring columns
    std::int64_t pitchY;
};
TilesetGrid tileset_grid(std::int64_t W, std::int64_t H, std::int64_t w, std::int64_t h,
                         BorderKind borders);

// Cuts a tileset into w x h elements under the given layout and encodes each of them
// into the ML record and the variant record (both zeroed on entry; a null variant is not
// made). Returns 0 on success, 1 when w or h is below 1 or not one whole element fits (records
// untouched) and -1 when a buffer cannot be allocated or a count does not fit in an int.
int encode_set(const PictureView& image, int w, int h, BorderKind borders, Set* ml, Set* variant);

// Cuts a map picture into cells of the tileset's element size, edge to edge, and stores
// for each cell the index (modulo 256) of the first equal element, 255 for none.
// The tileset must come from a successful encode_set. Returns 0 when every cell matched,
// 2 when some did not, 1 when not one whole cell fits (record untouched) and -1 when a
// buffer cannot be allocated or the count does not fit in an int.
int encode_map(const PictureView& image, Set* tileset, Map* map);

#endif // ENCODING_H
