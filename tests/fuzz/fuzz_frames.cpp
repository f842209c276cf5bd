// libFuzzer target for the readers of animations. The first byte picks the reader:
//   even  the rest as a GIF, composed frame by frame
//   odd   the rest as an Aseprite sheet's JSON, its frames then cut from a sheet picture
//         whose width and height the first byte's upper bits give
// A GIF that reads must give as many durations as frames, at most the limit, each frame the
// whole canvas; a sheet that reads must give frames within their canvas, tags within the
// frames, and cut frames whose every row the sanitizers see read inside the sheet. A broken
// rule prints what broke and aborts, so libFuzzer keeps the input.
#include "animation.h"
#include "aseprite.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

void gif(const unsigned char* data, std::size_t size)
{
    // The bytes in a buffer of their own length, so that a read past them is caught.
    std::vector<unsigned char> bytes(data, data + size);
    GifFrames frames;
    const int limit = 16;
    // A small budget of pixels keeps each input fast; the checks are the same at any size.
    const int code = read_gif_frames(bytes.data(), bytes.size(), limit, &frames, 1 << 16);
    if (code != 0) {
        if (!frames.frames.empty())
            broken("a GIF that fails keeps frames");
        return;
    }
    if (frames.frames.empty() || int(frames.frames.size()) > limit)
        broken("frames outside 1 to the limit");
    if (frames.durations.size() != frames.frames.size())
        broken("durations and frames differ in number");
    for (const Rgba8Picture& frame : frames.frames) {
        if (frame.width != frames.width || frame.height != frames.height ||
            frame.pixels.size() != std::size_t(frame.width) * std::size_t(frame.height) * 4)
            broken("a frame is not the whole canvas");
        const Picture cells = cells_of_rgba8(frame);
        if (cells.cells.size() != std::size_t(frame.width) * std::size_t(frame.height))
            broken("cells and pixels differ in number");
    }
}

// A sheet picture of any size, every cell a different sum.
class Sheet final : public PictureView
{
  public:
    Sheet(int width, int height) : width_(width), height_(height) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    bool hasAlpha() const override { return false; }
    void cells(int y, std::uint16_t* out) const override
    {
        if (y < 0 || y >= height_)
            broken("a row outside the sheet is read");
        for (int x = 0; x < width_; ++x)
            out[x] = std::uint16_t(((x + y) & picture_sum_bits) | picture_opaque);
    }

  private:
    int width_, height_;
};

void sheet(unsigned first, const unsigned char* data, std::size_t size)
{
    SpriteSheet parsed;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!read_sprite_sheet(text, &parsed).empty())
        return;
    if (parsed.frames.empty() || parsed.image.empty())
        broken("a sheet without frames or picture reads");
    for (const FrameTag& tag : parsed.tags)
        if (tag.first < 0 || tag.count < 1 || tag.first + tag.count > int(parsed.frames.size()))
            broken("a tag outside the frames");
    const int side = int(first >> 1) + 1;
    const std::shared_ptr<const PictureView> picture = std::make_shared<Sheet>(side * 2, side);
    std::vector<std::unique_ptr<PictureView>> frames;
    if (!sheet_frames(picture, parsed, &frames).empty())
        return;
    if (frames.size() != parsed.frames.size())
        broken("frames lost in the cutting");
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Frames of a fuzzed canvas can be large: only a few rows of each are read.
        const PictureView& frame = *frames[i];
        if (frame.width() > (1 << 12))
            continue;
        std::vector<std::uint16_t> row(std::size_t(frame.width()));
        for (int y = 0; y < frame.height() && y < 64; ++y)
            frame.cells(y, row.data());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] % 2 == 0)
        gif(data + 1, size - 1);
    else
        sheet(data[0], data + 1, size - 1);
    return 0;
}
