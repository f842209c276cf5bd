/*
 * Checks how pictures are reduced to bit planes: one plane by threshold or dithering, a mask from
 * alpha, and a pair of planes for four gray shades. Small pictures are built from text rows, flat
 * colours or a seeded ramp, passed through one_bit_plane, mask_plane or gray_planes, and read back
 * as rows of '#' for a set bit and '.' for a clear one. Where the default rule applies, the
 * plane's bytes are also held against what encode_image produces, so the two ways of making bits
 * cannot drift apart. The tests share no state beyond the helpers and one table of dithers that
 * several data functions reuse.
 */
#include "TestPictures.h"
#include "encoding.h"
#include "pixels.h"
#include "qtpictures.h"

#include <QImage>
#include <QStringList>
#include <QtTest>

#include <vector>

// QTest stores table values by meta-type; these declarations let addColumn and QFETCH carry the
// enums.
Q_DECLARE_METATYPE(QImage::Format)
Q_DECLARE_METATYPE(Dither)
Q_DECLARE_METATYPE(MaskPolarity)

namespace {

// A w x h picture of one colour.
QImage flat(int w, int h, QRgb colour)
{
    // RGB32 has no alpha channel, which the mask tests rely on when they expect a flat picture to
    // be opaque throughout.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The reference bits for a picture, taken from encode_image. A failed encoding gives an empty
// vector, which then fails the comparison with a plane that holds bytes.
std::vector<unsigned char> mlBytes(const QImage& image)
{
    OwnedRecord<Image> ml, variant;
    if (encode_image(image, &ml, &variant) != 0)
        return {};
    // Copied out because ml is a local record and its data must not be used after the return.
    return std::vector<unsigned char>(ml.data, ml.data + ml.size);
}

QStringList repeated(int n, const QString& row)
{
    QStringList rows;
    for (int i = 0; i < n; ++i)
        rows << row;
    return rows;
}

// Changes the dither and leaves the other rules at their defaults, so a caller can adjust
// threshold, invert or transparentClear on the result.
OneBitRules dithered(Dither dither)
{
    OneBitRules rules;
    rules.dither = dither;
    return rules;
}

// A left-to-right gray ramp with a little noise, as a photo would have.
QImage ramp(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The fixed seed makes each call with the same size return the same picture, so dark counts
    // can be compared between runs and between calls.
    QRandomGenerator random(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pure black and white at the ends.
            const int noise = x == 0 || x == w - 1 ? 0 : int(random.bounded(9)) - 4;
            // Noise lies in -4..4 and the clamp keeps the sum a valid channel value. With w = 67,
            // x = 33 gives 33 * 255 / 66 = 127 before noise. The qMax avoids a division by zero
            // for a picture one pixel wide.
            const int v = qBound(0, x * 255 / qMax(1, w - 1) + noise, 255);
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

} // namespace

// QTest finds the private slots through the meta-object and, before a test, calls the slot of the
// same name ending in _data. The test then runs once for each row of that table, so a new row
// needs no change to the test body.
class TestPixels : public QObject
{
    Q_OBJECT

  private slots:
    void defaultRuleGivesEncodeImageBits_data();
    void defaultRuleGivesEncodeImageBits();
    void thresholdMovesLastDarkSum_data();
    void thresholdMovesLastDarkSum();
    void invertSwapsDarkAndLight();
    void ditheringWorkedExamples_data();
    void ditheringWorkedExamples();
    void ditheringKeepsFlatBlackAndWhite_data();
    void ditheringKeepsFlatBlackAndWhite();
    void ditheringIsDeterministicAndFormatBlind_data();
    void ditheringIsDeterministicAndFormatBlind();
    void ditheringFollowsThreshold_data();
    void ditheringFollowsThreshold();
    void maskFollowsAlpha_data();
    void maskFollowsAlpha();
    void transparentPixelsAreClearInSprite_data();
    void transparentPixelsAreClearInSprite();
    void grayGivesFourShades();
    void grayDarkPlaneIsDefaultPicture_data();
    void grayDarkPlaneIsDefaultPicture();
    void grayInvertSwapsShades();
};

void TestPixels::defaultRuleGivesEncodeImageBits_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<int>("width");
    const QImage::Format formats[] = {
        QImage::Format_Mono,   QImage::Format_MonoLSB,     QImage::Format_Indexed8,
        QImage::Format_RGB32,  QImage::Format_ARGB32,      QImage::Format_ARGB32_Premultiplied,
        QImage::Format_RGB888, QImage::Format_RGBA8888,    QImage::Format_Grayscale8,
        QImage::Format_RGB16,  QImage::Format_Grayscale16, QImage::Format_BGR888};
    // Width 1 leaves most of a byte unused, while 9 and 17 put a single pixel into a second and
    // third byte, where mistakes in packing or padding show.
    for (QImage::Format format : formats)
        for (int width : {1, 9, 17})
            QTest::addRow("format %d, width %d", int(format), width) << format << width;
}

void TestPixels::defaultRuleGivesEncodeImageBits()
{
    QFETCH(QImage::Format, format);
    QFETCH(int, width);
    // The last argument depends on both width and format, so rows get different pictures yet
    // repeat on the next run: width 9 in RGB32, whose enum value is 4, uses 9 * 31 + 4 = 283.
    const QImage image =
        randomPicture(width, 5, quint32(width * 31 + format)).convertToFormat(format);
    const BitPlane plane = one_bit_plane(image);
    QCOMPARE(plane.width, width);
    QCOMPARE(plane.height, 5);
    // Whole byte vectors are compared, so the unused bits at the end of a row must agree too, not
    // just the visible pixels.
    QCOMPARE(plane.bits, mlBytes(image));
}

// A pixel is dark when red + green + blue is at most the threshold. The rows sit on both sides of
// that edge, and at the limits: -1 makes even black light, and 765 makes even white dark.
void TestPixels::thresholdMovesLastDarkSum_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("dark");
    QTest::newRow("sum 300 at 300") << qRgb(100, 100, 100) << 300 << true;
    QTest::newRow("sum 300 at 299") << qRgb(100, 100, 100) << 299 << false;
    QTest::newRow("black at 0") << qRgb(0, 0, 0) << 0 << true;
    QTest::newRow("sum 1 at 0") << qRgb(1, 0, 0) << 0 << false;
    QTest::newRow("white at 765") << qRgb(255, 255, 255) << 765 << true;
    QTest::newRow("white at 764") << qRgb(255, 255, 255) << 764 << false;
    QTest::newRow("black below 0") << qRgb(0, 0, 0) << -1 << false;
    QTest::newRow("sum 384 at 383") << qRgb(128, 128, 128) << 383 << false;
    QTest::newRow("sum 383 at 383") << qRgb(127, 128, 128) << 383 << true;
}

void TestPixels::thresholdMovesLastDarkSum()
{
    QFETCH(QRgb, colour);
    QFETCH(int, threshold);
    QFETCH(bool, dark);
    OneBitRules rules;
    rules.threshold = threshold;
    // Both the scan-line reading and the one-bit table of a two-colour picture.
    QImage mono(3, 2, QImage::Format_Mono);
    // Index 0 carries the colour under test and fill(0) points each pixel at it. The white entry
    // is there to make a two-colour table and is not used by a pixel.
    mono.setColorTable({colour, qRgb(255, 255, 255)});
    mono.fill(0);
    for (const QImage& image : {flat(3, 2, colour), mono}) {
        const BitPlane plane = one_bit_plane(image, rules);
        QCOMPARE(rowsOf(plane), repeated(2, QString(3, QLatin1Char(dark ? '#' : '.'))));
    }
}

void TestPixels::invertSwapsDarkAndLight()
{
    // Nine columns push one pixel into a second byte. That pixel is the byte's top bit, so the
    // mask 0x7f below selects the seven padding bits, which inverting whole bytes would wrongly
    // set.
    const QImage image = pictureFromRows({"#.#######", "..##.....", "#.......#"});
    OneBitRules rules;
    rules.invert = true;
    const BitPlane plane = one_bit_plane(image, rules);
    QCOMPARE(rowsOf(plane), QStringList({".#.......", "##..#####", ".#######."}));
    // The bits beyond the right edge stay 0.
    QCOMPARE(int(plane.row(0)[1] & 0x7f), 0);
}

// Each expectation was worked out by hand from the rules in pixels.h: errors in 16ths, a
// value of sum + round(error / 16), dark when the value is at most 383.
void TestPixels::ditheringWorkedExamples_data()
{
    // Flat pictures make the pattern come from the dither rule alone. In the Bayer rows the sum
    // falls between two neighbouring entries: for 190, m = 3 gives 7 * 765 / 32 = 167 and stays
    // light, m = 4 gives 215 and goes dark. The ninth column of the 8 x 8 case checks that the
    // matrix repeats.
    QTest::addColumn<Dither>("dither");
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QStringList>("expected");

    // A flat gray of 383. Floyd-Steinberg: (0,0) 383 dark, error 383: 7/16 right;
    // (1,0) 383 + 168 = 551 light; (2,0) 383 - 94 = 289 dark; (3,0) 383 + 126 = 509 light.
    // The row below gathers 1273, 180, 463, -991 16ths and goes light, dark, light, dark.
    QTest::newRow("floyd-steinberg, flat 383")
        << Dither::FloydSteinberg << flat(4, 2, qRgb(127, 128, 128))
        << QStringList({"#.#.", ".#.#"});
    // Atkinson: (0,0) dark, 1/8 of 383 to (1,0) and (2,0); (1,0) 383 + 48 light, error
    // -334; (2,0) 383 + 6 light, error -376; (3,0) 383 - 89 = 294 dark.
    QTest::newRow("atkinson, flat 383")
        << Dither::Atkinson << flat(4, 1, qRgb(127, 128, 128)) << QStringList({"#..#"});
    // Bayer 4 x 4, flat 190: dark where (2m + 1) x 765 / 32 >= 190, that is for m >= 4; the
    // entries 0, 1, 2, 3 stand at (0,0), (2,2), (2,0), (0,2).
    QTest::newRow("bayer4, flat 190") << Dither::Bayer4 << flat(4, 4, qRgb(63, 63, 64))
                                      << QStringList({".#.#", "####", ".#.#", "####"});
    // Bayer 4 x 4, flat 383: dark where m >= 8, a checkerboard.
    QTest::newRow("bayer4, flat 383") << Dither::Bayer4 << flat(4, 4, qRgb(127, 128, 128))
                                      << QStringList({".#.#", "#.#.", ".#.#", "#.#."});
    // Bayer 8 x 8, flat 47: dark where (2m + 1) x 765 / 128 >= 47, m >= 4; the entries
    // 0, 1, 2, 3 stand at (0,0), (4,4), (4,0), (0,4).
    QTest::newRow("bayer8, flat 47")
        << Dither::Bayer8 << flat(9, 8, qRgb(15, 16, 16))
        << QStringList({".###.###.", "#########", "#########", "#########", ".###.###.",
                        "#########", "#########", "#########"});
}

void TestPixels::ditheringWorkedExamples()
{
    QFETCH(Dither, dither);
    QFETCH(QImage, picture);
    QFETCH(QStringList, expected);
    QCOMPARE(rowsOf(one_bit_plane(picture, dithered(dither))), expected);
}

// This table is also filled in by two other data functions, so a dither added here is run by their
// tests as well.
void TestPixels::ditheringKeepsFlatBlackAndWhite_data()
{
    QTest::addColumn<Dither>("dither");
    QTest::newRow("floyd-steinberg") << Dither::FloydSteinberg;
    QTest::newRow("atkinson") << Dither::Atkinson;
    QTest::newRow("bayer4") << Dither::Bayer4;
    QTest::newRow("bayer8") << Dither::Bayer8;
}

// Pure black and white must come out without speckles. Under error diffusion they leave an error
// of 0, so nothing spreads. Under Bayer the highest limits, 31 * 765 / 32 = 741 and 127 * 765 /
// 128 = 759, stay below white's 765, and the lowest stay above 0. At 11 x 9 the picture is larger
// than the 8 x 8 matrix both ways.
void TestPixels::ditheringKeepsFlatBlackAndWhite()
{
    QFETCH(Dither, dither);
    QCOMPARE(rowsOf(one_bit_plane(flat(11, 9, qRgb(0, 0, 0)), dithered(dither))),
             repeated(9, QString(11, QLatin1Char('#'))));
    QCOMPARE(rowsOf(one_bit_plane(flat(11, 9, qRgb(255, 255, 255)), dithered(dither))),
             repeated(9, QString(11, QLatin1Char('.'))));
}

void TestPixels::ditheringIsDeterministicAndFormatBlind_data()
{
    ditheringKeepsFlatBlackAndWhite_data();
}

void TestPixels::ditheringIsDeterministicAndFormatBlind()
{
    QFETCH(Dither, dither);
    const QImage picture = ramp(67, 23);
    const BitPlane first = one_bit_plane(picture, dithered(dither));
    QCOMPARE(one_bit_plane(picture, dithered(dither)), first);
    // The same sums in other formats give the same bits.
    QCOMPARE(one_bit_plane(picture.convertToFormat(QImage::Format_RGB888), dithered(dither)),
             first);
    // Gray8 keeps the sums because the ramp's pixels have equal red, green and blue; a coloured
    // picture would not survive this conversion unchanged.
    QCOMPARE(one_bit_plane(picture.convertToFormat(QImage::Format_Grayscale8), dithered(dither)),
             first);
    // A ramp from black to white is dark on its left and light on its right, and roughly
    // half dark overall.
    int darkCount = 0;
    for (int y = 0; y < first.height; ++y) {
        // The ramp has exact black and white in its end columns, so these checks show that errors
        // spread from noisy neighbours do not flip them.
        QVERIFY(first.bit(0, y));
        QVERIFY(!first.bit(first.width - 1, y));
        for (int x = 0; x < first.width; ++x)
            darkCount += first.bit(x, y) ? 1 : 0;
    }
    // There are 67 * 23 = 1541 pixels, so the count must differ from 770 by less than 154, that is
    // lie in 617..923. The bound is loose because noise and the dithers shift the count a little.
    QVERIFY2(qAbs(darkCount - 67 * 23 / 2) < 67 * 23 / 10, qPrintable(QString::number(darkCount)));
}

void TestPixels::ditheringFollowsThreshold_data()
{
    ditheringKeepsFlatBlackAndWhite_data();
}

void TestPixels::ditheringFollowsThreshold()
{
    QFETCH(Dither, dither);
    // A higher threshold makes more pixels dark on the same picture.
    const QImage picture = ramp(64, 16);
    // The two thresholds lie on either side of the default 383. The comparisons below are strict,
    // so a dither that ignored the threshold would give equal counts and fail.
    OneBitRules low = dithered(dither), high = dithered(dither);
    low.threshold = 200;
    high.threshold = 560;
    const auto countDark = [](const BitPlane& plane) {
        int n = 0;
        for (int y = 0; y < plane.height; ++y)
            for (int x = 0; x < plane.width; ++x)
                n += plane.bit(x, y) ? 1 : 0;
        return n;
    };
    const int atLow = countDark(one_bit_plane(picture, low));
    const int atDefault = countDark(one_bit_plane(picture, dithered(dither)));
    const int atHigh = countDark(one_bit_plane(picture, high));
    QVERIFY2(atLow < atDefault && atDefault < atHigh,
             qPrintable(QStringLiteral("%1 %2 %3").arg(atLow).arg(atDefault).arg(atHigh)));
}

void TestPixels::maskFollowsAlpha_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<MaskPolarity>("polarity");
    QTest::addColumn<QStringList>("expected");
    // Eight by two, transparent except four opaque black pixels.
    const QImage sprite = pictureFromRows({"--##----", "+-#-#---"});
    // The two polarities are complements: And sets the bits of transparent pixels, Opaque those of
    // opaque ones. The '+' is transparent although its colour is black, so a mask made from colour
    // would get it wrong.
    QTest::newRow("and") << sprite << MaskPolarity::And << QStringList({"##..####", "##.#.###"});
    QTest::newRow("opaque") << sprite << MaskPolarity::Opaque
                            << QStringList({"..##....", "..#.#..."});
    // Alpha 128 is the first value that counts as opaque. The red pixel with alpha 0 and the
    // opaque white one show that colour plays no part.
    QImage edges(4, 1, QImage::Format_ARGB32);
    edges.setPixel(0, 0, qRgba(0, 0, 0, 127));
    edges.setPixel(1, 0, qRgba(0, 0, 0, 128));
    edges.setPixel(2, 0, qRgba(255, 0, 0, 0));
    edges.setPixel(3, 0, qRgba(255, 255, 255, 255));
    QTest::newRow("alpha 127 and 128") << edges << MaskPolarity::Opaque << QStringList({".#.#"});
    // Premultiplying wipes the colour of the pixel with alpha 0 but keeps the alpha values, so the
    // mask must not change.
    QTest::newRow("premultiplied") << edges.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                   << MaskPolarity::Opaque << QStringList({".#.#"});
    // Here the transparency sits in the colour table instead of the pixels, so the mask has to
    // look up each index.
    QTest::newRow("indexed with a transparent entry")
        << sprite.convertToFormat(QImage::Format_Indexed8) << MaskPolarity::Opaque
        << QStringList({"..##....", "..#.#..."});
    QTest::newRow("no alpha channel is opaque")
        << flat(3, 2, qRgb(0, 0, 0)) << MaskPolarity::Opaque << QStringList({"###", "###"});
    QTest::newRow("no alpha channel, and")
        << flat(3, 2, qRgb(0, 0, 0)) << MaskPolarity::And << QStringList({"...", "..."});
}

void TestPixels::maskFollowsAlpha()
{
    QFETCH(QImage, picture);
    QFETCH(MaskPolarity, polarity);
    QFETCH(QStringList, expected);
    QCOMPARE(rowsOf(mask_plane(picture, polarity)), expected);
}

void TestPixels::transparentPixelsAreClearInSprite_data()
{
    QTest::addColumn<Dither>("dither");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<QStringList>("expected");
    // Transparent black (+) would be dark by its colour alone.
    QTest::newRow("threshold") << Dither::None << false << QStringList({"..#..#..", "..#....."});
    // Clearing wins over inversion: the '-' pixels are light by colour and would turn dark when
    // inverted, yet just the two opaque light pixels are set.
    QTest::newRow("inverted") << Dither::None << true << QStringList({"...#....", "....#..."});
    QTest::newRow("floyd-steinberg")
        << Dither::FloydSteinberg << false << QStringList({"..#..#..", "..#....."});
    QTest::newRow("bayer8") << Dither::Bayer8 << false << QStringList({"..#..#..", "..#....."});
}

void TestPixels::transparentPixelsAreClearInSprite()
{
    QFETCH(Dither, dither);
    QFETCH(bool, invert);
    QFETCH(QStringList, expected);
    // Holds opaque and transparent pixels of both dark and light colour, so that the effect of
    // alpha can be told from that of colour.
    const QImage sprite = pictureFromRows({"++#.+#++", "+-#-.---"});
    // Without the rule the transparent black pixels count as dark, as the window has it.
    QCOMPARE(rowsOf(one_bit_plane(sprite)), QStringList({"###.####", "#.#....."}));
    OneBitRules rules = dithered(dither);
    rules.invert = invert;
    rules.transparentClear = true;
    QCOMPARE(rowsOf(one_bit_plane(sprite, rules)), expected);
}

// The dark plane splits the sums at 383 and the light plane splits each half again, so two bits
// name a shade: both set is black (0), dark alone is 1, light alone is 2, neither is white (3).
// The colours stand on each side of the three boundaries.
void TestPixels::grayGivesFourShades()
{
    // The sums 0, 191, 192, 383, 384, 575, 576, 765 and 90: black, black, dark gray, dark
    // gray, light gray, light gray, white, white, black.
    const QRgb colours[] = {qRgb(0, 0, 0),       qRgb(63, 64, 64),    qRgb(64, 64, 64),
                            qRgb(127, 128, 128), qRgb(128, 128, 128), qRgb(191, 192, 192),
                            qRgb(192, 192, 192), qRgb(255, 255, 255), qRgb(90, 0, 0)};
    QImage image(9, 1, QImage::Format_RGB32);
    for (int x = 0; x < 9; ++x)
        image.setPixel(x, 0, colours[x]);
    const GrayPlanes planes = gray_planes(image);
    QCOMPARE(rowsOf(planes.dark), QStringList({"####....#"}));
    QCOMPARE(rowsOf(planes.light), QStringList({"##..##..#"}));
    const int shades[] = {0, 0, 1, 1, 2, 2, 3, 3, 0};
    // The light bit is the first argument. At x = 2 light is 0 and dark is 1, giving shade 1; with
    // the arguments swapped it would read as 2.
    for (int x = 0; x < 9; ++x)
        QCOMPARE(gray_shade(planes.light.bit(x, 0), planes.dark.bit(x, 0)), shades[x]);
}

void TestPixels::grayDarkPlaneIsDefaultPicture_data()
{
    QTest::addColumn<int>("width");
    // The widths fall just below, on and just above whole bytes, where the handling of the last
    // byte changes.
    for (int width : {1, 7, 8, 9, 15, 16, 17, 127})
        QTest::addRow("width %d", width) << width;
}

void TestPixels::grayDarkPlaneIsDefaultPicture()
{
    QFETCH(int, width);
    const QImage image = randomPicture(width, 6, quint32(width));
    const GrayPlanes planes = gray_planes(image);
    // Ties the dark plane to encode_image's bytes, and the next line to the default one-bit plane,
    // so a viewer of the dark plane alone sees the ordinary picture.
    QCOMPARE(planes.dark.bits, mlBytes(image));
    QCOMPARE(planes.dark, one_bit_plane(image));
}

void TestPixels::grayInvertSwapsShades()
{
    const QImage image = pictureFromRows({"#12.", "-..#"});
    // With both flags on, opaque shade s becomes 3 - s, which amounts to flipping both bits: '1'
    // goes from dark 1, light 0 to dark 0, light 1. The transparent pixel stays clear in both
    // planes, where inversion alone would have made it black.
    const GrayPlanes planes = gray_planes(image, true, true);
    // Black becomes white, dark gray light gray, and the other way round; the transparent
    // pixel is clear in both planes.
    QCOMPARE(rowsOf(planes.dark), QStringList({"..##", ".##."}));
    QCOMPARE(rowsOf(planes.light), QStringList({".#.#", ".##."}));
}

// Runs without a GUI application, which QImage does not need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPixels)
#include "tst_pixels.moc"
