#ifndef TESTPICTURES_H
#define TESTPICTURES_H

#include "pixels.h"

#include <QColor>
#include <QImage>
#include <QRandomGenerator>
#include <QStringList>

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

// A picture drawn as text, one string a row: '#' black, '.' white, '-' transparent white,
// '+' transparent black, '1' dark gray (85), '2' light gray (170).
inline QImage pictureFromRows(const QStringList& rows)
{
    QImage image(rows.isEmpty() ? 0 : rows[0].size(), rows.size(), QImage::Format_ARGB32);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x].toLatin1();
            image.setPixel(x, y,
                           c == '#'   ? qRgb(0, 0, 0)
                           : c == '-' ? qRgba(255, 255, 255, 0)
                           : c == '+' ? qRgba(0, 0, 0, 0)
                           : c == '1' ? qRgb(85, 85, 85)
                           : c == '2' ? qRgb(170, 170, 170)
                                      : qRgb(255, 255, 255));
        }
    return image;
}

// A plane as text, one string a row: '#' for a set bit, '.' for a clear one.
inline QStringList rowsOf(const BitPlane& plane)
{
    QStringList rows;
    for (int y = 0; y < plane.height; ++y) {
        QString row;
        for (int x = 0; x < plane.width; ++x)
            row += QLatin1Char(plane.bit(x, y) ? '#' : '.');
        rows << row;
    }
    return rows;
}

// A picture of random colours (alpha too when withAlpha), the same for the same seed.
inline QImage randomPicture(int width, int height, quint32 seed, bool withAlpha = false)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const quint32 v = random.generate();
            image.setPixel(x, y, withAlpha ? v : (v | 0xff000000u));
        }
    return image;
}

#endif // TESTPICTURES_H
