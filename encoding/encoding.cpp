#include "encoding.h"

#include "allocation.h"
#include "bitstreams.h"

#include <QColor>
#include <QRgb>
#include <QVector>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace bitstreams;

// A pixel is dark when red + green + blue of its colour is 383 or less.
inline unsigned darkBit(unsigned sum)
{
    return sum <= 383u ? 1u : 0u;
}

inline unsigned rgbSum(QRgb rgb)
{
    return ((rgb >> 16) & 0xffu) + ((rgb >> 8) & 0xffu) + (rgb & 0xffu);
}

// Dark or light of every colour index, as QImage::pixel reports it: the table's colour,
// or 0 (black, so dark) for an index outside the table.
struct IndexClasses
{
    Bytes dark[256];

    explicit IndexClasses(const QImage& image)
    {
        const QVector<QRgb> table = image.colorTable();
        for (int i = 0; i < 256; ++i)
            dark[i] = Bytes(darkBit(i < table.size() ? rgbSum(table[i]) : 0u));
    }
};

// Packs the dark bits of one row, given per pixel by darkAt(x), MSB first, the bits
// after the last pixel 0.
template <typename DarkAt> inline void packRow(int width, Bytes* out, DarkAt darkAt)
{
    int x = 0;
    for (; x <= width - 8; x += 8) {
        unsigned byte = 0;
        for (int b = 0; b < 8; ++b)
            byte = (byte << 1) | darkAt(x + b);
        *out++ = Bytes(byte);
    }
    if (x < width) {
        unsigned byte = 0;
        int b = 0;
        for (; x < width; ++x, ++b)
            byte = (byte << 1) | darkAt(x);
        *out = Bytes(byte << (8 - b));
    }
}

// One-bit rows are translated a byte at a time through a table of what each source
// byte becomes, then the bits beyond the right edge are cleared.
void encodeOneBitRows(const QImage& image, Bytes* out, int rowBytes)
{
    const IndexClasses classes(image);
    const bool lsbFirst = image.format() == QImage::Format_MonoLSB;
    Bytes translate[256];
    for (int source = 0; source < 256; ++source) {
        unsigned byte = 0;
        for (int b = 0; b < 8; ++b) {
            const int index = lsbFirst ? (source >> b) & 1 : (source >> (7 - b)) & 1;
            byte = (byte << 1) | classes.dark[index];
        }
        translate[source] = Bytes(byte);
    }
    const int width = image.width();
    const Bytes lastMask = Bytes(width % 8 == 0 ? 0xff : 0xff << (8 - width % 8));
    for (int y = 0; y < image.height(); ++y) {
        const Bytes* line = image.constScanLine(y);
        Bytes* row = out + std::size_t(y) * rowBytes;
        for (int k = 0; k < rowBytes; ++k)
            row[k] = translate[line[k]];
        row[rowBytes - 1] &= lastMask;
    }
}

// Writes the whole picture in the ML layout into out (height x rowBytes bytes). Reads
// scan lines directly for the common formats and goes through QImage::pixel for the
// others; either way the bits are those of QImage::pixel, QColor and the 383 threshold.
void encodeRows(const QImage& image, Bytes* out, int rowBytes)
{
    const int width = image.width();
    const int height = image.height();
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        encodeOneBitRows(image, out, rowBytes);
        return;
    case QImage::Format_Indexed8: {
        const IndexClasses classes(image);
        for (int y = 0; y < height; ++y) {
            const Bytes* line = image.constScanLine(y);
            packRow(width, out + std::size_t(y) * rowBytes,
                    [&](int x) { return unsigned(classes.dark[line[x]]); });
        }
        return;
    }
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // QImage::pixel hands these out as stored, premultiplied ones included.
        for (int y = 0; y < height; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            packRow(width, out + std::size_t(y) * rowBytes,
                    [&](int x) { return darkBit(rgbSum(line[x])); });
        }
        return;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888: {
        // Red, green and blue are three bytes of each pixel, in some order.
        const int step = image.depth() / 8;
        for (int y = 0; y < height; ++y) {
            const Bytes* line = image.constScanLine(y);
            packRow(width, out + std::size_t(y) * rowBytes, [&](int x) {
                const Bytes* p = line + std::size_t(x) * step;
                return darkBit(unsigned(p[0]) + p[1] + p[2]);
            });
        }
        return;
    }
    case QImage::Format_Grayscale8:
        for (int y = 0; y < height; ++y) {
            const Bytes* line = image.constScanLine(y);
            packRow(width, out + std::size_t(y) * rowBytes,
                    [&](int x) { return darkBit(3u * line[x]); });
        }
        return;
    default:
        for (int y = 0; y < height; ++y) {
            packRow(width, out + std::size_t(y) * rowBytes,
                    [&](int x) { return darkBit(rgbSum(image.pixel(x, y))); });
        }
        return;
    }
}

// The picture in the ML layout, height x ((width + 7) / 8) bytes, or null when the
// buffer cannot be allocated. The caller owns the buffer.
Bytes* encode_ml(QImage image)
{
    const int rowBytes = bytesFor(image.width());
    Bytes* buffer = static_cast<Bytes*>(
        allocation::zeroed(std::size_t(image.height()) * std::size_t(rowBytes), 1));
    if (buffer != nullptr && rowBytes > 0)
        encodeRows(image, buffer, rowBytes);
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

// Grid of a tileset picture under a layout: columns, rows and the offsets of element 0.
struct Grid
{
    std::int64_t columns;
    std::int64_t rows;
    std::int64_t origin; // 1 with an outside border, else 0
    std::int64_t pitchX; // distance between neighbouring columns
    std::int64_t pitchY;
};

Grid tilesetGrid(std::int64_t W, std::int64_t H, std::int64_t w, std::int64_t h, BorderKind borders)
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

inline std::uint64_t load64(const Bytes* p, std::size_t n)
{
    std::uint64_t value = 0;
    std::memcpy(&value, p, n < 8 ? n : 8);
    return value;
}

std::uint64_t hashBytes(const Bytes* p, std::size_t n)
{
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
    for (std::size_t i = 0; i < n; i += 8) {
        h ^= load64(p + i, n - i);
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 29);
}

// Open-addressing table from element bytes to the lowest index holding them, so that a
// map cell is found without scanning the tileset.
struct ElementIndex
{
    std::int32_t* buckets = nullptr; // -1 for an empty slot
    std::uint64_t mask = 0;
    const Set* tileset = nullptr;

    bool build(const Set* set)
    {
        tileset = set;
        std::uint64_t capacity = 16;
        while (capacity < std::uint64_t(set->count) * 2)
            capacity <<= 1;
        buckets = static_cast<std::int32_t*>(allocation::raw(capacity * sizeof(std::int32_t)));
        if (buckets == nullptr)
            return false;
        std::memset(buckets, 0xff, capacity * sizeof(std::int32_t));
        mask = capacity - 1;
        for (int i = 0; i < set->count; ++i) {
            // Only the first of equal elements goes in: the lower index wins.
            std::uint64_t at = hashBytes(set->elements[i], std::size_t(set->size)) & mask;
            while (buckets[at] >= 0 && !equal(buckets[at], set->elements[i]))
                at = (at + 1) & mask;
            if (buckets[at] < 0)
                buckets[at] = i;
        }
        return true;
    }

    bool equal(int element, const Bytes* bytes) const
    {
        return std::memcmp(tileset->elements[element], bytes, std::size_t(tileset->size)) == 0;
    }

    // Index of the first element equal to bytes, or -1.
    int find(const Bytes* bytes) const
    {
        std::uint64_t at = hashBytes(bytes, std::size_t(tileset->size)) & mask;
        while (buckets[at] >= 0) {
            if (equal(buckets[at], bytes))
                return buckets[at];
            at = (at + 1) & mask;
        }
        return -1;
    }

    ~ElementIndex() { std::free(buckets); }
};

} // namespace

int encode_image(QImage image, Image* ml, Image* variant)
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

int encode_set(QImage image, int w, int h, BorderKind borders, Set* ml, Set* variant)
{
    if (w < 1 || h < 1)
        return 1;
    const Grid grid = tilesetGrid(image.width(), image.height(), w, h, borders);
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
    variant->elements = nullptr;
    variant->count = int(count);
    variant->width = w;
    variant->height = h;
    variant->size = int(variantSize);

    // One block of bytes per record; element i's pointer is its slice of the block.
    const std::size_t n = std::size_t(count);
    Bytes** mlTable = static_cast<Bytes**>(allocation::zeroed(n, sizeof(Bytes*)));
    Bytes* mlBlock = static_cast<Bytes*>(allocation::raw(n * std::size_t(mlSize)));
    Bytes** variantTable = static_cast<Bytes**>(allocation::zeroed(n, sizeof(Bytes*)));
    Bytes* variantBlock = static_cast<Bytes*>(allocation::zeroed(n * std::size_t(variantSize), 1));
    Bytes* picture = encode_ml(image);
    if (!mlTable || !mlBlock || !variantTable || !variantBlock || !picture) {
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
        variantTable[i] = variantBlock + i * std::size_t(variantSize);
        if (w % 8 != 0)
            packVariant(mlTable[i], w, h, int(rowBytes), variantTable[i], std::size_t(variantSize));
    }
    // Rows of whole bytes have no padding: both layouts then hold the very same bytes.
    if (w % 8 == 0)
        std::memcpy(variantBlock, mlBlock, n * std::size_t(mlSize));
    std::free(picture);
    ml->elements = mlTable;
    variant->elements = variantTable;
    return 0;
}

int encode_map(QImage image, Set* tileset, Map* map)
{
    const std::int64_t w = tileset->width;
    const std::int64_t h = tileset->height;
    if (w < 1 || h < 1)
        return 1;
    const std::int64_t columns = image.width() / w;
    const std::int64_t rows = image.height() / h;
    if (rows == 0 || columns == 0)
        return 1;
    const std::int64_t count = columns * rows;
    if (count > INT_MAX)
        return -1;

    map->width = int(columns);
    map->height = int(rows);
    map->count = int(count);
    map->data = static_cast<Bytes*>(allocation::raw(std::size_t(count)));

    const std::size_t rowBytes = (std::size_t(w) + 7) / 8;
    const std::size_t cellSize = std::size_t(h) * rowBytes;
    // The cells of one band of the map at a time.
    Bytes* band = static_cast<Bytes*>(allocation::raw(std::size_t(columns) * cellSize));
    Bytes* picture = encode_ml(image);
    ElementIndex index;
    // A tileset whose element size differs from the cell's holds nothing a cell can equal.
    const bool comparable = std::size_t(tileset->size) == cellSize && tileset->count > 0;
    const bool indexed = !comparable || index.build(tileset);
    if (map->data == nullptr || band == nullptr || picture == nullptr || !indexed) {
        std::free(map->data);
        std::free(band);
        std::free(picture);
        map->data = nullptr;
        return -1;
    }

    const std::size_t pictureRowBytes = (std::size_t(image.width()) + 7) / 8;
    bool unmatched = false;
    for (std::int64_t r = 0; r < rows; ++r) {
        cutBand(picture, pictureRowBytes, r * h, 0, w, columns, int(w), int(h), band);
        for (std::int64_t c = 0; c < columns; ++c) {
            const int found = comparable ? index.find(band + std::size_t(c) * cellSize) : -1;
            if (found < 0)
                unmatched = true;
            map->data[r * columns + c] = Bytes(found < 0 ? 255 : found & 0xff);
        }
    }
    std::free(band);
    std::free(picture);
    return unmatched ? 2 : 0;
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
