#include "pngcells.h"

#include "pngchunks.h"
#include "pngsteps.h"

#include <new>
#include <utility>

namespace {

using namespace pngsteps;
using Cell = std::uint16_t;

// A cell no picture holds: a palette index past the palette, which the road leaves to Qt.
constexpr Cell refused = 0x4000;

inline Cell opaqueIf(bool opaque)
{
    return opaque ? picture_opaque : Cell(0);
}

// The cells of every value of a one-sample picture of at most 8 bits, as Qt's reader
// builds its colour table: grays spread evenly from black to white, or the palette with
// the alpha of its tRNS chunk.
struct Table
{
    Cell cell[256];
    bool hasAlpha = false;
};

void makeTable(const Png& png, Table* table)
{
    const unsigned values = png.depth >= 8 ? 256u : 1u << png.depth;
    for (unsigned v = 0; v < 256; ++v) {
        if (png.colour == 0) {
            table->cell[v] = Cell(3u * (v * 255u / (values - 1)) | picture_opaque);
        } else if (v < png.paletteLength) {
            const Bytes* rgb = png.palette + 3 * v;
            const unsigned alpha = v < png.trnsLength ? png.trns[v] : 255u;
            table->cell[v] = Cell((unsigned(rgb[0]) + rgb[1] + rgb[2]) | opaqueIf(alpha >= 128));
            table->hasAlpha = table->hasAlpha || alpha != 255;
        } else {
            table->cell[v] = refused;
        }
    }
    if (png.colour == 0 && png.transparentGray) {
        // At one bit Qt makes the entry transparent and keeps its colour; from two bits on
        // it becomes transparent black.
        Cell& keyed = table->cell[png.gray];
        keyed = png.depth == 1 ? Cell(keyed & picture_sum_bits) : Cell(0);
        table->hasAlpha = true;
    }
}

// Whether the tRNS chunks are read here as libpng reads them: the first one counts. A
// palette's alpha longer than the palette or before it, which libpng drops, is left to Qt.
bool transparencyTaken(const Png& png)
{
    return png.colour != 3 || png.trnsCount == 0 ||
           (!png.trnsBeforePalette && png.trnsLength > 0 && png.trnsLength <= png.paletteLength);
}

// Calls visit with the cell of pixel x of a scan line, as a function of (line, x).
template <typename Visit> void withCells(const Png& png, const Table& table, Visit visit)
{
    const bool keyed = png.trnsCount > 0;
    // libpng compares 8-bit samples with the key's low bytes.
    const unsigned keyMask = png.depth == 16 ? 0xffffu : 0xffu;
    const unsigned kr = keyed && png.colour == 2 ? png_be16(png.trns) & keyMask : 0u;
    const unsigned kg = keyed && png.colour == 2 ? png_be16(png.trns + 2) & keyMask : 0u;
    const unsigned kb = keyed && png.colour == 2 ? png_be16(png.trns + 4) & keyMask : 0u;
    const unsigned gray = png.gray;
    switch (png.colour * 32 + png.depth) {
    case 0 * 32 + 1:
    case 3 * 32 + 1:
        return visit([&](const Bytes* l, std::uint32_t x) {
            return table.cell[(l[x >> 3] >> (7 - (x & 7))) & 1u];
        });
    case 0 * 32 + 2:
    case 3 * 32 + 2:
        return visit([&](const Bytes* l, std::uint32_t x) {
            return table.cell[(l[x >> 2] >> (6 - 2 * (x & 3))) & 3u];
        });
    case 0 * 32 + 4:
    case 3 * 32 + 4:
        return visit([&](const Bytes* l, std::uint32_t x) {
            return table.cell[(l[x >> 1] >> (4 - 4 * (x & 1))) & 15u];
        });
    case 0 * 32 + 8:
    case 3 * 32 + 8:
        return visit([&](const Bytes* l, std::uint32_t x) { return table.cell[l[x]]; });
    case 0 * 32 + 16:
        return visit([=](const Bytes* l, std::uint32_t x) {
            const unsigned v = png_be16(l + 2 * std::size_t(x));
            return Cell(3u * eightBits(v) | opaqueIf(!keyed || v != gray));
        });
    case 4 * 32 + 8:
        return visit([](const Bytes* l, std::uint32_t x) {
            const Bytes* p = l + 2 * std::size_t(x);
            return Cell(3u * p[0] | opaqueIf(p[1] >= 128));
        });
    case 4 * 32 + 16:
        return visit([](const Bytes* l, std::uint32_t x) {
            const Bytes* p = l + 4 * std::size_t(x);
            return Cell(3u * eightBits(png_be16(p)) | opaqueIf(eightBits(png_be16(p + 2)) >= 128));
        });
    case 2 * 32 + 8:
        return visit([=](const Bytes* l, std::uint32_t x) {
            const Bytes* p = l + 3 * std::size_t(x);
            const bool key = keyed && p[0] == kr && p[1] == kg && p[2] == kb;
            return Cell((unsigned(p[0]) + p[1] + p[2]) | opaqueIf(!key));
        });
    case 6 * 32 + 8:
        return visit([](const Bytes* l, std::uint32_t x) {
            const Bytes* p = l + 4 * std::size_t(x);
            return Cell((unsigned(p[0]) + p[1] + p[2]) | opaqueIf(p[3] >= 128));
        });
    case 2 * 32 + 16:
        return visit([=](const Bytes* l, std::uint32_t x) {
            const Bytes* p = l + 6 * std::size_t(x);
            const unsigned r = png_be16(p), g = png_be16(p + 2), b = png_be16(p + 4);
            const bool key = keyed && r == kr && g == kg && b == kb;
            return Cell((eightBits(r) + eightBits(g) + eightBits(b)) | opaqueIf(!key));
        });
    default: // 6 * 32 + 16
        return visit([](const Bytes* l, std::uint32_t x) {
            const Bytes* p = l + 8 * std::size_t(x);
            const unsigned sum =
                eightBits(png_be16(p)) + eightBits(png_be16(p + 2)) + eightBits(png_be16(p + 4));
            return Cell(sum | opaqueIf(eightBits(png_be16(p + 6)) >= 128));
        });
    }
}

// Unfilters the rows (or the seven passes) in raw into the cells. Returns 0, or 1 for a
// bad filter type or a refused cell.
template <typename CellAt>
int decodeCells(const Png& png, Bytes* raw, const Bytes* zeros, Cell* cells, CellAt cellAt)
{
    unsigned seen = 0;
    const auto line = [&](const Pass& p, std::uint32_t j, std::uint32_t w, const Bytes* samples) {
        Cell* row = cells + std::size_t(p.y0 + j * p.dy) * png.width + p.x0;
        for (std::uint32_t i = 0; i < w; ++i) {
            const Cell cell = cellAt(samples, i);
            seen |= cell;
            row[std::size_t(i) * p.dx] = cell;
        }
    };
    if (!unfilterPasses(png, raw, zeros, filterDistance(png), line))
        return 1;
    return (seen & refused) ? 1 : 0;
}

} // namespace

int png_cells(const unsigned char* data, std::size_t size, Picture* picture)
{
    Png png;
    if (data == nullptr || !readChunks(data, size, &png) || !transparencyTaken(png))
        return 1;
    Table table;
    if ((png.colour == 0 || png.colour == 3) && png.depth <= 8) {
        makeTable(png, &table);
        // A one-bit palette of one colour: Qt reads the other index its own way.
        if (png.depth == 1 && (table.cell[0] == refused || table.cell[1] == refused))
            return 1;
    }
    Buffer raw(nullptr), zeros(nullptr);
    if (const int code = inflateWithZeros(data, png, &raw, &zeros))
        return code;
    Picture made;
    try {
        made.cells.resize(std::size_t(png.width) * png.height);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    int code = 0;
    withCells(png, table, [&](auto cellAt) {
        code = decodeCells(png, raw.data, zeros.data, made.cells.data(), cellAt);
    });
    if (code != 0)
        return code;
    made.width = int(png.width);
    made.height = int(png.height);
    made.hasAlpha = png.colour == 4 || png.colour == 6 || png.trnsCount > 0;
    if (png.colour == 3)
        made.hasAlpha = table.hasAlpha;
    *picture = std::move(made);
    return 0;
}
