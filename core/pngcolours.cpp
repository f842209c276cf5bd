#include "pngcolours.h"

#include "pngchunks.h"
#include "pngfile.h"
#include "pngsteps.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

using namespace pngsteps;

struct Rgba
{
    Bytes r, g, b, a;
};

// The colours of every value of a one-sample picture of at most 8 bits, as Qt's reader
// builds its colour table: grays spread evenly from black to white, or the palette with
// the alpha of its tRNS chunk. An index past the palette is refused (left to Qt).
struct Table
{
    Rgba colour[256];
    bool refused[256];
};

void makeTable(const Png& png, Table* table)
{
    const unsigned values = png.depth >= 8 ? 256u : 1u << png.depth;
    for (unsigned v = 0; v < 256; ++v) {
        table->refused[v] = false;
        if (png.colour == 0) {
            const Bytes level = Bytes(v * 255u / (values - 1));
            table->colour[v] = {level, level, level, 255};
        } else if (v < png.paletteLength) {
            const Bytes* rgb = png.palette + 3 * v;
            const Bytes alpha = v < png.trnsLength ? png.trns[v] : Bytes(255);
            table->colour[v] = {rgb[0], rgb[1], rgb[2], alpha};
        } else {
            table->colour[v] = {0, 0, 0, 0};
            table->refused[v] = true;
        }
    }
    if (png.colour == 0 && png.transparentGray) {
        // At one bit Qt makes the entry transparent and keeps its colour; from two bits on
        // it becomes transparent black.
        Rgba& keyed = table->colour[png.gray];
        keyed = png.depth == 1 ? Rgba{keyed.r, keyed.g, keyed.b, 0} : Rgba{0, 0, 0, 0};
    }
}

// The same choice of tRNS chunks as png_cells makes.
bool transparencyTaken(const Png& png)
{
    return png.colour != 3 || png.trnsCount == 0 ||
           (!png.trnsBeforePalette && png.trnsLength > 0 && png.trnsLength <= png.paletteLength);
}

inline void put(Bytes* out, unsigned r, unsigned g, unsigned b, unsigned a)
{
    out[0] = Bytes(r);
    out[1] = Bytes(g);
    out[2] = Bytes(b);
    out[3] = Bytes(a);
}

inline void put(Bytes* out, const Rgba& c)
{
    put(out, c.r, c.g, c.b, c.a);
}

// Calls visit with a function (line, x, out) that stores pixel x's colour at out; the
// result is false for an index past the palette.
template <typename Visit> void withColours(const Png& png, const Table& table, Visit visit)
{
    const bool keyed = png.trnsCount > 0;
    // libpng compares 8-bit samples with the key's low bytes.
    const unsigned keyMask = png.depth == 16 ? 0xffffu : 0xffu;
    const unsigned kr = keyed && png.colour == 2 ? png_be16(png.trns) & keyMask : 0u;
    const unsigned kg = keyed && png.colour == 2 ? png_be16(png.trns + 2) & keyMask : 0u;
    const unsigned kb = keyed && png.colour == 2 ? png_be16(png.trns + 4) & keyMask : 0u;
    const unsigned gray = png.gray;
    const auto indexed = [&table](unsigned v, Bytes* out) {
        put(out, table.colour[v]);
        return !table.refused[v];
    };
    switch (png.colour * 32 + png.depth) {
    case 0 * 32 + 1:
    case 3 * 32 + 1:
        return visit([&](const Bytes* l, std::uint32_t x, Bytes* out) {
            return indexed((l[x >> 3] >> (7 - (x & 7))) & 1u, out);
        });
    case 0 * 32 + 2:
    case 3 * 32 + 2:
        return visit([&](const Bytes* l, std::uint32_t x, Bytes* out) {
            return indexed((l[x >> 2] >> (6 - 2 * (x & 3))) & 3u, out);
        });
    case 0 * 32 + 4:
    case 3 * 32 + 4:
        return visit([&](const Bytes* l, std::uint32_t x, Bytes* out) {
            return indexed((l[x >> 1] >> (4 - 4 * (x & 1))) & 15u, out);
        });
    case 0 * 32 + 8:
    case 3 * 32 + 8:
        return visit(
            [&](const Bytes* l, std::uint32_t x, Bytes* out) { return indexed(l[x], out); });
    case 0 * 32 + 16:
        return visit([=](const Bytes* l, std::uint32_t x, Bytes* out) {
            const unsigned v = png_be16(l + 2 * std::size_t(x));
            const unsigned level = eightBits(v);
            put(out, level, level, level, keyed && v == gray ? 0u : 255u);
            return true;
        });
    case 4 * 32 + 8:
        return visit([](const Bytes* l, std::uint32_t x, Bytes* out) {
            const Bytes* p = l + 2 * std::size_t(x);
            put(out, p[0], p[0], p[0], p[1]);
            return true;
        });
    case 4 * 32 + 16:
        return visit([](const Bytes* l, std::uint32_t x, Bytes* out) {
            const Bytes* p = l + 4 * std::size_t(x);
            const unsigned level = eightBits(png_be16(p));
            put(out, level, level, level, eightBits(png_be16(p + 2)));
            return true;
        });
    case 2 * 32 + 8:
        return visit([=](const Bytes* l, std::uint32_t x, Bytes* out) {
            const Bytes* p = l + 3 * std::size_t(x);
            const bool key = keyed && p[0] == kr && p[1] == kg && p[2] == kb;
            put(out, p[0], p[1], p[2], key ? 0u : 255u);
            return true;
        });
    case 6 * 32 + 8:
        return visit([](const Bytes* l, std::uint32_t x, Bytes* out) {
            std::memcpy(out, l + 4 * std::size_t(x), 4);
            return true;
        });
    case 2 * 32 + 16:
        return visit([=](const Bytes* l, std::uint32_t x, Bytes* out) {
            const Bytes* p = l + 6 * std::size_t(x);
            const unsigned r = png_be16(p), g = png_be16(p + 2), b = png_be16(p + 4);
            const bool key = keyed && r == kr && g == kg && b == kb;
            put(out, eightBits(r), eightBits(g), eightBits(b), key ? 0u : 255u);
            return true;
        });
    default: // 6 * 32 + 16
        return visit([](const Bytes* l, std::uint32_t x, Bytes* out) {
            const Bytes* p = l + 8 * std::size_t(x);
            put(out, eightBits(png_be16(p)), eightBits(png_be16(p + 2)), eightBits(png_be16(p + 4)),
                eightBits(png_be16(p + 6)));
            return true;
        });
    }
}

// Unfilters the rows (or the seven passes) in raw into the pixels. Returns 0, or 1 for a
// bad filter type or an index past the palette.
template <typename ColourAt>
int decodeColours(const Png& png, Bytes* raw, const Bytes* zeros, Bytes* pixels, ColourAt colourAt)
{
    bool taken = true;
    const auto line = [&](const Pass& p, std::uint32_t j, std::uint32_t w, const Bytes* samples) {
        Bytes* row = pixels + 4 * (std::size_t(p.y0 + j * p.dy) * png.width + p.x0);
        for (std::uint32_t i = 0; i < w; ++i)
            taken &= colourAt(samples, i, row + 4 * std::size_t(i) * p.dx);
    };
    if (!unfilterPasses(png, raw, zeros, filterDistance(png), line))
        return 1;
    return taken ? 0 : 1;
}

// The rows of a non-interlaced PNG without a palette table, made from its inflated scan
// lines as they are asked for: every line before the one asked is unfiltered in place
// first, once. The filter types were checked beforehand, so unfiltering cannot fail.
template <typename ColourAt> class LazyRows final : public GintPictureView
{
  public:
    LazyRows(const Png& png, Bytes* raw, bool direct, ColourAt colourAt)
        : width_(int(png.width)), height_(int(png.height)), n_(lineBytes(png.width, png)),
          bpp_(filterDistance(png)), raw_(raw), direct_(direct), zeros_(n_, 0), colourAt_(colourAt)
    {
    }
    LazyRows(const LazyRows&) = delete;
    LazyRows& operator=(const LazyRows&) = delete;
    ~LazyRows() override { std::free(raw_); }
    int width() const override { return width_; }
    int height() const override { return height_; }
    const std::uint8_t* row(int y, std::uint8_t* buffer) const override
    {
        for (; unfiltered_ <= y; ++unfiltered_) {
            Bytes* line = raw_ + std::size_t(unfiltered_) * (n_ + 1);
            unfilter(line[0], line + 1, unfiltered_ > 0 ? line - n_ : zeros_.data(), n_, bpp_);
        }
        const Bytes* samples = raw_ + std::size_t(y) * (n_ + 1) + 1;
        if (direct_)
            return samples;
        for (int x = 0; x < width_; ++x)
            colourAt_(samples, std::uint32_t(x), buffer + 4 * std::size_t(x));
        return buffer;
    }

  private:
    int width_, height_;
    std::size_t n_, bpp_;
    Bytes* raw_;
    bool direct_; // 8-bit RGBA: the samples are the colours
    std::vector<Bytes> zeros_;
    ColourAt colourAt_;
    mutable int unfiltered_ = 0;
};

} // namespace

int png_colours(const unsigned char* data, std::size_t size, Rgba8Picture* picture)
{
    Png png;
    if (data == nullptr || !readChunks(data, size, &png) || !transparencyTaken(png))
        return 1;
    Table table;
    if ((png.colour == 0 || png.colour == 3) && png.depth <= 8) {
        makeTable(png, &table);
        // A one-bit palette of one colour: Qt reads the other index its own way.
        if (png.depth == 1 && (table.refused[0] || table.refused[1]))
            return 1;
    }
    Buffer raw(nullptr), zeros(nullptr);
    if (const int code = inflateWithZeros(data, png, &raw, &zeros))
        return code;
    Rgba8Picture made;
    try {
        made.pixels.resize(4 * std::size_t(png.width) * png.height);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    int code = 0;
    withColours(png, table, [&](auto colourAt) {
        code = decodeColours(png, raw.data, zeros.data, made.pixels.data(), colourAt);
    });
    if (code != 0)
        return code;
    made.width = int(png.width);
    made.height = int(png.height);
    *picture = std::move(made);
    return 0;
}

int png_colour_view(const unsigned char* data, std::size_t size,
                    std::unique_ptr<GintPictureView>* view)
{
    Png png;
    if (data == nullptr || !readChunks(data, size, &png) || !transparencyTaken(png))
        return 1;
    if (png.interlaced || png.colour == 3 || (png.colour == 0 && png.depth <= 8)) {
        Rgba8Picture picture;
        const int code = png_colours(data, size, &picture);
        if (code == 0)
            *view = std::make_unique<Rgba8View>(std::move(picture));
        return code;
    }
    const std::uint64_t rawSize = inflatedSize(png);
    Buffer raw(nullptr);
    if (const int code = inflateImage(data, png, rawSize, &raw))
        return code;
    const std::size_t n = lineBytes(png.width, png);
    for (std::uint32_t y = 0; y < png.height; ++y)
        if (raw.data[std::size_t(y) * (n + 1)] > 4)
            return 1; // an unknown filter type, which the whole decode refuses too
    int code = 0;
    // The types taken here read no table (the palette and low-bit gray ones were decoded
    // whole above), so the view never reads this one.
    const Table unused{};
    try {
        withColours(png, unused, [&](auto colourAt) {
            using Rows = LazyRows<decltype(colourAt)>;
            *view =
                std::make_unique<Rows>(png, raw.data, png.colour == 6 && png.depth == 8, colourAt);
            raw.take();
        });
    } catch (const std::bad_alloc&) {
        code = -1;
    }
    return code;
}

int png_file_colour_view(const char* path, std::unique_ptr<GintPictureView>* view)
{
    PngFile file;
    if (!file.read(path))
        return 1;
    return png_colour_view(file.data(), file.size(), view);
}
