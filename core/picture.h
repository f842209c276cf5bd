#ifndef PICTURE_H
#define PICTURE_H

#include <cstdint>
#include <utility>
#include <vector>

// A picture as the one-bit rules read it. Each pixel is one cell: red + green + blue
// (0..765, 16-bit samples rounded to 8 bits first) in the low bits, and picture_opaque set
// where alpha is at least 128. The rules read nothing else of a colour, so a picture from
// Qt's readers and one from the PNG road give the same cells and the same bytes.
constexpr std::uint16_t picture_opaque = 0x8000;
constexpr std::uint16_t picture_sum_bits = 0x03ff;

// A picture read row by row: one virtual call a row, never one a pixel.
class PictureView
{
  public:
    virtual ~PictureView() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // False when every pixel is opaque.
    virtual bool hasAlpha() const = 0;
    // Row y, width() cells.
    virtual void cells(int y, std::uint16_t* out) const = 0;
    // The ML rows of "dark when the sum is at most threshold", for a view that has a
    // faster way than its cells (a one-bit or indexed picture); false to use the cells.
    virtual bool thresholdRows(int threshold, unsigned char* out, int stride) const
    {
        (void)threshold;
        (void)out;
        (void)stride;
        return false;
    }
};

// Packs the bits of one row, given per pixel (0 or 1) by bitAt(x), MSB first, the bits after
// the last pixel 0: the ML rows of every view and rule.
template <typename BitAt> inline void pack_row(int width, unsigned char* out, BitAt bitAt)
{
    int x = 0;
    for (; x <= width - 8; x += 8) {
        unsigned byte = 0;
        for (int b = 0; b < 8; ++b)
            byte = (byte << 1) | bitAt(x + b);
        *out++ = static_cast<unsigned char>(byte);
    }
    if (x < width) {
        unsigned byte = 0;
        int b = 0;
        for (; x < width; ++x, ++b)
            byte = (byte << 1) | bitAt(x);
        *out = static_cast<unsigned char>(byte << (8 - b));
    }
}

// A picture held as its cells.
struct Picture
{
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<std::uint16_t> cells;
};

class PictureCells final : public PictureView
{
  public:
    explicit PictureCells(const Picture& picture) : picture_(picture) {}
    int width() const override { return picture_.width; }
    int height() const override { return picture_.height; }
    bool hasAlpha() const override { return picture_.hasAlpha; }
    void cells(int y, std::uint16_t* out) const override;

  private:
    const Picture& picture_;
};

// A picture held by its own view, for a reader that hands the view on.
class HeldPicture final : public PictureView
{
  public:
    explicit HeldPicture(Picture picture) : picture_(std::move(picture)), cells_(picture_) {}
    HeldPicture(const HeldPicture&) = delete;
    HeldPicture& operator=(const HeldPicture&) = delete;
    int width() const override { return picture_.width; }
    int height() const override { return picture_.height; }
    bool hasAlpha() const override { return picture_.hasAlpha; }
    void cells(int y, std::uint16_t* out) const override { cells_.cells(y, out); }

  private:
    Picture picture_;
    PictureCells cells_;
};

// A rectangle of another view (an element of a tileset, a cell of a map).
class CroppedView final : public PictureView
{
  public:
    CroppedView(const PictureView& whole, int x, int y, int width, int height);
    int width() const override { return width_; }
    int height() const override { return height_; }
    bool hasAlpha() const override { return whole_.hasAlpha(); }
    void cells(int y, std::uint16_t* out) const override;

  private:
    const PictureView& whole_;
    int x_, y_, width_, height_;
    mutable std::vector<std::uint16_t> row_;
};

#endif
