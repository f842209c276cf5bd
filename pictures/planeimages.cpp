/*
 * Turns bit planes into QImages: a plane alone keeps its one-bit rows under a two-colour table,
 * while a light plane or mask sends the picture through planes_argb to 32-bit pixels.
 */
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
    // QImage pads scan lines to four bytes, so rows are copied singly; plane.stride must not
    // exceed that padded length.
    for (int y = 0; y < plane.height; ++y)
        std::memcpy(image.scanLine(y), plane.row(y), std::size_t(plane.stride));
    return image;
}

QImage picture_from_planes(const BitPlane& dark, const BitPlane* light, const BitPlane* mask,
                           MaskPolarity polarity, bool invert)
{
    const int W = dark.width, H = dark.height;
    if (light == nullptr && mask == nullptr) {
        // The plane's bits are already Format_Mono's, with index 1 dark.
        QImage image(W, H, QImage::Format_Mono);
        // Inverting only swaps the table's two colours; the bits are copied unchanged.
        const QRgb set = invert ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        const QRgb clear = invert ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        image.setColorTable({clear, set});
        for (int y = 0; y < H; ++y)
            std::memcpy(image.scanLine(y), dark.row(y), std::size_t(dark.stride));
        return image;
    }
    std::vector<std::uint32_t> argb;
    planes_argb(dark, light, mask, polarity, invert, &argb);
    QImage image(W, H, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    // The rows in argb follow each other unpadded: with W = 5, row 2 starts at value 10.
    for (int y = 0; y < H; ++y)
        std::memcpy(image.scanLine(y), argb.data() + std::size_t(y) * std::size_t(W),
                    std::size_t(W) * sizeof(std::uint32_t));
    return image;
}
