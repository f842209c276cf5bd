#include "pngroad.h"

#include "allocation.h"
#include "bitstreams.h"
#include "pngchunks.h"
#include "pngsteps.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

using namespace pngsteps;

// From this many bytes of scan lines on, rows are judged on other cores while the next
// ones are unfiltered (below it, starting the threads costs more than they save).
constexpr std::uint64_t pipelineBytes = std::uint64_t(4) << 20;
constexpr unsigned pipelineJudges = 2;

// What one pixel's samples are, as the judge of dark and light reads them.
enum class Kind
{
    Index1, // one sample of 1, 2, 4 or 8 bits, gray or a palette index: judged by table
    Index2,
    Index4,
    Index8,
    Gray16,
    GrayAlpha8,
    GrayAlpha16,
    Rgb8,
    Rgba8,
    Rgb16,
    Rgba16,
};
// Named apart from the kind of record (records.h) for the code outside this namespace.
using PixelKind = Kind;

inline unsigned dark(unsigned sum)
{
    return sum <= 383u ? 1u : 0u;
}

// Class of every sample value of a one-sample kind: 1 dark, 0 light, 2 a palette index
// past the palette (which this road leaves to Qt).
using Classes = Bytes[256];

// Packs eight judgements (bytes of 0 and 1, the first pixel's lowest) into one ML byte,
// the first pixel in bit 7: the multiplication moves byte i's bit to bit 63 - i.
inline Bytes packEight(std::uint64_t judged)
{
    return Bytes(((judged & 0x0101010101010101u) * 0x8040201008040201u) >> 56);
}

inline std::uint64_t load64(const Bytes* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Judges one row into scratch (a byte a pixel, zero after the last up to a whole byte of
// pixels), then packs it into out. Returns the judgements or-ed in each byte.
template <typename Judge>
inline std::uint64_t judgeRow(const Bytes* samples, std::uint32_t width, std::size_t rowBytes,
                              Judge judge, Bytes* scratch, Bytes* out)
{
    for (std::uint32_t x = 0; x < width; ++x)
        scratch[x] = Bytes(judge(samples, x));
    std::uint64_t seen = 0;
    for (std::size_t k = 0; k < rowBytes; ++k) {
        const std::uint64_t judged = load64(scratch + 8 * k);
        seen |= judged;
        out[k] = packEight(judged);
    }
    return seen;
}

// Calls visit with the judge of the kind: a function of (scan line, x) giving 1 for a dark
// pixel, 0 for a light one and 2 for one this road does not take.
template <typename Visit> void withJudge(Kind kind, const Classes& classes, Visit visit)
{
    switch (kind) {
    case Kind::Index1:
        visit([&](const Bytes* line, std::uint32_t x) {
            return unsigned(classes[(line[x >> 3] >> (7 - (x & 7))) & 1u]);
        });
        return;
    case Kind::Index2:
        visit([&](const Bytes* line, std::uint32_t x) {
            return unsigned(classes[(line[x >> 2] >> (6 - 2 * (x & 3))) & 3u]);
        });
        return;
    case Kind::Index4:
        visit([&](const Bytes* line, std::uint32_t x) {
            return unsigned(classes[(line[x >> 1] >> (4 - 4 * (x & 1))) & 15u]);
        });
        return;
    case Kind::Index8:
        visit([&](const Bytes* line, std::uint32_t x) { return unsigned(classes[line[x]]); });
        return;
    case Kind::Gray16:
        visit([](const Bytes* line, std::uint32_t x) {
            return dark(3u * eightBits(png_be16(line + 2 * std::size_t(x))));
        });
        return;
    case Kind::GrayAlpha8:
        visit(
            [](const Bytes* line, std::uint32_t x) { return dark(3u * line[2 * std::size_t(x)]); });
        return;
    case Kind::GrayAlpha16:
        visit([](const Bytes* line, std::uint32_t x) {
            return dark(3u * eightBits(png_be16(line + 4 * std::size_t(x))));
        });
        return;
    case Kind::Rgb8:
        visit([](const Bytes* line, std::uint32_t x) {
            const Bytes* p = line + 3 * std::size_t(x);
            return dark(unsigned(p[0]) + p[1] + p[2]);
        });
        return;
    case Kind::Rgba8:
        visit([](const Bytes* line, std::uint32_t x) {
            const Bytes* p = line + 4 * std::size_t(x);
            return dark(unsigned(p[0]) + p[1] + p[2]);
        });
        return;
    case Kind::Rgb16:
    case Kind::Rgba16: {
        const std::size_t step = kind == Kind::Rgb16 ? 6 : 8;
        visit([step](const Bytes* line, std::uint32_t x) {
            const Bytes* p = line + step * x;
            return dark(eightBits(png_be16(p)) + eightBits(png_be16(p + 2)) +
                        eightBits(png_be16(p + 4)));
        });
        return;
    }
    }
}

Kind kindOf(const Png& png)
{
    switch (png.colour) {
    case 0:
    case 3:
        if (png.depth == 16)
            return Kind::Gray16;
        return png.depth == 1   ? Kind::Index1
               : png.depth == 2 ? Kind::Index2
               : png.depth == 4 ? Kind::Index4
                                : Kind::Index8;
    case 4:
        return png.depth == 16 ? Kind::GrayAlpha16 : Kind::GrayAlpha8;
    case 2:
        return png.depth == 16 ? Kind::Rgb16 : Kind::Rgb8;
    default:
        return png.depth == 16 ? Kind::Rgba16 : Kind::Rgba8;
    }
}

// The classes of a one-sample kind, as Qt's reader builds its colour table: grays spread
// evenly from black to white (a transparent one made transparent black), or the palette.
void classify(const Png& png, Classes& classes)
{
    const unsigned values = png.depth >= 8 ? 256u : 1u << png.depth;
    for (unsigned v = 0; v < 256; ++v) {
        if (png.colour == 0) {
            classes[v] = Bytes(dark(3u * (v * 255u / (values - 1))));
        } else if (v < png.paletteLength) {
            const Bytes* rgb = png.palette + 3 * v;
            classes[v] = Bytes(dark(unsigned(rgb[0]) + rgb[1] + rgb[2]));
        } else {
            classes[v] = 2;
        }
    }
    if (png.colour == 0 && png.transparentGray && png.depth > 1 && png.depth < 16)
        classes[png.gray] = 1;
}

// The or-ed judgements of every byte of a row's scratch, folded into one.
inline unsigned folded(std::uint64_t seen)
{
    seen |= seen >> 32;
    seen |= seen >> 16;
    seen |= seen >> 8;
    return unsigned(seen & 0xffu);
}

// Unfilters and judges the rows of a whole picture (not interlaced) into ml. Returns the
// judgements or-ed, or 4 for a bad filter type.
template <typename Judge>
unsigned judgeRows(const Png& png, Bytes* raw, const Bytes* zeros, std::size_t bpp, Bytes* ml,
                   std::size_t rowBytes, Bytes* scratch, Judge judge)
{
    const std::size_t n = lineBytes(png.width, png);
    std::uint64_t seen = 0;
    const Bytes* above = zeros;
    for (std::uint32_t y = 0; y < png.height; ++y) {
        Bytes* line = raw + std::size_t(y) * (n + 1);
        if (!unfilter(line[0], line + 1, above, n, bpp))
            return 4;
        seen |=
            judgeRow(line + 1, png.width, rowBytes, judge, scratch, ml + std::size_t(y) * rowBytes);
        above = line + 1;
    }
    return folded(seen);
}

// The same with the judging on other threads, each taking every pipelineJudges-th row as
// soon as it is unfiltered here; scratch holds a row for each. False when a thread cannot
// be started (nothing written then).
template <typename Judge>
bool judgeRowsPipelined(const Png& png, Bytes* raw, const Bytes* zeros, std::size_t bpp, Bytes* ml,
                        std::size_t rowBytes, Bytes* scratch, Judge judge, unsigned* result)
{
    const std::size_t n = lineBytes(png.width, png);
    std::atomic<std::uint32_t> ready{0};
    std::atomic<bool> stop{false};
    std::uint64_t seen[pipelineJudges] = {};
    const auto judging = [&](unsigned k) {
        Bytes* own = scratch + std::size_t(k) * rowBytes * 8;
        for (std::uint32_t y = k; y < png.height; y += pipelineJudges) {
            while (ready.load(std::memory_order_acquire) <= y) {
                if (stop.load(std::memory_order_relaxed))
                    return;
                std::this_thread::yield();
            }
            seen[k] |= judgeRow(raw + std::size_t(y) * (n + 1) + 1, png.width, rowBytes, judge, own,
                                ml + std::size_t(y) * rowBytes);
        }
    };
    std::thread judges[pipelineJudges];
    try {
        for (unsigned k = 0; k < pipelineJudges; ++k)
            judges[k] = std::thread(judging, k);
    } catch (const std::system_error&) {
        stop = true;
        for (std::thread& judge : judges)
            if (judge.joinable())
                judge.join();
        return false;
    }
    bool filtered = true;
    const Bytes* above = zeros;
    for (std::uint32_t y = 0; y < png.height && filtered; ++y) {
        Bytes* line = raw + std::size_t(y) * (n + 1);
        filtered = unfilter(line[0], line + 1, above, n, bpp);
        if (filtered)
            ready.store(y + 1, std::memory_order_release);
        above = line + 1;
    }
    if (!filtered)
        stop = true;
    for (std::thread& judge : judges)
        judge.join();
    std::uint64_t all = 0;
    for (std::uint64_t s : seen)
        all |= s;
    *result = filtered ? folded(all) : 4u;
    return true;
}

// The same for the seven passes of an interlaced picture, each pixel set at its place.
template <typename Judge>
unsigned judgePasses(const Png& png, Bytes* raw, const Bytes* zeros, std::size_t bpp, Bytes* ml,
                     std::size_t rowBytes, Judge judge)
{
    unsigned seen = 0;
    const auto line = [&](const Pass& p, std::uint32_t j, std::uint32_t w, const Bytes* samples) {
        Bytes* row = ml + std::size_t(p.y0 + j * p.dy) * rowBytes;
        for (std::uint32_t i = 0; i < w; ++i) {
            const unsigned judged = judge(samples, i);
            seen |= judged;
            const std::uint32_t x = p.x0 + i * p.dx;
            if (judged & 1u)
                row[x >> 3] |= Bytes(0x80u >> (x & 7));
        }
    };
    if (!unfilterPasses(png, raw, zeros, bpp, line))
        return 4;
    return seen;
}

// One-bit rows not interlaced, the common case: each unfiltered byte is translated
// through a table into ML bits in the same buffer (row y is written over row y - 1 once
// row y is unfiltered from it). Returns false for a bad filter type.
bool translateOneBitRows(const Png& png, const Classes& classes, Bytes* raw, const Bytes* zeros)
{
    Bytes translate[256];
    for (unsigned source = 0; source < 256; ++source) {
        unsigned byte = 0;
        for (int b = 7; b >= 0; --b)
            byte = (byte << 1) | classes[(source >> b) & 1u];
        translate[source] = Bytes(byte);
    }
    const std::size_t n = lineBytes(png.width, png);
    const Bytes lastMask = Bytes(png.width % 8 == 0 ? 0xff : 0xff << (8 - png.width % 8));
    const auto translateRow = [&](std::uint32_t y) {
        const Bytes* from = raw + std::size_t(y) * (n + 1) + 1;
        Bytes* to = raw + std::size_t(y) * n;
        for (std::size_t k = 0; k < n; ++k)
            to[k] = translate[from[k]];
        to[n - 1] &= lastMask;
    };
    const Bytes* above = zeros;
    for (std::uint32_t y = 0; y < png.height; ++y) {
        Bytes* line = raw + std::size_t(y) * (n + 1);
        if (!unfilter(line[0], line + 1, above, n, 1))
            return false;
        if (y > 0)
            translateRow(y - 1);
        above = line + 1;
    }
    translateRow(png.height - 1);
    return true;
}

// The classes of the picture's sample values, when it is one the road judges.
bool readClasses(const Png& png, Kind kind, Classes& classes)
{
    if (png.colour == 0 || png.colour == 3)
        classify(png, classes);
    // A one-bit palette of one colour: Qt reads the other index its own way.
    return !(kind == Kind::Index1 && (classes[0] == 2 || classes[1] == 2));
}

// Unfilters the inflated rows in raw and judges them into ML rows, stored in bits (raw
// itself for one-bit rows not interlaced). Returns 0, 1 when the road does not take the
// picture, -1 when a buffer cannot be allocated.
int decodeRows(const Png& png, Kind kind, const Classes& classes, std::uint64_t rawSize,
               Buffer* raw, Buffer* bits)
{
    const std::size_t rowBytes = std::size_t((std::uint64_t(png.width) + 7) / 8);
    const std::size_t mlSize = std::size_t(png.height) * rowBytes;
    // One-bit rows become the ML bytes in the buffer they are inflated into.
    const bool inPlace = kind == Kind::Index1 && !png.interlaced;
    Buffer zeros(allocation::zeroed(lineBytes(png.width, png) + 1, 1));
    if (zeros.data == nullptr)
        return -1;
    if (inPlace) {
        if (!translateOneBitRows(png, classes, raw->data, zeros.data))
            return 1;
        // The rows are now mlSize bytes at the start of the buffer.
        if (void* shrunk = std::realloc(raw->data, mlSize))
            raw->data = static_cast<Bytes*>(shrunk);
        bits->data = raw->take();
        return 0;
    }
    const bool pipelined = !png.interlaced && rawSize >= pipelineBytes &&
                           std::thread::hardware_concurrency() > pipelineJudges;
    bits->data = static_cast<Bytes*>(allocation::zeroed(mlSize, 1));
    Buffer scratch(allocation::zeroed(rowBytes, 8 * (pipelined ? pipelineJudges : 1)));
    if (bits->data == nullptr || scratch.data == nullptr)
        return -1;
    const std::size_t bpp = filterDistance(png);
    unsigned seen = 0;
    withJudge(kind, classes, [&](auto judge) {
        if (png.interlaced)
            seen = judgePasses(png, raw->data, zeros.data, bpp, bits->data, rowBytes, judge);
        else if (!pipelined || !judgeRowsPipelined(png, raw->data, zeros.data, bpp, bits->data,
                                                   rowBytes, scratch.data, judge, &seen))
            seen = judgeRows(png, raw->data, zeros.data, bpp, bits->data, rowBytes, scratch.data,
                             judge);
    });
    return (seen & 6u) ? 1 : 0;
}

// The variant record of the ML rows of a picture of width x height. False when its buffer
// cannot be allocated.
bool makeVariant(const Bytes* bits, std::uint64_t width, std::uint64_t height, Image* variant)
{
    const std::size_t rowBytes = std::size_t((width + 7) / 8);
    const std::size_t variantSize = std::size_t((width * height + 7) / 8);
    Buffer packed(allocation::zeroed(variantSize, 1));
    if (packed.data == nullptr)
        return false;
    // Rows of whole bytes have no padding: both layouts then hold the very same bytes.
    if (width % 8 == 0)
        std::memcpy(packed.data, bits, variantSize);
    else
        bitstreams::packVariant(bits, int(width), int(height), int(rowBytes), packed.data,
                                variantSize);
    variant->size = int(variantSize);
    variant->data = packed.take();
    return true;
}

} // namespace

int encode_png(const unsigned char* data, std::size_t size, Image* ml, Image* variant,
               PngSize* size_out)
{
    Png png;
    if (data == nullptr || !readChunks(data, size, &png))
        return 1;
    Classes classes;
    const PixelKind kind = kindOf(png);
    if (!readClasses(png, kind, classes))
        return 1;
    const std::uint64_t rawSize = inflatedSize(png);
    Buffer raw(nullptr);
    if (const int code = inflateImage(data, png, rawSize, &raw))
        return code;
    Buffer bits(nullptr);
    if (const int code = decodeRows(png, kind, classes, rawSize, &raw, &bits))
        return code;
    if (variant != nullptr && !makeVariant(bits.data, png.width, png.height, variant))
        return -1;
    ml->size = int(std::size_t(png.height) * ((std::size_t(png.width) + 7) / 8));
    ml->data = bits.take();
    if (size_out != nullptr)
        *size_out = PngSize{int(png.width), int(png.height)};
    return 0;
}

bool png_colour_key(const unsigned char* data, std::size_t size, PngColourKey* key)
{
    if (!has_png_signature(data, size) || size < 8 + 25 ||
        png_be32(data + 12) != png_chunk_type("IHDR") || png_be32(data + 8) != 13 ||
        data[24] != 16 || data[25] != 2)
        return false;
    bool found = false;
    for_each_chunk(data, size, [&](const PngChunk& chunk) {
        if (chunk.type == png_chunk_type("IDAT") || chunk.type == png_chunk_type("IEND"))
            return false;
        if (chunk.type == png_chunk_type("tRNS") && chunk.length == 6 && png_chunk_intact(chunk)) {
            *key = PngColourKey{png_be16(chunk.body), png_be16(chunk.body + 2),
                                png_be16(chunk.body + 4)};
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

void hide_png_colour_key(unsigned char* data, std::size_t size)
{
    for_each_chunk(data, size, [&](const PngChunk& chunk) {
        if (chunk.type == png_chunk_type("tRNS"))
            retype_png_chunk(data, chunk, "blTr");
        return true;
    });
}
