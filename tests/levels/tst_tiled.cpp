/*
 * Checks the reading, writing and cutting of Tiled maps and tilesets, partly on its own and partly
 * against an installed Tiled. Most round trips start from sampleMap, go to disk through
 * write_tiled_map, come back through read_tiled_map and end in compareMaps. Where Tiled takes
 * part, runTiled or rasterized starts it as a separate process and its CSV, JSON or picture is
 * compared with values worked out here; those tests skip when the program is not found. Cells are
 * held as a tile index (-1 for empty) plus a flip byte, and the gid that joins the two is what the
 * map files store.
 */
#include "allocation.h"
#include "encoding.h"
#include "qtlevels.h"
#include "qttiled.h"
#include "tiledreader.h"
#include "tiledset.h"
#include "tiledwriter.h"
#include "tilemap.h"
#include "tilesetpicture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "TiledLayers.h"

// Qt Test keeps the values of a data row as QVariant, so a type used with addColumn and QFETCH has
// to be known to the meta-type system. Without these two lines the columns for borders and image
// formats would not compile.
Q_DECLARE_METATYPE(BorderKind)
Q_DECLARE_METATYPE(QImage::Format)

namespace {

// Three asymmetric 8 x 6 elements in the ML layout, so that a flip or a shift shows.
const unsigned char sampleElements[3][6] = {
    {0x80, 0xc0, 0xe0, 0x00, 0x00, 0x01},
    {0xff, 0x81, 0x81, 0x81, 0x00, 0x3c},
    {0x0f, 0x00, 0xf0, 0x00, 0x55, 0x00},
};

// Creates the folder of the path first, so a test may name a file in a folder that does not exist
// yet. The checks inside return from this helper only: after a failure the calling test is marked
// failed but runs on to its next statement.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    // Both sides of QCOMPARE must have one type, and write() gives a qint64, hence the cast. A
    // short write counts as a failure too.
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Gives an empty array both for a file that cannot be opened and for one that is empty, so callers
// test for emptiness before they rely on the contents.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A 3 x 2 map of two layers over the three sample elements, its picture saved at
// picturePath under the layout.
TileMap sampleMap(const QString& picturePath, BorderKind borders)
{
    // tileset_picture takes an array of pointers, one to each element, which a two-dimensional
    // array does not convert to.
    const unsigned char* elements[3] = {sampleElements[0], sampleElements[1], sampleElements[2]};
    const QImage picture = tileset_picture(elements, 3, 8, 6, borders);
    QDir().mkpath(QFileInfo(picturePath).absolutePath());
    picture.save(picturePath);

    TileMap map;
    map.width = 3;
    map.height = 2;
    map.tileWidth = 8;
    map.tileHeight = 6;
    // The tileset keeps the absolute path of the picture because that is the form in which
    // read_tiled_map returns it. compareMaps compares the two strings exactly, so a relative path
    // here would make the round trips fail.
    map.tileset = picture_tileset(QFileInfo(picturePath).absoluteFilePath(), 3, 8, 6, borders);
    // Properties are keyed by the tile's own index, not its gid. Tile 0 is left without any, and
    // the text with & and < has to pass through XML escaping on its way to the file and back.
    map.tileset.properties[1]["solid"] = "1";
    map.tileset.properties[2]["solid"] = "0";
    map.tileset.properties[2]["note"] = "a & <b>";

    TileLayer ground;
    ground.name = "ground";
    // Row by row from the top left, -1 for an empty cell. With firstgid 1 and the flips below, the
    // second cell becomes 2 + 1 with the left-right flag, 0x80000003 or 2147483651, the number
    // that writtenTmxIsOrthogonalCsvWithExternalTileset looks for.
    ground.indices = {0, 2, -1, 1, 0, 2};
    // The third entry belongs to the empty cell and must stay 0: an empty cell is gid 0 and cannot
    // carry flips, so any other value would be lost on the way back and compareMaps would report
    // it.
    ground.flips = {0, flip_left_right, 0, flip_top_bottom | flip_transposed, 7, flip_transposed};
    TileLayer top;
    top.name = "top";
    // This layer leaves its flips empty, which stands for no flips at all and covers the case of a
    // flip list shorter than the index list.
    top.indices = {-1, -1, 1, -1, 0, -1};
    map.layers = {ground, top};
    // The loop takes references so that the gids are filled in the layers the map holds; ground
    // and top were copied into it. compareMaps looks at gids as well as indices, so the expected
    // map needs both.
    for (TileLayer& layer : map.layers)
        join_gids(&layer, map.tileset.firstgid);
    return map;
}

// Compares size, layers and the first tileset field by field, so that a failure names the field. A
// failed QCOMPARE returns from here and not from the test, so a caller that wants to react asks
// QTest::currentTestFailed() afterwards. The object layers and further tilesets are not compared.
void compareMaps(const TileMap& actual, const TileMap& expected)
{
    QCOMPARE(actual.width, expected.width);
    QCOMPARE(actual.height, expected.height);
    QCOMPARE(actual.tileWidth, expected.tileWidth);
    QCOMPARE(actual.tileHeight, expected.tileHeight);
    // Has to come before the loop, which uses one index for both lists and would read past the end
    // of the expected one if it were shorter.
    QCOMPARE(actual.layers.size(), expected.layers.size());
    for (size_t i = 0; i < actual.layers.size(); ++i) {
        QCOMPARE(actual.layers[i].name, expected.layers[i].name);
        QCOMPARE(actual.layers[i].gids, expected.layers[i].gids);
        QCOMPARE(actual.layers[i].indices, expected.layers[i].indices);
        // A written map may leave flips empty or short, while a map that was read has one per
        // cell. Padding a copy with zeros makes the two comparable: the empty flips of the layer
        // "top" become six zeros.
        std::vector<unsigned char> flips = expected.layers[i].flips;
        flips.resize(expected.layers[i].indices.size(), 0);
        QCOMPARE(actual.layers[i].flips, flips);
    }
    const Tileset& a = actual.tileset;
    const Tileset& e = expected.tileset;
    QCOMPARE(a.firstgid, e.firstgid);
    QCOMPARE(a.name, e.name);
    QCOMPARE(a.image, e.image);
    QCOMPARE(a.imageWidth, e.imageWidth);
    QCOMPARE(a.imageHeight, e.imageHeight);
    QCOMPARE(a.tileWidth, e.tileWidth);
    QCOMPARE(a.tileHeight, e.tileHeight);
    QCOMPARE(a.margin, e.margin);
    QCOMPARE(a.spacing, e.spacing);
    QCOMPARE(a.columns, e.columns);
    QCOMPARE(a.tileCount, e.tileCount);
    QVERIFY(a.properties == e.properties);
}

// Bitloom's TMX with every CSV layer re-encoded, or as it is for "csv".
QByteArray reencoded(const QByteArray& tmx, const QString& encoding, const QString& compression)
{
    // Only "csv" is told apart here; any other encoding name gives base64, and an empty
    // compression then means plain base64.
    return encoding == QLatin1String("csv") ? tmx : base64Layers(tmx, compression);
}

// Tiled's id of a cell in its CSV export: the tile's own id (the index) with the flip flags
// as a signed number, -1 for an empty cell.
qint32 tiledCsvId(int index, unsigned char flips)
{
    // An empty cell is -1 whatever its flip byte holds.
    if (index < 0)
        return -1;
    // Starts from the index and not from the gid, so firstgid plays no part. The work is done
    // unsigned because the left-right flag is the top bit.
    quint32 id = quint32(index);
    if (flips & 1)
        id |= 0x80000000u;
    if (flips & 2)
        id |= 0x40000000u;
    if (flips & 4)
        id |= 0x20000000u;
    // With that top bit set the number turns negative, as Tiled prints it: index 2 flipped
    // left-right is 0x80000002, which reads as -2147483646.
    return qint32(id);
}

// An 8 x 8 element in the ML layout as the cell Bitloom's flip byte describes: transposed
// first, then mirrored left-right, then top-bottom.
QImage flippedCell(const unsigned char* element, unsigned char flips)
{
    // Works backwards, from a pixel of the finished cell to the element pixel it shows, so the
    // steps are undone in reverse order: the mirrors first, the transposition last. For flips 5
    // (left-right and transposed), pixel (0, 0) gives sx 7 and sy 0, which swap to ex 0 and ey 7,
    // the lower left corner of the element.
    QImage cell(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int sx = (flips & 1) ? 7 - x : x;
            const int sy = (flips & 2) ? 7 - y : y;
            const int ex = (flips & 4) ? sy : sx;
            const int ey = (flips & 4) ? sx : sy;
            // An element row is one byte with the leftmost pixel in the highest bit, so column 0
            // is tested with 0x80 and column 7 with 0x01. A set bit is a dark pixel.
            const bool dark = element[ey] & (0x80 >> ex);
            cell.setPixel(x, y, dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    return cell;
}

// Flattens the rows into one list, so the caller has to check the number of rows itself. One token
// that is not a 32-bit signed number empties the whole result, which then matches no layer that
// has cells.
QVector<qint32> csvNumbers(const QByteArray& text)
{
    QVector<qint32> numbers;
    // Trimming first removes the final newline, which would otherwise leave an empty last token
    // and make the parse fail.
    for (const QByteArray& line : text.trimmed().split('\n')) {
        for (const QByteArray& token : line.split(',')) {
            bool ok = false;
            numbers.append(token.trimmed().toInt(&ok));
            if (!ok)
                return {};
        }
    }
    return numbers;
}

// A Tiled tileset picture of six asymmetric 7 x 5 tiles in three columns under the margin
// and spacing, every pixel outside the tiles dark or light at random and two spare pixels
// right and below; the tiles' ML bytes go to elements.
QImage gridPicture(int margin, int spacing, std::vector<QByteArray>* elements)
{
    // Three columns with two gaps between them, the margin on both sides and two spare pixels. For
    // margin 2 and spacing 3 that is 4 + 30 - 3 + 2 = 33 wide and 4 + 16 - 3 + 2 = 19 high. The
    // spare strip is too small for a further tile, so a correct cut still finds six.
    const int width = 2 * margin + 3 * (7 + spacing) - spacing + 2;
    const int height = 2 * margin + 2 * (5 + spacing) - spacing + 2;
    QImage picture(width, height, QImage::Format_RGB32);
    // Seeded from the margin and spacing, so a given layout gets the same noise on every run and a
    // failure can be repeated. The noise is what exposes a cut that is off by a pixel, since plain
    // white surroundings could hide it.
    QRandomGenerator random(uint(margin * 10 + spacing));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, random.bounded(2) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    elements->clear();
    // The tiles are drawn over the noise and gathered as bytes in the same loop, so the picture
    // and the expected bytes cannot drift apart.
    for (int i = 0; i < 6; ++i) {
        QByteArray bytes(5, '\0');
        // Tile 5 under margin 2 and spacing 3 is in column 2 of row 1, so it starts at x = 2 + 2 *
        // 10 = 22 and y = 2 + 1 * 8 = 10.
        const int left = margin + (i % 3) * (7 + spacing);
        const int top = margin + (i / 3) * (5 + spacing);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                // Tile i: its number in binary down the left column, and a diagonal.
                const bool dark = (x == 0 && ((i + 1) >> y) & 1) || x == y + 1 + i % 2;
                picture.setPixel(left + x, top + y, dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
                // Sets the bit of the pixel just drawn. Tile 4 has the number 5, binary 101, so
                // its row 0 is dark at x = 0, and the diagonal adds x = 1: the byte is 0x80 | 0x40
                // = 0xc0. The lowest bit stays 0 because a tile is seven pixels wide.
                if (dark)
                    bytes.data()[y] |= char(0x80 >> x);
            }
        }
        elements->push_back(bytes);
    }
    return picture;
}

// A plain character array because QSKIP takes a C string; the tests that need the program share
// the one message.
const char noTiled[] = "Tiled is not installed (Debian package tiled); install it to test "
                       "against it";

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test of the same name, which then runs once for each row, and initTestCase runs before the
// others. The functions above the slots are helpers that the runner does not call by itself.
class TestTiled : public QObject
{
    Q_OBJECT

    QString tiledProgram;
    // Lives as long as the test object, so the runs of Tiled share one settings folder, which is
    // removed at the end.
    QTemporaryDir tiledHome;

    // Runs Tiled headless with the arguments; false with its output on failure.
    bool runTiled(const QStringList& arguments, QString* output)
    {
        // The result is true only when Tiled started, ended within two minutes, did not crash and
        // returned 0. The output is handed over in every case, so the caller can show it when the
        // result is false.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets Tiled, a program with windows, run where there is no
        // display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Tiled keeps its settings under the home folder; give it a private one.
        environment.insert(QStringLiteral("HOME"), tiledHome.path());
        // HOME alone is not enough: if the caller's environment sets XDG_CONFIG_HOME, that folder
        // takes precedence and Tiled would use the real settings of the user.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), tiledHome.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), tiledHome.path());
        process.setProcessEnvironment(environment);
        // Error messages go to the standard error channel; merging it into the standard output
        // makes them part of the text that readAll returns.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(tiledProgram, arguments);
        // False when the program could not be started as well as when the time is up, so no
        // separate check of the start is needed.
        const bool finished = process.waitForFinished(120000);
        *output = QString::fromLocal8Bit(process.readAll());
        // The exit code means something only after a normal exit, so the exit status is tested
        // first.
        return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // Tiled's CSV export of a map: one file per layer where there are several.
    void checkTiledCsv(const QString& mapPath, const TileMap& expected, const QString& folder)
    {
        // With one layer Tiled writes this very file. With several it puts the layer name behind
        // the base name, so sampleMap gives export_ground.csv and export_top.csv, and the loop
        // below builds the same names.
        const QString out = folder + QStringLiteral("/export.csv");
        QString output;
        // The macros return from this helper alone, so a test that goes on with the exported map
        // checks QTest::currentTestFailed() after the call.
        QVERIFY2(runTiled({QStringLiteral("--export-map"), QStringLiteral("csv"), mapPath, out},
                          &output),
                 qPrintable(output));
        for (const TileLayer& layer : expected.layers) {
            const QString file =
                expected.layers.size() == 1
                    ? out
                    : folder +
                          QStringLiteral("/export_%1.csv").arg(QString::fromStdString(layer.name));
            const QByteArray text = readFile(file);
            QVector<qint32> ids;
            // A flip list may be shorter than the index list; the cells beyond its end count as
            // not flipped, as in compareMaps.
            for (size_t i = 0; i < layer.indices.size(); ++i)
                ids.append(
                    tiledCsvId(layer.indices[i], i < layer.flips.size() ? layer.flips[i] : 0));
            // Placed before the comparison so that a missing export is reported by its file name
            // and not as a list that differs.
            QVERIFY2(!text.isEmpty(), qPrintable(file));
            QCOMPARE(csvNumbers(text), ids);
            // csvNumbers drops the division into rows, so six ids in one line would pass the
            // comparison above. Counting lines settles the height: each newline ends a row, and a
            // last row without one adds 1.
            QCOMPARE(text.count('\n') + (text.endsWith('\n') ? 0 : 1), expected.height);
        }
    }

    // Tiled's rendering of a map, pixel by pixel.
    QImage rasterized(const QString& rasterizer, const QString& map, const QString& out)
    {
        // A failed run is only logged. If no picture was written, the QImage is null and keeps
        // size 0 x 0 through the conversion, so the size comparison that the callers make first is
        // what fails the test.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), tiledHome.path());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Smoothing would blend neighbouring pixels, and the callers decide dark or light for
        // single pixels.
        process.start(rasterizer, {QStringLiteral("--no-smoothing"), map, out});
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            qWarning().noquote() << process.readAll();
        // One fixed format with an alpha channel, whatever the PNG was saved as, so callers can
        // read colour and alpha in the same way.
        return QImage(out).convertToFormat(QImage::Format_ARGB32);
    }

  private slots:
    // Leaves the path empty when the program is not on the search path, which is what the tests
    // that need it look at before they skip.
    void initTestCase() { tiledProgram = QStandardPaths::findExecutable(QStringLiteral("tiled")); }

    void gidsCarryIndexAndFlips_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("flips");
        QTest::addColumn<int>("firstgid");
        QTest::addColumn<quint32>("gid");

        // A gid is index + firstgid with the flips in the top three bits: left-right 0x80000000,
        // top-bottom 0x40000000, transposed 0x20000000. Gid 0 is kept for the empty cell, which is
        // why the first tile gives 1.
        QTest::newRow("first tile") << 0 << 0 << 1 << 1u;
        QTest::newRow("empty cell") << -1 << 0 << 1 << 0u;
        QTest::newRow("left-right") << 2 << 1 << 1 << 0x80000003u;
        QTest::newRow("top-bottom") << 0 << 2 << 1 << 0x40000001u;
        QTest::newRow("transposed") << 4 << 4 << 1 << 0x20000005u;
        // 5 + 3 = 8 shows that firstgid is added and not assumed to be 1, and flips 7 set the
        // three flags together, 0xe0000000.
        QTest::newRow("all, later firstgid") << 5 << 7 << 3 << 0xe0000008u;
        // 65534 + 1 = 65535 fills the low 16 bits, 0xffff, and flips 3 add 0xc0000000 without
        // touching them.
        QTest::newRow("largest two-byte index") << 65534 << 3 << 1 << 0xc000ffffu;
    }

    void gidsCarryIndexAndFlips()
    {
        QFETCH(int, index);
        QFETCH(int, flips);
        QFETCH(int, firstgid);
        QFETCH(quint32, gid);

        // The row is used in both directions: index and flips are joined into the gid here, and
        // the same gid is split again below.
        QCOMPARE(tiled_gid(index, (unsigned char)flips, firstgid), gid);

        TileLayer layer;
        layer.gids = {gid};
        TileMap map;
        map.tileset.firstgid = firstgid;
        // Large enough that the biggest index of the table, 65534, is still the last tile of the
        // tileset. With fewer tiles split_gids would report the cell instead of accepting it.
        map.tileset.tileCount = 65535;
        // -1 is the answer when the ids are all in range; otherwise split_gids returns the
        // position of the first cell that is not.
        QCOMPARE(split_gids(&layer, map), qint64(-1));
        QCOMPARE(layer.indices, std::vector<int>{index});
        // A flip byte exists for the empty cell too, and it is 0.
        QCOMPARE(int(layer.flips[0]), index < 0 ? 0 : flips);
    }

    void idsOutsideTheTilesetAreFound()
    {
        // The tileset below covers ids 4 to 6. 0 is an empty cell and passes, 4 and 6 are the two
        // ends, and 0x80000007 is id 7 once its flip flag is taken off, so cell 3 is the first one
        // out of range. Cell 4 is wrong as well but comes later.
        TileLayer layer;
        layer.gids = {0, 4, 6, 0x80000007u, 3};
        TileMap map;
        map.tileset.firstgid = 4;
        map.tileset.tileCount = 3;
        QCOMPARE(split_gids(&layer, map), qint64(3));
        // Here the fault is at the other end: 3 lies below firstgid, where a check of the upper
        // bound alone would let it through.
        layer.gids = {0, 5, 3};
        QCOMPARE(split_gids(&layer, map), qint64(2));
    }

    void borderLayoutsMatchTiledMarginAndSpacing_data()
    {
        QTest::addColumn<BorderKind>("borders");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<QSize>("picture");

        // Both sides are larger than a whole number of elements: 20 holds two columns of 8 with 4
        // pixels over, and 12 holds one row with 4 over.
        QTest::newRow("no borders, right part ignored") << NoBorders << 0 << 0 << QSize(20, 12);
        // 8 + 1 + 8 = 17: a separating line stands only between elements, so there is none at the
        // edges and the margin is 0.
        QTest::newRow("separation") << Separation << 0 << 1 << QSize(17, 8);
        QTest::newRow("separation, one element") << Separation << 0 << 1 << QSize(8, 8);
        QTest::newRow("full borders") << FullBorders << 1 << 1 << QSize(19, 10);
        // A line before each element and one after the last: 1 + 3 * 9 = 28 wide and 1 + 2 * 9 =
        // 19 high.
        QTest::newRow("full borders, three by two") << FullBorders << 1 << 1 << QSize(28, 19);
        QTest::newRow("full borders, closing line missing")
            << FullBorders << 1 << 1 << QSize(9, 10);
    }

    // Tiled counts tiles from the margin and spacing as the Set page cuts the layout.
    void borderLayoutsMatchTiledMarginAndSpacing()
    {
        QFETCH(BorderKind, borders);
        QFETCH(int, margin);
        QFETCH(int, spacing);
        QFETCH(QSize, picture);

        int m = -1;
        int s = -1;
        // The kind is turned into margin and spacing and back again, so the two functions are held
        // to be inverses for each layout of the table.
        border_spacing(borders, &m, &s);
        QCOMPARE(m, margin);
        QCOMPARE(s, spacing);
        BorderKind back = NoBorders;
        QVERIFY(border_kind(margin, spacing, &back));
        QCOMPARE(back, borders);

        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::white);
        OwnedRecord<Set> ml;
        OwnedRecord<Set> variant;
        const int result = encode_set(image, 8, 8, borders, &ml, &variant);
        const int columns = tileset_columns_for(picture.width(), 8, margin, spacing);
        const int rows = tileset_columns_for(picture.height(), 8, margin, spacing);
        // A picture too small for one element makes encode_set return something other than 0,
        // which counts as no tiles here. That way a refused picture can still agree with columns *
        // rows being 0.
        QCOMPARE(result == 0 ? ml.count : 0, columns * rows);
    }

    void otherMarginsHaveNoBorderLayout()
    {
        // Starts from a kind that is not the zero default, so the last check can tell that a
        // refused pair leaves the caller's value as it was.
        BorderKind borders = Separation;
        QVERIFY(!border_kind(1, 0, &borders));
        QVERIFY(!border_kind(2, 2, &borders));
        QCOMPARE(borders, Separation);
    }

    void tilesetPictureCutsBackIntoElements_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<BorderKind>("borders");
        QTest::addColumn<int>("columns");

        // Each size is tried under all three layouts. The number of the layout goes into the row
        // name because the names would otherwise repeat.
        for (BorderKind borders : {NoBorders, Separation, FullBorders}) {
            const QByteArray layout = QByteArray::number(int(borders));
            QTest::newRow("one element " + layout) << 1 << 8 << 8 << borders << 1;
            QTest::newRow("one row of 3, 5 x 7 " + layout) << 3 << 5 << 7 << borders << 3;
            QTest::newRow("24 as two rows of 12, 12 x 3 " + layout)
                << 24 << 12 << 3 << borders << 12;
            // 17 elements in 16 columns need a second row with 15 places left over; those must
            // come back as blank elements.
            QTest::newRow("17, last row filled up, 9 x 9 " + layout)
                << 17 << 9 << 9 << borders << 16;
            // The smallest element: one pixel in a byte of its own, with seven unused bits.
            QTest::newRow("1 x 1 elements " + layout) << 40 << 1 << 1 << borders << 10;
        }
    }

    void tilesetPictureCutsBackIntoElements()
    {
        QFETCH(int, count);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(BorderKind, borders);
        QFETCH(int, columns);

        QCOMPARE(tileset_picture_columns(count), columns);
        // Rows start on a byte boundary, so a width is rounded up to whole bytes: 9 pixels take 2
        // bytes, and a 9 x 9 element 18.
        const int size = height * ((width + 7) / 8);
        // The seed depends on the size alone, so a row draws the same elements on every run and
        // under each of the three layouts.
        QRandomGenerator random(uint(count * 131 + width * 7 + height));
        std::vector<QByteArray> elements;
        std::vector<const unsigned char*> pointers;
        for (int i = 0; i < count; ++i) {
            QByteArray bytes(size, '\0');
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // Only bits inside the width are set. The unused bits at the end of a row stay
                    // 0, which the byte comparison at the end relies on.
                    if (random.bounded(2))
                        bytes.data()[y * ((width + 7) / 8) + x / 8] |= char(0x80 >> (x % 8));
                }
            }
            elements.push_back(bytes);
        }
        // The pointers lead into the byte arrays in elements, which therefore have to stay
        // unchanged as long as the pointers are in use.
        for (const QByteArray& bytes : elements)
            pointers.push_back(reinterpret_cast<const unsigned char*>(bytes.constData()));

        const QImage picture = tileset_picture(pointers.data(), count, width, height, borders);
        // Rounded up: (17 + 16 - 1) / 16 = 2 rows for 17 elements in 16 columns.
        const int rows = (count + columns - 1) / columns;
        int margin = 0;
        int spacing = 0;
        border_spacing(borders, &margin, &spacing);
        // The spacing goes between elements only, so one is taken off again after the last. With
        // full borders, 16 columns of 9 pixels give 2 + 16 * 10 - 1 = 161.
        QCOMPARE(picture.width(), 2 * margin + columns * (width + spacing) - spacing);
        QCOMPARE(picture.height(), 2 * margin + rows * (height + spacing) - spacing);

        // Through a PNG file, as the picture is handed on.
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        // Cutting starts from the decoded PNG and not from the picture in memory, so the pixel
        // format that the file brings back is covered too.
        const QImage loaded = QImage::fromData(png, "PNG");
        QCOMPARE(loaded.size(), picture.size());

        OwnedRecord<Set> ml;
        OwnedRecord<Set> variant;
        QCOMPARE(encode_set(loaded, width, height, borders, &ml, &variant), 0);
        // The cutter cannot know which places were left over, so it returns full rows: 32 elements
        // for 17.
        QCOMPARE(ml.count, columns * rows);
        QCOMPARE(ml.size, size);
        // picture_tileset works out its numbers from the count and sizes alone, without looking at
        // a picture, so they are checked against the real one. The image name only has to be some
        // text.
        const Tileset tileset =
            picture_tileset(QStringLiteral("t.png"), count, width, height, borders);
        QCOMPARE(tileset.imageWidth, picture.width());
        QCOMPARE(tileset.imageHeight, picture.height());
        QCOMPARE(tileset.columns, columns);
        // The tile count includes the blank places of the last row. If it did not, the ids of the
        // tileset and the elements cut from the picture would disagree.
        QCOMPARE(tileset.tileCount, ml.count);
        QCOMPARE(tileset.margin, margin);
        QCOMPARE(tileset.spacing, spacing);
        QCOMPARE(tileset_columns_for(picture.width(), width, margin, spacing), columns);
        for (int i = 0; i < ml.count; ++i) {
            const QByteArray cut(reinterpret_cast<const char*>(ml.elements[i]), size);
            // The elements come back in their old order and bit for bit; those past the original
            // count are blank, with every byte 0.
            QCOMPARE(cut, i < count ? elements[size_t(i)] : QByteArray(size, '\0'));
        }
    }

    void tilesetPictureRefusesNothingToDraw()
    {
        // The pointer is a valid one, so the refusals below come from the count of 0, the width of
        // 0 and the empty set.
        const unsigned char* one[1] = {sampleElements[0]};
        QVERIFY(tileset_picture(one, 0, 8, 6, NoBorders).isNull());
        QVERIFY(tileset_picture(one, 1, 0, 6, NoBorders).isNull());
        QVERIFY(tileset_picture(Set{}, FullBorders).isNull());
    }

    void tiledTilesetsCutByMarginAndSpacing_data()
    {
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<QImage::Format>("format");

        // The first four rows use pairs that border_spacing gives for none of the three layouts,
        // the last three the pairs of those layouts. The formats vary in bit depth because
        // encode_tiled_set has to read indexed and one-bit pictures as well as full colour.
        QTest::newRow("margin 2, spacing 3") << 2 << 3 << QImage::Format_RGB32;
        QTest::newRow("margin 1, spacing 0, one bit") << 1 << 0 << QImage::Format_Mono;
        QTest::newRow("margin 0, spacing 2, indexed") << 0 << 2 << QImage::Format_Indexed8;
        QTest::newRow("margin 3, spacing 1, alpha") << 3 << 1 << QImage::Format_ARGB32;
        QTest::newRow("no borders") << 0 << 0 << QImage::Format_RGB32;
        QTest::newRow("separation, one bit") << 0 << 1 << QImage::Format_Mono;
        QTest::newRow("full borders, indexed") << 1 << 1 << QImage::Format_Indexed8;
    }

    void tiledTilesetsCutByMarginAndSpacing()
    {
        QFETCH(int, margin);
        QFETCH(int, spacing);
        QFETCH(QImage::Format, format);

        std::vector<QByteArray> elements;
        // The picture holds pure black and white only, so threshold dithering maps each pixel to
        // its own colour. A diffusing dither is made to spread errors and is not wanted where
        // pixels are compared exactly.
        const QImage picture =
            gridPicture(margin, spacing, &elements).convertToFormat(format, Qt::ThresholdDither);
        // Only tile size, margin and spacing are set. The number of tiles has to come from the
        // picture itself, and the two spare pixels at its edges must not add one.
        Tileset tileset;
        tileset.tileWidth = 7;
        tileset.tileHeight = 5;
        tileset.margin = margin;
        tileset.spacing = spacing;
        OwnedRecord<Set> ml;
        OwnedRecord<Set> variant;
        QCOMPARE(encode_tiled_set(picture, tileset, &ml, &variant), 0);
        QCOMPARE(ml.count, int(elements.size()));
        QCOMPARE(variant.count, ml.count);
        for (int i = 0; i < ml.count; ++i)
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(ml.elements[i]), ml.size),
                     elements[size_t(i)]);
    }

    void tiledTilesetsCountOnlyWholeTiles()
    {
        QImage picture(10, 10, QImage::Format_RGB32);
        picture.fill(Qt::white);
        Tileset tileset;
        tileset.tileWidth = 4;
        tileset.tileHeight = 4;
        tileset.margin = 4;
        tileset.spacing = 2;
        OwnedRecord<Set> ml;
        OwnedRecord<Set> variant;
        // The margin counts on both sides: 4 + 4 + 4 = 12 does not fit into 10 pixels, so there is
        // no tile and the result is 1.
        QCOMPARE(encode_tiled_set(picture, tileset, &ml, &variant), 1);
        QCOMPARE(ml.count, 0);
        tileset.margin = 3;
        // 3 + 4 + 3 = 10 fits exactly, which gives the one tile.
        QCOMPARE(encode_tiled_set(picture, tileset, &ml, &variant), 0);
        QCOMPARE(ml.count, 1);
        // The records own the set of the successful call, so it is released before they are filled
        // again.
        release(&ml);
        release(&variant);
        // Spacing from a file may be any number; only the first tile then fits.
        tileset.margin = 0;
        // The largest int. Adding the tile size of 4 to it no longer fits an int, so the step from
        // tile to tile has to be worked out without that overflow.
        tileset.spacing = 2147483647;
        QCOMPARE(encode_tiled_set(picture, tileset, &ml, &variant), 0);
        QCOMPARE(ml.count, 1);
    }

    // Tiled's renderer takes tile i from the same pixels as encode_tiled_set.
    void tiledCutsTilesetsAsBitloomDoes()
    {
        if (tiledProgram.isEmpty())
            QSKIP(noTiled);
        const QString rasterizer = QStandardPaths::findExecutable(QStringLiteral("tmxrasterizer"));
        if (rasterizer.isEmpty())
            QSKIP("tmxrasterizer (Debian package tiled) is not installed");

        QTemporaryDir dir;
        std::vector<QByteArray> elements;
        // Margin and spacing differ from each other and from 0, so swapping or leaving out one of
        // them moves the cut into the noise.
        const QImage picture = gridPicture(2, 3, &elements);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("grid.png"))));
        TileMap map;
        map.width = 3;
        map.height = 2;
        map.tileWidth = 7;
        map.tileHeight = 5;
        map.tileset.name = "grid";
        map.tileset.image = dir.filePath(QStringLiteral("grid.png")).toStdString();
        map.tileset.imageWidth = picture.width();
        map.tileset.imageHeight = picture.height();
        map.tileset.tileWidth = 7;
        map.tileset.tileHeight = 5;
        map.tileset.margin = 2;
        map.tileset.spacing = 3;
        map.tileset.columns = 3;
        map.tileset.tileCount = 6;
        TileLayer layer;
        layer.name = "all";
        // The order differs from that of the picture: the first cell shows tile 5 and the fourth
        // tile 0. A picture that merely repeats the tileset would not pass.
        layer.indices = {5, 4, 3, 0, 1, 2};
        join_gids(&layer, 1);
        map.layers = {layer};
        const QString tmx = dir.filePath(QStringLiteral("grid.tmx"));
        QString error;
        QVERIFY2(write_tiled_map(map, tmx, dir.filePath(QStringLiteral("grid.tsx")), &error),
                 qPrintable(error));
        const QImage rendered = rasterized(rasterizer, tmx, dir.filePath(QStringLiteral("r.png")));
        // 3 * 7 by 2 * 5: the map has no margin or spacing, those belong to the tileset picture
        // alone.
        QCOMPARE(rendered.size(), QSize(21, 10));

        OwnedRecord<Set> ml;
        OwnedRecord<Set> variant;
        QCOMPARE(encode_tiled_set(picture, map.tileset, &ml, &variant), 0);
        for (int cell = 0; cell < 6; ++cell) {
            // Cell and tile are not the same number here, so the expected bits are looked up
            // through the layer's index.
            const unsigned char* element = ml.elements[layer.indices[size_t(cell)]];
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 7; ++x) {
                    const QRgb pixel = rendered.pixel((cell % 3) * 7 + x, (cell / 3) * 5 + y);
                    // The three channels add up to at most 765, and 383 is half of that rounded
                    // up, so a pixel is dark when its mean is about 127 or less.
                    const bool dark = qRed(pixel) + qGreen(pixel) + qBlue(pixel) <= 383;
                    QCOMPARE(dark, bool(element[y] & (0x80 >> x)));
                }
            }
        }
    }

    void writtenMapReadsBack_data()
    {
        QTest::addColumn<BorderKind>("borders");
        QTest::addColumn<QString>("tmx");
        QTest::addColumn<QString>("tsx");
        QTest::addColumn<QString>("picture");

        // The rows differ in how the three files lie to each other. The references in the files
        // depend on it: level.tmx beside level.tsx needs only a name, while maps/level.tmx has to
        // climb a folder to reach sets/level.tsx.
        QTest::newRow("side by side") << NoBorders << "level.tmx"
                                      << "level.tsx"
                                      << "tiles.png";
        QTest::newRow("separation, own folders") << Separation << "maps/level.tmx"
                                                 << "sets/level.tsx"
                                                 << "art/tiles.png";
        // The ampersand in the tileset's file name has to be escaped in the XML attribute, and the
        // spaces have to survive.
        QTest::newRow("full borders, names with spaces") << FullBorders << "my maps/level one.tmx"
                                                         << "my maps/sets/a & b.tsx"
                                                         << "pictures/tiles 1.png";
    }

    void writtenMapReadsBack()
    {
        QFETCH(BorderKind, borders);
        QFETCH(QString, tmx);
        QFETCH(QString, tsx);
        QFETCH(QString, picture);

        QTemporaryDir dir;
        const TileMap map = sampleMap(dir.filePath(picture), borders);
        // write_tiled_map does not create folders, as failedWriteChangesNoFile shows, so both are
        // made first. sampleMap has already made the one for the picture.
        QDir().mkpath(QFileInfo(dir.filePath(tmx)).absolutePath());
        QDir().mkpath(QFileInfo(dir.filePath(tsx)).absolutePath());
        QString error;
        QVERIFY2(write_tiled_map(map, dir.filePath(tmx), dir.filePath(tsx), &error),
                 qPrintable(error));

        TileMap back;
        QVERIFY2(read_tiled_map(dir.filePath(tmx), &back, &error), qPrintable(error));
        compareMaps(back, map);
        // compareMaps returns to this point even when it failed, so the two files can be logged
        // before the temporary folder is removed.
        if (QTest::currentTestFailed())
            qWarning().noquote() << readFile(dir.filePath(tmx)) << readFile(dir.filePath(tsx));
    }

    void writtenTmxIsOrthogonalCsvWithExternalTileset()
    {
        QTemporaryDir dir;
        const TileMap map = sampleMap(dir.filePath(QStringLiteral("tiles.png")), FullBorders);
        // Works on the text alone, without a file; the tileset name is passed in and appears as
        // given in the source attribute.
        const QByteArray tmx = tmx_text(map, QStringLiteral("tiles.tsx"));
        QVERIFY(tmx.contains("orientation=\"orthogonal\""));
        QVERIFY(tmx.contains("tilewidth=\"8\" tileheight=\"6\""));
        QVERIFY(tmx.contains("<tileset firstgid=\"1\" source=\"tiles.tsx\"/>"));
        // The cells of the layer "ground": 2147483651 is gid 3 with left-right, 1610612738 gid 2
        // with top-bottom and transposed (0x60000002), 3758096385 gid 1 with the three flags
        // (0xe0000001), and 536870915 gid 3 transposed (0x20000003). The exact line breaks, one
        // row to a line, are part of the check.
        QVERIFY(tmx.contains("<data encoding=\"csv\">\n1,2147483651,0,\n1610612738,3758096385,"
                             "536870915\n</data>"));
        const QByteArray tsx = tsx_text(map.tileset, QStringLiteral("tiles.png"));
        QVERIFY(tsx.contains("spacing=\"1\" margin=\"1\" tilecount=\"3\" columns=\"3\""));
        // Three 8 x 6 elements with full borders: 2 + 3 * 9 - 1 = 28 wide and 2 + 7 - 1 = 8 high.
        QVERIFY(tsx.contains("<image source=\"tiles.png\" width=\"28\" height=\"8\"/>"));
        QVERIFY2(tsx.contains("<property name=\"note\" value=\"a &amp; &lt;b&gt;\"/>"),
                 tsx.constData());
    }

    void failedWriteChangesNoFile()
    {
        QTemporaryDir dir;
        const TileMap map = sampleMap(dir.filePath(QStringLiteral("tiles.png")), NoBorders);
        const QString tsx = dir.filePath(QStringLiteral("tiles.tsx"));
        // The tileset file can be written and the map cannot, as its folder is missing. A writer
        // that finished the tileset before it found out about the map would have replaced "old".
        writeFile(tsx, "old");
        QString error;
        const QString tmx = dir.filePath(QStringLiteral("no such folder/level.tmx"));
        QVERIFY(!write_tiled_map(map, tmx, tsx, &error));
        // The message has to name the file that could not be written.
        QVERIFY2(error.contains(QStringLiteral("level.tmx")), qPrintable(error));
        QCOMPARE(readFile(tsx), QByteArray("old"));
    }

    void tiledExportsBitloomIds_data()
    {
        QTest::addColumn<BorderKind>("borders");
        QTest::newRow("no borders") << NoBorders;
        QTest::newRow("separation") << Separation;
        QTest::newRow("full borders") << FullBorders;
    }

    // Tiled opens the map and tileset that Bitloom writes, and its CSV export names the
    // same tiles with the same flips.
    void tiledExportsBitloomIds()
    {
        if (tiledProgram.isEmpty())
            QSKIP(noTiled);
        QFETCH(BorderKind, borders);

        QTemporaryDir dir;
        // The picture, the tileset and the map lie in three folders, so Tiled must follow two
        // relative references, from map to tileset and from tileset to picture.
        TileMap map = sampleMap(dir.filePath(QStringLiteral("art/tiles.png")), borders);
        const QString tmx = dir.filePath(QStringLiteral("level.tmx"));
        QDir().mkpath(dir.filePath(QStringLiteral("sets")));
        QString error;
        QVERIFY2(write_tiled_map(map, tmx, dir.filePath(QStringLiteral("sets/tiles.tsx")), &error),
                 qPrintable(error));
        checkTiledCsv(tmx, map, dir.path());
        // A failure in the helper does not end this test, and after one the export below would
        // only add noise.
        if (QTest::currentTestFailed())
            return;

        // Tiled's own reading of the tileset: the same margin, spacing and tile count.
        const QString json = dir.filePath(QStringLiteral("tileset.json"));
        QString output;
        QVERIFY2(runTiled({QStringLiteral("--export-tileset"), QStringLiteral("json"),
                           dir.filePath(QStringLiteral("sets/tiles.tsx")), json},
                          &output),
                 qPrintable(output));
        const QJsonObject tileset = QJsonDocument::fromJson(readFile(json)).object();
        // The default of -1 makes a missing key fail. With the usual default of 0 it would pass
        // for the layouts whose margin or spacing is 0.
        QCOMPARE(tileset.value(QStringLiteral("margin")).toInt(-1), map.tileset.margin);
        QCOMPARE(tileset.value(QStringLiteral("spacing")).toInt(-1), map.tileset.spacing);
        QCOMPARE(tileset.value(QStringLiteral("tilecount")).toInt(-1), 3);
        QCOMPARE(tileset.value(QStringLiteral("columns")).toInt(-1), 3);
        // The JSON lies in the top folder, so the reference is relative to that and has no step
        // up, unlike one made from the sets folder.
        QCOMPARE(tileset.value(QStringLiteral("image")).toString(),
                 QStringLiteral("art/tiles.png"));
    }

    // Tiled's own renderer draws every flip byte as the cell it describes.
    void tiledDrawsFlipsAsBitloomDefinesThem()
    {
        if (tiledProgram.isEmpty())
            QSKIP(noTiled);
        const QString rasterizer = QStandardPaths::findExecutable(QStringLiteral("tmxrasterizer"));
        if (rasterizer.isEmpty())
            QSKIP("tmxrasterizer (Debian package tiled) is not installed");

        // An "F" with a dot, so that each of the eight orientations differs.
        const unsigned char letter[8] = {0x00, 0x7e, 0x40, 0x40, 0x7c, 0x40, 0x41, 0x40};
        const unsigned char* elements[1] = {letter};
        QTemporaryDir dir;
        const QImage picture = tileset_picture(elements, 1, 8, 8, Separation);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("letter.png"))));

        TileMap map;
        // One cell for each value of the flip byte, 0 to 7, side by side and all of the same
        // element.
        map.width = 8;
        map.height = 1;
        map.tileWidth = 8;
        map.tileHeight = 8;
        map.tileset =
            picture_tileset(dir.filePath(QStringLiteral("letter.png")), 1, 8, 8, Separation);
        TileLayer layer;
        layer.name = "flips";
        layer.indices.assign(8, 0);
        layer.flips = {0, 1, 2, 3, 4, 5, 6, 7};
        join_gids(&layer, 1);
        map.layers = {layer};
        const QString tmx = dir.filePath(QStringLiteral("flips.tmx"));
        QString error;
        QVERIFY2(write_tiled_map(map, tmx, dir.filePath(QStringLiteral("letter.tsx")), &error),
                 qPrintable(error));

        const QImage image =
            rasterized(rasterizer, tmx, dir.filePath(QStringLiteral("rendered.png")));
        // Also catches a renderer that failed, since its null picture has size 0 x 0.
        QCOMPARE(image.size(), QSize(64, 8));
        for (int flips = 0; flips < 8; ++flips) {
            const QImage expected = flippedCell(letter, (unsigned char)flips);
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    // The cell for a flip value starts at x = flips * 8, so 5 covers columns 40 to
                    // 47.
                    const QRgb pixel = image.pixel(flips * 8 + x, y);
                    // A fully transparent pixel can have black colour channels, so it counts as
                    // dark only when it is also mostly opaque.
                    const bool dark =
                        qAlpha(pixel) > 127 && qRed(pixel) + qGreen(pixel) + qBlue(pixel) <= 383;
                    // The expected cell holds pure black and white, so its red channel alone tells
                    // dark from light. The message names flip and pixel, as a bare failure in this
                    // loop would not say which one it was.
                    QVERIFY2(
                        dark == (qRed(expected.pixel(x, y)) == 0),
                        qPrintable(
                            QStringLiteral("flips %1, pixel %2, %3").arg(flips).arg(x).arg(y)));
                }
            }
        }
    }

    void mapsSavedByTiledReadBack_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("compression");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("embedded");

        // Five layer formats, each as TMX and JSON and with the tileset external or embedded, make
        // 20 rows. CSV comes with no compression.
        const QList<QPair<QString, QString>> encodings = {{"csv", ""},
                                                          {"base64", ""},
                                                          {"base64", "zlib"},
                                                          {"base64", "gzip"},
                                                          {"base64", "zstd"}};
        for (const auto& [encoding, compression] : encodings) {
            for (const QString format : {"tmx", "json"}) {
                for (bool embedded : {false, true}) {
                    const QString name =
                        QStringLiteral("%1%2 %3%4")
                            .arg(encoding, compression.isEmpty() ? "" : "+" + compression, format,
                                 embedded ? " embedded" : "");
                    QTest::newRow(qPrintable(name))
                        << encoding << compression << format << embedded;
                }
            }
        }
    }

    // Maps that Tiled itself saved, in each layer format, as TMX and JSON, with the tileset
    // external or embedded, read back as the map Bitloom wrote.
    void mapsSavedByTiledReadBack()
    {
        if (tiledProgram.isEmpty())
            QSKIP(noTiled);
        QFETCH(QString, encoding);
        QFETCH(QString, compression);
        QFETCH(QString, format);
        QFETCH(bool, embedded);

        QTemporaryDir dir;
        const TileMap map = sampleMap(dir.filePath(QStringLiteral("art/tiles.png")), Separation);
        const QString written = dir.filePath(QStringLiteral("written.tmx"));
        QString error;
        QVERIFY2(write_tiled_map(map, written, dir.filePath(QStringLiteral("tiles.tsx")), &error),
                 qPrintable(error));
        const QString input = dir.filePath(QStringLiteral("input.tmx"));
        // Bitloom writes CSV only, so the other formats are made here from its file, and Tiled is
        // given a map that already has the format it should save.
        const QByteArray text = reencoded(readFile(written), encoding, compression);
        QVERIFY(!text.isEmpty());
        writeFile(input, text);
        // Tiled reads the re-encoded layers as the ids Bitloom wrote.
        checkTiledCsv(input, map, dir.path());
        // If Tiled already misread the input, a comparison of what it saves would blame the wrong
        // side.
        if (QTest::currentTestFailed())
            return;

        // Saved in a folder of its own, so the references to tileset and picture have to be
        // rewritten. compareMaps then checks that the picture still resolves to the same absolute
        // path.
        const QString saved = dir.filePath(QStringLiteral("saved/level.") + format);
        QDir().mkpath(dir.filePath(QStringLiteral("saved")));
        QStringList arguments = {QStringLiteral("--export-map"), format, input, saved};
        // Position 1 is right behind --export-map and ahead of the format and the two paths, which
        // have to keep their order.
        if (embedded)
            arguments.insert(1, QStringLiteral("--embed-tilesets"));
        QString output;
        QVERIFY2(runTiled(arguments, &output), qPrintable(output));

        // The fixture is in the layer format the row names.
        const QByteArray fixture = readFile(saved);
        if (format == QLatin1String("tmx")) {
            QString attributes = QStringLiteral("encoding=\"%1\"").arg(encoding);
            if (!compression.isEmpty())
                attributes += QStringLiteral(" compression=\"%1\"").arg(compression);
            QVERIFY2(fixture.contains("<data " + attributes.toUtf8() + ">"), fixture.constData());
            // An external tileset leaves only a reference in the map, so an image element appears
            // in it just when the tileset is embedded.
            QCOMPARE(fixture.contains("<image "), embedded);
        } else {
            const QJsonObject root = QJsonDocument::fromJson(fixture).object();
            const QJsonObject layer =
                root.value(QStringLiteral("layers")).toArray().first().toObject();
            // In JSON the CSV format is a plain array of numbers, while the base64 formats are a
            // string. Without compression the key may be absent, and toString then gives an empty
            // string, which equals the one in the row.
            QCOMPARE(layer.value(QStringLiteral("data")).isArray(), encoding == "csv");
            QCOMPARE(layer.value(QStringLiteral("compression")).toString(), compression);
            const QJsonObject tileset =
                root.value(QStringLiteral("tilesets")).toArray().first().toObject();
            QCOMPARE(tileset.contains(QStringLiteral("image")), embedded);
        }

        TileMap back;
        QVERIFY2(read_tiled_map(saved, &back, &error), qPrintable(error));
        compareMaps(back, map);
    }

    void severalTilesetsShareOneIndexSpace_data()
    {
        QTest::addColumn<QString>("saver"); // "" for the map as written, else Tiled's format
        QTest::addColumn<bool>("listedBackwards");
        QTest::newRow("as written") << "" << false;
        QTest::newRow("as written, listed backwards") << "" << true;
        // Tiled numbers the tilesets anew in the order they are listed, so it saves them in
        // firstgid order.
        QTest::newRow("saved by Tiled as TMX") << "tmx" << false;
        QTest::newRow("saved by Tiled as JSON") << "json" << false;
    }

    // Two tilesets, an embedded and an external one: their elements follow each other in
    // firstgid order, and their classes and tile objects with them.
    void severalTilesetsShareOneIndexSpace()
    {
        QFETCH(QString, saver);
        QFETCH(bool, listedBackwards);
        QTemporaryDir dir;
        QImage three(24, 6, QImage::Format_Mono);
        three.fill(0);
        QVERIFY(three.save(dir.filePath(QStringLiteral("three.png"))));
        // The left 16 columns of the same picture, which makes two tiles of 8 x 6.
        QVERIFY(three.copy(0, 0, 16, 6).save(dir.filePath(QStringLiteral("two.png"))));
        writeFile(dir.filePath(QStringLiteral("two.tsx")),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tileset version=\"1.8\" "
                  "name=\"two\" tilewidth=\"8\" tileheight=\"6\" tilecount=\"2\" "
                  "columns=\"2\">\n <image source=\"two.png\" width=\"16\" height=\"6\"/>\n"
                  " <tile id=\"1\" type=\"door\"/>\n</tileset>\n");
        QString path = QStringLiteral("level.tmx");
        // Takes ids 1 to 3, so the external tileset, which starts at 4 and has two tiles, takes 4
        // and 5. Each gives a class to its last tile, to show that the classes stay with their
        // tileset.
        const QByteArray threeTiles = " <tileset firstgid=\"1\" name=\"three\" tilewidth=\"8\" "
                                      "tileheight=\"6\" tilecount=\"3\" columns=\"3\">\n  <image "
                                      "source=\"three.png\" width=\"24\" height=\"6\"/>\n  <tile "
                                      "id=\"2\" type=\"wall\"/>\n </tileset>\n";
        const QByteArray twoTiles = " <tileset firstgid=\"4\" source=\"two.tsx\"/>\n";
        // The cells mix both tilesets, an empty cell and a flip: 2147483653 is 0x80000005, id 5
        // flipped left-right. The tile object uses gid 5 as well and names no type of its own.
        writeFile(dir.filePath(path),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" "
                  "orientation=\"orthogonal\" renderorder=\"right-down\" width=\"3\" "
                  "height=\"2\" tilewidth=\"8\" tileheight=\"6\" infinite=\"0\" "
                  "nextlayerid=\"3\" nextobjectid=\"2\">\n" +
                      (listedBackwards ? twoTiles + threeTiles : threeTiles + twoTiles) +
                      " <layer id=\"1\" name=\"ground\" "
                      "width=\"3\" height=\"2\">\n  <data encoding=\"csv\">\n1,4,0,\n"
                      "2147483653,3,2\n</data>\n </layer>\n <objectgroup id=\"2\" "
                      "name=\"doors\">\n  <object id=\"1\" name=\"d\" gid=\"5\" x=\"8\" "
                      "y=\"12\" width=\"8\" height=\"6\"/>\n </objectgroup>\n</map>\n");
        if (!saver.isEmpty()) {
            if (tiledProgram.isEmpty())
                QSKIP(noTiled);
            const QString saved = QStringLiteral("level.") + saver;
            QString output;
            QVERIFY2(runTiled({QStringLiteral("--export-map"), saver, dir.filePath(path),
                               dir.filePath(QStringLiteral("saved.") + saver)},
                              &output),
                     qPrintable(output));
            // From here on the test reads Tiled's file in place of its own. It lies in the same
            // folder, so the names of the pictures hold for both.
            path = QStringLiteral("saved.") + saver;
        }
        TileMap map;
        QString error;
        QVERIFY2(read_tiled_map(dir.filePath(path), &map, &error), qPrintable(error));
        // The tileset with the lowest firstgid comes first, also in the row where the map lists it
        // second.
        QCOMPARE(map.tileset.name, std::string("three"));
        QCOMPARE(map.tileset.firstIndex, 0);
        QCOMPARE(map.moreTilesets.size(), size_t(1));
        QCOMPARE(map.moreTilesets[0].name, std::string("two"));
        QCOMPARE(map.moreTilesets[0].firstgid, 4);
        // The first index of a tileset is the number of tiles before it, here the 3 of the other
        // one. Tile 1 of "two" is therefore index 3 + 1 = 4.
        QCOMPARE(map.moreTilesets[0].firstIndex, 3);
        QCOMPARE(tile_count(map), 5);
        // Ids 1, 4, 0, 5, 3 and 2 each become one less, and 0 becomes -1, because the two id
        // ranges touch without a gap.
        QCOMPARE(map.layers[0].indices, (std::vector<int>{0, 3, -1, 4, 2, 1}));
        QCOMPARE(map.layers[0].flips, (std::vector<unsigned char>{0, 0, 0, 1, 0, 0}));
        QCOMPARE(map.objectLayers.size(), size_t(1));
        QCOMPARE(map.objectLayers[0].objects[0].tile, 4);
        // The object takes its type from the class of its tile, number 1 of the external tileset.
        QCOMPARE(map.objectLayers[0].objects[0].type, std::string("door"));
        QCOMPARE(map.moreTilesets[0].classes.at(1), std::string("door"));
        QCOMPARE(map.tileset.classes.at(2), std::string("wall"));
        // What a build must watch: the map, the external tileset and both pictures.
        const auto file = [&dir](const char* name) {
            return QDir::cleanPath(dir.filePath(QLatin1String(name))).toStdString();
        };
        // The order is fixed: the map, then external tileset files, then pictures in the order of
        // their tilesets. The embedded tileset adds no file of its own apart from its picture.
        QCOMPARE(
            map_inputs(map, "map"),
            (std::vector<std::string>{"map", file("two.tsx"), file("three.png"), file("two.png")}));
    }

    // The set of several tilesets is each one's elements, one tileset after the other; memory
    // running out at any step leaves no set.
    void severalTilesetsMakeOneSet()
    {
        const unsigned char* elements[3] = {sampleElements[0], sampleElements[1],
                                            sampleElements[2]};
        const QImage first = tileset_picture(elements, 3, 8, 6, Separation);
        // Starts at the second sample, so this tileset repeats two elements of the first. Its
        // layout differs too, which shows that each picture is cut by its own margin and spacing.
        const QImage second = tileset_picture(elements + 1, 2, 8, 6, NoBorders);
        TileMap map;
        map.tileset = picture_tileset(QStringLiteral("first.png"), 3, 8, 6, Separation);
        map.moreTilesets = {picture_tileset(QStringLiteral("second.png"), 2, 8, 6, NoBorders)};
        // The first tileset holds ids 1 to 3, so 4 is the first id that does not overlap it.
        map.moreTilesets[0].firstgid = 4;
        const Tileset* a = nullptr;
        const Tileset* b = nullptr;
        // The tilesets have to be accepted as one ordered sequence before their sets can be
        // joined.
        QVERIFY(order_tilesets(&map, &a, &b));
        const QImageView firstView(first);
        const QImageView secondView(second);

        OwnedRecord<Set> ml, variant;
        // One picture for two tilesets is refused with 1, and the same records can then be used
        // for the complete call.
        QCOMPARE(encode_tiled_sets({&firstView}, map, &ml, &variant), 1);
        QCOMPARE(encode_tiled_sets({&firstView, &secondView}, map, &ml, &variant), 0);
        QCOMPARE(ml.count, 5);
        QCOMPARE(variant.count, 5);
        // The sample behind each element of the joined set: 0, 1, 2 from the first tileset, then
        // 1, 2 from the second. The repeated elements are kept and not merged, as merging would
        // shift the indices of the map.
        const int order[5] = {0, 1, 2, 1, 2};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(ml.elements[i]), ml.size),
                     QByteArray(reinterpret_cast<const char*>(sampleElements[order[i]]), 6));

        // Lets the first allocation fail, then the second, and so on, until a run succeeds because
        // n is beyond the last one. Every step that can run out of memory is thus tried once,
        // without knowing how many there are.
        for (long n = 1;; ++n) {
            // New records for each round, so that the null checks below see what this call left
            // behind and not something from an earlier one.
            OwnedRecord<Set> failedMl, failedVariant;
            allocation::failAt(n);
            const int code =
                encode_tiled_sets({&firstView, &secondView}, map, &failedMl, &failedVariant);
            // Switched off before anything else runs, so the injected failure cannot reach the
            // checks that follow.
            allocation::failAt(0);
            if (code == 0)
                break;
            QCOMPARE(code, -1);
            // After a failure neither record may hold a half-built set, even when the other had
            // been finished.
            QCOMPARE(failedMl.elements, nullptr);
            QCOMPARE(failedVariant.elements, nullptr);
        }
    }

    void jsonPropertiesReadAsText()
    {
        QTemporaryDir dir;
        // 24 x 6 pixels hold three tiles, so tile 2, which carries the properties, exists.
        QImage tiles(24, 6, QImage::Format_Mono);
        tiles.fill(0);
        QVERIFY(tiles.save(dir.filePath(QStringLiteral("tiles.png"))));
        writeFile(
            dir.filePath(QStringLiteral("level.json")),
            "{\"orientation\": \"orthogonal\", \"width\": 1, \"height\": 1, \"tilewidth\": 8, "
            "\"tileheight\": 6, \"tilesets\": [{\"firstgid\": 5, \"tilewidth\": 8, "
            "\"tileheight\": 6, \"image\": \"tiles.png\", \"tiles\": [{\"id\": 2, "
            "\"properties\": [{\"name\": \"solid\", \"type\": \"bool\", \"value\": true}, "
            "{\"name\": \"speed\", \"type\": \"float\", \"value\": 0.1}, {\"name\": "
            "\"hp\", \"type\": \"int\", \"value\": 300}, {\"name\": \"say\", \"type\": "
            "\"string\", \"value\": \"hi\"}]}]}], \"layers\": [{\"type\": \"tilelayer\", "
            "\"name\": \"g\", \"width\": 1, \"height\": 1, \"data\": [7]}]}");
        TileMap map;
        QString error;
        QVERIFY2(read_tiled_map(dir.filePath(QStringLiteral("level.json")), &map, &error),
                 qPrintable(error));
        // 7 - 5 = 2: the firstgid of 5 is taken off, and the id in the tile list is already
        // counted from 0.
        QCOMPARE(map.layers[0].indices, std::vector<int>{2});
        // JSON values have types, but properties are kept as strings, so each type needs a fixed
        // spelling: true as a word, 0.1 without the digits of its binary value, 300 without a
        // decimal point.
        const std::map<std::string, std::string> expected = {
            {"solid", "true"}, {"speed", "0.1"}, {"hp", "300"}, {"say", "hi"}};
        QVERIFY(map.tileset.properties[2] == expected);
    }

    void badMapsAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("tsx");
        QTest::addColumn<QStringList>("expected");

        // Line 1 the declaration, 2 the map, 3 the tileset, 4 the layer, 5 its data; the extra
        // element two lines after the data's last.
        const auto tmx =
            [](const QByteArray& data, const QByteArray& dataAttributes = "encoding=\"csv\"",
               const QByteArray& extra = "",
               const QByteArray& mapAttributes = "orientation=\"orthogonal\"",
               const QByteArray& tileset =
                   "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" "
                   "tileheight=\"6\"><image source=\"tiles.png\"/></tileset>") -> QByteArray {
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" " +
                   mapAttributes +
                   " width=\"3\" height=\"2\" tilewidth=\"8\" tileheight=\"6\">\n " + tileset +
                   "\n <layer id=\"1\" name=\"ground\" width=\"3\" height=\"2\">\n  <data " +
                   dataAttributes + ">" + data + "</data>\n </layer>\n" + extra + "\n</map>\n";
        };
        // The correct cells, for rows whose fault lies elsewhere. The ids below are the same six
        // cells as numbers, for the binary formats.
        const QByteArray csv = "\n1,2,0,\n3,1,1\n";
        const std::vector<quint32> ids = {1, 2, 0, 3, 1, 1};
        const QByteArray zlib = deflated(littleEndian(ids), false);
        const QByteArray gzip = deflated(littleEndian(ids), true);
        // Its image element is on the third line, which the rows with an external tileset expect
        // in the message together with the name of the .tsx.
        const QByteArray tsxMissingPicture =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tileset name=\"t\" tilewidth=\"8\" "
            "tileheight=\"6\">\n <image source=\"gone.png\" width=\"24\" height=\"6\"/>\n"
            "</tileset>\n";
        const QByteArray external = "<tileset firstgid=\"1\" source=\"tiles.tsx\"/>";
        // An empty text means that the test writes no tiles.tsx.
        const QByteArray none;

        QTest::newRow("letter in CSV") << "level.tmx" << tmx("\n1,2,0,\n3,x,1\n") << none
                                       << QStringList{"level.tmx:7:", "CSV", "'x'"};
        QTest::newRow("empty CSV id")
            << "level.tmx" << tmx("1,,0,3,1,1") << none << QStringList{"level.tmx:5:", "empty id"};
        // That cells are missing is known only at the end, so the message points to the data
        // element and not to a row. A surplus id, as in the next row, is reported on the line
        // where it stands.
        QTest::newRow("CSV short of cells") << "level.tmx" << tmx("\n1,2,0,\n3,1\n") << none
                                            << QStringList{"level.tmx:5:", "5 ids", "6 cells"};
        QTest::newRow("CSV beyond cells") << "level.tmx" << tmx("\n1,2,0,\n3,1,1,\n1\n") << none
                                          << QStringList{"level.tmx:8:", "more than the 6 cells"};
        // 4294967296 is 2 to the power of 32, the first number that no longer fits; cut to 32 bits
        // it would become 0 and pass as an empty cell.
        QTest::newRow("CSV id over 32 bits") << "level.tmx" << tmx("\n1,2,0,\n3,1,4294967296\n")
                                             << none << QStringList{"level.tmx:7:", "'4294967296'"};
        QTest::newRow("bad base64") << "level.tmx" << tmx("AQAAAA@@", "encoding=\"base64\"") << none
                                    << QStringList{"level.tmx:5:", "not valid base64"};
        // Five ids of 4 bytes are 20 bytes, and six cells need 24.
        QTest::newRow("base64 short of cells")
            << "level.tmx" << tmx(littleEndian({1, 2, 0, 3, 1}).toBase64(), "encoding=\"base64\"")
            << none << QStringList{"level.tmx:5:", "20 bytes", "24"};
        QTest::newRow("truncated zlib") << "level.tmx"
                                        << tmx(zlib.left(zlib.size() - 6).toBase64(),
                                               "encoding=\"base64\" compression=\"zlib\"")
                                        << none << QStringList{"level.tmx:5:", "truncated"};
        // The compressed data is complete and only half of the 4-byte checksum after it is
        // missing, so the right number of cells comes out. It must still count as truncated.
        QTest::newRow("zlib without its checksum")
            << "level.tmx"
            << tmx(zlib.left(zlib.size() - 2).toBase64(),
                   "encoding=\"base64\" compression=\"zlib\"")
            << none << QStringList{"level.tmx:5:", "truncated"};
        // A gzip stream ends in 8 bytes of checksum and length, so cutting 10 also takes the last
        // two bytes of the compressed data.
        QTest::newRow("truncated gzip") << "level.tmx"
                                        << tmx(gzip.left(gzip.size() - 10).toBase64(),
                                               "encoding=\"base64\" compression=\"gzip\"")
                                        << none << QStringList{"level.tmx:5:", "truncated"};
        // Seven ids for six cells: the surplus has to be noticed while unpacking and not be cut
        // off silently.
        QTest::newRow("zlib beyond cells")
            << "level.tmx"
            << tmx(deflated(littleEndian({1, 2, 0, 3, 1, 1, 1}), false).toBase64(),
                   "encoding=\"base64\" compression=\"zlib\"")
            << none << QStringList{"level.tmx:5:", "more than the cells"};
        QTest::newRow("gzip short of cells") << "level.tmx"
                                             << tmx(deflated(littleEndian({1, 2}), true).toBase64(),
                                                    "encoding=\"base64\" compression=\"gzip\"")
                                             << none << QStringList{"level.tmx:5:", "8 bytes"};
        // The two formats wrap the same kind of data in different headers, so the named one has to
        // be enforced.
        QTest::newRow("zlib data called gzip")
            << "level.tmx" << tmx(zlib.toBase64(), "encoding=\"base64\" compression=\"gzip\"")
            << none << QStringList{"level.tmx:5:", "corrupt"};
        const QByteArray zstd = zstdCompressed(littleEndian(ids));
        // Column 3 is where the data element starts, after its indent of two spaces.
        QTest::newRow("truncated zstd")
            << "level.tmx"
            << tmx(zstd.left(zstd.size() - 3).toBase64(),
                   "encoding=\"base64\" compression=\"zstd\"")
            << none << QStringList{"level.tmx:5:3:", "layer 'ground'", "truncated"};
        QTest::newRow("corrupt zstd")
            << "level.tmx" << tmx(zlib.toBase64(), "encoding=\"base64\" compression=\"zstd\"")
            << none << QStringList{"level.tmx:5:3:", "layer 'ground'", "corrupt"};
        QTest::newRow("zstd beyond cells")
            << "level.tmx"
            << tmx(zstdCompressed(littleEndian({1, 2, 0, 3, 1, 1, 1})).toBase64(),
                   "encoding=\"base64\" compression=\"zstd\"")
            << none << QStringList{"level.tmx:5:", "more than the cells"};
        QTest::newRow("zstd short of cells") << "level.tmx"
                                             << tmx(zstdCompressed(littleEndian({1, 2})).toBase64(),
                                                    "encoding=\"base64\" compression=\"zstd\"")
                                             << none << QStringList{"level.tmx:5:", "8 bytes"};
        QTest::newRow("lzma") << "level.tmx"
                              << tmx("AAAA", "encoding=\"base64\" compression=\"lzma\"") << none
                              << QStringList{"level.tmx:5:3:", "lzma-compressed layers"};
        QTest::newRow("XML tile elements") << "level.tmx" << tmx("<tile gid=\"1\"/>", "") << none
                                           << QStringList{"level.tmx:5:", "XML tile elements"};
        // The 24 pixel wide picture has three tiles, hence ids 1 to 3. The 4 is cell 4 of a map 3
        // wide, row 1 and column 1 when both are counted from 0.
        QTest::newRow("CSV id beyond tileset")
            << "level.tmx" << tmx("\n1,2,0,\n3,4,1\n") << none
            << QStringList{"level.tmx:7:", "tile id 4", "row 1, column 1", "ids 1 to 3"};
        // The message gives the id without its flip flag, 9 and not 2147483657, since that is the
        // number to look for in the tileset.
        QTest::newRow("flipped base64 id beyond tileset")
            << "level.tmx"
            << tmx(littleEndian({1, 2, 0, 3, 0x80000009u, 1}).toBase64(), "encoding=\"base64\"")
            << none << QStringList{"level.tmx:5:", "tile id 9", "row 1, column 1"};
        QTest::newRow("tile object beyond the tileset")
            << "level.tmx"
            << tmx(csv, "encoding=\"csv\"",
                   "<objectgroup id=\"2\" name=\"items\">\n  <object id=\"7\" name=\"coin\" "
                   "gid=\"9\" x=\"0\" y=\"8\" width=\"8\" height=\"6\"/>\n</objectgroup>")
            << none
            << QStringList{"level.tmx:11:", "object 7 'coin' of layer 'items'", "tile id 9",
                           "ids 1 to 3"};
        QTest::newRow("object template")
            << "level.tmx"
            << tmx(csv, "encoding=\"csv\"",
                   "<objectgroup id=\"2\" name=\"items\">\n  <object id=\"3\" "
                   "template=\"coin.tx\" x=\"0\" y=\"8\"/>\n</objectgroup>")
            << none << QStringList{"level.tmx:11:", "object 3", "templates are not read"};
        QTest::newRow("object position not a number")
            << "level.tmx"
            << tmx(csv, "encoding=\"csv\"",
                   "<objectgroup id=\"2\" name=\"items\">\n  <object id=\"4\" name=\"door\" "
                   "x=\"left\" y=\"8\"/>\n</objectgroup>")
            << none << QStringList{"level.tmx:11:", "object 4 'door'", "'x' is not a number"};
        QTest::newRow("LDtk project")
            << "level.ldtk" << QByteArray("{\"__header__\": {\"app\": \"LDtk\"}}") << none
            << QStringList{"level.ldtk: ", "LDtk maps are not read"};
        // The name says JSON, so the header inside the file has to give the format away.
        QTest::newRow("LDtk project called JSON")
            << "level.json"
            << QByteArray("{\n  \"__header__\": {\n    \"fileType\": \"LDtk Project JSON\",\n"
                          "    \"app\": \"LDtk\"\n  },\n  \"levels\": []\n}\n")
            << none << QStringList{"level.json: ", "LDtk maps are not read"};
        QTest::newRow("image layer")
            << "level.tmx" << tmx(csv, "encoding=\"csv\"", "<imagelayer id=\"2\"/>") << none
            << QStringList{"level.tmx:10:", "image layers are not supported"};
        const QByteArray tileset8x6 = "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" "
                                      "tileheight=\"6\"><image source=\"tiles.png\"/></tileset>";
        QTest::newRow("tilesets of two tile sizes")
            << "level.tmx"
            << tmx(csv, "encoding=\"csv\"", "", "orientation=\"orthogonal\"",
                   tileset8x6 + "\n <tileset firstgid=\"4\" name=\"small\" tilewidth=\"4\" "
                                "tileheight=\"6\"><image source=\"tiles.png\"/></tileset>")
            << none
            << QStringList{"level.tmx:4:2:", "'t' (8 x 6 tiles)", "'small' (4 x 6)", "one size"};
        // The first tileset states no tile count; its ids 1 to 3 follow from the three tiles in
        // the picture, and the second starting at 3 overlaps the last of them.
        QTest::newRow("tilesets of overlapping ids")
            << "level.tmx"
            << tmx(csv, "encoding=\"csv\"", "", "orientation=\"orthogonal\"",
                   tileset8x6 + "\n <tileset firstgid=\"3\" name=\"u\" tilewidth=\"8\" "
                                "tileheight=\"6\"><image source=\"tiles.png\"/></tileset>")
            << none << QStringList{"level.tmx:", "'t' (ids 1 to 3) reaches into", "'u' from 3"};
        QTest::newRow("tileset after the layers")
            << "level.tmx"
            << tmx(csv, "encoding=\"csv\"", "<tileset firstgid=\"4\" source=\"other.tsx\"/>")
            << none << QStringList{"level.tmx:10:1:", "a tileset after the layers"};
        QTest::newRow("infinite map")
            << "level.tmx"
            << tmx(csv, "encoding=\"csv\"", "", "orientation=\"orthogonal\" infinite=\"1\"") << none
            << QStringList{"level.tmx:2:", "infinite maps are not supported"};
        QTest::newRow("isometric map")
            << "level.tmx" << tmx(csv, "encoding=\"csv\"", "", "orientation=\"isometric\"") << none
            << QStringList{"level.tmx:2:", "isometric maps are not supported"};
        // The search text includes the start of tilewidth, so only the size of the map is replaced
        // and not the same attributes of the layer.
        QTest::newRow("map over the limit")
            << "level.tmx"
            << tmx(csv, "encoding=\"csv\"", "", "orientation=\"orthogonal\"")
                   .replace("width=\"3\" height=\"2\" tilewidth",
                            "width=\"5000\" height=\"5000\" tilewidth")
            << none << QStringList{"level.tmx:2:", "over the limit"};
        QTest::newRow("missing embedded picture")
            << "level.tmx"
            << tmx(csv, "encoding=\"csv\"", "", "orientation=\"orthogonal\"",
                   "<tileset firstgid=\"1\" tilewidth=\"8\" tileheight=\"6\"><image "
                   "source=\"gone.png\"/></tileset>")
            << none << QStringList{"level.tmx:3:", "tileset picture 'gone.png' does not exist"};
        // The fault is in the external file, so the message has to point there and not to the map
        // that refers to it.
        QTest::newRow("missing picture of .tsx")
            << "level.tmx"
            << tmx(csv, "encoding=\"csv\"", "", "orientation=\"orthogonal\"", external)
            << tsxMissingPicture
            << QStringList{"tiles.tsx:3:", "tileset picture 'gone.png' does not exist"};
        QTest::newRow("missing .tsx")
            << "level.tmx"
            << tmx(csv, "encoding=\"csv\"", "", "orientation=\"orthogonal\"",
                   "<tileset firstgid=\"1\" source=\"none.tsx\"/>")
            << none << QStringList{"level.tmx:3:", "tileset file 'none.tsx' does not exist"};
        QTest::newRow("broken XML") << "level.tmx" << tmx("1,2,0,3,1,1</layer>") << none
                                    << QStringList{"level.tmx:5:", "XML error"};

        const auto json = [](const QByteArray& layer, const QByteArray& top = "",
                             const QByteArray& tilesets =
                                 "{\"firstgid\": 1, \"tilewidth\": 8, \"tileheight\": 6, "
                                 "\"image\": \"tiles.png\"}") -> QByteArray {
            return "{\n\"orientation\": \"orthogonal\", \"width\": 3, \"height\": 2,\n"
                   "\"tilewidth\": 8, \"tileheight\": 6, " +
                   top + "\n\"tilesets\": [" + tilesets +
                   "],\n\"layers\": [{\"type\": \"tilelayer\", \"name\": \"ground\", "
                   "\"width\": 3, \"height\": 2, " +
                   layer + "}]}\n";
        };
        const QByteArray arrayData = "\"data\": [1, 2, 0, 3, 1, 1]";
        QTest::newRow("JSON syntax") << "level.json" << json(arrayData, "\"infinite\": false,,")
                                     << none << QStringList{"level.json:3:", "JSON error"};
        QTest::newRow("JSON image layer")
            << "level.json" << json(arrayData + "}, {\"type\": \"imagelayer\", \"image\": \"\"")
            << none << QStringList{"level.json:", "image layers are not supported"};
        QTest::newRow("JSON tile object beyond the tileset")
            << "level.json"
            << json(arrayData + "}, {\"type\": \"objectgroup\", \"name\": \"items\", "
                                "\"objects\": [{\"id\": 2, \"name\": \"gem\", \"gid\": 4}]")
            << none << QStringList{"level.json:", "object 2 'gem' of layer 'items'", "tile id 4"};
        QTest::newRow("JSON group layer")
            << "level.json" << json(arrayData + "}, {\"type\": \"group\", \"layers\": []") << none
            << QStringList{"level.json:", "group layers are not supported"};
        QTest::newRow("JSON tilesets of two tile sizes")
            << "level.json"
            << json(arrayData, "",
                    "{\"firstgid\": 1, \"name\": \"t\", \"tilewidth\": 8, \"tileheight\": 6, "
                    "\"image\": \"tiles.png\"}, {\"firstgid\": 4, \"name\": \"tall\", "
                    "\"tilewidth\": 8, \"tileheight\": 3, \"image\": \"tiles.png\"}")
            << none << QStringList{"level.json:", "'t' (8 x 6 tiles) and 'tall' (8 x 3)"};
        QTest::newRow("JSON infinite")
            << "level.json" << json(arrayData, "\"infinite\": true,") << none
            << QStringList{"level.json:", "infinite maps are not supported"};
        QTest::newRow("JSON hexagonal")
            << "level.json" << json(arrayData).replace("\"orthogonal\"", "\"hexagonal\"") << none
            << QStringList{"level.json:", "hexagonal maps are not supported"};
        // Cell 5 of a map 3 wide: row 1, column 2, counted from 0.
        QTest::newRow("JSON id beyond tileset")
            << "level.json" << json("\"data\": [1, 2, 0, 3, 1, 7]") << none
            << QStringList{"level.json:", "tile id 7", "row 1, column 2", "layer 'ground'"};
        // The string "1" looks like an id but is not a number, and it must not be converted
        // quietly.
        QTest::newRow("JSON id not a number")
            << "level.json" << json("\"data\": [1, 2, 0, 3, \"1\", 1]") << none
            << QStringList{"level.json:", "cell 4", "not a tile id"};
        QTest::newRow("JSON short of cells") << "level.json" << json("\"data\": [1, 2, 0]") << none
                                             << QStringList{"level.json:", "3 ids", "6 cells"};
        QTest::newRow("JSON bad base64")
            << "level.json" << json("\"encoding\": \"base64\", \"data\": \"AQ*A\"") << none
            << QStringList{"level.json:", "layer 'ground'", "not valid base64"};
        // Nine bytes are the 8 of the gzip trailer and one of the compressed data.
        QTest::newRow("JSON truncated gzip")
            << "level.json"
            << json("\"encoding\": \"base64\", \"compression\": \"gzip\", \"data\": \"" +
                    gzip.left(gzip.size() - 9).toBase64() + "\"")
            << none << QStringList{"level.json:", "truncated"};
        QTest::newRow("JSON missing picture")
            << "level.json"
            << json(arrayData, "",
                    "{\"firstgid\": 1, \"tilewidth\": 8, \"tileheight\": 6, \"image\": "
                    "\"gone.png\"}")
            << none << QStringList{"level.json:", "tileset picture 'gone.png' does not exist"};
        QTest::newRow("JSON missing picture of .tsx")
            << "level.json" << json(arrayData, "", "{\"firstgid\": 1, \"source\": \"tiles.tsx\"}")
            << tsxMissingPicture << QStringList{"tiles.tsx:3:", "'gone.png' does not exist"};
    }

    void badMapsAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, tsx);
        QFETCH(QStringList, expected);

        QTemporaryDir dir;
        // Three 8 x 6 tiles edge to edge.
        QImage tiles(24, 6, QImage::Format_Mono);
        tiles.fill(0);
        QVERIFY(tiles.save(dir.filePath(QStringLiteral("tiles.png"))));
        writeFile(dir.filePath(name), text);
        // Rows without a .tsx leave the file out, so a map that refers to one cannot find it by
        // accident.
        if (!tsx.isEmpty())
            writeFile(dir.filePath(QStringLiteral("tiles.tsx")), tsx);

        TileMap map;
        QString error;
        QVERIFY(!read_tiled_map(dir.filePath(name), &map, &error));
        // The message starts with the full path of the folder, so it can name the map or the
        // external tileset. The expected parts hold only the file name and are therefore searched
        // for anywhere in the text.
        QVERIFY2(error.startsWith(dir.path() + QLatin1Char('/')), qPrintable(error));
        // Position, cause and names are separate parts, so the wording between them may change
        // without touching the table.
        for (const QString& part : expected)
            QVERIFY2(error.contains(part), qPrintable(error + QStringLiteral(" lacks ") + part));
    }

    // The same texts without their fault read as maps, so each row above fails for its
    // own reason.
    void goodTemplatesRead_data()
    {
        // The texts are spelled out again because the templates of the table above are local to
        // that function; a change to one has to be made in the other as well.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("TMX")
            << "level.tmx"
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" "
                          "orientation=\"orthogonal\" width=\"3\" height=\"2\" tilewidth=\"8\" "
                          "tileheight=\"6\">\n <tileset firstgid=\"1\" name=\"t\" "
                          "tilewidth=\"8\" tileheight=\"6\"><image "
                          "source=\"tiles.png\"/></tileset>\n <layer id=\"1\" name=\"ground\" "
                          "width=\"3\" height=\"2\">\n  <data encoding=\"csv\">\n1,2,0,\n3,"
                          "1,1\n</data>\n </layer>\n\n</map>\n");
        QTest::newRow("JSON") << "level.json"
                              << QByteArray("{\n\"orientation\": \"orthogonal\", \"width\": 3, "
                                            "\"height\": 2,\n\"tilewidth\": 8, \"tileheight\": "
                                            "6, \n\"tilesets\": [{\"firstgid\": 1, "
                                            "\"tilewidth\": 8, \"tileheight\": 6, \"image\": "
                                            "\"tiles.png\"}],\n\"layers\": [{\"type\": "
                                            "\"tilelayer\", \"name\": \"ground\", \"width\": 3, "
                                            "\"height\": 2, \"data\": [1, 2, 0, 3, 1, 1]}]}\n");
    }

    void goodTemplatesRead()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        QImage tiles(24, 6, QImage::Format_Mono);
        tiles.fill(0);
        QVERIFY(tiles.save(dir.filePath(QStringLiteral("tiles.png"))));
        writeFile(dir.filePath(name), text);
        TileMap map;
        QString error;
        QVERIFY2(read_tiled_map(dir.filePath(name), &map, &error), qPrintable(error));
        QCOMPARE(map.layers.size(), size_t(1));
        QCOMPARE(map.layers[0].indices, (std::vector<int>{0, 1, -1, 2, 0, 0}));
        // Neither text states a tile count or columns, so both numbers come from the picture: 24 /
        // 8 = 3 in one row.
        QCOMPARE(map.tileset.tileCount, 3);
        QCOMPARE(map.tileset.columns, 3);
        // The relative name in the map comes back as a clean absolute path, based on the folder of
        // the map.
        QCOMPARE(QString::fromStdString(map.tileset.image),
                 QDir::cleanPath(dir.filePath(QStringLiteral("tiles.png"))));
    }
};

// The guiless main creates a core application only, which is enough for QImage and lets the tests
// run without a display. The .moc include after it is needed because the class with Q_OBJECT is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestTiled)
#include "tst_tiled.moc"
