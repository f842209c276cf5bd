// The PNG road against the general one (QImage's loading, then encode_image) on every
// kind of PNG: the same ML and variant bytes wherever the road takes a file, and the road
// never taking a file that the general road refuses or reads otherwise. The files come
// from a small writer here (every colour type and bit depth, every filter type,
// interlaced or not, samples near the threshold), from Qt's writer, from ImageMagick and
// from Pillow. The general road's transparency is checked against the samples written
// (a pixel equal to the colour key, a palette entry's alpha, an alpha sample), and a
// 16-bit colour key gives one answer whatever the heap held before.
#include "allocation.h"
#include "bytes.h"
#include "encoding.h"
#include "loading.h"
#include "pixels.h"
#include "pngroad.h"
#include "qtpictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVector>
#include <QtTest>

#include <malloc.h>

#include <cstdint>
#include <vector>

Q_DECLARE_METATYPE(LoadOutcome)

namespace {

const QByteArray signature("\x89PNG\r\n\x1a\n", 8);

// A picture as PNG samples: channels values of depth bits for each pixel.
struct Samples
{
    int width = 0;
    int height = 0;
    int depth = 8;
    int colour = 0; // PNG colour type
    std::vector<quint16> values;

    int channels() const
    {
        switch (colour) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
        }
    }
    quint16 at(int x, int y, int c) const
    {
        return values[(std::size_t(y) * width + x) * channels() + c];
    }
};

// Samples of every value class that matters: both ends, the values on each side of the
// threshold, and noise, from a fixed seed.
Samples makeSamples(int width, int height, int depth, int colour, int paletteSize, quint32 seed)
{
    Samples s;
    s.width = width;
    s.height = height;
    s.depth = depth;
    s.colour = colour;
    const quint32 top = depth == 16 ? 65535u : (1u << depth) - 1u;
    const std::vector<quint32> near16 = {0, 32766, 32767, 32768, 32769, 65535, 32640, 32896};
    const std::vector<quint32> near8 = {0, 126, 127, 128, 129, 255, 95, 160};
    quint32 state = seed * 2654435761u + 1u;
    const auto next = [&]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    s.values.resize(std::size_t(width) * height * s.channels());
    for (quint16& v : s.values) {
        const quint32 r = next();
        if (colour == 3)
            v = quint16(r % quint32(paletteSize));
        else if (depth < 8 || r % 3 == 0)
            v = quint16(r % (top + 1));
        else
            v = quint16(depth == 16 ? near16[r % near16.size()] : near8[r % near8.size()]);
    }
    return s;
}

// One scan line of the pixels (x0 + i * dx, y), i < w.
QByteArray scanLine(const Samples& s, int y, int x0, int dx, int w)
{
    QByteArray line;
    quint32 acc = 0;
    int bits = 0;
    for (int i = 0; i < w; ++i) {
        for (int c = 0; c < s.channels(); ++c) {
            const quint16 v = s.at(x0 + i * dx, y, c);
            if (s.depth == 16) {
                line.append(char(v >> 8));
                line.append(char(v));
            } else {
                acc = (acc << s.depth) | v;
                bits += s.depth;
                if (bits == 8) {
                    line.append(char(acc));
                    acc = 0;
                    bits = 0;
                }
            }
        }
    }
    if (bits > 0)
        line.append(char(acc << (8 - bits)));
    return line;
}

int paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = qAbs(p - a), pb = qAbs(p - b), pc = qAbs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The line filtered with the given type against the line above.
QByteArray filtered(const QByteArray& line, const QByteArray& above, int type, int bpp)
{
    QByteArray out(1, char(type));
    for (int i = 0; i < line.size(); ++i) {
        const int x = quint8(line[i]);
        const int a = i >= bpp ? quint8(line[i - bpp]) : 0;
        const int b = above.isEmpty() ? 0 : quint8(above[i]);
        const int c = i >= bpp && !above.isEmpty() ? quint8(above[i - bpp]) : 0;
        const int predicted = type == 1   ? a
                              : type == 2 ? b
                              : type == 3 ? (a + b) / 2
                              : type == 4 ? paeth(a, b, c)
                                          : 0;
        out.append(char(x - predicted));
    }
    return out;
}

struct Options
{
    bool interlaced = false;
    QByteArray palette; // PLTE body
    QByteArray trns;    // tRNS body
    QByteArray extra;   // whole chunks written before IDAT
};

// The image data of the samples: filter types taken in turn, line by line, pass by pass.
QByteArray imageData(const Samples& s, bool interlaced)
{
    struct Pass
    {
        int x0, y0, dx, dy;
    };
    const std::vector<Pass> passes =
        interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                   : std::vector<Pass>{{0, 0, 1, 1}};
    const int bpp = qMax(1, s.channels() * s.depth / 8);
    QByteArray raw;
    int type = 0;
    for (const Pass& p : passes) {
        const int w = s.width > p.x0 ? (s.width - p.x0 + p.dx - 1) / p.dx : 0;
        const int h = s.height > p.y0 ? (s.height - p.y0 + p.dy - 1) / p.dy : 0;
        if (w == 0 || h == 0)
            continue;
        QByteArray above;
        for (int j = 0; j < h; ++j) {
            const QByteArray line = scanLine(s, p.y0 + j * p.dy, p.x0, p.dx, w);
            raw += filtered(line, above, type, bpp);
            type = (type + 1) % 5;
            above = line;
        }
    }
    return raw;
}

QByteArray zlibStream(const QByteArray& raw)
{
    return qCompress(raw, 9).mid(4); // qCompress puts the length before the zlib stream
}

QByteArray header(int width, int height, int depth, int colour, bool interlaced)
{
    QByteArray ihdr;
    appendBe32(ihdr, quint32(width));
    appendBe32(ihdr, quint32(height));
    ihdr.append(char(depth));
    ihdr.append(char(colour));
    ihdr.append(char(0));
    ihdr.append(char(0));
    ihdr.append(char(interlaced ? 1 : 0));
    return chunk("IHDR", ihdr);
}

QByteArray writePng(const Samples& s, const Options& o)
{
    QByteArray out = signature + header(s.width, s.height, s.depth, s.colour, o.interlaced);
    if (!o.palette.isEmpty())
        out += chunk("PLTE", o.palette);
    if (!o.trns.isEmpty())
        out += chunk("tRNS", o.trns);
    out += o.extra;
    const QByteArray stream = zlibStream(imageData(s, o.interlaced));
    // Two IDAT chunks, to check that the stream is gathered across them.
    const int half = stream.size() / 2;
    out += chunk("IDAT", stream.left(half)) + chunk("IDAT", stream.mid(half));
    return out + chunk("IEND", QByteArray());
}

// A palette of n colours whose sums fall on both sides of 383.
QByteArray palette(int n)
{
    QByteArray p;
    for (int i = 0; i < n; ++i) {
        const int sum = i % 2 == 0 ? 383 - i : 384 + i;
        const int r = qMin(255, sum), g = qMin(255, sum - r), b = sum - r - g;
        p.append(char(i % 3 == 0 ? r : g)).append(char(i % 3 == 0 ? g : r)).append(char(b));
    }
    return p;
}

QByteArray be16(int v)
{
    QByteArray b;
    b.append(char(v >> 8)).append(char(v));
    return b;
}

// Each pixel's opacity as the PNG format defines it, '1' opaque and '0' transparent, row
// by row: a pixel whose samples equal the colour key, a palette index whose alpha is
// below 128, an alpha sample below 128 once rounded to 8 bits as Qt rounds it.
QByteArray opacityOf(const Samples& s, const Options& o)
{
    QByteArray out;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            bool opaque = true;
            if ((s.colour == 0 || s.colour == 2) && !o.trns.isEmpty()) {
                opaque = false;
                for (int c = 0; c < s.channels(); ++c)
                    if (s.at(x, y, c) != (quint8(o.trns[2 * c]) << 8 | quint8(o.trns[2 * c + 1])))
                        opaque = true;
            } else if (s.colour == 3) {
                const int index = s.at(x, y, 0);
                opaque = index >= o.trns.size() || quint8(o.trns[index]) >= 128;
            } else if (s.colour == 4 || s.colour == 6) {
                const quint16 a = s.at(x, y, s.channels() - 1);
                const int alpha =
                    s.depth == 16 ? qAlpha(QRgba64::fromRgba64(0, 0, 0, a).toArgb32()) : a;
                opaque = alpha >= 128;
            }
            out.append(opaque ? '1' : '0');
        }
    return out;
}

// The same read from a mask plane of the opaque polarity.
QByteArray opacityOf(const BitPlane& plane)
{
    QByteArray out;
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
            out.append(plane.bit(x, y) ? '1' : '0');
    return out;
}

// Sets every third pixel to the colour key, so that the key is met wherever it lies.
Samples withKey(Samples s, const QByteArray& trns)
{
    for (std::size_t p = 0; p < std::size_t(s.width) * s.height; p += 3)
        for (int c = 0; c < s.channels(); ++c)
            s.values[p * s.channels() + c] =
                quint16(quint8(trns[2 * c]) << 8 | quint8(trns[2 * c + 1]));
    return s;
}

struct Road
{
    int code = 1;
    QByteArray ml;
    QByteArray variant;
    QSize size;
    QByteArray opacity; // the general road's mask, as opacityOf gives it
};

Road generalRoad(const QByteArray& file, LoadOutcome* outcome)
{
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const QImage image = load_picture(&buffer, outcome);
    Road road;
    if (*outcome != LoadOutcome::Loaded)
        return road;
    OwnedRecord<Image> ml, variant;
    road.code = encode_image(image, &ml, &variant);
    road.ml = QByteArray(reinterpret_cast<const char*>(ml.data), ml.size);
    road.variant = QByteArray(reinterpret_cast<const char*>(variant.data), variant.size);
    road.size = image.size();
    road.opacity = opacityOf(mask_plane(image, MaskPolarity::Opaque));
    return road;
}

Road pngRoad(const QByteArray& file, bool withVariant = true)
{
    OwnedRecord<Image> ml, variant;
    PngSize size{0, 0};
    Road road;
    road.code = encode_png(reinterpret_cast<const unsigned char*>(file.constData()),
                           std::size_t(file.size()), &ml, withVariant ? &variant : nullptr, &size);
    road.ml = QByteArray(reinterpret_cast<const char*>(ml.data), ml.size);
    road.variant = QByteArray(reinterpret_cast<const char*>(variant.data), variant.size);
    road.size = QSize(size.width, size.height);
    return road;
}

// Runs both roads; where the PNG road takes the file, the general one must load it and
// give the same bytes. Returns whether the PNG road took it.
bool compareRoads(const QByteArray& file, LoadOutcome* general, QByteArray* opacity = nullptr)
{
    const Road slow = generalRoad(file, general);
    if (opacity != nullptr)
        *opacity = slow.opacity;
    const Road fast = pngRoad(file);
    if (fast.code != 0) {
        [&] { QCOMPARE(fast.code, 1); }();
        return false;
    }
    [&] {
        QCOMPARE(*general, LoadOutcome::Loaded);
        QCOMPARE(slow.code, 0);
        QCOMPARE(fast.size, slow.size);
        QCOMPARE(fast.ml.toHex(), slow.ml.toHex());
        QCOMPARE(fast.variant.toHex(), slow.variant.toHex());
    }();
    return true;
}

QString imageMagick()
{
    for (const char* path : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"})
        if (QFile::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return QString();
}

// A picture with light and dark pixels and colours close to the threshold.
QImage testPicture(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = (x * 37 + y * 101) % 7;
            const int sums[] = {0, 382, 383, 384, 385, 765, 200};
            const int sum = sums[v];
            const int r = qMin(255, sum), g = qMin(255, sum - r), b = sum - r - g;
            image.setPixel(x, y, qRgba(r, g, b, (x * 13) % 256));
        }
    return image.convertToFormat(format);
}

const int widths[] = {1, 7, 8, 9, 17};

} // namespace

class PngRoadTest : public QObject
{
    Q_OBJECT

  private slots:
    void everyKind_data();
    void everyKind();
    void qtWritten_data();
    void qtWritten();
    void imageMagickWritten_data();
    void imageMagickWritten();
    void pillowWritten_data();
    void pillowWritten();
    void oneAnswerForAColourKey();
    void damaged_data();
    void damaged();
    void variantOnlyWhenAsked();
    void allocationFailures();
};

// Every colour type and bit depth, with and without transparency, interlaced or not, at
// widths around a byte, from the writer above.
void PngRoadTest::everyKind_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QByteArray>("opacity"); // empty where it is not checked
    struct Kind
    {
        const char* name;
        int colour;
        int depth;
        QByteArray trns;
    };
    const std::vector<Kind> kinds = {
        {"gray1", 0, 1, {}},
        {"gray1 tRNS", 0, 1, be16(1)},
        {"gray2", 0, 2, {}},
        {"gray2 tRNS", 0, 2, be16(1)},
        {"gray4", 0, 4, {}},
        {"gray4 tRNS", 0, 4, be16(3)},
        {"gray8", 0, 8, {}},
        {"gray8 tRNS", 0, 8, be16(200)},
        {"gray16", 0, 16, {}},
        {"gray16 tRNS", 0, 16, be16(65535)},
        {"gray16 tRNS near the threshold", 0, 16, be16(32767)},
        {"gray+alpha8", 4, 8, {}},
        {"gray+alpha16", 4, 16, {}},
        {"rgb8", 2, 8, {}},
        {"rgb8 tRNS", 2, 8, be16(255) + be16(255) + be16(255)},
        {"rgb16", 2, 16, {}},
        {"rgb16 tRNS", 2, 16, be16(32767) + be16(32768) + be16(0)},
        {"rgb16 tRNS white", 2, 16, be16(65535) + be16(65535) + be16(65535)},
        {"rgba8", 6, 8, {}},
        {"rgba16", 6, 16, {}},
        {"palette1", 3, 1, {}},
        {"palette2", 3, 2, {}},
        {"palette4", 3, 4, {}},
        {"palette8", 3, 8, {}},
        {"palette8 tRNS", 3, 8, QByteArray("\x00\x80\xff", 3)},
        {"palette4 tRNS", 3, 4, QByteArray(1, '\x00')},
        {"palette1 tRNS", 3, 1, QByteArray("\x7f\x80", 2)},
        {"palette2 tRNS", 3, 2, QByteArray("\xff\x00\x7f", 3)},
    };
    quint32 seed = 1;
    for (const Kind& k : kinds) {
        for (bool interlaced : {false, true}) {
            std::vector<QSize> sizes;
            for (int w : widths)
                sizes.emplace_back(w, interlaced ? 11 : 3);
            sizes.emplace_back(1, 1);
            sizes.emplace_back(33, 17);
            for (const QSize& size : sizes) {
                const int colours = k.colour == 3 ? qMin(1 << k.depth, 5 + k.depth) : 0;
                Samples s = makeSamples(size.width(), size.height(), k.depth, k.colour,
                                        qMax(colours, 1), seed++);
                if (k.colour != 3 && !k.trns.isEmpty())
                    s = withKey(s, k.trns);
                Options o;
                o.interlaced = interlaced;
                o.trns = k.trns;
                if (k.colour == 3)
                    o.palette = palette(colours);
                QTest::addRow("%s%s %dx%d", k.name, interlaced ? " interlaced" : "", size.width(),
                              size.height())
                    << writePng(s, o) << true << opacityOf(s, o);
            }
        }
    }
    // Larger pictures, where every filter meets every case of its predictor.
    for (int colour : {0, 2, 6}) {
        Samples big = makeSamples(61, 40, 8, colour, 1, 1000 + quint32(colour));
        QTest::addRow("colour type %d, 61 x 40", colour)
            << writePng(big, Options()) << true << QByteArray();
    }
    // Large enough for the rows to be judged on other cores while the next are unfiltered,
    // and the same with an unknown filter type on a row half-way, which stops every core.
    {
        const Samples large = makeSamples(1300, 1100, 8, 2, 1, 77);
        QTest::addRow("rgb8 1300 x 1100") << writePng(large, Options()) << true << QByteArray();
        QByteArray raw = imageData(large, false);
        raw[550 * (1 + 3 * 1300)] = char(7);
        QTest::addRow("rgb8 1300 x 1100, unknown filter type on row 550")
            << signature + header(1300, 1100, 8, 2, false) + chunk("IDAT", zlibStream(raw)) +
                   chunk("IEND", QByteArray())
            << false << QByteArray();
    }
    // A colour key of the wrong length, which libpng leaves out: left to Qt, opaque everywhere.
    Samples rgb16 = makeSamples(9, 4, 16, 2, 1, 99);
    Options shortKey;
    shortKey.trns = be16(32767) + be16(32767);
    QTest::addRow("rgb16 tRNS of four bytes")
        << writePng(rgb16, shortKey) << false << QByteArray(9 * 4, '1');
    // Kinds that Qt reads its own way, left to it.
    Samples past = makeSamples(9, 4, 8, 3, 4, 98);
    past.values[5] = 7;
    Options small;
    small.palette = palette(4);
    QTest::addRow("palette index past the palette")
        << writePng(past, small) << false << QByteArray();
    Samples one = makeSamples(9, 4, 1, 3, 1, 97);
    Options single;
    single.palette = palette(1);
    QTest::addRow("one-bit palette of one colour")
        << writePng(one, single) << false << QByteArray();
}

void PngRoadTest::everyKind()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, taken);
    QFETCH(QByteArray, opacity);
    LoadOutcome general = LoadOutcome::Unreadable;
    QByteArray generalOpacity;
    const bool took = compareRoads(file, &general, &generalOpacity);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(general, QByteArray(QTest::currentDataTag()).contains("filter type")
                          ? LoadOutcome::Unreadable
                          : LoadOutcome::Loaded);
    QCOMPARE(took, taken);
    if (!opacity.isEmpty())
        QCOMPARE(generalOpacity, opacity);
}

void PngRoadTest::qtWritten_data()
{
    QTest::addColumn<QByteArray>("file");
    const std::vector<std::pair<const char*, QImage::Format>> formats = {
        {"Mono", QImage::Format_Mono},
        {"Indexed8", QImage::Format_Indexed8},
        {"Grayscale8", QImage::Format_Grayscale8},
        {"Grayscale16", QImage::Format_Grayscale16},
        {"RGB32", QImage::Format_RGB32},
        {"ARGB32", QImage::Format_ARGB32},
        {"RGBA64", QImage::Format_RGBA64},
        {"RGBX64", QImage::Format_RGBX64},
    };
    for (const auto& f : formats)
        for (int w : widths)
            QTest::addRow("%s w%d", f.first, w) << qtPng(testPicture(w, 5, f.second));
}

void PngRoadTest::qtWritten()
{
    QFETCH(QByteArray, file);
    LoadOutcome general = LoadOutcome::Unreadable;
    const bool took = compareRoads(file, &general);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(took);
}

// ImageMagick writes the kinds that Qt does not, with its own filters and chunks (gAMA,
// cHRM, bKGD, text).
void PngRoadTest::imageMagickWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("gray2") << QStringList{"-colorspace", "gray",           "-depth",
                                          "2",           "-define",        "png:color-type=0",
                                          "-define",     "png:bit-depth=2"};
    QTest::newRow("gray4 interlaced")
        << QStringList{"-colorspace",      "gray",    "-depth",          "4",          "-define",
                       "png:color-type=0", "-define", "png:bit-depth=4", "-interlace", "PNG"};
    QTest::newRow("gray16") << QStringList{"-colorspace", "gray",    "-depth",
                                           "16",          "-define", "png:color-type=0"};
    QTest::newRow("gray+alpha8") << QStringList{"-colorspace",      "gray",   "-define",
                                                "png:color-type=4", "-depth", "8"};
    QTest::newRow("gray+alpha16") << QStringList{"-colorspace",      "gray",   "-define",
                                                 "png:color-type=4", "-depth", "16"};
    QTest::newRow("rgb16 interlaced") << QStringList{
        "-alpha", "off", "-depth", "16", "-define", "png:color-type=2", "-interlace", "PNG"};
    QTest::newRow("rgba8 interlaced")
        << QStringList{"-define", "png:color-type=6", "-depth", "8", "-interlace", "PNG"};
    QTest::newRow("palette with tRNS") << QStringList{"-colors", "5", "PNG8:"};
    QTest::newRow("palette 4-bit")
        << QStringList{"-alpha", "off", "-colors", "9", "-define", "png:bit-depth=4", "PNG8:"};
    QTest::newRow("bilevel") << QStringList{"-alpha", "off",   "-threshold",
                                            "50%",    "-type", "bilevel"};
    // A transparent colour (tRNS) in truecolour and gray.
    QTest::newRow("rgb8 colour key")
        << QStringList{"-alpha", "off",     "-transparent",     "black",   "-depth",
                       "8",      "-define", "png:color-type=2", "-define", "png:bit-depth=8"};
    QTest::newRow("gray8 colour key") << QStringList{
        "-alpha", "off",     "-colorspace",      "gray",    "-transparent",   "black", "-depth",
        "8",      "-define", "png:color-type=0", "-define", "png:bit-depth=8"};
    QTest::newRow("rgb16 colour key")
        << QStringList{"-alpha", "off",     "-transparent",     "black",   "-depth",
                       "16",     "-define", "png:color-type=2", "-define", "png:bit-depth=16"};
    QTest::newRow("rgb16 colour key interlaced") << QStringList{
        "-alpha",           "off",     "-transparent",     "black",      "-depth", "16", "-define",
        "png:color-type=2", "-define", "png:bit-depth=16", "-interlace", "PNG"};
    QTest::newRow("gray16 colour key") << QStringList{
        "-alpha", "off",     "-colorspace",      "gray",    "-transparent",    "black", "-depth",
        "16",     "-define", "png:color-type=0", "-define", "png:bit-depth=16"};
}

void PngRoadTest::imageMagickWritten()
{
    QFETCH(QStringList, arguments);
    const QString magick = imageMagick();
    if (magick.isEmpty())
        QSKIP("ImageMagick is not installed (sh scripts/install-deps.sh)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (int w : widths) {
        const QString source = dir.filePath(QStringLiteral("source%1.png").arg(w));
        QVERIFY(testPicture(w, 13, QImage::Format_ARGB32).save(source));
        QString target = dir.filePath(QStringLiteral("made%1.png").arg(w));
        QStringList args{source};
        QString prefix = QStringLiteral("PNG:");
        for (const QString& a : arguments) {
            if (a.endsWith(QLatin1Char(':')))
                prefix = a;
            else
                args << a;
        }
        args << prefix + target;
        QProcess process;
        process.start(magick, args);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QFile made(target);
        QVERIFY(made.open(QIODevice::ReadOnly));
        const QByteArray file = made.readAll();
        LoadOutcome general = LoadOutcome::Unreadable;
        QByteArray opacity;
        const bool took = compareRoads(file, &general, &opacity);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(took, qPrintable(QStringLiteral("width %1").arg(w)));
        if (arguments.contains(QStringLiteral("-transparent"))) {
            // Black, the colour made transparent, is where the test picture's sum is 0.
            QVERIFY(file.contains("tRNS"));
            QCOMPARE(file.at(25),
                     char(arguments.contains(QStringLiteral("png:color-type=2")) ? 2 : 0));
            QByteArray expected;
            for (int y = 0; y < 13; ++y)
                for (int x = 0; x < w; ++x)
                    expected.append((x * 37 + y * 101) % 7 == 0 ? '0' : '1');
            QCOMPARE(opacity, expected);
        }
    }
}

// Pillow writes the kinds it makes with its own choices: the bit depth from the size of
// the palette, the palette's alpha or a colour key as tRNS, 16-bit gray from 32-bit
// integers (no interlacing, no 16-bit colour).
void PngRoadTest::pillowWritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("keyed");
    QTest::newRow("1") << "1" << 0 << 1 << false;
    QTest::newRow("L") << "L" << 0 << 8 << false;
    QTest::newRow("L key") << "L key" << 0 << 8 << true;
    QTest::newRow("LA") << "LA" << 4 << 8 << false;
    QTest::newRow("RGB") << "RGB" << 2 << 8 << false;
    QTest::newRow("RGB key") << "RGB key" << 2 << 8 << true;
    QTest::newRow("RGBA") << "RGBA" << 6 << 8 << false;
    QTest::newRow("P 2") << "P 2" << 3 << 1 << false;
    QTest::newRow("P 4") << "P 4" << 3 << 2 << false;
    QTest::newRow("P 16") << "P 16" << 3 << 4 << false;
    QTest::newRow("P 16 alpha") << "P 16 alpha" << 3 << 4 << true;
    QTest::newRow("P 200") << "P 200" << 3 << 8 << false;
    QTest::newRow("P 200 alpha") << "P 200 alpha" << 3 << 8 << true;
    QTest::newRow("I") << "I" << 0 << 16 << false;
    QTest::newRow("I key") << "I key" << 0 << 16 << true;
}

void PngRoadTest::pillowWritten()
{
    QFETCH(QString, kind);
    QFETCH(int, colour);
    QFETCH(int, depth);
    QFETCH(bool, keyed);
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import PIL")});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        QSKIP("Pillow is not installed (sh scripts/install-deps.sh test)");
    static const char script[] = R"(
import sys
from PIL import Image
path, w, h, kind = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
im = Image.new("RGBA", (w, h))
im.putdata([((x * 37 + y * 101) % 256, (x * 59 + y * 13) % 256, (x * 11 + y * 7) % 256,
             (x * 13) % 256) for y in range(h) for x in range(w)])
kw = {}
if kind in ("1", "L", "LA", "RGB", "RGBA"):
    out = im.convert(kind)
elif kind in ("L key", "RGB key"):
    out = im.convert(kind.split()[0])
    kw["transparency"] = out.getpixel((w // 2, 0))
elif kind.startswith("P"):
    colours = int(kind.split()[1])
    out = im.convert("RGB").quantize(colours)
    if kind.endswith("alpha"):
        kw["transparency"] = bytes((i * 97) % 256 for i in range(colours))
else:
    out = Image.new("I", (w, h))
    out.putdata([(x * 4099 + y * 30011) % 65536 for y in range(h) for x in range(w)])
    if kind.endswith("key"):
        kw["transparency"] = out.getpixel((w // 2, 0))
out.save(path, "PNG", **kw)
)";
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QSize& size : {QSize(1, 1), QSize(7, 3), QSize(33, 17)}) {
        const QString target = dir.filePath(QStringLiteral("made.png"));
        QProcess process;
        process.start(python,
                      {QStringLiteral("-c"), QString::fromLatin1(script), target,
                       QString::number(size.width()), QString::number(size.height()), kind});
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        QFile made(target);
        QVERIFY(made.open(QIODevice::ReadOnly));
        const QByteArray file = made.readAll();
        QCOMPARE(int(file.at(24)), depth);
        QCOMPARE(int(file.at(25)), colour);
        QCOMPARE(file.contains("tRNS"), keyed);
        LoadOutcome general = LoadOutcome::Unreadable;
        const bool took = compareRoads(file, &general);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(took, qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    }
}

// The same 16-bit file with a colour key, read again and again with the heap filled with
// another byte each time (glibc's perturbation of fresh allocations): one answer, with and
// without --mask, in the process and through the program.
void PngRoadTest::oneAnswerForAColourKey()
{
    const QByteArray key = be16(32767) + be16(32768) + be16(0);
    const Samples s = withKey(makeSamples(33, 17, 16, 2, 1, 555), key);
    Options o;
    o.interlaced = true;
    o.trns = key;
    const QByteArray file = writePng(s, o);
    const QByteArray opacity = opacityOf(s, o);
    QVERIFY(opacity.contains('0'));
    QByteArray first;
    for (int perturb = 1; perturb < 256; perturb += 23) {
        mallopt(M_PERTURB, perturb);
        LoadOutcome outcome = LoadOutcome::Unreadable;
        const Road road = generalRoad(file, &outcome);
        mallopt(M_PERTURB, 0);
        QCOMPARE(outcome, LoadOutcome::Loaded);
        QCOMPARE(road.opacity, opacity);
        const QByteArray answer = road.ml.toHex() + road.variant.toHex();
        if (first.isEmpty())
            first = answer;
        QCOMPARE(answer, first);
    }
    QCOMPARE(pngRoad(file).ml.toHex() + pngRoad(file).variant.toHex(), first);
#ifdef BITLOOM_CONVERT_PATH
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("keyed file.png"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
    out.close();
    for (const char* option : {"--mask", "--gray"}) {
        QByteArray text;
        for (int perturb = 1; perturb < 256; perturb += 51) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("MALLOC_PERTURB_"), QString::number(perturb));
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(BITLOOM_CONVERT_PATH),
                          {QStringLiteral("image"), QString::fromLatin1(option), path});
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(process.exitCode(), 0);
            const QByteArray got = process.readAllStandardOutput();
            QVERIFY(got.contains("image"));
            if (text.isEmpty())
                text = got;
            QCOMPARE(got, text);
        }
    }
#endif
}

// Damaged and unusual files: the road never takes one that the general road refuses, and
// whatever it takes it reads as the general road does.
void PngRoadTest::damaged_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<LoadOutcome>("general");
    QTest::addColumn<bool>("taken");

    const Samples s = makeSamples(9, 6, 8, 2, 1, 7);
    const QByteArray good = writePng(s, Options());
    const int idat = good.indexOf("IDAT");
    const int iend = good.indexOf("IEND");
    const auto flipped = [](QByteArray bytes, int at) {
        bytes[at] = char(bytes[at] ^ 1);
        return bytes;
    };
    QTest::newRow("sound") << good << LoadOutcome::Loaded << true;
    QTest::newRow("bad CRC in IDAT") << flipped(good, idat + 6) << LoadOutcome::Unreadable << false;
    QTest::newRow("bad CRC in IHDR") << flipped(good, 18) << LoadOutcome::Unreadable << false;
    QTest::newRow("bad CRC in IEND")
        << flipped(good, good.size() - 1) << LoadOutcome::Unreadable << false;
    {
        Options o;
        QByteArray text = chunk("tEXt", QByteArray("Comment\0x", 9));
        text[text.size() - 1] = char(text[text.size() - 1] ^ 1);
        o.extra = text;
        // libpng only warns about a damaged ancillary chunk.
        QTest::newRow("bad CRC in tEXt") << writePng(s, o) << LoadOutcome::Loaded << false;
    }
    {
        Samples gray = makeSamples(9, 6, 8, 0, 1, 8);
        Options o;
        QByteArray trns = chunk("tRNS", be16(127));
        trns[trns.size() - 1] = char(trns[trns.size() - 1] ^ 1);
        o.extra = trns;
        QTest::newRow("bad CRC in tRNS") << writePng(gray, o) << LoadOutcome::Loaded << false;
    }
    QTest::newRow("truncated in IDAT") << good.left(idat + 10) << LoadOutcome::Unreadable << false;
    QTest::newRow("no IEND") << good.left(iend - 4) << LoadOutcome::Unreadable << false;
    QTest::newRow("after IEND") << good + QByteArray("trailing bytes") << LoadOutcome::Loaded
                                << true;
    {
        // The header claims one row more or fewer than the data holds.
        Samples taller = s;
        taller.height = 7;
        taller.values.resize(std::size_t(9) * 7 * 3, 0);
        const QByteArray data = chunk("IDAT", zlibStream(imageData(s, false)));
        const QByteArray end = chunk("IEND", QByteArray());
        QTest::newRow("too little image data") << signature + header(9, 7, 8, 2, false) + data + end
                                               << LoadOutcome::Unreadable << false;
        QTest::newRow("too much image data")
            << signature + header(9, 5, 8, 2, false) + data + end << LoadOutcome::Loaded << false;
        QTest::newRow("narrower than the data")
            << signature + header(8, 6, 8, 2, false) + data + end << LoadOutcome::Unreadable
            << false;
    }
    {
        QByteArray raw = imageData(s, false);
        raw[0] = char(5);
        QTest::newRow("unknown filter type")
            << signature + header(9, 6, 8, 2, false) + chunk("IDAT", zlibStream(raw)) +
                   chunk("IEND", QByteArray())
            << LoadOutcome::Unreadable << false;
    }
    {
        Options o;
        o.extra = chunk("ABCD", QByteArray("x"));
        QTest::newRow("unknown critical chunk")
            << writePng(s, o) << LoadOutcome::Unreadable << false;
        o.extra = chunk("abCD", QByteArray("x"));
        QTest::newRow("unknown ancillary chunk") << writePng(s, o) << LoadOutcome::Loaded << true;
        o.extra = chunk("a1CD", QByteArray("x"));
        QTest::newRow("chunk type not letters")
            << writePng(s, o) << LoadOutcome::Unreadable << false;
    }
    {
        Options o;
        for (int i = 0; i < 5000; ++i)
            o.extra += chunk("tEXt", QByteArray("k\0v", 3));
        QTest::newRow("flood of text chunks") << writePng(s, o) << LoadOutcome::Loaded << false;
    }
    {
        QByteArray withIdatLast = good;
        // IDAT, then a text chunk, then IDAT again.
        const QByteArray stream = zlibStream(imageData(s, false));
        withIdatLast = signature + header(9, 6, 8, 2, false) + chunk("IDAT", stream.left(5)) +
                       chunk("tEXt", QByteArray("k\0v", 3)) + chunk("IDAT", stream.mid(5)) +
                       chunk("IEND", QByteArray());
        QTest::newRow("empty IDAT first")
            << signature + header(9, 6, 8, 2, false) + chunk("IDAT", QByteArray()) +
                   chunk("IDAT", stream) + chunk("IEND", QByteArray())
            << LoadOutcome::Loaded << true;
        QTest::newRow("IDAT split by another chunk")
            << withIdatLast << LoadOutcome::Unreadable << false;
    }
    {
        // Whole and sound, but over the size: refused once decoded.
        const QByteArray rows(std::size_t(9000) * (1 + 1125), '\0');
        QByteArray huge = signature + header(9000, 9000, 1, 0, false) +
                          chunk("IDAT", zlibStream(rows)) + chunk("IEND", QByteArray());
        QTest::newRow("over the largest picture") << huge << LoadOutcome::TooLarge << false;
    }
    {
        // A window of 256 bytes and a match reaching further back: left to the general road.
        QByteArray raw;
        for (int y = 0; y < 32; ++y) {
            raw += QByteArray(1, '\0');
            for (int k = 0; k < 12; ++k)
                raw += char((y * 12 + k) * 2654435761u >> 24);
        }
        raw += raw; // the second half repeats the first, 416 bytes back
        QByteArray stream = zlibStream(raw);
        stream[0] = char(0x08); // CINFO 0
        stream[1] = char(0x1d); // FCHECK so that the header stays valid
        QTest::newRow("zlib window smaller than the data")
            << signature + header(4, 64, 8, 2, false) + chunk("IDAT", stream) +
                   chunk("IEND", QByteArray())
            << LoadOutcome::Loaded << false;
    }
    QTest::newRow("not a PNG") << QByteArray("GIF89a") << LoadOutcome::Unreadable << false;
    QTest::newRow("signature only") << signature << LoadOutcome::Unreadable << false;
}

void PngRoadTest::damaged()
{
    QFETCH(QByteArray, file);
    QFETCH(LoadOutcome, general);
    QFETCH(bool, taken);
    LoadOutcome outcome = LoadOutcome::Unreadable;
    const bool took = compareRoads(file, &outcome);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(outcome, general);
    QCOMPARE(took, taken);
}

void PngRoadTest::variantOnlyWhenAsked()
{
    const QByteArray file = writePng(makeSamples(13, 5, 8, 2, 1, 3), Options());
    const Road withVariant = pngRoad(file, true);
    const Road without = pngRoad(file, false);
    QCOMPARE(without.code, 0);
    QCOMPARE(without.ml, withVariant.ml);
    QVERIFY(without.variant.isEmpty());
    QCOMPARE(withVariant.variant.size(), (13 * 5 + 7) / 8);
}

// Every allocation of the road failing in turn gives -1 with null pointers, never a crash;
// the rest succeed.
void PngRoadTest::allocationFailures()
{
    const std::vector<QByteArray> files = {
        writePng(makeSamples(13, 5, 8, 2, 1, 3), Options()),
        writePng(makeSamples(13, 5, 1, 0, 1, 4), Options()),
    };
    for (const QByteArray& file : files) {
        for (long n = 1;; ++n) {
            allocation::failAt(n);
            Image ml{}, variant{};
            const int code = encode_png(reinterpret_cast<const unsigned char*>(file.constData()),
                                        std::size_t(file.size()), &ml, &variant, nullptr);
            const long made = allocation::count();
            allocation::failAt(0);
            if (code == 0) {
                QVERIFY(n > made);
                release_image(&ml);
                release_image(&variant);
                break;
            }
            QCOMPARE(code, -1);
            QVERIFY(ml.data == nullptr && variant.data == nullptr);
        }
    }
}

QTEST_GUILESS_MAIN(PngRoadTest)
#include "tst_pngroad.moc"
