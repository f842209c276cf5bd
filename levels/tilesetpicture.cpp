/*
 * Lays elements out as a one-bit tileset picture and describes that picture as a Tileset. Drawing
 * and description both take their measures from pictureGrid, so a change to the layout there
 * reaches both and they cannot drift apart.
 */
#include "tilesetpicture.h"

#include <cstdint>
#include <stdexcept>

#include "filepaths.h"
#include "tilemap.h"

int tileset_picture_columns(int count)
{
    if (count <= 16)
        return count;
    // Looks for the widest grid with a full last row: 40 tiles give 10 columns and 4 rows. When no
    // width from 16 down to 8 divides the count, as with 17, the last row stays partly empty.
    for (int columns = 16; columns >= 8; --columns) {
        if (count % columns == 0)
            return columns;
    }
    return 16;
}

namespace {

struct Grid
{
    int columns;
    int rows;
    int margin;
    int spacing;
    std::int64_t width;
    std::int64_t height;
};

Grid pictureGrid(int count, int width, int height, BorderKind borders)
{
    Grid grid{};
    grid.columns = tileset_picture_columns(count);
    grid.rows = grid.columns > 0 ? (count + grid.columns - 1) / grid.columns : 0;
    border_spacing(borders, &grid.margin, &grid.spacing);
    // One spacing is taken off because no gap follows the last tile. Ten columns of 16 pixels
    // under full borders give 2 + 10 * 17 - 1 = 171. The sums are 64-bit so that callers can test
    // them against int.
    grid.width =
        2 * grid.margin + std::int64_t(grid.columns) * (width + grid.spacing) - grid.spacing;
    grid.height =
        2 * grid.margin + std::int64_t(grid.rows) * (height + grid.spacing) - grid.spacing;
    return grid;
}

} // namespace

BitPlane tileset_plane(const unsigned char* const* elements, int count, int width, int height,
                       BorderKind borders)
{
    if (count < 1 || width < 1 || height < 1 || !elements)
        return BitPlane();
    const Grid grid = pictureGrid(count, width, height, borders);
    const int columns = grid.columns;
    const int margin = grid.margin;
    const int spacing = grid.spacing;
    if (grid.width > 0x7fffffff || grid.height > 0x7fffffff)
        return BitPlane();

    BitPlane picture;
    try {
        picture = BitPlane(int(grid.width), int(grid.height));
    } catch (const std::exception&) { // bad_alloc, or length_error past the vector's limit
        return BitPlane();
    }
    // Element rows are padded to whole bytes: 12 pixels take 2.
    const int rowBytes = (width + 7) / 8;
    for (int i = 0; i < count; ++i) {
        const unsigned char* element = elements[i];
        const int left = margin + (i % columns) * (width + spacing);
        const int top = margin + (i / columns) * (height + spacing);
        for (int y = 0; y < height; ++y) {
            const unsigned char* bits = element + y * rowBytes;
            unsigned char* line = picture.row(top + y);
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit, so x = 10 is mask 0x20 of byte 1. Only
                // set bits are copied; gaps and clear pixels keep what the new plane holds.
                if (bits[x >> 3] & (0x80 >> (x & 7))) {
                    const int px = left + x;
                    line[px >> 3] |= static_cast<unsigned char>(0x80 >> (px & 7));
                }
            }
        }
    }
    return picture;
}

BitPlane tileset_plane(const Set& set, BorderKind borders)
{
    return tileset_plane(set.elements, set.count, set.width, set.height, borders);
}

Tileset picture_tileset(const std::string& image, int count, int width, int height,
                        BorderKind borders)
{
    const Grid grid = pictureGrid(count, width, height, borders);
    Tileset tileset;
    tileset.name = complete_base_name(image);
    tileset.image = image;
    tileset.imageWidth = int(grid.width);
    tileset.imageHeight = int(grid.height);
    tileset.tileWidth = width;
    tileset.tileHeight = height;
    tileset.margin = grid.margin;
    tileset.spacing = grid.spacing;
    tileset.columns = grid.columns;
    // Counts the whole grid, blank places in the last row included: 17 elements in 16 columns give
    // 32.
    tileset.tileCount = grid.columns * grid.rows;
    return tileset;
}
