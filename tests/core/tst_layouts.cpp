#include "TestPictures.h"
#include "encoding.h"
#include "layouts.h"
#include "pixels.h"
#include "qttext.h"
#include "qtpictures.h"

#include <QStringList>
#include <QVector>
#include <QtTest>

#include <vector>

Q_DECLARE_METATYPE(Layout)

namespace {

QVector<int> valuesOf(const std::vector<unsigned char>& bytes)
{
    QVector<int> values;
    for (unsigned char b : bytes)
        values << b;
    return values;
}

const Layout allLayouts[] = {Layout::Ml, Layout::Variant, Layout::Ml16, Layout::Xbm, Layout::Pages};

// The asymmetric 9 x 3 picture of the worked examples: a full top row, a short bar and a
// lone pixel in the last column, so that a flip, a swap of bit order or a lost ninth
// column shows.
QStringList nineByThree()
{
    return {"#########", "####.....", "#.......#"};
}

} // namespace

class TestLayouts : public QObject
{
    Q_OBJECT

  private slots:
    void workedExamples_data();
    void workedExamples();
    void mlAndVariantAreEncodeImageBytes_data();
    void mlAndVariantAreEncodeImageBytes();
    void unpackGivesPlaneBack_data();
    void unpackGivesPlaneBack();
    void unpackRefusesWrongSize_data();
    void unpackRefusesWrongSize();
    void unpackIgnoresPaddingBits();
    void namesRoundTrip();
};

// Every expected byte list was worked out by hand from the pictures drawn here.
void TestLayouts::workedExamples_data()
{
    QTest::addColumn<QStringList>("picture");
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QVector<int>>("expected");

    // Rows 1111 1111 1 / 1111 0000 0 / 1000 0000 1, each padded to two bytes.
    QTest::newRow("ml 9x3") << nineByThree() << Layout::Ml
                            << QVector<int>{255, 128, 240, 0, 128, 128};
    // The 27 bits as one stream: 11111111 11111000 00100000 001 (and five 0 bits).
    QTest::newRow("variant 9x3") << nineByThree() << Layout::Variant
                                 << QVector<int>{255, 248, 32, 32};
    // One word a row (0xff80, 0xf000, 0x8080), high byte first.
    QTest::newRow("ml16 9x3") << nineByThree() << Layout::Ml16
                              << QVector<int>{255, 128, 240, 0, 128, 128};
    // Each byte's leftmost pixel in bit 0: 0xff 0x01, 0x0f 0x00, 0x01 0x01.
    QTest::newRow("xbm 9x3") << nineByThree() << Layout::Xbm << QVector<int>{255, 1, 15, 0, 1, 1};
    // One page, a byte a column, the top row in bit 0: 111, 011, 011, 011, 001 x 4, 101.
    QTest::newRow("pages 9x3") << nineByThree() << Layout::Pages
                               << QVector<int>{7, 3, 3, 3, 1, 1, 1, 1, 5};

    const QStringList threeByTwo{"#.#", ".##"};
    QTest::newRow("ml 3x2") << threeByTwo << Layout::Ml << QVector<int>{160, 96};
    QTest::newRow("variant 3x2") << threeByTwo << Layout::Variant << QVector<int>{172};
    // Rows as words 0xa000 and 0x6000: a whole word each, where ml has one byte.
    QTest::newRow("ml16 3x2") << threeByTwo << Layout::Ml16 << QVector<int>{160, 0, 96, 0};
    QTest::newRow("xbm 3x2") << threeByTwo << Layout::Xbm << QVector<int>{5, 6};
    QTest::newRow("pages 3x2") << threeByTwo << Layout::Pages << QVector<int>{1, 2, 3};

    // Seventeen pixels need two words: 0xffff, 0x8000.
    QTest::newRow("ml16 17x1") << QStringList{QString(17, QLatin1Char('#'))} << Layout::Ml16
                               << QVector<int>{255, 255, 128, 0};
    // Nine rows make two pages; the second holds row 8 in bit 0 and is otherwise padding.
    const QStringList twoByNine{"#.", "#.", "#.", "#.", "#.", "#.", "#.", "#.", "##"};
    QTest::newRow("pages 2x9") << twoByNine << Layout::Pages << QVector<int>{255, 0, 1, 1};
    // Eight columns in one page: column x holds row y in bit y (a diagonal, then row 7).
    const QStringList diagonal{"#.......", ".#......", "..#.....", "...#....",
                               "....#...", ".....#..", "......#.", "########"};
    QTest::newRow("pages 8x8 diagonal")
        << diagonal << Layout::Pages << QVector<int>{129, 130, 132, 136, 144, 160, 192, 128};
}

void TestLayouts::workedExamples()
{
    QFETCH(QStringList, picture);
    QFETCH(Layout, layout);
    QFETCH(QVector<int>, expected);

    const BitPlane plane = one_bit_plane(pictureFromRows(picture));
    QCOMPARE(rowsOf(plane), picture);
    const std::vector<unsigned char> bytes = pack_plane(plane, layout);
    QCOMPARE(valuesOf(bytes), expected);
    QCOMPARE(qint64(bytes.size()), layout_size(layout, plane.width, plane.height));
}

void TestLayouts::mlAndVariantAreEncodeImageBytes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    for (int width : {1, 7, 8, 9, 15, 16, 17, 127})
        for (int height : {1, 5})
            QTest::addRow("%d x %d", width, height) << width << height;
}

void TestLayouts::mlAndVariantAreEncodeImageBytes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const QImage image = randomPicture(width, height, quint32(width * 100 + height));
    OwnedRecord<Image> ml, variant;
    QCOMPARE(encode_image(image, &ml, &variant), 0);
    const BitPlane plane = one_bit_plane(image);
    QCOMPARE(pack_plane(plane, Layout::Ml), std::vector<unsigned char>(ml.data, ml.data + ml.size));
    QCOMPARE(pack_plane(plane, Layout::Variant),
             std::vector<unsigned char>(variant.data, variant.data + variant.size));
}

void TestLayouts::unpackGivesPlaneBack_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    for (Layout layout : allLayouts)
        for (int width : {1, 7, 8, 9, 15, 16, 17, 127})
            for (int height : {1, 8, 13})
                QTest::addRow("%s %d x %d", qPrintable(layout_name(layout)), width, height)
                    << layout << width << height;
}

void TestLayouts::unpackGivesPlaneBack()
{
    QFETCH(Layout, layout);
    QFETCH(int, width);
    QFETCH(int, height);
    const BitPlane plane = one_bit_plane(randomPicture(width, height, quint32(width ^ height * 7)));
    const std::vector<unsigned char> bytes = pack_plane(plane, layout);
    BitPlane back;
    QVERIFY(unpack_plane(bytes.data(), qint64(bytes.size()), width, height, layout, &back));
    QCOMPARE(rowsOf(back), rowsOf(plane));
    QCOMPARE(back, plane);
}

void TestLayouts::unpackRefusesWrongSize_data()
{
    QTest::addColumn<Layout>("layout");
    for (Layout layout : allLayouts)
        QTest::newRow(qPrintable(layout_name(layout))) << layout;
}

void TestLayouts::unpackRefusesWrongSize()
{
    QFETCH(Layout, layout);
    const std::vector<unsigned char> bytes(64, 0xff);
    const qint64 right = layout_size(layout, 9, 3);
    BitPlane plane;
    QVERIFY(!unpack_plane(bytes.data(), right - 1, 9, 3, layout, &plane));
    QVERIFY(!unpack_plane(bytes.data(), right + 1, 9, 3, layout, &plane));
    QCOMPARE(plane.width, 0);
    QVERIFY(!unpack_plane(bytes.data(), right, -9, 3, layout, &plane));
    QVERIFY(unpack_plane(bytes.data(), right, 9, 3, layout, &plane));
    QCOMPARE(rowsOf(plane), QStringList({"#########", "#########", "#########"}));
}

void TestLayouts::unpackIgnoresPaddingBits()
{
    // Every bit set, padding included: the plane keeps its bits beyond the edge 0, so it
    // equals a plane made from the picture.
    const BitPlane full = one_bit_plane(pictureFromRows({"#########", "#########", "#########"}));
    for (Layout layout : allLayouts) {
        const std::vector<unsigned char> bytes(std::size_t(layout_size(layout, 9, 3)), 0xff);
        BitPlane plane;
        QVERIFY(unpack_plane(bytes.data(), qint64(bytes.size()), 9, 3, layout, &plane));
        QCOMPARE(plane, full);
    }
}

void TestLayouts::namesRoundTrip()
{
    for (Layout layout : allLayouts) {
        Layout back = Layout::Ml;
        QVERIFY(layout_from_name(layout_name(layout), &back));
        QCOMPARE(back, layout);
    }
    Layout unchanged = Layout::Xbm;
    QVERIFY(!layout_from_name(QStringLiteral("ML"), &unchanged));
    QVERIFY(!layout_from_name(QString(), &unchanged));
    QCOMPARE(unchanged, Layout::Xbm);
}

QTEST_GUILESS_MAIN(TestLayouts)
#include "tst_layouts.moc"
