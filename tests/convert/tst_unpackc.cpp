// The installed decoder against every layout and kind bitloom-convert writes: the arrays of
// each conversion are packed both ways, written into a C89 program beside the bytes they
// came from, and that program, compiled by gcc against the header cmake --install puts in
// include/bitloom, unpacks each one and compares it byte for byte.
#include "compress.h"
#include "declarations.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "ProgramRun.h"

#include <string>

namespace {

// The directory macro must expand to a string literal, since the compiler joins it to the slash.
// The relative part is read as Latin-1, so keep the paths to ASCII.
QString sourcePath(const char* relative)
{
    return QStringLiteral(BITLOOM_SOURCE_DIR "/") + QLatin1String(relative);
}

// Writes the bytes as decimal numbers, sixteen to a row: index 16 starts the second line. The
// comma after the last number is legal in a C89 initialiser. The vector must hold at least one
// byte, because strict C89 has neither zero-length arrays nor empty initialisers.
std::string cArray(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::string text =
        "static const unsigned char " + name + "[" + std::to_string(bytes.size()) + "] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += (i % 16 == 0) ? "\n    " : " ";
        text += std::to_string(bytes[i]);
        text += ',';
    }
    text += "\n};\n";
    return text;
}

} // namespace

// Qt Test runs initTestCase first, then everyKindUnpacksInC once for each row of its _data slot.
// The rows share the folder and the installed header but nothing else, so each can be run alone.
class TestUnpackC : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void everyKindUnpacksInC_data();
    void everyKindUnpacksInC();

  private:
    // Holds the installed header, the sprite, the cut tiles, the C source and its binary. It is
    // deleted with the test object, and each row overwrites the previous row's program.
    QTemporaryDir work;
    // The folder above bitloom, because the C program includes <bitloom/unpack.h>. Set by
    // initTestCase and handed to gcc with -I.
    QString include;
};

void TestUnpackC::initTestCase()
{
    // A skip in initTestCase skips every row too, so a machine without gcc reports a skip and not
    // a failure.
    if (QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
        QSKIP("gcc is not installed");
    QVERIFY(work.isValid());
    // Installs just the convert component from the build tree into a prefix inside the temporary
    // folder. A header left out of the install rules thus fails here, even though the source tree
    // has it.
    const Run install =
        runProgram(QStringLiteral(CMAKE_COMMAND), work.path(),
                   {QStringLiteral("--install"), QStringLiteral(BITLOOM_BUILD_DIR),
                    QStringLiteral("--prefix"), work.filePath(QStringLiteral("prefix")),
                    QStringLiteral("--component"), QStringLiteral("convert")});
    QVERIFY2(install.status == 0, install.err.constData());
    include = work.filePath(QStringLiteral("prefix/include"));
    QVERIFY(QFile::exists(include + QStringLiteral("/bitloom/unpack.h")));
    // A 16 x 16 sprite for ml16, asymmetric so that a swapped half shows.
    QImage sprite(16, 16, QImage::Format_RGB32);
    sprite.fill(Qt::white);
    // The black pixels go down a shallow diagonal, (5, 2) for i = 5, and fill the right column.
    // The four 8 x 8 quarters all differ: the lower left is blank, the lower right has just the
    // column, and the upper two hold different rows of the diagonal.
    for (int i = 0; i < 16; ++i) {
        sprite.setPixel(i, i / 2, qRgb(0, 0, 0));
        sprite.setPixel(15, i, qRgb(0, 0, 0));
    }
    QVERIFY(sprite.save(work.filePath(QStringLiteral("sprite16.png"))));
}

// Each row is a converter command line and, where the first array is plain rows of pixels, the
// picture's size. A default QSize is invalid, which later leaves out the VRAM check. A valid size
// must match the picture exactly and fit at (8, 2): width at most 120, height at most 62.
void TestUnpackC::everyKindUnpacksInC_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The picture of the first array when it also goes into a 128 x 64 VRAM row by row.
    QTest::addColumn<QSize>("vramPicture");
    const QString player = sourcePath("tests/example/sprites/player.png");
    const QString heart = sourcePath("tests/example/sprites/heart.png");
    const QString image = sourcePath("images/image.png");
    const QString tiles = sourcePath("tests/example/tiles.png");
    const QString level = sourcePath("tests/example/level.png");
    const QString set = sourcePath("images/set.png");
    QTest::newRow("image ml") << QStringList{"image", player} << QSize(8, 8);
    // A width that is not a multiple of 8 tests the padding: 33 pixels take (33 + 7) / 8 = 5 bytes
    // a row, so 29 rows make 145 bytes.
    QTest::newRow("image ml dithered")
        << QStringList{"image", "--dither", "bayer4", image} << QSize(33, 29);
    QTest::newRow("image variant") << QStringList{"image", "--layout", "variant", image} << QSize();
    QTest::newRow("image ml16") << QStringList{"image", "--layout", "ml16", "@sprite16.png"}
                                << QSize();
    QTest::newRow("image xbm") << QStringList{"image", "--layout", "xbm", image} << QSize();
    QTest::newRow("image pages") << QStringList{"image", "--layout", "pages", image} << QSize();
    QTest::newRow("image gray") << QStringList{"image", "--gray", image} << QSize(33, 29);
    QTest::newRow("image mask") << QStringList{"image", "--mask", heart} << QSize(7, 6);
    QTest::newRow("set with mask")
        << QStringList{"set", "--size", "8x8", "--borders", "separation", "--mask", tiles}
        << QSize();
    QTest::newRow("set pages") << QStringList{"set",  "--size",   "10x8",  "--borders",
                                              "none", "--layout", "pages", set}
                               << QSize();
    QTest::newRow("map") << QStringList{"map", "--tileset", tiles, "--size", "8x8", level}
                         << QSize();
    QTest::newRow("map words") << QStringList{"map", "--tileset",     tiles, "--size",
                                              "8x8", "--index-bytes", "2",   level}
                               << QSize();
    // The converter also writes a picture here, so the @ sends it to the temporary folder and
    // keeps the source tree unchanged.
    QTest::newRow("tiles") << QStringList{"tiles",         "--size",   "8x8",
                                          "--tileset-out", "@cut.png", level}
                           << QSize();
}

void TestUnpackC::everyKindUnpacksInC()
{
    QFETCH(QStringList, arguments);
    QFETCH(QSize, vramPicture);
    // An argument starting with @ names a file in the temporary folder: @cut.png becomes that
    // folder's path followed by cut.png. The others pass through as they are.
    for (QString& a : arguments)
        if (a.startsWith(QLatin1Char('@')))
            a = work.filePath(a.mid(1));
    const Run converted = runProgram(QStringLiteral(BITLOOM_CONVERT_PATH), work.path(), arguments);
    QVERIFY2(converted.status == 0, converted.err.constData());

    core::ParsedText parsed;
    core::ParseError error;
    QVERIFY2(core::parse_declarations(converted.out.toStdString(), &parsed, &error),
             error.message.c_str());
    // Without an array the C program would have nothing to check and would exit with 0, so an
    // empty conversion has to fail here.
    QVERIFY(!parsed.arrays.empty());

    // The macro must come before the include. The program is compiled from this one source file,
    // so the header itself has to supply the function bodies.
    std::string program = "#define BITLOOM_UNPACK_IMPLEMENTATION\n"
                          "#include <bitloom/unpack.h>\n"
                          "#include <stdio.h>\n#include <string.h>\n\n";
    // The calls are gathered apart from the program text, because main has to come after the
    // arrays and functions it uses.
    std::string checks;
    std::size_t largest = 0;
    for (std::size_t i = 0; i < parsed.arrays.size(); ++i) {
        const core::ParsedArray& array = parsed.arrays[i];
        const std::vector<std::uint8_t> raw(array.bytes.begin(), array.bytes.end());
        // C names are built from the index, so they stay unique whatever the converted arrays are
        // called. The arrays' own names appear just in the messages.
        const std::string n = std::to_string(i);
        program += cArray("raw" + n, raw);
        largest = std::max(largest, raw.size());
        for (Compression method : {Compression::Rle, Compression::Lzss}) {
            const std::string packedName = std::string(compressionName(method)) + n;
            program += cArray(packedName, pack(method, raw.data(), raw.size())->bytes);
            checks += "    bad += check(\"" + array.name + " " + compressionName(method) + "\", " +
                      packedName + ", sizeof " + packedName + ", raw" + n + ", sizeof raw" + n +
                      ");\n";
            // The size in the row describes the first array alone. A mask or a later plane is not
            // tried in VRAM.
            if (i == 0 && vramPicture.isValid())
                checks += "    bad += check_vram(\"" + array.name + " " + compressionName(method) +
                          " in VRAM\", " + packedName + ", raw0, " +
                          std::to_string(vramPicture.width()) + ", " +
                          std::to_string(vramPicture.height()) + ");\n";
        }
    }
    // The buffer has one byte more than the largest array, so that out[size] exists for each one
    // and shows a write past the end. It is refilled with 0xA5 before the bounded call, or the
    // bytes left by the first call could pass for its result. The last call offers one packed byte
    // too few and expects 0.
    program += "\nstatic unsigned char out[" + std::to_string(largest + 1) + "];\n" + R"(
static int check(const char *name, const unsigned char *packed, size_t packed_size,
                 const unsigned char *raw, size_t size)
{
    memset(out, 0xA5, sizeof out);
    if (bitloom_unpack(packed, out, size) != size || memcmp(out, raw, size) != 0 ||
        out[size] != 0xA5) {
        printf("%s: unpacked otherwise\n", name);
        return 1;
    }
    memset(out, 0xA5, sizeof out);
    if (bitloom_unpack_bounded(packed, packed_size, out, size) != size ||
        memcmp(out, raw, size) != 0) {
        printf("%s: unpacked otherwise within its size\n", name);
        return 1;
    }
    if (bitloom_unpack_bounded(packed, packed_size - 1, out, size) != 0) {
        printf("%s: unpacked without its last byte\n", name);
        return 1;
    }
    return 0;
}
)";
    // Defined just when it is called: an unused static function is a warning under -Wall, and
    // -Werror would stop the build. The screen has 64 rows of 16 bytes, and x = 8 is byte column
    // 1. For a 33 x 29 picture the inside is columns 1 to 5 of rows 2 to 30, and row 3, column 2
    // must equal raw[6].
    if (vramPicture.isValid())
        program += R"(
/* At (8, 2) of a screen filled with 0x5A: the rows in place, the rest untouched. */
static int check_vram(const char *name, const unsigned char *packed, const unsigned char *raw,
                      int width, int height)
{
    unsigned char vram[1024];
    int row, col, row_bytes = (width + 7) / 8;
    memset(vram, 0x5A, sizeof vram);
    if (bitloom_unpack_vram(packed, vram, 8, 2, width, height) != (size_t)(row_bytes * height)) {
        printf("%s: not unpacked\n", name);
        return 1;
    }
    for (row = 0; row < 64; ++row)
        for (col = 0; col < 16; ++col) {
            int inside = row >= 2 && row < 2 + height && col >= 1 && col < 1 + row_bytes;
            int expected = inside ? raw[(row - 2) * row_bytes + col - 1] : 0x5A;
            if (vram[row * 16 + col] != expected) {
                printf("%s: byte %d of row %d\n", name, col, row);
                return 1;
            }
        }
    return 0;
}
)";
    // Each check runs even after one has failed, so a single run lists all the mismatches. The
    // exit status is cut down to 0 or 1, since a raw count of 256 would wrap to 0 and look like
    // success.
    program += R"(
int main(void)
{
    int bad = 0;
)" + checks + "    return bad != 0;\n}\n";

    const QString source = work.filePath(QStringLiteral("unpack_all.c"));
    const QString binary = work.filePath(QStringLiteral("unpack_all"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(program.data(), qint64(program.size()));
    // Closing flushes the buffered text, so gcc reads the whole source.
    file.close();
    // Any warning is an error, in the header as well: -I does not silence warnings there as
    // -isystem would.
    const Run compiled = runProgram(QStringLiteral("gcc"), work.path(),
                                    {"-std=c89", "-pedantic", "-Wall", "-Wextra", "-Werror", "-I",
                                     include, source, "-o", binary});
    QVERIFY2(compiled.status == 0, compiled.err.constData());
    const Run ran = runProgram(binary, work.path(), {});
    // The checks report with printf, so the reason for a failure is in the standard output and not
    // in the error stream.
    QVERIFY2(ran.status == 0, ran.out.constData());
}

// QImage loads and saves without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestUnpackC)
#include "tst_unpackc.moc"
