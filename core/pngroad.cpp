#include "pngroad.h"

#include "allocation.h"
#include "bitstreams.h"
#include "loading.h"

#include <libdeflate.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

using bitstreams::Bytes;

// libpng's limits as Qt's reader runs it: a larger side, or a chunk other than IDAT longer
// than this, is refused there.
constexpr std::uint32_t libpngLargestSide = 1000000;
constexpr std::uint32_t libpngLargestChunk = 8000000;
// More chunks than this is no picture anyone drew: left to the general road, whose reader
// skips what it does not keep.
constexpr int largestChunkCount = 4096;
// From this many bytes of scan lines on, rows are judged on other cores while the next
// ones are unfiltered (below it, starting the threads costs more than they save).
constexpr std::uint64_t pipelineBytes = std::uint64_t(4) << 20;
constexpr unsigned pipelineJudges = 2;

constexpr std::uint32_t chunkType(const char (&name)[5])
{
    return std::uint32_t(Bytes(name[0])) << 24 | std::uint32_t(Bytes(name[1])) << 16 |
           std::uint32_t(Bytes(name[2])) << 8 | std::uint32_t(Bytes(name[3]));
}

constexpr std::uint32_t IHDR = chunkType("IHDR");
constexpr std::uint32_t PLTE = chunkType("PLTE");
constexpr std::uint32_t tRNS = chunkType("tRNS");
constexpr std::uint32_t IDAT = chunkType("IDAT");
constexpr std::uint32_t IEND = chunkType("IEND");

inline std::uint32_t be32(const Bytes* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

inline unsigned be16(const Bytes* p)
{
    return unsigned(p[0]) << 8 | p[1];
}

// Chunk types are four ASCII letters; libpng refuses any other byte.
bool lettersOnly(std::uint32_t type)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned c = (type >> shift) & 0xffu;
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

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

// A 16-bit sample as QImage::pixel hands it out: rounded to 8 bits.
inline unsigned eightBits(unsigned sample)
{
    return (sample * 255u + 32767u) / 65535u;
}

inline unsigned dark(unsigned sum)
{
    return sum <= 383u ? 1u : 0u;
}

// Class of every sample value of a one-sample kind: 1 dark, 0 light, 2 a palette index
// past the palette (which this road leaves to Qt).
using Classes = Bytes[256];

struct Png
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int depth = 0;
    int colour = 0;
    bool interlaced = false;
    const Bytes* palette = nullptr;
    std::uint32_t paletteLength = 0;
    bool transparentGray = false;
    unsigned gray = 0;
    const Bytes* firstIdat = nullptr; // the compressed stream, when it is in one chunk
    std::size_t idatChunks = 0;
    std::size_t idatBytes = 0;
    std::size_t idatStart = 0; // offset of the first IDAT chunk
};

int channelsOf(int colour)
{
    switch (colour) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

bool depthAllowed(int colour, int depth)
{
    switch (colour) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

// libpng's bound on the length of one IDAT chunk for this header.
std::uint64_t idatLimit(const Png& png)
{
    std::uint64_t rowFactor = std::uint64_t(png.width) * std::uint64_t(channelsOf(png.colour)) *
                                  (png.depth > 8 ? 2u : 1u) +
                              1u + (png.interlaced ? 6u : 0u);
    std::uint64_t limit = std::uint64_t(png.height) * rowFactor;
    if (rowFactor > 32566u)
        rowFactor = 32566u;
    limit += 6u + 5u * (limit / rowFactor + 1u);
    return limit < 0x7fffffffu ? limit : 0x7fffffffu;
}

// Walks the chunks. True when the file is one this road reads as Qt does: every CRC right,
// the chunks that matter where and as often as they belong, IEND reached.
bool readChunks(const Bytes* data, std::size_t size, Png* png)
{
    static const Bytes signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (size < 8 || std::memcmp(data, signature, 8) != 0)
        return false;
    enum
    {
        BeforeIdat,
        InIdat,
        AfterIdat
    } state = BeforeIdat;
    std::size_t at = 8;
    for (int count = 1;; ++count) {
        if (count > largestChunkCount || size - at < 12)
            return false;
        const std::uint32_t length = be32(data + at);
        const std::uint32_t type = be32(data + at + 4);
        if (length > 0x7fffffffu || size - at - 12 < length || !lettersOnly(type))
            return false;
        const Bytes* body = data + at + 8;
        if (std::uint32_t(libdeflate_crc32(0, data + at + 4, std::size_t(length) + 4)) !=
            be32(body + length))
            return false;
        if ((count == 1) != (type == IHDR))
            return false;
        const bool critical = (type & 0x20000000u) == 0;
        if (type == IHDR) {
            if (length != 13)
                return false;
            png->width = be32(body);
            png->height = be32(body + 4);
            png->depth = body[8];
            png->colour = body[9];
            png->interlaced = body[12] == 1;
            if (png->width == 0 || png->height == 0 || png->width > libpngLargestSide ||
                png->height > libpngLargestSide ||
                std::int64_t(png->width) * png->height > largest_picture ||
                !depthAllowed(png->colour, png->depth) || body[10] != 0 || body[11] != 0 ||
                body[12] > 1)
                return false;
        } else if (type == PLTE) {
            if (state != BeforeIdat || png->palette != nullptr || png->colour != 3 || length == 0 ||
                length % 3 != 0 || length > 768)
                return false;
            png->palette = body;
            png->paletteLength = length / 3;
        } else if (type == tRNS) {
            if (state != BeforeIdat)
                return false;
            if (png->colour == 0) {
                // A transparent gray becomes transparent black in Qt's table of grays.
                if (length != 2 || png->transparentGray)
                    return false;
                png->transparentGray = true;
                png->gray = be16(body);
                if (png->depth < 16 && png->gray >= (1u << png->depth))
                    return false;
            } else if (png->colour == 2) {
                // Alpha alone, which the picture's bits leave out (the loader reads a
                // 16-bit key itself, with the same colours).
                if (length != 6)
                    return false;
            } else if (png->colour != 3) {
                return false;
            }
            // A palette's alpha values change no colour.
        } else if (type == IDAT) {
            if (state == AfterIdat || (png->colour == 3 && png->palette == nullptr) ||
                length > idatLimit(*png))
                return false;
            if (state == BeforeIdat) {
                png->firstIdat = body;
                png->idatStart = at;
            }
            state = InIdat;
            ++png->idatChunks;
            png->idatBytes += length;
        } else if (type == IEND) {
            return state != BeforeIdat && length == 0;
        } else {
            if (critical || length > libpngLargestChunk)
                return false;
            if (state == InIdat)
                state = AfterIdat;
        }
        at += 12 + std::size_t(length);
    }
}

// Undoes the filter of one scan line of n bytes in place, given the line above (zeros
// for the first); bpp is the distance to the byte of the pixel before. False for an
// unknown filter type.
bool unfilter(unsigned type, Bytes* line, const Bytes* above, std::size_t n, std::size_t bpp)
{
    switch (type) {
    case 0:
        return true;
    case 1:
        for (std::size_t i = bpp; i < n; ++i)
            line[i] = Bytes(line[i] + line[i - bpp]);
        return true;
    case 2:
        for (std::size_t i = 0; i < n; ++i)
            line[i] = Bytes(line[i] + above[i]);
        return true;
    case 3: {
        const std::size_t first = bpp < n ? bpp : n;
        for (std::size_t i = 0; i < first; ++i)
            line[i] = Bytes(line[i] + (above[i] >> 1));
        for (std::size_t i = bpp; i < n; ++i)
            line[i] = Bytes(line[i] + ((unsigned(line[i - bpp]) + above[i]) >> 1));
        return true;
    }
    case 4: {
        const std::size_t first = bpp < n ? bpp : n;
        for (std::size_t i = 0; i < first; ++i)
            line[i] = Bytes(line[i] + above[i]);
        for (std::size_t i = bpp; i < n; ++i) {
            const int a = line[i - bpp], b = above[i], c = above[i - bpp];
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            const int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            line[i] = Bytes(line[i] + predicted);
        }
        return true;
    }
    default:
        return false;
    }
}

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
            return dark(3u * eightBits(be16(line + 2 * std::size_t(x))));
        });
        return;
    case Kind::GrayAlpha8:
        visit(
            [](const Bytes* line, std::uint32_t x) { return dark(3u * line[2 * std::size_t(x)]); });
        return;
    case Kind::GrayAlpha16:
        visit([](const Bytes* line, std::uint32_t x) {
            return dark(3u * eightBits(be16(line + 4 * std::size_t(x))));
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
            return dark(eightBits(be16(p)) + eightBits(be16(p + 2)) + eightBits(be16(p + 4)));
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

// Asks for huge pages for a large fresh buffer: faulting in a 4 KiB page costs about as
// much as filling it, and the inflated data of a large picture takes tens of megabytes.
void preferHugePages(void* data, std::size_t n)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + n) & ~(huge - 1);
    if (data != nullptr && end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)n;
#endif
}

// A heap buffer released at the end of its scope unless taken.
struct Buffer
{
    Bytes* data = nullptr;
    explicit Buffer(void* p) : data(static_cast<Bytes*>(p)) {}
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { std::free(data); }
    Bytes* take()
    {
        Bytes* p = data;
        data = nullptr;
        return p;
    }
};

// Scan line bytes of a row of w pixels.
inline std::size_t lineBytes(std::uint32_t w, const Png& png)
{
    return (std::size_t(w) * std::size_t(channelsOf(png.colour) * png.depth) + 7) / 8;
}

struct Pass
{
    std::uint32_t x0, y0, dx, dy;
};
constexpr Pass adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

inline std::uint32_t passSide(std::uint32_t side, std::uint32_t start, std::uint32_t step)
{
    return side > start ? (side - start + step - 1) / step : 0;
}

// Bytes the inflated image data takes: each pass's rows, each a filter byte and a scan line.
std::uint64_t inflatedSize(const Png& png)
{
    if (!png.interlaced)
        return std::uint64_t(png.height) * (lineBytes(png.width, png) + 1);
    std::uint64_t total = 0;
    for (const Pass& pass : adam7) {
        const std::uint32_t w = passSide(png.width, pass.x0, pass.dx);
        const std::uint32_t h = passSide(png.height, pass.y0, pass.dy);
        if (w != 0 && h != 0)
            total += std::uint64_t(h) * (lineBytes(w, png) + 1);
    }
    return total;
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
    for (const Pass& pass : adam7) {
        const std::uint32_t w = passSide(png.width, pass.x0, pass.dx);
        const std::uint32_t h = passSide(png.height, pass.y0, pass.dy);
        if (w == 0 || h == 0)
            continue;
        const std::size_t n = lineBytes(w, png);
        const Bytes* above = zeros;
        for (std::uint32_t j = 0; j < h; ++j, raw += n + 1) {
            if (!unfilter(raw[0], raw + 1, above, n, bpp))
                return 4;
            const Bytes* samples = raw + 1;
            Bytes* row = ml + std::size_t(pass.y0 + j * pass.dy) * rowBytes;
            for (std::uint32_t i = 0; i < w; ++i) {
                const unsigned judged = judge(samples, i);
                seen |= judged;
                const std::uint32_t x = pass.x0 + i * pass.dx;
                if (judged & 1u)
                    row[x >> 3] |= Bytes(0x80u >> (x & 7));
            }
            above = samples;
        }
    }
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

} // namespace

int encode_png(const unsigned char* data, std::size_t size, Image* ml, Image* variant,
               PngSize* size_out)
{
    Png png;
    if (data == nullptr || !readChunks(data, size, &png))
        return 1;
    Classes classes;
    const Kind kind = kindOf(png);
    if (png.colour == 0 || png.colour == 3)
        classify(png, classes);
    // A one-bit palette of one colour: Qt reads the other index its own way.
    if (kind == Kind::Index1 && (classes[0] == 2 || classes[1] == 2))
        return 1;

    const std::uint64_t rawSize = inflatedSize(png);
    if (png.idatBytes < 2)
        return 1;

    const std::uint64_t W = png.width, H = png.height;
    const std::size_t rowBytes = std::size_t((W + 7) / 8);
    const std::size_t mlSize = std::size_t(H) * rowBytes;
    const std::size_t variantSize = std::size_t((W * H + 7) / 8);

    // The compressed stream, gathered from its chunks when there are several.
    Buffer gathered(nullptr);
    const Bytes* stream = png.firstIdat;
    if (png.idatChunks > 1) {
        gathered.data = static_cast<Bytes*>(allocation::raw(png.idatBytes));
        if (gathered.data == nullptr)
            return -1;
        std::size_t at = png.idatStart, filled = 0;
        for (std::size_t k = 0; k < png.idatChunks; ++k) {
            const std::uint32_t length = be32(data + at);
            std::memcpy(gathered.data + filled, data + at + 8, length);
            filled += length;
            at += 12 + std::size_t(length);
        }
        stream = gathered.data;
    }
    // A stream made with a window smaller than zlib's largest may not reach further back
    // than its window, which zlib may check and libdeflate does not: taken only where the
    // whole image data fits in the window.
    const unsigned window = stream[0] >> 4;
    if (window < 7 && rawSize > (std::uint64_t(1) << (window + 8)))
        return 1;

    // One-bit rows become the ML bytes in the buffer they are inflated into.
    const bool inPlace = kind == Kind::Index1 && !png.interlaced;
    Buffer raw(allocation::raw(std::size_t(rawSize)));
    Buffer zeros(allocation::zeroed(lineBytes(png.width, png) + 1, 1));
    Buffer bits(inPlace ? nullptr : allocation::zeroed(mlSize, 1));
    const bool pipelined = !inPlace && !png.interlaced && rawSize >= pipelineBytes &&
                           std::thread::hardware_concurrency() > pipelineJudges;
    Buffer scratch(inPlace ? nullptr
                           : allocation::zeroed(rowBytes, 8 * (pipelined ? pipelineJudges : 1)));
    if (raw.data == nullptr || zeros.data == nullptr ||
        (!inPlace && (bits.data == nullptr || scratch.data == nullptr)))
        return -1;
    preferHugePages(raw.data, std::size_t(rawSize));
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (inflater == nullptr)
        return -1;
    std::size_t consumed = 0;
    // Exactly the image data, and nothing after the stream (which libpng warns about).
    const libdeflate_result inflated = libdeflate_zlib_decompress_ex(
        inflater, stream, png.idatBytes, raw.data, std::size_t(rawSize), &consumed, nullptr);
    libdeflate_free_decompressor(inflater);
    if (inflated != LIBDEFLATE_SUCCESS || consumed != png.idatBytes)
        return 1;

    const std::size_t bpp = std::size_t((channelsOf(png.colour) * png.depth + 7) / 8);
    if (inPlace) {
        if (!translateOneBitRows(png, classes, raw.data, zeros.data))
            return 1;
        // The rows are now mlSize bytes at the start of the buffer.
        if (void* shrunk = std::realloc(raw.data, mlSize))
            raw.data = static_cast<Bytes*>(shrunk);
        bits.data = raw.take();
    } else {
        unsigned seen = 0;
        withJudge(kind, classes, [&](auto judge) {
            if (png.interlaced)
                seen = judgePasses(png, raw.data, zeros.data, bpp, bits.data, rowBytes, judge);
            else if (!pipelined || !judgeRowsPipelined(png, raw.data, zeros.data, bpp, bits.data,
                                                       rowBytes, scratch.data, judge, &seen))
                seen = judgeRows(png, raw.data, zeros.data, bpp, bits.data, rowBytes, scratch.data,
                                 judge);
        });
        if (seen & 6u)
            return 1;
    }

    if (variant != nullptr) {
        Buffer packed(allocation::zeroed(variantSize, 1));
        if (packed.data == nullptr)
            return -1;
        // Rows of whole bytes have no padding: both layouts then hold the very same bytes.
        if (W % 8 == 0)
            std::memcpy(packed.data, bits.data, variantSize);
        else
            bitstreams::packVariant(bits.data, int(W), int(H), int(rowBytes), packed.data,
                                    variantSize);
        variant->size = int(variantSize);
        variant->data = packed.take();
    }
    ml->size = int(mlSize);
    ml->data = bits.take();
    if (size_out != nullptr)
        *size_out = PngSize{int(W), int(H)};
    return 0;
}

bool png_colour_key(const unsigned char* data, std::size_t size, PngColourKey* key)
{
    static const Bytes signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (data == nullptr || size < 8 + 25 || std::memcmp(data, signature, 8) != 0 ||
        be32(data + 12) != IHDR || be32(data + 8) != 13 || data[24] != 16 || data[25] != 2)
        return false;
    for (std::size_t at = 8; size - at >= 12;) {
        const std::uint32_t length = be32(data + at);
        const std::uint32_t type = be32(data + at + 4);
        if (length > 0x7fffffffu || size - at - 12 < length || type == IDAT || type == IEND)
            return false;
        const Bytes* body = data + at + 8;
        if (type == tRNS && length == 6 &&
            std::uint32_t(libdeflate_crc32(0, data + at + 4, 10)) == be32(body + 6)) {
            *key = PngColourKey{be16(body), be16(body + 2), be16(body + 4)};
            return true;
        }
        at += 12 + std::size_t(length);
    }
    return false;
}

void hide_png_colour_key(unsigned char* data, std::size_t size)
{
    for (std::size_t at = 8; size >= 8 && size - at >= 12;) {
        const std::uint32_t length = be32(data + at);
        if (length > 0x7fffffffu || size - at - 12 < length)
            return;
        const std::uint32_t type = be32(data + at + 4);
        if (type == tRNS) {
            std::memcpy(data + at + 4, "blTr", 4);
            const std::uint32_t crc =
                std::uint32_t(libdeflate_crc32(0, data + at + 4, std::size_t(length) + 4));
            for (int i = 0; i < 4; ++i)
                data[at + 8 + length + std::size_t(i)] = Bytes(crc >> (24 - 8 * i));
        }
        if (type == IEND)
            return;
        at += 12 + std::size_t(length);
    }
}
