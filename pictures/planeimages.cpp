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
