/*
 * Checks the path from a Tiled map to C source at several depths: the names given to a map's
 * arrays, the declarations of objects and tile classes, single string literals, and whole levels
 * that gcc compiles and a small C program prints. Most cases build a TMX in memory, save it beside
 * a tiny tileset picture in a temporary directory and read it back into a TileMap, which the
 * naming and writing functions then take. Two tests also pass the map through an installed Tiled
 * and read its output in place of the original. Tables of rows feed most of the tests, and a row's
 * expected value often tells success from refusal too.
 */
#include "levelarrays.h"
#include "levelnames.h"
#include "leveltext.h"
#include "optionparser.h"
#include "qtpictures.h"
#include "tiledreader.h"
#include "tiledset.h"
#include "tilemap.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "ProgramRun.h"

namespace {

// The Qt Test macros return from this function alone when they fail. The failure is recorded
// against the running test, but the caller carries on with its next statement.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // QFile does not make missing directories, so the parent has to exist before the open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    // A short write counts as a failure too. The file is closed when it goes out of scope, so the
    // bytes are on disk for a reader or gcc run after the call.
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// One object of the fixture as the test writes it into a TMX and expects it back in C.
struct Fixture
{
    QByteArray element; // the <object> element, on one line
    // What the C program prints for it: x y width height name type tile tile_flips hp boss
    // speed say, strings with their bytes outside printable ASCII as \xHH.
    QByteArray printed;
};

// The objects of layer "spawns", each shape once, with typed, missing and awkward
// properties. Tile 1 has the class "solid", which a tile object without its own inherits.
const Fixture spawns[] = {
    {"<object id=\"1\" name=\"start\" type=\"spawn\" x=\"16\" y=\"24.4\" width=\"8\" "
     "height=\"15.6\"><properties><property name=\"hp\" type=\"int\" value=\"10\"/><property "
     "name=\"boss\" type=\"bool\" value=\"true\"/><property name=\"speed\" type=\"float\" "
     "value=\"1.5\"/><property name=\"say\" value=\"He said &quot;hi&quot;&#10;ok?\"/>"
     "</properties></object>",
     "16 24 8 16 start spawn -1 0 10 1 1.5 He said \"hi\"\\x0aok?"},
    {"<object id=\"2\" name=\"exit\" x=\"40.4\" y=\"7.6\"><point/><properties><property "
     "name=\"hp\" type=\"int\" value=\"-3\"/></properties></object>",
     "40 8 0 0 exit  -1 0 -3 0 0 "},
    {"<object id=\"3\" name=\"coin\" gid=\"2147483650\" x=\"8\" y=\"16\" width=\"8\" "
     "height=\"6\"/>",
     "8 16 8 6 coin solid 1 1 0 0 0 "},
    {"<object id=\"4\" name=\"pond\" type=\"water\" x=\"1\" y=\"2\" width=\"10\" "
     "height=\"5\"><ellipse/></object>",
     "1 2 10 5 pond water -1 0 0 0 0 "},
    {"<object id=\"5\" name=\"r\xc3\xa4ume\" type=\"zone\" x=\"10\" y=\"10\"><polygon "
     "points=\"0,0 8,-4 12,6\"/><properties><property name=\"boss\" type=\"bool\" "
     "value=\"false\"/></properties></object>",
     "10 6 12 10 r\\xc3\\xa4ume zone -1 0 0 0 0 "},
};

// A 3 x 2 map over three 8 x 6 tiles: one tile layer, the layer "spawns", an empty one and
// a hidden one. Tile 1 has the class "solid", tile 2 "ladder", tile 0 none.
QByteArray fixtureTmx(const QByteArray& classAttribute)
{
    // The elements keep the order of spawns, since objectsReachC builds its expected output by
    // walking the same array. Among them, gid 2147483650 is 2^31 + 2: the top bit is a flip, and 2
    // less the firstgid of 1 leaves tile 1. The polygon at 10,10 with points 0,0 8,-4 12,6 covers
    // x 10 to 22 and y 6 to 16, hence "10 6 12 10".
    QByteArray objects;
    for (const Fixture& fixture : spawns)
        objects += "  " + fixture.element + "\n";
    // Only the two tile elements use classAttribute; the objects keep "type" in every variant. The
    // class "solid" of tile 1 and the property "solid" of tile 2 share a word on purpose of the
    // check: a mix-up of the two would show in level_class or level_solid. In the CSV, 0 is an
    // empty cell and the other numbers are tile + 1.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" "
           "orientation=\"orthogonal\" renderorder=\"right-down\" width=\"3\" height=\"2\" "
           "tilewidth=\"8\" tileheight=\"6\" infinite=\"0\" nextlayerid=\"5\" "
           "nextobjectid=\"9\">\n <tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" "
           "tileheight=\"6\" tilecount=\"3\" columns=\"3\">\n  <image source=\"tiles.png\" "
           "width=\"24\" height=\"6\"/>\n  <tile id=\"1\" " +
           classAttribute + "=\"solid\"/>\n  <tile id=\"2\" " + classAttribute +
           "=\"ladder\"><properties><property name=\"solid\" type=\"int\" "
           "value=\"7\"/></properties></tile>\n </tileset>\n <layer id=\"1\" name=\"ground\" "
           "width=\"3\" "
           "height=\"2\">\n  <data encoding=\"csv\">\n1,2,0,\n3,1,1\n</data>\n </layer>\n"
           " <objectgroup id=\"2\" name=\"spawns\">\n" +
           objects +
           " </objectgroup>\n <objectgroup id=\"3\" name=\"empty\"/>\n <objectgroup id=\"4\" "
           "name=\"notes\" visible=\"0\">\n  <object id=\"8\" name=\"todo\" x=\"0\" "
           "y=\"0\"/>\n </objectgroup>\n</map>\n";
}

// The flags have to leave properties optional and let outlines be written as their bounding boxes:
// "exit" has no boss, speed or say, and "pond" and the polygon are not rectangles. The names and
// types must agree with the members that the printer program reads.
const ObjectOptions fourProperties = {{{"hp", PropertyType::Int},
                                       {"boss", PropertyType::Bool},
                                       {"speed", PropertyType::Float},
                                       {"say", PropertyType::String}},
                                      false,
                                      true};

// The C program that prints every field of every object of level_spawns, the count of
// level_empty and the tile classes.
const char printer[] = R"(
#include <stdio.h>

static void print_text(const char *text)
{
    for (; *text; ++text) {
        unsigned char c = (unsigned char)*text;
        if (c < 0x20 || c > 0x7e)
            printf("\\x%02x", c);
        else
            putchar(c);
    }
}

int main(void)
{
    int i;
    for (i = 0; i < LEVEL_SPAWNS_COUNT; ++i) {
        const struct level_spawns_object *o = &level_spawns[i];
        printf("%d %d %d %d ", o->x, o->y, o->width, o->height);
        print_text(o->name);
        putchar(' ');
        print_text(o->type);
        printf(" %d %d %d %d %g ", o->tile, o->tile_flips, o->hp, o->boss, (double)o->speed);
        print_text(o->say);
        putchar('\n');
    }
    printf("empty %d %d\n", LEVEL_EMPTY_COUNT, level_empty == 0);
    printf("classes %d %d %d / %d %d %d\n", level_class[0], level_class[1], level_class[2],
           LEVEL_CLASS_NONE, LEVEL_CLASS_SOLID, LEVEL_CLASS_LADDER);
    printf("level");
    for (i = 0; i < 6; ++i)
        printf(" %d", level[i] == 255 ? -1 : level[i]);
    printf(" tiles %d solid %d %d %d\n", (int)(sizeof level_tiles / sizeof level_tiles[0]),
           level_solid[0], level_solid[1], level_solid[2]);
    return 0;
}
)";

} // namespace

// Qt Test runs each private slot as a test, once for every row of the slot of the same name ending
// in _data. The helpers above the slots are plain private methods, so they are not run by
// themselves. Tests share only the path of Tiled and its home; each makes its own directory for
// maps and output.
class TestLevelArrays : public QObject
{
    Q_OBJECT

    QString tiledProgram;
    // One home directory serves all runs of Tiled in this object, apart from the user's own, and
    // is removed with the object.
    QTemporaryDir tiledHome;

    // A map read from text saved as name in dir beside its tileset picture.
    bool readFixture(const QString& dir, const QString& name, const QByteArray& text, TileMap* map,
                     QString* error)
    {
        // 24 x 6 pixels hold three tiles of 8 x 6 in one row, matching the tile count and picture
        // size that the fuller TMX texts state.
        QImage tiles(24, 6, QImage::Format_Mono);
        tiles.fill(0);
        tiles.save(QDir(dir).filePath(QStringLiteral("tiles.png")));
        // The map goes into the same directory as the picture because its image source is the bare
        // name tiles.png.
        writeFile(QDir(dir).filePath(name), text);
        // On false the caller finds the reason in error; the tests print it as their failure
        // message.
        return read_tiled_map(QDir(dir).filePath(name), map, error);
    }

    // gcc -std=c99 -Wall -Wextra -pedantic -Werror builds text with main and runs it.
    QByteArray compiledAndRun(const QString& dir, const QByteArray& text, const QByteArray& main)
    {
        // The source and program names are fixed, so a second call in the same directory replaces
        // the files of the first.
        const QString source = QDir(dir).filePath(QStringLiteral("objects.c"));
        // The generated text comes before main, and before any header that main includes. It
        // therefore has to compile without help from a standard header.
        writeFile(source, text + main);
        // With -Werror any warning about the generated C fails the test. The one exception is for
        // static const arrays that the program does not read: -Wall reports them in C, and a level
        // may well hold arrays that a game leaves alone.
        const Run gcc = runProgram(QStringLiteral("gcc"), dir,
                                   {"-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror",
                                    "-Wno-unused-const-variable", source, "-o",
                                    QDir(dir).filePath(QStringLiteral("objects"))});
        // A failed build is returned as if it were output. The caller's comparison then fails and
        // shows gcc's messages together with the source they refer to.
        if (gcc.status != 0)
            return "gcc failed:\n" + gcc.err + text;
        // Only standard output is handed back, so a program that prints nothing gives an empty
        // array. documentedObjectsAreWritten counts on that.
        return runProgram(QDir(dir).filePath(QStringLiteral("objects")), dir, {}).out;
    }

  private slots:
    // The path is empty when no such program is on the search path; the tests that need Tiled look
    // for that and skip.
    void initTestCase() { tiledProgram = QStandardPaths::findExecutable(QStringLiteral("tiled")); }

    void layerNames_data()
    {
        // The names in expected list the tile layers first and then the object layers, in map
        // order. A row whose first entry contains a space is an error row, since a C name cannot
        // contain one.
        QTest::addColumn<QStringList>("tileLayers");   // "name", or "name:hidden"
        QTest::addColumn<QStringList>("objectLayers"); // the same
        QTest::addColumn<bool>("hiddenLayers");
        QTest::addColumn<QStringList>("expected"); // the names, or the parts of the error
        QTest::addColumn<int>("warnings");

        QTest::newRow("one layer is the map's name")
            << QStringList{"ground"} << QStringList() << false << QStringList{"level"} << 0;
        QTest::newRow("one layer named as the map")
            << QStringList{"level"} << QStringList() << false << QStringList{"level"} << 0;
        QTest::newRow("several layers")
            << QStringList{"ground", "top deco"} << QStringList() << false
            << QStringList{"level_ground", "level_top_deco"} << 0;
        // A skipped layer keeps its place with an empty name, so that the names still match the
        // map's layers by index. With one tile layer left to write, that layer takes the bare map
        // name.
        QTest::newRow("a hidden layer leaves one")
            << QStringList{"ground", "draft:hidden"} << QStringList() << false
            << QStringList{"level", ""} << 1;
        QTest::newRow("hidden layers exported")
            << QStringList{"ground", "draft:hidden"} << QStringList() << true
            << QStringList{"level_ground", "level_draft"} << 0;
        // Object layers carry their own name even beside a single tile layer. "+" has no character
        // a C name can use, so its position stands in: it is the third object layer, counting the
        // hidden one, and becomes level_objects3.
        QTest::newRow("object layers")
            << QStringList{"ground"} << QStringList{"spawns", "notes:hidden", "+"} << false
            << QStringList{"level", "level_spawns", "", "level_objects3"} << 1;
        // An empty name and one of punctuation alone both fall back to the position, counted from
        // 1.
        QTest::newRow("unnamed tile layers") << QStringList{"", "?"} << QStringList() << false
                                             << QStringList{"level_layer1", "level_layer2"} << 0;
        QTest::newRow("names made the same")
            << QStringList{"the ground", "the-ground"} << QStringList() << false
            << QStringList{"layer 'the ground' and layer 'the-ground'", "level_the_ground",
                           "level.tmx:9:2: "}
            << 0;
        QTest::newRow("two layers of one name")
            << QStringList{"ground", "ground"} << QStringList() << false
            << QStringList{"layer 'ground' and layer 'ground'", "level_ground"} << 0;
        // The name for the flips of layer "a" is taken even though no cell of this map is flipped.
        // Whether a map's names are accepted thus does not hang on its cells.
        QTest::newRow("a layer named for flips")
            << QStringList{"a", "a_flips"} << QStringList() << false
            << QStringList{"layer 'a' and layer 'a_flips'", "level_a_flips"} << 0;
        // The tileset's own array claims level_tiles before any layer can.
        QTest::newRow("the tileset's name")
            << QStringList{"ground", "tiles"} << QStringList() << false
            << QStringList{"the tileset's array and layer 'tiles'", "level_tiles"} << 0;
        // Tile and object layers become names in the same C scope, so they are checked against
        // each other and not just within their kind.
        QTest::newRow("an object layer named as a tile layer")
            << QStringList{"ground", "top"} << QStringList{"top"} << false
            << QStringList{"layer 'top' and layer 'top'", "level_top"} << 0;
        // The hidden twin gets no array and so no name. The same map with hidden layers exported
        // would have two layers called "top".
        QTest::newRow("a hidden clash is no clash")
            << QStringList{"ground", "top", "top:hidden"} << QStringList() << false
            << QStringList{"level_ground", "level_top", ""} << 1;
        // level_coins and level_Coins are different C names, but the count macro is in capitals
        // and comes out the same for both.
        QTest::newRow("object layers of one count macro")
            << QStringList{"ground"} << QStringList{"coins", "Coins"} << false
            << QStringList{"layer 'coins' and layer 'Coins'", "LEVEL_COINS_COUNT"} << 0;
        // The clash is with the reserved name that layerNames passes in, and the error uses the
        // description given with it.
        QTest::newRow("a reserved name")
            << QStringList{"ground", "class"} << QStringList() << false
            << QStringList{"the tile classes and layer 'class'", "level_class"} << 0;
        // With no tile layer left there is nothing to name, which is an error and not an empty
        // result.
        QTest::newRow("every layer hidden") << QStringList{"ground:hidden"} << QStringList()
                                            << false << QStringList{"every tile layer"} << 0;
    }

    // The names of the arrays, as a TMX of these layers is read.
    void layerNames()
    {
        QFETCH(QStringList, tileLayers);
        QFETCH(QStringList, objectLayers);
        QFETCH(bool, hiddenLayers);
        QFETCH(QStringList, expected);
        QFETCH(int, warnings);

        // section(':', 0, 0) keeps what stands before the first colon, so "draft:hidden" becomes a
        // layer named "draft" with visible="0". Each tile layer takes three lines of text, which
        // the line numbers in the expected errors rely on.
        QByteArray layers;
        for (const QString& layer : tileLayers)
            layers += " <layer name=\"" + layer.section(':', 0, 0).toUtf8() + "\"" +
                      (layer.endsWith(":hidden") ? " visible=\"0\"" : "") +
                      " width=\"1\" height=\"1\">\n  <data encoding=\"csv\">1</data>\n"
                      " </layer>\n";
        for (const QString& layer : objectLayers)
            layers += " <objectgroup name=\"" + layer.section(':', 0, 0).toUtf8() + "\"" +
                      (layer.endsWith(":hidden") ? " visible=\"0\"" : "") + "/>\n";
        // The first layer on line 6.
        const QByteArray tmx =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map orientation=\"orthogonal\" "
            "width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"6\">\n <tileset "
            "firstgid=\"1\" tilewidth=\"8\" tileheight=\"6\">\n  <image source=\"tiles.png\"/>"
            "\n </tileset>\n" +
            layers + "</map>\n";
        QTemporaryDir dir;
        TileMap map;
        QString readError;
        QVERIFY2(readFixture(dir.path(), QStringLiteral("level.tmx"), tmx, &map, &readError),
                 qPrintable(readError));

        LevelNames names;
        std::string error;
        // "level" is the base of every name, the list holds names already in use with words to
        // describe them, and "level.tmx" only opens the messages.
        const bool named =
            level_names(map, "level", hiddenLayers, {{"level_class", "the tile classes"}},
                        "level.tmx", &names, &error);
        const bool fails = expected.first().contains(' ');
        QCOMPARE(named, !fails);
        // Each entry has to occur somewhere in the message, in any order, so the wording between
        // the parts is free to change.
        if (fails) {
            for (const QString& part : expected)
                QVERIFY2(QString::fromStdString(error).contains(part),
                         qPrintable(QString::fromStdString(error) + " lacks " + part));
            return;
        }
        // The two lists are joined in the order in which the rows write them, empty names for
        // skipped layers included.
        QStringList got;
        for (const std::string& name : names.tileLayers)
            got << QString::fromStdString(name);
        for (const std::string& name : names.objectLayers)
            got << QString::fromStdString(name);
        QCOMPARE(got, expected);
        // The tileset's array has the same name in every row that succeeds, whatever its layers
        // are called.
        QCOMPARE(QString::fromStdString(names.tiles), QStringLiteral("level_tiles"));
        QCOMPARE(int(names.warnings.size()), warnings);
        // Each warning has to open with file, line and column and name the skipped layer, so it
        // can be followed back to the map.
        for (const std::string& warning : names.warnings)
            QVERIFY2(QString::fromStdString(warning).contains(
                         QRegularExpression(QStringLiteral("^level\\.tmx:\\d+:\\d+: layer '.*' is "
                                                           "hidden; skipped"))),
                     warning.c_str());
    }

    void layersSurviveTiled_data()
    {
        // The value serves twice: as the format given to --export-map and as the suffix of the
        // saved file.
        QTest::addColumn<QString>("saver");
        QTest::newRow("TMX") << "tmx";
        QTest::newRow("JSON") << "json";
    }

    // What Tiled saves of hidden and same-named layers, and of the one layer of a level as
    // tiles writes it, names the arrays as the map did before.
    void layersSurviveTiled()
    {
        // Skipping keeps the suite usable on machines without Tiled, and does so before any file
        // is written.
        if (tiledProgram.isEmpty())
            QSKIP("Tiled is not installed (Debian package tiled); install it to test against it");
        QFETCH(QString, saver);
        QTemporaryDir dir;
        RunSettings settings;
        settings.offscreen = true;
        settings.home = tiledHome.path();
        // Returns an empty string on success and otherwise what went wrong, whether in reading, in
        // Tiled or in reading back. The map is filled twice: first from the text as written, which
        // shows that it is valid before Tiled sees it, and then from the saved file, which is what
        // the caller gets.
        const auto savedByTiled = [&](const QString& name, const QByteArray& layers, TileMap* map) {
            const QByteArray tmx =
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" "
                "orientation=\"orthogonal\" renderorder=\"right-down\" width=\"1\" "
                "height=\"1\" tilewidth=\"8\" tileheight=\"6\" infinite=\"0\" "
                "nextlayerid=\"9\" nextobjectid=\"1\">\n <tileset firstgid=\"1\" "
                "name=\"t\" tilewidth=\"8\" tileheight=\"6\" tilecount=\"3\" "
                "columns=\"3\">\n  <image source=\"tiles.png\" width=\"24\" "
                "height=\"6\"/>\n </tileset>\n" +
                layers + "</map>\n";
            QString error;
            if (!readFixture(dir.path(), name + ".tmx", tmx, map, &error))
                return error;
            // The saved file lies beside the original under another name, such as
            // hidden.saved.json, so a relative path to tiles.png still holds.
            const QString saved = dir.filePath(name + ".saved." + saver);
            const Run tiled =
                runProgram(tiledProgram, dir.path(),
                           {"--export-map", saver, dir.filePath(name + ".tmx"), saved}, settings);
            if (tiled.status != 0)
                return QString::fromLocal8Bit(tiled.out + tiled.err);
            return read_tiled_map(saved, map, &error) ? QString() : error;
        };
        // The visible attribute is written for hidden layers only, since a layer without it is
        // shown. Callers choose the ids and must keep them distinct within a map.
        const auto layer = [](const QByteArray& name, int id, bool visible) {
            return " <layer id=\"" + QByteArray::number(id) + "\" name=\"" + name +
                   "\" width=\"1\" height=\"1\"" + (visible ? "" : " visible=\"0\"") +
                   ">\n  <data encoding=\"csv\">\n1\n</data>\n </layer>\n";
        };

        TileMap map;
        // One visible and one hidden layer of each kind, so that both kinds of skipping meet in
        // one map.
        QString problem = savedByTiled("hidden",
                                       layer("ground", 1, true) + layer("draft", 2, false) +
                                           " <objectgroup id=\"3\" name=\"notes\" "
                                           "visible=\"0\"/>\n <objectgroup id=\"4\" "
                                           "name=\"spawns\"/>\n",
                                       &map);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        LevelNames names;
        std::string error;
        // Without the hidden layers "ground" is the only tile layer and is called just "level".
        // "draft" and "notes" each give a warning and an empty name.
        QVERIFY2(level_names(map, "level", false, {}, "hidden", &names, &error), error.c_str());
        // The inner parentheses are needed: the preprocessor does not see braces as grouping and
        // would split the macro's arguments at the comma between the strings.
        QCOMPARE(names.tileLayers, (std::vector<std::string>{"level", ""}));
        QCOMPARE(names.objectLayers, (std::vector<std::string>{"", "level_spawns"}));
        QCOMPARE(names.warnings.size(), size_t(2));
        // The same map with hidden layers exported has two tile layers, so both now carry their
        // own names. names is used again, and the comparison below shows that the earlier entries
        // do not stay in it.
        QVERIFY2(level_names(map, "level", true, {}, "hidden", &names, &error), error.c_str());
        QCOMPARE(names.tileLayers, (std::vector<std::string>{"level_ground", "level_draft"}));

        problem = savedByTiled("twins", layer("ground", 1, true) + layer("ground", 2, true), &map);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Layers of one name must come through Tiled as two layers for this to fail; had they been
        // merged or renamed, the names would be accepted.
        QVERIFY(!level_names(map, "level", false, {}, "twins", &names, &error));
        QVERIFY2(QString::fromStdString(error).contains(
                     "layer 'ground' and layer 'ground' both become the C name level_ground"),
                 error.c_str());

        // tiles names its map's one layer after the level; any name gives the same arrays.
        for (const QByteArray& name : {QByteArray("castle"), QByteArray("Tile Layer 1")}) {
            // A lone layer's name does not enter the result, so "castle" and "Tile Layer 1" both
            // have to give "castle", without a warning.
            problem = savedByTiled("one", layer(name, 1, true), &map);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            QVERIFY2(level_names(map, "castle", false, {}, "one", &names, &error), error.c_str());
            QCOMPARE(names.tileLayers, std::vector<std::string>{"castle"});
            QVERIFY(names.warnings.empty());
        }
    }

    void objectsReachC_data()
    {
        QTest::addColumn<QString>("saver"); // "" for the fixture as written, else Tiled's format
        QTest::addColumn<QByteArray>("classAttribute");
        // The first two rows differ only in the attribute that carries a tile's class and expect
        // the same C, so the reader has to accept both spellings.
        QTest::newRow("as written, Tiled 1.8's type") << "" << QByteArray("type");
        QTest::newRow("as written, Tiled 1.9's class") << "" << QByteArray("class");
        QTest::newRow("saved by Tiled as TMX") << "tmx" << QByteArray("type");
        QTest::newRow("saved by Tiled as JSON") << "json" << QByteArray("type");
    }

    // Every field of every object, read from the TMX (or from what Tiled saved of it),
    // written as C, compiled by gcc and printed by a C program, is the fixture's.
    void objectsReachC()
    {
        QFETCH(QString, saver);
        QFETCH(QByteArray, classAttribute);
        QTemporaryDir dir;
        QString path = QStringLiteral("level.tmx");
        TileMap map;
        QString readError;
        // The fixture is read as written in every row, so a fault in the text itself shows here
        // and is not blamed on Tiled.
        QVERIFY2(readFixture(dir.path(), path, fixtureTmx(classAttribute), &map, &readError),
                 qPrintable(readError));
        // This branch replaces path and map by what Tiled saved. All that follows is shared and
        // cannot tell which file the map came from.
        if (!saver.isEmpty()) {
            if (tiledProgram.isEmpty())
                QSKIP("Tiled is not installed (Debian package tiled); install it to test "
                      "against it");
            path = QStringLiteral("saved/level.") + saver;
            // The directory has to exist first, because QFile::copy does not create one. With the
            // picture copied there as well, a saved map that names plain tiles.png finds it beside
            // itself.
            QDir().mkpath(dir.filePath(QStringLiteral("saved")));
            QVERIFY(QFile::copy(dir.filePath(QStringLiteral("tiles.png")),
                                dir.filePath(QStringLiteral("saved/tiles.png"))));
            RunSettings settings;
            settings.offscreen = true;
            settings.home = tiledHome.path();
            const Run tiled = runProgram(
                tiledProgram, dir.path(),
                {"--export-map", saver, dir.filePath("level.tmx"), dir.filePath(path)}, settings);
            QVERIFY2(tiled.status == 0, tiled.out + tiled.err);
            // Overwrites the map read from the fixture, so the checks below apply to Tiled's
            // output.
            QVERIFY2(read_tiled_map(dir.filePath(path), &map, &readError), qPrintable(readError));
        }

        LevelNames names;
        std::string error;
        QVERIFY2(level_names(map, "level", false, {}, path.toStdString(), &names, &error),
                 error.c_str());
        // Visible object layers are named whether or not they hold objects; the hidden "notes"
        // keeps an empty place at the end and accounts for the single warning.
        QCOMPARE(names.objectLayers, (std::vector<std::string>{"level_spawns", "level_empty", ""}));
        QCOMPARE(names.warnings.size(), size_t(1));
        // The whole text as the tiled command writes it, over the set of the tileset.
        const QImage picture(QString::fromStdString(map.tileset.image));
        const QImageView view(picture);
        OwnedRecord<Set> ml, variant;
        // The return value 0 means success. Of the two sets only ml goes into the text below.
        QCOMPARE(encode_tiled_sets({&view}, map, &ml, &variant), 0);
        LevelTextOptions options;
        // These options ask for all that the printer program refers to: level_class with its
        // constants, level_solid from the tile property, and the four extra object fields. Without
        // one of them the C would not compile.
        options.tileClasses = true;
        options.tileProperty = "solid";
        options.objects = fourProperties;
        std::vector<std::string> pieces;
        std::vector<std::string> warnings;
        // This call works out names and warnings by itself, so the warnings are compared with
        // those of level_names to show that the two agree.
        QVERIFY2(tiled_level_text(map, ml, options, path.toStdString(), map.tileset.image, &pieces,
                                  &warnings, &error),
                 error.c_str());
        QCOMPARE(warnings, names.warnings);
        // The pieces are joined in order with nothing between them, so they must bring their own
        // line breaks.
        std::string text;
        for (const std::string& piece : pieces)
            text += piece;
        QByteArray expected;
        for (const Fixture& fixture : spawns)
            expected += fixture.printed + "\n";
        // The cells 1,2,0 and 3,1,1 become tiles 0 1 -1 and 2 0 0, where the printer shows the
        // empty cell's 255 as -1. Tiles 0, 1 and 2 have the classes none, solid and ladder,
        // numbered 0 1 2. Only tile 2 has the property "solid", hence 0 0 7.
        expected += "empty 0 1\nclasses 0 1 2 / 0 1 2\nlevel 0 1 -1 2 0 0 tiles 3 solid 0 0 7\n";
        QCOMPARE(compiledAndRun(dir.path(), QByteArray::fromStdString(text), printer), expected);
    }

    // The C of docs/levels.md: its struct is what the writer writes for the objects it
    // shows, and its game code compiles against it.
    void documentedObjectsAreWritten()
    {
        // The macro has to be a string literal from the build, as it is joined to the rest of the
        // path at compile time.
        QFile file(QStringLiteral(BITLOOM_SOURCE_DIR "/docs/levels.md"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray document = file.readAll();
        // Cuts out the fenced C block around the given text: back to the nearest opening fence,
        // whose five characters are left out, and on to the next closing one. The three positions
        // are checked together at the end, so text that is not in the document gives an empty
        // result.
        const auto block = [&document](const QByteArray& holding) {
            const int at = document.indexOf(holding);
            const int start = document.lastIndexOf("```c\n", at);
            const int end = document.indexOf("```", at);
            return at < 0 || start < 0 || end < 0 ? QByteArray()
                                                  : document.mid(start + 5, end - start - 5);
        };
        const QByteArray declaration = block("struct level_spawns_object {");
        const QByteArray game = block("static void spawn_level(void)");
        QVERIFY(!declaration.isEmpty());
        QVERIFY(!game.isEmpty());

        // The three objects repeat by hand what the document shows, one of each kind: a rectangle,
        // a point and a tile. A change to the example in the document needs the same change here.
        ObjectLayer layer;
        layer.name = "spawns";
        MapObject start;
        start.id = 1;
        start.name = "start";
        start.type = "player";
        start.x = 16;
        start.y = 24;
        start.width = 8;
        start.height = 16;
        // "start" has no boss, "chest" no hp and "exit" neither, so the comparison also covers
        // what is written for absent properties.
        start.properties = {{"hp", "3"}};
        MapObject exit;
        exit.id = 2;
        exit.name = "exit";
        exit.type = "door";
        exit.shape = ObjectShape::Point;
        exit.x = 40;
        exit.y = 8;
        MapObject chest;
        chest.id = 3;
        chest.name = "chest";
        chest.type = "solid";
        chest.shape = ObjectShape::Tile;
        chest.x = 64;
        chest.y = 16;
        chest.width = 8;
        chest.height = 8;
        chest.tile = 4;
        chest.tileFlips = 1;
        chest.properties = {{"boss", "true"}};
        layer.objects = {start, exit, chest};
        ObjectOptions options;
        options.properties = {{"hp", PropertyType::Int}, {"boss", PropertyType::Bool}};
        std::string text;
        std::string error;
        QVERIFY2(
            object_layer_declaration(layer, "level_spawns", options, "level.tmx", &text, &error),
            error.c_str());
        // The texts are compared byte for byte, spacing and line breaks included. A change in the
        // writer's layout therefore fails here until the document follows.
        QCOMPARE(QByteArray::fromStdString(text), declaration);

        QTemporaryDir dir;
        const QByteArray stubs = "static void place_player(int x, int y) { (void)x; (void)y; }\n"
                                 "static void add_prop(int x, int y, int tile, int flips)\n"
                                 "{ (void)x; (void)y; (void)tile; (void)flips; }\n"
                                 "static void start_boss_music(void) {}\n";
        // The declaration goes into a header of its own and not into the source, so the documented
        // code has to include it just as a game would.
        writeFile(dir.filePath(QStringLiteral("level.h")), declaration);
        // spawn_level is static and has to be called from the same source, or gcc would report it
        // as unused. The program prints nothing, so any output, a gcc error included, fails the
        // comparison.
        const QByteArray main = "\nint main(void)\n{\n\tspawn_level();\n\treturn 0;\n}\n";
        QCOMPARE(compiledAndRun(dir.path(), stubs, game + main), QByteArray());
    }

    void badObjectsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("object"); // an <object> element of layer "spawns"
        QTest::addColumn<bool>("bounds");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("polygon") << QByteArray("<object id=\"5\" name=\"wall\" x=\"1\" y=\"1\">"
                                               "<polygon points=\"0,0 4,4 0,4\"/></object>")
                                 << false << false
                                 << QStringList{"level.tmx:5:3: ",
                                                "object 5 'wall' of layer "
                                                "'spawns'",
                                                "a polygon", "--object-bounds"};
        QTest::newRow("polyline") << QByteArray("<object id=\"6\" name=\"rail\" x=\"1\" y=\"1\">"
                                                "<polyline points=\"0,0 4,4\"/></object>")
                                  << false << false
                                  << QStringList{"level.tmx:5:3:", "object 6 'rail'", "a polyline"};
        QTest::newRow("ellipse") << QByteArray("<object id=\"7\" name=\"pond\" width=\"4\" "
                                               "height=\"2\"><ellipse/></object>")
                                 << false << false
                                 << QStringList{"level.tmx:5:3:", "object 7 'pond'", "an ellipse"};
        // Bounds are switched on here to show that they help with outlines but not with text.
        QTest::newRow("text object, even with bounds")
            << QByteArray("<object id=\"8\" name=\"sign\" width=\"40\" height=\"8\"><text>Hi"
                          "</text></object>")
            << true << false << QStringList{"level.tmx:5:3:", "object 8 'sign'", "text objects"};
        // hp is present, so the message has to name boss, the first of the asked-for properties
        // that is missing.
        QTest::newRow("missing required property")
            << QByteArray("<object id=\"9\" name=\"orc\"><properties><property name=\"hp\" "
                          "type=\"int\" value=\"3\"/></properties></object>")
            << false << true
            << QStringList{"level.tmx:5:3:", "object 9 'orc' of layer 'spawns'",
                           "has no property boss"};
        // The property states no type in the map; its value is judged by the type that was asked
        // for. An object without a name appears as ''.
        QTest::newRow("int not a number")
            << QByteArray("<object id=\"10\"><properties><property name=\"hp\" value=\"lots\"/>"
                          "</properties></object>")
            << false << false
            << QStringList{"level.tmx:5:3:", "object 10 ''", "hp is 'lots'", "whole number"};
        // 4294967296 is 2^32: a proper whole number, but one too large for a 32-bit int.
        QTest::newRow("int beyond 32 bits")
            << QByteArray("<object id=\"11\"><properties><property name=\"hp\" type=\"int\" "
                          "value=\"4294967296\"/></properties></object>")
            << false << false << QStringList{"object 11", "hp is '4294967296'"};
        // 1 would be a usable truth value in C, but only the words true and false count here.
        QTest::newRow("bool as a number")
            << QByteArray("<object id=\"12\"><properties><property name=\"boss\" value=\"1\"/>"
                          "</properties></object>")
            << false << false << QStringList{"object 12", "boss is '1'", "true or false"};
        QTest::newRow("float not a number")
            << QByteArray("<object id=\"13\"><properties><property name=\"speed\" "
                          "value=\"fast\"/></properties></object>")
            << false << false << QStringList{"object 13", "speed is 'fast'", "a number"};
    }

    // A bad object exits with FILE:LINE:COL, the object and its layer named.
    void badObjectsAreRefused()
    {
        QFETCH(QByteArray, object);
        QFETCH(bool, bounds);
        QFETCH(bool, required);
        QFETCH(QStringList, expected);
        const QByteArray tmx =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map orientation=\"orthogonal\" "
            "width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"6\">\n <tileset "
            "firstgid=\"1\" tilewidth=\"8\" tileheight=\"6\"><image source=\"tiles.png\"/>"
            "</tileset><layer name=\"g\" width=\"1\" height=\"1\"><data encoding=\"csv\">1"
            "</data></layer>\n <objectgroup name=\"spawns\">\n  " +
            object + "\n </objectgroup>\n</map>\n";
        QTemporaryDir dir;
        TileMap map;
        QString readError;
        // Reading must succeed for every row. The faults depend on the options, so it is the
        // writing of the declaration that refuses them.
        QVERIFY2(readFixture(dir.path(), QStringLiteral("level.tmx"), tmx, &map, &readError),
                 qPrintable(readError));
        QCOMPARE(map.objectLayers.size(), size_t(1));
        // A copy of the shared options, so that the row's two flags and the later clearing do not
        // reach other tests.
        ObjectOptions options = fourProperties;
        options.bounds = bounds;
        options.requireProperties = required;
        std::string text;
        std::string error;
        QVERIFY(!object_layer_declaration(map.objectLayers[0], "level_spawns", options, "level.tmx",
                                          &text, &error));
        for (const QString& part : expected)
            QVERIFY2(QString::fromStdString(error).contains(part),
                     qPrintable(QString::fromStdString(error) + " lacks " + part));
        // Without the fault's cause the same object is written.
        options.bounds = true;
        // With bounds on, nothing required and no properties asked for, a bad value is not looked
        // at and an outline has its box. Only the text object is left to be refused, which the
        // last comparison expects. This also shows that each refusal came from the row's own cause
        // and not from the rest of the map.
        options.requireProperties = false;
        options.properties.clear();
        const bool written = object_layer_declaration(map.objectLayers[0], "level_spawns", options,
                                                      "level.tmx", &text, &error);
        QCOMPARE(written, !object.contains("<text>"));
    }

    void objectProperties_data()
    {
        QTest::addColumn<QString>("option");
        // An empty name marks a refused option; the type in such a row is only a filler and is not
        // compared.
        QTest::addColumn<QString>("name"); // empty when refused
        QTest::addColumn<int>("type");
        QTest::newRow("int") << "hp:int"
                             << "hp" << int(PropertyType::Int);
        QTest::newRow("bool") << "boss:bool"
                              << "boss" << int(PropertyType::Bool);
        QTest::newRow("float") << "speed:float"
                               << "speed" << int(PropertyType::Float);
        QTest::newRow("string") << "say:string"
                                << "say" << int(PropertyType::String);
        // The type is what follows the last colon, so a property name may contain colons itself.
        QTest::newRow("colon in the name") << "a:b:int"
                                           << "a:b" << int(PropertyType::Int);
        QTest::newRow("unknown type") << "hp:integer"
                                      << "" << 0;
        QTest::newRow("no type") << "hp"
                                 << "" << 0;
        QTest::newRow("no name") << ":int"
                                 << "" << 0;
    }

    // As the command line reads them: repeatable, each one field of the structs.
    void objectProperties()
    {
        QFETCH(QString, option);
        QFETCH(QString, name);
        QFETCH(int, type);
        // The second, valid option shows that repeats add up in the order given, and that a bad
        // first option is not covered up by a good one after it.
        const ParsedArguments parsed = parse_arguments(std::vector<std::string>{
            "bitloom-convert", "tiled", "--object-property", option.toStdString(),
            "--object-property", "last:int", "level.tmx"});
        QCOMPARE(parsed.result == Parsed::Convert, !name.isEmpty());
        if (name.isEmpty()) {
            QCOMPARE(parsed.result, Parsed::BadUsage);
            // The usage message has to quote the option as it was typed.
            QVERIFY2(QString::fromStdString(parsed.text).contains(option), parsed.text.c_str());
            return;
        }
        const std::vector<ObjectProperty>& properties = parsed.request.objectProperties;
        QCOMPARE(properties.size(), size_t(2));
        QCOMPARE(QString::fromStdString(properties[0].name), name);
        QCOMPARE(int(properties[0].type), type);
        QCOMPARE(properties[1].name, std::string("last"));
    }

    void clashingFieldsAreRefused_data()
    {
        QTest::addColumn<QStringList>("properties");
        QTest::addColumn<QString>("expected");
        // x is in every object's struct, so a property of that name would declare the member
        // twice.
        QTest::newRow("a fixed field") << QStringList{"x"} << "the field x is one every object has";
        // The space and the hyphen both become an underscore, so two different map properties end
        // up as one C member, max_hp.
        QTest::newRow("made the same")
            << QStringList{"max hp", "max-hp"} << "the field max_hp is given twice";
    }

    void clashingFieldsAreRefused()
    {
        QFETCH(QStringList, properties);
        QFETCH(QString, expected);
        ObjectOptions options;
        for (const QString& property : properties)
            options.properties.push_back({property.toStdString(), PropertyType::Int});
        std::string text;
        std::string error;
        // The layer has no objects, so the refusal comes from the options alone and a clash is
        // found before any object uses the fields.
        QVERIFY(!object_layer_declaration(ObjectLayer(), "level_spawns", options, "level.tmx",
                                          &text, &error));
        QVERIFY2(QString::fromStdString(error).contains(expected), error.c_str());
    }

    void tileClasses_data()
    {
        QTest::addColumn<QStringList>("classes"); // of tiles 0, 1, ...; "" for none
        QTest::addColumn<QString>("expected");    // the text, or a part of the error
        // Number 0 is kept for tiles without a class, and the others count up as new classes
        // appear: wall is 1, water 2, and the second wall is 1 again.
        QTest::newRow("in order of first appearance")
            << QStringList{"", "wall", "water", "wall"}
            << "enum level_class_id { LEVEL_CLASS_NONE, LEVEL_CLASS_WALL, LEVEL_CLASS_WATER };\n"
               "static const unsigned char level_class[4] = { 0, 1, 2, 1 };\n";
        QTest::newRow("names made C") << QStringList{"deep water", "x"}
                                      << "enum level_class_id { LEVEL_CLASS_NONE, "
                                         "LEVEL_CLASS_DEEP_WATER, LEVEL_CLASS_X };\n"
                                         "static const unsigned char level_class[2] = { 1, 2 };\n";
        QTest::newRow("no class at all")
            << QStringList{"", ""}
            << "enum level_class_id { LEVEL_CLASS_NONE };\n"
               "static const unsigned char level_class[2] = { 0, 0 };\n";
        // The constants are in capitals, so classes that differ only in case would share one.
        QTest::newRow("two classes of one C name")
            << QStringList{"Wall", "wall"} << "'Wall' and 'wall' both become";
        QTest::newRow("a class named none")
            << QStringList{"none"} << "becomes LEVEL_CLASS_NONE, the constant of tiles without";
    }

    void tileClasses()
    {
        QFETCH(QStringList, classes);
        QFETCH(QString, expected);
        TileMap map;
        // The tile count sets the length of the array, since the class map holds only tiles that
        // have a class. Tiles absent from it come out as 0.
        map.tileset.tileCount = int(classes.size());
        for (int i = 0; i < classes.size(); ++i)
            if (!classes[i].isEmpty())
                map.tileset.classes[i] = classes[i].toStdString();
        std::string text;
        std::string error;
        const bool written = tile_class_declaration(map, "level_class", &text, &error);
        // Every accepted text begins with "enum" and no expected error does, so the row itself
        // says which outcome is due.
        QCOMPARE(written, expected.startsWith("enum"));
        if (written)
            QCOMPARE(QString::fromStdString(text), expected);
        else
            QVERIFY2(QString::fromStdString(error).contains(expected), error.c_str());
    }

    void stringLiteralsStayAscii_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("literal");
        QTest::newRow("plain") << QByteArray("coin") << QByteArray("\"coin\"");
        QTest::newRow("quote and backslash")
            << QByteArray("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
        // An octal escape ends after three digits, so the 1 after \012 stays a character of its
        // own. A hexadecimal escape has no such limit and would take the digit in.
        QTest::newRow("line feed before a digit")
            << QByteArray("a\n1") << QByteArray("\"a\\0121\"");
        // The bytes c3 and a4 are 303 and 244 in octal; each byte of the UTF-8 sequence gets its
        // own escape.
        QTest::newRow("UTF-8") << QByteArray("\xc3\xa4") << QByteArray("\"\\303\\244\"");
        QTest::newRow("no trigraph") << QByteArray("?\?=") << QByteArray("\"\\077\\077=\"");
    }

    void stringLiteralsStayAscii()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, literal);
        QCOMPARE(QByteArray::fromStdString(c_string_literal(text.toStdString())), literal);
    }
};

// Starts a QCoreApplication, so the tests run without a display; QImage does not need a GUI
// application. The moc output is included below because the Q_OBJECT class is declared in this
// source and not in a header.
QTEST_GUILESS_MAIN(TestLevelArrays)
#include "tst_levelarrays.moc"
