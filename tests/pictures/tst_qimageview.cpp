// A QImage as the one-bit rules read it: every format the loaders produce gives the cells
// that QImage::pixel and convertToFormat(ARGB32) give, and the encoders make the same bytes
// from a QImage as from a picture held as those cells.

#include "qtpictures.h"

#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>
#include <QVector>
#include <QtTest>

#include <cstdint>
#include <vector>

Q_DECLARE_METATYPE(QImage)

namespace {

// Odd sizes, so that the last byte of a row is partly padding, and more rows than one band
// of the alpha conversion.
constexpr int pictureWidth = 37;
constexpr int pictureHeight = 131;

// Colours around every cut of the rules (191, 383, 575) and alpha around 128.
QImage randomPicture(quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(pictureWidth, pictureHeight, QImage::Format_ARGB32);
    const int alphas[] = {0, 127, 128, 255, 255, 255};
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x) {
            const int base = int(random.bounded(256));
            const int r = base, g = qBound(0, base + int(random.bounded(5)) - 2, 255);
            const int b = int(random.bounded(2)) ? int(random.bounded(256)) : r;
            image.setPixel(x, y, qRgba(r, g, b, alphas[random.bounded(6)]));
        }
    return image;
}

// A palette picture whose table is shorter than its indices reach, with alpha in it.
QImage indexedPicture()
{
    QRandomGenerator random(7);
    QImage image(pictureWidth, pictureHeight, QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < 200; ++i)
        table.append(qRgba(int(random.bounded(256)), int(random.bounded(256)),
                           int(random.bounded(256)), i % 3 == 0 ? 100 : 200));
    image.setColorTable(table);
    // Through the scan lines: setPixel refuses indices outside the table.
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x)
            image.scanLine(y)[x] = uchar(random.bounded(256));
    return image;
}

// A one-bit picture under a table of the given colours (one colour: index 1 outside it).
QImage monoPicture(QImage::Format format, const QVector<QRgb>& table)
{
    QRandomGenerator random(11);
    QImage image(pictureWidth, pictureHeight, format);
    image.setColorTable(table);
    // Whole random bytes, padding included: the rules must not read past the width.
    for (int y = 0; y < pictureHeight; ++y)
        for (int k = 0; k < image.bytesPerLine(); ++k)
            image.scanLine(y)[k] = uchar(random.bounded(256));
    return image;
}

// The cells as the rules read a QImage before they read views: the sum of QImage::pixel,
// and alpha after converting to ARGB32.
std::vector<std::uint16_t> pixelCells(const QImage& image)
{
    // QImage::pixel warns for each index outside the table, which these pictures hold.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<std::uint16_t> cells;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = image.pixel(x, y);
            const bool opaque = !image.hasAlphaChannel() || qAlpha(argb.pixel(x, y)) >= 128;
            cells.push_back(std::uint16_t(qRed(rgb) + qGreen(rgb) + qBlue(rgb) +
                                          (opaque ? picture_opaque : 0)));
        }
    qInstallMessageHandler(previous);
    return cells;
}

Picture cellsOf(const PictureView& view)
{
    Picture picture;
    picture.width = view.width();
    picture.height = view.height();
    picture.hasAlpha = view.hasAlpha();
    picture.cells.resize(std::size_t(picture.width) * std::size_t(picture.height));
    for (int y = 0; y < picture.height; ++y)
        view.cells(y, picture.cells.data() + std::size_t(y) * std::size_t(picture.width));
    return picture;
}

QByteArray bytesOf(const Image& image)
{
    return QByteArray(reinterpret_cast<const char*>(image.data), image.size);
}

QByteArray bytesOf(const Set& set)
{
    QByteArray bytes;
    for (int i = 0; i < set.count; ++i)
        bytes.append(reinterpret_cast<const char*>(set.elements[i]), set.size);
    return bytes;
}

QByteArray bytesOf(const BitPlane& plane)
{
    return QByteArray(reinterpret_cast<const char*>(plane.bits.data()), int(plane.bits.size()));
}

} // namespace

class QImageViewTest : public QObject
{
    Q_OBJECT

  private slots:
    void cellsAreThePixelsReading_data();
    void cellsAreThePixelsReading();
    void encodersGiveTheSameBytes_data() { cellsAreThePixelsReading_data(); }
    void encodersGiveTheSameBytes();
};

void QImageViewTest::cellsAreThePixelsReading_data()
{
    QTest::addColumn<QImage>("image");
    const QImage argb = randomPicture(3);
    const struct
    {
        const char* name;
        QImage::Format format;
    } converted[] = {
        {"Grayscale8", QImage::Format_Grayscale8},
        {"Grayscale16", QImage::Format_Grayscale16},
        {"RGB32", QImage::Format_RGB32},
        {"ARGB32", QImage::Format_ARGB32},
        {"ARGB32_Premultiplied", QImage::Format_ARGB32_Premultiplied},
        {"RGB888", QImage::Format_RGB888},
        {"BGR888", QImage::Format_BGR888},
        {"RGBX8888", QImage::Format_RGBX8888},
        {"RGBA8888", QImage::Format_RGBA8888},
        {"RGBA8888_Premultiplied", QImage::Format_RGBA8888_Premultiplied},
        {"RGBA64", QImage::Format_RGBA64},
        {"RGBA64_Premultiplied", QImage::Format_RGBA64_Premultiplied},
        {"RGBX64", QImage::Format_RGBX64},
        {"RGB16", QImage::Format_RGB16},
        {"ARGB4444_Premultiplied", QImage::Format_ARGB4444_Premultiplied},
        {"A2RGB30_Premultiplied", QImage::Format_A2RGB30_Premultiplied},
        {"Alpha8", QImage::Format_Alpha8},
    };
    for (const auto& row : converted)
        QTest::newRow(row.name) << argb.convertToFormat(row.format);
    QTest::newRow("Indexed8, short table with alpha") << indexedPicture();
    QTest::newRow("Indexed8, from colours")
        << argb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const QVector<QRgb> grays = {qRgb(128, 128, 127), qRgba(128, 128, 128, 127)};
    QTest::newRow("Mono") << monoPicture(QImage::Format_Mono, grays);
    QTest::newRow("MonoLSB") << monoPicture(QImage::Format_MonoLSB, grays);
    QTest::newRow("Mono, one colour") << monoPicture(QImage::Format_Mono, {qRgb(255, 255, 255)});
    QTest::newRow("Mono, black and white")
        << monoPicture(QImage::Format_Mono, {qRgb(255, 255, 255), qRgb(0, 0, 0)});
}

void QImageViewTest::cellsAreThePixelsReading()
{
    QFETCH(QImage, image);
    const QImageView view(image);
    QCOMPARE(view.width(), image.width());
    QCOMPARE(view.height(), image.height());
    QCOMPARE(view.hasAlpha(), image.hasAlphaChannel());
    QCOMPARE(cellsOf(view).cells, pixelCells(image));

    // The fast rows say what the cells say, on both sides of every threshold.
    const Picture picture = cellsOf(view);
    const PictureCells cells(picture);
    const int stride = (image.width() + 7) / 8;
    for (int threshold : {-1, 0, 190, 383, 384, 575, 765}) {
        QByteArray fast(image.height() * stride, '\x5a');
        QVERIFY(
            view.thresholdRows(threshold, reinterpret_cast<unsigned char*>(fast.data()), stride));
        QByteArray slow(image.height() * stride, '\xa5');
        threshold_rows(cells, threshold, reinterpret_cast<unsigned char*>(slow.data()), stride);
        QVERIFY2(fast == slow, qPrintable(QStringLiteral("threshold %1").arg(threshold)));
    }
}

void QImageViewTest::encodersGiveTheSameBytes()
{
    QFETCH(QImage, image);
    const Picture picture = cellsOf(QImageView(image));
    const PictureCells cells(picture);

    OwnedRecord<Image> ml, variant, cellsMl, cellsVariant;
    QCOMPARE(encode_image(image, &ml, &variant), 0);
    QCOMPARE(encode_image(cells, &cellsMl, &cellsVariant), 0);
    QCOMPARE(bytesOf(ml), bytesOf(cellsMl));
    QCOMPARE(bytesOf(variant), bytesOf(cellsVariant));

    for (BorderKind borders : {NoBorders, Separation, FullBorders}) {
        OwnedRecord<Set> set, setVariant, cellsSet, cellsSetVariant;
        QCOMPARE(encode_set(image, 5, 3, borders, &set, &setVariant), 0);
        QCOMPARE(encode_set(cells, 5, 3, borders, &cellsSet, &cellsSetVariant), 0);
        QCOMPARE(bytesOf(set), bytesOf(cellsSet));
        QCOMPARE(bytesOf(setVariant), bytesOf(cellsSetVariant));
        if (borders != NoBorders)
            continue;
        OwnedRecord<Map> map, cellsMap;
        QCOMPARE(encode_map(image, &set, &map), encode_map(cells, &set, &cellsMap));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(map.data), map.count),
                 QByteArray(reinterpret_cast<const char*>(cellsMap.data), cellsMap.count));
    }

    for (Dither dither :
         {Dither::None, Dither::FloydSteinberg, Dither::Atkinson, Dither::Bayer4, Dither::Bayer8}) {
        OneBitRules rules;
        rules.dither = dither;
        rules.threshold = 300;
        rules.invert = dither == Dither::Atkinson;
        rules.transparentClear = true;
        QCOMPARE(bytesOf(one_bit_plane(image, rules)), bytesOf(one_bit_plane(cells, rules)));
    }
    for (MaskPolarity polarity : {MaskPolarity::And, MaskPolarity::Opaque})
        QCOMPARE(bytesOf(mask_plane(image, polarity)), bytesOf(mask_plane(cells, polarity)));
    for (bool invert : {false, true}) {
        const GrayPlanes planes = gray_planes(image, invert, true);
        const GrayPlanes cellPlanes = gray_planes(cells, invert, true);
        QCOMPARE(bytesOf(planes.dark), bytesOf(cellPlanes.dark));
        QCOMPARE(bytesOf(planes.light), bytesOf(cellPlanes.light));
    }

    PictureRules rules;
    rules.mask = true;
    rules.dither = Dither::FloydSteinberg;
    const TunedImage tuned = tuned_image(image, rules);
    const TunedImage tunedCells = tuned_image(cells, rules);
    QCOMPARE(tuned.ml, tunedCells.ml);
    QCOMPARE(tuned.mask, tunedCells.mask);

    OwnedRecord<Set> tiles, cellsTiles;
    OwnedRecord<CellMatches> matches, cellsMatches;
    QCOMPARE(tiles_from_level(image, 4, 4, true, &tiles, &matches), 0);
    QCOMPARE(tiles_from_level(cells, 4, 4, true, &cellsTiles, &cellsMatches), 0);
    QCOMPARE(bytesOf(tiles), bytesOf(cellsTiles));
    QCOMPARE(std::vector<int>(matches.indices, matches.indices + matches.count),
             std::vector<int>(cellsMatches.indices, cellsMatches.indices + cellsMatches.count));
}

QTEST_GUILESS_MAIN(QImageViewTest)
#include "tst_qimageview.moc"
