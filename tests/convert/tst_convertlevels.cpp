/*
 * Tests a command-line converter that turns pictures and Tiled maps into C arrays of tile
 * elements, indices and flips. A test typically builds small pictures and map files in a temporary
 * folder, runs the program there, and checks its messages, exit status and text, which is parsed
 * back into arrays or compiled with gcc and run. The rows of a test come from the function of the
 * same name with _data. The pictures tile.png and level.png, saved once by initTestCase in a
 * folder the whole object shares, are what many later tests read or copy. Tests that need the
 * Tiled program skip where it is not installed.
 */
#include "commands.h"
#include "qtdeclarations.h"
#include "qtpicturesource.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "ProgramRun.h"

#include "TiledLayers.h"

#include <atomic>
#include <vector>

namespace {

// The tests name their files relative to dir, so the same arguments work in any temporary folder.
Run convert(const QString& dir, const QStringList& arguments)
{
    return runProgram(QStringLiteral(BITLOOM_CONVERT_PATH), dir, arguments);
}

// Tiled runs headless, with a home of its own for its settings.
RunSettings tiledSettings(const QString& home)
{
    RunSettings settings;
    settings.home = home;
    settings.offscreen = true;
    return settings;
}

// A file that cannot be opened gives the same empty bytes as an empty file, so a caller that must
// tell the two apart checks for content or existence itself.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates, so an existing file is replaced whole. A check that fails here returns from
// this helper alone: the failure is recorded against the running test, whose next statements still
// run.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// An 8 x 8 element in the ML layout: one byte a row, leftmost pixel in the top bit.
using Element = std::vector<unsigned char>;

// Column 0 tests 0x80 and column 7 tests 0x01. Nothing is range-checked: y must be a row of the
// element and x from 0 to 7.
bool dark(const Element& element, int x, int y)
{
    return element[std::size_t(y)] & (0x80 >> x);
}

// The element as the cell a flip byte describes: transposed first, then mirrored
// left-right (bit 0) and top-bottom (bit 1).
Element oriented(const Element& element, int flips)
{
    // The loops walk the pixels of the result and look up where each came from, so the steps are
    // undone backwards: the mirrors on x and y first, the transposition last by swapping the two.
    // With flips 5, the element's pixel at column 2, row 0 is found from x = 7, y = 2: transposed
    // it lies at column 0, row 2, and mirrored left-right at column 7, row 2.
    Element cell(8, 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int sx = (flips & 1) ? 7 - x : x;
            const int sy = (flips & 2) ? 7 - y : y;
            if (dark(element, (flips & 4) ? sy : sx, (flips & 4) ? sx : sy))
                cell[std::size_t(y)] |= (unsigned char)(0x80 >> x);
        }
    }
    return cell;
}

// Element k of a family whose eight orientations all differ from each other and from
// those of every other element.
Element element(int k)
{
    // The seed depends on k alone, so a second call with the same k rebuilds the same bytes. The
    // tests rely on this to repeat an element in a level or to put it in a tileset.
    QRandomGenerator random(quint32(1000 + k));
    Element bytes(8);
    for (unsigned char& byte : bytes)
        byte = (unsigned char)random.bounded(256);
    bytes[0] = 0x80; // a lone top-left pixel keeps the orientations apart
    // Row 1 loses its two left pixels and row 7 its rightmost one, so the bottom-right corner is
    // light, as the top-right corner already is. The other pixels stay random.
    bytes[1] &= 0x3f;
    bytes[7] &= 0xfe;
    return bytes;
}

// Draws cells of 8 x 8, columns across, row by row.
QImage cellsPicture(const std::vector<Element>& cells, int columns)
{
    // The number of cells must be a multiple of columns: 12 cells over 6 columns make 2 rows,
    // while a 13th would still make 2 and be drawn below the picture.
    const int rows = int(cells.size()) / columns;
    QImage picture(columns * 8, rows * 8, QImage::Format_RGB32);
    for (int i = 0; i < int(cells.size()); ++i)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                picture.setPixel((i % columns) * 8 + x, (i / columns) * 8 + y,
                                 dark(cells[std::size_t(i)], x, y) ? qRgb(0, 0, 0)
                                                                   : qRgb(255, 255, 255));
    return picture;
}

// A text that does not parse is logged with the place of the error and the result is returned all
// the same. The test does not fail here; that is left to what the caller compares.
ParsedText parsed(const QByteArray& text)
{
    ParsedText result;
    ParseError error;
    if (!parse_declarations(text, &result, &error))
        qWarning().noquote() << "not parsed:" << error.line << error.message << text;
    return result;
}

// The pointer leads into text.arrays, so it is good for as long as text lives. A temporary
// ParsedText may be passed when the result is used up in the same expression, as in
// values(arrayNamed(parsed(out), name)).
const ParsedArray* arrayNamed(const ParsedText& text, const QString& name)
{
    for (const ParsedArray& array : text.arrays)
        if (array.name == name)
            return &array;
    return nullptr;
}

// The values of an array, a word as one value.
std::vector<int> values(const ParsedArray* array)
{
    // An array that was not found arrives as null and gives no values, so a comparison with an
    // expected list fails with a message where a dereference would crash.
    std::vector<int> result;
    if (!array)
        return result;
    // A word is stored high byte first: the bytes 1 and 43 make 1 * 256 + 43 = 299. The loop stops
    // before a last byte that has no partner.
    const int size = array->words ? 2 : 1;
    for (std::size_t i = 0; i + size <= array->bytes.size(); i += std::size_t(size))
        result.push_back(array->words ? array->bytes[i] * 256 + array->bytes[i + 1]
                                      : array->bytes[i]);
    return result;
}

// The bytes of each row are copied, so the result may outlive the parsed text. A null array gives
// no rows.
std::vector<Element> rows(const ParsedArray* array)
{
    std::vector<Element> result;
    if (!array)
        return result;
    for (int r = 0; r < array->rowCount(); ++r)
        result.emplace_back(array->row(r), array->row(r) + array->rowBytes());
    return result;
}

// gcc -std=c99 -Wall -Wextra -pedantic -Werror compiles the text with a function that uses
// every array, and, given a main, links and runs it: its output.
QByteArray compiled(const QString& dir, const QByteArray& text, const QByteArray& main = {})
{
    // The arrays are static, and gcc warns about a static that nothing uses, which -Werror turns
    // into a failure. The added function therefore reads one value of each; for map and map_flips
    // it returns 0 + map[0] + map_flips[0]. An array with rows needs two subscripts to reach a
    // value.
    QByteArray use = "int use_all(void);\nint use_all(void)\n{\n    return 0";
    for (const ParsedArray& array : parsed(text).arrays)
        use += " + " + array.name.toUtf8() + (array.rows > 0 ? "[0][0]" : "[0]");
    use += ";\n}\n";
    const QString source = QDir(dir).filePath(QStringLiteral("use.c"));
    writeFile(source, text + use + main);
    QStringList arguments{"-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", source};
    // Without a main there is nothing to link, so gcc stops at the object file. Success is then an
    // empty result, which is why callers compare with QByteArray().
    arguments << (main.isEmpty() ? QStringList{"-c", "-o", QDir(dir).filePath("use.o")}
                                 : QStringList{"-o", QDir(dir).filePath("use")});
    const Run gcc = runProgram(QStringLiteral("gcc"), dir, arguments);
    // The returned words differ from both the empty result and any output the tests expect, so a
    // text that does not compile fails the caller's comparison, with gcc's messages in the log.
    if (gcc.status != 0) {
        qWarning().noquote() << gcc.err << text;
        return QByteArray("gcc failed");
    }
    if (main.isEmpty())
        return QByteArray();
    return runProgram(QDir(dir).filePath("use"), dir, {}).out;
}

// The C code of the manual (docs/manual.md) that draws a flipped 8 x 8 tile.
QByteArray manualDrawing()
{
    // The function's name is looked up first, then the fence that opens its code block backwards
    // from there and the closing fence forwards, so other code blocks of the manual do not matter.
    // Renaming draw_tile in the manual makes this return nothing, which tilesRoundTrip reports.
    const QByteArray manual = readFile(QStringLiteral(BITLOOM_SOURCE_DIR "/docs/manual.md"));
    const int at = manual.indexOf("void draw_tile(");
    const int start = manual.lastIndexOf("```c\n", at);
    const int end = manual.indexOf("```", at);
    if (at < 0 || start < 0 || end < 0)
        return QByteArray();
    // The opening fence with its newline is 5 characters long. A fence at 100 and a closing one at
    // 400 give the 295 characters from 105 on.
    return manual.mid(start + 5, end - start - 5);
}

// Tiled's CSV export of a layer: the tile's own index with its flags, -1 for none.
QVector<qint32> tiledCsv(const QByteArray& text)
{
    // Line ends become commas so that one split yields the cells of all rows, and the empty pieces
    // this leaves at line ends are skipped. The copy is needed because replace changes the array
    // it is called on.
    QVector<qint32> numbers;
    for (const QByteArray& token : QByteArray(text).replace('\n', ',').split(',')) {
        if (token.trimmed().isEmpty())
            continue;
        bool ok = false;
        // The numbers are read as signed 32-bit values, so a cell with the top flag set comes out
        // negative. A token that is no such number empties the whole result, and the comparison
        // with the expected ids fails.
        numbers.append(token.trimmed().toInt(&ok));
        if (!ok)
            return {};
    }
    return numbers;
}

// Qt's pictures, counting every read, with Tiled maps read or declined.
class CountingSource final : public PictureSource
{
  public:
    explicit CountingSource(bool maps) : maps(maps) {}

    SourceAnswer read(const std::string& path, std::unique_ptr<PictureView>* picture,
                      std::string* message) const override
    {
        ++reads;
        return qt.read(path, picture, message);
    }
    SourceAnswer readFrames(const std::string& path,
                            std::vector<std::unique_ptr<PictureView>>* frames,
                            std::string* message) const override
    {
        ++reads;
        return qt.readFrames(path, frames, message);
    }
    bool readsTiledMaps() const override { return maps; }
    SourceAnswer readTiledMap(const Request& request, LevelMade* level,
                              std::string* message) const override
    {
        // The call is counted before it is declined, so even an attempt to read a map from a
        // source without maps shows up in the count.
        ++reads;
        return maps ? qt.readTiledMap(request, level, message) : SourceAnswer::Declined;
    }

    // The reading methods are const, so the counter has to be mutable, and it is atomic so that
    // reads from several threads at once are all counted.
    mutable std::atomic<int> reads{0};

  private:
    bool maps;
    QtPictureSource qt;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, on one object, so files left in
// dir by one test are there for the next. A test that writes to dir picks names that do not
// collide with tile.png and level.png; the others work in a temporary folder of their own.
class TestConvertLevels : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // One home serves all runs of Tiled, apart from the settings of the user who runs the tests.
    QTemporaryDir tiledHome;
    // The path of the Tiled program, empty when it was not found. Tests that start it check this
    // first and skip.
    QString tiled;

    QString path(const QString& name) const { return dir.filePath(name); }

    // The tile with its left column dark and a 16 x 8 level of it and its mirror image.
    void saveMirrorFixture()
    {
        // The level's first cell equals the tile, and its second has column 15 dark, which is
        // column 7 of that cell: the tile mirrored left-right. Without flips the second cell
        // matches nothing; with them it is element 0 with flip 1.
        QImage tile(8, 8, QImage::Format_RGB32);
        tile.fill(Qt::white);
        QImage level(16, 8, QImage::Format_RGB32);
        level.fill(Qt::white);
        for (int y = 0; y < 8; ++y) {
            tile.setPixel(0, y, qRgb(0, 0, 0));
            level.setPixel(0, y, qRgb(0, 0, 0));
            level.setPixel(15, y, qRgb(0, 0, 0));
        }
        QVERIFY(tile.save(path("tile.png")));
        QVERIFY(level.save(path("level.png")));
    }

    // A level of asymmetric cells: elements and flipped copies, repeated, with a light
    // cell; the distinct elements number distinct.
    std::vector<Element> levelCells(int distinct)
    {
        // With distinct = 6 this gives elements 0 to 4, the light cell and four repeats or flipped
        // copies, 10 cells, and the loop at the end adds two more to fill the second row of 6.
        // distinct must be at least 3, because the copies use element(1), which has to be among
        // the plain cells to add no new kind.
        std::vector<Element> cells;
        for (int k = 0; k < distinct - 1; ++k)
            cells.push_back(element(k));
        cells.push_back(Element(8, 0));
        cells.push_back(oriented(element(0), 1));
        cells.push_back(oriented(element(1), 6));
        cells.push_back(element(0));
        cells.push_back(oriented(element(2 % (distinct - 1)), 7));
        // The pictures of these cells are 6 wide, so the last row is filled with flipped copies of
        // elements already there. At 10 cells and distinct = 6, the next are copies of element 10
        // % 5 = 0 and 11 % 5 = 1.
        while (cells.size() % 6 != 0)
            cells.push_back(oriented(element(int(cells.size()) % (distinct - 1)), 3));
        return cells;
    }

    // A level of two distinct cells (one of them mirrored) made into a Tiled map by the tiles
    // command: level.png, tiles.png, tiles.tsx and level.tmx in folder, and objects.tmx, a
    // map over the same tileset with an object layer.
    static void saveLevelFixture(const QString& folder, const QString& mirror)
    {
        // The copy fails if the folder already has a level.png, so each test calls this once on a
        // fresh folder.
        QVERIFY(QFile::copy(mirror, QDir(folder).filePath("level.png")));
        // The two cells are mirror images, so with flips they share a single element. The tileset
        // file tiles.tsx is named after the picture tiles.png and lies beside the map.
        const Run made =
            convert(folder, {"tiles", "--size", "8x8", "--borders", "none", "--flips",
                             "--tileset-out", "tiles.png", "--tiled", "level.tmx", "level.png"});
        QCOMPARE(made.err, QByteArray());
        QCOMPARE(made.status, 0);
        writeFile(QDir(folder).filePath("objects.tmx"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" "
                  "orientation=\"orthogonal\" renderorder=\"right-down\" width=\"2\" "
                  "height=\"1\" tilewidth=\"8\" tileheight=\"8\" infinite=\"0\">\n"
                  " <properties><property name=\"gravity\" type=\"float\" value=\"0.5\"/>"
                  "<property name=\"lives\" type=\"int\" value=\"3\"/></properties>"
                  "<tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n"
                  " <layer id=\"1\" name=\"ground\" width=\"2\" height=\"1\">\n  <data "
                  "encoding=\"csv\">\n1,2147483649\n</data>\n </layer>\n"
                  " <objectgroup id=\"2\" name=\"spawns\">\n  <object id=\"1\" "
                  "name=\"boss\" type=\"enemy\" x=\"4\" y=\"2\"><properties><property "
                  "name=\"hp\" type=\"int\" value=\"9\"/><property name=\"boss\" "
                  "type=\"bool\" value=\"true\"/></properties><point/></object>\n"
                  " </objectgroup>\n</map>\n");
    }
  private slots:
    // Runs once before the tests. If a check fails here, Qt Test does not run them, since they
    // would lack the shared pictures.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The result is empty when no such program is on the PATH.
        tiled = QStandardPaths::findExecutable(QStringLiteral("tiled"));
        saveMirrorFixture();
    }

    void mapOptions_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");

        // Cell 0 of level.png is the tile itself, so without flips only cell 1 is reported, at row
        // 0, column 1.
        const QByteArray missing = "bitloom-convert: level.png: Some tiles are missing.\n"
                                   "  row 0, column 1\n";
        // An unmatched cell is written as 255 by default, the largest one-byte index. The text is
        // still written in full, and exit status 2 tells that cells are missing.
        const QByteArray window = "static const unsigned char map[2] = { 0, 255 };\n";
        QTest::newRow("the window's text") << QStringList() << 2 << window << missing;
        QTest::newRow("--empty 255 is the window's text")
            << QStringList{"--empty", "255"} << 2 << window << missing;
        QTest::newRow("flips") << QStringList{"--flips"} << 0
                               << QByteArray(
                                      "static const unsigned char map[2] = { 0, 0 };\n"
                                      "static const unsigned char map_flips[2] = { 0, 1 };\n")
                               << QByteArray();
        // Two-byte indices widen the index array alone: the flips stay bytes, as three bits hold
        // them. The name gives the arrays as written and the constants in capitals.
        QTest::newRow("flips, two bytes, constants")
            << QStringList{"--flips", "--index-bytes", "2", "--constants", "--name", "room"} << 0
            << QByteArray("#define ROOM_WIDTH 2\n#define ROOM_HEIGHT 1\n"
                          "static const unsigned short room[2] = { 0, 0 };\n"
                          "static const unsigned char room_flips[2] = { 0, 1 };\n")
            << QByteArray();
        QTest::newRow("empty 7") << QStringList{"--empty", "7"} << 2
                                 << QByteArray("static const unsigned char map[2] = { 0, 7 };\n")
                                 << missing;
        // The default for an unmatched cell grows with the index, from 255 to 65535. With
        // --accept-unmatched the message still appears, but the exit status is 0.
        QTest::newRow("two bytes")
            << QStringList{"--index-bytes", "2", "--accept-unmatched"} << 0
            << QByteArray("static const unsigned short map[2] = { 0, 65535 };\n") << missing;
        // With --empty 0 the unmatched cell and a cell of element 0 read the same in the array, so
        // a warning comes before the list of missing cells.
        QTest::newRow("empty 0 is also element 0")
            << QStringList{"--empty", "0", "--accept-unmatched"} << 0
            << QByteArray("static const unsigned char map[2] = { 0, 0 };\n")
            << "bitloom-convert: tile.png: 1 elements: element 0 is written as 0, the value of a "
               "cell that matches nothing (--empty chooses another)\n" +
                   missing;
        // A wrong option ends with status 64 and no text. The limit depends on the index size: 256
        // is refused for one byte, and 65536 in the next row even for two.
        QTest::newRow("empty beyond a byte")
            << QStringList{"--empty", "256"} << 64 << QByteArray()
            << QByteArray("bitloom-convert: --empty 256: one-byte indices hold 0 to 255 "
                          "(--index-bytes 2 holds up to 65535)\nTry \"bitloom-convert map "
                          "--help\".\n");
        QTest::newRow("empty beyond two bytes")
            << QStringList{"--index-bytes", "2", "--empty", "65536"} << 64 << QByteArray()
            << QByteArray("bitloom-convert: --empty \"65536\": expected a number from 0 to "
                          "65535\nTry \"bitloom-convert map --help\".\n");
        QTest::newRow("Tiled map to standard output")
            << QStringList{"--tiled", "-"} << 64 << QByteArray()
            << QByteArray("bitloom-convert: --tiled writes files: the Tiled map and the tileset "
                          "picture it names must be files\nTry \"bitloom-convert map --help\".\n");
        QTest::newRow("three bytes")
            << QStringList{"--index-bytes", "3"} << 64 << QByteArray()
            << QByteArray("bitloom-convert: --index-bytes \"3\": expected 1 or 2\nTry "
                          "\"bitloom-convert map --help\".\n");
    }

    // A tile mirrored in the level, and the index options, on the command line.
    void mapOptions()
    {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);

        const Run run = convert(dir.path(), QStringList{"map", "--tileset", "tile.png", "--size",
                                                        "8x8", "--borders", "none"} +
                                                options + QStringList{"level.png"});
        // A failed comparison ends the test, so the message is compared before status and text:
        // when the program fails, the report then shows what it said.
        QCOMPARE(run.err, err);
        QCOMPARE(run.status, status);
        QCOMPARE(run.out, out);
        // Rows with a usage error have no text to compile.
        if (!out.isEmpty())
            QCOMPARE(compiled(dir.path(), out), QByteArray());
    }

    // A manifest's entry takes the same options as keys.
    void manifestTakesLevelOptions()
    {
        // The entry has no name, so the arrays are named after level.png. The expected text also
        // shows that a manifest writes the size constants without being asked.
        writeFile(path("levels.yaml"), "assets:\n"
                                       "  - file: level.png\n"
                                       "    kind: map\n"
                                       "    tileset: tile.png\n"
                                       "    size: 8x8\n"
                                       "    borders: none\n"
                                       "    flips: true\n"
                                       "    index-bytes: 2\n"
                                       "    empty: 9\n"
                                       "    tiled: maps/level.tmx\n");
        // The program does not make the folder of a Tiled map, so it has to exist before the run.
        QDir().mkpath(path("maps"));
        const Run run = convert(dir.path(), {"manifest", "levels.yaml"});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("#define LEVEL_WIDTH 2\n#define LEVEL_HEIGHT 1\n"
                                     "static const unsigned short level[2] = { 0, 0 };\n"
                                     "static const unsigned char level_flips[2] = { 0, 1 };\n"));
        // Both cells are tile 0, which the map stores as 1 because ids start at the tileset's
        // first id; the second adds the mirror flag, 0x80000000 + 1 = 2147483649. The tileset file
        // lies in maps/, so it reaches the picture through ../.
        QVERIFY(
            readFile(path("maps/level.tmx")).contains("<data encoding=\"csv\">\n1,2147483649\n"));
        QVERIFY(readFile(path("maps/tile.tsx")).contains("<image source=\"../tile.png\""));

        // One Tiled map for two pictures would lose one of them: refused, nothing written.
        QVERIFY(QFile::copy(path("level.png"), path("level2.png")));
        // The pattern matches level.png and the copy level2.png, so the entry stands for two
        // pictures with a single path for their Tiled maps.
        writeFile(path("twice.yaml"), "assets:\n"
                                      "  - file: level*.png\n"
                                      "    kind: map\n"
                                      "    tileset: tile.png\n"
                                      "    size: 8x8\n"
                                      "    tiled: maps/twice.tmx\n");
        const Run twice = convert(dir.path(), {"manifest", "twice.yaml", "-o", "twice.h"});
        QCOMPARE(twice.status, 1);
        QVERIFY2(twice.err.contains("maps/twice.tmx: written for more than one picture"),
                 twice.err.constData());
        QVERIFY(!QFileInfo::exists(path("maps/twice.tmx")));
        QVERIFY(!QFileInfo::exists(path("twice.h")));
    }

    void largeTileset_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("warning");

        // One byte keeps the index modulo 256: element 256 becomes 0 and element 299 becomes 43.
        // Element 255 still fits, but it reads the same as the unmatched last cell.
        const QByteArray wraps = "bitloom-convert: big.png: indices wrap: 300 elements, and "
                                 "one-byte indices go up to 255: element 256 is written as 0 "
                                 "(--index-bytes 2 writes them whole)\n";
        QTest::newRow("one byte") << QStringList()
                                  << QByteArray("static const unsigned char map[5] = "
                                                "{ 0, 0, 43, 255, 255 };\n")
                                  << wraps;
        QTest::newRow("two bytes")
            << QStringList{"--index-bytes", "2"}
            << QByteArray("static const unsigned short map[5] = { 0, 256, 299, 255, 65535 };\n")
            << QByteArray();
        // The cells are unflipped tiles, so the flips are 0, and so is the flip of the cell that
        // matches nothing.
        QTest::newRow("two bytes, flips")
            << QStringList{"--index-bytes", "2", "--flips"}
            << QByteArray("static const unsigned short map[5] = { 0, 256, 299, 255, 65535 };\n"
                          "static const unsigned char map_flips[5] = { 0, 0, 0, 0, 0 };\n")
            << QByteArray();
    }

    // A 300-tile tileset: the one-byte indices wrap with a warning, two bytes hold them.
    void largeTileset()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, warning);

        // Rows 1 and 2 of a tile hold its number, high byte and low byte, so all 300 differ: tile
        // 299 has the bytes 1 and 43. The first row's lone pixel is the same in all of them.
        std::vector<Element> tiles;
        for (int i = 0; i < 300; ++i)
            tiles.push_back(
                Element{0x80, (unsigned char)(i >> 8), (unsigned char)i, 0, 0, 0x55, 0, 1});
        QVERIFY(cellsPicture(tiles, 20).save(path("big.png")));
        // The cells probe both sides of the one-byte limit, 255 and 256, and both ends of the
        // tileset. The last cell is fully dark, which no tile is, since their row 3 is light.
        std::vector<Element> level{tiles[0], tiles[256], tiles[299], tiles[255], Element(8, 0xff)};
        QVERIFY(cellsPicture(level, 5).save(path("big-level.png")));

        const Run run =
            convert(dir.path(), QStringList{"map", "--tileset", "big.png", "--size", "8x8",
                                            "--borders", "none", "--accept-unmatched"} +
                                    options + QStringList{"big-level.png"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, out);
        // --accept-unmatched changes the exit status and not the messages: the missing cell is
        // still listed after the wrap warning, if the row has one.
        QCOMPARE(run.err, warning + "bitloom-convert: big-level.png: Some tiles are missing.\n"
                                    "  row 0, column 4\n");
        QCOMPARE(compiled(dir.path(), run.out), QByteArray());
    }

    void tilesRoundTrip_data()
    {
        QTest::addColumn<QString>("borders");
        QTest::addColumn<bool>("flips");
        QTest::addColumn<int>("distinct"); // elements of the level up to flips

        // Three kinds of borders, each with and without flips, make six rows of levels with 6
        // distinct elements.
        for (const char* borders : {"none", "separation", "full"})
            for (bool flips : {false, true})
                QTest::addRow("%s%s", borders, flips ? ", flips" : "") << borders << flips << 6;
        // 17 elements leave a gap in the tileset picture's last row.
        QTest::newRow("17 elements, flips") << "separation" << true << 17;
        // Without flips, a mirrored copy counts as an element of its own, so this level has more
        // than 17 elements. The test checks the count against distinct only when flips are on.
        QTest::newRow("17 elements") << "full" << false << 17;
    }

    // tiles makes a tileset picture that set cuts back into the same elements and that
    // map matches the level against with the same indices; a C program that draws the
    // level from them with the manual's code gives the level's pixels.
    void tilesRoundTrip()
    {
        QFETCH(QString, borders);
        QFETCH(bool, flips);
        QFETCH(int, distinct);

        // The level is 6 cells wide, so distinct = 6 gives 12 cells in 2 rows and distinct = 17
        // gives 24 cells in 4.
        const std::vector<Element> cells = levelCells(distinct);
        QVERIFY(cellsPicture(cells, 6).save(path("art.png")));

        // The elements expected: each cell's kind once, in order of first appearance.
        std::vector<Element> elements;
        std::vector<int> indices;
        std::vector<int> cellFlips;
        // The expected arrays are worked out here apart from the program. A cell takes the first
        // element, and for it the lowest flip, that reproduces it; a cell that none reproduces
        // becomes the next element. For distinct = 6 with flips the indices are 0 1 2 3 4 5 0 1 0
        // 2 0 1 and the flips 0 0 0 0 0 0 1 6 0 7 3 3.
        for (const Element& cell : cells) {
            int found = -1;
            int orientation = 0;
            for (int e = 0; e < int(elements.size()) && found < 0; ++e)
                for (int f = 0; f < (flips ? 8 : 1) && found < 0; ++f)
                    if (oriented(elements[std::size_t(e)], f) == cell) {
                        found = e;
                        orientation = f;
                    }
            if (found < 0) {
                found = int(elements.size());
                elements.push_back(cell);
            }
            indices.push_back(found);
            cellFlips.push_back(orientation);
        }
        // This checks the test's own level: if two of its random elements were the same up to
        // flips, the count would fall short and the later comparisons would prove less.
        if (flips)
            QCOMPARE(int(elements.size()), distinct);

        // tiles and map get the same options, so that their texts can be compared.
        QStringList options{"--size", "8x8", "--borders", borders};
        if (flips)
            options << "--flips";
        // A picture left by the row before would let set and map succeed even if tiles wrote none.
        QFile::remove(path("made.png"));
        const Run tiles = convert(
            dir.path(), QStringList{"tiles"} + options +
                            QStringList{"--tileset-out", "made.png", "--constants", "art.png"});
        QCOMPARE(tiles.err, QByteArray());
        QCOMPARE(tiles.status, 0);
        const ParsedText text = parsed(tiles.out);
        // No --name was given, so the arrays are called level and level_tiles although the picture
        // is art.png.
        QCOMPARE(rows(arrayNamed(text, "level_tiles")), elements);
        QCOMPARE(values(arrayNamed(text, "level")), indices);
        if (flips)
            QCOMPARE(values(arrayNamed(text, "level_flips")), cellFlips);
        else
            QVERIFY(!arrayNamed(text, "level_flips"));
        QCOMPARE(size_constant(text, "level_tiles", "COUNT"), qint64(elements.size()));
        QCOMPARE(size_constant(text, "level", "WIDTH"), qint64(6));

        // set cuts the picture into the same elements, then light ones where the last row
        // has a gap.
        const Run set =
            convert(dir.path(), {"set", "--size", "8x8", "--borders", borders, "made.png"});
        QCOMPARE(set.status, 0);
        std::vector<Element> cut = rows(arrayNamed(parsed(set.out), "set"));
        // Elements that do not fill the picture's last row leave a gap, which set cuts into extra
        // cells. These must all be light, and they are dropped before the comparison.
        QVERIFY(cut.size() >= elements.size());
        for (std::size_t i = elements.size(); i < cut.size(); ++i)
            QCOMPARE(cut[i], Element(8, 0));
        cut.resize(elements.size());
        QCOMPARE(cut, elements);

        // map of the level against the picture: the same text.
        const Run map =
            convert(dir.path(), QStringList{"map", "--tileset", "made.png", "--name", "level"} +
                                    options + QStringList{"art.png"});
        QCOMPARE(map.status, 0);
        // tiles writes the constants and the elements before the level's indices and flips, and
        // map writes just the latter, so the map's text must be the end of the other. This holds
        // because map is given the name level.
        QVERIFY2(tiles.out.endsWith(map.out), map.out.constData());

        // The manual's drawing of the level, in C, pixel for pixel.
        const QByteArray drawing = manualDrawing();
        QVERIFY(!drawing.isEmpty());
        // The program keeps the screen as one byte per 8 pixels, LEVEL_WIDTH bytes a row. Cell r,
        // c starts at row r * 8 and byte c; the drawing code gets the element its index names and
        // its flip, or 0 when the level has none. The screen is then printed as # for dark and .
        // for light. Calling use_all at the end also uses the arrays in the linked program.
        const QByteArray main =
            drawing +
            "#include <stdio.h>\n"
            "static unsigned char screen[LEVEL_HEIGHT * 8][LEVEL_WIDTH];\n"
            "int main(void)\n{\n    int r, c, x, y;\n"
            "    for (r = 0; r < LEVEL_HEIGHT; ++r)\n"
            "        for (c = 0; c < LEVEL_WIDTH; ++c)\n"
            "            draw_tile(&screen[r * 8][0], LEVEL_WIDTH, c, level_tiles["
            "level[r * LEVEL_WIDTH + c]], " +
            QByteArray(flips ? "level_flips[r * LEVEL_WIDTH + c]" : "0") +
            ");\n"
            "    for (y = 0; y < LEVEL_HEIGHT * 8; ++y) {\n"
            "        for (x = 0; x < LEVEL_WIDTH * 8; ++x)\n"
            "            putchar(screen[y][x / 8] & (0x80 >> (x % 8)) ? '#' : '.');\n"
            "        putchar('\\n');\n    }\n    return use_all() < 0;\n}\n";
        // The same characters from the picture itself, so the C program's output can be compared
        // whole.
        QByteArray expected;
        const QImage art(path("art.png"));
        for (int y = 0; y < art.height(); ++y) {
            for (int x = 0; x < art.width(); ++x)
                expected += qRed(art.pixel(x, y)) == 0 ? '#' : '.';
            expected += '\n';
        }
        QCOMPARE(compiled(dir.path(), tiles.out, main), expected);
    }

    // A level of 300 distinct cells: the tiles' indices wrap with a warning, and two bytes
    // hold them.
    void tilesOfALargeLevel()
    {
        // As in largeTileset, rows 1 and 2 hold the cell's number, so the 300 cells are all
        // different and the level has 300 elements.
        std::vector<Element> cells;
        for (int i = 0; i < 300; ++i)
            cells.push_back(
                Element{0x80, (unsigned char)(i >> 8), (unsigned char)i, 0, 0, 0, 0, 1});
        QVERIFY(cellsPicture(cells, 20).save(path("wide.png")));
        const Run one = convert(
            dir.path(), {"tiles", "--size", "8x8", "--tileset-out", "wide-tiles.png", "wide.png"});
        QCOMPARE(one.status, 0);
        QVERIFY2(one.err.contains("wide-tiles.png: indices wrap: "), one.err.constData());
        // Element 256 does not fit one byte and is written as 256 % 256 = 0, the index of the
        // first element.
        QCOMPARE(values(arrayNamed(parsed(one.out), "level"))[256], 0);
        const Run two = convert(dir.path(), {"tiles", "--size", "8x8", "--index-bytes", "2",
                                             "--tileset-out", "wide-tiles.png", "wide.png"});
        QCOMPARE(two.err, QByteArray());
        // No cell repeats, so elements are numbered in the order of the cells: cell i has index i.
        std::vector<int> whole(300);
        for (int i = 0; i < 300; ++i)
            whole[std::size_t(i)] = i;
        QCOMPARE(values(arrayNamed(parsed(two.out), "level")), whole);
    }

    void tiledExportsBitloomIds_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("map --tiled") << "map";
        QTest::newRow("tiles --tiled") << "tiles";
    }

    // Tiled opens the map that map --tiled and tiles --tiled write, and its CSV export
    // holds Bitloom's indices and flips.
    void tiledExportsBitloomIds()
    {
        if (tiled.isEmpty())
            QSKIP("Tiled is not installed (Debian package tiled)");
        QFETCH(QString, command);

        QTemporaryDir work;
        const std::vector<Element> cells = levelCells(6);
        QVERIFY(cellsPicture(cells, 6).save(work.filePath("art.png")));
        QStringList arguments;
        if (command == QLatin1String("map")) {
            // A tileset of elements 1 to 3, so that some cells match nothing.
            std::vector<Element> set{element(1), element(2), element(3), element(0)};
            // The picture holds element(1), element(2), element(3) and element(0), in that order,
            // so cells made of element(0) get index 3. element(4) and the light cell have no tile
            // and stay unmatched.
            QVERIFY(cellsPicture(set, 2).save(work.filePath("set.png")));
            arguments = QStringList{"map",       "--tileset", "set.png",
                                    "--borders", "none",      "--accept-unmatched"};
        } else {
            arguments = QStringList{"tiles", "--tileset-out", "set.png", "--borders", "full"};
        }
        // The folder must exist before the run. Keeping the map in a subfolder, away from the
        // pictures, also makes its paths lead out of its own folder.
        QDir().mkpath(work.filePath("maps"));
        arguments << QStringList{"--size",  "8x8",          "--flips", "--index-bytes", "2",
                                 "--tiled", "maps/art.tmx", "--name",  "art",           "art.png"};
        const Run run = convert(work.path(), arguments);
        QCOMPARE(run.status, 0);
        // The tileset file takes its name from the picture set.png and its folder from the map.
        QVERIFY(QFileInfo::exists(work.filePath("maps/set.tsx")));
        const ParsedText text = parsed(run.out);
        const std::vector<int> indices = values(arrayNamed(text, "art"));
        const std::vector<int> flips = values(arrayNamed(text, "art_flips"));
        QCOMPARE(int(indices.size()), 12);
        // The ids Tiled should export, rebuilt from the C arrays. Flip bits 0, 1 and 2 are Tiled's
        // flags 0x80000000, 0x40000000 and 0x20000000, so index 1 with flips 6 is 0x60000001.
        // Flags in the top bit turn the signed value negative, which is also how tiledCsv reads
        // it.
        QVector<qint32> ids;
        for (std::size_t i = 0; i < indices.size(); ++i) {
            // 65535 is the two-byte value of a cell that matched nothing. Tiled leaves such a cell
            // empty and exports -1.
            if (indices[i] == 65535) {
                ids << -1;
                continue;
            }
            quint32 id = quint32(indices[i]);
            id |= (flips[i] & 1) ? 0x80000000u : 0;
            id |= (flips[i] & 2) ? 0x40000000u : 0;
            id |= (flips[i] & 4) ? 0x20000000u : 0;
            ids << qint32(id);
        }
        // Guards against a level that would prove nothing: the map row must have unmatched cells,
        // and both rows need at least one flipped cell.
        if (command == QLatin1String("map"))
            QVERIFY(ids.contains(-1));
        QVERIFY(std::any_of(flips.begin(), flips.end(), [](int f) { return f != 0; }));

        const Run exported =
            runProgram(tiled, work.path(), {"--export-map", "csv", "maps/art.tmx", "art.csv"},
                       tiledSettings(tiledHome.path()));
        QVERIFY2(exported.status == 0, exported.err.constData());
        QCOMPARE(tiledCsv(readFile(work.filePath("art.csv"))), ids);

        // Saved by Tiled as JSON with the tileset embedded, and read back: the same cells,
        // the unmatched ones as --empty.
        const Run saved =
            runProgram(tiled, work.path(),
                       {"--embed-tilesets", "--export-map", "json", "maps/art.tmx", "art.json"},
                       tiledSettings(tiledHome.path()));
        QVERIFY2(saved.status == 0, saved.err.constData());
        // --empty 65535 gives the empty cells the value they had in the first text, so both index
        // arrays can be compared whole.
        const Run back = convert(work.path(), {"tiled", "art.json", "--index-bytes", "2", "--empty",
                                               "65535", "--name", "art"});
        QCOMPARE(back.err, QByteArray());
        QCOMPARE(back.status, 0);
        const ParsedText read = parsed(back.out);
        // The one layer's arrays keep the names the level had.
        QCOMPARE(values(arrayNamed(read, "art")), indices);
        QCOMPARE(values(arrayNamed(read, "art_flips")), flips);
    }

    void tiledMapsReadBack_data()
    {
        QTest::addColumn<QString>("compression"); // "csv" for a CSV layer
        QTest::addColumn<QString>("format");
        // Four ways to store the cells, each in two file formats, make eight rows. For base64 the
        // data is encoded but not compressed.
        for (const char* compression : {"csv", "base64", "zlib", "gzip"})
            for (const char* format : {"tmx", "json"})
                QTest::addRow("%s %s", compression, format) << compression << format;
    }

    // Maps saved by Tiled in each layer format, TMX and JSON, read by tiled give the set,
    // the indices and flips that tiles wrote, and a tile property per element.
    void tiledMapsReadBack()
    {
        if (tiled.isEmpty())
            QSKIP("Tiled is not installed (Debian package tiled)");
        QFETCH(QString, compression);
        QFETCH(QString, format);

        QTemporaryDir work;
        QVERIFY(cellsPicture(levelCells(6), 6).save(work.filePath("art.png")));
        const Run made =
            convert(work.path(), {"tiles", "--size", "8x8", "--flips", "--borders", "separation",
                                  "--tileset-out", "set.png", "--tiled", "made.tmx", "art.png"});
        QCOMPARE(made.status, 0);
        // Tile 1 is solid, tile 2 is not: a property that Tiled keeps.
        QByteArray tsx = readFile(work.filePath("set.tsx"));
        // The ids count from 0 within the tileset, so tile 1 is the second element. The level has
        // 6 elements, of which just one is solid: a false property and a missing one both read
        // back as 0.
        tsx.replace("</tileset>", " <tile id=\"1\">\n  <properties>\n   <property name=\"solid\" "
                                  "type=\"bool\" value=\"true\"/>\n  </properties>\n </tile>\n"
                                  " <tile id=\"2\">\n  <properties>\n   <property name=\"solid\" "
                                  "type=\"bool\" value=\"false\"/>\n  </properties>\n </tile>\n"
                                  "</tileset>");
        writeFile(work.filePath("set.tsx"), tsx);
        const QByteArray tmx = readFile(work.filePath("made.tmx"));
        // The converter's own map stores its cells as CSV, so for the other rows the layers are
        // encoded again before Tiled reads the map. An empty name stands for base64 without
        // compression.
        writeFile(work.filePath("input.tmx"),
                  compression == QLatin1String("csv")
                      ? tmx
                      : base64Layers(tmx, compression == QLatin1String("base64") ? QString()
                                                                                 : compression));
        QDir().mkpath(work.filePath("saved"));
        const QString saved = QStringLiteral("saved/level.") + format;
        const Run save =
            runProgram(tiled, work.path(), {"--export-map", format, "input.tmx", saved},
                       tiledSettings(tiledHome.path()));
        QVERIFY2(save.status == 0, save.err.constData());
        // The fixture has the layer format of the row.
        const QByteArray fixture = readFile(work.filePath(saved));
        // What Tiled saved must really have the layer format the row names; otherwise the row
        // would pass while testing another one. The names zlib and gzip are compressions within
        // base64, not encodings.
        const QString encoding = compression == QLatin1String("csv") ? "csv" : "base64";
        const QString compressed =
            compression == QLatin1String("csv") || compression == QLatin1String("base64")
                ? QString()
                : compression;
        if (format == QLatin1String("tmx")) {
            QString attributes = QStringLiteral("encoding=\"%1\"").arg(encoding);
            if (!compressed.isEmpty())
                attributes += QStringLiteral(" compression=\"%1\"").arg(compressed);
            // The search is for the exact tag, with encoding before compression and nothing after,
            // so a CSV or plain base64 layer that carried a compression would not match.
            QVERIFY2(fixture.contains("<data " + attributes.toUtf8() + ">"), fixture.constData());
        } else {
            const QJsonObject layer = QJsonDocument::fromJson(fixture)
                                          .object()
                                          .value(QStringLiteral("layers"))
                                          .toArray()
                                          .first()
                                          .toObject();
            // In JSON, CSV cells are an array of numbers and base64 is a string. A missing
            // compression key reads as an empty string, which equals the one expected for the two
            // uncompressed formats.
            QCOMPARE(layer.value(QStringLiteral("data")).isArray(), encoding == "csv");
            QCOMPARE(layer.value(QStringLiteral("compression")).toString(), compressed);
        }

        const Run back =
            convert(work.path(), {"tiled", saved, "--tile-property", "solid", "--name", "level"});
        QCOMPARE(back.err, QByteArray());
        QCOMPARE(back.status, 0);
        const ParsedText original = parsed(made.out);
        const ParsedText read = parsed(back.out);
        QCOMPARE(rows(arrayNamed(read, "level_tiles")), rows(arrayNamed(original, "level_tiles")));
        QCOMPARE(values(arrayNamed(read, "level")), values(arrayNamed(original, "level")));
        QCOMPARE(values(arrayNamed(read, "level_flips")),
                 values(arrayNamed(original, "level_flips")));
        // Every array of the first text is in the second under its name.
        for (const ParsedArray& array : original.arrays)
            QVERIFY2(arrayNamed(read, array.name), qPrintable(array.name));
        // One value per element: the second is solid, the third is false, and the four without the
        // property are 0.
        QCOMPARE(values(arrayNamed(read, "level_solid")), (std::vector<int>{0, 1, 0, 0, 0, 0}));
        QCOMPARE(compiled(work.path(), back.out), QByteArray());
    }

    void layerNamesAreEachOnce_data()
    {
        // The layers' names, "*" before one whose cells are flipped; the arrays tiled writes
        // after the tileset's, in order, or the parts of its error.
        QTest::addColumn<QStringList>("layers");
        QTest::addColumn<QStringList>("arrays");
        // A layer that is alone in its map gives its arrays the map's name, whatever the layer is
        // called. Its flips are written because one of its cells is flipped.
        QTest::newRow("one layer is the map's name")
            << QStringList{"*Tile Layer 1"} << QStringList{"level", "level_flips"};
        // With several layers this name would clash with the tileset's array level_tiles, as a
        // later row shows. A single layer's name is not used, so there is nothing to clash with.
        QTest::newRow("one layer named for the tileset")
            << QStringList{"tiles"} << QStringList{"level"};
        // Several layers put their own names after the map's. The space becomes an underscore, and
        // of the three just the flipped layer has a flips array.
        QTest::newRow("several layers")
            << QStringList{"ground", "*top", "a b"}
            << QStringList{"level_ground", "level_top", "level_top_flips", "level_a_b"};
        QTest::newRow("three of one name")
            << QStringList{"ground", "ground", "ground"}
            << QStringList{"names.tmx:11:2: layer 'ground' and layer 'ground'", "level_ground"};
        QTest::newRow("names made the same")
            << QStringList{"a b", "a-b", "a_b"}
            << QStringList{"layer 'a b' and layer 'a-b'", "level_a_b"};
        // The flipped layer a makes level_a and level_a_flips, and the second of these is also the
        // name made from the layer a_flips.
        QTest::newRow("flips beside a layer of that name")
            << QStringList{"*a", "a_flips"}
            << QStringList{"layer 'a' and layer 'a_flips'", "level_a_flips"};
        QTest::newRow("the tileset's name")
            << QStringList{"ground", "tiles"}
            << QStringList{"the tileset's array and layer 'tiles'", "level_tiles"};
        // No name is marked as flipped, so one array per layer is expected, in the order of the
        // layers.
        QStringList many;
        QStringList named;
        for (int n = 1; n <= 16000; ++n) {
            many << QStringLiteral("ground %1").arg(n);
            named << QStringLiteral("level_ground_%1").arg(n);
        }
        QTest::newRow("16,000 layers") << many << named;
    }

    // Each array's name is taken once: names that clash as C names are an error naming both
    // layers, and nothing is written.
    void layerNamesAreEachOnce()
    {
        QFETCH(QStringList, layers);
        QFETCH(QStringList, arrays);
        QTemporaryDir work;
        QVERIFY(QFile::copy(path("tile.png"), work.filePath("tile.png")));
        QByteArray tmx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" "
                         "orientation=\"orthogonal\" renderorder=\"right-down\" width=\"2\" "
                         "height=\"1\" tilewidth=\"8\" tileheight=\"8\" infinite=\"0\">\n"
                         " <tileset firstgid=\"1\" name=\"tile\" tilewidth=\"8\" "
                         "tileheight=\"8\" tilecount=\"1\" columns=\"1\">\n  <image "
                         "source=\"tile.png\" width=\"8\" height=\"8\"/>\n </tileset>\n";
        for (int l = 0; l < layers.size(); ++l) {
            QString name = layers[l];
            const bool flipped = name.startsWith(QLatin1Char('*'));
            if (flipped)
                name.remove(0, 1);
            // 2147483649 is tile 1 mirrored left-right. In a plain layer the second cell is 0, an
            // empty one, so the layer has no flips.
            tmx += " <layer id=\"" + QByteArray::number(l + 1) + "\" name=\"" + name.toUtf8() +
                   "\" width=\"2\" height=\"1\">\n  <data encoding=\"csv\">\n" +
                   (flipped ? "2147483649,1" : "1,0") + "\n</data>\n </layer>\n";
        }
        writeFile(work.filePath("names.tmx"), tmx + "</map>\n");
        const Run run = convert(work.path(), {"tiled", "names.tmx"});
        // The first entry has a space just in the rows that expect an error. There the entries are
        // parts that the message must contain, in any order, and nothing may reach standard
        // output.
        if (arrays.first().contains(QLatin1Char(' '))) {
            QCOMPARE(run.status, 1);
            QCOMPARE(run.out, QByteArray());
            for (const QString& part : arrays)
                QVERIFY2(run.err.contains(part.toUtf8()), run.err.constData());
            QVERIFY2(run.err.startsWith("bitloom-convert: names.tmx:"), run.err.constData());
            return;
        }
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        const ParsedText text = parsed(run.out);
        QStringList written;
        for (const ParsedArray& array : text.arrays)
            written << array.name;
        // value(0) gives an empty string when the text has no arrays, so the comparison fails
        // where an index out of range would stop the program. The comparison after it also fixes
        // the order of the arrays and that there are no others.
        QCOMPARE(written.value(0), QStringLiteral("level_tiles"));
        QCOMPARE(written.mid(1), arrays);
    }

    void objectLayersAndTilesetsReachTheText_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");        // a pattern of standard error
        QTest::addColumn<QStringList>("arrays"); // the index arrays, then the C program's output
        QTest::addColumn<QByteArray>("format");  // more of each object printed: " %d" ...
        QTest::addColumn<QByteArray>("fields");  // and its fields: ", o->hp" ...

        const QString hidden = "^bitloom-convert: level\\.tmx:10:2: layer 'draft' is hidden; "
                               "skipped \\(--hidden-layers writes it\\)\n$";
        // A printed object is its name, type, x, y, tile and tile flips. The point has no tile and
        // prints -1 and 0. The gem's gid 2147483651 is 0x80000000 + 3, element 2 mirrored
        // left-right, and its type gem is the class of its tile, as the object names none.
        QTest::newRow("as Tiled saved it")
            << QStringList() << 0 << hidden
            << QStringList{"level", "start player 4 2 -1 0", "gem gem 8 8 2 1"} << QByteArray()
            << QByteArray();
        QTest::newRow("hidden layers written")
            << QStringList{"--hidden-layers"} << 0 << "^$"
            << QStringList{"level_ground", "level_draft", "start player 4 2 -1 0",
                           "gem gem 8 8 2 1"}
            << QByteArray() << QByteArray();
        // An object that lacks a property gets 0, false or an empty string for the field: start
        // has no boss, and gem has neither hp nor say, which leaves its line ending in a space.
        QTest::newRow("typed fields")
            << QStringList{"--object-property", "hp:int",    "--object-property", "boss:bool",
                           "--object-property", "say:string"}
            << 0 << hidden
            << QStringList{"level", "start player 4 2 -1 0 3 0 go", "gem gem 8 8 2 1 0 1 "}
            << QByteArray(" %d %d %s") << QByteArray(", o->hp, o->boss, o->say");
        QTest::newRow("a typed field required")
            << QStringList{"--object-property", "hp:int", "--require-object-properties"} << 1
            << "^bitloom-convert: level\\.tmx:17:3: object 2 'gem' of layer 'spawns': has no "
               "property hp\n$"
            << QStringList() << QByteArray() << QByteArray();
        QTest::newRow("a field of no type")
            << QStringList{"--object-property", "hp:integer"} << 64
            << "^bitloom-convert: --object-property[^\n]*hp:integer[^\n]*int, bool, float or "
               "string\n"
            << QStringList() << QByteArray() << QByteArray();
    }

    // Object layers reach the text as structs the game compiles, hidden layers are left out
    // with a warning, and several tilesets make one set, their classes numbered.
    void objectLayersAndTilesetsReachTheText()
    {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QString, err);
        QFETCH(QStringList, arrays);
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, fields);
        QTemporaryDir work;
        QVERIFY(QFile::copy(path("tile.png"), work.filePath("tile.png")));
        // Two dark tiles side by side. Together with the one of tile.png they make a set of three
        // elements, and the two stay separate although their pixels are the same.
        QImage two(16, 8, QImage::Format_RGB32);
        two.fill(Qt::black);
        QVERIFY(two.save(work.filePath("two.png")));
        // The second tileset begins at id 2, so id 1 is element 0 and ids 2 and 3 are elements 1
        // and 2. The layer's cells 1 and 3 thus become 0 and 2, and the class gem on the second
        // tileset's tile 1 belongs to element 2.
        writeFile(work.filePath("level.tmx"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" "
                  "orientation=\"orthogonal\" renderorder=\"right-down\" width=\"2\" "
                  "height=\"1\" tilewidth=\"8\" tileheight=\"8\" infinite=\"0\">\n"
                  " <tileset firstgid=\"1\" name=\"tile\" tilewidth=\"8\" tileheight=\"8\">"
                  "<image source=\"tile.png\"/></tileset>\n"
                  " <tileset firstgid=\"2\" name=\"two\" tilewidth=\"8\" tileheight=\"8\">"
                  "<image source=\"two.png\"/><tile id=\"1\" type=\"gem\"/></tileset>\n"
                  " <layer id=\"1\" name=\"ground\" width=\"2\" height=\"1\">\n  <data "
                  "encoding=\"csv\">\n1,3\n</data>\n </layer>\n"
                  " <layer id=\"2\" name=\"draft\" width=\"2\" height=\"1\" visible=\"0\">\n"
                  "  <data encoding=\"csv\">\n2,2\n</data>\n </layer>\n"
                  " <objectgroup id=\"3\" name=\"spawns\">\n  <object id=\"1\" "
                  "name=\"start\" type=\"player\" x=\"4\" y=\"2\"><properties><property "
                  "name=\"hp\" type=\"int\" value=\"3\"/><property name=\"say\" "
                  "value=\"go\"/></properties><point/></object>\n  <object id=\"2\" "
                  "name=\"gem\" gid=\"2147483651\" x=\"8\" y=\"8\" width=\"8\" "
                  "height=\"8\"><properties><property name=\"boss\" type=\"bool\" "
                  "value=\"true\"/></properties></object>\n </objectgroup>\n</map>\n");
        const Run run =
            convert(work.path(), QStringList{"tiled", "--tile-class", "level.tmx"} + options);
        QVERIFY2(QRegularExpression(err).match(QString::fromLocal8Bit(run.err)).hasMatch(),
                 run.err.constData());
        QCOMPARE(run.status, status);
        if (status != 0) {
            QCOMPARE(run.out, QByteArray());
            return;
        }
        // The arrays as the declaration reader reads them: those before the objects' structs,
        // without the enum of the classes.
        QByteArray arraysOnly;
        for (const QByteArray& line : run.out.split('\n')) {
            if (line.startsWith("struct "))
                break;
            if (!line.startsWith("enum "))
                arraysOnly += line + '\n';
        }
        const ParsedText text = parsed(arraysOnly);
        QVERIFY(run.out.contains("enum level_class_id { LEVEL_CLASS_NONE, LEVEL_CLASS_GEM };\n"));
        QCOMPARE(arrayNamed(text, "level_tiles")->rowCount(), 3);
        QCOMPARE(values(arrayNamed(text, "level_class")), (std::vector<int>{0, 0, 1}));
        // The column arrays mixes two things: entries that begin with level are array names, and
        // the others are lines that the C program prints.
        const QStringList layers = arrays.filter(QRegularExpression("^level"));
        for (const QString& layer : layers)
            QCOMPARE(values(arrayNamed(text, layer)).size(), size_t(2));
        QCOMPARE(values(arrayNamed(text, layers.first())), (std::vector<int>{0, 2}));
        // The hidden layer's array must be in the text exactly when the row expects it, so one
        // left in without --hidden-layers fails here.
        QCOMPARE(arrayNamed(text, "level_draft") != nullptr, layers.contains("level_draft"));
        // The row's format and fields are put into the printf, so the C compiler also checks that
        // each field exists and has a type that suits its format.
        const QByteArray main =
            "#include <stdio.h>\nint main(void)\n{\n    int i;\n"
            "    for (i = 0; i < LEVEL_SPAWNS_COUNT; ++i) {\n"
            "        const struct level_spawns_object *o = &level_spawns[i];\n"
            "        printf(\"%s %s %d %d %d %d" +
            format + "\\n\", o->name, o->type, o->x, o->y, o->tile, o->tile_flips" + fields +
            ");\n    }\n    return level_class[2] == LEVEL_CLASS_GEM ? 0 : 1;\n}\n";
        QCOMPARE(compiled(work.path(), run.out, main),
                 arrays.filter(QRegularExpression("^(?!level)")).join('\n').toUtf8() + '\n');
    }

    void badInputChangesNoFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message"); // a pattern of the error

        // These options name an output of each kind, so a run that wrote any of them before it
        // failed would be caught by the comparison at the end.
        const QStringList tiles{"tiles",   "--size",  "8x8", "--tileset-out", "out.png",
                                "--tiled", "out.tmx", "-o",  "out.h"};
        const QStringList map{"map", "--size", "8x8", "--tiled", "out.tmx", "-o", "out.h"};
        const QStringList tiledRead{"tiled", "-o", "out.h"};
        QTest::newRow("level not whole cells")
            << tiles + QStringList{"odd.png"}
            << "^bitloom-convert: odd.png: 20 x 8 pixels are not whole 8 x 8 cells\n$";
        QTest::newRow("tileset smaller than an element")
            << map + QStringList{"--tileset", "small.png", "level.png"}
            << "^bitloom-convert: small.png: .+\n$";
        QTest::newRow("Tiled map without its tileset picture")
            << tiledRead + QStringList{"nopicture.tmx"} << "^bitloom-convert: .*missing\\.png.*\n$";
        // The tileset has one tile with first id 1, so the cell 2 is one past its end.
        QTest::newRow("tile id beyond the tileset") << tiledRead + QStringList{"beyond.tmx"}
                                                    << "^bitloom-convert: beyond\\.tmx:\\d+: .+\n$";
        QTest::newRow("malformed CSV") << tiledRead + QStringList{"badcsv.tmx"}
                                       << "^bitloom-convert: badcsv\\.tmx:\\d+: .+\n$";
        QTest::newRow("malformed base64") << tiledRead + QStringList{"badbase64.tmx"}
                                          << "^bitloom-convert: badbase64\\.tmx:\\d+:\\d+: .+\n$";
        QTest::newRow("truncated zlib") << tiledRead + QStringList{"truncated.tmx"}
                                        << "^bitloom-convert: truncated\\.tmx:\\d+:\\d+: .+\n$";
        QTest::newRow("tile object beyond the tileset")
            << tiledRead + QStringList{"objects.tmx"}
            << "^bitloom-convert: objects\\.tmx:\\d+:\\d+: object 3 'key' of layer 'things': "
               "tile id 2 .*\n$";
        // The names are told as they are: a %N in one is no place for a number.
        QTest::newRow("tile property out of range, picture named with %2")
            << tiledRead + QStringList{"--tile-property", "solid", "percent.tmx"}
            << "^bitloom-convert: [^\n]*tile%2\\.png: tile 0: property solid is \"300\", "
               "expected a number from 0 to 255, true or false\n$";
        QTest::newRow("broken zstd") << tiledRead + QStringList{"badzstd.tmx"}
                                     << "^bitloom-convert: badzstd\\.tmx:5:3: layer 'ground': "
                                        "the compressed layer data is truncated\n$";
        QTest::newRow("tilesets of two tile sizes")
            << tiledRead + QStringList{"twosizes.tmx"}
            << "^bitloom-convert: twosizes\\.tmx:4:2: the tilesets 'tile' \\(8 x 8 tiles\\) and "
               "'wide' \\(16 x 8\\) differ in tile size.*\n$";
        // The project is refused for its format and not for its content: the test writes just a
        // header and an empty list of levels.
        QTest::newRow("LDtk project") << tiledRead + QStringList{"level.ldtk"}
                                      << "^bitloom-convert: level\\.ldtk: LDtk maps are not read; "
                                         "export .*\n$";
        QTest::newRow("polygon")
            << tiledRead + QStringList{"polygon.tmx"}
            << "^bitloom-convert: polygon\\.tmx:10:3: object 4 'wall' of layer "
               "'walls': a polygon is not read; .*\n$";
        // The test also checks that the missing folder is not created.
        QTest::newRow("Tiled map in a missing folder")
            << QStringList{"map",       "--size",   "8x8",     "--borders",       "none",
                           "--tileset", "tile.png", "--tiled", "nowhere/out.tmx", "-o",
                           "out.h",     "level.png"}
            << "^bitloom-convert: nowhere/.*\n$";
    }

    // Bad input fails with the file (and line) and exit status 1, and leaves every output
    // with its bytes and time stamp.
    void badInputChangesNoFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);

        QTemporaryDir work;
        QImage odd(20, 8, QImage::Format_RGB32);
        odd.fill(Qt::white);
        QVERIFY(odd.save(work.filePath("odd.png")));
        // A picture of 5 x 5 pixels cannot hold one 8 x 8 element.
        QVERIFY(odd.copy(0, 0, 5, 5).save(work.filePath("small.png")));
        QVERIFY(QFile::copy(path("level.png"), work.filePath("level.png")));
        QVERIFY(QFile::copy(path("tile.png"), work.filePath("tile.png")));
        writeFile(work.filePath("tile.tsx"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tileset version=\"1.8\" "
                  "name=\"tile\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"1\" "
                  "columns=\"1\">\n <image source=\"tile.png\" width=\"8\" height=\"8\"/>\n"
                  "</tileset>\n");
        writeFile(work.filePath("gone.tsx"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tileset version=\"1.8\" "
                  "name=\"tile\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"1\" "
                  "columns=\"1\">\n <image source=\"missing.png\" width=\"8\" height=\"8\"/>\n"
                  "</tileset>\n");
        QVERIFY(QFile::copy(path("tile.png"), work.filePath("tile%2.png")));
        writeFile(work.filePath("percent.tsx"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tileset version=\"1.8\" "
                  "name=\"tile\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"1\" "
                  "columns=\"1\">\n <tile id=\"0\"><properties><property name=\"solid\" "
                  "value=\"300\"/></properties></tile>\n <image source=\"tile%2.png\" "
                  "width=\"8\" height=\"8\"/>\n</tileset>\n");
        const auto tmx = [](const QByteArray& data, const QByteArray& tsx = "tile.tsx",
                            const QByteArray& extra = QByteArray()) {
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" "
                   "orientation=\"orthogonal\" renderorder=\"right-down\" width=\"2\" "
                   "height=\"1\" tilewidth=\"8\" tileheight=\"8\" infinite=\"0\">\n"
                   " <tileset firstgid=\"1\" source=\"" +
                   tsx + "\"/>\n <layer id=\"1\" name=\"ground\" width=\"2\" height=\"1\">\n  " +
                   data + "\n </layer>\n" + extra + "</map>\n";
        };
        // Two cells as 32-bit numbers, low byte first, each tile 1. The length has to be given
        // because the bytes contain zeros, at which a plain C string would end.
        const QByteArray zlib = deflated(QByteArray("\1\0\0\0\1\0\0\0", 8), false);
        writeFile(work.filePath("nopicture.tmx"),
                  tmx("<data encoding=\"csv\">\n1,1\n</data>", "gone.tsx"));
        writeFile(work.filePath("percent.tmx"),
                  tmx("<data encoding=\"csv\">\n1,1\n</data>", "percent.tsx"));
        writeFile(work.filePath("beyond.tmx"), tmx("<data encoding=\"csv\">\n1,2\n</data>"));
        writeFile(work.filePath("badcsv.tmx"), tmx("<data encoding=\"csv\">\n1,x\n</data>"));
        // The asterisk is not a base64 character; the text around it is.
        writeFile(work.filePath("badbase64.tmx"),
                  tmx("<data encoding=\"base64\">\n   AQAA*AAB\n  </data>"));
        // The compressed bytes are cut before they are encoded, so the base64 itself is well
        // formed and the error must come from unpacking it.
        writeFile(work.filePath("truncated.tmx"),
                  tmx("<data encoding=\"base64\" compression=\"zlib\">\n   " +
                      zlib.left(zlib.size() - 3).toBase64() + "\n  </data>"));
        const QByteArray zstd = zstdCompressed(QByteArray("\1\0\0\0\1\0\0\0", 8));
        writeFile(work.filePath("badzstd.tmx"),
                  tmx("<data encoding=\"base64\" compression=\"zstd\">\n   " +
                      zstd.left(zstd.size() - 2).toBase64() + "\n  </data>"));
        writeFile(work.filePath("twosizes.tmx"),
                  QByteArray(tmx("<data encoding=\"csv\">\n1,1\n</data>"))
                      .replace(" <layer", " <tileset firstgid=\"2\" name=\"wide\" "
                                          "tilewidth=\"16\" tileheight=\"8\"><image "
                                          "source=\"odd.png\"/></tileset>\n <layer"));
        writeFile(work.filePath("polygon.tmx"),
                  tmx("<data encoding=\"csv\">\n1,1\n</data>", "tile.tsx",
                      " <objectgroup id=\"2\" name=\"walls\">\n  <object id=\"4\" "
                      "name=\"wall\" x=\"0\" y=\"0\"><polygon points=\"0,0 8,0 0,8\"/>"
                      "</object>\n </objectgroup>\n"));
        writeFile(work.filePath("level.ldtk"),
                  "{\"__header__\": {\"fileType\": \"LDtk Project JSON\", \"app\": "
                  "\"LDtk\"}, \"levels\": []}\n");
        writeFile(work.filePath("objects.tmx"),
                  tmx("<data encoding=\"csv\">\n1,1\n</data>", "tile.tsx",
                      " <objectgroup id=\"2\" name=\"things\">\n  <object id=\"3\" name=\"key\" "
                      "gid=\"2\" x=\"0\" y=\"8\" width=\"8\" height=\"8\"/>\n"
                      " </objectgroup>\n"));

        // Outputs from an earlier run, an hour old.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        // Besides the files named by options, these are the tileset files a run could write beside
        // its map: out.tsx for out.png, small.tsx for small.png and tile.tsx for tile.png.
        QStringList outputs{"out.h", "out.png", "out.tmx", "out.tsx", "small.tsx", "tile.tsx"};
        QVector<QByteArray> before;
        for (const QString& name : outputs) {
            // tile.tsx already exists as an input and keeps its content, since the maps need it.
            // The others get a line of their own, so a rewritten file can be told from an
            // untouched one.
            if (!QFileInfo::exists(work.filePath(name)))
                writeFile(work.filePath(name), "earlier " + name.toUtf8() + "\n");
            // The time can be set only on an open file, and after the content is written, as
            // writing would set it anew. ReadWrite leaves the bytes in place, where WriteOnly
            // would empty the file.
            QFile file(work.filePath(name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
            before << readFile(work.filePath(name));
        }

        const Run run = convert(work.path(), arguments);
        QVERIFY2(QRegularExpression(message).match(QString::fromLocal8Bit(run.err)).hasMatch(),
                 run.err.constData());
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        for (int i = 0; i < outputs.size(); ++i) {
            const QString file = work.filePath(outputs[i]);
            QCOMPARE(readFile(file), before[i]);
            // The time catches a file that was written again with the same bytes, which the
            // comparison above would miss.
            QCOMPARE(QFileInfo(file).lastModified(), old);
        }
        QVERIFY(!QFileInfo::exists(work.filePath("nowhere")));
    }

    void manifestLevelsAreTheirCommandsText_data()
    {
        QTest::addColumn<QByteArray>("entry");    // the entry's keys after its file
        QTest::addColumn<QStringList>("command"); // the same level from the command line
        QTest::addColumn<QStringList>("run");     // the manifest run's options
        QTest::addColumn<QStringList>("written"); // files beside the header, in made/ and cmd/
        QTest::addColumn<QByteArray>("main");     // a program that reads the objects, if any
        QTest::addColumn<QByteArray>("printed");  // and what it prints

        // One run puts all in one header on one thread and the other writes a header per entry on
        // four, so the rows cover both layouts.
        const QStringList oneHeader{"-o", "all.h", "-j", "1"};
        const QStringList headers{"--output-dir", "headers", "-j", "4"};
        QTest::newRow("tiles, one header")
            << QByteArray("file: level.png\n    kind: tiles\n    size: 8x8\n    borders: none\n"
                          "    tileset-out: made/castle.png\n    name: castle\n")
            << QStringList{"tiles",         "--size",         "8x8",    "--borders", "none",
                           "--tileset-out", "cmd/castle.png", "--name", "castle",    "level.png"}
            << oneHeader << QStringList{"castle.png"} << QByteArray() << QByteArray();
        // The manifest writes into made/ and the command into cmd/. Both are one level deep, so
        // the relative paths within the map and tileset files agree and the files can be compared
        // byte by byte.
        QTest::newRow("tiles with flips and a Tiled map, a header each")
            << QByteArray("file: level.png\n    kind: tiles\n    size: 8x8\n    flips: true\n"
                          "    tileset-out: made/castle.png\n    tiled: made/castle.tmx\n"
                          "    name: castle\n")
            << QStringList{"tiles",         "--size",         "8x8",      "--flips",
                           "--tileset-out", "cmd/castle.png", "--tiled",  "cmd/castle.tmx",
                           "--name",        "castle",         "level.png"}
            << headers << QStringList{"castle.png", "castle.tmx", "castle.tsx"} << QByteArray()
            << QByteArray();
        QTest::newRow("tiled, one header")
            << QByteArray("file: level.tmx\n    kind: tiled\n")
            << QStringList{"tiled", "--name", "level", "level.tmx"} << oneHeader << QStringList()
            << QByteArray() << QByteArray();
        // The header is named after the entry's name, town, and not after level.tmx.
        QTest::newRow("tiled with its options, a header each")
            << QByteArray("file: level.tmx\n    kind: tiled\n    name: town\n"
                          "    index-bytes: 2\n    empty: 300\n")
            << QStringList{"tiled", "--name",  "town", "--index-bytes",
                           "2",     "--empty", "300",  "level.tmx"}
            << headers << QStringList() << QByteArray() << QByteArray();
        QTest::newRow("tiled objects' typed fields as a mapping")
            << QByteArray("file: objects.tmx\n    kind: tiled\n"
                          "    object-properties: {hp: int, boss: bool}\n")
            << QStringList{"tiled",     "--name",
                           "objects",   "--object-property",
                           "hp:int",    "--object-property",
                           "boss:bool", "objects.tmx"}
            << oneHeader << QStringList()
            << QByteArray("#include <stdio.h>\nint main(void)\n{\n    printf(\"%s %d %d\\n\", "
                          "objects_spawns[0].name, objects_spawns[0].hp, "
                          "objects_spawns[0].boss);\n    return 0;\n}\n")
            << QByteArray("boss 9 1\n");
        // The map has gravity 0.5, so the doubled value prints as a whole 1, and lives prints as
        // 3.
        QTest::newRow("tiled map properties as a list")
            << QByteArray("file: objects.tmx\n    kind: tiled\n"
                          "    map-properties: [lives, gravity]\n")
            << QStringList{"tiled", "--name",         "objects", "--map-property",
                           "lives", "--map-property", "gravity", "objects.tmx"}
            << oneHeader << QStringList()
            << QByteArray("#include <stdio.h>\nint main(void)\n{\n    printf(\"%s %d %d\\n\", "
                          "objects_spawns[0].name, OBJECTS_LIVES, (int)(OBJECTS_GRAVITY * 2));\n"
                          "    return 0;\n}\n")
            << QByteArray("boss 3 1\n");
    }

    // A manifest's tiles and tiled entries write what their commands write with --constants,
    // in one header or a header each, whatever the threads.
    void manifestLevelsAreTheirCommandsText()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QStringList, command);
        QFETCH(QStringList, run);
        QFETCH(QStringList, written);
        QFETCH(QByteArray, main);
        QFETCH(QByteArray, printed);

        QTemporaryDir work;
        saveLevelFixture(work.path(), path("level.png"));
        QVERIFY(QDir(work.path()).mkpath("made") && QDir(work.path()).mkpath("cmd"));
        // A manifest writes the size constants by itself, so the command needs --constants to give
        // the same text.
        const Run alone = convert(work.path(), QStringList{"--constants", "-o", "cmd.h"} + command);
        QCOMPARE(alone.err, QByteArray());
        QCOMPARE(alone.status, 0);
        const QByteArray text = readFile(work.filePath("cmd.h"));
        QVERIFY(!text.isEmpty());

        writeFile(work.filePath("levels.yaml"), "assets:\n  - " + entry);
        const Run manifest =
            convert(work.path(), QStringList{"manifest"} + run + QStringList{"levels.yaml"});
        QCOMPARE(manifest.err, QByteArray());
        QCOMPARE(manifest.status, 0);
        const bool each = run.contains("--output-dir");
        // The header's name and guard come from the command's --name, so each row's command must
        // have that option, and its value must be the name the manifest entry gets.
        const QString name = command[command.indexOf("--name") + 1];
        const QByteArray guard = each ? name.toUpper().toUtf8() + "_H" : QByteArray("ALL_H");
        const QByteArray header =
            readFile(work.filePath(each ? "headers/" + name + ".h" : QString("all.h")));
        // The manifest's header is the command's text inside an include guard: CASTLE_H for a
        // header of its own named castle, ALL_H for all.h. With no other entry, nothing else may
        // be in it.
        QCOMPARE(header, "#ifndef " + guard + "\n#define " + guard + "\n\n" + text +
                             "\n#endif /* " + guard + " */\n");
        QCOMPARE(compiled(work.path(), header, main), printed);
        for (const QString& file : written) {
            const QByteArray made = readFile(work.filePath("made/" + file));
            QVERIFY2(!made.isEmpty(), qPrintable(file));
            // Equal contents alone would also hold for two missing files, so the one from the
            // manifest is checked for content first.
            QCOMPARE(made, readFile(work.filePath("cmd/" + file)));
        }
    }

    void levelDepfilesNameEveryFileRead_data()
    {
        QTest::addColumn<QStringList>("arguments"); // each writes out.h and out.d
        QTest::addColumn<QStringList>("read");      // the files the depfile must name

        QTest::newRow("tiles") << QStringList{"tiles",         "--size",   "8x8",
                                              "--tileset-out", "made.png", "level.png"}
                               << QStringList{"level.png"};
        // The command line names just the map; the tileset file is found through the map and the
        // picture through the tileset file.
        QTest::newRow("tiled") << QStringList{"tiled", "level.tmx"}
                               << QStringList{"level.tmx", "tiles.tsx", "tiles.png"};
        QTest::newRow("a manifest's tiles and tiled entries")
            << QStringList{"manifest", "levels.yaml"}
            << QStringList{"levels.yaml", "level.png", "objects.tmx", "tiles.tsx", "tiles.png"};
    }

    // The depfiles of levels name the map, its tileset files and pictures: Make, reading
    // one, makes the header again when any of them is newer, and only then.
    void levelDepfilesNameEveryFileRead()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, read);

        QTemporaryDir work;
        saveLevelFixture(work.path(), path("level.png"));
        writeFile(work.filePath("levels.yaml"),
                  "assets:\n  - file: level.png\n    kind: tiles\n    size: 8x8\n"
                  "    tileset-out: made.png\n  - file: objects.tmx\n    kind: tiled\n");
        const Run run =
            convert(work.path(), QStringList{"-o", "out.h", "--depfile", "out.d"} + arguments);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        // Make takes the header's inputs from the included out.d alone, as the rule itself lists
        // none. The command is never run, because -q only asks whether the header is up to date.
        writeFile(work.filePath("Makefile"), "out.h:\n\t@echo again\n-include out.d\n");
        const auto age = [&](const QString& name, const QDateTime& time) {
            QFile file(work.filePath(name));
            return file.open(QIODevice::ReadWrite) &&
                   file.setFileTime(time, QFileDevice::FileModificationTime);
        };
        // The inputs are made two hours old and the header one hour old, so the header starts out
        // newer than all it depends on and make -q answers 0.
        const QDateTime now = QDateTime::currentDateTime();
        for (const QString& input : read)
            QVERIFY2(age(input, now.addSecs(-7200)), qPrintable(input));
        QVERIFY(age("out.h", now.addSecs(-3600)));
        QCOMPARE(runProgram("make", work.path(), {"-q", "out.h"}).status, 0);
        // Each input newer than the header, one at a time.
        for (const QString& input : read) {
            QVERIFY(age(input, now));
            const Run make = runProgram("make", work.path(), {"-q", "out.h"});
            // Make answers 1 for a target that has to be made again and 2 for an error, so a
            // broken depfile does not pass for an outdated header. An input the depfile does not
            // name would leave the answer at 0.
            QVERIFY2(make.status == 1, qPrintable(input + ": " + make.err));
            // The input is made old again, so that the next turn tests its own input and not this
            // one.
            QVERIFY(age(input, now.addSecs(-7200)));
        }
    }

    void badLevelEntryWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("message"); // a pattern of the error

        QTest::newRow("a map without its tileset file")
            << QByteArray("  - file: gone.tmx\n    kind: tiled\n")
            << "^bitloom-convert: levels\\.yaml:6:11: gone\\.tmx:3:2: [^\n]*nothere\\.tsx[^\n]*\n$";
        QTest::newRow("a required field missing")
            << QByteArray("  - file: objects.tmx\n    kind: tiled\n    object-property: lives:int\n"
                          "    require-object-properties: true\n")
            << "^bitloom-convert: levels\\.yaml:6:11: objects\\.tmx:10:3: object 1 'boss' of "
               "layer 'spawns': has no property lives\n$";
        // The header is to be written over the tileset file that objects.tmx reads, so the run
        // must refuse before it destroys its own input.
        QTest::newRow("a header over the map's tileset file")
            << QByteArray("  - file: objects.tmx\n    kind: tiled\n")
            << "^bitloom-convert: [^\n]*tiles\\.tsx: is also an input; not overwritten\n$";
        QTest::newRow("a key of another command")
            << QByteArray("  - file: objects.tmx\n    kind: tiled\n    flips: true\n")
            << "^bitloom-convert: levels\\.yaml:8:5: unknown key \"flips\" for a tiled: "
               "expected file, kind, .*\n$";
        QTest::newRow("tiles without its tileset picture")
            << QByteArray("  - file: level.png\n    kind: tiles\n    size: 8x8\n")
            << "^bitloom-convert: levels\\.yaml:6:5: level\\.png: a tiles needs tileset-out\n$";
        // The first entry already writes made/first.png, so this one would replace the picture of
        // another level.
        QTest::newRow("one tileset picture for two levels")
            << QByteArray("  - file: level2.png\n    kind: tiles\n    size: 8x8\n"
                          "    tileset-out: made/first.png\n")
            << "^bitloom-convert: levels\\.yaml:6:11: made/first\\.png: written for more "
               "than one picture\n$";
    }

    // A level entry that cannot be made fails the manifest with its place and leaves every
    // output as it was: the header, the depfile and the other level's tileset picture.
    void badLevelEntryWritesNothing()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, message);

        QTemporaryDir work;
        saveLevelFixture(work.path(), path("level.png"));
        QVERIFY(QFile::copy(work.filePath("level.png"), work.filePath("level2.png")));
        QVERIFY(QDir(work.path()).mkpath("made"));
        // The map stays valid and names a tileset file that does not exist.
        QByteArray gone = readFile(work.filePath("level.tmx"));
        gone.replace("tiles.tsx", "nothere.tsx");
        writeFile(work.filePath("gone.tmx"), gone);
        writeFile(work.filePath("levels.yaml"),
                  "assets:\n  - file: level.png\n    kind: tiles\n    size: 8x8\n"
                  "    tileset-out: made/first.png\n" +
                      entry);
        // The row's name decides where the header goes: a name with "tileset file" in it sends the
        // header to tiles.tsx, the others send it to out.h. Renaming a row can therefore change
        // what it tests.
        const bool overTileset = QByteArray(QTest::currentDataTag()).contains("tileset file");
        const QString header = overTileset ? "tiles.tsx" : "out.h";
        const QDateTime old = QDateTime::currentDateTime().addDays(-1);
        const QStringList outputs{header, "out.d", "made/first.png"};
        QVector<QByteArray> before;
        for (const QString& name : outputs) {
            // tiles.tsx comes from the fixture and has to stay a real tileset file, so only
            // outputs that do not exist yet get a line of text.
            if (!QFileInfo::exists(work.filePath(name)))
                writeFile(work.filePath(name), "earlier " + name.toUtf8() + "\n");
            QFile file(work.filePath(name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
            before << readFile(work.filePath(name));
        }
        const Run run =
            convert(work.path(), {"manifest", "-o", header, "--depfile", "out.d", "levels.yaml"});
        QVERIFY2(QRegularExpression(message).match(QString::fromLocal8Bit(run.err)).hasMatch(),
                 run.err.constData());
        QCOMPARE(run.status, 1);
        for (int i = 0; i < outputs.size(); ++i) {
            const QString file = work.filePath(outputs[i]);
            QCOMPARE(readFile(file), before[i]);
            QCOMPARE(QFileInfo(file).lastModified(), old);
        }
    }

    void tiledEntryNeedsASourceOfMaps_data()
    {
        QTest::addColumn<bool>("maps");
        QTest::addColumn<int>("status");

        // The status exit_declined means that the run was not done here and that another program
        // may take it over; it is not a failure, and no message goes with it.
        QTest::newRow("a source without maps hands the run on") << false << int(exit_declined);
        QTest::newRow("a source of maps runs it") << true << int(exit_ok);
    }

    // A manifest with a tiled entry, run over a source that reads no Tiled map (the program
    // without Qt), is handed on before anything is read or written.
    void tiledEntryNeedsASourceOfMaps()
    {
        QFETCH(bool, maps);
        QFETCH(int, status);

        QTemporaryDir work;
        saveLevelFixture(work.path(), path("level.png"));
        writeFile(work.filePath("levels.yaml"),
                  "assets:\n  - file: level.png\n    kind: tiles\n    size: 8x8\n"
                  "    tileset-out: made.png\n  - file: objects.tmx\n    kind: tiled\n");
        // The conversion is called within the test, not as a program, because the test has to hand
        // it a picture source of its own. The manifest and header have full paths, as the test
        // does not run in that folder; the entries' files are found beside the manifest.
        Request request;
        request.command = "manifest";
        request.manifest = work.filePath("levels.yaml").toStdString();
        request.output = work.filePath("out.h").toStdString();
        const CountingSource source(maps);
        Reporter reporter;
        QCOMPARE(run_conversion(request, source, reporter), status);
        QCOMPARE(reporter.lines(), std::vector<std::string>());
        // The first entry is a plain picture, which a source without maps could read. That nothing
        // was read or written shows the manifest is looked through for tiled entries before work
        // on any of them begins.
        QCOMPARE(source.reads > 0, maps);
        QCOMPARE(QFileInfo::exists(work.filePath("out.h")), maps);
        QCOMPARE(QFileInfo::exists(work.filePath("made.png")), maps);
        if (maps)
            QVERIFY(readFile(work.filePath("out.h")).contains("objects_spawns["));
    }

    void tileAnimationsAndMapPropertiesReachTheC_data()
    {
        QTest::addColumn<QStringList>("tiledExport"); // Tiled's options to save it again
        QTest::addColumn<QString>("map");             // the map then read

        // This row needs no Tiled program, so it also runs where the two others are skipped.
        QTest::newRow("as written") << QStringList() << "level.tmx";
        QTest::newRow("saved by Tiled as TMX")
            << QStringList{"--export-map", "tmx", "level.tmx", "saved.tmx"} << "saved.tmx";
        QTest::newRow("saved by Tiled as JSON, tileset embedded")
            << QStringList{"--embed-tilesets", "--export-map", "json", "level.tmx", "saved.json"}
            << "saved.json";
    }

    // Tile animations and the map's properties reach the C that a game compiles: every
    // frame's element and duration, and each property as a macro of its type.
    void tileAnimationsAndMapPropertiesReachTheC()
    {
        QFETCH(QStringList, tiledExport);
        QFETCH(QString, map);

        QTemporaryDir work;
        QVERIFY(
            QFile::copy(BITLOOM_SOURCE_DIR "/tests/example/level.png", work.filePath("level.png")));
        const Run made = convert(work.path(), {"tiles", "--size", "8x8", "--tileset-out",
                                               "tiles.png", "--tiled", "level.tmx", "level.png"});
        QCOMPARE(made.status, 0);
        QByteArray tsx = readFile(work.filePath("tiles.tsx"));
        // replace does nothing when the tag is not found, so this check keeps a change of the
        // tileset file's form from going unnoticed.
        QVERIFY(tsx.contains("</tileset>"));
        // Tile 0 shows element 0 twice with different durations, 50 and 400, so frames must be
        // kept one by one and not merged by element.
        tsx.replace("</tileset>",
                    " <tile id=\"0\">\n  <animation>\n   <frame tileid=\"0\" duration=\"50\"/>\n"
                    "   <frame tileid=\"1\" duration=\"50\"/>\n   <frame tileid=\"0\" "
                    "duration=\"400\"/>\n  </animation>\n </tile>\n <tile id=\"1\">\n"
                    "  <animation>\n   <frame tileid=\"1\" duration=\"100\"/>\n"
                    "   <frame tileid=\"0\" duration=\"250\"/>\n  </animation>\n </tile>\n"
                    "</tileset>");
        writeFile(work.filePath("tiles.tsx"), tsx);
        QByteArray tmx = readFile(work.filePath("level.tmx"));
        const int tileset = tmx.indexOf(" <tileset");
        QVERIFY(tileset > 0);
        // The properties go before the tileset, as direct children of the map. There is one of
        // each type, and the title has quotes, which are &quot; in XML and must be escaped again
        // in the C string.
        tmx.insert(tileset,
                   " <properties>\n  <property name=\"gravity\" type=\"float\" "
                   "value=\"2.5\"/>\n  <property name=\"title\" value=\"Cave &quot;1&quot;\"/>\n"
                   "  <property name=\"dark\" type=\"bool\" value=\"true\"/>\n"
                   "  <property name=\"tint\" type=\"color\" value=\"#ff102030\"/>\n"
                   "  <property name=\"lives\" type=\"int\" value=\"3\"/>\n </properties>\n");
        writeFile(work.filePath("level.tmx"), tmx);
        if (!tiledExport.isEmpty()) {
            if (tiled.isEmpty())
                QSKIP("Tiled is not installed (Debian package tiled)");
            const Run saved =
                runProgram(tiled, work.path(), tiledExport, tiledSettings(tiledHome.path()));
            QVERIFY2(saved.status == 0, saved.err.constData());
        }

        // No --name is given, so the macros and arrays begin with level for all three maps, also
        // for those named saved.
        const Run run =
            convert(work.path(), {"tiled", "--tile-animations", "--map-property", "lives",
                                  "--map-property", "gravity", "--map-property", "title",
                                  "--map-property", "dark", "--map-property", "tint", map});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        const QByteArray main =
            "#include <stdio.h>\nint main(void)\n{\n    int i, f;\n"
            "    for (i = 0; i < LEVEL_ANIMATIONS_COUNT; ++i) {\n"
            "        const struct level_animations *a = &level_animations[i];\n"
            "        printf(\"tile %d:\", a->tile);\n"
            "        for (f = 0; f < a->count; ++f)\n"
            "            printf(\" %d/%d\", a->frames[f].tile, a->frames[f].duration);\n"
            "        printf(\"\\n\");\n    }\n"
            "    printf(\"%d %.2f %s %d %lx\\n\", LEVEL_LIVES, LEVEL_GRAVITY, LEVEL_TITLE, "
            "LEVEL_DARK, (unsigned long)LEVEL_TINT);\n"
            "    return level[0] + level_tiles[0][0] + level_animations_frames[0].tile;\n}\n";
        // The color keeps its alpha in front, so #ff102030 prints as ff102030, and true prints as
        // 1.
        QCOMPARE(compiled(work.path(), run.out, main),
                 QByteArray("tile 0: 0/50 1/50 0/400\ntile 1: 1/100 0/250\n"
                            "3 2.50 Cave \"1\" 1 ff102030\n"));
    }

    void badAnimationOrPropertyChangesNoFile_data()
    {
        QTest::addColumn<QByteArray>("tile");     // put into the tileset
        QTest::addColumn<QByteArray>("property"); // put into the map
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message"); // a pattern of the error

        const QByteArray none;
        QTest::newRow("a frame beyond the tileset")
            << QByteArray(" <tile id=\"1\">\n  <animation>\n   <frame tileid=\"2\" "
                          "duration=\"9\"/>\n  </animation>\n </tile>\n")
            << none << QStringList{"--tile-animations"}
            << "^bitloom-convert: [^\n]*tiles\\.tsx:5:3: tileset 'tiles', tile 1: frame tile 2 "
               "is not in the tileset \\(2 tiles\\)\n$";
        QTest::newRow("a frame without its duration")
            << QByteArray(" <tile id=\"1\">\n  <animation>\n   <frame tileid=\"0\"/>\n"
                          "  </animation>\n </tile>\n")
            << none << QStringList{"--tile-animations"}
            << "^bitloom-convert: [^\n]*tiles\\.tsx:6:4: an animation frame needs a tileid and a "
               "duration\n$";
        // The map still has an empty list of properties here. With no property to point at, the
        // message names the file without a line.
        QTest::newRow("a property the map lacks")
            << none << none << QStringList{"--map-property", "speed"}
            << "^bitloom-convert: level\\.tmx: the map has no property speed\n$";
        QTest::newRow("a property of a class")
            << none
            << QByteArray("  <property name=\"door\" type=\"class\" propertytype=\"Door\">\n"
                          "   <properties><property name=\"open\" type=\"bool\" "
                          "value=\"true\"/></properties>\n  </property>\n")
            << QStringList{"--map-property", "door"}
            << "^bitloom-convert: level\\.tmx:4:3: map property door: a property of type class "
               "is not written; .*\n$";
        QTest::newRow("a number that is not one")
            << none << QByteArray("  <property name=\"speed\" type=\"int\" value=\"fast\"/>\n")
            << QStringList{"--map-property", "speed"}
            << "^bitloom-convert: level\\.tmx:4:3: map property speed: \"fast\" is not a whole "
               "number \\(int\\)\n$";
        // LEVEL_WIDTH is also a size constant, which the text defines because the test passes
        // --constants.
        QTest::newRow("a property named as a constant")
            << none << QByteArray("  <property name=\"width\" type=\"int\" value=\"9\"/>\n")
            << QStringList{"--map-property", "width"}
            << "^bitloom-convert: level\\.tmx: a map property becomes LEVEL_WIDTH, which the "
               "text defines already\n$";
    }

    // A bad animation or map property fails with its place and writes nothing.
    void badAnimationOrPropertyChangesNoFile()
    {
        QFETCH(QByteArray, tile);
        QFETCH(QByteArray, property);
        QFETCH(QStringList, options);
        QFETCH(QString, message);

        QTemporaryDir work;
        QVERIFY(
            QFile::copy(BITLOOM_SOURCE_DIR "/tests/example/level.png", work.filePath("level.png")));
        const Run made = convert(work.path(), {"tiles", "--size", "8x8", "--tileset-out",
                                               "tiles.png", "--tiled", "level.tmx", "level.png"});
        QCOMPARE(made.status, 0);
        QByteArray tsx = readFile(work.filePath("tiles.tsx"));
        tsx.replace("</tileset>", tile + "</tileset>");
        writeFile(work.filePath("tiles.tsx"), tsx);
        QByteArray tmx = readFile(work.filePath("level.tmx"));
        tmx.insert(tmx.indexOf(" <tileset"), " <properties>\n" + property + " </properties>\n");
        writeFile(work.filePath("level.tmx"), tmx);
        // An earlier header has to survive the failed run with its content unchanged.
        writeFile(work.filePath("out.h"), "earlier\n");
        const Run run = convert(work.path(), QStringList{"tiled", "--constants", "-o", "out.h"} +
                                                 options + QStringList{"level.tmx"});
        QVERIFY2(QRegularExpression(message).match(QString::fromLocal8Bit(run.err)).hasMatch(),
                 run.err.constData());
        QCOMPARE(run.status, 1);
        QCOMPARE(readFile(work.filePath("out.h")), QByteArray("earlier\n"));
    }
};

// This main makes no GUI application, so the tests run without a display; reading and saving a
// QImage does not need one.
QTEST_GUILESS_MAIN(TestConvertLevels)
#include "tst_convertlevels.moc"
