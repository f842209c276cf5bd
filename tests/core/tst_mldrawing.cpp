// Masks as drawing code reads them. MonochromeLib's routines AND the mask and OR the sprite
// into the screen a whole byte (or, for ML_bmp_16_*, a whole word) at a time, padding bits
// included; the references here do the same on a 128 x 64 screen at any x and y, clipped
// to its edges, and the composite must keep the background wherever the sprite is
// transparent or absent. The xbm and pages layouts get the same drawing on a screen of
// their own byte order.
#include "TestPictures.h"
#include "encoding.h"
#include "layouts.h"
#include "pixels.h"
#include "qttext.h"
#include "tuning.h"
#include "qtpictures.h"
#include "tuning.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QVector>
#include <QtTest>

#include <cstdint>
#include <vector>

Q_DECLARE_METATYPE(Layout)
Q_DECLARE_METATYPE(MaskPolarity)

namespace {

constexpr int screenWidth = 128;
constexpr int screenHeight = 64;

enum class Op
{
    And,
    Or,
};

// A 128 x 64 one-bit screen of 1024 bytes in one of three byte orders: rows of 16 bytes
// with the leftmost pixel in bit 7 (MonochromeLib's video memory) or in bit 0 (an XBM
// frame buffer), or 8 pages of 128 column bytes with the top row in bit 0 (SSD1306).
struct Screen
{
    Layout order = Layout::Ml;
    std::vector<unsigned char> bytes = std::vector<unsigned char>(1024, 0);

    bool pixel(int x, int y) const
    {
        switch (order) {
        case Layout::Xbm:
            return (bytes[std::size_t(y * 16 + x / 8)] >> (x % 8)) & 1;
        case Layout::Pages:
            return (bytes[std::size_t(y / 8 * screenWidth + x)] >> (y % 8)) & 1;
        default:
            return (bytes[std::size_t(y * 16 + x / 8)] >> (7 - x % 8)) & 1;
        }
    }

    // Applies a window of bits to the screen's byte at index, if it is on the screen: AND
    // keeps only the set bits, OR sets them.
    void apply(int index, int limit, unsigned value, Op op)
    {
        if (index < 0 || index >= limit)
            return;
        unsigned char& byte = bytes[std::size_t(index)];
        byte = op == Op::And ? (byte & value) : (byte | value);
    }
};

// Draws rows of whole units (units bytes each, the high byte first: 1 for ml, 2 for ML's
// 16-bit words) at any x as ML does: each unit is shifted to x in a window one byte wider
// than the unit, ones shifted in around it for AND, and each byte of the window is ANDed
// or ORed into the screen byte under it. Bytes off the screen are skipped.
void drawMlUnits(Screen& screen, const unsigned char* data, int unitsPerRow, int units, int x,
                 int y, int height, Op op)
{
    const int rowBytes = unitsPerRow * units;
    const int bits = 8 * units + 8;
    const std::uint32_t window = (std::uint32_t(1) << bits) - 1;
    const int shift = 8 - (x & 7); // x & 7 and x >> 3 are right for a negative x too
    for (int r = 0; r < height; ++r) {
        const int sy = y + r;
        if (sy < 0 || sy >= screenHeight)
            continue;
        const unsigned char* row = data + std::size_t(r) * std::size_t(rowBytes);
        for (int u = 0; u < unitsPerRow; ++u) {
            std::uint32_t unit = 0;
            for (int b = 0; b < units; ++b)
                unit = unit << 8 | row[u * units + b];
            const std::uint32_t full = (std::uint32_t(1) << (8 * units)) - 1;
            const std::uint32_t line =
                op == Op::And ? (~((~unit & full) << shift) & window) : (unit << shift);
            const int column = (x >> 3) + u * units; // the screen byte of the window's top byte
            for (int b = 0; b <= units; ++b) {
                const int at = column + b;
                if (at >= 0 && at < 16)
                    screen.apply(sy * 16 + at, 1024, (line >> (bits - 8 - 8 * b)) & 0xff, op);
            }
        }
    }
}

// The same for rows of bytes whose leftmost pixel is bit 0: a byte shifted left by x & 7
// spans the screen byte at x >> 3 (its low bits) and the next.
void drawXbm(Screen& screen, const unsigned char* data, int width, int height, int x, int y, Op op)
{
    const int stride = (width + 7) / 8;
    const int shift = x & 7;
    for (int r = 0; r < height; ++r) {
        const int sy = y + r;
        if (sy < 0 || sy >= screenHeight)
            continue;
        for (int k = 0; k < stride; ++k) {
            const unsigned byte = data[std::size_t(r) * std::size_t(stride) + std::size_t(k)];
            const unsigned line =
                op == Op::And ? (~((~byte & 0xffu) << shift) & 0xffffu) : (byte << shift);
            for (int b = 0; b < 2; ++b) {
                const int at = (x >> 3) + k + b;
                if (at >= 0 && at < 16)
                    screen.apply(sy * 16 + at, 1024, (line >> (8 * b)) & 0xff, op);
            }
        }
    }
}

// Pages of column bytes at any y: a byte shifted left by y & 7 spans the screen page at
// y >> 3 (its low bits, the upper rows) and the page below.
void drawPages(Screen& screen, const unsigned char* data, int width, int height, int x, int y,
               Op op)
{
    const int pages = (height + 7) / 8;
    const int shift = y & 7;
    for (int p = 0; p < pages; ++p)
        for (int c = 0; c < width; ++c) {
            const int sx = x + c;
            if (sx < 0 || sx >= screenWidth)
                continue;
            const unsigned byte = data[std::size_t(p) * std::size_t(width) + std::size_t(c)];
            const unsigned line =
                op == Op::And ? (~((~byte & 0xffu) << shift) & 0xffffu) : (byte << shift);
            for (int b = 0; b < 2; ++b) {
                const int page = (y >> 3) + p + b;
                if (page >= 0 && page < 8)
                    screen.apply(page * screenWidth + sx, 1024, (line >> (8 * b)) & 0xff, op);
            }
        }
}

// Draws the bytes of a W x H picture in the layout as that layout's drawing code would.
void draw(Screen& screen, const std::vector<unsigned char>& bytes, Layout layout, int width,
          int height, int x, int y, Op op)
{
    switch (layout) {
    case Layout::Ml:
        drawMlUnits(screen, bytes.data(), (width + 7) / 8, 1, x, y, height, op);
        break;
    case Layout::Ml16:
        drawMlUnits(screen, bytes.data(), (width + 15) / 16, 2, x, y, height, op);
        break;
    case Layout::Xbm:
        drawXbm(screen, bytes.data(), width, height, x, y, op);
        break;
    case Layout::Pages:
        drawPages(screen, bytes.data(), width, height, x, y, op);
        break;
    case Layout::Variant:
        QFAIL("no drawing code reads the variant layout a byte at a time");
    }
}

// A sprite of random dark, light and transparent pixels, each kind common.
QImage randomSprite(int width, int height, QRandomGenerator& random)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const quint32 v = random.bounded(4);
            image.setPixel(x, y,
                           v == 0   ? qRgb(0, 0, 0)
                           : v == 1 ? qRgb(255, 255, 255)
                           : v == 2 ? qRgba(0, 0, 0, 0)
                                    : qRgba(255, 255, 255, 0));
        }
    return image;
}

// The pixels of the screen that differ from the background with the sprite composed on
// it at (x, y): an opaque pixel shows its own bit, every other pixel the background's.
int wrongPixels(const Screen& drawn, const Screen& background, const BitPlane& sprite,
                const BitPlane& andMask, int x, int y)
{
    int wrong = 0;
    for (int sy = 0; sy < screenHeight; ++sy)
        for (int sx = 0; sx < screenWidth; ++sx) {
            const int px = sx - x, py = sy - y;
            const bool inside = px >= 0 && px < sprite.width && py >= 0 && py < sprite.height;
            const bool expected =
                inside && !andMask.bit(px, py) ? sprite.bit(px, py) : background.pixel(sx, sy);
            wrong += drawn.pixel(sx, sy) != expected;
        }
    return wrong;
}

// Draws the mask with AND and the sprite with OR over a copy of the background; returns
// the wrong pixels.
int composeWrong(const Screen& background, const QImage& picture, Layout layout, int x, int y,
                 bool padMask = true)
{
    PictureRules rules;
    rules.mask = true;
    BitPlane mask;
    const BitPlane sprite = tuned_plane(picture, rules, &mask);
    const std::vector<unsigned char> maskBytes =
        padMask ? pack_mask(mask, layout, MaskPolarity::And) : pack_plane(mask, layout);
    Screen screen = background;
    draw(screen, maskBytes, layout, sprite.width, sprite.height, x, y, Op::And);
    draw(screen, pack_plane(sprite, layout), layout, sprite.width, sprite.height, x, y, Op::Or);
    return wrongPixels(screen, background, sprite, mask, x, y);
}

Screen randomScreen(Layout layout, QRandomGenerator& random)
{
    Screen screen;
    screen.order = layout == Layout::Ml16 ? Layout::Ml : layout;
    for (unsigned char& byte : screen.bytes)
        byte = static_cast<unsigned char>(random.bounded(256));
    return screen;
}

// The (byte, bit) places of the pixels of a W x H picture in the layout, as the layout's
// description puts them, bit 7 the top bit: pixel (x, y) at places[y * W + x].
std::vector<std::pair<std::size_t, int>> pixelPlaces(Layout layout, int width, int height)
{
    std::vector<std::pair<std::size_t, int>> places;
    const std::size_t stride = std::size_t(width + 7) / 8;
    const std::size_t wordBytes = std::size_t(width + 15) / 16 * 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t n = std::size_t(y) * std::size_t(width) + std::size_t(x);
            switch (layout) {
            case Layout::Ml:
                places.emplace_back(y * stride + std::size_t(x / 8), 7 - x % 8);
                break;
            case Layout::Variant:
                places.emplace_back(n / 8, 7 - int(n % 8));
                break;
            case Layout::Ml16:
                places.emplace_back(y * wordBytes + std::size_t(x / 8), 7 - x % 8);
                break;
            case Layout::Xbm:
                places.emplace_back(y * stride + std::size_t(x / 8), x % 8);
                break;
            case Layout::Pages:
                places.emplace_back(std::size_t(y / 8) * std::size_t(width) + std::size_t(x),
                                    y % 8);
                break;
            }
        }
    return places;
}

// A picture of height equal rows.
QStringList rowsOfRow(int height, const QString& row)
{
    QStringList rows;
    for (int y = 0; y < height; ++y)
        rows << row;
    return rows;
}

const Layout allLayouts[] = {Layout::Ml, Layout::Variant, Layout::Ml16, Layout::Xbm, Layout::Pages};

} // namespace

class TestMlDrawing : public QObject
{
    Q_OBJECT

  private slots:
    void masksWorkedByHand_data();
    void masksWorkedByHand();
    void maskDrawnByWholeBytesKeepsBackground_data();
    void maskDrawnByWholeBytesKeepsBackground();
    void zeroPaddingClearsBackgroundBesideSprite();
    void everyPaddingBitFollowsPolarity_data();
    void everyPaddingBitFollowsPolarity();
    void previewMasksAreTheLayoutsOwn();
};

// Every expected list was worked out by hand from the pictures drawn here ('#' opaque
// black, '-' transparent); the AND mask is 0 where the sprite is opaque.
void TestMlDrawing::masksWorkedByHand_data()
{
    QTest::addColumn<QStringList>("picture");
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<MaskPolarity>("polarity");
    QTest::addColumn<QVector<int>>("expected");

    const QStringList dot{"#"};
    // 0 for the pixel in bit 7, the seven padding bits 1.
    QTest::newRow("1x1 ml") << dot << Layout::Ml << MaskPolarity::And << QVector<int>{127};
    QTest::newRow("1x1 ml, opaque")
        << dot << Layout::Ml << MaskPolarity::Opaque << QVector<int>{128};
    QTest::newRow("1x1 variant") << dot << Layout::Variant << MaskPolarity::And
                                 << QVector<int>{127};
    // The word 0x7fff, high byte first.
    QTest::newRow("1x1 ml16") << dot << Layout::Ml16 << MaskPolarity::And << QVector<int>{127, 255};
    QTest::newRow("1x1 xbm") << dot << Layout::Xbm << MaskPolarity::And << QVector<int>{254};
    QTest::newRow("1x1 pages") << dot << Layout::Pages << MaskPolarity::And << QVector<int>{254};

    // Rows 010 and 100 (AND), 101 and 011 (opaque).
    const QStringList holes{"#-#", "-##"};
    QTest::newRow("3x2 ml") << holes << Layout::Ml << MaskPolarity::And << QVector<int>{95, 159};
    QTest::newRow("3x2 ml, opaque")
        << holes << Layout::Ml << MaskPolarity::Opaque << QVector<int>{160, 96};
    // 010 100 and two padding bits: 01010011.
    QTest::newRow("3x2 variant") << holes << Layout::Variant << MaskPolarity::And
                                 << QVector<int>{83};
    QTest::newRow("3x2 variant, opaque")
        << holes << Layout::Variant << MaskPolarity::Opaque << QVector<int>{172};
    // Words 0x5fff and 0x9fff.
    QTest::newRow("3x2 ml16") << holes << Layout::Ml16 << MaskPolarity::And
                              << QVector<int>{95, 255, 159, 255};
    QTest::newRow("3x2 ml16, opaque")
        << holes << Layout::Ml16 << MaskPolarity::Opaque << QVector<int>{160, 0, 96, 0};
    // The leftmost pixel in bit 0, bits 3 to 7 padding: 11111010, 11111001.
    QTest::newRow("3x2 xbm") << holes << Layout::Xbm << MaskPolarity::And << QVector<int>{250, 249};
    QTest::newRow("3x2 xbm, opaque")
        << holes << Layout::Xbm << MaskPolarity::Opaque << QVector<int>{5, 6};
    // A byte a column, the top row in bit 0, rows 2 to 7 padding.
    QTest::newRow("3x2 pages") << holes << Layout::Pages << MaskPolarity::And
                               << QVector<int>{254, 253, 252};
    QTest::newRow("3x2 pages, opaque")
        << holes << Layout::Pages << MaskPolarity::Opaque << QVector<int>{1, 2, 3};

    // Nine columns: the ninth pixel in the second byte (or the first word), the rest padding.
    const QStringList nine{"#########", "#########", "#########"};
    QTest::newRow("9x3 ml") << nine << Layout::Ml << MaskPolarity::And
                            << QVector<int>{0, 127, 0, 127, 0, 127};
    QTest::newRow("9x3 ml16") << nine << Layout::Ml16 << MaskPolarity::And
                              << QVector<int>{0, 127, 0, 127, 0, 127};
    // 27 pixel bits, then five padding bits.
    QTest::newRow("9x3 variant") << nine << Layout::Variant << MaskPolarity::And
                                 << QVector<int>{0, 0, 0, 31};
    QTest::newRow("9x3 xbm") << nine << Layout::Xbm << MaskPolarity::And
                             << QVector<int>{0, 254, 0, 254, 0, 254};
    QTest::newRow("9x3 pages") << nine << Layout::Pages << MaskPolarity::And
                               << QVector<int>(9, 248);
    // Nine rows: the second page holds row 8 in bit 0 and seven padding bits.
    QTest::newRow("1x9 pages") << rowsOfRow(9, QStringLiteral("#")) << Layout::Pages
                               << MaskPolarity::And << QVector<int>{0, 254};
    // Seventeen columns: a second word, of one pixel and fifteen padding bits.
    QTest::newRow("17x1 ml16") << QStringList{QString(17, QLatin1Char('#'))} << Layout::Ml16
                               << MaskPolarity::And << QVector<int>{0, 0, 127, 255};
    // No padding at all: the mask is the pixels alone.
    QTest::newRow("16x16 ml16") << rowsOfRow(16, QString(16, QLatin1Char('#'))) << Layout::Ml16
                                << MaskPolarity::And << QVector<int>(32, 0);
    QTest::newRow("8x1 ml, transparent")
        << QStringList{"--------"} << Layout::Ml << MaskPolarity::And << QVector<int>{255};
    QTest::newRow("2x1 ml, transparent")
        << QStringList{"--"} << Layout::Ml << MaskPolarity::And << QVector<int>{255};
}

void TestMlDrawing::masksWorkedByHand()
{
    QFETCH(QStringList, picture);
    QFETCH(Layout, layout);
    QFETCH(MaskPolarity, polarity);
    QFETCH(QVector<int>, expected);

    const QImage image = pictureFromRows(picture);
    const BitPlane mask = mask_plane(image, polarity);
    const std::vector<unsigned char> bytes = pack_mask(mask, layout, polarity);
    QVector<int> values;
    for (unsigned char b : bytes)
        values << b;
    QCOMPARE(values, expected);
    // The way back reads the pixels alone.
    BitPlane back;
    QVERIFY(
        unpack_plane(bytes.data(), qint64(bytes.size()), mask.width, mask.height, layout, &back));
    QCOMPARE(back, mask);
}

void TestMlDrawing::maskDrawnByWholeBytesKeepsBackground_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<quint32>("seed");

    // Every width from 1 to 17, and more of 5, 6 and 7 (mod 8), where the padding is
    // shortest and ML_bmp_and itself fails; any height, several in two pages or more.
    QVector<int> widths;
    for (int w = 1; w <= 17; ++w)
        widths << w;
    widths << 21 << 22 << 23 << 29 << 30 << 31 << 45 << 46 << 47 << 128;
    QRandomGenerator random(20270103);
    for (Layout layout : {Layout::Ml, Layout::Xbm, Layout::Pages})
        for (int w : widths) {
            const int h = 1 + int(random.bounded(20));
            QTest::addRow("%s %d x %d", qPrintable(layout_name(layout)), w, h)
                << layout << w << h << random.generate();
        }
    // ML_bmp_16_* draw 16 x 16 only.
    for (int i = 0; i < 4; ++i)
        QTest::addRow("ml16 16 x 16 #%d", i) << Layout::Ml16 << 16 << 16 << random.generate();
}

void TestMlDrawing::maskDrawnByWholeBytesKeepsBackground()
{
    QFETCH(Layout, layout);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(quint32, seed);

    QRandomGenerator random(seed);
    // Positions across the screen and over each of its edges, most of them unaligned.
    for (int i = 0; i < 24; ++i) {
        const int x = i == 0 ? 0 : int(random.bounded(screenWidth + width - 1)) - (width - 1);
        const int y = i == 0 ? 0 : int(random.bounded(screenHeight + height - 1)) - (height - 1);
        const QImage sprite = randomSprite(width, height, random);
        const Screen background = randomScreen(layout, random);
        const int wrong = composeWrong(background, sprite, layout, x, y);
        QVERIFY2(
            wrong == 0,
            qPrintable(QStringLiteral("at (%1, %2): %3 wrong pixels").arg(x).arg(y).arg(wrong)));
    }
}

void TestMlDrawing::zeroPaddingClearsBackgroundBesideSprite()
{
    // The fault the padding mends, seen by the same reference: a 1 x 1 opaque pixel at
    // (0, 0) with the mask { 0 } clears the seven pixels right of it on a screen of set
    // bits; with { 127 } only the sprite's own pixel changes.
    Screen lit;
    lit.bytes.assign(1024, 0xff);
    const QImage dot = pictureFromRows({"."});
    QCOMPARE(composeWrong(lit, dot, Layout::Ml, 0, 0, false), 7);
    QCOMPARE(composeWrong(lit, dot, Layout::Ml, 0, 0), 0);
    // Unaligned, the cleared padding reaches into the next screen byte.
    QCOMPARE(composeWrong(lit, dot, Layout::Ml, 61, 5, false), 7);
    lit.order = Layout::Pages;
    QCOMPARE(composeWrong(lit, dot, Layout::Pages, 3, 60, false), 3); // rows 61 to 63 only
    QCOMPARE(composeWrong(lit, dot, Layout::Pages, 3, 60), 0);
}

void TestMlDrawing::everyPaddingBitFollowsPolarity_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<MaskPolarity>("polarity");
    for (Layout layout : allLayouts)
        for (MaskPolarity polarity : {MaskPolarity::And, MaskPolarity::Opaque})
            QTest::addRow("%s, %s", qPrintable(layout_name(layout)),
                          polarity == MaskPolarity::And ? "and" : "opaque")
                << layout << polarity;
}

void TestMlDrawing::everyPaddingBitFollowsPolarity()
{
    QFETCH(Layout, layout);
    QFETCH(MaskPolarity, polarity);

    QRandomGenerator random(7);
    for (int width = 1; width <= 33; ++width)
        for (int height : {1, 2, 7, 8, 9, 15, 17}) {
            const BitPlane mask = mask_plane(randomSprite(width, height, random), polarity);
            const std::vector<unsigned char> bytes = pack_mask(mask, layout, polarity);
            QCOMPARE(qint64(bytes.size()), layout_size(layout, width, height));
            // Each bit is a pixel's, with the pixel's value, or padding: 1 in the AND
            // polarity, 0 in the opaque one.
            std::vector<unsigned char> isPixel(bytes.size(), 0);
            const auto places = pixelPlaces(layout, width, height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const auto& place = places[std::size_t(y * width + x)];
                    isPixel[place.first] |= static_cast<unsigned char>(1u << place.second);
                    QCOMPARE(bool((bytes[place.first] >> place.second) & 1), mask.bit(x, y));
                }
            const unsigned char padding = polarity == MaskPolarity::And ? 0xff : 0;
            for (std::size_t i = 0; i < bytes.size(); ++i)
                QVERIFY2((bytes[i] & ~isPixel[i] & 0xff) == (padding & ~isPixel[i] & 0xff),
                         qPrintable(QStringLiteral("%1 x %2, byte %3: %4")
                                        .arg(width)
                                        .arg(height)
                                        .arg(i)
                                        .arg(bytes[i])));
        }
}

void TestMlDrawing::previewMasksAreTheLayoutsOwn()
{
    // The window's preview tunes by tuned_image and tuned_set: their masks are pack_mask's.
    QRandomGenerator random(11);
    const QImage picture = randomSprite(10, 6, random);
    for (MaskPolarity polarity : {MaskPolarity::And, MaskPolarity::Opaque}) {
        PictureRules rules;
        rules.mask = true;
        rules.polarity = polarity;
        const BitPlane mask = mask_plane(picture, polarity);
        QCOMPARE(tuned_image(picture, rules).mask, pack_mask(mask, Layout::Ml, polarity));

        Set ml = {}, masks = {};
        QCOMPARE(tuned_set(picture, 5, 3, NoBorders, rules, &ml, &masks), 0);
        QCOMPARE(masks.count, 4); // 10 x 6 cut edge to edge into 5 x 3: two by two
        for (int i = 0; i < masks.count; ++i) {
            BitPlane element(5, 3);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    element.setBit(x, y, mask.bit(i % 2 * 5 + x, i / 2 * 3 + y));
            QCOMPARE(std::vector<unsigned char>(masks.elements[i], masks.elements[i] + masks.size),
                     pack_mask(element, Layout::Ml, polarity));
        }
        release_set(&ml);
        release_set(&masks);
    }
}

QTEST_GUILESS_MAIN(TestMlDrawing)
#include "tst_mldrawing.moc"
