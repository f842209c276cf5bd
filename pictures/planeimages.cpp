#include "planeimages.h"

#include <cstring>

QImage plane_picture(const BitPlane& plane)
{
    if (plane.width <= 0 || plane.height <= 0)
        return QImage();
    // The plane's bits are already Format_Mono's, with index 1 dark.
    QImage image(plane.width, plane.height, QImage::Format_Mono);
    if (image.isNull())
        return QImage();
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < plane.height; ++y)
        std::memcpy(image.scanLine(y), plane.row(y), std::size_t(plane.stride));
    return image;
}

namespace {

// Two planes' bits to one picture, per pixel.
template <typename ColourAt> QImage argbPicture(int width, int height, ColourAt colourAt)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = colourAt(x, y);
    }
    return image;
}

} // namespace

QImage picture_from_planes(const BitPlane& dark, const BitPlane* light, const BitPlane* mask,
                           MaskPolarity polarity, bool invert)
{
    const int W = dark.width, H = dark.height;
    if (light == nullptr && mask == nullptr) {
        // The plane's bits are already Format_Mono's, with index 1 dark.
        QImage image(W, H, QImage::Format_Mono);
        const QRgb set = invert ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        const QRgb clear = invert ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        image.setColorTable({clear, set});
        for (int y = 0; y < H; ++y)
            std::memcpy(image.scanLine(y), dark.row(y), std::size_t(dark.stride));
        return image;
    }
    const bool transparentBit = polarity == MaskPolarity::And;
    return argbPicture(W, H, [&](int x, int y) {
        if (mask != nullptr && mask->bit(x, y) == transparentBit)
            return qRgba(255, 255, 255, 0);
        const bool d = dark.bit(x, y) != invert;
        if (light == nullptr)
            return d ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        return QRgb(gray_colour(gray_shade(light->bit(x, y) != invert, d)));
    });
}
