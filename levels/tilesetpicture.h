#ifndef TILESETPICTURE_H
#define TILESETPICTURE_H

#include "encoding.h"
#include "pixels.h"

#include <string>

struct Tileset;

// Columns of a tileset picture made from count elements: all of them in one row up to 16;
// beyond, the widest row of 8 to 16 elements that leaves no gap, else 16 with the last row
// filled up with light elements.
int tileset_picture_columns(int count);

// Draws count elements of width x height pixels, each in the ML layout (rows padded to
// whole bytes, leftmost pixel in the top bit, 1 for dark), as a black-and-white tileset
// picture under the border layout, element i in row i / columns and column i % columns.
// Lines and unused cells are light. encode_set with the same size and layout cuts the
// picture back into the same elements (followed by light ones where the last row has a
// gap). Returns an empty plane (width 0) for a size below 1, no elements, or a picture
// too large to allocate.
BitPlane tileset_plane(const unsigned char* const* elements, int count, int width, int height,
                       BorderKind borders);

// The same for the elements of a Set record.
BitPlane tileset_plane(const Set& set, BorderKind borders);

// The Tiled tileset of the picture tileset_plane draws from count elements, saved at
// image: its size, tile size, the margin and spacing of the layout, its columns, and as
// tile count every cell of the picture (the count, and the light cells of a last row
// with a gap). Tiled and encode_set count the same tiles in it.
Tileset picture_tileset(const std::string& image, int count, int width, int height,
                        BorderKind borders);

#endif // TILESETPICTURE_H
