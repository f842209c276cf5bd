#ifndef QIMAGEVIEW_H
#define QIMAGEVIEW_H

#include "picture.h"

#include <QImage>

// A QImage as the one-bit rules read it. The sum of a cell is red + green + blue as
// QImage::pixel reports it, except that the 32-bit premultiplied and the 8-bit-a-channel
// formats give their stored values; the opaque bit is alpha >= 128 after
// convertToFormat(ARGB32). A view is read from one thread at a time: a picture with alpha
// in a format other than ARGB32 is converted a band of rows at a time as they are asked for.
class QImageView final : public PictureView
{
  public:
    explicit QImageView(const QImage& image);
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    bool hasAlpha() const override { return image_.hasAlphaChannel(); }
    void cells(int y, std::uint16_t* out) const override;
    // Scan lines read directly for the common formats, a byte-translation table for
    // one-bit pictures and a table of indices for Indexed8: the window's speed of the
    // default rules does not go through cells.
    bool thresholdRows(int threshold, unsigned char* out, int stride) const override;

  private:
    QImage image_;
    unsigned sums_[256] = {}; // the sum of each colour index, for Mono and Indexed8
    mutable QImage argb_;     // rows from bandTop_ in ARGB32, for the alpha of other formats
    mutable int bandTop_ = 0;
};

#endif // QIMAGEVIEW_H
