#ifndef TESTPICTURES_H
#define TESTPICTURES_H

#include <QColor>
#include <QImage>

// A 6 x 5 "F", red on blue, so that a flip, a transpose or a channel swap shows.
inline QImage letterF()
{
    QImage image(6, 5, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));
    for (int y = 0; y < 5; ++y)
        image.setPixel(1, y, qRgb(255, 0, 0));
    for (int x = 1; x < 5; ++x)
        image.setPixel(x, 0, qRgb(255, 0, 0));
    for (int x = 1; x < 4; ++x)
        image.setPixel(x, 2, qRgb(255, 0, 0));
    return image;
}

#endif // TESTPICTURES_H
