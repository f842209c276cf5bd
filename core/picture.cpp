/*
 * Copies one row of cells at a time, straight from a held picture or cut from another view's full
 * row.
 */
#include "picture.h"

#include <algorithm>
#include <cstddef>

void PictureCells::cells(int y, std::uint16_t* out) const
{
    const std::size_t width = std::size_t(picture_.width);
    const std::uint16_t* row = picture_.cells.data() + std::size_t(y) * width;
    std::copy(row, row + width, out);
}

CroppedView::CroppedView(const PictureView& whole, int x, int y, int width, int height)
    : whole_(whole), x_(x), y_(y), width_(width), height_(height), row_(std::size_t(whole.width()))
{
}

void CroppedView::cells(int y, std::uint16_t* out) const
{
    // The other view writes its full width, so row_ takes it first; calls on one CroppedView share
    // that buffer and must not overlap.
    whole_.cells(y_ + y, row_.data());
    std::copy(row_.begin() + x_, row_.begin() + x_ + width_, out);
}
