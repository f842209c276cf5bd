#include "encoding.h"

#include "allocation.h"
#include "matching.h"
#include "mlbits.h"

#include "bitstreams.h"
#include "pixels.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using Bytes = unsigned char;
using namespace bitstreams;

// The picture in the ML layout, height x ((width + 7) / 8) bytes, or null when the
// buffer cannot be allocated. The caller owns the buffer.
Bytes* encode_ml(const PictureView& image)
{
    const int rowBytes = bytesFor(image.width());
    Bytes* buffer = static_cast<Bytes*>(
        allocation::zeroed(std::size_t(image.height()) * std::size_t(rowBytes), 1));
    if (buffer != nullptr && rowBytes > 0)
        threshold_rows(image, default_threshold, buffer, rowBytes);
    return buffer;
}

// Cuts one band of elements out of the picture in the ML layout: `columns` elements of
// w x h pixels whose top row is `top`, the first starting at x = origin and each `pitch`
// pixels after the one before. They go to out one after another, each h rows of whole
// bytes. Runs row by row of the picture, so that each picture row is read once, left to
// right, for all the elements it crosses.
void cutBand(const Bytes* picture, std::size_t pictureRowBytes, std::int64_t top,
             std::int64_t origin, std::int64_t pitch, std::int64_t columns, int w, int h,
             Bytes* out)
{
    const std::size_t rowBytes = std::size_t(bytesFor(w));
    const std::size_t elementBytes = std::size_t(h) * rowBytes;
    const bool singleBytes = w == 8 && origin % 8 == 0 && pitch % 8 == 0;
    for (int y = 0; y < h; ++y) {
        const Bytes* line = picture + std::size_t(top + y) * pictureRowBytes;
        Bytes* row = out + std::size_t(y) * rowBytes;
        if (singleBytes) {
            const Bytes* from = line + std::size_t(origin / 8);
            const std::size_t step = std::size_t(pitch / 8);
            for (std::int64_t c = 0; c < columns; ++c)
                row[std::size_t(c) * elementBytes] = from[std::size_t(c) * step];
            continue;
        }
        for (std::int64_t c = 0; c < columns; ++c)
            extractBits(line, pictureRowBytes, std::uint64_t(origin + c * pitch), w,
                        row + std::size_t(c) * elementBytes);
    }
}

} // namespace

TilesetGrid tileset_grid(std::int64_t W, std::int64_t H, std::int64_t w, std::int64_t h,
                         BorderKind borders)
{
    switch (borders) {
    case Separation:
        return {(W + 1) / (w + 1), (H + 1) / (h + 1), 0, w + 1, h + 1};
    case FullBorders:
        return {(W - 1) / (w + 1), (H - 1) / (h + 1), 1, w + 1, h + 1};
    case NoBorders:
    default:
        return {W / w, H / h, 0, w, h};
    }
}

int encode_image(const PictureView& image, Image* ml, Image* variant)
{
    const std::int64_t W = image.width();
    const std::int64_t H = image.height();
    if (W == 0 || H == 0)
        return 1;
    const std::int64_t mlSize = H * ((W + 7) / 8);
    const std::int64_t variantSize = (W * H + 7) / 8;
    if (mlSize > INT_MAX || variantSize > INT_MAX)
        return -1;

    ml->size = int(mlSize);
    ml->data = encode_ml(image);
    if (variant == nullptr)
        return ml->data == nullptr ? -1 : 0;
    variant->size = int(variantSize);
    variant->data = static_cast<Bytes*>(allocation::zeroed(std::size_t(variantSize), 1));
    if (ml->data == nullptr || variant->data == nullptr) {
        std::free(ml->data);
        std::free(variant->data);
        ml->data = nullptr;
        variant->data = nullptr;
        return -1;
    }
    // Rows of whole bytes have no padding: both layouts then hold the very same bytes.
    if (W % 8 == 0)
        std::memcpy(variant->data, ml->data, std::size_t(variantSize));
    else
        packVariant(ml->data, int(W), int(H), int((W + 7) / 8), variant->data,
                    std::size_t(variantSize));
    return 0;
}

int encode_set(const PictureView& image, int w, int h, BorderKind borders, Set* ml, Set* variant)
{
    if (w < 1 || h < 1)
        return 1;
    const TilesetGrid grid = tileset_grid(image.width(), image.height(), w, h, borders);
    if (grid.rows <= 0 || grid.columns <= 0)
        return 1;
    const std::int64_t count = grid.columns * grid.rows;
    const std::int64_t rowBytes = (std::int64_t(w) + 7) / 8;
    const std::int64_t mlSize = std::int64_t(h) * rowBytes;
    const std::int64_t variantSize = (std::int64_t(w) * h + 7) / 8;
    if (count > INT_MAX || mlSize > INT_MAX || variantSize > INT_MAX)
        return -1;

    ml->count = int(count);
    ml->size = int(mlSize);
    ml->width = w;
    ml->height = h;
    if (variant != nullptr) {
        variant->elements = nullptr;
        variant->count = int(count);
        variant->width = w;
        variant->height = h;
        variant->size = int(variantSize);
    }

    // One block of bytes per record; element i's pointer is its slice of the block.
    const std::size_t n = std::size_t(count);
    Bytes** mlTable = static_cast<Bytes**>(allocation::zeroed(n, sizeof(Bytes*)));
    Bytes* mlBlock = static_cast<Bytes*>(allocation::raw(n * std::size_t(mlSize)));
    Bytes** variantTable = nullptr;
    Bytes* variantBlock = nullptr;
    if (variant != nullptr) {
        variantTable = static_cast<Bytes**>(allocation::zeroed(n, sizeof(Bytes*)));
        variantBlock = static_cast<Bytes*>(allocation::zeroed(n * std::size_t(variantSize), 1));
    }
    Bytes* picture = encode_ml(image);
    if (!mlTable || !mlBlock || (variant != nullptr && (!variantTable || !variantBlock)) ||
        !picture) {
        std::free(mlTable);
        std::free(mlBlock);
        std::free(variantTable);
        std::free(variantBlock);
        std::free(picture);
        ml->elements = nullptr;
        return -1;
    }

    const std::size_t pictureRowBytes = (std::size_t(image.width()) + 7) / 8;
    for (std::int64_t r = 0; r < grid.rows; ++r)
        cutBand(picture, pictureRowBytes, grid.origin + r * grid.pitchY, grid.origin, grid.pitchX,
                grid.columns, w, h, mlBlock + std::size_t(r * grid.columns) * std::size_t(mlSize));
    for (std::size_t i = 0; i < n; ++i) {
        mlTable[i] = mlBlock + i * std::size_t(mlSize);
        if (variant == nullptr)
            continue;
        variantTable[i] = variantBlock + i * std::size_t(variantSize);
        if (w % 8 != 0)
            packVariant(mlTable[i], w, h, int(rowBytes), variantTable[i], std::size_t(variantSize));
    }
    // Rows of whole bytes have no padding: both layouts then hold the very same bytes.
    if (variant != nullptr && w % 8 == 0)
        std::memcpy(variantBlock, mlBlock, n * std::size_t(mlSize));
    std::free(picture);
    ml->elements = mlTable;
    if (variant != nullptr)
        variant->elements = variantTable;
    return 0;
}

int encode_map(const PictureView& image, Set* tileset, Map* map)
{
    return match_map(image, tileset, false, map, nullptr);
}

const char* kind_name(Kind kind)
{
    switch (kind) {
    case Kind::Set:
        return "set";
    case Kind::Map:
        return "map";
    case Kind::Image:
    default:
        return "image";
    }
}

void release_image(Image* image)
{
    std::free(image->data);
    *image = Image{};
}

void release_set(Set* set)
{
    // All elements share one block, which starts at element 0.
    if (set->elements != nullptr && set->count > 0)
        std::free(set->elements[0]);
    std::free(set->elements);
    *set = Set{};
}

void release_map(Map* map)
{
    std::free(map->data);
    *map = Map{};
}

namespace mlbits {

unsigned char* encode(const PictureView& image)
{
    return encode_ml(image);
}

void cutCells(const unsigned char* picture, int pictureWidth, int top, int columns, int w, int h,
              unsigned char* out)
{
    cutBand(picture, (std::size_t(pictureWidth) + 7) / 8, top, 0, w, columns, w, h, out);
}

} // namespace mlbits
