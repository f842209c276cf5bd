#include "qimagecolours.h"

#include <QtEndian>

namespace {

QImage colourRows(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return argb;
#else
    // On a big-endian machine ARGB32 stores alpha first; RGBA8888 keeps it last.
    return argb.convertToFormat(QImage::Format_RGBA8888);
#endif
}

} // namespace

QImageColours::QImageColours(const QImage& image) : image_(colourRows(image)) {}

const std::uint8_t* QImageColours::row(int y, std::uint8_t*) const
{
    return image_.constScanLine(y);
}
