#include "pngwrite.h"

#include <png.h>

#include <csetjmp>

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t size)
{
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), size);
}

void noFlush(png_structp) {}

// One write, its structures freed on every way out.
class Writer
{
  public:
    Writer()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png != nullptr)
            info = png_create_info_struct(png);
    }
    ~Writer() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

// The calls of Qt's PNG writer for an image of no gamma, offset or text, in its order. rows
// must hold height rows; returns an empty text when libpng fails (out of memory).
std::string writeRows(int width, int height, int depth, int colourType, const png_color* palette,
                      int colours, int dotsPerMetre, const std::vector<png_bytep>& rows)
{
    std::string bytes;
    Writer writer;
    if (writer.png == nullptr || writer.info == nullptr)
        return std::string();
    png_structp png = writer.png;
    png_infop info = writer.info;
    if (setjmp(png_jmpbuf(png)))
        return std::string();
    png_set_write_fn(png, &bytes, appendBytes, noFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colourType, 0, 0, 0);
    if (palette != nullptr)
        png_set_PLTE(png, info, palette, colours);
    if (dotsPerMetre > 0)
        png_set_pHYs(png, info, png_uint_32(dotsPerMetre), png_uint_32(dotsPerMetre),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    if (depth != 1)
        png_set_packing(png);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    return bytes;
}

} // namespace

std::string write_png(const BitPlane& plane, bool invert, int dotsPerMetre)
{
    const png_color white{255, 255, 255};
    const png_color black{0, 0, 0};
    const png_color palette[2] = {invert ? black : white, invert ? white : black};
    std::vector<png_bytep> rows(std::size_t(plane.height));
    for (int y = 0; y < plane.height; ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(plane.row(y));
    return writeRows(plane.width, plane.height, 1, PNG_COLOR_TYPE_PALETTE, palette, 2, dotsPerMetre,
                     rows);
}

std::string write_png_rgba(const std::vector<std::uint32_t>& argb, int width, int height,
                           int dotsPerMetre)
{
    // Qt hands libpng its BGRA memory and asks it to swap to RGBA; the swap comes before the
    // filters, so giving RGBA at once writes the same file.
    std::vector<png_byte> rgba(argb.size() * 4);
    for (std::size_t i = 0; i < argb.size(); ++i) {
        const std::uint32_t pixel = argb[i];
        rgba[4 * i] = png_byte(pixel >> 16);
        rgba[4 * i + 1] = png_byte(pixel >> 8);
        rgba[4 * i + 2] = png_byte(pixel);
        rgba[4 * i + 3] = png_byte(pixel >> 24);
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[std::size_t(y)] = rgba.data() + std::size_t(y) * std::size_t(width) * 4;
    return writeRows(width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, nullptr, 0, dotsPerMetre, rows);
}
