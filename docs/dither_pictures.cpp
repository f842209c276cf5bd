// Writes the README's dithering examples into the folder given: a photo-like 128 x 64
// picture (the calculator's screen) and what each one-bit rule makes of it, at 3x.
#include "pixels.h"
#include "qtpictures.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cmath>
#include <cstdio>

namespace {

// A lit sphere on a floor that fades from left to right, gray only.
QImage photo()
{
    QImage image(128, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            double v = 40.0 + 180.0 * x / 127.0; // background ramp
            const double dx = (x - 64) / 26.0, dy = (y - 30) / 26.0;
            const double r2 = dx * dx + dy * dy;
            if (r2 < 1.0) {
                const double z = std::sqrt(1.0 - r2);
                // Light from the upper left.
                const double light = std::max(0.0, -0.5 * dx - 0.5 * dy + 0.7 * z);
                v = 20.0 + 235.0 * light;
            } else if (y > 50) {
                v *= 0.75; // the floor
            }
            const int g = std::max(0, std::min(255, int(v)));
            image.setPixel(x, y, qRgb(g, g, g));
        }
    return image;
}

QImage toImage(const BitPlane& plane)
{
    QImage image(plane.width, plane.height, QImage::Format_RGB32);
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
            image.setPixel(x, y, plane.bit(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

bool save(const QImage& image, const QString& dir, const char* name)
{
    const QString path = QDir(dir).filePath(QStringLiteral("dither-%1.png").arg(name));
    const bool ok = image.scaled(image.width() * 3, image.height() * 3).save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    const QImage picture = photo();
    bool ok = save(picture, dir, "original");
    const struct
    {
        const char* name;
        Dither dither;
    } rules[] = {{"threshold", Dither::None},
                 {"floyd-steinberg", Dither::FloydSteinberg},
                 {"atkinson", Dither::Atkinson},
                 {"bayer4", Dither::Bayer4},
                 {"bayer8", Dither::Bayer8}};
    for (const auto& rule : rules) {
        OneBitRules oneBit;
        oneBit.dither = rule.dither;
        ok = save(toImage(one_bit_plane(picture, oneBit)), dir, rule.name) && ok;
    }
    return ok ? 0 : 1;
}
