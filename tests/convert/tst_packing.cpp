// What a game's assets are written as beside the one header of static arrays: packed for
// bitloom_unpack, defined once in a C file, and the warnings before what would surprise.
// Run through the built program and gcc.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include "ProgramRun.h"

namespace {

// Both macros must expand to string literals, since QStringLiteral pastes a prefix onto its
// argument. The folder goes to gcc as an include path, so that the generated C can say #include
// <bitloom/unpack.h>.
const QString program = QStringLiteral(BITLOOM_CONVERT_PATH);
const QString unpackFolder = QStringLiteral(BITLOOM_UNPACK_INCLUDE);

// Pixels of a 128 x 64 title screen: bars and a ring, which pack well.
QImage titleScreen()
{
    // At one bit a pixel this picture takes 128 * 64 / 8 = 1024 bytes, the size that later tests
    // expect of the title array.
    QImage image(128, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            // The ring is centred on (90, 30). Its squared distance lies strictly between 200 and
            // 400, so it runs from a radius of about 14 to just under 20. The bar covers x 9 to 59
            // and y 9 to 19.
            const int dx = x - 90;
            const int dy = y - 30;
            const bool ring = dx * dx + dy * dy < 400 && dx * dx + dy * dy > 200;
            const bool bar = y > 8 && y < 20 && x > 8 && x < 60;
            image.setPixel(x, y, ring || bar ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    return image;
}

// A sprite with a transparent corner, or opaque everywhere.
QImage sprite(bool transparent)
{
    // The format needs an alpha channel, or the transparent corner could not be stored.
    QImage image(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y,
                           (x + y) % 3 == 0 ? qRgba(0, 0, 0, 255) : qRgba(255, 255, 255, 255));
    // The corner was opaque black, as (0 + 0) % 3 is 0. This one pixel is the only difference
    // between ghost.png and block.png, so the mask warnings turn on it alone.
    if (transparent)
        image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    return image;
}

// Elements of 8 x 8 pixels edge to edge, width x height pixels, with ink in each.
QImage sheet(int width, int height)
{
    // Each 8 x 8 cell gets the same diagonal, so the cells of a larger sheet all equal the single
    // cell of tile.png. That lets level.png be mapped with tile.png as its tileset.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x % 8) == (y % 8))
                image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// A file that cannot be opened reads as empty, so a missing output shows up as a failed comparison
// in the caller.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing truncates, so a shorter assets.yaml or game.c leaves no tail of the one an
// earlier row wrote. A short write counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and runs a test once for each row
// of the function with the same name and _data. All of them share one folder, where assets.yaml,
// game.c and the built game are overwritten from row to row.
class TestPacking : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();

    void warningsLeaveTextAndStatus_data();
    void warningsLeaveTextAndStatus();
    void packedArraysUnpackToTheArrays_data();
    void packedArraysUnpackToTheArrays();
    void autoKeepsWhatPacksNoSmaller();
    void definitionsGoToTheSourceFile();
    void refusedTogether_data();
    void refusedTogether();
    void elementsNamed_data();
    void elementsNamed();
    void prefixedNames_data();
    void prefixedNames();

  private:
    // For files this test opens itself. Programs are given bare names instead, because the
    // messages compared below quote the names as they were passed.
    QString path(const QString& name) const { return dir.filePath(name); }
    Run convert(const QStringList& arguments) const
    {
        return runProgram(program, dir.path(), arguments);
    }
    // Compiles the C files with strict C99 into a program, runs it; its output, or a
    // failure.
    void compileAndRun(const QStringList& files, QByteArray* out) const;

    // Lives as long as the test object and is deleted with it, so the pictures made in
    // initTestCase stay available to every test.
    QTemporaryDir dir;
};

void TestPacking::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the remaining tests, so missing tools or
    // pictures are told once, here. The pictures must not be changed by later tests, which rely on
    // their sizes and pixels.
    QVERIFY(dir.isValid());
    QVERIFY(titleScreen().save(path("title.png")));
    QVERIFY(sprite(true).save(path("ghost.png")));
    QVERIFY(sprite(false).save(path("block.png")));
    QVERIFY(sheet(64, 16).save(path("sheet.png")));
    QVERIFY(sheet(8, 8).save(path("tile.png")));
    QVERIFY(sheet(32, 16).save(path("level.png")));
    if (QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
        QFAIL("gcc not found: sh scripts/install-deps.sh test");
    // An animation of the title and the sheet, by ImageMagick.
    QVERIFY(sheet(128, 64).save(path("lines.png")));
    // This is ImageMagick's program found by name, not the member function convert. Both frames
    // are 128 x 64, so the animation holds two pictures of one size.
    const Run gif = runProgram(QStringLiteral("convert"), dir.path(),
                               {"title.png", "lines.png", "-loop", "0", "walk.gif"});
    QVERIFY2(gif.status == 0, "ImageMagick's convert: sh scripts/install-deps.sh test");
}

// A failed QVERIFY returns from this helper only, and the calling test goes on with its output
// array still empty. Callers therefore have to check the output afterwards.
void TestPacking::compileAndRun(const QStringList& files, QByteArray* out) const
{
    // With -Werror, any warning in the generated C fails the test, so the arrays and the unpacker
    // are held to strict C99 as well as to right results. The second include folder is where the
    // generated headers are.
    QStringList arguments{"-std=c99",   "-pedantic", "-Wall",    "-Wextra", "-Werror",   "-I",
                          unpackFolder, "-I",        dir.path(), "-o",      path("game")};
    arguments += files;
    const Run gcc = runProgram(QStringLiteral("gcc"), dir.path(), arguments);
    QVERIFY2(gcc.status == 0, gcc.err.constData());
    const Run game = runProgram(path("game"), dir.path(), {});
    QVERIFY2(game.status == 0, game.out.constData());
    *out = game.out;
}

// Each warning is told on standard error; the same run with --quiet tells nothing and
// writes the same text with the same status.
void TestPacking::warningsLeaveTextAndStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("manifest"); // assets.yaml, when not empty
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("status");

    // Three elements of 17 pixels take 51 of the 64 columns, which leaves 13. The 16 rows are one
    // whole element, so no rows are mentioned, and the status stays 0.
    QTest::newRow("columns left out")
        << QStringList{"set", "--size", "17x16", "--borders", "none", "sheet.png"} << QByteArray()
        << QByteArray("bitloom-convert: sheet.png: 64 x 16 is not whole 17 x 16 elements: 13 "
                      "columns at the right are left out\n")
        << 0;
    // Separation puts a line between neighbours only, so n elements take 9n - 1 columns and 6n - 1
    // rows. Seven across take 62 of 64, leaving 2, and two down take 11 of 16, leaving 5.
    QTest::newRow("a row left out, separated")
        << QStringList{"set", "--size", "8x5", "--borders", "separation", "sheet.png"}
        << QByteArray()
        << QByteArray("bitloom-convert: sheet.png: 64 x 16 is not whole 8 x 5 elements: 2 "
                      "columns at the right and 5 rows at the bottom are left out\n")
        << 0;
    QTest::newRow("whole elements")
        << QStringList{"set", "--size", "8x8", "--borders", "none", "sheet.png"} << QByteArray()
        << QByteArray() << 0;
    // The one row that fails. Its message has two lines, an error and a hint, which the quiet run
    // below treats differently.
    QTest::newRow("no border lines")
        << QStringList{"set", "--size", "8x8", "tile.png"} << QByteArray()
        << QByteArray("bitloom-convert: tile.png: Empty set.\n(--borders full expects 1-pixel "
                      "lines between elements; try --borders none)\n")
        << 1;
    // The position 2:11 is the line and column where the file name starts in the manifest, after "
    // - file: ". Changing the indentation of the manifest changes the expected text.
    QTest::newRow("transparency without a mask")
        << QStringList{"manifest", "assets.yaml"} << QByteArray("assets:\n  - file: ghost.png\n")
        << QByteArray("bitloom-convert: assets.yaml:2:11: ghost.png: has transparent pixels: "
                      "--mask writes ghost_mask\n")
        << 0;
    QTest::newRow("a mask without transparency")
        << QStringList{"manifest", "assets.yaml"}
        << QByteArray("assets:\n  - file: block.png\n    mask: true\n")
        << QByteArray("bitloom-convert: assets.yaml:2:11: block.png: --mask on a picture "
                      "without transparent pixels: block_mask masks nothing\n")
        << 0;
    // Neither mask warning may appear when the transparency and the request for a mask agree.
    QTest::newRow("transparency with its mask")
        << QStringList{"manifest", "assets.yaml"}
        << QByteArray("assets:\n  - file: ghost.png\n    mask: true\n") << QByteArray() << 0;
}

void TestPacking::warningsLeaveTextAndStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, err);
    QFETCH(int, status);

    // A manifest row needs its own text on disk before the run. Rows without one do not read the
    // file, so what an earlier row left there does no harm.
    if (!manifest.isEmpty())
        QVERIFY(writeFile(path("assets.yaml"), manifest));
    const Run told = convert(arguments);
    QCOMPARE(told.err, err);
    QCOMPARE(told.status, status);
    QStringList quietArguments = arguments;
    // Position 1 is just after the command word, set or manifest, which has to stay first.
    quietArguments.insert(1, QStringLiteral("--quiet"));
    const Run quiet = convert(quietArguments);
    // Quiet silences warnings but not errors. For a failing run it drops the hint and keeps the
    // first line, so "tile.png: Empty set." is still told while the advice about --borders is not.
    QCOMPARE(quiet.err, status == 0 ? QByteArray() : err.left(err.indexOf('\n') + 1));
    QCOMPARE(quiet.status, status);
    QCOMPARE(quiet.out, told.out);
}

// Every kind and layout packed by each method: a C program unpacks each array through
// bitloom/unpack.h and compares it with the same picture's array as it is.
void TestPacking::packedArraysUnpackToTheArrays_data()
{
    QTest::addColumn<QStringList>("options");  // of the picture's command
    QTest::addColumn<QStringList>("suffixes"); // of the arrays, each packed as NAME_packed

    // Five shapes of output under three methods make 15 rows. The picture must be the last option
    // in each, as the test takes it off the end.
    for (const char* method : {"rle", "lzss", "auto"}) {
        QTest::addRow("image, %s", method)
            << QStringList{"image", "--compress", method, "title.png"} << QStringList{""};
        QTest::addRow("image and mask, pages, %s", method)
            << QStringList{"image",    "--compress", method,     "--mask",
                           "--layout", "pages",      "ghost.png"}
            << QStringList{"", "_mask"};
        QTest::addRow("frames, %s", method)
            << QStringList{"image", "--compress", method, "--frames", "walk.gif"}
            << QStringList{"", "_durations"};
        // sheet.png is 64 x 16, so 16 x 16 elements give four, and --names must list exactly four.
        // The names add an enum, not an array, so only the set itself is in the suffixes.
        QTest::addRow("set, ml16, %s", method)
            << QStringList{"set",  "--compress", method, "--size",  "16x16",   "--borders",
                           "none", "--layout",   "ml16", "--names", "a,b,c,d", "sheet.png"}
            << QStringList{""};
        QTest::addRow("map with flips, two-byte indices, %s", method)
            << QStringList{"map",           "--compress", method,      "--tileset", "tile.png",
                           "--size",        "8x8",        "--borders", "none",      "--flips",
                           "--index-bytes", "2",          "level.png"}
            << QStringList{"", "_flips"};
    }
}

void TestPacking::packedArraysUnpackToTheArrays()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, suffixes);

    // The arrays as they are, under their own names, then packed.
    const QString picture = options.takeLast();
    // The method is removed before the flag, because it is found by its place after the flag. From
    // "image --compress rle" this leaves "image".
    QStringList plain = options;
    plain.removeAt(plain.indexOf(QStringLiteral("--compress")) + 1);
    plain.removeOne(QStringLiteral("--compress"));
    // The two runs differ in compression and in name. Different names let one C file include both
    // headers without a clash.
    const Run raw = convert(QStringList(plain) << "--name"
                                               << "raw"
                                               << "-o"
                                               << "raw.h" << picture);
    QVERIFY2(raw.status == 0, raw.err.constData());
    const Run packed = convert(QStringList(options) << "--name"
                                                    << "packed"
                                                    << "-o"
                                                    << "packed.h"
                                                    << "--report" << picture);
    QVERIFY2(packed.status == 0, packed.err.constData());
    const QByteArray text = readAll(path("packed.h"));

    // The macro has to be defined before the include to bring in the body of the unpacker. The
    // buffer of 65536 bytes must hold the largest array unpacked here, so a bigger test picture
    // may need a bigger buffer.
    QByteArray program = "#define BITLOOM_UNPACK_IMPLEMENTATION\n#include <bitloom/unpack.h>\n"
                         "#include \"raw.h\"\n#include \"packed.h\"\n#include <stdio.h>\n"
                         "#include <string.h>\nstatic unsigned char out[65536];\n"
                         "int main(void)\n{\n    int same = 1;\n    unsigned i = 0;\n";
    for (const QString& suffix : suffixes) {
        // For the suffix _mask the names are raw_mask and packed_mask, and the packed form is
        // packed_mask_packed.
        const QByteArray rawArray = "raw" + suffix.toUtf8();
        const QByteArray array = "packed" + suffix.toUtf8();
        if (!text.contains(array + "_packed[")) {
            // Only auto may leave an array as it is, then as the plain text has it.
            QVERIFY2(options.contains(QStringLiteral("auto")), text.constData());
            QVERIFY(text.contains(" " + array + "["));
            continue;
        }
        // A packed array must not be written plain as well. The leading space matters:
        // "packed_packed[" ends in "packed[", so without it the packed array would be taken for
        // the plain one.
        QVERIFY2(!text.contains(" " + array + "["), text.constData());
        // The size constant is that of the unpacked bytes, such as PACKED_MASK_SIZE for the mask.
        const QByteArray size = array.toUpper() + "_SIZE";
        // The size is compared before unpacking, and && stops at the first failure, so a wrong
        // size never reaches bitloom_unpack. Its return value must be the full unpacked size.
        program += "    same = same && " + size + " == sizeof " + rawArray + " && bitloom_unpack(" +
                   array + "_packed, out, " + size + ") == " + size + ";\n";
        // Words are packed high byte first, as the calculator holds them.
        if (readAll(path("raw.h")).contains("unsigned short " + rawArray + "["))
            program += "    for (i = 0; same && i < " + size +
                       " / 2; ++i)\n"
                       "        same = (unsigned)(out[2 * i] << 8 | out[2 * i + 1]) == "
                       "((const unsigned short*)" +
                       rawArray + ")[i];\n";
        else
            program += "    same = same && memcmp(out, " + rawArray + ", " + size + ") == 0;\n";
    }
    // When no array holds words the loop is not generated and i would be unused, which -Wextra and
    // -Werror together turn into a failed build.
    program += "    (void)i;\n";
    // The program ends with 0 even when the arrays differ, so that the comparison of its output
    // reports it, not the check of its status.
    program += "    printf(same ? \"same\" : \"differ\");\n    return 0;\n}\n";
    QVERIFY(writeFile(path("game.c"), program));
    QByteArray out;
    compileAndRun({QStringLiteral("game.c")}, &out);
    QCOMPARE(out, QByteArray("same"));
    // --report lists each array, packed or not, with its size.
    int reported = 0;
    // Notes are left out of the count because auto adds one for an array it keeps plain. That
    // array still has its own line in the report.
    for (const QByteArray& line : packed.err.split('\n'))
        if (!line.isEmpty() && !line.startsWith("bitloom-convert: note: ")) {
            QVERIFY2(line.contains(" bytes"), packed.err.constData());
            ++reported;
        }
    QCOMPARE(reported, suffixes.size());
}

// auto writes an array that packs no smaller as the plain text does, and says so.
void TestPacking::autoKeepsWhatPacksNoSmaller()
{
    // Three pixels fit in one byte, so neither method has anything to save.
    QImage dot(3, 1, QImage::Format_RGB32);
    dot.fill(Qt::black);
    QVERIFY(dot.save(path("dot.png")));
    const Run plain = convert({"image", "dot.png"});
    const Run packed = convert({"image", "--compress", "auto", "dot.png"});
    QCOMPARE(packed.status, 0);
    // The whole output must match, so the array also keeps its plain name, without _packed.
    QCOMPARE(packed.out, plain.out);
    QCOMPARE(packed.err, QByteArray("bitloom-convert: note: dot.png: image: neither rle nor lzss "
                                    "packs its 1 byte smaller: written as it is\n"));
    // Asked for by name, the method packs all the same.
    const Run lzss = convert({"image", "--compress", "lzss", "dot.png"});
    QCOMPARE(lzss.status, 0);
    // IMAGE_SIZE stays 1, the unpacked size, however many bytes the packed array takes.
    QVERIFY2(lzss.out.startsWith("#define IMAGE_SIZE 1\nstatic const unsigned char image_packed["),
             lzss.out.constData());
}

// --source: the header declares, the C file defines, each array the plain text's own; two
// C files that read an array share the one copy, and the depfile names both outputs.
void TestPacking::definitionsGoToTheSourceFile()
{
    // With two pictures the arrays are named after the files, giving title, ghost and ghost_mask,
    // where a single one would be called image.
    const QStringList pictures{"title.png", "ghost.png"};
    const Run plain =
        convert(QStringList{"image", "--constants", "--mask", "-o", "plain.h"} + pictures);
    QCOMPARE(plain.status, 0);
    const Run split = convert(QStringList{"image", "--constants", "--mask", "-o", "assets.h",
                                          "--source", "assets.c", "--depfile", "assets.d"} +
                              pictures);
    QVERIFY2(split.status == 0, split.err.constData());
    const QByteArray header = readAll(path("assets.h"));
    const QByteArray source = readAll(path("assets.c"));
    QVERIFY(!header.contains("static"));
    QVERIFY(source.startsWith("#include \"assets.h\"\n"));
    // The declared array carries its size, so sizeof works in files that see only the header.
    QVERIFY(header.contains("extern const unsigned char title[1024];\n"));
    QVERIFY(header.contains("#define TITLE_WIDTH 128\n"));
    // The definitions are the plain declarations without static, in their order.
    QByteArray definitions;
    // Keeps the opening, data and closing lines of each array and drops the rest, such as the
    // constants. "static " is 7 characters, so "static const unsigned char" becomes "const
    // unsigned char".
    for (const QByteArray& line : readAll(path("plain.h")).split('\n'))
        if (line.startsWith("static const ") || line.startsWith('\t') || line == "};")
            definitions += line.mid(line.startsWith("static ") ? 7 : 0) + '\n';
    QByteArray defined;
    // The same filter on the C file, whose arrays already start with const. Comparing the joined
    // lines checks the order of the arrays as well as their data.
    for (const QByteArray& line : source.split('\n'))
        if (line.startsWith("const ") || line.startsWith('\t') || line == "};")
            defined += line + '\n';
    QCOMPARE(defined, definitions);
    // The C file is an output like the others: never the header, never an input.
    for (const char* clash : {"assets.h", "title.png"}) {
        const Run refused =
            convert(QStringList{"image", "-o", "assets.h", "--source", clash} + pictures);
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.startsWith(QByteArray("bitloom-convert: ") + clash + ": "),
                 refused.err.constData());
    }
    // The refused runs must leave the earlier C file as it was. It is compiled further down.
    QCOMPARE(readAll(path("assets.c")), source);
    const QByteArray depfile = readAll(path("assets.d"));
    // Both outputs stand before the colon, so make ties each of them to the inputs.
    QVERIFY2(depfile.startsWith("assets.h assets.c:"), depfile.constData());

    // Two files include the header and read title, and assets.c alone defines it. Linking fails if
    // the array is defined twice or not at all.
    QVERIFY(
        writeFile(path("one.c"), "#include \"assets.h\"\nint one(void) { return title[0]; }\n"));
    QVERIFY(writeFile(path("two.c"),
                      "#include \"assets.h\"\n#include <stdio.h>\nint one(void);\n"
                      "int main(void) { printf(\"%d\", one() + title[1] + ghost_mask[0]); "
                      "return 0; }\n"));
    QByteArray out;
    compileAndRun({"one.c", "two.c", "assets.c"}, &out);
    // The printed sum does not matter. Any output shows that the program was built and ran.
    QVERIFY(!out.isEmpty());
    const Run nm = runProgram(QStringLiteral("nm"), dir.path(), {"-S", path("game")});
    QCOMPARE(nm.status, 0);
    int titles = 0;
    // The symbol name ends each line of nm, and the space before it rules out longer names. A
    // static array in the header would leave a copy for each file that reads it, so one symbol
    // means one shared array.
    for (const QByteArray& line : nm.out.split('\n'))
        if (line.endsWith(" title"))
            ++titles;
    QCOMPARE(titles, 1);
}

// The options that cannot go together are usage errors, before anything is written.
void TestPacking::refusedTogether_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("err");

    QTest::newRow("a source without a header")
        << QStringList{"image", "--source", "a.c", "title.png"}
        << QByteArray("--source needs -o FILE.h");
    QTest::newRow("a source beside headers of a folder")
        << QStringList{"image", "--source", "a.c", "--output-dir", "out", "title.png"}
        << QByteArray("--source needs -o FILE.h");
    QTest::newRow("gint packed") << QStringList{"image",      "--target", "gint",
                                                "--compress", "lzss",     "title.png"}
                                 << QByteArray("--compress and --target gint: one or the other");
    QTest::newRow("a prefix and a name")
        << QStringList{"image", "--name-prefix", "spr_", "--name", "hero", "title.png"}
        << QByteArray("--name and --name-prefix: one or the other");
    // A single picture without --output-dir is named by its command, so no name is made from its
    // file for the prefix to go before.
    QTest::newRow("a prefix for a picture named by its command")
        << QStringList{"image", "--name-prefix", "spr_", "title.png"}
        << QByteArray("--name-prefix names pictures after their files: several, or with "
                      "--output-dir");
    QTest::newRow("an unknown method")
        << QStringList{"image", "--compress", "zip", "title.png"}
        << QByteArray("--compress \"zip\": expected rle, lzss or auto");
}

void TestPacking::refusedTogether()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, err);

    const Run run = convert(arguments);
    // Usage errors end with 64, while a picture or file that cannot be converted ends with 1.
    QCOMPARE(run.status, 64);
    QVERIFY2(run.err.startsWith("bitloom-convert: " + err + '\n'), run.err.constData());
    QCOMPARE(run.out, QByteArray());
    // This holds only while no other test writes a.c in the shared folder.
    QVERIFY(!QFile::exists(path("a.c")));
}

// A set's element names as an enum after the set, from the command line or a manifest's list
// or file; gcc takes the enum, and a wrong count, name or repeat is told by name.
void TestPacking::elementsNamed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QByteArray>("made"); // the enum, or the error
    QTest::addColumn<int>("status");

    // 16 x 16 elements in the 64 x 16 sheet make four, which is the count of names each row is
    // held to.
    const QStringList set{"set", "--size", "16x16", "--borders", "none", "--name", "tiles"};
    const QByteArray named("enum tiles_id { TILES_GRASS, TILES_WALL, TILES_DOOR, TILES_SKY };\n");
    // The space before door is there on purpose: names are trimmed before they are checked.
    QTest::newRow("command line") << (QStringList(set) << "--names"
                                                       << "grass,wall, door,sky"
                                                       << "sheet.png")
                                  << QByteArray() << named << 0;
    QTest::newRow("manifest list")
        << QStringList{"manifest", "assets.yaml"}
        << QByteArray("assets:\n  - file: sheet.png\n    name: tiles\n    kind: set\n"
                      "    size: 16x16\n    borders: none\n"
                      "    names: [grass, wall, door, sky]\n")
        << named << 0;
    QTest::newRow("manifest file")
        << QStringList{"manifest", "assets.yaml"}
        << QByteArray("assets:\n  - file: sheet.png\n    name: tiles\n    kind: set\n"
                      "    size: 16x16\n    borders: none\n    names: names.txt\n")
        << named << 0;
    // The count can be judged only against the picture, so this ends with 1. A bad or repeated
    // name shows in the option itself and ends with 64.
    QTest::newRow("too few")
        << (QStringList(set) << "--names"
                             << "grass,wall"
                             << "sheet.png")
        << QByteArray()
        << QByteArray("bitloom-convert: sheet.png: --names gives 2 names for 4 elements\n") << 1;
    QTest::newRow("no identifier")
        << (QStringList(set) << "--names"
                             << "grass,2wall,door,sky"
                             << "sheet.png")
        << QByteArray()
        << QByteArray("bitloom-convert: --names \"2wall\": not a C identifier, or a C keyword\n")
        << 64;
    // The names are put in upper case, so grass and Grass would both become TILES_GRASS.
    QTest::newRow("twice, in either case")
        << (QStringList(set) << "--names"
                             << "grass,wall,Grass,sky"
                             << "sheet.png")
        << QByteArray() << QByteArray("bitloom-convert: --names \"Grass\": named twice\n") << 64;
    QTest::newRow("a constant's name")
        << (QStringList(set) << "--names"
                             << "grass,wall,count,sky"
                             << "sheet.png")
        << QByteArray()
        << QByteArray("bitloom-convert: sheet.png: --names count: TILES_COUNT is a constant of "
                      "the set\n")
        << 1;
    // The element c becomes the constant TILES_C, which an array of that name would clash with in
    // the same C file. The message gives both places in the manifest.
    QTest::newRow("another array's name")
        << QStringList{"manifest", "assets.yaml"}
        << QByteArray("assets:\n  - file: sheet.png\n    name: tiles\n    kind: set\n"
                      "    size: 16x16\n    borders: none\n    names: [a, b, c, d]\n"
                      "  - file: tile.png\n    name: TILES_C\n")
        << QByteArray("bitloom-convert: assets.yaml:8:11: tile.png: \"TILES_C\" is also defined "
                      "for sheet.png (assets.yaml:2:11)\n")
        << 1;
    QTest::newRow("manifest file missing")
        << QStringList{"manifest", "assets.yaml"}
        << QByteArray("assets:\n  - file: sheet.png\n    kind: set\n    size: 16x16\n"
                      "    names: none.txt\n")
        << QByteArray("bitloom-convert: assets.yaml:5:12: names none.txt: cannot be read\n") << 1;
}

void TestPacking::elementsNamed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, made);
    QFETCH(int, status);

    // The blank line and the carriage return are deliberate: the file must still give just the
    // four names, with none empty and no stray character in door.
    QVERIFY(writeFile(path("names.txt"), "grass\nwall\n\ndoor\r\nsky\n"));
    if (!manifest.isEmpty())
        QVERIFY(writeFile(path("assets.yaml"), manifest));
    const Run run = convert(arguments);
    QCOMPARE(run.status, status);
    if (status != 0) {
        // Only the start is compared, so text may follow the expected error. Standard output must
        // be empty.
        QVERIFY2(run.err.startsWith(made), run.err.constData());
        QCOMPARE(run.out, QByteArray());
        return;
    }
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    // The end of the array is part of the match, so the enum has to follow the set directly.
    QVERIFY2(run.out.contains("};\n" + made), run.out.constData());
    QVERIFY(writeFile(path("tiles.h"), run.out));
    QVERIFY(writeFile(path("game.c"), "#include \"tiles.h\"\n#include <stdio.h>\n"
                                      "int main(void) { printf(\"%d %d %d\", TILES_GRASS, "
                                      "TILES_SKY, (int)(sizeof tiles / sizeof tiles[0])); "
                                      "return 0; }\n"));
    // The last name is the last element's index.
    QByteArray out;
    compileAndRun({QStringLiteral("game.c")}, &out);
    // TILES_GRASS is 0, TILES_SKY is 3 and the set has 4 elements, so each name can index the set.
    QCOMPARE(out, QByteArray("0 3 4"));
}

// name-prefix goes before the names made from file names, and names nothing else.
void TestPacking::prefixedNames_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QByteArrayList>("arrays");

    // The pattern is quoted because a bare [ starts a list in YAML. It matches block.png and
    // ghost.png, and takes them in that order. Another picture in the folder starting with g or b
    // would change this row. The prefix belongs to its own entry, so title stays bare.
    QTest::newRow("a manifest's pattern")
        << QStringList{"manifest", "--quiet", "assets.yaml"}
        << QByteArray("assets:\n  - file: '[gb]*.png'\n    name-prefix: img_\n"
                      "  - file: title.png\n")
        << QByteArrayList{"img_block[8]", "img_ghost[8]", "title[1024]"};
    // Here the order is that of the command line, ghost before block, not alphabetical.
    QTest::newRow("pictures of the command line")
        << QStringList{"image", "--quiet", "--name-prefix", "spr_", "ghost.png", "block.png"}
        << QByteArray() << QByteArrayList{"spr_ghost[8]", "spr_block[8]"};
}

void TestPacking::prefixedNames()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArrayList, arrays);

    if (!manifest.isEmpty())
        QVERIFY(writeFile(path("assets.yaml"), manifest));
    const Run run = convert(arguments);
    QVERIFY2(run.status == 0, run.err.constData());
    QByteArrayList declared;
    // "static const unsigned char " is 27 characters, so what is kept runs from there to " = ",
    // such as spr_ghost[8]. An 8 x 8 picture takes 8 bytes.
    for (const QByteArray& line : run.out.split('\n'))
        if (line.startsWith("static const unsigned char "))
            declared << line.mid(27, line.indexOf(" = ") - 27);
    QCOMPARE(declared, arrays);
}

// The guiless main starts no graphical application, so the tests run without a display. QImage
// does not need one.
QTEST_GUILESS_MAIN(TestPacking)
#include "tst_packing.moc"
