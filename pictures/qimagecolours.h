#ifndef QIMAGECOLOURS_H
#define QIMAGECOLOURS_H

#include "gint.h"

#include <QImage>

// A QImage as the gint encoder reads it: the colours of convertToFormat(ARGB32), alpha not
// premultiplied, each row straight from the converted picture's scan line (B, G, R, A on a
// little-endian machine, which the encoder reads as well as R, G, B, A).
class QImageColours final : public GintPictureView
{
  public:
    explicit QImageColours(const QImage& image);
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    const std::uint8_t* row(int y, std::uint8_t* buffer) const override;
    // False when the conversion could not be made (no memory): the view is then empty.
    bool isValid() const { return !image_.isNull(); }

  private:
    QImage image_;
};

#endif // QIMAGECOLOURS_H
