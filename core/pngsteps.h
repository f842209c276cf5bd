#ifndef PNGSTEPS_H
#define PNGSTEPS_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The steps of decoding a PNG that the PNG road (pngroad.cpp, into one-bit rows) and its
// cells (pngcells.cpp) share: the header and the chunks, gathering and inflating the
// image data, and unfiltering scan lines. Each step refuses what Qt's reader would read
// otherwise or refuse; the caller then leaves the file to Qt.
namespace pngsteps {

using Bytes = unsigned char;

// What the chunks before the image data say, and where that data is.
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
    const Bytes* trns = nullptr; // the first tRNS chunk's body
    std::uint32_t trnsLength = 0;
    int trnsCount = 0;
    bool trnsBeforePalette = false;
    const Bytes* firstIdat = nullptr; // the compressed stream, when it is in one chunk
    std::size_t idatChunks = 0;
    std::size_t idatBytes = 0;
    std::size_t idatStart = 0; // offset of the first IDAT chunk
};

// Walks the chunks. True when the file is one this road reads as Qt does: every CRC right,
// the chunks that matter where and as often as they belong, IEND reached.
bool readChunks(const Bytes* data, std::size_t size, Png* png);

int channelsOf(int colour);

// Scan line bytes of a row of w pixels.
inline std::size_t lineBytes(std::uint32_t w, const Png& png)
{
    return (std::size_t(w) * std::size_t(channelsOf(png.colour) * png.depth) + 7) / 8;
}

// The distance to the byte of the pixel before, as the filters read it.
inline std::size_t filterDistance(const Png& png)
{
    return std::size_t((channelsOf(png.colour) * png.depth + 7) / 8);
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
std::uint64_t inflatedSize(const Png& png);

// A 16-bit sample as QImage::pixel hands it out: rounded to 8 bits.
inline unsigned eightBits(unsigned sample)
{
    return (sample * 255u + 32767u) / 65535u;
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

// Inflates the image data of the file into raw (rawSize bytes, inflatedSize). Returns 0,
// 1 when the stream is not one this road takes, -1 when a buffer cannot be allocated.
int inflateImage(const Bytes* data, const Png& png, std::uint64_t rawSize, Buffer* raw);

// The image data inflated into raw as inflateImage does, and into zeros a line of zero
// bytes to stand above the first line of each pass. The same returns.
int inflateWithZeros(const Bytes* data, const Png& png, Buffer* raw, Buffer* zeros);

// Undoes the filter of one scan line of n bytes in place, given the line above (zeros
// for the first); bpp is the distance to the byte of the pixel before. False for an
// unknown filter type.
bool unfilter(unsigned type, Bytes* line, const Bytes* above, std::size_t n, std::size_t bpp);

// The picture as one pass, for a PNG not interlaced.
constexpr Pass wholePicture[1] = {{0, 0, 1, 1}};

// Unfilters the scan lines at raw in place, pass by pass (Adam7's seven for an interlaced
// PNG, else the whole picture), handing each to line(pass, j, w, samples): its pass, its
// number in the pass, its width in pixels and its unfiltered samples. False for an unknown
// filter type.
template <typename Line>
bool unfilterPasses(const Png& png, Bytes* raw, const Bytes* zeros, std::size_t bpp, Line line)
{
    const Pass* passes = png.interlaced ? adam7 : wholePicture;
    for (int k = 0; k < (png.interlaced ? 7 : 1); ++k) {
        const Pass& p = passes[k];
        const std::uint32_t w = passSide(png.width, p.x0, p.dx);
        const std::uint32_t h = passSide(png.height, p.y0, p.dy);
        if (w == 0 || h == 0)
            continue;
        const std::size_t n = lineBytes(w, png);
        const Bytes* above = zeros;
        for (std::uint32_t j = 0; j < h; ++j, raw += n + 1) {
            if (!unfilter(raw[0], raw + 1, above, n, bpp))
                return false;
            line(p, j, w, static_cast<const Bytes*>(raw + 1));
            above = raw + 1;
        }
    }
    return true;
}

} // namespace pngsteps

#endif // PNGSTEPS_H
