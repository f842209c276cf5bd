// Declarations under one-bit rules: the defaults give the window's own texts, and a mask
// follows its picture in the same layout.

#include <QRandomGenerator>
#include <QTest>

#include "encoding.h"
#include "generating.h"
#include "qttext.h"
#include "tuning.h"
#include "qtpictures.h"
#include "tuning.h"

namespace {

// A picture of random colours with random alpha, w x h.
QImage randomPicture(int w, int h, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, random.generate() | (random.bounded(2) ? 0xff000000u : 0u));
    return image;
}

} // namespace

class TuningTest : public QObject
{
    Q_OBJECT

  private slots:
    void defaultsGiveTheWindowsTexts_data();
    void defaultsGiveTheWindowsTexts();
    void maskFollowsItsSet();
};

void TuningTest::defaultsGiveTheWindowsTexts_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("spaces");
    QTest::addColumn<int>("wrap");
    QTest::newRow("1 x 1") << 1 << 1 << 1 << 0;
    QTest::newRow("9 x 5 wrapped") << 9 << 5 << 1 << 1;
    QTest::newRow("17 x 40 no spaces") << 17 << 40 << 0 << 0;
    QTest::newRow("127 x 3 no spaces, wrapped") << 127 << 3 << 0 << 1;
}

void TuningTest::defaultsGiveTheWindowsTexts()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, spaces);
    QFETCH(int, wrap);
    const QImage picture = randomPicture(width, height, quint32(width * 131 + height));
    const PictureRules defaults;
    QVERIFY(defaults.isDefault());

    Image ml = {}, variant = {};
    QCOMPARE(encode_image(picture, &ml, &variant), 0);
    QCOMPARE(tuned_image_declaration(tuned_image(picture, defaults), spaces, wrap),
             image_declaration(ml, spaces, wrap));
    release_image(&ml);
    release_image(&variant);

    // Elements of 1 x 1 cut the whole picture, whatever its size.
    Set set = {}, setVariant = {}, tuned = {}, mask = {};
    QCOMPARE(encode_set(picture, 1, 1, NoBorders, &set, &setVariant), 0);
    QCOMPARE(tuned_set(picture, 1, 1, NoBorders, defaults, &tuned, &mask), 0);
    QCOMPARE(mask.elements, nullptr);
    QCOMPARE(tuned_set_declaration(tuned, &mask), set_declaration(set));
    release_set(&set);
    release_set(&setVariant);
    release_set(&tuned);
}

void TuningTest::maskFollowsItsSet()
{
    // Two elements of 2 x 2, full borders: the transparent pixels are light in the elements
    // and set in the AND mask, the opposite in the opaque one. The AND mask's six padding
    // bits a row are 1 (MonochromeLib ANDs whole bytes), the opaque one's 0.
    const QRgb line = qRgba(0, 0, 0, 255);
    const QRgb clear = qRgba(0, 0, 0, 0);
    const QRgb dark = qRgba(0, 0, 0, 255);
    const QRgb light = qRgba(255, 255, 255, 255);
    const QRgb rows[4][7] = {
        {line, line, line, line, line, line, line},
        {line, dark, clear, line, light, dark, line},
        {line, clear, light, line, dark, clear, line},
        {line, line, line, line, line, line, line},
    };
    QImage picture(7, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            picture.setPixel(x, y, rows[y][x]);

    PictureRules rules;
    rules.mask = true;
    Set ml = {}, mask = {};
    QCOMPARE(tuned_set(picture, 2, 2, FullBorders, rules, &ml, &mask), 0);
    QCOMPARE(tuned_set_declaration(ml, &mask),
             QStringLiteral("static const unsigned char set[2][2] = {\n"
                            "\t{ 128, 0 },\n"
                            "\t{ 64, 128 },\n"
                            "};\n"
                            "static const unsigned char set_mask[2][2] = {\n"
                            "\t{ 127, 191 },\n"
                            "\t{ 63, 127 },\n"
                            "};\n"));
    release_set(&ml);
    release_set(&mask);

    rules.polarity = MaskPolarity::Opaque;
    QCOMPARE(tuned_set(picture, 2, 2, FullBorders, rules, &ml, &mask), 0);
    QCOMPARE(set_declaration(mask, QStringLiteral("set_mask")),
             QStringLiteral("static const unsigned char set_mask[2][2] = {\n"
                            "\t{ 128, 64 },\n"
                            "\t{ 192, 128 },\n"
                            "};\n"));
    release_set(&ml);
    release_set(&mask);
}

QTEST_GUILESS_MAIN(TuningTest)
#include "tst_tuning.moc"
