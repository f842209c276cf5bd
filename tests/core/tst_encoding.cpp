/*
 * Checks encode_image, encode_set and encode_map, which turn QImage pictures into packed one-bit
 * records, against hand-worked bytes and against slow reference readings made here pixel by pixel.
 * Each picture is encoded twice, once with rows padded to whole bytes (ml) and once as a single
 * bit stream (variant). A map is built from an already encoded ml set, so the map tests run
 * encode_set first. The return codes checked are 0 for success, 1 for nothing to encode, 2 for a
 * map with unmatched cells and -1 for failure. Random tests seed their generator from the data
 * row, so a failing round can be repeated.
 */
#include "allocation.h"
#include "bytes.h"
#include "encoding.h"
#include "qtpictures.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRandomGenerator>
#include <QRect>
#include <QStringList>
#include <QVector>
#include <QtTest>

#include <climits>
#include <cstdlib>

// Both enums travel through test tables as QVariant values, so addColumn and QFETCH need them as
// metatypes. The declarations must stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(BorderKind)
Q_DECLARE_METATYPE(QImage::Format)

namespace {

// Every format a picture can be loaded or converted into.
const QImage::Format allFormats[] = {
    QImage::Format_Mono,
    QImage::Format_MonoLSB,
    QImage::Format_Indexed8,
    QImage::Format_RGB32,
    QImage::Format_ARGB32,
    QImage::Format_ARGB32_Premultiplied,
    QImage::Format_RGB16,
    QImage::Format_ARGB8565_Premultiplied,
    QImage::Format_RGB666,
    QImage::Format_ARGB6666_Premultiplied,
    QImage::Format_RGB555,
    QImage::Format_ARGB8555_Premultiplied,
    QImage::Format_RGB888,
    QImage::Format_RGB444,
    QImage::Format_ARGB4444_Premultiplied,
    QImage::Format_RGBX8888,
    QImage::Format_RGBA8888,
    QImage::Format_RGBA8888_Premultiplied,
    QImage::Format_BGR30,
    QImage::Format_A2BGR30_Premultiplied,
    QImage::Format_RGB30,
    QImage::Format_A2RGB30_Premultiplied,
    QImage::Format_Alpha8,
    QImage::Format_Grayscale8,
    QImage::Format_Grayscale16,
    QImage::Format_RGBX64,
    QImage::Format_RGBA64,
    QImage::Format_RGBA64_Premultiplied,
    QImage::Format_BGR888,
};

// The two extremes of the dark test: channel sums 0 and 765 lie far on either side of the limit of
// 383.
const QRgb dark = qRgb(0, 0, 0);
const QRgb light = qRgb(255, 255, 255);

// QImage::pixel warns about Indexed8 indices beyond the colour table; the reference reads
// such pixels on purpose.
QtMessageHandler outerHandler = nullptr;

// Passes everything but the pixel warnings on to outerHandler, so that pointer has to be set
// whenever this function is installed. Only referenceBits installs it, and it puts the old handler
// back before returning.
void dropPixelWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QImage::pixel")))
        return;
    outerHandler(type, context, message);
}

// Shared between catchMessages and the test that installs it, because a message handler is a plain
// function and can carry no state. It keeps growing until the test clears it, which has to happen
// before each encoding.
QStringList caughtMessages;

// Swallows messages of every type instead of printing them. The test shows them itself when it
// finds the list not empty.
void catchMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    caughtMessages.append(message);
}

// The dark or light class of every pixel, read one pixel at a time.
QVector<bool> referenceBits(const QImage& image)
{
    // The handler is global to the process, so it is swapped just for the reading loop and
    // restored straight after it. Code running later in the same test then sees the handler it had
    // before.
    outerHandler = qInstallMessageHandler(dropPixelWarnings);
    QVector<bool> bits;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // QColor built from a QRgb drops the alpha value, so a transparent black pixel counts
            // as dark and a transparent white one as light.
            const QColor colour(image.pixel(x, y));
            // The limit is inclusive: 127 + 128 + 128 = 383 is dark, 128 + 128 + 128 = 384 is
            // light. The bits are appended row by row, which lets the callers get x and y back
            // from the index.
            bits.append(colour.red() + colour.green() + colour.blue() <= 383);
        }
    }
    qInstallMessageHandler(outerHandler);
    return bits;
}

// Rows padded to whole bytes, leftmost pixel in bit 7.
QByteArray referenceMl(const QImage& image)
{
    const QVector<bool> bits = referenceBits(image);
    const int width = image.width();
    // Rounds up to whole bytes: a width of 8 takes 1 byte, a width of 9 takes (9 + 7) / 8 = 2.
    const int rowBytes = (width + 7) / 8;
    // All bytes start at zero and only dark pixels set bits, so light pixels and the padding at
    // the end of a row stay 0.
    QByteArray bytes(image.height() * rowBytes, '\0');
    // A picture without pixels gives no bits, so the divisions by width below are not reached with
    // width 0.
    for (int i = 0; i < bits.size(); ++i) {
        if (bits.at(i)) {
            const int x = i % width;
            const int y = i / width;
            // Pixel x = 9 lands in byte 1 under the mask 0x80 >> 1 = 0x40. The byte goes through
            // uchar because a plain char may be signed, and a value such as 0x80 would then widen
            // to a negative int.
            bytes[y * rowBytes + x / 8] =
                char(uchar(bytes.at(y * rowBytes + x / 8)) | (0x80 >> (x % 8)));
        }
    }
    return bytes;
}

// One continuous stream of bits, first pixel in bit 7 of the first byte.
QByteArray referenceVariant(const QImage& image)
{
    const QVector<bool> bits = referenceBits(image);
    // Rows are not padded here, only the end of the whole stream is. A 9 x 3 picture has 27 bits
    // and takes (27 + 7) / 8 = 4 bytes, where rows padded one by one would take 6.
    QByteArray bytes((bits.size() + 7) / 8, '\0');
    for (int i = 0; i < bits.size(); ++i) {
        if (bits.at(i))
            bytes[i / 8] = char(uchar(bytes.at(i / 8)) | (0x80 >> (i % 8)));
    }
    return bytes;
}

// Copies the bytes with an explicit length, so zero bytes inside the data do not cut it short and
// the result does not depend on the record staying alive.
QByteArray bytesOf(const unsigned char* data, int size)
{
    return QByteArray(reinterpret_cast<const char*>(data), size);
}

// A picture drawn from text rows: '#' black, '.' white, 'r' red (dark), 'y' yellow (light),
// 'b' blue (dark), 'c' cyan (light).
QImage picture(const QStringList& rows)
{
    // The first row sets the width, so there must be at least one row and all rows should be
    // equally long. QImage does not clear its memory, so pixels missing from a shorter row would
    // hold arbitrary values.
    QImage image(rows.first().size(), rows.size(), QImage::Format_ARGB32);
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows.at(y).size(); ++x) {
            // A dot, like any letter the switch does not know, ends up white.
            QRgb colour = light;
            switch (rows.at(y).at(x).toLatin1()) {
            case '#':
                colour = dark;
                break;
            case 'r':
                colour = qRgb(255, 0, 0);
                break;
            case 'y':
                colour = qRgb(255, 255, 0);
                break;
            case 'b':
                colour = qRgb(0, 0, 255);
                break;
            case 'c':
                colour = qRgb(0, 255, 255);
                break;
            default:
                break;
            }
            image.setPixel(x, y, colour);
        }
    }
    return image;
}

// Gives every pixel a known value, which a newly made QImage does not have. The colour can be
// passed as a raw pixel because ARGB32 stores a QRgb unchanged.
QImage filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A small asymmetric shape: a flip or a transpose changes its bytes.
QImage letterF()
{
    return picture({"######", "#.....", "####..", "#.....", "#....."});
}

// Fills every byte of every scan line, padding included, with noise, and gives the
// indexed formats a random colour table.
void scramble(QImage& image, QRandomGenerator& random)
{
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        // The loop runs over bytesPerLine and not over the width, so an encoder that lets padding
        // bits leak into its output gives bytes that differ from the reference.
        for (int i = 0; i < image.bytesPerLine(); ++i)
            line[i] = uchar(random.bounded(256));
    }
    const auto randomColour = [&random] {
        return qRgba(random.bounded(256), random.bounded(256), random.bounded(256),
                     random.bounded(256));
    };
    // Both table entries are random, so a set bit may be light and a clear bit dark, or both may
    // fall in the same class. Copying the stored bits without looking at the colour table would
    // therefore give wrong results.
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        image.setColorTable({randomColour(), randomColour()});
    } else if (image.format() == QImage::Format_Indexed8) {
        // Often shorter than the indices in use: those pixels read as 0, so dark.
        QVector<QRgb> table(int(random.bounded(257)));
        for (QRgb& colour : table)
            colour = randomColour();
        image.setColorTable(table);
    }
}

// QImage calls this once the last image sharing the buffer is gone. It has to match the
// std::malloc in randomPicture.
void releaseBuffer(void* data)
{
    std::free(data);
}

// A random picture in the given format; now and then over a buffer whose lines are longer
// than the format needs.
QImage randomPicture(QRandomGenerator& random, QImage::Format format, int width, int height)
{
    QImage image;
    if (random.bounded(3) == 0) {
        // The bits per pixel are read from a throwaway 1 x 1 image, so no table of depths has to
        // be kept for the formats.
        const int depth = QImage(1, 1, format).depth();
        // The line is first rounded up to a multiple of 4 bytes, then lengthened by 8, 16, 24 or
        // 32. With width 9 and depth 1 that is 4 bytes plus the extra, so code that works out the
        // line length from the width reads the wrong rows.
        const int bytesPerLine = (width * depth + 31) / 32 * 4 + 8 * int(1 + random.bounded(4));
        uchar* buffer = static_cast<uchar*>(std::malloc(size_t(bytesPerLine) * height));
        // The buffer now belongs to the image, which frees it through releaseBuffer. Nothing here
        // may free it as well.
        image = QImage(buffer, width, height, bytesPerLine, format, releaseBuffer, buffer);
    } else {
        image = QImage(width, height, format);
    }
    // Neither way of making the image fills its memory, so the noise also makes sure that every
    // pixel read later has been written.
    scramble(image, random);
    return image;
}

// Where the element in column c and row r starts under each layout.
QPoint elementCorner(BorderKind borders, int c, int r, int w, int h)
{
    // Separation puts a one-pixel line between elements, and FullBorders adds one around the
    // outside too. For elements 8 wide, column 1 starts at x = 8 without borders, at 9 with
    // Separation and at 10 with FullBorders.
    switch (borders) {
    case Separation:
        return QPoint(c * (w + 1), r * (h + 1));
    case FullBorders:
        return QPoint(1 + c * (w + 1), 1 + r * (h + 1));
    case NoBorders:
        break;
    }
    return QPoint(c * w, r * h);
}

// Counts the whole elements that fit, the reverse of elementCorner. Separation has no line after
// the last element, so one pixel is added before dividing: for w = 8, width 17 gives 18 / 9 = 2
// and width 16 gives 17 / 9 = 1. FullBorders has one line too many, so one is taken off: width 19
// gives 18 / 9 = 2 and width 18 gives 1. Both w and h must be at least 1.
QSize gridOf(BorderKind borders, const QSize& picture, int w, int h)
{
    switch (borders) {
    case Separation:
        return QSize((picture.width() + 1) / (w + 1), (picture.height() + 1) / (h + 1));
    case FullBorders:
        return QSize((picture.width() - 1) / (w + 1), (picture.height() - 1) / (h + 1));
    case NoBorders:
        break;
    }
    return QSize(picture.width() / w, picture.height() / h);
}

// Draws equal elements into a tileset picture of the given layout, lines in lineColour.
QImage tileset(const QVector<QImage>& elements, int columns, BorderKind borders, QRgb lineColour)
{
    const int w = elements.first().width();
    const int h = elements.first().height();
    // Rounds up, so a short last row would still get its full width, with the unused places left
    // in the line colour. An encoder would count those places as elements, which is why the tests
    // pass full rows.
    const int rows = (elements.size() + columns - 1) / columns;
    // Each element takes its size plus one line, and this corrects the total. Two columns of width
    // 8 need 9 * 2 - 1 = 17 pixels under Separation and 9 * 2 + 1 = 19 under FullBorders.
    const int extra = borders == NoBorders ? 0 : borders == Separation ? -1 : 1;
    const int step = borders == NoBorders ? 0 : 1;
    QImage image((w + step) * columns + extra, (h + step) * rows + extra, QImage::Format_ARGB32);
    // Lines are never drawn as such: the whole picture gets their colour and the elements are
    // painted over it.
    image.fill(lineColour);
    for (int i = 0; i < elements.size(); ++i) {
        const QPoint corner = elementCorner(borders, i % columns, i / columns, w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                image.setPixel(corner.x() + x, corner.y() + y, elements.at(i).pixel(x, y));
        }
    }
    return image;
}

// Lays cells edge to edge, row by row.
QImage mapPicture(const QVector<QImage>& cells, int columns)
{
    const int w = cells.first().width();
    const int h = cells.first().height();
    const int rows = (cells.size() + columns - 1) / columns;
    QImage image(w * columns, h * rows, QImage::Format_ARGB32);
    // If the cells do not fill the last row, the places left over stay light.
    image.fill(light);
    for (int i = 0; i < cells.size(); ++i) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                image.setPixel((i % columns) * w + x, (i / columns) * h + y,
                               cells.at(i).pixel(x, y));
            }
        }
    }
    return image;
}

// Element i of a 3 x 3 grid shows the nine low bits of i, so up to 512 distinct elements.
QImage numberedElement(int i)
{
    QImage image = filled(3, 3, light);
    // Bit k goes to column k % 3 and row k / 3. For i = 5 bits 0 and 2 are set, which darkens the
    // two outer pixels of the top row. From 512 on the higher bits are ignored and patterns
    // repeat.
    for (int k = 0; k < 9; ++k) {
        if (i & (1 << k))
            image.setPixel(k % 3, k / 3, dark);
    }
    return image;
}

// Elements of 3 x 2, no two equal, none symmetric under a flip.
QVector<QImage> sixElements()
{
    return {picture({"#..", "..."}), picture({".#.", "..#"}), picture({"###", "#.."}),
            picture({"...", "..."}), picture({"#.#", ".##"}), picture({"..#", "##."})};
}

// Reads count pointers from the element table and size bytes behind each, so a caller has to be
// sure that encoding succeeded first. The copies let a whole set be compared in one QCOMPARE.
QVector<QByteArray> elementsOf(const Set& set)
{
    QVector<QByteArray> elements;
    for (int i = 0; i < set.count; ++i)
        elements.append(bytesOf(set.elements[i], set.size));
    return elements;
}

// A map holds one byte per cell, row after row, so its count is also its length in bytes.
QByteArray cellsOf(const Map& map)
{
    return bytesOf(map.data, map.count);
}

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name ending in
// _data, which fills the table of rows. The class keeps no fields: every test makes its own
// pictures and records, so the tests do not depend on their order.
class TestEncoding : public QObject
{
    Q_OBJECT

  private slots:
    void cleanup();

    void imageFollowsWorkedExamples_data();
    void imageFollowsWorkedExamples();
    void pixelIsDarkUpToSum383_data();
    void pixelIsDarkUpToSum383();
    void pictureWithoutPixelsLeavesRecordsUntouched_data();
    void pictureWithoutPixelsLeavesRecordsUntouched();
    void imageMatchesPixelByPixelReadingInEveryFormat_data();
    void imageMatchesPixelByPixelReadingInEveryFormat();

    void setElementsFollowLayoutGeometry_data();
    void setElementsFollowLayoutGeometry();
    void setRecordsHoldElementSizes_data();
    void setRecordsHoldElementSizes();
    void oneByOneElementsAreSingleBytes();
    void setWithoutWholeElementLeavesRecordsUntouched_data();
    void setWithoutWholeElementLeavesRecordsUntouched();
    void setMatchesElementByElementCopies_data();
    void setMatchesElementByElementCopies();

    void mapHoldsIndexOfElementInEachCell_data();
    void mapHoldsIndexOfElementInEachCell();
    void mapIgnoresPartialCells();
    void duplicateElementGivesLowerIndex();
    void unmatchedCellHolds255AndMakesMapPartial();
    void cellInOtherColoursMatchesSameDarkPixels();
    void mapIndexWrapsModulo256_data();
    void mapIndexWrapsModulo256();
    void mapSmallerThanCellLeavesRecordUntouched_data();
    void mapSmallerThanCellLeavesRecordUntouched();
    void mapMatchesFirstEqualElementSearch_data();
    void mapMatchesFirstEqualElementSearch();

    void failedImageAllocationLeavesNoBuffer_data();
    void failedImageAllocationLeavesNoBuffer();
    void failedSetAllocationLeavesNoBuffer_data();
    void failedSetAllocationLeavesNoBuffer();
    void failedMapAllocationLeavesNoBuffer_data();
    void failedMapAllocationLeavesNoBuffer();
    void countBeyondIntFails();
};

// Qt Test calls this after every test function and every data row, even when a failed check
// returned early. It repeats the failAt(0) that the allocation tests use before runs that must
// succeed, so no failure set up in one row carries over into the next.
void TestEncoding::cleanup()
{
    allocation::failAt(0);
}

void TestEncoding::imageFollowsWorkedExamples_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QByteArray>("ml");
    QTest::addColumn<QByteArray>("variant");

    QTest::newRow("one dark pixel") << filled(1, 1, dark) << bytesFrom({128}) << bytesFrom({128});
    QTest::newRow("one light pixel") << filled(1, 1, light) << bytesFrom({0}) << bytesFrom({0});
    // The two packings part ways here. Each row takes a byte of its own in ml, while the variant
    // puts the three pixels side by side as 10100000 = 160.
    QTest::newRow("one pixel wide")
        << picture({"#", ".", "#"}) << bytesFrom({128, 0, 128}) << bytesFrom({160});
    QTest::newRow("three dark") << filled(3, 1, dark) << bytesFrom({224}) << bytesFrom({224});
    QTest::newRow("eight dark") << filled(8, 1, dark) << bytesFrom({255}) << bytesFrom({255});
    QTest::newRow("dark row over light row")
        << picture({"########", "........"}) << bytesFrom({255, 0}) << bytesFrom({255, 0});
    // In ml each row of nine is 11111111 1, giving 255 and 128 three times. The variant runs on
    // across rows: 27 set bits fill three bytes and leave 11100000 = 224.
    QTest::newRow("nine by three dark")
        << filled(9, 3, dark) << bytesFrom({255, 128, 255, 128, 255, 128})
        << bytesFrom({255, 255, 255, 224});
    // The first eight pixels read 10110000 = 176 and the last two 10 at the top of the next byte =
    // 128. With a single row both packings agree.
    QTest::newRow("ten mixed") << picture({"#.##....#."}) << bytesFrom({176, 128})
                               << bytesFrom({176, 128});
    QTest::newRow("ten dark") << filled(10, 1, dark) << bytesFrom({255, 192})
                              << bytesFrom({255, 192});
    QTest::newRow("three by three dark")
        << filled(3, 3, dark) << bytesFrom({224, 224, 224}) << bytesFrom({255, 128});
    // Rows of six pixels do not line up with bytes. The stream 111111 100000 111100 100000 100000
    // regroups as 11111110 00001111 00100000 100000, which is 254, 15, 32 and 128 after padding.
    QTest::newRow("letter F") << letterF() << bytesFrom({252, 128, 240, 128, 128})
                              << bytesFrom({254, 15, 32, 128});
    // Shows that the leftmost pixel goes to the highest bit. The second row is now 000001, so its
    // ml byte is 00000100 = 4 where the unflipped letter gives 128.
    QTest::newRow("letter F mirrored")
        << letterF().mirrored(true, false) << bytesFrom({252, 4, 60, 4, 4})
        << bytesFrom({252, 19, 193, 4});
}

void TestEncoding::imageFollowsWorkedExamples()
{
    QFETCH(QImage, image);
    QFETCH(QByteArray, ml);
    QFETCH(QByteArray, variant);

    OwnedRecord<Image> mlRecord;
    OwnedRecord<Image> variantRecord;
    QCOMPARE(encode_image(image, &mlRecord, &variantRecord), 0);
    // QCOMPARE and QVERIFY leave the function when they fail, so the size and pointer checks guard
    // the reads in bytesOf that follow them.
    QCOMPARE(mlRecord.size, ml.size());
    QVERIFY(mlRecord.data);
    QCOMPARE(bytesOf(mlRecord.data, mlRecord.size), ml);
    QCOMPARE(variantRecord.size, variant.size());
    QVERIFY(variantRecord.data);
    QCOMPARE(bytesOf(variantRecord.data, variantRecord.size), variant);
}

void TestEncoding::pixelIsDarkUpToSum383_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<bool>("isDark");

    QTest::newRow("black") << qRgb(0, 0, 0) << true;
    QTest::newRow("white") << qRgb(255, 255, 255) << false;
    // This row and the next are one step apart around the limit, with sums 383 and 384. The two
    // rows with mixed channels below repeat this with unequal values, so a test of one channel or
    // a weighted grey would not pass.
    QTest::newRow("grey 127 128 128") << qRgb(127, 128, 128) << true;
    QTest::newRow("grey 128 128 128") << qRgb(128, 128, 128) << false;
    QTest::newRow("pure red") << qRgb(255, 0, 0) << true;
    QTest::newRow("sum 383 in green and blue") << qRgb(0, 128, 255) << true;
    QTest::newRow("sum 384 in red and green") << qRgb(255, 129, 0) << false;
    // Alpha must play no part. Blending with a white background would turn the transparent black
    // light, and blending with a black one would turn the transparent white dark.
    QTest::newRow("transparent black") << qRgba(0, 0, 0, 0) << true;
    QTest::newRow("transparent white") << qRgba(255, 255, 255, 0) << false;
    QTest::newRow("faint light grey") << qRgba(200, 200, 200, 10) << false;
    QTest::newRow("faint dark grey") << qRgba(100, 100, 100, 10) << true;
}

void TestEncoding::pixelIsDarkUpToSum383()
{
    QFETCH(QRgb, colour);
    QFETCH(bool, isDark);

    // The pixel sits in the middle of a row of the opposite class, so a misplaced bit shows.
    QImage image = filled(3, 1, isDark ? light : dark);
    image.setPixel(1, 0, colour);
    // A dark middle pixel between light ones is 01000000 = 64, a light one between dark ones is
    // 10100000 = 160. One row of three pixels gives the same byte in both packings.
    const int expected = isDark ? 64 : 160;

    OwnedRecord<Image> ml;
    OwnedRecord<Image> variant;
    QCOMPARE(encode_image(image, &ml, &variant), 0);
    QCOMPARE(bytesOf(ml.data, ml.size), bytesFrom({expected}));
    QCOMPARE(bytesOf(variant.data, variant.size), bytesFrom({expected}));
}

void TestEncoding::pictureWithoutPixelsLeavesRecordsUntouched_data()
{
    QTest::addColumn<QImage>("image");

    // QImage gives a null image for a width or height of 0, so all three rows present the encoder
    // with a picture that has no pixels.
    QTest::newRow("null picture") << QImage();
    QTest::newRow("width 0") << QImage(0, 4, QImage::Format_ARGB32);
    QTest::newRow("height 0") << QImage(4, 0, QImage::Format_ARGB32);
}

void TestEncoding::pictureWithoutPixelsLeavesRecordsUntouched()
{
    QFETCH(QImage, image);

    // The records start with values that differ from each other and point at two different bytes,
    // so a write to either record or a swap of the two would show.
    unsigned char marker[2] = {1, 2};
    Image ml{17, &marker[0]};
    Image variant{23, &marker[1]};
    QCOMPARE(encode_image(image, &ml, &variant), 1);
    QCOMPARE(ml.size, 17);
    QCOMPARE(ml.data, &marker[0]);
    QCOMPARE(variant.size, 23);
    QCOMPARE(variant.data, &marker[1]);

    // The same call on fresh records checks that nothing is filled in where the fields start as
    // zero and null.
    OwnedRecord<Image> zeroedMl;
    OwnedRecord<Image> zeroedVariant;
    QCOMPARE(encode_image(image, &zeroedMl, &zeroedVariant), 1);
    QCOMPARE(zeroedMl.size, 0);
    QVERIFY(!zeroedMl.data);
    QCOMPARE(zeroedVariant.size, 0);
    QVERIFY(!zeroedVariant.data);
}

void TestEncoding::imageMatchesPixelByPixelReadingInEveryFormat_data()
{
    QTest::addColumn<QImage::Format>("format");

    for (QImage::Format format : allFormats) {
        const QByteArray name = QByteArray::number(int(format));
        QTest::newRow(name.constData()) << format;
    }
}

void TestEncoding::imageMatchesPixelByPixelReadingInEveryFormat()
{
    QFETCH(QImage::Format, format);

    // Each format has its own fixed seed, so a round number from a failure message leads to the
    // same picture on the next run.
    QRandomGenerator random(quint32(format) * 7919u + 1u);
    for (int round = 0; round < 60; ++round) {
        // Widths from 1 to 40 cover rows that end on a byte boundary and rows that end at each
        // place inside a byte.
        const int width = 1 + int(random.bounded(40));
        const int height = 1 + int(random.bounded(9));
        const QImage image = randomPicture(random, format, width, height);

        OwnedRecord<Image> ml;
        OwnedRecord<Image> variant;
        // The catching handler is in place for the encoder call alone. The reference readings
        // further down cause pixel warnings on purpose and must not be counted against the
        // encoder, and the old handler has to be back before a failed check can leave the
        // function.
        caughtMessages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(catchMessages);
        const int code = encode_image(image, &ml, &variant);
        qInstallMessageHandler(previous);

        const QByteArray where = QByteArray::number(width) + " x " + QByteArray::number(height) +
                                 ", round " + QByteArray::number(round);
        QVERIFY2(caughtMessages.isEmpty(),
                 (where + ": " + caughtMessages.join('\n').toUtf8()).constData());
        QVERIFY2(code == 0, where.constData());
        QCOMPARE(ml.size, height * ((width + 7) / 8));
        QVERIFY2(ml.data, where.constData());
        // Compared as hex text, so that a failure prints bytes that can be read.
        QCOMPARE(bytesOf(ml.data, ml.size).toHex(' '), referenceMl(image).toHex(' '));
        QCOMPARE(variant.size, (width * height + 7) / 8);
        QVERIFY2(variant.data, where.constData());
        QCOMPARE(bytesOf(variant.data, variant.size).toHex(' '),
                 referenceVariant(image).toHex(' '));
    }
}

void TestEncoding::setElementsFollowLayoutGeometry_data()
{
    QTest::addColumn<BorderKind>("borders");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QVector<QRect>>("rectangles");

    QTest::newRow("no borders, two across") << NoBorders << QSize(16, 8) << 8 << 8
                                            << QVector<QRect>{QRect(0, 0, 8, 8), QRect(8, 0, 8, 8)};
    // 20 / 8 = 2 columns and 12 / 8 = 1 row fit whole. The 4 pixels left over on the right and at
    // the bottom must not become elements.
    QTest::newRow("no borders, partial column and row ignored")
        << NoBorders << QSize(20, 12) << 8 << 8
        << QVector<QRect>{QRect(0, 0, 8, 8), QRect(8, 0, 8, 8)};
    QTest::newRow("no borders, two rows of three")
        << NoBorders << QSize(9, 5) << 3 << 2
        << QVector<QRect>{QRect(0, 0, 3, 2), QRect(3, 0, 3, 2), QRect(6, 0, 3, 2),
                          QRect(0, 2, 3, 2), QRect(3, 2, 3, 2), QRect(6, 2, 3, 2)};
    // The line takes up column 8, so the second element starts at 9 and the picture is 8 + 1 + 8 =
    // 17 wide.
    QTest::newRow("separation, two across") << Separation << QSize(17, 8) << 8 << 8
                                            << QVector<QRect>{QRect(0, 0, 8, 8), QRect(9, 0, 8, 8)};
    QTest::newRow("separation, exactly one element")
        << Separation << QSize(8, 8) << 8 << 8 << QVector<QRect>{QRect(0, 0, 8, 8)};
    // With Separation, (16 + 1) / 9 = 1: the second element would need columns 9 to 16, and the
    // last column is 15.
    QTest::newRow("separation, second element one pixel short")
        << Separation << QSize(16, 8) << 8 << 8 << QVector<QRect>{QRect(0, 0, 8, 8)};
    QTest::newRow("separation, two rows of three")
        << Separation << QSize(11, 5) << 3 << 2
        << QVector<QRect>{QRect(0, 0, 3, 2), QRect(4, 0, 3, 2), QRect(8, 0, 3, 2),
                          QRect(0, 3, 3, 2), QRect(4, 3, 3, 2), QRect(8, 3, 3, 2)};
    // The width is 1 + 8 + 1 + 8 + 1 = 19 and the height 1 + 8 + 1 = 10, so the closing lines are
    // counted in.
    QTest::newRow("full borders, two across")
        << FullBorders << QSize(19, 10) << 8 << 8
        << QVector<QRect>{QRect(1, 1, 8, 8), QRect(10, 1, 8, 8)};
    QTest::newRow("full borders, two rows of three")
        << FullBorders << QSize(28, 19) << 8 << 8
        << QVector<QRect>{QRect(1, 1, 8, 8),  QRect(10, 1, 8, 8),  QRect(19, 1, 8, 8),
                          QRect(1, 10, 8, 8), QRect(10, 10, 8, 8), QRect(19, 10, 8, 8)};
    // Two columns take 1 + 2 * 6 = 13 pixels and three rows take 1 + 3 * 4 = 13, so one spare row
    // lies below the closing line. Unequal sides also show up a mix-up of columns and rows.
    QTest::newRow("full borders, three rows of two")
        << FullBorders << QSize(13, 14) << 5 << 3
        << QVector<QRect>{QRect(1, 1, 5, 3), QRect(7, 1, 5, 3), QRect(1, 5, 5, 3),
                          QRect(7, 5, 5, 3), QRect(1, 9, 5, 3), QRect(7, 9, 5, 3)};
    QTest::newRow("full borders, wide elements")
        << FullBorders << QSize(27, 5) << 12 << 3
        << QVector<QRect>{QRect(1, 1, 12, 3), QRect(14, 1, 12, 3)};
}

void TestEncoding::setElementsFollowLayoutGeometry()
{
    QFETCH(BorderKind, borders);
    QFETCH(QSize, size);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QVector<QRect>, rectangles);

    // Noise inside the elements; outside them, first all dark and then all light, which
    // changes the bytes if a line pixel or an ignored pixel is read.
    QRandomGenerator random(quint32(size.width() * 131 + size.height() * 17 + w));
    QImage inside = filled(size.width(), size.height(), light);
    for (const QRect& rectangle : rectangles) {
        // QRect's bottom and right are the last pixels inside the rectangle, hence the <= in both
        // loops.
        for (int y = rectangle.top(); y <= rectangle.bottom(); ++y) {
            // The light colour has the sum 540 and a low red value, so the noise also tests that
            // all channels are added up.
            for (int x = rectangle.left(); x <= rectangle.right(); ++x)
                inside.setPixel(x, y, random.bounded(2) ? dark : qRgb(90, 250, 200));
        }
    }
    // The expected bytes come from the noise alone and are worked out once. Both passes below must
    // give exactly these, whatever colour surrounds the elements.
    QVector<QByteArray> expectedMl;
    QVector<QByteArray> expectedVariant;
    for (const QRect& rectangle : rectangles) {
        expectedMl.append(referenceMl(inside.copy(rectangle)));
        expectedVariant.append(referenceVariant(inside.copy(rectangle)));
    }

    // One pass would not be enough: a stray dark pixel is visible only where light is expected,
    // and a stray light one only where dark is.
    for (QRgb outside : {dark, light}) {
        QImage image = filled(size.width(), size.height(), outside);
        for (const QRect& rectangle : rectangles) {
            for (int y = rectangle.top(); y <= rectangle.bottom(); ++y) {
                for (int x = rectangle.left(); x <= rectangle.right(); ++x)
                    image.setPixel(x, y, inside.pixel(x, y));
            }
        }
        OwnedRecord<Set> ml;
        OwnedRecord<Set> variant;
        QCOMPARE(encode_set(image, w, h, borders, &ml, &variant), 0);
        QCOMPARE(ml.count, rectangles.size());
        QCOMPARE(ml.width, w);
        QCOMPARE(ml.height, h);
        QVERIFY(ml.elements);
        QCOMPARE(elementsOf(ml), expectedMl);
        QCOMPARE(variant.count, rectangles.size());
        QCOMPARE(variant.width, w);
        QCOMPARE(variant.height, h);
        QVERIFY(variant.elements);
        QCOMPARE(elementsOf(variant), expectedVariant);
    }
}

void TestEncoding::setRecordsHoldElementSizes_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("mlSize");
    QTest::addColumn<int>("variantSize");

    QTest::newRow("8 x 8") << 8 << 8 << 8 << 8;
    // Twelve pixels need 2 bytes a row, so ml takes 8 * 2 = 16 bytes, while the variant packs 96
    // bits into 12.
    QTest::newRow("12 x 8") << 12 << 8 << 16 << 12;
    QTest::newRow("1 x 1") << 1 << 1 << 1 << 1;
    // Here ml takes 3 * 2 = 6 bytes and the variant (27 + 7) / 8 = 4.
    QTest::newRow("9 x 3") << 9 << 3 << 6 << 4;
    QTest::newRow("5 x 3") << 5 << 3 << 3 << 2;
    QTest::newRow("3 x 5") << 3 << 5 << 5 << 2;
    QTest::newRow("17 x 1") << 17 << 1 << 3 << 3;
}

void TestEncoding::setRecordsHoldElementSizes()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, mlSize);
    QFETCH(int, variantSize);

    // Two columns and two rows under full borders, every element a different pattern.
    QRandomGenerator random(quint32(w * 100 + h));
    QVector<QImage> elements;
    for (int i = 0; i < 4; ++i) {
        QImage element = filled(w, h, light);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                element.setPixel(x, y, random.bounded(2) ? dark : light);
        }
        elements.append(element);
    }
    OwnedRecord<Set> ml;
    OwnedRecord<Set> variant;
    // The dark lines touch all four sides of each element, so a corner that is off by one would
    // set bits which the reference does not have.
    QCOMPARE(encode_set(tileset(elements, 2, FullBorders, dark), w, h, FullBorders, &ml, &variant),
             0);
    QCOMPARE(ml.count, 4);
    QCOMPARE(ml.size, mlSize);
    QCOMPARE(variant.count, 4);
    QCOMPARE(variant.size, variantSize);
    QVERIFY(ml.elements);
    QVERIFY(variant.elements);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(bytesOf(ml.elements[i], ml.size), referenceMl(elements.at(i)));
        QCOMPARE(bytesOf(variant.elements[i], variant.size), referenceVariant(elements.at(i)));
    }
}

void TestEncoding::oneByOneElementsAreSingleBytes()
{
    OwnedRecord<Set> ml;
    OwnedRecord<Set> variant;
    // The six pixels alternate between dark and light once the colours are reduced: red and blue
    // are dark, yellow is light. Each one becomes an element with just bit 7 in use, so both
    // packings hold 128 or 0.
    QCOMPARE(encode_set(picture({"#.r", "yb."}), 1, 1, NoBorders, &ml, &variant), 0);
    const QVector<QByteArray> expected{bytesFrom({128}), bytesFrom({0}),   bytesFrom({128}),
                                       bytesFrom({0}),   bytesFrom({128}), bytesFrom({0})};
    QCOMPARE(ml.count, 6);
    QCOMPARE(ml.size, 1);
    QCOMPARE(elementsOf(ml), expected);
    QCOMPARE(variant.size, 1);
    QCOMPARE(elementsOf(variant), expected);
}

void TestEncoding::setWithoutWholeElementLeavesRecordsUntouched_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<BorderKind>("borders");

    const QImage big = filled(40, 30, dark);
    for (BorderKind borders : {NoBorders, Separation, FullBorders}) {
        // The return type is spelled out because a plain lambda would return by value, and the row
        // data has to be added to the object that newRow refers to.
        const auto row = [borders](const char* name) -> QTestData& {
            return QTest::newRow(
                ("layout " + QByteArray::number(int(borders)) + ", " + name).constData());
        };
        row("narrower than element") << filled(7, 8, dark) << 8 << 8 << borders;
        row("lower than element") << filled(8, 7, dark) << 8 << 8 << borders;
        row("null picture") << QImage() << 8 << 8 << borders;
        row("width 0") << big << 0 << 8 << borders;
        row("height 0") << big << 8 << 0 << borders;
        // Sizes below 1 have to be turned away before any arithmetic. With a width of -1 the step
        // w + 1 used by the layouts with lines would be 0 and could not be divided by.
        row("negative width") << big << -1 << 8 << borders;
        row("negative height") << big << 8 << -3 << borders;
        row("lowest width") << big << INT_MIN << 8 << borders;
        row("width -1 and height -1") << big << -1 << -1 << borders;
        // Adding the line to INT_MAX would overflow an int, so a size this large must be handled
        // without working out w + 1 in that type.
        row("largest width") << big << INT_MAX << 8 << borders;
        row("largest height") << big << 8 << INT_MAX << borders;
        row("largest both") << big << INT_MAX << INT_MAX << borders;
    }
    // One bordered element of 8 x 8 needs 10 x 10 pixels. At width 9 the grid has (9 - 1) / 9 = 0
    // columns, and the next row tests the same for the height.
    QTest::newRow("full borders, closing line missing")
        << filled(9, 10, dark) << 8 << 8 << FullBorders;
    QTest::newRow("full borders, closing row missing")
        << filled(10, 9, dark) << 8 << 8 << FullBorders;
    // The smallest bordered picture is 3 x 3, and (2 - 1) / 2 = 0 elements fit into this one.
    QTest::newRow("full borders, only the lines") << filled(2, 2, dark) << 1 << 1 << FullBorders;
}

void TestEncoding::setWithoutWholeElementLeavesRecordsUntouched()
{
    QFETCH(QImage, image);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(BorderKind, borders);

    // Every field gets a number of its own, so the checks can tell an untouched record from one
    // with fields cleared, set or exchanged.
    unsigned char* table[1] = {nullptr};
    Set ml{3, 4, 5, 6, &table[0]};
    Set variant{7, 8, 9, 10, nullptr};
    QCOMPARE(encode_set(image, w, h, borders, &ml, &variant), 1);
    QCOMPARE(ml.count, 3);
    QCOMPARE(ml.width, 4);
    QCOMPARE(ml.height, 5);
    QCOMPARE(ml.size, 6);
    QCOMPARE(ml.elements, &table[0]);
    QCOMPARE(variant.count, 7);
    QCOMPARE(variant.width, 8);
    QCOMPARE(variant.height, 9);
    QCOMPARE(variant.size, 10);
    QVERIFY(!variant.elements);
}

// Every layout with every format: the table that the set and map property tests share.
static void layoutsAndFormats_data()
{
    // The columns and rows go into the table of whichever _data slot is calling. As a free
    // function this is not a slot, so Qt Test does not take it for a test of its own.
    QTest::addColumn<BorderKind>("borders");
    QTest::addColumn<QImage::Format>("format");

    for (BorderKind borders : {NoBorders, Separation, FullBorders}) {
        for (QImage::Format format : allFormats) {
            const QByteArray name = "layout " + QByteArray::number(int(borders)) + ", format " +
                                    QByteArray::number(int(format));
            QTest::newRow(name.constData()) << borders << format;
        }
    }
}

void TestEncoding::setMatchesElementByElementCopies_data()
{
    layoutsAndFormats_data();
}

void TestEncoding::setMatchesElementByElementCopies()
{
    QFETCH(BorderKind, borders);
    QFETCH(QImage::Format, format);

    // The seed combines format and layout, so each table row gets its own repeatable pictures.
    QRandomGenerator random(quint32(format) * 31u + quint32(borders));
    for (int round = 0; round < 8; ++round) {
        const int w = 1 + int(random.bounded(11));
        const int h = 1 + int(random.bounded(5));
        // The picture is at least as large as one element, but with FullBorders it may still be
        // too small for the element and its lines. That way the rounds also reach the case of an
        // empty grid.
        const int width = w + int(random.bounded(40));
        const int height = h + int(random.bounded(14));
        const QImage image = randomPicture(random, format, width, height);
        const QSize grid = gridOf(borders, image.size(), w, h);

        OwnedRecord<Set> ml;
        OwnedRecord<Set> variant;
        const int code = encode_set(image, w, h, borders, &ml, &variant);
        // The grid is empty if either direction holds no whole element. The records are not looked
        // at then, only the code 1 is.
        if (grid.isEmpty()) {
            QCOMPARE(code, 1);
            continue;
        }
        QCOMPARE(code, 0);
        QCOMPARE(ml.count, grid.width() * grid.height());
        QCOMPARE(ml.size, h * ((w + 7) / 8));
        QCOMPARE(variant.count, ml.count);
        QCOMPARE(variant.size, (w * h + 7) / 8);
        for (int r = 0; r < grid.height(); ++r) {
            for (int c = 0; c < grid.width(); ++c) {
                // The copy keeps the format and the colour table, so the reference sees the same
                // pixel values that the encoder read from the full picture.
                const QImage element =
                    image.copy(QRect(elementCorner(borders, c, r, w, h), QSize(w, h)));
                // Elements are numbered from left to right and then down. In a grid of 3 columns,
                // row 1 and column 2 give index 5.
                const int i = r * grid.width() + c;
                QCOMPARE(bytesOf(ml.elements[i], ml.size).toHex(' '),
                         referenceMl(element).toHex(' '));
                QCOMPARE(bytesOf(variant.elements[i], variant.size).toHex(' '),
                         referenceVariant(element).toHex(' '));
            }
        }
    }
}

void TestEncoding::mapHoldsIndexOfElementInEachCell_data()
{
    QTest::addColumn<BorderKind>("borders");

    QTest::newRow("no borders") << NoBorders;
    QTest::newRow("separation") << Separation;
    QTest::newRow("full borders") << FullBorders;
}

void TestEncoding::mapHoldsIndexOfElementInEachCell()
{
    QFETCH(BorderKind, borders);

    const QVector<QImage> elements = sixElements();
    OwnedRecord<Set> ml;
    OwnedRecord<Set> variant;
    QCOMPARE(
        encode_set(tileset(elements, 3, borders, qRgb(200, 20, 20)), 3, 2, borders, &ml, &variant),
        0);
    QCOMPARE(ml.count, 6);

    // Two rows of four cells, with 4 and 0 used twice and every element used at least once. The
    // values double as positions in the element list and as the bytes expected in the map.
    const QByteArray indices = bytesFrom({5, 0, 3, 1, 2, 4, 4, 0});
    QVector<QImage> cells;
    for (char index : indices)
        cells.append(elements.at(index));
    OwnedRecord<Map> map;
    // The map picture has no lines whatever the layout of the tileset, so the same bytes are
    // expected for all three rows. The cell size comes from the ml set, not from an argument.
    QCOMPARE(encode_map(mapPicture(cells, 4), &ml, &map), 0);
    QCOMPARE(map.width, 4);
    QCOMPARE(map.height, 2);
    QCOMPARE(map.count, 8);
    QCOMPARE(cellsOf(map), indices);
}

void TestEncoding::mapIgnoresPartialCells()
{
    const QImage element = picture({"#.......", "##......", "#.#.....", "#..#....", "#...#...",
                                    "#....#..", "#.....#.", "########"});
    OwnedRecord<Set> ml;
    OwnedRecord<Set> variant;
    // An all light element comes first, so the pattern has index 1 and a map left at zero would
    // not pass.
    QCOMPARE(encode_set(tileset({filled(8, 8, light), element}, 2, NoBorders, light), 8, 8,
                        NoBorders, &ml, &variant),
             0);

    // Twelve by six cells of element 1, and noise from x 96 and from y 48 on.
    QRandomGenerator random(96);
    // 100 / 8 = 12 and 50 / 8 = 6, which leaves a strip of 4 pixels on the right and 2 at the
    // bottom. Including either strip would add cells and change the count of 72.
    QImage image(100, 50, QImage::Format_RGB32);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            image.setPixel(x, y,
                           x < 96 && y < 48 ? element.pixel(x % 8, y % 8)
                                            : (random.bounded(2) ? dark : light));
        }
    }
    OwnedRecord<Map> map;
    QCOMPARE(encode_map(image, &ml, &map), 0);
    QCOMPARE(map.width, 12);
    QCOMPARE(map.height, 6);
    QCOMPARE(map.count, 72);
    QCOMPARE(cellsOf(map), QByteArray(72, char(1)));
}

void TestEncoding::duplicateElementGivesLowerIndex()
{
    QVector<QImage> elements = sixElements();
    // The replacement and the element appended next bring the list to seven different patterns.
    // Repeating index 3 at the end then makes eight, which fills two rows of four.
    elements[3] = picture({".##", "#.."});
    elements.append(picture({"##.", ".#."}));
    elements.append(elements.at(3)); // the same element at 3 and 7
    QCOMPARE(elements.size(), 8);

    OwnedRecord<Set> ml;
    OwnedRecord<Set> variant;
    QCOMPARE(encode_set(tileset(elements, 4, Separation, dark), 3, 2, Separation, &ml, &variant),
             0);
    OwnedRecord<Map> map;
    // The first cell is drawn from element 7 and must still come out as 3, as the lowest index
    // with equal bytes wins.
    QCOMPARE(encode_map(mapPicture({elements.at(7), elements.at(0), elements.at(3)}, 3), &ml, &map),
             0);
    QCOMPARE(cellsOf(map), bytesFrom({3, 0, 3}));
}

void TestEncoding::unmatchedCellHolds255AndMakesMapPartial()
{
    const QVector<QImage> elements = sixElements();
    OwnedRecord<Set> ml;
    OwnedRecord<Set> variant;
    QCOMPARE(encode_set(tileset(elements, 2, FullBorders, dark), 3, 2, FullBorders, &ml, &variant),
             0);

    // QImage shares its data until it is written to, so setPixel gives this copy its own pixels
    // and element 2 in the list keeps its shape.
    QImage changed = elements.at(2);
    changed.setPixel(0, 1, light); // "###" "..." matches none of the six
    OwnedRecord<Map> map;
    // An unmatched cell does not stop the work: the size is set and the cells after it are still
    // looked up. Only the code 2 and the byte 255 mark the gap.
    QCOMPARE(encode_map(mapPicture({elements.at(1), changed, elements.at(3), elements.at(2)}, 2),
                        &ml, &map),
             2);
    QCOMPARE(map.width, 2);
    QCOMPARE(map.height, 2);
    QCOMPARE(map.count, 4);
    QCOMPARE(cellsOf(map), bytesFrom({1, 255, 3, 2}));
}

void TestEncoding::cellInOtherColoursMatchesSameDarkPixels()
{
    const QVector<QImage> elements = sixElements();
    OwnedRecord<Set> ml;
    OwnedRecord<Set> variant;
    QCOMPARE(encode_set(tileset(elements, 6, NoBorders, dark), 3, 2, NoBorders, &ml, &variant), 0);

    // Elements 4 and 5 drawn red and blue on yellow and cyan.
    const QImage image = picture({"rcbcyb", "yrr#ry"});
    OwnedRecord<Map> map;
    QCOMPARE(encode_map(image, &ml, &map), 0);
    QCOMPARE(cellsOf(map), bytesFrom({4, 5}));
}

void TestEncoding::mapIndexWrapsModulo256_data()
{
    QTest::addColumn<QVector<int>>("placed");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("code");

    // Element 511 is not in the tileset.
    QTest::newRow("all matched") << QVector<int>{0, 254, 255, 256, 299, 1, 257}
                                 << bytesFrom({0, 254, 255, 0, 43, 1, 1}) << 0;
    // A match with element 255 stores the same byte as an unmatched cell. The return code is what
    // tells them apart: 0 here, 2 in the next row, where 511 is not found.
    QTest::newRow("element 255 alone") << QVector<int>{255} << bytesFrom({255}) << 0;
    QTest::newRow("one unmatched") << QVector<int>{256, 511, 255} << bytesFrom({0, 255, 255}) << 2;
}

void TestEncoding::mapIndexWrapsModulo256()
{
    QFETCH(QVector<int>, placed);
    QFETCH(QByteArray, expected);
    QFETCH(int, code);

    // 300 different patterns in 20 columns make 15 full rows, enough to go past index 255 and
    // wrap.
    QVector<QImage> elements;
    for (int i = 0; i < 300; ++i)
        elements.append(numberedElement(i));
    OwnedRecord<Set> ml;
    OwnedRecord<Set> variant;
    QCOMPARE(encode_set(tileset(elements, 20, NoBorders, dark), 3, 3, NoBorders, &ml, &variant), 0);
    QCOMPARE(ml.count, 300);

    QVector<QImage> cells;
    for (int i : placed)
        cells.append(numberedElement(i));
    OwnedRecord<Map> map;
    QCOMPARE(encode_map(mapPicture(cells, cells.size()), &ml, &map), code);
    QCOMPARE(map.count, placed.size());
    QCOMPARE(cellsOf(map), expected);
}

void TestEncoding::mapSmallerThanCellLeavesRecordUntouched_data()
{
    QTest::addColumn<QImage>("image");

    // Cells are 3 x 2 here, so a picture 2 wide or 1 high has no whole cell in one direction
    // although the other has several.
    QTest::newRow("narrower") << filled(2, 10, dark);
    QTest::newRow("lower") << filled(10, 1, dark);
    QTest::newRow("null picture") << QImage();
}

void TestEncoding::mapSmallerThanCellLeavesRecordUntouched()
{
    QFETCH(QImage, image);

    OwnedRecord<Set> ml;
    OwnedRecord<Set> variant;
    QCOMPARE(encode_set(tileset(sixElements(), 3, NoBorders, dark), 3, 2, NoBorders, &ml, &variant),
             0);
    // The set is valid, so the code 1 can come only from the map picture, and the marker values
    // show that the record was not written.
    unsigned char marker = 9;
    Map map{11, 12, 13, &marker};
    QCOMPARE(encode_map(image, &ml, &map), 1);
    QCOMPARE(map.count, 11);
    QCOMPARE(map.width, 12);
    QCOMPARE(map.height, 13);
    QCOMPARE(map.data, &marker);
}

void TestEncoding::mapMatchesFirstEqualElementSearch_data()
{
    layoutsAndFormats_data();
}

void TestEncoding::mapMatchesFirstEqualElementSearch()
{
    QFETCH(BorderKind, borders);
    QFETCH(QImage::Format, format);

    QRandomGenerator random(quint32(format) * 131u + quint32(borders) * 7u);
    // Colours far from the threshold, so that they keep their class through most formats.
    const QRgb darks[] = {dark, qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(40, 90, 30)};
    const QRgb lights[] = {light, qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(230, 200, 240)};
    // Repaints a black and white pattern with random colours of the same classes, so two uses of
    // one pattern rarely have equal pixels but should encode to equal bytes. Testing red alone is
    // enough because the pattern holds nothing but black and white.
    const auto paint = [&](const QImage& pattern) {
        QImage copy = pattern;
        for (int y = 0; y < copy.height(); ++y) {
            for (int x = 0; x < copy.width(); ++x) {
                const bool isDark = qRed(pattern.pixel(x, y)) == 0;
                copy.setPixel(x, y, isDark ? darks[random.bounded(4)] : lights[random.bounded(4)]);
            }
        }
        return copy;
    };
    const auto convert = [&](const QImage& image) {
        // Threshold dithering decides each pixel by itself instead of spreading its error to its
        // neighbours, so a pattern does not change with its place in the picture.
        return image.convertToFormat(format, Qt::ThresholdDither | Qt::AvoidDither);
    };

    for (int round = 0; round < 6; ++round) {
        const int w = 1 + int(random.bounded(9));
        const int h = 1 + int(random.bounded(5));
        // A small pool of black and white patterns, so that elements repeat in the tileset
        // and the map holds cells that are in it and cells that are not.
        QVector<QImage> pool;
        const int poolSize = 1 + int(random.bounded(6));
        for (int p = 0; p < poolSize; ++p) {
            QImage pattern = filled(w, h, light);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x)
                    pattern.setPixel(x, y, random.bounded(2) ? dark : light);
            }
            pool.append(pattern);
        }
        const int columns = 1 + int(random.bounded(5));
        // A multiple of columns, so the tileset has no empty places. At most 5 * 3 = 15 elements
        // arise.
        const int count = columns * (1 + int(random.bounded(3)));
        QVector<QImage> elements;
        for (int i = 0; i < count; ++i)
            elements.append(paint(pool.at(int(random.bounded(poolSize)))));
        // The line colour goes through the four dark shades in turn, so six rounds use each at
        // least once.
        const QImage tilesetImage = convert(tileset(elements, columns, borders, darks[round % 4]));

        OwnedRecord<Set> ml;
        OwnedRecord<Set> variant;
        QCOMPARE(encode_set(tilesetImage, w, h, borders, &ml, &variant), 0);
        QCOMPARE(ml.count, count);

        const int mapColumns = 1 + int(random.bounded(6));
        const int mapRows = 1 + int(random.bounded(4));
        QVector<QImage> cells;
        for (int i = 0; i < mapColumns * mapRows; ++i) {
            QImage cell = paint(pool.at(int(random.bounded(poolSize))));
            // About one cell in four gets a pixel darkened. That may leave it as it was, turn it
            // into another pattern in the tileset or make it match nothing, so the expected map is
            // searched for below and not assumed.
            if (random.bounded(4) == 0)
                cell.setPixel(int(random.bounded(w)), int(random.bounded(h)), dark);
            cells.append(cell);
        }
        // Cells end where whole cells end; what lies beyond is noise.
        const QImage cellsImage = mapPicture(cells, mapColumns);
        // The added strip is at most w - 1 wide and h - 1 high, too little for another whole cell.
        QImage image = filled(cellsImage.width() + int(random.bounded(w)),
                              cellsImage.height() + int(random.bounded(h)), light);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool inCells = x < cellsImage.width() && y < cellsImage.height();
                image.setPixel(
                    x, y, inCells ? cellsImage.pixel(x, y) : (random.bounded(2) ? dark : light));
            }
        }
        image = convert(image);

        QByteArray expected;
        int expectedCode = 0;
        for (int r = 0; r < mapRows; ++r) {
            for (int c = 0; c < mapColumns; ++c) {
                // Expected bytes are read from the picture after conversion. If a format moves a
                // colour to the other class, the reference follows it and the comparison still
                // holds.
                const QByteArray cell = referenceMl(image.copy(c * w, r * h, w, h));
                int found = 255;
                // Searches from the front and stops at the first equal element, which gives the
                // lowest index when the tileset has repeats. It compares with the ml set that
                // encode_map is given.
                for (int i = 0; i < ml.count; ++i) {
                    if (bytesOf(ml.elements[i], ml.size) == cell) {
                        found = i & 0xff;
                        break;
                    }
                }
                // With 15 elements at most, 255 cannot be a real index here, so it stands for no
                // match alone.
                if (found == 255)
                    expectedCode = 2;
                expected.append(char(found));
            }
        }

        OwnedRecord<Map> map;
        QCOMPARE(encode_map(image, &ml, &map), expectedCode);
        QCOMPARE(map.width, mapColumns);
        QCOMPARE(map.height, mapRows);
        QCOMPARE(map.count, mapColumns * mapRows);
        QCOMPARE(cellsOf(map).toHex(' '), expected.toHex(' '));
    }
}

void TestEncoding::failedImageAllocationLeavesNoBuffer_data()
{
    QTest::addColumn<QImage>("image");

    QTest::newRow("letter F") << letterF();
    QTest::newRow("nine by three") << filled(9, 3, dark);
    QTest::newRow("one pixel") << filled(1, 1, light);
}

void TestEncoding::failedImageAllocationLeavesNoBuffer()
{
    QFETCH(QImage, image);

    const int mlSize = image.height() * ((image.width() + 7) / 8);
    const int variantSize = (image.width() * image.height() + 7) / 8;
    // The first run succeeds and tells how many allocations one encoding makes. The loop then
    // repeats the encoding and lets the first, second and each further one fail, so every way out
    // is taken.
    allocation::failAt(0);
    OwnedRecord<Image> ml;
    OwnedRecord<Image> variant;
    QCOMPARE(encode_image(image, &ml, &variant), 0);
    const long allocations = allocation::count();
    QVERIFY(allocations >= 1);

    for (long n = 1; n <= allocations; ++n) {
        OwnedRecord<Image> failedMl;
        OwnedRecord<Image> failedVariant;
        allocation::failAt(n);
        const int code = encode_image(image, &failedMl, &failedVariant);
        // Switched off before the checks, since a failed check returns at once and the checks may
        // need memory themselves.
        allocation::failAt(0);
        QVERIFY2(code == -1, QByteArray::number(qlonglong(n)));
        // The sizes are filled in even when memory runs out, while both data pointers must be
        // null. A buffer obtained before the failing allocation must not be left in either record.
        QCOMPARE(failedMl.size, mlSize);
        QVERIFY(!failedMl.data);
        QCOMPARE(failedVariant.size, variantSize);
        QVERIFY(!failedVariant.data);
    }
}

void TestEncoding::failedSetAllocationLeavesNoBuffer_data()
{
    QTest::addColumn<BorderKind>("borders");

    QTest::newRow("no borders") << NoBorders;
    QTest::newRow("separation") << Separation;
    QTest::newRow("full borders") << FullBorders;
}

void TestEncoding::failedSetAllocationLeavesNoBuffer()
{
    QFETCH(BorderKind, borders);

    const QImage image = tileset(sixElements(), 3, borders, dark);
    allocation::failAt(0);
    OwnedRecord<Set> ml;
    OwnedRecord<Set> variant;
    QCOMPARE(encode_set(image, 3, 2, borders, &ml, &variant), 0);
    const long allocations = allocation::count();
    QVERIFY(allocations >= 1);

    for (long n = 1; n <= allocations; ++n) {
        OwnedRecord<Set> failedMl;
        OwnedRecord<Set> failedVariant;
        allocation::failAt(n);
        const int code = encode_set(image, 3, 2, borders, &failedMl, &failedVariant);
        allocation::failAt(0);
        QVERIFY2(code == -1, QByteArray::number(qlonglong(n)));
        // Both records must look alike after a failure, no matter which of them the failing
        // allocation was for: dimensions set and no element table.
        for (const Set* set : {&failedMl, &failedVariant}) {
            QCOMPARE(set->count, 6);
            QCOMPARE(set->width, 3);
            QCOMPARE(set->height, 2);
            QVERIFY(!set->elements);
        }
        // An element of 3 x 2 takes two padded rows of 1 byte in ml, and 6 bits, so 1 byte, in the
        // variant.
        QCOMPARE(failedMl.size, 2);
        QCOMPARE(failedVariant.size, 1);
    }
}

void TestEncoding::failedMapAllocationLeavesNoBuffer_data()
{
    QTest::addColumn<int>("columns");

    QTest::newRow("one cell") << 1;
    QTest::newRow("two rows of three") << 3;
}

void TestEncoding::failedMapAllocationLeavesNoBuffer()
{
    QFETCH(int, columns);

    const QVector<QImage> elements = sixElements();
    allocation::failAt(0);
    OwnedRecord<Set> ml;
    OwnedRecord<Set> variant;
    QCOMPARE(encode_set(tileset(elements, 3, NoBorders, dark), 3, 2, NoBorders, &ml, &variant), 0);
    // The map shows the tileset's own elements in order, so the expected indices are simply 0, or
    // 0 to 5.
    const QImage image = mapPicture(elements.mid(0, columns == 1 ? 1 : 6), columns);
    const int rows = columns == 1 ? 1 : 2;

    // Called again after encode_set because the loop below relies on the count covering the
    // allocations of encode_map alone.
    allocation::failAt(0);
    OwnedRecord<Map> map;
    QCOMPARE(encode_map(image, &ml, &map), 0);
    const long allocations = allocation::count();
    QVERIFY(allocations >= 1);

    for (long n = 1; n <= allocations; ++n) {
        OwnedRecord<Map> failed;
        allocation::failAt(n);
        const int code = encode_map(image, &ml, &failed);
        allocation::failAt(0);
        QVERIFY2(code == -1, QByteArray::number(qlonglong(n)));
        // As with the other encoders, the dimensions survive a failure and only the data pointer
        // is null.
        QCOMPARE(failed.width, columns);
        QCOMPARE(failed.height, rows);
        QCOMPARE(failed.count, columns * rows);
        QVERIFY(!failed.data);
    }
    // The tileset is read only: a failed map leaves it usable.
    OwnedRecord<Map> again;
    QCOMPARE(encode_map(image, &ml, &again), 0);
    // Cuts the list to the cells in use: one for the single cell, all six for two rows of three.
    QCOMPARE(cellsOf(again), bytesFrom({0, 1, 2, 3, 4, 5}).left(columns * rows));
}

void TestEncoding::countBeyondIntFails()
{
    // 46341 x 46341 one-pixel elements or cells are more than an int holds. The picture's
    // memory is never touched, so it costs no more than its address space.
    const QImage huge(46341, 46341, QImage::Format_Mono);
    // If the picture could not be made it would be null, and the encoder would answer 1 for no
    // pixels. This check keeps that apart from the overflow under test.
    QVERIFY(!huge.isNull());

    OwnedRecord<Set> ml;
    OwnedRecord<Set> variant;
    // 46341 * 46341 = 2147488281, just above the largest 32-bit int, 2147483647. A side of 46340
    // would still fit.
    QCOMPARE(encode_set(huge, 1, 1, NoBorders, &ml, &variant), -1);
    QVERIFY(!ml.elements);
    QVERIFY(!variant.elements);

    OwnedRecord<Set> tiles;
    OwnedRecord<Set> tilesVariant;
    // encode_map needs a valid set with 1 x 1 cells to get as far as counting cells, so a small
    // one is encoded first.
    QCOMPARE(encode_set(picture({"#."}), 1, 1, NoBorders, &tiles, &tilesVariant), 0);
    OwnedRecord<Map> map;
    QCOMPARE(encode_map(huge, &tiles, &map), -1);
    QVERIFY(!map.data);
}

// The test class is declared in this source file and not in a header, so the moc file has to be
// included here to supply its meta-object code.
QTEST_MAIN(TestEncoding)
#include "tst_encoding.moc"
