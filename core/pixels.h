#ifndef PIXELS_H
#define PIXELS_H

#include "picture.h"

#include <cstdint>
#include <vector>

// The one-bit rules: how the pixels of a picture become bits. Every rule reads the sum
// s = red + green + blue (0..765) of a pixel's cell (alpha plays no part unless a mask is
// asked for).

// A one-bit picture, stored in the ML layout: rows top first, each stride = (width + 7) / 8
// bytes, the leftmost pixel in bit 7 of a row's first byte, the bits beyond the right
// edge 0. A set bit is a dark pixel (or, in a mask, whatever the polarity says).
struct BitPlane
{
    int width = 0;
    int height = 0;
    int stride = 0;                  // bytes a row
    std::vector<unsigned char> bits; // height x stride bytes

    BitPlane() = default;
    // A plane of the given size (negative sizes taken as 0) with every bit 0.
    BitPlane(int width, int height);

    bool bit(int x, int y) const
    {
        return (bits[std::size_t(y) * stride + std::size_t(x >> 3)] >> (7 - (x & 7))) & 1;
    }
    void setBit(int x, int y, bool on)
    {
        unsigned char& byte = bits[std::size_t(y) * stride + std::size_t(x >> 3)];
        const unsigned char b = static_cast<unsigned char>(0x80u >> (x & 7));
        byte = on ? static_cast<unsigned char>(byte | b) : static_cast<unsigned char>(byte & ~b);
    }
    const unsigned char* row(int y) const { return bits.data() + std::size_t(y) * stride; }
    unsigned char* row(int y) { return bits.data() + std::size_t(y) * stride; }

    bool operator==(const BitPlane& other) const
    {
        return width == other.width && height == other.height && bits == other.bits;
    }
    bool operator!=(const BitPlane& other) const { return !(*this == other); }
};

// How light and dark are told apart in a picture of many shades.
enum class Dither
{
    None,           // each pixel alone: dark when s <= threshold
    FloydSteinberg, // error diffusion, 7/16 right, 3/16, 5/16, 1/16 on the row below
    Atkinson,       // error diffusion, 1/8 to six neighbours, 2/8 of the error dropped
    Bayer4,         // ordered, 4 x 4 Bayer matrix
    Bayer8,         // ordered, 8 x 8 Bayer matrix
};

// Which pixels a mask sets.
enum class MaskPolarity
{
    And,    // 0 where the picture is opaque, 1 where the background shows (AND drawing)
    Opaque, // 1 where the picture is opaque
};

constexpr int default_threshold = 383;

struct OneBitRules
{
    int threshold = default_threshold; // dark when s <= threshold (s from 0 to 765)
    bool invert = false;               // swaps dark and light in the result
    Dither dither = Dither::None;      // on the same sum scale and threshold
    // Transparent pixels (alpha below 128) are 0 in the result whatever the other rules
    // say, so that a sprite drawn with OR over its mask leaves the background alone; they
    // count as white while dithering.
    bool transparentClear = false;
};

// The picture as one bit a pixel under the rules. With the default rules its bits are
// exactly those of encode_image's ML record.
BitPlane one_bit_plane(const PictureView& image, const OneBitRules& rules = OneBitRules());

// The mask of a picture: a pixel is transparent when its alpha is below 128. A picture
// without an alpha channel is opaque everywhere.
BitPlane mask_plane(const PictureView& image, MaskPolarity polarity = MaskPolarity::And);

// Four shades from s: black s <= 191, dark gray 192..383, light gray 384..575, white
// from 576. Black sets both planes, dark gray only the dark one, light gray only the
// light one, white neither; so the dark plane is the one-bit picture of the default
// rule. Invert swaps the roles of black and white (every bit of both planes flips) and
// transparentClear clears both planes where the picture is transparent.
struct GrayPlanes
{
    BitPlane light;
    BitPlane dark;
};
GrayPlanes gray_planes(const PictureView& image, bool invert = false,
                       bool transparentClear = false);

// The shade of a pixel of two gray planes: 0 black, 1 dark gray, 2 light gray, 3 white.
inline int gray_shade(bool light, bool dark)
{
    return light ? (dark ? 0 : 2) : (dark ? 1 : 3);
}

// The colour gray_planes reads back to each shade: 0, 85, 170 and 255 on every channel, as
// 0xAARRGGBB (opaque).
std::uint32_t gray_colour(int shade);

// The pixels of a picture decoded from its planes, 0xAARRGGBB row by row, appended to out:
// dark (the picture, or the gray dark plane), light (the gray light plane, or null) and mask
// (or null), all of the same size. Invert reads a set bit of the picture planes as light.
// Dark pixels are black, light ones white, gray planes their four shades and, where the mask
// lets the background show, transparent white.
void planes_argb(const BitPlane& dark, const BitPlane* light, const BitPlane* mask,
                 MaskPolarity polarity, bool invert, std::vector<std::uint32_t>* out);

// Writes the picture's bits under the plain threshold rule (no dither, no invert) into out,
// height x stride bytes, in the ML layout. The single reading of pixels that encode_image
// and one_bit_plane share: the view's own faster way when it has one, else its cells.
void threshold_rows(const PictureView& image, int threshold, unsigned char* out, int stride);

// A view of a plane as a black-and-white picture: set bits dark (sum 0), the others white
// (765), every pixel opaque. encode_set cuts exactly the plane's bits back out of it.
class PlaneView final : public PictureView
{
  public:
    explicit PlaneView(const BitPlane& plane) : plane_(plane) {}
    int width() const override { return plane_.width; }
    int height() const override { return plane_.height; }
    bool hasAlpha() const override { return false; }
    void cells(int y, std::uint16_t* out) const override;
    bool thresholdRows(int threshold, unsigned char* out, int stride) const override;

  private:
    const BitPlane& plane_;
};

#endif // PIXELS_H
