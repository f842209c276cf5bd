/*
 * Checks how a picture's cells are matched to the elements of a tileset, how a tileset is gathered
 * from a level and how a level is drawn back from indices. Small pictures, drawn as text rows or
 * made from seeded random numbers, are laid out as maps, while tilesets mostly go through
 * encode_set first, so the matcher sees real encoder output. Expected results come from
 * hand-worked tables or from slow per-pixel helpers that share no code with the functions under
 * test. The allocation tests first count the allocations of a good run and then make each one fail
 * in turn; that failure setting is global state, which cleanup() resets.
 */
#include "allocation.h"
#include "encoding.h"
#include "matching.h"
#include "qtpictures.h"

#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <QtTest>

#include <cstdint>
#include <cstring>

namespace {

// Pure black and pure white have grey values 0 and 255, well to either side of the threshold of
// 128 that mlOf uses.
const QRgb dark = qRgb(0, 0, 0);
const QRgb light = qRgb(255, 255, 255);

// '#' is dark, anything else light.
QImage picture(const QStringList& rows)
{
    // The first row sets the width and nothing fills the image beforehand, so there must be at
    // least one row and all rows must have the same length; a shorter one would leave pixels
    // undefined.
    QImage image(rows.first().size(), rows.size(), QImage::Format_RGB32);
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows.at(y).size(); ++x)
            image.setPixel(x, y, rows.at(y).at(x) == QLatin1Char('#') ? dark : light);
    }
    return image;
}

// Cells laid edge to edge, row by row.
QImage layOut(const QVector<QImage>& cells, int columns)
{
    const int w = cells.first().width();
    const int h = cells.first().height();
    // Rounds up, so a last row that is not full still gets its space: 7 cells in 4 columns give (7
    // + 3) / 4 = 2 rows.
    const int rows = (cells.size() + columns - 1) / columns;
    QImage image(w * columns, h * rows, QImage::Format_RGB32);
    // Places in the last row that no cell covers stay light, which makes them blank cells to the
    // matcher.
    image.fill(light);
    for (int i = 0; i < cells.size(); ++i) {
        // % and / bind like * from left to right: with 4 columns of 3 x 3 cells, cell 6 starts at
        // x = 6 % 4 * 3 = 6 and y = 6 / 4 * 3 = 3. All cells must have the size of the first.
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                image.setPixel(i % columns * w + x, i / columns * h + y, cells.at(i).pixel(x, y));
        }
    }
    return image;
}

// Takes a deep copy with an explicit length, so zero bytes are kept and the result stays valid
// after the record it came from is gone.
QByteArray bytesOf(const unsigned char* data, int size)
{
    return QByteArray(reinterpret_cast<const char*>(data), size);
}

// The ML bytes of a picture, read pixel by pixel.
QByteArray mlOf(const QImage& image)
{
    // Each row starts on a new byte: 8 pixels take one byte, 9 take two.
    const int rowBytes = (image.width() + 7) / 8;
    QByteArray bytes(image.height() * rowBytes, '\0');
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The leftmost pixel is the highest bit: x = 9 goes to byte 1 with mask 0x80 >> 1 =
            // 0x40. Padding bits are never set, so two pictures of one size are equal exactly when
            // their bytes are.
            if (qGray(image.pixel(x, y)) < 128)
                bytes[y * rowBytes + x / 8] =
                    char(bytes.at(y * rowBytes + x / 8) | (0x80 >> (x % 8)));
        }
    }
    return bytes;
}

// A w x h picture of ML bytes.
QImage pictureOf(const QByteArray& ml, int w, int h)
{
    // Must be the same row length as in mlOf, as this is its inverse; ml has to hold h * rowBytes
    // bytes. Padding bits are not looked at.
    const int rowBytes = (w + 7) / 8;
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool on = uchar(ml.at(y * rowBytes + x / 8)) & (0x80 >> (x % 8));
            image.setPixel(x, y, on ? dark : light);
        }
    }
    return image;
}

// An element turned by a FlipBit set, straight from the definition, pixel by pixel: cell
// pixel (x, y) is, once the mirrors are undone, pixel (y, x) of the element when transposed.
QByteArray orientedByPixels(const QByteArray& element, int w, int h, int flips)
{
    const int rowBytes = (w + 7) / 8;
    // Shifts the wanted pixel down to bit 0, so the result is 0 or 1 whatever the column.
    const auto at = [&](int x, int y) {
        return (uchar(element.at(y * rowBytes + x / 8)) >> (7 - x % 8)) & 1;
    };
    QByteArray out(element.size(), '\0');
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // With flips 5 on the 3 x 3 tile ### / #.. / ..., cell pixel (1, 0) gives sx = 3 - 1 -
            // 1 = 1 and sy = 0. Transposed, it reads element pixel (0, 1), which is dark, as in
            // the expected top row .##.
            const int sx = flips & MirroredLeftRight ? w - 1 - x : x;
            const int sy = flips & MirroredTopBottom ? h - 1 - y : y;
            // Swapping the coordinates is valid only when w equals h; otherwise it would read
            // outside the element. Callers therefore pass only 0 to 3 for elements that are not
            // square.
            const int bit = flips & Transposed ? at(sy, sx) : at(sx, sy);
            if (bit)
                out[y * rowBytes + x / 8] = char(out.at(y * rowBytes + x / 8) | (0x80 >> (x % 8)));
        }
    }
    return out;
}

// A search result, with the same conventions as CellMatches so that the two can be compared field
// by field.
struct Found
{
    // Position in the tileset, or -1 when nothing equals the cell.
    int index;
    // Orientation of the element that gives the cell; 0 when exact and also when there is no
    // match.
    int flips;
};

// The first element, and its first orientation, equal to the cell: a plain scan.
Found referenceMatch(const QVector<QByteArray>& elements, int w, int h, const QByteArray& cell,
                     bool flips)
{
    // Orientations 0 to 3 are the plain cell and the mirrors; 4 to 7 add the transposition, which
    // only a square element can have.
    const int orientations = !flips ? 1 : w == h ? 8 : 4;
    // The nesting sets the priority: all orientations of element i are tried before element i + 1,
    // so a flipped lower index beats an exact higher one, and within one element the lowest
    // orientation wins.
    for (int i = 0; i < elements.size(); ++i) {
        for (int f = 0; f < orientations; ++f) {
            if (orientedByPixels(elements.at(i), w, h, f) == cell)
                return {i, f};
        }
    }
    return {-1, 0};
}

// The tileset of these elements in one row, through the Set page's encoder.
void encodeTileset(const QVector<QImage>& elements, Set* ml)
{
    // encode_set fills two records; the second encoding is not needed by the tests here.
    OwnedRecord<Set> variant;
    // With as many columns as elements and no borders, the picture is a single strip, so the
    // position in the vector becomes the element index in the tileset.
    QCOMPARE(encode_set(layOut(elements, elements.size()), elements.first().width(),
                        elements.first().height(), NoBorders, ml, &variant),
             0);
}

// Copies each element out as set.size bytes, the length of one element rather than of the whole
// set: 3 for a 3 x 3 element with one byte a row.
QVector<QByteArray> elementsOf(const Set& set)
{
    QVector<QByteArray> elements;
    for (int i = 0; i < set.count; ++i)
        elements.append(bytesOf(set.elements[i], set.size));
    return elements;
}

// Copies the range from indices up to indices + count, so the match must have succeeded and left a
// real array.
QVector<int> indicesOf(const CellMatches& matches)
{
    return QVector<int>(matches.indices, matches.indices + matches.count);
}

// Matching without flips leaves the flips array null. Reading that as all zeros lets tests compare
// orientations in the same way for both modes.
QVector<int> flipsOf(const CellMatches& matches)
{
    QVector<int> flips;
    for (int i = 0; i < matches.count; ++i)
        flips.append(matches.flips ? matches.flips[i] : 0);
    return flips;
}

// No element of 3 x 3 is symmetric under any flip of this one: its eight orientations differ.
QImage asymmetricTile()
{
    return picture({"###", "#..", "..."});
}

// Draws exactly one number per pixel, row by row. Another draw or another loop order would change
// every later cell of a test with a fixed seed. bounded(100) gives 0 to 99, so darkPercent 15
// makes 15 values out of 100 dark.
QImage randomCell(QRandomGenerator& random, int w, int h, int darkPercent)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, int(random.bounded(100)) < darkPercent ? dark : light);
    }
    return image;
}

// ---- elements whose hashes all collide under a fixed multiply-xorshift hash ------------

std::uint64_t unshiftRight(std::uint64_t y, int s)
{
    // Solves y = x ^ (x >> s) for x. The top s bits of y are already those of x, and each round
    // makes s more right: for s = 29 that is 29, 58, then all 64 bits after two rounds, and the
    // loop runs 64 / 29 + 1 = 3. s must lie between 1 and 63.
    std::uint64_t x = y;
    for (int k = 0; k < 64 / s + 1; ++k)
        x = y ^ (x >> s);
    return x;
}

std::uint64_t inverseOf(std::uint64_t odd)
{
    // Newton's iteration for the inverse modulo 2^64, relying on unsigned wraparound. An odd
    // number times itself is 1 modulo 8, so the start has 3 right bits, and each round doubles
    // them: 6, 12, 24, 48, 96. For 3, the first round gives 3 * (2 - 9) = -21, and 3 * -21 = -63
    // is 1 modulo 64. An even number has no inverse.
    std::uint64_t inverse = odd;
    for (int k = 0; k < 6; ++k)
        inverse *= 2 - odd * inverse;
    return inverse;
}

// The 8-byte element that this hash (the one the matcher once used, fixed and invertible)
// sends to `hash`.
QByteArray elementWithFixedHash(std::uint64_t hash)
{
    // Undoes the hash's steps in reverse order: a shifted xor by its inverse, a multiplication by
    // the inverse factor, and finally the xor by applying it again. Each step is one to one, so
    // different hashes give different elements.
    std::uint64_t x = unshiftRight(hash, 29);
    x *= inverseOf(0xc4ceb9fe1a85ec53ull);
    x = unshiftRight(x, 32);
    x *= inverseOf(0xff51afd7ed558ccdull);
    x ^= 0x9e3779b97f4a7c15ull ^ 8u;
    QByteArray bytes(8, '\0');
    // Copies the number in the machine's own byte order.
    std::memcpy(bytes.data(), &x, 8);
    return bytes;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of their
// declaration. A slot whose name ends in _data is no test itself: it fills the table of the slot
// with the same name before the ending, which then runs once for each row. The columns are fetched
// by name and type, so both sides must agree on them.
class TestMatching : public QObject
{
    Q_OBJECT

  private slots:
    void cleanup();

    void orientationFollowsHandWorkedTile_data();
    void orientationFollowsHandWorkedTile();
    void flippedCellMatchesWithItsOrientation_data();
    void flippedCellMatchesWithItsOrientation();
    void nonSquareElementHasFourOrientations_data();
    void nonSquareElementHasFourOrientations();
    void lowestIndexThenExactWins_data();
    void lowestIndexThenExactWins();
    void indicesBeyond255AreKeptWhole();
    void unmatchedCellsAreMarkedAndCounted();
    void matchesFirstEqualSearch_data();
    void matchesFirstEqualSearch();
    void collidingTilesetMatchesLikeRandomOne_data();
    void collidingTilesetMatchesLikeRandomOne();
    void mapWithoutWholeCellLeavesOutputsUntouched();
    void failedMatchAllocationLeavesNoBuffer_data();
    void failedMatchAllocationLeavesNoBuffer();

    void levelKeepsEachDistinctCellOnce_data();
    void levelKeepsEachDistinctCellOnce();
    void levelTilesRematchThroughTilesetPicture_data();
    void levelTilesRematchThroughTilesetPicture();
    void levelWithoutWholeCellLeavesRecordsUntouched_data();
    void levelWithoutWholeCellLeavesRecordsUntouched();
    void failedLevelAllocationLeavesRecordsUntouched_data();
    void failedLevelAllocationLeavesRecordsUntouched();

    void levelIsDrawnFromIndices_data();
    void levelIsDrawnFromIndices();
};

// Qt Test calls this by its name after each test function and each data row, also after a failed
// check, so a failure armed in one run cannot reach the next.
void TestMatching::cleanup()
{
    allocation::failAt(0);
}

void TestMatching::orientationFollowsHandWorkedTile_data()
{
    // The flips column is a sum of bits: 1 mirrors left-right, 2 mirrors top-bottom and 4
    // transposes.
    QTest::addColumn<int>("flips");
    QTest::addColumn<QStringList>("cell");

    // ###    the element
    // #..
    // ...
    QTest::newRow("exact") << 0 << QStringList{"###", "#..", "..."};
    QTest::newRow("mirrored left-right") << 1 << QStringList{"###", "..#", "..."};
    QTest::newRow("mirrored top-bottom") << 2 << QStringList{"...", "#..", "###"};
    QTest::newRow("mirrored both ways") << 3 << QStringList{"...", "..#", "###"};
    QTest::newRow("transposed") << 4 << QStringList{"##.", "#..", "#.."};
    // Tiled's turn by 90 degrees clockwise: diagonal and horizontal flags.
    QTest::newRow("transposed, mirrored left-right") << 5 << QStringList{".##", "..#", "..#"};
    // The mirrors act after the transposition. Here the tile becomes ##. / #.. / #.. and is then
    // turned upside down. Mirroring first would exchange the pictures of rows 5 and 6.
    QTest::newRow("transposed, mirrored top-bottom") << 6 << QStringList{"#..", "#..", "##."};
    QTest::newRow("transposed, mirrored both ways") << 7 << QStringList{"..#", "..#", ".##"};
}

void TestMatching::orientationFollowsHandWorkedTile()
{
    QFETCH(int, flips);
    QFETCH(QStringList, cell);

    const QByteArray element = mlOf(asymmetricTile());
    // Starts from a pattern of mixed bits rather than zeros, so a result that is only merged into
    // the buffer, or padding that is left unwritten, makes the comparison fail.
    QByteArray out(element.size(), '\x55');
    orient_element(reinterpret_cast<const uchar*>(element.constData()), 3, 3, flips,
                   reinterpret_cast<uchar*>(out.data()));
    QCOMPARE(out, mlOf(picture(cell)));
    // Also checks the per-pixel helper against the hand-drawn cells, because later tests take its
    // answers as the expected ones.
    QCOMPARE(orientedByPixels(element, 3, 3, flips), out);
}

void TestMatching::flippedCellMatchesWithItsOrientation_data()
{
    // Called as a plain function, it adds the same columns and rows to the table of this test.
    orientationFollowsHandWorkedTile_data();
}

void TestMatching::flippedCellMatchesWithItsOrientation()
{
    QFETCH(int, flips);
    QFETCH(QStringList, cell);

    // Element 1 is the tile; element 0 is blank, so a match must come from the flips.
    OwnedRecord<Set> tileset;
    encodeTileset({picture({"...", "...", "..."}), asymmetricTile()}, &tileset);
    // The second cell is the tile itself in each row of the table, so its expected result is
    // always index 1 with orientation 0.
    const QImage map = layOut({picture(cell), asymmetricTile()}, 2);

    OwnedRecord<CellMatches> matches;
    OwnedRecord<Map> record;
    // Code 0 means that each cell found an element.
    QCOMPARE(match_map(map, &tileset, true, &record, &matches), 0);
    QCOMPARE(indicesOf(matches), QVector<int>({1, 1}));
    QCOMPARE(flipsOf(matches), QVector<int>({flips, 0}));
    QCOMPARE(bytesOf(record.data, record.count), QByteArray("\x01\x01"));

    // Without flips only the exact cell matches.
    OwnedRecord<CellMatches> exact;
    // Code 2 reports at least one cell without a match. The null argument leaves out the Map
    // record, which is optional.
    QCOMPARE(match_map(map, &tileset, false, nullptr, &exact), flips == 0 ? 0 : 2);
    QCOMPARE(indicesOf(exact), QVector<int>({flips == 0 ? 1 : -1, 1}));
    // No orientation array is made when flips are not asked for.
    QVERIFY(!exact.flips);
}

void TestMatching::nonSquareElementHasFourOrientations_data()
{
    QTest::addColumn<QImage>("element");

    // Six pixels leave two padding bits in a single byte; ten pixels make a left-right mirror move
    // bits between two bytes.
    QTest::newRow("6 x 5, one byte a row")
        << picture({".####.", ".#....", ".###..", ".#....", ".#...."});
    QTest::newRow("10 x 3, two bytes a row") << picture({"##.......#", "#.#.......", "........##"});
}

void TestMatching::nonSquareElementHasFourOrientations()
{
    QFETCH(QImage, element);

    OwnedRecord<Set> tileset;
    encodeTileset({element}, &tileset);
    // The arguments of mirrored() are horizontal, then vertical, so the four cells are
    // orientations 0, 1, 2 and 3 in that order. The elements have no symmetry of their own, so
    // each cell has only one right answer.
    const QImage map = layOut({element, element.mirrored(true, false),
                               element.mirrored(false, true), element.mirrored(true, true)},
                              2);
    OwnedRecord<CellMatches> matches;
    QCOMPARE(match_map(map, &tileset, true, nullptr, &matches), 0);
    QCOMPARE(indicesOf(matches), QVector<int>({0, 0, 0, 0}));
    QCOMPARE(flipsOf(matches), QVector<int>({0, 1, 2, 3}));

    // Transposed has no meaning for an element that is not square: only the mirrors apply.
    const QByteArray bits = mlOf(element);
    QByteArray out(bits.size(), '\0');
    // Asks for orientation 5 and expects the result of orientation 1, since the transposed bit is
    // ignored here.
    orient_element(reinterpret_cast<const uchar*>(bits.constData()), element.width(),
                   element.height(), Transposed | MirroredLeftRight,
                   reinterpret_cast<uchar*>(out.data()));
    QCOMPARE(out, mlOf(element.mirrored(true, false)));
}

void TestMatching::lowestIndexThenExactWins_data()
{
    QTest::addColumn<QVector<QImage>>("elements");
    QTest::addColumn<QImage>("cell");
    QTest::addColumn<bool>("flips");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("orientation");

    const QImage tile = asymmetricTile();
    const QImage other = picture({"#.#", "...", ".#."});
    // Left-right symmetric: exact and mirrored left-right both give it.
    const QImage symmetric = picture({"#.#", "###", "..."});
    // Equal to itself turned by 180 degrees: mirrored left-right equals mirrored top-bottom.
    const QImage halfTurn = picture({"##.", "...", ".##"});

    // Element 0 is the mirrored tile, so mirroring it once more gives the cell: index 0 with
    // orientation 1, although element 2 is an exact copy.
    QTest::newRow("flipped lower index beats exact higher")
        << QVector<QImage>{tile.mirrored(true, false), other, tile} << tile << true << 0 << 1;
    QTest::newRow("without flips the exact higher index")
        << QVector<QImage>{tile.mirrored(true, false), other, tile} << tile << false << 2 << 0;
    // Orientations 0 and 1 of this element are the same picture; 0 has to be reported.
    QTest::newRow("exact beats flipped of the same index")
        << QVector<QImage>{other, symmetric} << symmetric << true << 1 << 0;
    // Both mirrors of this element give .## / ... / ##., so orientations 1 and 2 fit the cell
    // equally and 1 has to win.
    QTest::newRow("lowest orientation among equal ones")
        << QVector<QImage>{other, halfTurn} << halfTurn.mirrored(true, false) << true << 1 << 1;
    QTest::newRow("repeated element gives the lower index")
        << QVector<QImage>{other, tile, other, tile} << tile << false << 1 << 0;
    // Elements 1 and 3 are the same tile and both give the cell upside down; the lower index is
    // expected with orientation 2.
    QTest::newRow("repeated element with flips") << QVector<QImage>{other, tile, other, tile}
                                                 << tile.mirrored(false, true) << true << 1 << 2;
}

void TestMatching::lowestIndexThenExactWins()
{
    QFETCH(QVector<QImage>, elements);
    QFETCH(QImage, cell);
    QFETCH(bool, flips);
    QFETCH(int, index);
    QFETCH(int, orientation);

    OwnedRecord<Set> tileset;
    encodeTileset(elements, &tileset);
    OwnedRecord<CellMatches> matches;
    // The cell serves as a whole map with one column and one row.
    QCOMPARE(match_map(cell, &tileset, flips, nullptr, &matches), 0);
    QCOMPARE(matches.count, 1);
    QCOMPARE(matches.indices[0], index);
    QCOMPARE(flipsOf(matches).first(), orientation);
}

void TestMatching::indicesBeyond255AreKeptWhole()
{
    // Element i shows the nine low bits of i: 300 distinct 3 x 3 elements.
    QVector<QImage> elements;
    for (int i = 0; i < 300; ++i) {
        QImage element(3, 3, QImage::Format_RGB32);
        // Bit k is the pixel in column k % 3 of row k / 3. Element 256 has only bit 8, so only its
        // bottom right pixel is dark, and element 0 is blank.
        for (int k = 0; k < 9; ++k)
            element.setPixel(k % 3, k / 3, i & (1 << k) ? dark : light);
        elements.append(element);
    }
    OwnedRecord<Set> tileset;
    encodeTileset(elements, &tileset);
    const QImage map =
        layOut({elements.at(256), elements.at(299), elements.at(255), elements.at(0)}, 2);

    OwnedRecord<CellMatches> matches;
    // This record has one byte a cell, so larger indices wrap: 256 becomes 0 and 299 becomes 299 -
    // 256 = 43 = 0x2b. The explicit length in the check below is needed because the literal
    // contains zero bytes.
    OwnedRecord<Map> record;
    QCOMPARE(match_map(map, &tileset, false, &record, &matches), 0);
    QCOMPARE(indicesOf(matches), QVector<int>({256, 299, 255, 0}));
    QCOMPARE(matches.unmatched, 0);
    // The Map record keeps the window's modulo 256.
    QCOMPARE(bytesOf(record.data, record.count), QByteArray("\x00\x2b\xff\x00", 4));
    // encode_map works out the same record by itself, and both ways must agree byte for byte.
    OwnedRecord<Map> window;
    QCOMPARE(encode_map(map, &tileset, &window), 0);
    QCOMPARE(bytesOf(window.data, window.count), bytesOf(record.data, record.count));
}

void TestMatching::unmatchedCellsAreMarkedAndCounted()
{
    const QImage tile = asymmetricTile();
    // With 256 elements, 255 is a real index. In the Map record it looks the same as an unmatched
    // cell, since both are 0xff; only the indices tell 255 from -1.
    QVector<QImage> elements(256, picture({"...", "...", "..."}));
    elements[255] = tile;
    elements[0] = picture({".#.", "...", "..."});
    OwnedRecord<Set> tileset;
    encodeTileset(elements, &tileset);
    // The all-dark cell equals no element, and the mirrored tile would match only with flips,
    // which are off here.
    const QImage map = layOut(
        {elements.at(0), picture({"###", "###", "###"}), tile, tile.mirrored(true, false)}, 4);

    OwnedRecord<CellMatches> matches;
    OwnedRecord<Map> record;
    // The 2 is the return code for unmatched cells and would be the same for any number of them;
    // the count is in matches.unmatched.
    QCOMPARE(match_map(map, &tileset, false, &record, &matches), 2);
    QCOMPARE(indicesOf(matches), QVector<int>({0, -1, 255, -1}));
    QCOMPARE(matches.unmatched, 2);
    QCOMPARE(bytesOf(record.data, record.count), QByteArray("\x00\xff\xff\xff", 4));
}

void TestMatching::matchesFirstEqualSearch_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("elements");
    QTest::addColumn<bool>("flips");

    for (bool flips : {false, true}) {
        const char* suffix = flips ? ", flips" : "";
        // Three elements of one pixel can have only two different pictures, so this row is sure to
        // contain a repeated element.
        QTest::newRow(qPrintable(QStringLiteral("1 x 1%1").arg(suffix))) << 1 << 1 << 3 << flips;
        QTest::newRow(qPrintable(QStringLiteral("2 x 2%1").arg(suffix))) << 2 << 2 << 12 << flips;
        QTest::newRow(qPrintable(QStringLiteral("3 x 2%1").arg(suffix))) << 3 << 2 << 30 << flips;
        // The sizes cover the byte boundary: 8 pixels fill one byte exactly, 9 need a second with
        // seven padding bits, and 17 need a third.
        QTest::newRow(qPrintable(QStringLiteral("8 x 8%1").arg(suffix))) << 8 << 8 << 40 << flips;
        QTest::newRow(qPrintable(QStringLiteral("9 x 9%1").arg(suffix))) << 9 << 9 << 40 << flips;
        QTest::newRow(qPrintable(QStringLiteral("17 x 5%1").arg(suffix))) << 17 << 5 << 40 << flips;
    }
}

void TestMatching::matchesFirstEqualSearch()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, elements);
    QFETCH(bool, flips);

    // Sparse random elements, some repeated and some symmetric, and cells made of them in any
    // orientation, mixed with cells that are nothing.
    QRandomGenerator random(quint32(w * 100 + h));
    QVector<QImage> pictures;
    // Every seventh element copies an earlier one. The first such i is 6, so bounded(i) always has
    // elements to choose from.
    for (int i = 0; i < elements; ++i)
        pictures.append(i % 7 == 6 ? pictures.at(int(random.bounded(i)))
                                   : randomCell(random, w, h, 15));
    OwnedRecord<Set> tileset;
    encodeTileset(pictures, &tileset);
    // Reads the elements back from the tileset, so the reference scan searches the same bytes as
    // the matcher.
    const QVector<QByteArray> bytes = elementsOf(tileset);

    QVector<QImage> cells;
    for (int i = 0; i < 60; ++i) {
        // Every fifth cell is noise. In the small sizes it can still equal an element by chance,
        // so the expected result is computed for each cell and not assumed to be a miss.
        if (i % 5 == 4) {
            cells.append(randomCell(random, w, h, 50));
            continue;
        }
        const QByteArray element = bytes.at(int(random.bounded(elements)));
        // Cells are turned even when flips are off; they then match only if their bytes happen to
        // equal some element as it stands.
        const int turn = int(random.bounded(w == h ? 8 : 4));
        cells.append(pictureOf(orientedByPixels(element, w, h, turn), w, h));
    }
    const QImage map = layOut(cells, 10);

    OwnedRecord<CellMatches> matches;
    OwnedRecord<Map> record;
    const int code = match_map(map, &tileset, flips, &record, &matches);
    QCOMPARE(matches.columns, 10);
    QCOMPARE(matches.rows, 6);
    int unmatched = 0;
    for (int i = 0; i < cells.size(); ++i) {
        // The code and the unmatched total are not fixed in the table; they are built up from the
        // reference scan.
        const Found expected = referenceMatch(bytes, w, h, mlOf(cells.at(i)), flips);
        unmatched += expected.index < 0 ? 1 : 0;
        QCOMPARE(matches.indices[i], expected.index);
        QCOMPARE(flipsOf(matches).at(i), expected.flips);
        QCOMPARE(int(record.data[i]), expected.index < 0 ? 255 : expected.index % 256);
    }
    QCOMPARE(matches.unmatched, unmatched);
    QCOMPARE(code, unmatched > 0 ? 2 : 0);
}

void TestMatching::collidingTilesetMatchesLikeRandomOne_data()
{
    QTest::addColumn<bool>("colliding");
    QTest::addColumn<bool>("flips");

    QTest::newRow("colliding") << true << false;
    QTest::newRow("colliding, flips") << true << true;
    QTest::newRow("random") << false << false;
    QTest::newRow("random, flips") << false << true;
}

void TestMatching::collidingTilesetMatchesLikeRandomOne()
{
    QFETCH(bool, colliding);
    QFETCH(bool, flips);

    // 2,048 distinct 8 x 8 elements. The colliding ones all hash to multiples of 2^40 under
    // the fixed hash, so they shared one bucket in every table smaller than 2^40.
    const int count = 2048;
    QRandomGenerator random(77);
    QVector<QByteArray> elements;
    QSet<QByteArray> seen;
    // Runs until there are enough distinct elements. A repeated random one is just drawn again. In
    // the colliding case the next element depends only on the size reached so far, so the loop
    // ends only because different hashes give different elements.
    while (elements.size() < count) {
        QByteArray element(8, '\0');
        if (colliding) {
            // The hashes are 1 to 2048 times 2^40. The largest is 2^51, so nothing is shifted out,
            // and the low 40 bits are zero in each.
            element = elementWithFixedHash(std::uint64_t(elements.size() + 1) << 40);
        } else {
            for (char& b : element)
                b = char(random.bounded(256));
        }
        if (!seen.contains(element)) {
            seen.insert(element);
            elements.append(element);
        }
    }
    QVector<QImage> pictures;
    for (const QByteArray& element : elements)
        pictures.append(pictureOf(element, 8, 8));
    OwnedRecord<Set> tileset;
    encodeTileset(pictures, &tileset);
    // Makes sure the encoder kept the order and the bytes, so that indices into the local list are
    // also indices into the tileset.
    QCOMPARE(elementsOf(tileset), elements);

    QVector<QImage> cells;
    for (int i = 0; i < 64; ++i) {
        const QByteArray element = elements.at(int(random.bounded(count)));
        // Every fourth cell gets a random turn and, below, every ninth is noise; the others are
        // exact copies. The element is drawn even for a noise cell, which keeps the random
        // sequence simple to follow.
        const int turn = i % 4 == 3 ? int(random.bounded(8)) : 0;
        cells.append(i % 9 == 8 ? randomCell(random, 8, 8, 50)
                                : pictureOf(orientedByPixels(element, 8, 8, turn), 8, 8));
    }
    OwnedRecord<CellMatches> matches;
    const int code = match_map(layOut(cells, 8), &tileset, flips, nullptr, &matches);
    // Either code is possible, as turned cells may go unmatched without flips; the loop checks
    // each cell exactly.
    QVERIFY(code == 0 || code == 2);
    for (int i = 0; i < cells.size(); ++i) {
        const Found expected = referenceMatch(elements, 8, 8, mlOf(cells.at(i)), flips);
        QCOMPARE(matches.indices[i], expected.index);
        QCOMPARE(flipsOf(matches).at(i), expected.flips);
    }
}

void TestMatching::mapWithoutWholeCellLeavesOutputsUntouched()
{
    OwnedRecord<Set> tileset;
    encodeTileset({asymmetricTile()}, &tileset);
    // Markers with different values show any write to the checked fields. The records are plain
    // ones, since indices points to a local variable that must not be freed.
    int marker = 7;
    CellMatches matches{11, 12, 13, 14, &marker, nullptr};
    Map record{21, 22, 23, nullptr};
    // The map is 3 x 2 and the element 3 x 3, so not one whole cell fits; code 1 reports that.
    QCOMPARE(match_map(picture({"###", "###"}), &tileset, true, &record, &matches), 1);
    QCOMPARE(matches.count, 11);
    QCOMPARE(matches.unmatched, 14);
    QCOMPARE(matches.indices, &marker);
    QCOMPARE(record.count, 21);
}

void TestMatching::failedMatchAllocationLeavesNoBuffer_data()
{
    QTest::addColumn<bool>("flips");
    QTest::addColumn<bool>("withMap");

    QTest::newRow("matches only") << false << false;
    QTest::newRow("matches and map") << false << true;
    QTest::newRow("matches and map, flips") << true << true;
}

void TestMatching::failedMatchAllocationLeavesNoBuffer()
{
    QFETCH(bool, flips);
    QFETCH(bool, withMap);

    // With flips the table grows while it is built.
    QRandomGenerator random(5);
    QVector<QImage> elements;
    for (int i = 0; i < 40; ++i)
        elements.append(randomCell(random, 4, 4, 50));
    OwnedRecord<Set> tileset;
    encodeTileset(elements, &tileset);
    const QImage map = layOut(elements, 8);

    // A first run with no failure set shows that the call succeeds and how many allocations it
    // makes. That number is the limit of the loop below.
    allocation::failAt(0);
    {
        OwnedRecord<CellMatches> matches;
        OwnedRecord<Map> record;
        QCOMPARE(match_map(map, &tileset, flips, withMap ? &record : nullptr, &matches), 0);
    }
    const long allocations = allocation::count();
    QVERIFY(allocations >= 1);
    // Each round makes the n-th allocation fail, so every point at which the call can run out of
    // memory is visited, with fresh records each time.
    for (long n = 1; n <= allocations; ++n) {
        OwnedRecord<CellMatches> matches;
        OwnedRecord<Map> record;
        allocation::failAt(n);
        const int code = match_map(map, &tileset, flips, withMap ? &record : nullptr, &matches);
        // Switched off right after the call, so the checks that follow run without a pending
        // failure.
        allocation::failAt(0);
        QVERIFY2(code == -1, QByteArray::number(qlonglong(n)));
        // The count already tells the 8 x 5 cells although both arrays are null, so a caller has
        // to go by the return code and not by the count.
        QCOMPARE(matches.count, 40);
        QVERIFY(!matches.indices);
        QVERIFY(!matches.flips);
        QVERIFY(!record.data);
    }
}

void TestMatching::levelKeepsEachDistinctCellOnce_data()
{
    QTest::addColumn<QVector<QImage>>("cells");
    QTest::addColumn<bool>("flips");
    QTest::addColumn<QVector<int>>("elementOfCell"); // cell whose picture each element is
    QTest::addColumn<QVector<int>>("indices");
    QTest::addColumn<QVector<int>>("orientations");

    const QImage a = asymmetricTile();
    const QImage b = picture({"#.#", "...", ".#."});
    const QImage c = picture({"...", "...", "..."});
    const QVector<QImage> cells{
        a, b, a, c, a.mirrored(true, false), b, a.transformed(QTransform().rotate(90))};

    // Without flips only cells 2 and 5 repeat earlier ones, which leaves five elements. With
    // flips, cells 4 and 6 become element 0 in orientations 1 and 5, which leaves three.
    QTest::newRow("without flips")
        << cells << false << QVector<int>{0, 1, 3, 4, 6} << QVector<int>{0, 1, 0, 2, 3, 1, 4}
        << QVector<int>{0, 0, 0, 0, 0, 0, 0};
    // A turn by 90 degrees clockwise is transposed and mirrored left-right.
    QTest::newRow("with flips") << cells << true << QVector<int>{0, 1, 3}
                                << QVector<int>{0, 1, 0, 2, 0, 1, 0}
                                << QVector<int>{0, 0, 0, 0, 1, 0, 5};
    // The first of a kind to appear is the element, whatever its orientation.
    QTest::newRow("flipped one first")
        << QVector<QImage>{a.mirrored(false, true), a, b} << true << QVector<int>{0, 2}
        << QVector<int>{0, 0, 1} << QVector<int>{0, 2, 0};
    QTest::newRow("one cell") << QVector<QImage>{b} << true << QVector<int>{0} << QVector<int>{0}
                              << QVector<int>{0};
}

void TestMatching::levelKeepsEachDistinctCellOnce()
{
    QFETCH(QVector<QImage>, cells);
    QFETCH(bool, flips);
    QFETCH(QVector<int>, elementOfCell);
    QFETCH(QVector<int>, indices);
    QFETCH(QVector<int>, orientations);

    // A last row that is not full is padded with blank cells, which are cells too.
    const QImage level = layOut(cells, qMin(cells.size(), 4));

    OwnedRecord<Set> tiles;
    OwnedRecord<CellMatches> matches;
    QCOMPARE(tiles_from_level(level, 3, 3, flips, &tiles, &matches), 0);
    QCOMPARE(tiles.width, 3);
    QCOMPARE(tiles.height, 3);
    // Bytes per element: three rows of one byte.
    QCOMPARE(tiles.size, 3);
    QVector<QByteArray> expected;
    for (int cell : elementOfCell)
        expected.append(mlOf(cells.at(cell)));
    // The elements come in the order in which they first appear. Seven cells in four columns leave
    // one padded blank cell, but cell 3 is blank already, so the padding adds no element.
    QCOMPARE(elementsOf(tiles), expected);
    // Leaves out the padded cells, which the tables do not list.
    QCOMPARE(indicesOf(matches).mid(0, cells.size()), indices);
    QCOMPARE(flipsOf(matches).mid(0, cells.size()), orientations);
    QCOMPARE(matches.unmatched, 0);
    // The orientation array exists exactly when flips were asked for.
    QCOMPARE(bool(matches.flips), flips);

    // Matching the level against what it gave returns the same indices and orientations.
    OwnedRecord<CellMatches> again;
    QCOMPARE(match_map(level, &tiles, flips, nullptr, &again), 0);
    QCOMPARE(indicesOf(again), indicesOf(matches));
    QCOMPARE(flipsOf(again), flipsOf(matches));
}

void TestMatching::levelTilesRematchThroughTilesetPicture_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("flips");

    // The sizes include square elements with eight orientations, others with four, and 2 x 2,
    // where only 16 pictures exist and palette tiles easily coincide.
    QTest::newRow("8 x 8") << 8 << 8 << false;
    QTest::newRow("8 x 8, flips") << 8 << 8 << true;
    QTest::newRow("5 x 3") << 5 << 3 << false;
    QTest::newRow("5 x 3, flips") << 5 << 3 << true;
    QTest::newRow("2 x 2, flips") << 2 << 2 << true;
}

void TestMatching::levelTilesRematchThroughTilesetPicture()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, flips);

    // A level drawn from a few tiles in any orientation, and a strip at the right and bottom
    // that is no whole cell.
    QRandomGenerator random(quint32(w * 10 + h));
    QVector<QImage> palette;
    for (int i = 0; i < 12; ++i)
        palette.append(randomCell(random, w, h, 30));
    QVector<QImage> cells;
    for (int i = 0; i < 20 * 15; ++i) {
        const QImage tile = palette.at(int(random.bounded(palette.size())));
        // The two bits choose the mirrors only, which are valid for any cell shape.
        const int turn = int(random.bounded(4));
        cells.append(tile.mirrored(turn & 1, turn & 2));
    }
    // Adds w - 1 columns and one row, each less than a cell. QImage::copy sets pixels outside the
    // source to 0, so the strip is dark and would show up as extra cells if it were cut.
    QImage level = layOut(cells, 20).copy(0, 0, 20 * w + w - 1, 15 * h + 1);

    // Counts the expected elements independently. With flips, all orientations of a tile share the
    // same smallest byte string, so that string stands for the whole group and mirrored copies
    // count once.
    QSet<QByteArray> distinct;
    for (const QImage& cell : cells) {
        if (!flips) {
            distinct.insert(mlOf(cell));
            continue;
        }
        const QByteArray bits = mlOf(cell);
        QByteArray least = bits;
        for (int f = 1; f < (w == h ? 8 : 4); ++f)
            least = qMin(least, orientedByPixels(bits, w, h, f));
        distinct.insert(least);
    }

    OwnedRecord<Set> tiles;
    OwnedRecord<CellMatches> matches;
    QCOMPARE(tiles_from_level(level, w, h, flips, &tiles, &matches), 0);
    QCOMPARE(tiles.count, distinct.size());
    QCOMPARE(matches.columns, 20);
    QCOMPARE(matches.rows, 15);
    for (int i = 0; i < cells.size(); ++i) {
        // Turning the chosen element by the reported orientation must give back the cell,
        // whichever element was chosen.
        QCOMPARE(orientedByPixels(bytesOf(tiles.elements[matches.indices[i]], tiles.size), w, h,
                                  flipsOf(matches).at(i)),
                 mlOf(cells.at(i)));
    }

    // The tileset drawn as a picture with full borders, cut again by the Set page's encoder,
    // and the level matched against it: the same indices and orientations.
    const int columns = 5;
    const int rows = (tiles.count + columns - 1) / columns;
    // One line of border on the left and top of each tile and one more to close the sheet: five
    // columns of 8 pixels need 5 * 9 + 1 = 46.
    QImage sheet(columns * (w + 1) + 1, rows * (h + 1) + 1, QImage::Format_RGB32);
    // The borders are never drawn separately; they are what stays dark between the tiles. Unused
    // places in the last row stay dark as well.
    sheet.fill(dark);
    for (int i = 0; i < tiles.count; ++i) {
        const QImage tile = pictureOf(bytesOf(tiles.elements[i], tiles.size), w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                sheet.setPixel(1 + i % columns * (w + 1) + x, 1 + i / columns * (h + 1) + y,
                               tile.pixel(x, y));
    }
    OwnedRecord<Set> cutAgain;
    OwnedRecord<Set> variant;
    QCOMPARE(encode_set(sheet, w, h, FullBorders, &cutAgain, &variant), 0);
    // Only the first tiles.count elements are compared, since dark unused places may follow them.
    // Coming last, they cannot win over an equal element of the tileset.
    QCOMPARE(elementsOf(cutAgain).mid(0, tiles.count), elementsOf(tiles));
    OwnedRecord<CellMatches> again;
    QCOMPARE(match_map(level, &cutAgain, flips, nullptr, &again), 0);
    QCOMPARE(indicesOf(again), indicesOf(matches));
    QCOMPARE(flipsOf(again), flipsOf(matches));
}

void TestMatching::levelWithoutWholeCellLeavesRecordsUntouched_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");

    // The picture is 3 x 2, so the first two rows ask for a cell one pixel too large in one
    // direction. Sizes of zero or less are refused with the same code 1.
    QTest::newRow("narrower than a cell") << 4 << 2;
    QTest::newRow("lower than a cell") << 2 << 3;
    QTest::newRow("width 0") << 0 << 2;
    QTest::newRow("height -1") << 2 << -1;
}

void TestMatching::levelWithoutWholeCellLeavesRecordsUntouched()
{
    QFETCH(int, w);
    QFETCH(int, h);

    OwnedRecord<Set> tiles;
    OwnedRecord<CellMatches> matches;
    QCOMPARE(tiles_from_level(picture({"#.#", "..#"}), w, h, true, &tiles, &matches), 1);
    QCOMPARE(tiles.count, 0);
    QVERIFY(!tiles.elements);
    QCOMPARE(matches.count, 0);
    QVERIFY(!matches.indices);
}

void TestMatching::failedLevelAllocationLeavesRecordsUntouched_data()
{
    QTest::addColumn<bool>("flips");

    QTest::newRow("without flips") << false;
    QTest::newRow("with flips") << true;
}

void TestMatching::failedLevelAllocationLeavesRecordsUntouched()
{
    QFETCH(bool, flips);

    QRandomGenerator random(9);
    QVector<QImage> cells;
    for (int i = 0; i < 48; ++i)
        cells.append(randomCell(random, 4, 4, 50));
    const QImage level = layOut(cells, 8);

    allocation::failAt(0);
    {
        OwnedRecord<Set> tiles;
        OwnedRecord<CellMatches> matches;
        QCOMPARE(tiles_from_level(level, 4, 4, flips, &tiles, &matches), 0);
    }
    const long allocations = allocation::count();
    QVERIFY(allocations >= 1);
    // Fails each allocation in turn, as in the test for match_map, with new empty records in each
    // round so that anything written to them shows.
    for (long n = 1; n <= allocations; ++n) {
        OwnedRecord<Set> tiles;
        OwnedRecord<CellMatches> matches;
        allocation::failAt(n);
        const int code = tiles_from_level(level, 4, 4, flips, &tiles, &matches);
        allocation::failAt(0);
        QVERIFY2(code == -1, QByteArray::number(qlonglong(n)));
        // Stricter than for match_map: after a failure here even the counts are still zero, so the
        // records look as if the call had not been made.
        QCOMPARE(tiles.count, 0);
        QVERIFY(!tiles.elements);
        QCOMPARE(matches.count, 0);
        QVERIFY(!matches.indices);
    }
}

// Defines main() and creates an application object before the tests run. It needs only the class
// declaration, so test functions may still be defined after it.
QTEST_MAIN(TestMatching)
void TestMatching::levelIsDrawnFromIndices_data()
{
    // One index a cell, row by row, for five columns and two rows. There are only elements 0 and
    // 1, so -1 and 7 name none, and their cells, the third of the first row and the first of the
    // second, stay blank.
    QTest::addColumn<QVector<int>>("indices");
    QTest::addColumn<QByteArray>("flips"); // empty for none
    QTest::addColumn<QStringList>("level");

    // Elements of 3 x 2, five cells a row: cells cross the bytes of the level's rows.
    // 0: #..   1: ###
    //    .##      #.#
    const QVector<int> indices = {0, 1, -1, 1, 0, 7, 0, 1, 0, 1};
    QTest::newRow("plain") << indices << QByteArray()
                           << QStringList{"#..###...####..", ".###.#...#.#.##", "...#..####..###",
                                          "....###.#.###.#"};
    // The flips hold one byte a cell in the same order as the indices. The length of 10 is given
    // because the literal is mostly zero bytes. Only the first three columns of the top two rows
    // differ from the plain level.
    QTest::newRow("first cell mirrored left-right")
        << indices << QByteArray("\x01\0\0\0\0\0\0\0\0\0", 10)
        << QStringList{"..####...####..", "##.#.#...#.#.##", "...#..####..###", "....###.#.###.#"};
    QTest::newRow("last cell upside down")
        << indices << QByteArray("\0\0\0\0\0\0\0\0\0\x02", 10)
        << QStringList{"#..###...####..", ".###.#...#.#.##", "...#..####..#.#", "....###.#.#####"};
}

void TestMatching::levelIsDrawnFromIndices()
{
    QFETCH(QVector<int>, indices);
    QFETCH(QByteArray, flips);
    QFETCH(QStringList, level);

    OwnedRecord<Set> tiles, variant;
    // The 6 x 2 picture is cut into two elements of 3 x 2.
    QCOMPARE(encode_set(picture({"#..###", ".###.#"}), 3, 2, NoBorders, &tiles, &variant), 0);
    const BitPlane drawn = draw_level(
        tiles, indices.data(),
        flips.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(flips.data()), 5, 2);
    // Five cells of 3 pixels make 15 columns, so a row takes two bytes and the third cell, pixels
    // 6 to 8, lies across both. Two cells of 2 pixels make 4 rows.
    QCOMPARE(drawn.width, 15);
    QCOMPARE(drawn.height, 4);
    QStringList rows;
    for (int y = 0; y < drawn.height; ++y) {
        QString row;
        for (int x = 0; x < drawn.width; ++x)
            row += QLatin1Char(drawn.bit(x, y) ? '#' : '.');
        rows << row;
    }
    QCOMPARE(rows, level);
    // The padding of the last byte of each row stays clear.
    for (int y = 0; y < drawn.height; ++y)
        QCOMPARE(drawn.row(y)[drawn.stride - 1] & 0x01, 0);
}

#include "tst_matching.moc"
