// gint's images through the built bitloom-convert: decode back to shades, preview on the mono
// and gray screens, pictures too large refused from their header, the include and the
// constants of a header, the names a gint picture defines, and a manifest of gint pictures
// built through the installed CMake package with gcc and the big-endian SuperH compiler.
#include "gint.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include "ProgramRun.h"

#include <optional>
#include <vector>

// The macro specialises a template of Qt, so it has to stand outside the anonymous namespace
// below.
Q_DECLARE_METATYPE(GintProfile)

namespace {

// The examples are found from the place of this source file at compile time, not from the working
// directory. The source tree must therefore still be there when the test runs.
QDir sourceDir()
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir();
}

// A picture of gint's worked examples.
QString vector(const QString& file)
{
    // An empty name gives the directory itself, which previewDrawsTheScreen uses as its working
    // directory.
    return sourceDir().filePath(QStringLiteral("../core/gint/") + file);
}

// The stand-in header of gint 2.11's structures (pointer) or 2.10's (inline).
QString standIn(bool inlineData)
{
    // The result is handed to gcc or CMake as an include directory, so that #include
    // <gint/display.h> finds a header there.
    return sourceDir().filePath(inlineData ? "../support/gint210" : "../support/gint211");
}

// dir is the program's working directory. Relative names in the arguments and in the messages
// refer to it.
Run convert(const QString& dir, const QStringList& arguments)
{
    return runProgram(QStringLiteral(BITLOOM_CONVERT_PATH), dir, arguments);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // The parent directory is made if it is missing. A failure here shows when the file is opened
    // next.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == qint64(bytes.size());
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The shade gint's converter gives a pixel, and the colour decode gives that shade.
QRgb decodedColour(QRgb pixel)
{
    // Classifying first and then turning the shade into its colour gives the value a pixel should
    // have after a round trip. The colour may differ from the original: a grey of 100 becomes the
    // one dark grey. Tests apply this to the picture they expect, not to the one they got.
    const GintColour c =
        gint_colour(gint_shade(std::uint8_t(qRed(pixel)), std::uint8_t(qGreen(pixel)),
                               std::uint8_t(qBlue(pixel)), std::uint8_t(qAlpha(pixel))));
    return qRgba(c.r, c.g, c.b, c.a);
}

// The first pixel where two pictures differ, or an empty text.
QString firstDifference(const QImage& got, const QImage& wanted)
{
    // Sizes are compared first, since reading a pixel outside a picture is an error in Qt. A
    // picture that failed to load has size 0 x 0 and is reported here.
    if (got.size() != wanted.size())
        return QStringLiteral("%1 x %2, not %3 x %4")
            .arg(got.width())
            .arg(got.height())
            .arg(wanted.width())
            .arg(wanted.height());
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != wanted.pixel(x, y))
                return QStringLiteral("x %1, y %2: %3, not %4")
                    .arg(x)
                    .arg(y)
                    .arg(got.pixel(x, y), 8, 16)
                    .arg(wanted.pixel(x, y), 8, 16);
    // Callers take the empty text as equality and show any other text as the reason of the
    // failure.
    return QString();
}

// A random picture of the shades the profile holds (one pixel of each kind it needs), with
// greys at and near each shade's bounds, colours and partial alpha.
QImage randomPicture(GintProfile profile, int width, int height, quint32 seed)
{
    // The seed alone determines the picture, so a failing row can be repeated exactly.
    QRandomGenerator random(seed);
    // The values stand in pairs on both sides of a bound, 43 and 44, 127 and 128, 215 and 216,
    // with the two ends of the range. A comparison that is off by one puts one of them in the
    // wrong shade.
    static const int bounds[] = {0, 43, 44, 127, 128, 215, 216, 255};
    const bool gray = gint_profile_gray(profile);
    const bool alpha = gint_profile_alpha(profile);
    // This format keeps colour and alpha apart. A premultiplied one would round the colours of
    // pixels with partial alpha and could move them over a bound.
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int v = bounds[random.bounded(8)];
            // Without gray the value is drawn again from the two outer ranges: below 128 it
            // becomes 0 to 43, otherwise 216 to 255. No middle grey is left, so the picture fits a
            // mono profile.
            if (!gray)
                v = v < 128 ? random.bounded(44) : 216 + random.bounded(40);
            // With an alpha profile about a quarter of the pixels get an alpha below 128. The
            // rest, and each pixel of the other profiles, get 128 to 255 and count as opaque.
            const int a =
                alpha && random.bounded(4) == 0 ? random.bounded(128) : 128 + random.bounded(128);
            if (gray && random.bounded(6) == 0)
                picture.setPixel(x, y, qRgba(random.bounded(2) ? 255 : 0, 0, 131, a)); // dark
            else
                picture.setPixel(x, y, qRgba(v, v, v, a));
        }
    // Chance might leave a small picture without a middle grey, so one is set in any case.
    if (gray)
        picture.setPixel(random.bounded(width), random.bounded(height), qRgb(100, 100, 100));
    // This comes last, so it wins where both fall on the same pixel: a 1 x 1 picture of the gray
    // and alpha profile ends up transparent.
    if (alpha)
        picture.setPixel(random.bounded(width), random.bounded(height), qRgba(0, 0, 0, 0));
    return picture;
}

const GintProfile allProfiles[] = {GintProfile::Mono, GintProfile::MonoAlpha, GintProfile::Gray,
                                   GintProfile::GrayAlpha};

// The first 24 bytes of a PNG of that size (signature, IHDR of 8-bit RGBA) and nothing
// after: a header that no decoder can take further.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    // These 16 bytes are the PNG signature, the length 13 of the first chunk and its type IHDR.
    QByteArray bytes = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    // PNG stores numbers with the high byte first, so the shift runs from 24 down to 0: 4096 is
    // written as 00 00 10 00.
    for (const quint32 value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char(value >> shift));
    // The last five bytes of IHDR are bit depth 8, colour type 6 for RGBA, and the compression,
    // filter and interlace methods 0. The chunk's checksum and all pixel data are left off.
    bytes.append(QByteArray::fromHex("0806000000"));
    return bytes;
}

} // namespace

// The class has no state of its own. The tests that write files make a new temporary directory for
// each row, so rows and tests can run alone and in any order. A slot whose name ends in _data
// fills the rows of the slot it is named after.
class TestGintCommands : public QObject
{
    Q_OBJECT

  private slots:
    void decodeGivesTheShadesBack_data();
    void decodeGivesTheShadesBack();
    void decodePicksOnePicture_data();
    void decodePicksOnePicture();
    void previewDrawsTheScreen_data();
    void previewDrawsTheScreen();
    void previewPngHoldsTheShades();
    void oversizedPictureIsRefusedUnread_data();
    void oversizedPictureIsRefusedUnread();
    void headerHasOneIncludeThenConstants_data();
    void headerHasOneIncludeThenConstants();
    void gintNamesClash_data();
    void gintNamesClash();
    void manifestBuildsThroughThePackage();
};

// Each picture through image (or set) --target gint and back through decode gives every
// pixel's shade as gint's converter classifies it: four greys, transparent white.
void TestGintCommands::decodeGivesTheShadesBack_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QStringList>("options");
    // Seven pictures in both forms of the structure make 14 rows.
    for (const char* file : {"ex_mono", "ex_mono_alpha", "ex_gray", "ex_gray_alpha", "ex_wide_gray",
                             "ex_thresholds", "ex_colours"})
        for (const char* generation : {"pointer", "inline"})
            QTest::addRow("%s %s", file, generation)
                << QImage(vector(QString(file) + ".png"))
                << QStringList{"image", "--gint-struct", generation};
    // Each random row uses up one seed, so the pictures differ from row to row and stay the same
    // from run to run. Adding a width or height in the middle changes the pictures of the rows
    // after it.
    quint32 seed = 1;
    // Rows of pixels are stored in words of 32 bits, so the widths lie around that limit: 31, 32
    // and 33, then 95, 128 and 130 with several words. Four profiles, eight widths and two heights
    // make 64 rows.
    for (const GintProfile profile : allProfiles)
        for (const int width : {1, 31, 32, 33, 70, 95, 128, 130})
            for (const int height : {1, 40}) {
                // The seed is read here before the row's picture increases it. It starts at 1 and
                // there are two heights, so the pictures of height 1 get odd seeds and inline,
                // those of height 40 even seeds and pointer.
                const char* generation = seed % 2 ? "inline" : "pointer";
                QTest::addRow("random %s %dx%d %s", gint_profile_name(profile), width, height,
                              generation)
                    << randomPicture(profile, width, height, seed++)
                    << QStringList{"image", "--gint-struct", generation};
            }
    // The 9 x 3 example is cut into nine elements, three across and three down.
    QTest::newRow("set of 3 x 1 elements")
        << QImage(vector("ex_gray_alpha.png"))
        << QStringList{"set", "--size", "3x1", "--borders", "none"};
    // Elements 33 wide need two words a row, and 66 x 10 gives four of them, so both the second
    // word and the order of the elements are put to the test.
    QTest::newRow("set of 33 x 5 elements, inline")
        << randomPicture(GintProfile::GrayAlpha, 66, 10, 99)
        << QStringList{"set", "--size", "33x5", "--borders", "none", "--gint-struct", "inline"};
}

void TestGintCommands::decodeGivesTheShadesBack()
{
    QFETCH(QImage, picture);
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The picture goes through a PNG file, which keeps colour and alpha without loss.
    QVERIFY(picture.save(dir.filePath("picture.png")));
    Run run = convert(dir.path(),
                      options + QStringList{"--target", "gint", "-o", "picture.h", "picture.png"});
    QVERIFY2(run.status == 0, run.err.constData());
    run = convert(dir.path(), {"decode", "-o", "back.png", "picture.h"});
    QVERIFY2(run.status == 0, run.err.constData());
    // For gint text decode has nothing to add on success, so the error stream must be empty.
    QCOMPARE(run.err, QByteArray());

    // A set's elements come back one under the other, row by row of the tileset.
    QImage wanted;
    const QImage colours = picture.convertToFormat(QImage::Format_ARGB32);
    if (options.front() == "set") {
        // The test relies on the set's options beginning with set, --size and the size, in this
        // order.
        const QStringList size = options.at(2).split('x');
        const int w = size[0].toInt(), h = size[1].toInt();
        const int columns = colours.width() / w, rows = colours.height() / h;
        // The expected picture is one element wide and as high as all elements together.
        wanted = QImage(w, h * columns * rows, QImage::Format_ARGB32);
        // Element e lies in column e % columns and row e / columns of the tileset. With three
        // columns, element 4 is the middle one of the second row, and its pixels go to rows 4h to
        // 5h - 1 of the column.
        for (int e = 0; e < columns * rows; ++e)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    wanted.setPixel(x, e * h + y,
                                    colours.pixel((e % columns) * w + x, (e / columns) * h + y));
    } else {
        wanted = colours;
    }
    // Up to here wanted holds the original colours. Each is now replaced by the colour its shade
    // decodes to.
    for (int y = 0; y < wanted.height(); ++y)
        for (int x = 0; x < wanted.width(); ++x)
            wanted.setPixel(x, y, decodedColour(wanted.pixel(x, y)));
    // Both sides have the same format, so the comparison is one of plain colour and alpha values.
    const QImage back = QImage(dir.filePath("back.png")).convertToFormat(QImage::Format_ARGB32);
    const QString difference = firstDifference(back, wanted);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // What decode wrote is converted again into the same text.
    if (options.front() == "image") {
        // The same options are used, so the structure has the same form. The inputs are called
        // picture.png and back.png, yet the texts must match byte for byte, so with -o the input's
        // name must not show in the text. That the second pass gives the same text also means that
        // the decoded colours are classified as the shades they stand for.
        run = convert(dir.path(),
                      options + QStringList{"--target", "gint", "-o", "again.h", "back.png"});
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(contents(dir.filePath("again.h")), contents(dir.filePath("picture.h")));
    }
}

// Without --name decode takes the text's one picture; of several, the one named.
void TestGintCommands::decodePicksOnePicture_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("picture"); // the worked example decoded, or the error's end

    // The pictures are listed in the order of the manifest, not by name.
    QTest::newRow("several, none named")
        << QStringList{} << 1
        << "assets.h: the text holds 3 pictures (ex_gray, ex_mono, ex_gray_alpha): name one "
           "with --name\n";
    QTest::newRow("an image") << QStringList{"--name", "ex_mono"} << 0 << "ex_mono.png";
    QTest::newRow("the other image")
        << QStringList{"--name", "ex_gray_alpha"} << 0 << "ex_gray_alpha.png";
    // The set's elements are 9 x 1, the full width of the example. Put one under the other they
    // give the example back, so the expected picture is the file itself.
    QTest::newRow("a set") << QStringList{"--name", "ex_gray"} << 0 << "ex_gray.png";
    // Elements count from 0, so ex_gray_1 is the second row of the picture. The text here does not
    // end in .png, which tells the test to cut out that row.
    QTest::newRow("one element of the set")
        << QStringList{"--name", "ex_gray_1"} << 0 << "ex_gray row 1";
    QTest::newRow("no such picture")
        << QStringList{"--name", "ex_bwb"} << 1 << "assets.h: the text holds no picture ex_bwb\n";
    // Size and layout are read from the gint text itself, so options that state them contradict
    // it. That is a usage error, status 64, while a name that is not found is status 1.
    QTest::newRow("a layout for gint text")
        << QStringList{"--layout", "ml"} << 64
        << "assets.h: gint text has its own size, layout and shades: no --layout\n";
    QTest::newRow("a size for gint text")
        << QStringList{"--size", "9x3"} << 64
        << "assets.h: gint text has its own size, layout and shades: no --size\n";
}

void TestGintCommands::decodePicksOnePicture()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, picture);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The examples are copied because the manifest names its files relative to itself.
    for (const char* file : {"ex_gray.png", "ex_mono.png", "ex_gray_alpha.png"})
        QVERIFY(QFile::copy(vector(file), dir.filePath(file)));
    // One text then holds a set, an image with a pointer to its data and an image with its data
    // inline, so decode has to tell three forms apart.
    QVERIFY(writeFile(dir.filePath("assets.yaml"), "assets:\n"
                                                   "  - file: ex_gray.png\n"
                                                   "    kind: set\n"
                                                   "    size: 9x1\n"
                                                   "    borders: none\n"
                                                   "    target: gint\n"
                                                   "  - file: ex_mono.png\n"
                                                   "    target: gint\n"
                                                   "  - file: ex_gray_alpha.png\n"
                                                   "    target: gint\n"
                                                   "    gint-struct: inline\n"));
    Run run = convert(dir.path(), {"manifest", "-o", "assets.h", "assets.yaml"});
    QVERIFY2(run.status == 0, run.err.constData());
    // The options stand before the input file, as a user would type them.
    run = convert(dir.path(),
                  QStringList{"decode", "-o", "back.png"} + options + QStringList{"assets.h"});
    QCOMPARE(run.status, status);
    if (status != 0) {
        // In the rows that fail, the picture column holds the message without the program's name.
        QCOMPARE(QString::fromUtf8(run.err), "bitloom-convert: " + picture);
        // A refused run must not leave a picture behind.
        QVERIFY(!QFile::exists(dir.filePath("back.png")));
        return;
    }
    QImage wanted;
    // The rectangle cut out otherwise starts at x 0, y 1 and is 9 wide and 1 high, which is the
    // second element.
    if (picture.endsWith(QLatin1String(".png")))
        wanted = QImage(vector(picture)).convertToFormat(QImage::Format_ARGB32);
    else
        wanted =
            QImage(vector("ex_gray.png")).convertToFormat(QImage::Format_ARGB32).copy(0, 1, 9, 1);
    // The examples hold their original colours, so the expected picture is reduced to shades
    // before it is compared.
    for (int y = 0; y < wanted.height(); ++y)
        for (int x = 0; x < wanted.width(); ++x)
            wanted.setPixel(x, y, decodedColour(wanted.pixel(x, y)));
    const QString difference = firstDifference(
        QImage(dir.filePath("back.png")).convertToFormat(QImage::Format_ARGB32), wanted);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// The screens worked by hand from the examples' pixels: on the gray screen a character a
// pixel (U+2588 black, U+2593 dark, U+2591 light, blank white or transparent), on the mono
// screen half blocks; a gray image is not drawn on the mono screen.
void TestGintCommands::previewDrawsTheScreen_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // The characters are named here so that the expected screens below can be read pixel by pixel.
    const QString block = QStringLiteral("\u2588"), dark = QStringLiteral("\u2593"),
                  light = QStringLiteral("\u2591"), top = QStringLiteral("\u2580"),
                  bottom = QStringLiteral("\u2584");

    // BDLWTBDLW / TWTLTDTBT / LDBWTTTTD
    QTest::newRow("gray_alpha on its gray screen")
        << QStringList{"--target", "gint", "ex_gray_alpha.png"} << 0
        << (block + dark + light + "  " + block + dark + light + " \n" + "   " + light + " " +
            dark + " " + block + " \n" + light + dark + block + "     " + dark + "\n")
        << QString();
    // Three rows of pixels make two lines of half blocks, the second with just one row of pixels
    // in it. Both are blank, and the note explains why. The run still succeeds.
    QTest::newRow("gray_alpha on the mono screen")
        << QStringList{"--target", "gint", "--screen", "mono", "ex_gray_alpha.png"} << 0
        << QString("         \n         \n")
        << "bitloom-convert: note: ex_gray_alpha.png: a gray_alpha image is drawn only by the "
           "gray engine; the mono screen stays white\n";
    // BWTBWTBWT / TTTTTTTTB / WWWWWWWWW
    QTest::newRow("mono_alpha on its mono screen")
        << QStringList{"--target", "gint", "ex_mono_alpha.png"} << 0
        << (top + "  " + top + "  " + top + " " + bottom + "\n         \n") << QString();
    // Without a --screen option the screen follows the image. Here a mono image is put on the gray
    // screen, which takes a character for each pixel, so the same picture has three lines instead
    // of two.
    QTest::newRow("mono_alpha on the gray screen")
        << QStringList{"--target", "gint", "--screen", "gray", "ex_mono_alpha.png"} << 0
        << (block + "  " + block + "  " + block + "  \n        " + block + "\n         \n")
        << QString();
    // BWB forced to gray: invisible without the gray engine.
    QTest::newRow("black and white forced gray, mono screen")
        << QStringList{"--target", "gint", "--profile", "gray", "--screen", "mono", "ex_bwb.png"}
        << 0 << QString("   \n")
        << "bitloom-convert: note: ex_bwb.png: a gray image is drawn only by the gray engine; "
           "the mono screen stays white\n";
    // The threshold decides between black and white alone, so no gray is left and even the gray
    // screen shows just full blocks and blanks.
    QTest::newRow("the one-bit rules give a mono image")
        << QStringList{"--target", "gint", "--threshold", "600", "--screen", "gray", "ex_gray.png"}
        << 0
        << (block + block + block + " " + block + block + block + " " + block + "\n" + " " + block +
            block + block + " " + block + block + block + " \n" + block + block + block + block +
            block + block + block + block + block + "\n")
        << QString();
    // A profile given by hand is not widened in silence. The message tells the first pixel that
    // does not fit, and nothing is drawn.
    QTest::newRow("a profile too small")
        << QStringList{"--target", "gint", "--profile", "mono", "ex_gray.png"} << 1 << QString()
        << "bitloom-convert: ex_gray.png: The picture has dark gray at x 1, y 0, which the "
           "profile mono cannot hold.\n";
    // A usage error has a second line that points to the help. The whole text is compared, so that
    // line is part of what is expected.
    QTest::newRow("gint with a font's text")
        << QStringList{"--target", "gint", "--font", "font.bdf", "--text", "A"} << 64 << QString()
        << "bitloom-convert: --font draws a text in black: no --target\n"
           "Try \"bitloom-convert preview --help\".\n";
    QTest::newRow("a screen without gint")
        << QStringList{"--screen", "gray", "ex_gray.png"} << 64 << QString()
        << "bitloom-convert: --screen needs --target gint\n"
           "Try \"bitloom-convert preview --help\".\n";
}

void TestGintCommands::previewDrawsTheScreen()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // The program runs in the directory of the examples, so the messages name the files without a
    // path. None of the rows has -o, so nothing is written there.
    const Run run = convert(vector(QString()), QStringList{"preview"} + options);
    // The error text comes first because a failed comparison ends the test: if the program fails,
    // its message is shown and not just a wrong status.
    QCOMPARE(QString::fromUtf8(run.err), err);
    QCOMPARE(QString::fromUtf8(run.out), out);
    QCOMPARE(run.status, status);
}

// With -o the gray screen is a PNG of the four greys, each pixel scale x scale, white where
// the image is transparent.
void TestGintCommands::previewPngHoldsTheShades()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // No --screen is given, so the screen is chosen by the picture, which needs the gray one.
    const Run run = convert(dir.path(), {"preview", "--target", "gint", "--scale", "3", "-o",
                                         "screen.png", vector("ex_gray_alpha.png")});
    QVERIFY2(run.status == 0, run.err.constData());
    const QImage picture(vector("ex_gray_alpha.png"));
    // The 9 x 3 example at scale 3 is 27 x 9 pixels.
    QImage wanted(27, 9, QImage::Format_ARGB32);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 27; ++x) {
            // The division drops the remainder, so x 0 to 2 read pixel 0 and x 3 to 5 read pixel
            // 1.
            const QRgb shade = decodedColour(picture.pixel(x / 3, y / 3));
            // The screen is a picture without holes: decode keeps a transparent pixel transparent,
            // preview shows it as opaque white.
            wanted.setPixel(x, y, qAlpha(shade) == 0 ? qRgb(255, 255, 255) : shade);
        }
    const QString difference = firstDifference(
        QImage(dir.filePath("screen.png")).convertToFormat(QImage::Format_ARGB32), wanted);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// A picture wider or taller than gint's 12-bit fields is refused from its file's header: a
// PNG that holds nothing past its header is refused for its size, not as a broken file, and
// the output already there is left as it was. A BMP goes through Qt's reader alike.
void TestGintCommands::oversizedPictureIsRefusedUnread_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("size");

    // 4096 is the first width that 12 bits cannot hold, and 4095 the last that they can. The other
    // side is 1, so the width alone is the reason.
    QTest::newRow("PNG 4096 wide, image")
        << "wide.png" << pngHeaderOnly(4096, 1) << QStringList{"image"} << "4096 x 1";
    QTest::newRow("PNG 20000 tall, image")
        << "tall.png" << pngHeaderOnly(3, 20000) << QStringList{"image"} << "3 x 20000";
    QTest::newRow("PNG 4096 wide, preview")
        << "wide.png" << pngHeaderOnly(4096, 1) << QStringList{"preview"} << "4096 x 1";
    // The one-bit rules are another way to convert a picture, and the limit has to be checked
    // there as well.
    QTest::newRow("PNG 5000 tall, the one-bit rules")
        << "tall.png" << pngHeaderOnly(1, 5000) << QStringList{"image", "--threshold", "100"}
        << "1 x 5000";
    // The BMP is made in memory by Qt and is a complete file, unlike the PNGs. Its row checks the
    // size and the message, not that the pixels stay unread.
    QBuffer bmp;
    bmp.open(QIODevice::WriteOnly);
    QImage wide(4100, 2, QImage::Format_RGB32);
    wide.fill(Qt::white);
    QVERIFY(wide.save(&bmp, "BMP"));
    QTest::newRow("BMP 4100 wide, through Qt's reader")
        << "wide.bmp" << bmp.data() << QStringList{"image"} << "4100 x 2";
}

void TestGintCommands::oversizedPictureIsRefusedUnread()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, command);
    QFETCH(QString, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(file), bytes));
    // The output exists before the run, so a program that opened it for writing too early would
    // leave it empty or changed.
    QVERIFY(writeFile(dir.filePath("out.h"), "kept\n"));
    const Run run =
        convert(dir.path(), command + QStringList{"--target", "gint", "-o", "out.h", file});
    // The whole message is compared. A decoder that tried to read the pixels would complain of a
    // broken file instead.
    QCOMPARE(QString::fromUtf8(run.err), "bitloom-convert: " + file + ": The picture is " + size +
                                             " pixels, more than gint's 4095 x 4095.\n");
    QCOMPARE(run.status, 1);
    QCOMPARE(contents(dir.filePath("out.h")), QByteArray("kept\n"));
}

// A header of several gint pictures includes gint's header once, at its top, and each
// picture's constants follow it; the header compiles against the stand-in and the constants
// hold the sizes. --no-include leaves the include out.
void TestGintCommands::headerHasOneIncludeThenConstants_data()
{
    // The options also tell the test what to expect: --name means a single picture, and
    // --output-dir a header for each.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("includes");
    QTest::newRow("one header") << QStringList{"-o", "all.h"} << 1;
    QTest::newRow("one picture, no guard") << QStringList{"--name", "one", "-o", "all.h"} << 1;
    QTest::newRow("a header a picture") << QStringList{"--output-dir", "out"} << 1;
    QTest::newRow("no include") << QStringList{"--no-include", "-o", "all.h"} << 0;
}

void TestGintCommands::headerHasOneIncludeThenConstants()
{
    QFETCH(QStringList, options);
    QFETCH(int, includes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const bool one = options.contains("--name");
    // A single name cannot serve two pictures, so the row with --name converts one.
    const QStringList pictures = one ? QStringList{vector("ex_gray.png")}
                                     : QStringList{vector("ex_gray.png"), vector("ex_mono.png")};
    Run run = convert(dir.path(),
                      QStringList{"image", "--target", "gint", "--constants"} + options + pictures);
    QVERIFY2(run.status == 0, run.err.constData());
    QStringList headers;
    // With --output-dir the headers are named after the pictures. Otherwise there is one header,
    // whatever number of pictures it holds.
    if (options.contains("--output-dir"))
        headers = QStringList{"out/ex_gray.h", "out/ex_mono.h"};
    else
        headers = QStringList{"all.h"};
    QByteArray program = "#include <stdio.h>\n";
    for (const QString& header : headers) {
        const QByteArray text = contents(dir.filePath(header));
        // The count must be exact: a second include in a header of two pictures fails here, and so
        // does one left in despite --no-include.
        QCOMPARE(text.count("#include <gint/display.h>\n"), includes);
        // Every #define comes after the include and its blank line.
        const int include = text.indexOf("#include <gint/display.h>\n\n");
        // The first constant that ends in _WIDTH marks where the constants begin. Index 0 is
        // excluded too, since a #define has to stand before the name.
        const int define = text.indexOf("_WIDTH ");
        QVERIFY2(define > 0, text.constData());
        if (includes)
            QVERIFY2(include >= 0 && include < define, text.constData());
        // A header without the include still uses gint's types, so the program has to include them
        // before it.
        if (!includes)
            program += "#include <gint/display.h>\n";
        program += "#include \"" + header.toUtf8() + "\"\n";
    }
    // The program prints constants and fields of the structures together. This shows that the
    // names can be used in C and that both agree on the sizes.
    program += one ? "int main(void) { printf(\"%d %d %d\\n\", ONE_WIDTH, ONE_HEIGHT, "
                     "one.width); return 0; }\n"
                   : "int main(void) { printf(\"%d %d %d %d %d\\n\", EX_GRAY_WIDTH, "
                     "EX_GRAY_HEIGHT, EX_MONO_WIDTH, ex_gray.profile, ex_mono.profile); "
                     "return 0; }\n";
    QVERIFY(writeFile(dir.filePath("main.c"), program));
    const QString gcc = QStandardPaths::findExecutable(QStringLiteral("gcc"));
    QVERIFY(!gcc.isEmpty());
    // Warnings are errors here, so a header that gcc merely complains about fails too.
    run = runProgram(
        gcc, dir.path(),
        {"-std=c99", "-Wall", "-Wextra", "-Werror", "-I", standIn(false), "-o", "main", "main.c"});
    QVERIFY2(run.status == 0, run.err.constData());
    run = runProgram(dir.filePath("main"), dir.path(), {});
    // The single picture gives 9 3 9: the two constants and the width field. With two, the last
    // numbers are the profiles, 2 for ex_gray and 0 for ex_mono.
    QCOMPARE(run.out, QByteArray(one ? "9 3 9\n" : "9 3 9 2 0\n"));
}

// The names gint's text defines beside the picture's: NAME_data, a set's NAME_i and
// NAME_i_data (only as many as it has) and NAME_COUNT. A clash fails the run before it
// writes anything; names that only look alike pass.
void TestGintCommands::gintNamesClash_data()
{
    QTest::addColumn<QStringList>("arguments"); // files named as the pictures they copy
    QTest::addColumn<QString>("clash");         // the error's end; empty: no clash

    // Cut into 3 x 1 elements, ex_gray with its 9 x 3 pixels has nine of them, numbered 0 to 8.
    // ex_bwb is 3 x 1 and makes a set of one.
    const QStringList set{"set", "--size", "3x1", "--borders", "none", "--target", "gint"};
    QTest::newRow("an image and its data's name")
        << QStringList{"image", "--target", "gint", "a=ex_bwb", "a_data=ex_bwb"}
        << "a_data.png: \"a_data\" is also defined for a.png\n";
    // An inline image keeps its data within the structure, so no array of its own is defined and
    // a_data can be the name of another picture.
    QTest::newRow("the data's name of an inline image is free")
        << QStringList{"image",  "--target", "gint",         "--gint-struct",
                       "inline", "a=ex_bwb", "a_data=ex_bwb"}
        << QString();
    QTest::newRow("an element of a set") << (set + QStringList{"t=ex_gray", "t_8=ex_bwb"})
                                         << "t_8.png: \"t_8\" is also defined for t.png\n";
    // The set t ends with t_8, so t_9 belongs to no element. The names taken depend on the number
    // of elements, not on the pattern alone.
    QTest::newRow("past the last element")
        << (set + QStringList{"t=ex_gray", "t_9=ex_bwb"}) << QString();
    QTest::newRow("an element's data") << (set + QStringList{"t=ex_gray", "t_0_data=ex_bwb"})
                                       << "t_0_data.png: \"t_0_data\" is also defined for t.png\n";
    // The count keeps the picture's name as it is and adds _COUNT in capitals.
    QTest::newRow("the count") << (set + QStringList{"t=ex_gray", "t_COUNT=ex_bwb"})
                               << "t_COUNT.png: \"t_COUNT\" is also defined for t.png\n";
    // For a set called T the count and the constant for it have the same name. A picture must not
    // be reported as clashing with itself.
    QTest::newRow("the count in capitals is the constant")
        << (set + QStringList{"--constants", "T=ex_gray"}) << QString();
    // With --mask an ML picture would have an array for its mask. A gint image keeps transparency
    // in its own data, so a_mask stays free.
    QTest::newRow("no mask array beside a gint image")
        << QStringList{"image", "--target", "gint", "--mask", "a=ex_bwb", "a_mask=ex_bwb"}
        << QString();
}

void TestGintCommands::gintNamesClash()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, clash);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A header a picture, so that even one picture is named after its file.
    QStringList words;
    for (const QString& argument : arguments) {
        // An argument with an equals sign is a file to make: "t_8=ex_bwb" copies ex_bwb.png to
        // t_8.png and passes that name on. Options pass unchanged, so none of them may contain an
        // equals sign.
        const int equals = argument.indexOf('=');
        if (equals < 0) {
            words << argument;
            continue;
        }
        const QString file = argument.left(equals) + ".png";
        QVERIFY(QFile::copy(vector(argument.mid(equals + 1) + ".png"), dir.filePath(file)));
        words << file;
    }
    const Run run = convert(dir.path(), words + QStringList{"--output-dir", "out"});
    if (clash.isEmpty()) {
        QVERIFY2(run.status == 0, run.err.constData());
        return;
    }
    QCOMPARE(QString::fromUtf8(run.err), "bitloom-convert: " + clash);
    QCOMPARE(run.status, 1);
    // Not even the directory may exist, which shows that the names are checked before anything is
    // written.
    QVERIFY(!QFileInfo::exists(dir.filePath("out")));
}

// A manifest of gint pictures (an image, a forced profile, a set) and an ML one, converted
// at build time by bitloom_add_assets of the installed package: a host program built with
// gcc against the stand-in reads every field and data byte of the worked examples, and the
// calculator's big-endian SuperH compiler, where installed, puts the header word and the
// data in the object.
void TestGintCommands::manifestBuildsThroughThePackage()
{
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    const QString ninja = QStandardPaths::findExecutable(QStringLiteral("ninja"));
    // The other tests do not need these tools, so just this one is skipped without them.
    if (cmake.isEmpty() || ninja.isEmpty())
        QSKIP("cmake and ninja are needed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The package is installed into the temporary directory from the build tree. The project below
    // finds it there and so uses the files a user would get, not those of the build.
    Run run = runProgram(cmake, dir.path(),
                         {"--install", QStringLiteral(BITLOOM_BUILD_DIR), "--prefix",
                          dir.filePath("prefix"), "--component", "convert"});
    QVERIFY2(run.status == 0, run.err.constData());
    const QString project = dir.filePath("game");
    QVERIFY(QDir().mkpath(project));
    for (const char* file : {"ex_gray_alpha.png", "ex_bwb.png", "ex_wide_gray.png", "ex_mono.png"})
        QVERIFY(QFile::copy(vector(file), project + '/' + file));
    // ex_bwb is black and white but is given the profile gray_alpha, so its three layers are all
    // written. ex_mono has no target and becomes a plain byte array in the same header.
    QVERIFY(writeFile(project + "/assets.yaml", "assets:\n"
                                                "  - file: ex_gray_alpha.png\n"
                                                "    target: gint\n"
                                                "  - file: ex_bwb.png\n"
                                                "    target: gint\n"
                                                "    profile: gray_alpha\n"
                                                "  - file: ex_wide_gray.png\n"
                                                "    kind: set\n"
                                                "    size: 17x1\n"
                                                "    borders: none\n"
                                                "    target: gint\n"
                                                "  - file: ex_mono.png\n"));
    // The calculator's build makes an object library, which needs no linking and so no startup
    // code or system library. The assets are attached in the same way in both builds, and STAND_IN
    // leads to the header with gint's types.
    QVERIFY(writeFile(project + "/CMakeLists.txt",
                      "cmake_minimum_required(VERSION 3.20)\n"
                      "project(GintGame C)\n"
                      "find_package(Bitloom REQUIRED)\n"
                      "if(CALCULATOR)\n"
                      "    add_library(game OBJECT assets.c)\n"
                      "else()\n"
                      "    add_executable(game main.c)\n"
                      "endif()\n"
                      "bitloom_add_assets(game MANIFEST assets.yaml)\n"
                      "target_include_directories(game PRIVATE \"${STAND_IN}\")\n"
                      "set_target_properties(game PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)\n"
                      "target_compile_options(game PRIVATE -Wall -Wextra -Werror)\n"));
    // The calculator's build compiles just the header through this file, since main.c needs stdio.
    QVERIFY(writeFile(project + "/assets.c", "#include \"assets.h\"\n"));
    // show works out the number of bytes from the fields: 4 for each word, (width + 31) / 32 words
    // a row, times the height and the layers of the profile. For ex_gray_alpha, 9 x 3 with profile
    // 3, that is 4 * 1 * 3 * 3 = 36 bytes, the nine words expected below. The bytes are printed
    // one by one, so the output does not depend on the byte order of the host.
    QVERIFY(writeFile(
        project + "/main.c",
        "#include \"assets.h\"\n#include <stdio.h>\n"
        "static void show(const bopti_image_t *img)\n{\n"
        "    static const int layers[4] = {1, 2, 2, 3};\n"
        "    unsigned size = 4 * ((img->width + 31) / 32) * img->height * layers[img->profile];\n"
        "    printf(\"%u %u %u %u\", img->gray, img->profile, img->width, img->height);\n"
        "    for (unsigned i = 0; i < size; ++i)\n"
        "        printf(\"%s%02x\", i % 4 ? \"\" : \" \", img->data[i]);\n"
        "    printf(\"\\n\");\n}\n"
        "int main(void)\n{\n"
        "    show(&ex_gray_alpha);\n    show(&ex_bwb);\n"
        "    for (int i = 0; i < EX_WIDE_GRAY_COUNT; ++i)\n        show(ex_wide_gray[i]);\n"
        "    printf(\"%d %d %d %d\\n\", EX_WIDE_GRAY_WIDTH, EX_WIDE_GRAY_HEIGHT, "
        "EX_MONO_WIDTH, (int)sizeof ex_mono);\n"
        "    return 0;\n}\n"));
    // The worked examples' bytes; the set's elements are the wide example's halves, each one
    // word a row.
    const QByteArray wanted = "1 3 9 3 f7800000 a5000000 c6000000 55000000 11000000 05000000 "
                              "f0800000 a0000000 60800000\n"
                              "1 3 3 1 e0000000 a0000000 a0000000\n"
                              "0 0 17 1 80000000\n"
                              "1 2 17 1 00010000 00008000\n"
                              "1 2 17 1 00000000 80000000\n"
                              "1 2 17 1 00030000 00010000\n"
                              "17 1 9 6\n";
    const QString build = dir.filePath("build");
    // CMAKE_PREFIX_PATH leads find_package to the package installed above.
    run = runProgram(cmake, dir.path(),
                     {"-S", project, "-B", build, "-G", "Ninja", "-DCMAKE_C_COMPILER=gcc",
                      "-DCMAKE_PREFIX_PATH=" + dir.filePath("prefix"),
                      "-DSTAND_IN=" + standIn(false)});
    QVERIFY2(run.status == 0, run.err.constData());
    run = runProgram(cmake, dir.path(), {"--build", build});
    // Ninja passes the compiler's messages on through its output stream, so a failure shows both
    // streams.
    QVERIFY2(run.status == 0, (run.out + run.err).constData());
    run = runProgram(build + "/game", dir.path(), {});
    // Elements of a set have profiles of their own: the first of ex_wide_gray is mono with one
    // word, the others gray with two. The 6 at the end is the size of ex_mono: 9 pixels take 2
    // bytes a row, in 3 rows.
    QCOMPARE(run.out, wanted);

    // The cross compiler is looked for after the host's part, so without it that part has still
    // been checked before the test is marked as skipped.
    const QString gcc = QStandardPaths::findExecutable(QStringLiteral("sh4-linux-gnu-gcc"));
    const QString objcopy = QStandardPaths::findExecutable(QStringLiteral("sh4-linux-gnu-objcopy"));
    if (gcc.isEmpty() || objcopy.isEmpty())
        QSKIP("gcc-sh4-linux-gnu is not installed");
    const QString cross = dir.filePath("calculator");
    // The option -mb selects big-endian code, and -fdata-sections gives each array and structure a
    // section of its own that can be read by name. Without position-independent code the
    // structures that hold an address stay in read-only data. Building a static library in CMake's
    // compiler check avoids linking a program, for which nothing is provided here.
    run = runProgram(
        cmake, dir.path(),
        {"-S", project, "-B", cross, "-G", "Ninja", "-DCMAKE_SYSTEM_NAME=Generic",
         "-DCMAKE_C_COMPILER=" + gcc, "-DCMAKE_C_FLAGS=-mb -ffreestanding -fno-pic -fdata-sections",
         "-DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY", "-DCALCULATOR=ON",
         "-DCMAKE_PREFIX_PATH=" + dir.filePath("prefix"), "-DSTAND_IN=" + standIn(false)});
    QVERIFY2(run.status == 0, run.err.constData());
    run = runProgram(cmake, dir.path(), {"--build", cross});
    QVERIFY2(run.status == 0, (run.out + run.err).constData());
    QString object;
    // The directory in which CMake puts the object depends on its generator and version, so the
    // file is searched for. The star allows for a longer suffix such as .obj.
    QDirIterator objects(cross, {"assets.c.o*"}, QDir::Files, QDirIterator::Subdirectories);
    if (objects.hasNext())
        object = objects.next();
    QVERIFY(!object.isEmpty());
    // objcopy writes the bytes of one section as they stand in the object, with no file format
    // around them. If it fails, its message is returned in their place, so the comparison fails
    // and shows the cause in hexadecimal.
    const auto section = [&](const QString& name) {
        const QString bin = dir.filePath(name + ".bin");
        const Run copied = runProgram(objcopy, dir.path(),
                                      {"-O", "binary", "--only-section=" + name, object, bin});
        return copied.status == 0 ? contents(bin) : "objcopy: " + copied.err;
    };
    // The first word is 83 009 003 in hexadecimal: the gray bit and profile 3 in the top byte,
    // then the width 9 and the height 3 in 12 bits each. The four zero bytes after it are the
    // place of the data's address, which is filled in at linking.
    QCOMPARE(section(".rodata.ex_gray_alpha").toHex(), QByteArray("8300900300000000"));
    // These are the nine words the host program printed, so the data has the same byte order on
    // both machines.
    QCOMPARE(section(".rodata.ex_gray_alpha_data").toHex(),
             QByteArray("f7800000a5000000c600000055000000110000000500000"
                        "0f0800000a000000060800000"));
    QCOMPARE(section(".rodata.ex_bwb").toHex(), QByteArray("8300300100000000"));
    // The second element is gray without alpha, hence 82. Its width 17 is 011 in hexadecimal, and
    // its height is 1.
    QCOMPARE(section(".rodata.ex_wide_gray_1").toHex(), QByteArray("8201100100000000"));
}

// The tests open no window, so they need no display.
QTEST_GUILESS_MAIN(TestGintCommands)
#include "tst_gintcommands.moc"
