#ifndef QTCELLS_H
#define QTCELLS_H

#include "picture.h"

#include <QImage>

#include <cstdint>

// The cells of a Qt picture read as the one-bit rules read Qt's pictures (pixels.cpp): the
// sum of red, green and blue of QImage::pixel (the stored value of a premultiplied
// pixel); opaque where alpha is at least 128 after a conversion to ARGB32, and
// everywhere for a picture without alpha. For the tests of the PNG road's cells.
inline unsigned qtRgbSum(QRgb rgb)
{
    return unsigned(qRed(rgb) + qGreen(rgb) + qBlue(rgb));
}

inline Picture qtCells(const QImage& image)
{
    Picture picture;
    picture.width = image.width();
    picture.height = image.height();
    picture.hasAlpha = image.hasAlphaChannel();
    const bool stored = image.format() == QImage::Format_ARGB32_Premultiplied ||
                        image.format() == QImage::Format_RGBA8888_Premultiplied;
    const QImage argb = image.format() == QImage::Format_ARGB32 ||
                                image.format() == QImage::Format_ARGB32_Premultiplied
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* alphas = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const unsigned sum = !stored
                                     ? qtRgbSum(image.pixel(x, y))
                                     : unsigned(line[4 * x]) + line[4 * x + 1] + line[4 * x + 2] +
                                           line[4 * x + 3] - unsigned(qAlpha(alphas[x]));
            const bool opaque = !picture.hasAlpha || qAlpha(alphas[x]) >= 128;
            picture.cells.push_back(std::uint16_t(sum | (opaque ? picture_opaque : 0)));
        }
    }
    return picture;
}

#endif
