// Writes the seed corpus of the road fuzzer: tiny, asymmetric tileset pictures in every
// format the program names, each behind the header that picks element size, layout,
// pixel format, an allocation failure and the way in (a file, frames, image data; see
// RoadInput.h).
//
//   make_corpus DIRECTORY
//
// Qt writes every format except GIF, which Qt only reads; that one is written by hand.
// The BMP pictures are as wide as whole four-byte rows: Qt's BMP writer leaves row padding
// unset, and the seeds are to come out the same on every run.

#include "RoadInput.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QVector>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// The picture in one bit a pixel, dark where red + green + blue is at most 383. Made
// by hand because a converted picture keeps unset padding bits, which BMP writes out, and
// the seeds are to come out the same on every run.
QImage monochrome(const QImage& image)
{
    QImage mono(image.size(), QImage::Format_Mono);
    mono.fill(0);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb colour = image.pixel(x, y);
            mono.setPixel(x, y, qRed(colour) + qGreen(colour) + qBlue(colour) <= 383 ? 1 : 0);
        }
    }
    return mono;
}

// A tileset of columns x rows elements of w x h under a layout. Every element carries a
// different asymmetric pattern, except that the last one repeats the second, so that maps
// meet equal elements; the lines between elements are drawn in a mid colour.
QImage tileset(int w, int h, int columns, int rows, int layout, QImage::Format format)
{
    const int line = layout == 0 ? 0 : 1;
    const int outside = layout == 2 ? 1 : 0;
    const int width = columns * (w + line) - line + 2 * outside;
    const int height = rows * (h + line) - line + 2 * outside;
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 90));
    const int count = columns * rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int index = r * columns + c;
            const int pattern = (index == count - 1 && count > 2) ? 1 : index;
            const int left = outside + c * (w + line);
            const int top = outside + r * (h + line);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // An "F"-like stroke plus a diagonal that moves with the pattern.
                    const bool dark = x == 0 || (y == 0 && x < w - 1) ||
                                      (y == h / 2 && x < w / 2) || (x + y + pattern) % 5 == 0;
                    // Near-threshold greys: 127, 128, 128 is dark, 128, 128, 128 is light.
                    const QColor colour = dark ? QColor(127, 128, 128, (x * 37) % 256)
                                               : QColor(128, 128, 128, 255 - (y * 29) % 256);
                    image.setPixelColor(left + x, top + y, colour);
                }
            }
        }
    }
    if (format == QImage::Format_Mono)
        return monochrome(image);
    return format == QImage::Format_ARGB32 ? image : image.convertToFormat(format);
}

QByteArray saved(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality)) {
        std::fprintf(stderr, "make_corpus: Qt cannot write %s\n", format);
        return QByteArray();
    }
    return bytes;
}

// A progressive JPEG: scans of growing detail rather than one.
QByteArray progressive(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(image)) {
        std::fprintf(stderr, "make_corpus: Qt cannot write progressive JPEG\n");
        return QByteArray();
    }
    return bytes;
}

// A PNG carrying text chunks, short and long (Qt compresses the long one).
QByteArray pngWithText(QImage image)
{
    image.setText(QStringLiteral("Title"), QStringLiteral("tileset"));
    image.setText(QStringLiteral("Comment"), QString(600, QLatin1Char('t')));
    return saved(image, "PNG");
}

// An uncompressed true-colour TGA stored top row first, which Qt reads but cannot write.
QByteArray tga(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray out(18, '\0');
    out[2] = 2; // uncompressed true colour
    out[12] = char(image.width() & 0xff);
    out[13] = char(image.width() >> 8);
    out[14] = char(image.height() & 0xff);
    out[15] = char(image.height() >> 8);
    out[16] = 24;
    out[17] = 0x20; // top row first
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb colour = image.pixel(x, y);
            out.append(char(qBlue(colour)));
            out.append(char(qGreen(colour)));
            out.append(char(qRed(colour)));
        }
    }
    return out;
}

// Packs codes of a fixed width, least significant bit first, as GIF's LZW stream wants.
struct BitWriter
{
    QByteArray bytes;
    unsigned accumulator = 0;
    int bits = 0;

    void put(unsigned code, int width)
    {
        accumulator |= code << bits;
        bits += width;
        while (bits >= 8) {
            bytes.append(char(accumulator & 0xff));
            accumulator >>= 8;
            bits -= 8;
        }
    }

    void flush()
    {
        if (bits > 0)
            bytes.append(char(accumulator & 0xff));
        accumulator = 0;
        bits = 0;
    }
};

void putShort(QByteArray& out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// One frame over the whole screen: its image descriptor and its LZW stream.
void appendFrame(QByteArray& out, const QImage& image)
{
    out.append(',');
    putShort(out, 0);
    putShort(out, 0);
    putShort(out, image.width());
    putShort(out, image.height());
    out.append(char(0)); // no local table, not interlaced

    const int minimumCodeSize = 2;
    const unsigned clear = 4;
    const unsigned end = 5;
    BitWriter stream;
    int sinceClear = 2;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (sinceClear == 2) {
                stream.put(clear, 3);
                sinceClear = 0;
            }
            stream.put(line[x] & 3u, 3);
            ++sinceClear;
        }
    }
    stream.put(end, 3);
    stream.flush();

    out.append(char(minimumCodeSize));
    for (int at = 0; at < stream.bytes.size(); at += 255) {
        const QByteArray block = stream.bytes.mid(at, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append(char(0)); // block terminator
}

// A GIF89a of four-colour pictures of one size, each a frame. The LZW stream sends every
// pixel as a literal and a clear code after every second one, so the code width never
// grows past three bits.
QByteArray gif(const QVector<QImage>& pictures)
{
    const QVector<QRgb> palette = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(127, 128, 128),
                                   qRgb(128, 128, 128)};
    QByteArray out("GIF89a");
    putShort(out, pictures.first().width());
    putShort(out, pictures.first().height());
    out.append(char(0x81)); // global colour table of 2^(1 + 1) entries
    out.append(char(0));    // background colour index
    out.append(char(0));    // no aspect ratio
    for (QRgb colour : palette) {
        out.append(char(qRed(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qBlue(colour)));
    }
    for (const QImage& picture : pictures)
        appendFrame(out, picture.convertToFormat(QImage::Format_Indexed8, palette));
    out.append(';'); // trailer
    return out;
}

QByteArray gif(const QImage& picture)
{
    return gif(QVector<QImage>{picture});
}

struct Seed
{
    const char* name;
    RoadInput input;
    QByteArray picture;
};

RoadInput road(int w, int h, int layout, QImage::Format format = QImage::Format_Invalid,
               long failure = 0)
{
    RoadInput input;
    input.width = w;
    input.height = h;
    input.layout = layout;
    input.format = format;
    input.failure = failure;
    return input;
}

// The same input taken in another way (see RoadInput.h): the frames of a file, or image
// data of the type whose suffix is given.
RoadInput by(RoadInput input, const char* dataSuffix)
{
    input.way = RoadInput::Frames;
    for (int i = 0; dataSuffix && i < int(std::size(RoadInput::dataSuffixes)); ++i)
        if (std::strcmp(dataSuffix, RoadInput::dataSuffixes[i]) == 0)
            input.way = RoadInput::FirstData + i;
    return input;
}

bool write(const QDir& directory, const Seed& seed)
{
    if (seed.picture.isEmpty())
        return false;
    QByteArray header(int(RoadInput::headerSize), '\0');
    seed.input.write(reinterpret_cast<unsigned char*>(header.data()));
    QFile file(directory.filePath(QString::fromLatin1(seed.name)));
    if (!file.open(QIODevice::WriteOnly) || file.write(header + seed.picture) < 0) {
        std::fprintf(stderr, "make_corpus: cannot write %s\n", seed.name);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus DIRECTORY\n");
        return 2;
    }
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    if (!directory.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "make_corpus: cannot make %s\n", argv[1]);
        return 1;
    }

    const auto argb = QImage::Format_ARGB32;
    const auto mono = QImage::Format_Mono;
    const auto indexed = QImage::Format_Indexed8;
    const auto grey = QImage::Format_Grayscale8;
    const auto rgb = QImage::Format_RGB32;
    const auto rgb888 = QImage::Format_RGB888;
    const auto rgba8888 = QImage::Format_RGBA8888;
    const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
    const auto rgb16 = QImage::Format_RGB16;

    const Seed seeds[] = {
        {"png-argb-separation", road(5, 5, 1), saved(tileset(5, 5, 2, 2, 1, argb), "PNG")},
        {"png-mono-noborders", road(8, 8, 0), saved(tileset(8, 8, 2, 1, 0, mono), "PNG")},
        {"png-indexed-fullborders", road(4, 4, 2), saved(tileset(4, 4, 3, 2, 2, indexed), "PNG")},
        {"png-grey-noborders", road(3, 4, 0), saved(tileset(3, 4, 4, 3, 0, grey), "PNG")},
        {"png-as-rgba8888", road(6, 3, 0, rgba8888), saved(tileset(6, 3, 3, 2, 0, argb), "PNG")},
        {"png-as-premultiplied", road(5, 5, 1, premultiplied),
         saved(tileset(5, 5, 2, 2, 1, argb), "PNG")},
        {"png-as-rgb16", road(4, 4, 0, rgb16), saved(tileset(4, 4, 3, 3, 0, rgb), "PNG")},
        {"png-wide-elements", road(17, 3, 2), saved(tileset(17, 3, 2, 2, 2, argb), "PNG")},
        {"png-one-pixel-elements", road(1, 1, 0), saved(tileset(3, 2, 3, 2, 0, rgb), "PNG")},
        {"png-zero-width", road(0, 4, 0), saved(tileset(4, 4, 2, 1, 0, rgb), "PNG")},
        {"bmp-mono-wide", road(12, 8, 0), saved(tileset(12, 8, 8, 1, 0, mono), "BMP")},
        {"bmp-rgb", road(4, 3, 1), saved(tileset(4, 3, 5, 2, 1, rgb), "BMP")},
        {"bmp-indexed-as-rgb888", road(4, 4, 2, rgb888),
         saved(tileset(4, 4, 3, 2, 2, indexed), "BMP")},
        {"gif-noborders", road(4, 4, 0), gif(tileset(4, 4, 4, 2, 0, argb))},
        {"gif-fullborders", road(3, 3, 2), gif(tileset(3, 3, 3, 2, 2, argb))},
        {"jpg-noborders", road(8, 8, 0), saved(tileset(8, 8, 2, 2, 0, rgb), "JPG", 90)},
        {"pbm-separation", road(4, 2, 1), saved(tileset(4, 2, 2, 2, 1, mono), "PBM")},
        {"pgm-noborders", road(3, 3, 0), saved(tileset(3, 3, 3, 1, 0, grey), "PGM")},
        {"ppm-separation", road(8, 8, 1), saved(tileset(8, 8, 2, 1, 1, rgb), "PPM")},
        {"tiff-fullborders", road(8, 8, 2), saved(tileset(8, 8, 2, 1, 2, rgb), "TIFF")},
        {"xbm-noborders", road(8, 4, 0), saved(tileset(8, 4, 2, 3, 0, mono), "XBM")},
        {"xpm-separation", road(4, 5, 1), saved(tileset(4, 5, 3, 1, 1, indexed), "XPM")},
        {"png-with-text", road(4, 4, 1), pngWithText(tileset(4, 4, 3, 2, 1, argb))},
        {"jpg-progressive", road(8, 8, 0), progressive(tileset(8, 8, 2, 2, 0, rgb))},
        {"ico-separation", road(4, 4, 1), saved(tileset(4, 4, 3, 2, 1, argb), "ICO")},
        {"cur-noborders", road(5, 3, 0), saved(tileset(5, 3, 2, 2, 0, argb), "CUR")},
        {"icns-noborders", road(8, 8, 0), saved(tileset(8, 8, 2, 2, 0, argb), "ICNS")},
        {"tga-fullborders", road(3, 4, 2), tga(tileset(3, 4, 3, 2, 2, rgb))},
        {"wbmp-noborders", road(8, 4, 0), saved(tileset(8, 4, 2, 2, 0, mono), "WBMP")},
        {"webp-separation", road(4, 4, 1), saved(tileset(4, 4, 2, 2, 1, argb), "WEBP", 100)},
        {"not-a-picture", road(8, 8, 0), QByteArray("these bytes are no picture at all")},
        // The frames of an animation, and of pictures of one frame.
        {"frames-gif-three", by(road(4, 4, 0), nullptr),
         gif(QVector<QImage>{tileset(4, 4, 2, 1, 0, argb), tileset(4, 4, 2, 1, 1, argb),
                             tileset(4, 4, 2, 1, 2, argb)})},
        {"frames-png", by(road(5, 5, 1), nullptr), saved(tileset(5, 5, 2, 2, 1, argb), "PNG")},
        {"frames-tiff", by(road(8, 8, 2), nullptr), saved(tileset(8, 8, 2, 1, 2, rgb), "TIFF")},
        // Image data as another application hands it over, of its type or of another.
        {"data-png", by(road(4, 4, 1), "png"), saved(tileset(4, 4, 3, 2, 1, argb), "PNG")},
        {"data-png-with-text", by(road(4, 4, 1), "png"), pngWithText(tileset(4, 4, 3, 2, 1, argb))},
        {"data-jpeg-progressive", by(road(8, 8, 0), "jpeg"),
         progressive(tileset(8, 8, 2, 2, 0, rgb))},
        {"data-tiff", by(road(8, 8, 2), "tiff"), saved(tileset(8, 8, 2, 1, 2, rgb), "TIFF")},
        {"data-gif", by(road(3, 3, 2), "gif"), gif(tileset(3, 3, 3, 2, 2, argb))},
        {"data-bmp", by(road(4, 3, 1), "bmp"), saved(tileset(4, 3, 5, 2, 1, rgb), "BMP")},
        {"data-xbm", by(road(8, 4, 0), "xbm"), saved(tileset(8, 4, 2, 3, 0, mono), "XBM")},
        {"data-png-as-jpeg", by(road(5, 5, 1), "jpeg"), saved(tileset(5, 5, 2, 2, 1, argb), "PNG")},
        {"data-xbm-as-png", by(road(8, 4, 0), "png"), saved(tileset(8, 4, 2, 3, 0, mono), "XBM")},
    };
    int failures = 0;
    for (const Seed& seed : seeds) {
        if (!write(directory, seed))
            ++failures;
    }
    // One seed for every allocation of the road to fail, each a -1 path of some encoder.
    const QByteArray picture = saved(tileset(4, 4, 2, 2, 0, rgb), "PNG");
    for (int failure = 1; failure <= RoadInput::lastFailure; ++failure) {
        const QByteArray name = "png-fails-at-" + QByteArray::number(failure);
        if (!write(directory, {name.constData(), road(4, 4, 0, rgb, failure), picture}))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
