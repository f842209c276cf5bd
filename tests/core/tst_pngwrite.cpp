#include "pngwrite.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtTest>

#include <cstdint>
#include <cstring>
#include <vector>

Q_DECLARE_METATYPE(BitPlane)

namespace {

// Bits that change from pixel to pixel and row to row without a period of 8 or 32, so that
// a shifted row or a swapped byte shows.
bool patternBit(int x, int y, int seed)
{
    const unsigned v = unsigned(x * 7 + y * 13 + seed) * 2654435761u;
    return (v >> 15) & 1u;
}

// A Format_Mono picture as decode and tiles make theirs: index 0 white, index 1 black
// (swapped with invert), every bit of each byte set from the pattern, the bits beyond the
// width 0.
QImage monoPicture(int width, int height, int seed, bool invert = false)
{
    QImage image(width, height, QImage::Format_Mono);
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    image.setColorTable({invert ? black : white, invert ? white : black});
    image.fill(0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, patternBit(x, y, seed) ? 1 : 0);
    return image;
}

// The plane of a Format_Mono picture: its bytes as they are, up to the row's last byte.
BitPlane planeOf(const QImage& image)
{
    BitPlane plane(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(plane.row(y), image.constScanLine(y), std::size_t(plane.stride));
    return plane;
}

// Each pixel repeated scale x scale times, as preview --scale makes its picture.
BitPlane scaledPlane(const BitPlane& plane, int scale)
{
    BitPlane scaled(plane.width * scale, plane.height * scale);
    for (int y = 0; y < scaled.height; ++y)
        for (int x = 0; x < scaled.width; ++x)
            scaled.setBit(x, y, plane.bit(x / scale, y / scale));
    return scaled;
}

QByteArray qtPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        qWarning("QImageWriter: %s", qPrintable(writer.errorString()));
    return bytes;
}

QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), int(text.size()));
}

// The colours of a decoded picture with gray planes and a mask: the four shades and the
// transparent white of a masked pixel.
const std::uint32_t shades[] = {0xffffffffu, 0xffaaaaaau, 0xff555555u, 0xff000000u, 0x00ffffffu};

} // namespace

class TestPngWrite : public QObject
{
    Q_OBJECT

  private slots:
    // QtTest asks for 96 dpi; the program has QImage's own default, 100 dpi without a
    // screen, and so does every picture made here.
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_Use96Dpi, false); }
    void monoIsQtsBytes_data();
    void monoIsQtsBytes();
    void rgbaIsQtsBytes_data();
    void rgbaIsQtsBytes();
};

void TestPngWrite::monoIsQtsBytes_data()
{
    QTest::addColumn<QImage>("qt");
    QTest::addColumn<BitPlane>("plane");
    QTest::addColumn<bool>("invert");

    const auto add = [](const char* name, const QImage& image, bool invert = false) {
        QTest::newRow(name) << image << planeOf(image) << invert;
    };
    add("1x1", monoPicture(1, 1, 1));
    add("8x2", monoPicture(8, 2, 2));
    add("9x3", monoPicture(9, 3, 3));
    add("128x64, the screen", monoPicture(128, 64, 4));
    add("odd width 13x5", monoPicture(13, 5, 5));
    add("odd width 31x2", monoPicture(31, 2, 6));
    add("odd width 1x7", monoPicture(1, 7, 7));
    add("wide 1001x3, more than one deflate block", monoPicture(1001, 3, 8));
    add("large 640x480, IDAT in several chunks", monoPicture(640, 480, 9));
    add("inverted palette", monoPicture(17, 4, 10, true), true);

    // A tileset picture as tiles --tileset-out lays one out: 8x8 elements in a row of 5 with
    // a one-pixel border between them, on a cleared picture.
    QImage tileset(5 * 9 - 1, 8, QImage::Format_Mono);
    tileset.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    tileset.fill(0);
    for (int e = 0; e < 5; ++e)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                tileset.setPixel(e * 9 + x, y, patternBit(x, y, e) ? 1 : 0);
    for (int e = 1; e < 5; ++e)
        for (int y = 0; y < 8; ++y)
            tileset.setPixel(e * 9 - 1, y, 1);
    add("tileset picture", tileset);

    // preview --scale 3 -o: Qt scales the picture; the writer gets the scaled plane.
    const QImage small = monoPicture(11, 6, 11);
    QTest::newRow("scaled x3") << small.scaled(33, 18, Qt::IgnoreAspectRatio,
                                               Qt::FastTransformation)
                               << scaledPlane(planeOf(small), 3) << false;
}

void TestPngWrite::monoIsQtsBytes()
{
    QFETCH(QImage, qt);
    QFETCH(BitPlane, plane);
    QFETCH(bool, invert);
    QCOMPARE(qt.format(), QImage::Format_Mono);
    // The pHYs that every such file carries: QImage's default without a screen.
    QCOMPARE(qt.dotsPerMeterX(), png_dots_per_metre);
    QCOMPARE(qt.dotsPerMeterY(), png_dots_per_metre);
    const QByteArray expected = qtPng(qt);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(bytesOf(write_png(plane, invert)), expected);
}

void TestPngWrite::rgbaIsQtsBytes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<std::vector<std::uint32_t>>("argb");

    const auto picture = [](int width, int height, int colours) {
        std::vector<std::uint32_t> argb(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                argb[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                    shades[unsigned(x * 3 + y * 5 + (x * y) % 7) % unsigned(colours)];
        return argb;
    };
    QTest::newRow("1x1 transparent") << 1 << 1 << std::vector<std::uint32_t>{0x00ffffffu};
    QTest::newRow("8x2 gray and mask") << 8 << 2 << picture(8, 2, 5);
    QTest::newRow("9x3 gray and mask") << 9 << 3 << picture(9, 3, 5);
    QTest::newRow("gray without mask, all opaque") << 21 << 7 << picture(21, 7, 4);
    QTest::newRow("mask on one bit") << 16 << 16 << [] {
        std::vector<std::uint32_t> argb(256, 0xff000000u);
        for (std::size_t i = 0; i < argb.size(); i += 3)
            argb[i] = 0x00ffffffu;
        return argb;
    }();
    QTest::newRow("128x64 gray and mask, every filter") << 128 << 64 << picture(128, 64, 5);
    QTest::newRow("odd width 37x29") << 37 << 29 << picture(37, 29, 5);
}

void TestPngWrite::rgbaIsQtsBytes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(std::vector<std::uint32_t>, argb);
    // The picture as decode makes it: Format_ARGB32, the colours as they are.
    QImage qt(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(qt.scanLine(y), argb.data() + std::size_t(y) * std::size_t(width),
                    std::size_t(width) * 4);
    QCOMPARE(qt.dotsPerMeterX(), png_dots_per_metre);
    const QByteArray expected = qtPng(qt);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(bytesOf(write_png_rgba(argb, width, height)), expected);
}

QTEST_GUILESS_MAIN(TestPngWrite)
#include "tst_pngwrite.moc"
