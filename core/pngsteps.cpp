#include "pngsteps.h"

#include "allocation.h"
#include "pngchunks.h"
#include "sizelimits.h"

#include <libdeflate.h>
#include <sys/mman.h>

#include <cstring>

namespace pngsteps {

namespace {

// libpng's limits as Qt's reader runs it: a larger side, or a chunk other than IDAT longer
// than this, is refused there.
constexpr std::uint32_t libpngLargestSide = 1000000;
constexpr std::uint32_t libpngLargestChunk = 8000000;
// More chunks than this is no picture anyone drew: left to the general road, whose reader
// skips what it does not keep.
constexpr int largestChunkCount = 4096;

constexpr std::uint32_t IHDR = png_chunk_type("IHDR");
constexpr std::uint32_t PLTE = png_chunk_type("PLTE");
constexpr std::uint32_t tRNS = png_chunk_type("tRNS");
constexpr std::uint32_t IDAT = png_chunk_type("IDAT");
constexpr std::uint32_t IEND = png_chunk_type("IEND");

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

enum class Stage
{
    BeforeIdat,
    InIdat,
    AfterIdat
};

bool takeHeader(const PngChunk& chunk, Png* png)
{
    const Bytes* body = chunk.body;
    if (chunk.length != 13)
        return false;
    png->width = png_be32(body);
    png->height = png_be32(body + 4);
    png->depth = body[8];
    png->colour = body[9];
    png->interlaced = body[12] == 1;
    return png->width != 0 && png->height != 0 && png->width <= libpngLargestSide &&
           png->height <= libpngLargestSide &&
           std::int64_t(png->width) * png->height <= largest_picture &&
           depthAllowed(png->colour, png->depth) && body[10] == 0 && body[11] == 0 && body[12] <= 1;
}

bool takeTransparency(const PngChunk& chunk, Png* png)
{
    if (png->trnsCount++ == 0) {
        png->trns = chunk.body;
        png->trnsLength = chunk.length;
        png->trnsBeforePalette = png->palette == nullptr;
    }
    if (png->colour == 0) {
        // A transparent gray becomes transparent black in Qt's table of grays.
        if (chunk.length != 2 || png->transparentGray)
            return false;
        png->transparentGray = true;
        png->gray = png_be16(chunk.body);
        return png->depth == 16 || png->gray < (1u << png->depth);
    }
    // Colour keys are alone in the picture's bits (the loader reads a 16-bit key itself,
    // with the same colours); a palette's alpha values change no colour.
    return (png->colour == 2 && chunk.length == 6) || png->colour == 3;
}

// Takes one chunk, the count-th, into png. False when the file is not one this road takes.
bool takeChunk(const PngChunk& chunk, int count, Stage* stage, Png* png)
{
    if (count > largestChunkCount || !lettersOnly(chunk.type) || !png_chunk_intact(chunk) ||
        (count == 1) != (chunk.type == IHDR))
        return false;
    switch (chunk.type) {
    case IHDR:
        return takeHeader(chunk, png);
    case PLTE:
        if (*stage != Stage::BeforeIdat || png->palette != nullptr || png->colour != 3 ||
            chunk.length == 0 || chunk.length % 3 != 0 || chunk.length > 768)
            return false;
        png->palette = chunk.body;
        png->paletteLength = chunk.length / 3;
        return true;
    case tRNS:
        return *stage == Stage::BeforeIdat && takeTransparency(chunk, png);
    case IDAT:
        if (*stage == Stage::AfterIdat || (png->colour == 3 && png->palette == nullptr) ||
            chunk.length > idatLimit(*png))
            return false;
        if (*stage == Stage::BeforeIdat) {
            png->firstIdat = chunk.body;
            png->idatStart = chunk.at;
        }
        *stage = Stage::InIdat;
        ++png->idatChunks;
        png->idatBytes += chunk.length;
        return true;
    case IEND:
        return *stage != Stage::BeforeIdat && chunk.length == 0;
    default:
        if ((chunk.type & 0x20000000u) == 0 || chunk.length > libpngLargestChunk)
            return false; // critical, or longer than libpng keeps
        if (*stage == Stage::InIdat)
            *stage = Stage::AfterIdat;
        return true;
    }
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

// The compressed stream, gathered from its chunks when there are several. Null when a
// buffer cannot be allocated.
const Bytes* gatherIdat(const Bytes* data, const Png& png, Buffer* gathered)
{
    if (png.idatChunks == 1)
        return png.firstIdat;
    gathered->data = static_cast<Bytes*>(allocation::raw(png.idatBytes));
    if (gathered->data == nullptr)
        return nullptr;
    std::size_t at = png.idatStart, filled = 0;
    for (std::size_t k = 0; k < png.idatChunks; ++k) {
        const std::uint32_t length = png_be32(data + at);
        std::memcpy(gathered->data + filled, data + at + 8, length);
        filled += length;
        at += 12 + std::size_t(length);
    }
    return gathered->data;
}

} // namespace

bool readChunks(const Bytes* data, std::size_t size, Png* png)
{
    if (!has_png_signature(data, size))
        return false;
    Stage stage = Stage::BeforeIdat;
    int count = 0;
    return for_each_chunk(data, size, [&](const PngChunk& chunk) {
               return takeChunk(chunk, ++count, &stage, png);
           }) == PngWalk::Ended;
}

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

int inflateImage(const Bytes* data, const Png& png, std::uint64_t rawSize, Buffer* raw)
{
    if (png.idatBytes < 2)
        return 1;
    Buffer gathered(nullptr);
    const Bytes* stream = gatherIdat(data, png, &gathered);
    if (stream == nullptr)
        return -1;
    // A stream made with a window smaller than zlib's largest may not reach further back
    // than its window, which zlib may check and libdeflate does not: taken only where the
    // whole image data fits in the window.
    const unsigned window = stream[0] >> 4;
    if (window < 7 && rawSize > (std::uint64_t(1) << (window + 8)))
        return 1;
    raw->data = static_cast<Bytes*>(allocation::raw(std::size_t(rawSize)));
    if (raw->data == nullptr)
        return -1;
    preferHugePages(raw->data, std::size_t(rawSize));
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (inflater == nullptr)
        return -1;
    std::size_t consumed = 0;
    // Exactly the image data, and nothing after the stream (which libpng warns about).
    const libdeflate_result inflated = libdeflate_zlib_decompress_ex(
        inflater, stream, png.idatBytes, raw->data, std::size_t(rawSize), &consumed, nullptr);
    libdeflate_free_decompressor(inflater);
    return inflated == LIBDEFLATE_SUCCESS && consumed == png.idatBytes ? 0 : 1;
}

int inflateWithZeros(const Bytes* data, const Png& png, Buffer* raw, Buffer* zeros)
{
    if (const int code = inflateImage(data, png, inflatedSize(png), raw))
        return code;
    zeros->data = static_cast<Bytes*>(allocation::zeroed(lineBytes(png.width, png) + 1, 1));
    return zeros->data == nullptr ? -1 : 0;
}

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

} // namespace pngsteps
