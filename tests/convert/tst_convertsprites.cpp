/*
 * Runs the built bitloom-convert program as a child process on small pictures and compares its
 * exit status, standard output, standard error and written files with exact expectations. The
 * expectations are either texts and pixel rows worked by hand or the result of calling the plane,
 * packing and array text functions inside the test process. A first step fills one temporary
 * folder with pictures, GIFs and a sprite sheet, which the tests then name by relative path while
 * adding files of their own. Data functions supply rows of arguments and results, and the test of
 * the same name runs once per row. Because the folder is shared between rows, several tests remove
 * or prefill an output file before a run so that a stale one cannot be judged.
 */
#include "TestPictures.h"
#include "generating.h"
#include "layouts.h"
#include "loading.h"
#include "pixels.h"
#include "qtdeclarations.h"
#include "qtpictures.h"
#include "qttext.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <QtTest>

#include "ProgramRun.h"

#include <vector>

namespace {

// Starts the program whose path is compiled in as BITLOOM_CONVERT_PATH. The tests pass bare file
// names such as sprite.png, so dir has to be the folder that holds them.
Run convert(const QString& dir, const QStringList& arguments,
            const QStringList& variables = QStringList())
{
    RunSettings settings;
    // Entries have the form NAME=value, such as COLUMNS=80 or COLORFGBG=15;0. The preview tests
    // use them to describe a terminal to the child process.
    settings.variables = variables;
    return runProgram(QStringLiteral(BITLOOM_CONVERT_PATH), dir, arguments, settings);
}

// Creates or replaces a file under the test folder. The checks inside return from this helper and
// not from its caller, so a failed write is recorded as a failure while the calling test runs on.
void writeFile(const QString& path, const QByteArray& text)
{
    // QFile does not create folders, and a path such as game/assets.yaml lies in one that does not
    // exist yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), qint64(text.size()));
}

// Reads a whole file. One that cannot be opened gives the text (missing) instead of an empty
// array, so a comparison tells an absent file from an empty one.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Sets the four rules in one expression, so that the expected planes below can state them inline.
// The threshold is on the scale of red + green + blue, 0 to 765.
OneBitRules rulesOf(int threshold, bool invert, Dither dither, bool transparentClear)
{
    OneBitRules rules;
    rules.threshold = threshold;
    rules.invert = invert;
    rules.dither = dither;
    rules.transparentClear = transparentClear;
    return rules;
}

// Builds the text format that belongs to a layout. The defaults are decimal numbers with spaces
// and no wrapping, which is what the program writes without format options.
ArrayFormat formatOf(Layout layout, bool hex = false, bool spaces = true, bool wrap = false)
{
    ArrayFormat format;
    format.hex = hex;
    format.spaces = spaces;
    format.wrap = wrap;
    // Whether the array holds words follows from the layout and not from the caller. An
    // expectation for ml16 therefore needs a format made with Layout::Ml16, while the tests below
    // share one ml format among ml, variant, xbm and pages.
    format.words = layout_words(layout);
    return format;
}

// How a plane becomes bytes: pack_plane, or pack_mask in the AND polarity.
using Packer = std::vector<unsigned char> (*)(const BitPlane&, Layout);

// Fixes the polarity argument of pack_mask so that the function fits the Packer signature. This is
// the packer for masks written without --mask-polarity or with the value and.
std::vector<unsigned char> andMask(const BitPlane& plane, Layout layout)
{
    return pack_mask(plane, layout, MaskPolarity::And);
}

// The same adapter for --mask-polarity opaque. The plane passed in must have been made with the
// opaque polarity too, because plane and packing are chosen separately.
std::vector<unsigned char> opaqueMask(const BitPlane& plane, Layout layout)
{
    return pack_mask(plane, layout, MaskPolarity::Opaque);
}

// The end of the warning for an ml16 picture, frames or elements that are not 16 x 16.
const QByteArray ml16Warning = ": MonochromeLib's ML_bmp_16_* draw 16 x 16 only and read 16 "
                               "words a sprite\n";

// Whether standard error of a run that succeeds holds nothing or, when warned, the one
// line of the ml16 warning.
bool quietOrMl16Warning(QByteArray err, bool warned)
{
    // The sprite cut into 4 x 3 elements without borders leaves columns out, and says so.
    err.replace("bitloom-convert: sprite.png: 11 x 6 is not whole 4 x 3 elements: 3 columns at "
                "the right are left out\n",
                "");
    // With no warning due, whatever is left after the removal above counts as unexpected output
    // and fails the caller.
    if (!warned)
        return err.isEmpty();
    // One line feed together with the fixed start and end means exactly one line. The middle,
    // which names the file and its size, is left open here; ml16WarnsForOtherSizes checks it word
    // for word.
    return err.count('\n') == 1 && err.startsWith("bitloom-convert: ") && err.endsWith(ml16Warning);
}

// One array of one picture, as the encoding functions write it.
QByteArray arrayText(const BitPlane& plane, Layout layout, const QString& name,
                     const ArrayFormat& format, Packer pack = pack_plane)
{
    // The vector owns the bytes and has to live until the declaration text is built from its data
    // pointer.
    const std::vector<unsigned char> bytes = pack(plane, layout);
    return array_declaration_bytes(bytes.data(), int(bytes.size()), name, format);
}

// One array of several planes (frames, elements), one row each.
QByteArray rowsText(const std::vector<BitPlane>& planes, Layout layout, const QString& name,
                    const ArrayFormat& format, Packer pack = pack_plane)
{
    // Two passes: the first packs the planes into rows, which own the bytes, and the second
    // collects bare pointers to them. The pointers borrow from rows, so rows must outlive the call
    // that writes the text.
    std::vector<std::vector<unsigned char>> rows;
    std::vector<const unsigned char*> pointers;
    for (const BitPlane& plane : planes)
        rows.push_back(pack(plane, layout));
    for (const auto& row : rows)
        pointers.push_back(row.data());
    // The row length is taken from the first plane and applied to them all. The list must
    // therefore not be empty, since front() of an empty vector is undefined, and the planes must
    // share one size.
    return rows_declaration_bytes(pointers.data(), int(pointers.size()), int(rows.front().size()),
                                  name, format);
}

// The w x h elements of a plane cut edge to edge, row by row.
std::vector<BitPlane> elementsOf(const BitPlane& plane, int w, int h)
{
    // Both loops stop at the last element that fits whole. For the 11 x 6 sprite and 4 x 3
    // elements, left takes 0 and 4 (8 + 4 is beyond 11) and top takes 0 and 3. That gives four
    // elements and drops columns 8 to 10. w and h must be positive, or the loops would not
    // advance.
    std::vector<BitPlane> elements;
    for (int top = 0; top + h <= plane.height; top += h)
        for (int left = 0; left + w <= plane.width; left += w) {
            // Elements are copied bit by bit, so an element's left edge need not fall on a byte
            // boundary of the plane.
            BitPlane element(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    element.setBit(x, y, plane.bit(left + x, top + y));
            elements.push_back(element);
        }
    // The order is left to right, then top to bottom, and it fixes the order of the rows in the
    // expected array.
    return elements;
}

// The data functions loop over this list, so a layout added here gains rows in the option, strict
// C99 and decode tests.
const Layout allLayouts[] = {Layout::Ml, Layout::Variant, Layout::Ml16, Layout::Xbm, Layout::Pages};

// The shade a gray picture gives a pixel: 0 black to 3 white, by red + green + blue.
int shadeOf(QRgb rgb)
{
    // Alpha is ignored. The sum runs from 0 to 765 and the bounds cut it into four near-equal
    // bands: a gray of 63 gives 189 and shade 0, 64 gives 192 and shade 1, 128 gives 384 and shade
    // 2, 192 gives 576 and shade 3.
    const int s = qRed(rgb) + qGreen(rgb) + qBlue(rgb);
    return s <= 191 ? 0 : s <= 383 ? 1 : s <= 575 ? 2 : 3;
}

// The names of the arrays a text declares.
QStringList arrayNames(const QByteArray& text)
{
    // Both element types are accepted because ml16 arrays and frame durations are unsigned short.
    // The match ends at the first bracket, so one- and two-dimensional arrays are found alike and
    // #define lines are passed over.
    static const QRegularExpression declared(
        QStringLiteral("static const unsigned (?:char|short) (\\w+)\\["));
    QStringList names;
    // The matches come in the order of the text, so a picture's name precedes its mask's when the
    // arrays are written that way round.
    auto matches = declared.globalMatch(QString::fromUtf8(text));
    while (matches.hasNext())
        names << matches.next().captured(1);
    return names;
}

} // namespace

// Qt Test calls the private slots in the order of declaration. A slot whose name ends in _data is
// not a test itself: it fills the table for the slot with the same name before the suffix, and the
// two must stay paired by name. The members below are filled once and then read by the tests.
class TestConvertSprites : public QObject
{
    Q_OBJECT
  private slots:
    // Qt Test runs this slot once before the others, and a failure in it keeps the tests from
    // running.
    void initTestCase();

    void optionTextIsTheFunctionsOwn_data();
    void optionTextIsTheFunctionsOwn();
    void maskOfTheTransparentSprite();
    void sizeConstantsOfFramesAndPages();
    void everyLayoutCompilesWithStrictC99_data();
    void everyLayoutCompilesWithStrictC99();
    void bothProgramsGiveTheSameFrames_data();
    void bothProgramsGiveTheSameFrames();
    void sequenceGivesTheGifsArrays();
    void dedupKeepsEachFrameOnce();
    void asepriteSheetGivesItsFrames_data();
    void asepriteSheetGivesItsFrames();
    void depfileNamesEveryFileOfTheFrames_data();
    void depfileNamesEveryFileOfTheFrames();
    void decodeGivesThePictureBack_data();
    void decodeGivesThePictureBack();
    void decodeOfPlainListNeedsSizeAndLayout();
    void decodeReadsTheNamedPicture();
    void decodedStripReadsBackAsSet_data();
    void decodedStripReadsBackAsSet();
    void badDecodeInputNamesLineAndColumn_data();
    void badDecodeInputNamesLineAndColumn();
    void ml16WarnsForOtherSizes_data();
    void ml16WarnsForOtherSizes();
    void badOptionsAreUsageErrors_data();
    void badOptionsAreUsageErrors();
    void previewDrawsHalfBlocks();
    void previewCutsToTheScreen();
    void previewWritesScaledPicture();
    void previewFitsTheTerminal_data();
    void previewFitsTheTerminal();
    void previewAtChoosesTheScreen();
    void previewBrightSideFollowsBackground_data();
    void previewBrightSideFollowsBackground();
    void previewDrawsMapAsItsLevel();
    void decodeDrawsMapAsItsLevel_data();
    void decodeDrawsMapAsItsLevel();
    void decodeOfMapTellsWhatIsMissing_data();
    void decodeOfMapTellsWhatIsMissing();
    void manifestTakesTheOptionsAsKeys();

  private:
    // Gives the full path that in-process code needs. Arguments for the child process use the bare
    // name instead, because it works inside the folder.
    QString path(const QString& name) const { return dir.filePath(name); }

    // Holds the inputs and outputs of the whole run. QTemporaryDir deletes the folder when the
    // test object is destroyed.
    QTemporaryDir dir;
    QImage sprite; // as loaded back from sprite.png
    // The three pictures of walk.gif as the library loads them, from which the expected frame
    // planes are computed.
    QVector<QImage> frames;
};

// Prepares the shared inputs: sprite.png, frame0.png to frame2.png, walk.gif, sheet.png with
// walk.json, placed2.png and dup.gif. Changing a size, delay or pixel here changes constants that
// are spelled out in later tests, such as WALK_WIDTH 5 or durations of 100.
void TestConvertSprites::initTestCase()
{
    // A folder that could not be created would make the later saves fail with less telling
    // messages.
    QVERIFY(dir.isValid());
    QVERIFY(QFile::exists(QStringLiteral(BITLOOM_CONVERT_PATH)));
    // Random colours and alpha: every shade, both sides of every threshold, transparency.
    QVERIFY(randomPicture(11, 6, 7, true).save(path("sprite.png")));
    // The picture is read back from the file, so the expected planes start from the pixels the
    // program will read and not from what was held before saving.
    sprite = QImage(path("sprite.png"));
    // The mask tests depend on transparency. A picture that lost its alpha channel on the way
    // would make them compare masks without content.
    QVERIFY(sprite.hasAlphaChannel());

    // Three frames of an animation, saved as one GIF by ImageMagick.
    const QStringList drawn[] = {
        {"#....", ".##..", "....#"}, {".#...", "..##.", "#...."}, {"..#..", "...##", ".#..."}};
    // ImageMagick counts -delay in hundredths of a second and applies it to the images that
    // follow. The value 10 becomes the 100 milliseconds found in the durations arrays.
    QStringList gifArguments{"-delay", "10"};
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("frame%1.png").arg(i);
        QVERIFY(pictureFromRows(drawn[i]).save(path(name)));
        gifArguments << name;
    }
    // The output name comes last on ImageMagick's command line, after the three inputs.
    gifArguments << "walk.gif";
    const QString magick = QStandardPaths::findExecutable(QStringLiteral("convert"));
    // A tool that is not installed is reported as a failure and not skipped, with the command that
    // installs it.
    if (magick.isEmpty())
        QFAIL("ImageMagick's convert not found: sh scripts/install-deps.sh test");
    const Run made = runProgram(magick, dir.path(), gifArguments);
    QVERIFY2(made.status == 0, made.err.constData());
    LoadOutcome outcome;
    // Loads the GIF through the library, so the frames compared later are GIF frames and not the
    // PNG pictures they were made from.
    frames = load_frames(path("walk.gif"), 1024, &outcome);
    QCOMPARE(frames.size(), 3);
    // Frames 0, 1, 0, 0 with their own delays: two distinct pictures.
    // The same frames side by side on one sheet; frame 2 also alone, trimmed to its
    // rectangle 1,1 3x2 and put back on a transparent canvas.
    const Run sheet =
        runProgram(magick, dir.path(),
                   {"frame0.png", "frame1.png", "frame2.png", "+append", "PNG32:sheet.png"});
    QVERIFY2(sheet.status == 0, sheet.err.constData());
    // Cuts 3 x 2 pixels from 1,1 of frame 2, drops the remembered crop offset with +repage, and
    // lays the piece at 1,1 of a clear 5 x 3 canvas. The result is what a trimmed sheet entry has
    // to decode to.
    const Run placed =
        runProgram(magick, dir.path(),
                   {"-size", "5x3", "xc:none", "(", "frame2.png", "-crop", "3x2+1+1", "+repage",
                    ")", "-geometry", "+1+1", "-composite", "PNG32:placed2.png"});
    QVERIFY2(placed.status == 0, placed.err.constData());
    // A minimal Aseprite JSON for the strict C99 test: the first two frames of the sheet and one
    // tag. It leaves out rotated, trimmed, spriteSourceSize and sourceSize, so it also covers
    // entries without them.
    writeFile(path("walk.json"),
              "{ \"frames\": [ { \"frame\": { \"x\": 0, \"y\": 0, \"w\": 5, \"h\": 3 }, "
              "\"duration\": 90 }, { \"frame\": { \"x\": 5, \"y\": 0, \"w\": 5, \"h\": 3 }, "
              "\"duration\": 90 } ], \"meta\": { \"image\": \"sheet.png\", \"frameTags\": "
              "[ { \"name\": \"run\", \"from\": 0, \"to\": 1 } ] } }");
    // A -delay holds until the next one is given. Frame 0 gets 10, frame 1 gets 20, and the two
    // repeats of frame 0 share 30, which the tests expect as 100, 200, 300 and 300 milliseconds.
    const Run twice = runProgram(magick, dir.path(),
                                 {"-delay", "10", "frame0.png", "-delay", "20", "frame1.png",
                                  "-delay", "30", "frame0.png", "frame0.png", "dup.gif"});
    QVERIFY2(twice.status == 0, twice.err.constData());
}

// The program's picture reader, which answers what the PNG road declines.
static QString pictureReader()
{
    // The reader is found relative to the program: from a bin folder the path goes up one level
    // and into libexec/bitloom. The tests therefore need that folder arrangement and not just the
    // one executable.
    return QFileInfo(QStringLiteral(BITLOOM_CONVERT_PATH)).absolutePath() +
           QStringLiteral("/../libexec/bitloom/bitloom-convert-qt");
}

// The rows pair kinds of input with options that change the output, and the last one checks that
// both programs also agree on a failure.
void TestConvertSprites::bothProgramsGiveTheSameFrames_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("gif, mask") << QStringList{"image", "--frames", "--mask", "walk.gif"};
    QTest::newRow("gif, dedup, gray")
        << QStringList{"image", "--frames", "--dedup-frames", "--gray", "dup.gif"};
    // The pattern is an argument the program expands itself. The row below relies on this too, as
    // its unmatched pattern has to reach the program to be answered.
    QTest::newRow("sequence, constants")
        << QStringList{"image", "--frames", "--constants", "frame*.png"};
    QTest::newRow("no match") << QStringList{"image", "--frames", "none-*.png"};
}

// bitloom-convert reads GIFs and PNG sequences without its picture reader; the picture
// reader, which takes the whole request when anything else is declined, writes the same.
void TestConvertSprites::bothProgramsGiveTheSameFrames()
{
    QFETCH(QStringList, arguments);
    // Both programs get the same arguments in the same folder, so a difference can come from
    // nothing but the programs.
    const Run fast = convert(dir.path(), arguments);
    const Run reader = runProgram(pictureReader(), dir.path(), arguments);
    // Status and standard output must agree in every row. Standard error is not compared between
    // the two; on a failure its text is checked for the first program.
    QCOMPARE(fast.status, reader.status);
    QCOMPARE(fast.out, reader.out);
    // Guards against two outputs that agree but hold no frames. walk.gif and the sequence give
    // arrays starting [3][, and dup.gif without its repeats gives [2][.
    if (fast.status == 0)
        QVERIFY(fast.out.contains("[3][") || fast.out.contains("[2]["));
    else
        QVERIFY2(fast.err.contains("No file matches the pattern."), fast.err.constData());
}

// The frames of a sequence are the GIF's made of the same pictures, without durations.
void TestConvertSprites::sequenceGivesTheGifsArrays()
{
    // A fixed --name gives both runs the same array names, which would otherwise differ with the
    // inputs.
    const Run gif = convert(dir.path(), {"image", "--frames", "--mask", "--name", "w", "walk.gif"});
    const Run sequence =
        convert(dir.path(), {"image", "--frames", "--mask", "--name", "w", "frame*.png"});
    QCOMPARE(gif.status, 0);
    QCOMPARE(sequence.status, 0);
    // The delay of 10 hundredths of a second, once per frame, in milliseconds.
    const QByteArray durations("static const unsigned short w_durations[3] = { 100, 100, 100 };\n");
    QVERIFY2(gif.out.endsWith(durations), gif.out.constData());
    // PNG files carry no delay, so the sequence's text has to equal the GIF's once the durations
    // line is cut from its end.
    QCOMPARE(sequence.out, gif.out.left(gif.out.size() - durations.size()));
}

// --dedup-frames writes the two distinct pictures of frames 0, 1, 0, 0 once, behind the
// index of every frame, with every frame's own delay.
void TestConvertSprites::dedupKeepsEachFrameOnce()
{
    // The run without --dedup-frames supplies the row texts. The expected result is put together
    // from them, so the test does not repeat the packing.
    const Run all = convert(dir.path(), {"image", "--frames", "--name", "d", "dup.gif"});
    const Run once =
        convert(dir.path(), {"image", "--frames", "--dedup-frames", "--name", "d", "dup.gif"});
    QCOMPARE(all.status, 0);
    QCOMPARE(once.status, 0);
    QVector<QByteArray> rows;
    // A frame's row is the kind of line that starts with a tab and a brace, which separates it
    // from the declaration, the closing brace and the durations.
    for (const QByteArray& line : all.out.split('\n'))
        if (line.startsWith("\t{"))
            rows.append(line);
    // Checks the premise first: four rows, of which 0 and 2 are equal and 1 differs. Without it a
    // wrongly made dup.gif could pass for a result of the option.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[2], rows[0]);
    QVERIFY(rows[1] != rows[0]);
    // The text after [4][ up to the line's end is taken over from the full array, since the bytes
    // of a frame do not change; just the count goes from 4 to 2. The index 0, 1, 0, 0 then points
    // each original frame to its row, and the durations still number four.
    const QByteArray expected = "static const unsigned char d[2][" +
                                all.out.mid(all.out.indexOf("[4][") + 4).split('\n').front() +
                                "\n" + rows[0] + "\n" + rows[1] +
                                "\n};\n"
                                "static const unsigned char d_frame[4] = { 0, 1, 0, 0 };\n"
                                "static const unsigned short d_durations[4] = { 100, 200, 300, "
                                "300 };\n";
    QCOMPARE(once.out, expected);
    // Without --frames there is nothing to compare, and the option is refused as a usage error
    // with status 64.
    const Run refused = convert(dir.path(), {"image", "--dedup-frames", "dup.gif"});
    QCOMPARE(refused.status, 64);
    QVERIFY2(refused.err.contains("--dedup-frames needs --frames"), refused.err.constData());
}

// Pairs a full argument list with the text the library functions give for the same picture. The
// expected texts are built in this process, so a row fails when the program passes on an option
// differently from the way the row calls the functions.
void TestConvertSprites::optionTextIsTheFunctionsOwn_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");

    const QImage& p = sprite;
    const QString n = QStringLiteral("s");
    const QStringList image{"image", "--name", "s", "sprite.png"};
    const ArrayFormat ml = formatOf(Layout::Ml);
    // Two one-bit versions are needed: plain has the default rules, and cleared has transparent
    // pixels set to 0, which is what --mask does to the picture beside the mask.
    const BitPlane plain = one_bit_plane(p);
    const BitPlane cleared = one_bit_plane(p, rulesOf(383, false, Dither::None, true));
    const GrayPlanes gray = gray_planes(p);

    // The options stand before the command word here, as in --mask image --name s sprite.png, so
    // these rows also cover that order. The expected text is the picture's array followed directly
    // by the mask's.
    QTest::newRow("mask") << QStringList{"--mask"} + image
                          << arrayText(cleared, Layout::Ml, n, ml) +
                                 arrayText(mask_plane(p), Layout::Ml, "s_mask", ml, andMask);
    // Both the plane and the packer change with the polarity. Changing one without the other would
    // give a different expected mask.
    QTest::newRow("mask, opaque polarity")
        << QStringList{"--mask", "--mask-polarity", "opaque"} + image
        << arrayText(cleared, Layout::Ml, n, ml) +
               arrayText(mask_plane(p, MaskPolarity::Opaque), Layout::Ml, "s_mask", ml, opaqueMask);
    // Spells out the default, so the expected text is the same as in the row named mask.
    QTest::newRow("mask, and polarity")
        << QStringList{"--mask", "--mask-polarity", "and"} + image
        << arrayText(cleared, Layout::Ml, n, ml) +
               arrayText(mask_plane(p), Layout::Ml, "s_mask", ml, andMask);
    // --invert turns the picture and leaves the mask as it is, and the transparent pixels stay
    // clear in the inverted picture.
    QTest::newRow("mask, inverted")
        << QStringList{"--mask", "--invert"} + image
        << arrayText(one_bit_plane(p, rulesOf(383, true, Dither::None, true)), Layout::Ml, n, ml) +
               arrayText(mask_plane(p), Layout::Ml, "s_mask", ml, andMask);
    // Gray output is two arrays, light before dark, each with a suffix on the given name.
    QTest::newRow("gray") << QStringList{"--gray"} + image
                          << arrayText(gray.light, Layout::Ml, "s_light", ml) +
                                 arrayText(gray.dark, Layout::Ml, "s_dark", ml);
    // The two flags stand for --invert and --mask, which both affect the gray planes themselves.
    const GrayPlanes masked = gray_planes(p, true, true);
    QTest::newRow("gray, inverted, mask, pages")
        << QStringList{"--gray", "--invert", "--mask", "--layout", "pages"} + image
        << arrayText(masked.light, Layout::Pages, "s_light", ml) +
               arrayText(masked.dark, Layout::Pages, "s_dark", ml) +
               arrayText(mask_plane(p), Layout::Pages, "s_mask", ml, andMask);
    // The two ends of the allowed range and one value between them. Values just outside the range
    // are in badOptionsAreUsageErrors_data.
    for (int threshold : {0, 200, 765})
        QTest::addRow("threshold %d", threshold)
            << QStringList{"--threshold", QString::number(threshold)} + image
            << arrayText(one_bit_plane(p, rulesOf(threshold, false, Dither::None, false)),
                         Layout::Ml, n, ml);
    QTest::newRow("invert") << QStringList{"--invert"} + image
                            << arrayText(one_bit_plane(p, rulesOf(383, true, Dither::None, false)),
                                         Layout::Ml, n, ml);
    // Ties the spelling of a dither on the command line to the enumerator the expected plane is
    // made with.
    const struct
    {
        const char* name;
        Dither dither;
    } dithers[] = {{"floyd-steinberg", Dither::FloydSteinberg},
                   {"atkinson", Dither::Atkinson},
                   {"bayer4", Dither::Bayer4},
                   {"bayer8", Dither::Bayer8}};
    // Each dither is tried with the default threshold and again with another threshold plus
    // --invert, since both values are passed into the same rules as the dither.
    for (const auto& d : dithers) {
        QTest::addRow("dither %s", d.name)
            << QStringList{"--dither", d.name} + image
            << arrayText(one_bit_plane(p, rulesOf(383, false, d.dither, false)), Layout::Ml, n, ml);
        QTest::addRow("dither %s, threshold 500, inverted", d.name)
            << QStringList{"--dither", d.name, "--threshold", "500", "--invert"} + image
            << arrayText(one_bit_plane(p, rulesOf(500, true, d.dither, false)), Layout::Ml, n, ml);
    }
    // formatOf(layout) is needed here rather than the shared ml format, because the list includes
    // ml16 with its word arrays.
    for (Layout layout : allLayouts) {
        const QString name = layout_name(layout);
        QTest::addRow("layout %s", qPrintable(name))
            << QStringList{"--layout", name} + image
            << arrayText(plain, layout, n, formatOf(layout));
        QTest::addRow("layout %s, hex", qPrintable(name))
            << QStringList{"--layout", name, "--hex"} + image
            << arrayText(plain, layout, n, formatOf(layout, true));
    }
    // The three format switches together. They change the text of the array but not its values.
    QTest::newRow("hex, no spaces, wrap")
        << QStringList{"--hex", "--no-spaces", "--wrap"} + image
        << arrayText(plain, Layout::Ml, n, formatOf(Layout::Ml, true, false, true));
    // --variant is another way to write --layout variant, so the expectation is packed with
    // Layout::Variant.
    QTest::newRow("variant spelling, mask")
        << QStringList{"--variant", "--mask"} + image
        << arrayText(cleared, Layout::Variant, n, ml) +
               arrayText(mask_plane(p), Layout::Variant, "s_mask", ml, andMask);

    // A set: every plane of the picture cut into 4 x 3 elements (four of them).
    const QStringList set{"set", "--size", "4x3", "--borders", "none", "--name", "s", "sprite.png"};
    // The planes are made from the whole picture and cut afterwards. The mask is cut in the same
    // way, so row i of the mask belongs to row i of the picture.
    QTest::newRow("set, mask, xbm")
        << QStringList{"--mask", "--layout", "xbm"} + set
        << rowsText(elementsOf(cleared, 4, 3), Layout::Xbm, n, ml) +
               rowsText(elementsOf(mask_plane(p), 4, 3), Layout::Xbm, "s_mask", ml, andMask);
    // Gray, words and hex in one row. The format has to be made for ml16, and the run is expected
    // to warn, as 4 x 3 is not 16 x 16.
    QTest::newRow("set, gray, ml16, hex")
        << QStringList{"--gray", "--layout", "ml16", "--hex"} + set
        << rowsText(elementsOf(gray.light, 4, 3), Layout::Ml16, "s_light",
                    formatOf(Layout::Ml16, true)) +
               rowsText(elementsOf(gray.dark, 4, 3), Layout::Ml16, "s_dark",
                        formatOf(Layout::Ml16, true));
    // Without --mask the transparent pixels are not cleared, hence the false for transparentClear.
    QTest::newRow("set, threshold, invert")
        << QStringList{"--threshold", "100", "--invert"} + set
        << rowsText(elementsOf(one_bit_plane(p, rulesOf(100, true, Dither::None, false)), 4, 3),
                    Layout::Ml, n, ml);

    // Frames: one row a frame.
    std::vector<BitPlane> framePlanes, frameMasks;
    // The rules include transparentClear because the row below uses --mask. Frames are converted
    // one by one, with no state carried between them.
    for (const QImage& frame : frames) {
        framePlanes.push_back(one_bit_plane(frame, rulesOf(383, false, Dither::None, true)));
        frameMasks.push_back(mask_plane(frame));
    }
    // The order of the arrays is frames, masks, durations. The format made for ml serves pages as
    // well.
    QTest::newRow("frames, mask, pages")
        << QStringList{"image", "--frames", "--mask", "--layout",
                       "pages", "--name",   "s",      "walk.gif"}
        << rowsText(framePlanes, Layout::Pages, n, ml) +
               rowsText(frameMasks, Layout::Pages, "s_mask", ml, andMask) +
               // The GIF's delay of 10 hundredths a frame.
               QByteArray("static const unsigned short s_durations[3] = { 100, 100, 100 };\n");
    // A still picture under --frames becomes an array of one row, and no durations array follows,
    // as a PNG has no delay.
    std::vector<BitPlane> firstOnly{one_bit_plane(QImage(path("frame0.png")))};
    QTest::newRow("frames of a still picture")
        << QStringList{"image", "--frames", "--name", "s", "frame0.png"}
        << rowsText(firstOnly, Layout::Ml, n, ml);
}

// Compares the whole of standard output with the expected text, so a stray blank, a changed order
// or an additional array is enough to fail.
void TestConvertSprites::optionTextIsTheFunctionsOwn()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);

    const Run run = convert(dir.path(), arguments);
    // The ml16 warning is expected exactly when ml16 is among the arguments. That holds for this
    // table because no picture in it is 16 x 16.
    QVERIFY2(quietOrMl16Warning(run.err, arguments.contains("ml16")), run.err.constData());
    QCOMPARE(run.status, 0);
    // An empty expectation would also match a program that wrote nothing, so it is ruled out.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(run.out, expected);
}

// Works a small transparent picture through by hand, so the meaning of the two polarities is
// pinned down without the library functions that other tests rely on.
void TestConvertSprites::maskOfTheTransparentSprite()
{
    // 8 x 2, transparent (black, alpha 0) everywhere but four opaque black pixels.
    const QImage picture = pictureFromRows({"##++++++", "++++++##"});
    QVERIFY(picture.save(path("ghost.png")));

    // Without --mask alpha plays no part: the transparent pixels are black underneath and count as
    // dark, so both rows are 11111111, or 255.
    const Run plain = convert(dir.path(), {"image", "ghost.png"});
    QCOMPARE(plain.out, QByteArray("static const unsigned char image[2] = { 255, 255 };\n"));
    // With --mask the transparent pixels are cleared. Row 0 is 11000000 = 192 and row 1 is
    // 00000011 = 3. The default mask has a 1 where the picture is transparent, which gives
    // 00111111 = 63 and 11111100 = 252.
    const Run masked = convert(dir.path(), {"image", "--mask", "ghost.png"});
    QCOMPARE(masked.status, 0);
    QCOMPARE(masked.out, QByteArray("static const unsigned char image[2] = { 192, 3 };\n"
                                    "static const unsigned char image_mask[2] = { 63, 252 };\n"));
    // In the opaque polarity a 1 marks an opaque pixel. The opaque pixels here are also the dark
    // ones, so the mask has the picture's own values, 0xc0 and 0x03.
    const Run opaque =
        convert(dir.path(), {"image", "--mask", "--mask-polarity", "opaque", "--hex", "ghost.png"});
    QCOMPARE(opaque.out,
             QByteArray("static const unsigned char image[2] = { 0xc0, 0x03 };\n"
                        "static const unsigned char image_mask[2] = { 0xc0, 0x03 };\n"));
    // Inverted, the opaque black pixels are light; the transparent ones stay 0 all the same.
    const Run inverted = convert(dir.path(), {"image", "--mask", "--invert", "ghost.png"});
    QCOMPARE(inverted.out, QByteArray("static const unsigned char image[2] = { 0, 0 };\n"
                                      "static const unsigned char image_mask[2] = { 63, 252 };\n"));
}

// Checks the #define lines that --constants puts before an array and the refusal when two pictures
// would define the same name.
void TestConvertSprites::sizeConstantsOfFramesAndPages()
{
    // In the pages layout one byte covers 8 rows of a column. A 5 x 3 frame needs one page of 5
    // bytes, hence WALK_PAGES 1 and walk[3][5].
    const Run run = convert(dir.path(), {"image", "--constants", "--frames", "--layout", "pages",
                                         "--name", "walk", "walk.gif"});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.startsWith("#define WALK_WIDTH 5\n#define WALK_HEIGHT 3\n"
                                "#define WALK_FRAMES 3\n#define WALK_PAGES 1\n"
                                "static const unsigned char walk[3][5] = {\n"),
             run.out.constData());

    // With no --name the set's names start with SET. The 11 x 6 sprite holds four whole elements
    // of 4 x 3, and an element takes 4 bytes in one page, so the array is set[4][4].
    const Run set = convert(dir.path(), {"set", "--constants", "--size", "4x3", "--borders", "none",
                                         "--layout", "pages", "sprite.png"});
    QVERIFY2(set.out.startsWith("#define SET_WIDTH 4\n#define SET_HEIGHT 3\n#define SET_COUNT 4\n"
                                "#define SET_PAGES 1\nstatic const unsigned char set[4][4] = {\n"),
             set.out.constData());
    // Two pictures whose constants would meet: ship's mask and a picture named ship_mask.
    QVERIFY(pictureFromRows({"#"}).save(path("ship.png")));
    // The mask of ship is written as ship_mask, which is also the name this picture gets from its
    // file.
    QVERIFY(pictureFromRows({"#"}).save(path("ship_mask.png")));
    const Run clash = convert(dir.path(), {"image", "--mask", "ship.png", "ship_mask.png"});
    QCOMPARE(clash.status, 1);
    // Nothing reaches standard output, not even the arrays of ship.png, which came before the
    // clash.
    QCOMPARE(clash.out, QByteArray());
    QCOMPARE(clash.err,
             QByteArray("bitloom-convert: ship_mask.png: \"ship_mask\" is also defined for "
                        "ship.png\n"));
}

// Crosses the layouts with the shapes of output: single picture, mask, gray, set, frames, sheet
// and repeated frames. --constants is always on here, so the #define lines are compiled as well.
void TestConvertSprites::everyLayoutCompilesWithStrictC99_data()
{
    QTest::addColumn<QStringList>("arguments");

    for (Layout layout : allLayouts) {
        const QString name = layout_name(layout);
        const QStringList chosen{"--constants", "--layout", name};
        QTest::addRow("%s", qPrintable(name)) << chosen + QStringList{"image", "sprite.png"};
        QTest::addRow("%s, mask, hex, wrap", qPrintable(name))
            << chosen + QStringList{"--mask", "--hex", "--wrap", "image", "sprite.png"};
        QTest::addRow("%s, gray", qPrintable(name))
            << chosen + QStringList{"--gray", "image", "sprite.png"};
        QTest::addRow("%s, set, mask", qPrintable(name))
            << chosen +
                   QStringList{"set", "--size", "4x3", "--mask", "--borders", "none", "sprite.png"};
        QTest::addRow("%s, frames, gray, hex", qPrintable(name))
            << chosen + QStringList{"image", "--frames", "--gray", "--hex", "walk.gif"};
        QTest::addRow("%s, aseprite, mask", qPrintable(name))
            << chosen + QStringList{"image", "--aseprite", "--mask", "walk.json"};
        QTest::addRow("%s, frames, dedup, mask", qPrintable(name))
            << chosen + QStringList{"image", "--frames", "--dedup-frames", "--mask", "dup.gif"};
    }
}

// Writes a header and lets gcc compile a small program that includes it. A warning counts as a
// failure, so the output must be clean C99 for a strict project.
void TestConvertSprites::everyLayoutCompilesWithStrictC99()
{
    QFETCH(QStringList, arguments);
    // As with ImageMagick, an absent compiler fails the test and does not skip it.
    if (QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
        QFAIL("gcc not found: sh scripts/install-deps.sh test");

    const Run run = convert(dir.path(), arguments + QStringList{"-o", "sprite.h"});
    QVERIFY2(quietOrMl16Warning(run.err, arguments.contains("ml16")), run.err.constData());
    QCOMPARE(run.status, 0);
    // The names are read from the header itself, so the program below needs no knowledge of which
    // arrays the options produce.
    const QStringList names = arrayNames(contents(path("sprite.h")));
    QVERIFY(!names.isEmpty());
    // gcc can warn about a static constant that is not used, and -Werror would make that an error.
    // Passing the arrays to use() avoids it.
    QByteArray program = "#include \"sprite.h\"\n\nstatic int use(const void* p)\n{\n"
                         "    return p != 0;\n}\n\nint main(void)\n{\n    return 0";
    // For a picture with a mask this builds return 0 + use(image) + use(image_mask); as the body
    // of main.
    for (const QString& name : names)
        program += " + use(" + name.toUtf8() + ")";
    program += ";\n}\n";
    writeFile(path("main.c"), program);
    // -c stops after compiling, so nothing is linked or run. What is tested is whether the
    // compiler accepts the header.
    const Run gcc = runProgram(
        QStringLiteral("gcc"), dir.path(),
        {"-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-c", "-o", "main.o", "main.c"});
    QVERIFY2(gcc.status == 0, gcc.err.constData());
}

// One frame of a sheet's JSON as Aseprite writes it: its rectangle on the sheet, where it
// goes on the 5 x 3 canvas, its duration.
static QByteArray sheetFrame(int x, int y, int w, int h, int left, int top, int duration)
{
    const auto n = [](int value) { return QByteArray::number(value); };
    return "{ \"frame\": { \"x\": " + n(x) + ", \"y\": " + n(y) + ", \"w\": " + n(w) +
           ", \"h\": " + n(h) +
           " }, \"rotated\": false, \"trimmed\": " + (w == 5 && h == 3 ? "false" : "true") +
           ", \"spriteSourceSize\": { \"x\": " + n(left) + ", \"y\": " + n(top) +
           ", \"w\": " + n(w) + ", \"h\": " + n(h) +
           " }, \"sourceSize\": { \"w\": 5, \"h\": 3 }, \"duration\": " + n(duration) + " }";
}

// An empty sequence marks a row that must fail with the given error, and an empty error marks a
// row that must succeed.
void TestConvertSprites::asepriteSheetGivesItsFrames_data()
{
    // The JSON, the sequence of pictures whose frames it must give (empty for an error) and
    // the error's words.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QByteArray>("error");
    // Shared by the rows: one tag for frame 0 and one for frames 1 to 2, whose name holds a blank.
    // It also closes the outer brace, so a row supplies just the opening and the frames.
    const QByteArray meta =
        "\"meta\": { \"app\": \"http://www.aseprite.org/\", \"image\": \"sheet.png\", "
        "\"size\": { \"w\": 15, \"h\": 3 }, \"frameTags\": [ { \"name\": \"idle\", \"from\": 0, "
        "\"to\": 0, \"direction\": \"forward\" }, { \"name\": \"walk left\", \"from\": 1, "
        "\"to\": 2, \"direction\": \"pingpong\" } ] } }";
    // The entries match the 15 x 3 sheet made in initTestCase, with frames at x 0, 5 and 10. The
    // three different durations would reveal frames read in the wrong order.
    const QByteArray f0 = sheetFrame(0, 0, 5, 3, 0, 0, 100);
    const QByteArray f1 = sheetFrame(5, 0, 5, 3, 0, 0, 150);
    const QByteArray f2 = sheetFrame(10, 0, 5, 3, 0, 0, 200);
    QTest::newRow("array") << "{ \"frames\": [ " + f0 + ", " + f1 + ", " + f2 + " ],\n" + meta
                           << "frame*.png" << QByteArray();
    // The other form of the JSON: frames as an object keyed by name instead of an array. The
    // frames have to come out in the order they are written.
    QTest::newRow("hash") << "{ \"frames\": { \"s 0.ase\": " + f0 + ", \"s 1.ase\": " + f1 +
                                 ", \"s 2.ase\": " + f2 + " },\n" + meta
                          << "frame*.png" << QByteArray();
    // The rectangle 11,1 on the sheet is pixel 1,1 of frame 2, which starts at x 10, and it goes
    // back to 1,1 on the canvas. Pixels outside the rectangle are lost, so the expected frame is
    // placed2.png and not frame2.png.
    QTest::newRow("trimmed") << "{ \"frames\": [ " + f0 + ", " + f1 + ", " +
                                    sheetFrame(11, 1, 3, 2, 1, 1, 200) + " ],\n" + meta
                             << "placed" << QByteArray();
    // The replacement turns rotated and trimmed both to true, as f0 has both at false. The error
    // has to name the rotation.
    QTest::newRow("rotated") << "{ \"frames\": [ " + QByteArray(f0).replace("false", "true") +
                                    " ],\n" + meta
                             << QString() << QByteArray("frame 0 is rotated");
    // The frame starts at x 12 and is 5 wide, so it would end at 17 on a sheet of 15.
    QTest::newRow("beyond the sheet")
        << "{ \"frames\": [ " + f0 + ", " + f1 + ", " + sheetFrame(12, 0, 5, 3, 0, 0, 100) +
               " ],\n" + meta
        << QString() << QByteArray("frame 2 reaches beyond the 15 x 3 sheet");
    // One frame is left, while the tag walk left still covers frames 1 and 2.
    QTest::newRow("tag past the frames")
        << "{ \"frames\": [ " + f0 + " ],\n" + meta << QString()
        << QByteArray("frame tag walk left reaches past the frames");
    QTest::newRow("not JSON") << QByteArray("{ \"frames\": [ ") << QString()
                              << QByteArray("not a JSON object");
}

// An Aseprite sheet gives the frames of the same pictures as a sequence, each on its
// canvas, with the JSON's durations and tags; both programs write the same.
void TestConvertSprites::asepriteSheetGivesItsFrames()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, sequence);
    QFETCH(QByteArray, error);
    // The file is rewritten for each row, and both programs then read the same text.
    writeFile(path("sheet.json"), json);
    const QStringList options{"image", "--mask", "--name", "w"};
    const Run sheet = convert(dir.path(), options + QStringList{"--aseprite", "sheet.json"});
    const Run reader =
        runProgram(pictureReader(), dir.path(), options + QStringList{"--aseprite", "sheet.json"});
    // The agreement of the two programs is checked before anything else, so it holds for the
    // failing rows as well.
    QCOMPARE(reader.status, sheet.status);
    QCOMPARE(reader.out, sheet.out);
    if (sequence.isEmpty()) {
        QCOMPARE(sheet.status, 1);
        // The message names the JSON file the user gave and not the sheet picture, and the row's
        // words follow directly.
        QVERIFY2(sheet.err.contains("sheet.json: " + error), sheet.err.constData());
        return;
    }
    // The word placed is a marker of this test and not a file pattern. placed2.png exists from
    // initTestCase; copies of frames 0 and 1 are put beside it so that placed*.png matches three
    // files in order.
    if (sequence == QLatin1String("placed")) {
        // QFile::copy does not overwrite and returns false when the target exists, so a copy left
        // by an earlier run of the row is accepted.
        QVERIFY(QFile::copy(path("frame0.png"), path("placed0.png")) ||
                QFile::exists(path("placed0.png")));
        QVERIFY(QFile::copy(path("frame1.png"), path("placed1.png")) ||
                QFile::exists(path("placed1.png")));
        sequence = QStringLiteral("placed*.png");
    }
    // This local hides the member frames. It is the run on the PNG sequence, which has no
    // durations or tags.
    const Run frames = convert(dir.path(), options + QStringList{"--frames", sequence});
    QCOMPARE(frames.status, 0);
    QCOMPARE(sheet.status, 0);
    // The sheet adds durations and tags to the sequence's text. A tag becomes its first frame and
    // its length: walk left covers 1 to 2, so FIRST is 1 and COUNT is 2, and the blank in its name
    // turns into an underscore.
    QCOMPARE(sheet.out, frames.out +
                            "static const unsigned short w_durations[3] = { 100, 150, 200 };\n"
                            "#define W_IDLE_FIRST 0\n#define W_IDLE_COUNT 1\n"
                            "#define W_WALK_LEFT_FIRST 1\n#define W_WALK_LEFT_COUNT 2\n");
}

// Lists the prerequisites in the order they must appear. For a sequence the folder itself, written
// as a dot, comes after the pictures; for a sheet the JSON comes before its picture.
void TestConvertSprites::depfileNamesEveryFileOfTheFrames_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("read"); // the depfile's prerequisites, in order
    QTest::newRow("sequence") << QStringList{"--frames", "frame*.png"}
                              << QStringList{"frame0.png", "frame1.png", "frame2.png", "."};
    QTest::newRow("aseprite") << QStringList{"--aseprite", "walk.json"}
                              << QStringList{"walk.json", "sheet.png"};
}

// A build that converts frames again when any of their files changes: the depfile names
// the files of a sequence (and the folder, for a frame added) and a sheet's picture.
void TestConvertSprites::depfileNamesEveryFileOfTheFrames()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, read);
    // The text goes to frames.h, so the depfile has a target to name.
    const Run run = convert(
        dir.path(), QStringList{"image", "-o", "frames.h", "--depfile", "frames.d"} + arguments);
    QCOMPARE(run.status, 0);
    QStringList prerequisites;
    // Reduces a line to one word by removing the blanks around it and the backslash that continues
    // a rule. A line that ends in a colon names a target and is skipped. This relies on
    // prerequisites standing on lines of their own.
    for (const QByteArray& line : contents(path("frames.d")).split('\n')) {
        const QByteArray word = line.trimmed().replace(" \\", "").trimmed();
        if (!word.isEmpty() && !word.endsWith(':'))
            prerequisites << QString::fromUtf8(word);
    }
    QCOMPARE(prerequisites, read);
}

// Each variant is a pair: the options for writing and those that decode needs to undo them. Dither
// and threshold have no counterpart because they are spent in making the bits, while inversion and
// the opaque polarity have to be told again.
void TestConvertSprites::decodeGivesThePictureBack_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("decodeOptions");
    QTest::addColumn<int>("width");

    const QStringList variants[][2] = {
        {{}, {}},
        {{"--dither", "floyd-steinberg"}, {}},
        {{"--threshold", "250", "--invert"}, {"--invert"}},
        {{"--mask", "--mask-polarity", "opaque"}, {"--mask-polarity", "opaque"}},
        {{"--gray", "--mask", "--hex"}, {}},
    };
    // The widths sit around the byte and word boundaries at 8 and 16, where padding bits appear or
    // vanish, with 1 and 127 as a narrow and a wide odd case. With 5 layouts and 5 variants that
    // makes 200 rows.
    for (int width : {1, 7, 8, 9, 15, 16, 17, 127})
        for (Layout layout : allLayouts)
            for (const auto& variant : variants) {
                // The layout goes to both commands, as decode is not left to infer it from the
                // header.
                const QStringList chosen{"--layout", layout_name(layout)};
                QTest::addRow("%d wide, %s%s", width, qPrintable(layout_name(layout)),
                              qPrintable(variant[0].isEmpty()
                                             ? QString()
                                             : QStringLiteral(", ") + variant[0].join(' ')))
                    << chosen + variant[0] << chosen + variant[1] << width;
            }
}

// Writes a random picture as a header, decodes that header to a PNG and compares pixel by pixel
// with the one-bit or gray version the library makes of the original.
void TestConvertSprites::decodeGivesThePictureBack()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, decodeOptions);
    QFETCH(int, width);

    // 11 rows: more than one page of 8, and not a whole number of them.
    const QImage original = randomPicture(width, 11, quint32(width), true);
    QVERIFY(original.save(path("round.png")));
    // Reloaded from the file, so that the comparison uses the pixels the program saw.
    const QImage picture(path("round.png"));
    // --constants puts the width and height into round.h, which is why decode needs no --size
    // below.
    Run run = convert(dir.path(),
                      QStringList{"image", "--constants", "--name", "round", "-o", "round.h"} +
                          options + QStringList{"round.png"});
    QVERIFY2(quietOrMl16Warning(run.err, options.contains("ml16")), run.err.constData());
    QCOMPARE(run.status, 0);
    // A picture left by the previous row would otherwise pass for this row's result if decode
    // wrote nothing.
    QFile::remove(path("back.png"));
    run = convert(dir.path(),
                  QStringList{"decode", "-o", "back.png"} + decodeOptions + QStringList{"round.h"});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    const QImage back(path("back.png"));
    // Sizes are compared before the pixel loop, which reads back at the coordinates of picture.
    QCOMPARE(back.size(), picture.size());

    const bool mask = options.contains("--mask");
    const bool gray = options.contains("--gray");
    // Rebuilds the rules from the options of the row. Floyd-Steinberg and 250 are the one dither
    // and the one threshold in the table, so testing for the option's presence is enough.
    OneBitRules rules;
    rules.dither = options.contains("--dither") ? Dither::FloydSteinberg : Dither::None;
    rules.threshold = options.contains("--threshold") ? 250 : default_threshold;
    rules.transparentClear = mask;
    // Written inverted and read back inverted: dark pixels are black again.
    const BitPlane plane = one_bit_plane(picture, rules);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // A set bit decodes to opaque black and a clear one to opaque white. The comparison of
            // seen and wanted includes alpha, so an opaque pixel that came back transparent is
            // also caught.
            const QRgb seen = back.pixel(x, y);
            QRgb wanted = plane.bit(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            // In gray the colour follows from the original pixel's shade and the one-bit plane is
            // not used.
            if (gray)
                wanted = gray_colour(shadeOf(picture.pixel(x, y)));
            // Transparency can be expected only when a mask was written; an alpha below 128 counts
            // as transparent. For such a pixel just the alpha of the result is checked, as its
            // colour carries no meaning.
            const bool transparent = mask && qAlpha(picture.pixel(x, y)) < 128;
            if (transparent ? qAlpha(seen) != 0 : seen != wanted)
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2: %3 instead of %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(seen, 8, 16, QLatin1Char('0'))
                                     .arg(wanted, 8, 16, QLatin1Char('0'))));
        }
}

// A bare list of numbers has no name, size or layout, so these have to come from options. The test
// also shows the messages when they are left out.
void TestConvertSprites::decodeOfPlainListNeedsSizeAndLayout()
{
    // The 9 x 3 picture of the layouts' worked example, by hand in the pages layout.
    writeFile(path("list.txt"), "{ 7, 3, 3, 3, 1, 1, 1, 1, 5 }\n");
    // In pages a byte is a column with bit 0 at the top. Column 0 is dark in rows 0, 1 and 2: 1 +
    // 2 + 4 = 7. Columns 1 to 3 are dark in rows 0 and 1, giving 3; columns 4 to 7 in row 0,
    // giving 1; column 8 in rows 0 and 2, giving 5.
    Run run = convert(
        dir.path(), {"decode", "--size", "9x3", "--layout", "pages", "-o", "list.png", "list.txt"});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(rowsOf(one_bit_plane(QImage(path("list.png")))),
             QStringList({"#########", "####.....", "#.......#"}));

    // ml16 words, and a set's elements one under the other.
    writeFile(path("words.txt"), "{ 0xff80, 0xf000, 0x8080 }");
    // In ml16 a word is a row with its highest bit at the left. 0xff80 has the top nine bits set,
    // 0xf000 the top four, and 0x8080 has bits 15 and 7, which are columns 0 and 8.
    run = convert(dir.path(),
                  {"decode", "--size", "9x3", "--layout", "ml16", "-o", "words.png", "words.txt"});
    QCOMPARE(run.status, 0);
    QCOMPARE(rowsOf(one_bit_plane(QImage(path("words.png")))),
             QStringList({"#########", "####.....", "#.......#"}));
    writeFile(path("set.h"), "static const unsigned char set[2][2] = {\n\t{ 128, 64 },\n\t"
                             "{ 192, 0 },\n};\n");
    // A dash as the output name sends the PNG to standard output. No layout is given, so the bytes
    // are read as ml: 128 is #. and 64 is .# in the first element, and 192 and 0 are ## and .. in
    // the second.
    run = convert(dir.path(), {"decode", "--size", "2x2", "-o", "-", "set.h"});
    QCOMPARE(run.status, 0);
    // Two elements of 2 x 2 come back as one picture 2 wide and 4 high.
    QCOMPARE(rowsOf(one_bit_plane(QImage::fromData(run.out, "png"))),
             QStringList({"#.", ".#", "##", ".."}));

    // Status 1 and not 64: the options are well formed, and it is the list that cannot be read
    // without a size.
    run = convert(dir.path(), {"decode", "-o", "list.png", "list.txt"});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, QByteArray("bitloom-convert: list.txt: The picture's size is not known: "
                                 "give it as WxH.\n"));
    // In ml a row of 9 pixels takes 2 bytes, so three rows take 6. The list has 9 because it was
    // written for pages, one byte per column.
    run = convert(dir.path(), {"decode", "--size", "9x3", "-o", "list.png", "list.txt"});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, QByteArray("bitloom-convert: list.txt: The list holds 9 bytes a picture, "
                                 "but a 9 x 3 picture in the ml layout takes 6.\n"));
}

// Covers the choice of a picture from a header that holds several, and the refusal to write over
// the input.
void TestConvertSprites::decodeReadsTheNamedPicture()
{
    // One header of two masked pictures: the second is read back by its name.
    QVERIFY(pictureFromRows({"#-", ".#"}).save(path("first.png")));
    // The second picture has another size than the first, 3 x 2 against 2 x 2, so the size alone
    // shows which one was decoded.
    QVERIFY(pictureFromRows({"-#.", "#.-"}).save(path("second.png")));
    Run run = convert(
        dir.path(), {"image", "--constants", "--mask", "-o", "both.h", "first.png", "second.png"});
    QCOMPARE(run.status, 0);
    run = convert(dir.path(), {"decode", "--name", "second", "-o", "second-back.png", "both.h"});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    const QImage back(path("second-back.png"));
    QCOMPARE(back.size(), QSize(3, 2));
    // The two transparent pixels, 0,0 and 2,1, come back with alpha 0, so decode also picked up
    // the mask that belongs to the named picture.
    QCOMPARE(qAlpha(back.pixel(0, 0)), 0);
    QCOMPARE(back.pixel(1, 0), qRgb(0, 0, 0));
    QCOMPARE(back.pixel(2, 0), qRgb(255, 255, 255));
    QCOMPARE(back.pixel(0, 1), qRgb(0, 0, 0));
    QCOMPARE(qAlpha(back.pixel(2, 1)), 0);

    // Without --name the first picture of the text is taken.
    run = convert(dir.path(), {"decode", "-o", "first-back.png", "both.h"});
    QCOMPARE(run.status, 0);
    QCOMPARE(QImage(path("first-back.png")).size(), QSize(2, 2));
    // The message lists the pictures by name. The masks do not appear as pictures of their own.
    run = convert(dir.path(), {"decode", "--name", "third", "-o", "x.png", "both.h"});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, QByteArray("bitloom-convert: both.h: the text holds no picture third; "
                                 "it holds first, second\n"));

    // The input's bytes are kept so that the check after the refused run shows that the file was
    // left as it was.
    const QByteArray before = contents(path("both.h"));
    run = convert(dir.path(), {"decode", "-o", "both.h", "both.h"});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, QByteArray("bitloom-convert: both.h: is also an input; not overwritten\n"));
    QCOMPARE(contents(path("both.h")), before);
}

// A row gives the first command, the element size and the options that the first and last commands
// share. A layout has to come first in the options, because the test cuts it out by position.
void TestConvertSprites::decodedStripReadsBackAsSet_data()
{
    QTest::addColumn<QStringList>("written"); // the options and picture of the first text
    QTest::addColumn<QString>("size");        // of an element or frame
    QTest::addColumn<QStringList>("options"); // of the layout and planes

    QTest::newRow("set") << QStringList{"set", "--size", "4x3", "--borders", "none", "sprite.png"}
                         << "4x3" << QStringList();
    QTest::newRow("set, pages, mask")
        << QStringList{"set", "--size", "4x3", "--borders", "none", "sprite.png"} << "4x3"
        << QStringList{"--layout", "pages", "--mask"};
    QTest::newRow("set, xbm, gray")
        << QStringList{"set", "--size", "4x3", "--borders", "none", "sprite.png"} << "4x3"
        << QStringList{"--layout", "xbm", "--gray"};
    QTest::newRow("frames, ml16") << QStringList{"image", "--frames", "walk.gif"} << "5x3"
                                  << QStringList{"--layout", "ml16"};
    QTest::newRow("frames, gray, variant") << QStringList{"image", "--frames", "walk.gif"} << "5x3"
                                           << QStringList{"--layout", "variant", "--gray"};
}

// decode puts the frames or elements one under the other, which set --borders none cuts
// back into the same rows.
void TestConvertSprites::decodedStripReadsBackAsSet()
{
    QFETCH(QStringList, written);
    QFETCH(QString, size);
    QFETCH(QStringList, options);

    const QStringList named{"--name", "strip"};
    // The name strip is fixed for both texts; otherwise the arrays would differ in name even with
    // equal values.
    Run first = convert(dir.path(), written + named + options + QStringList{"-o", "strip.h"});
    QVERIFY2(quietOrMl16Warning(first.err, options.contains("ml16")), first.err.constData());
    QCOMPARE(first.status, 0);
    // Takes the first two entries, --layout and its value, and leaves --mask or --gray out, since
    // decode finds those planes in the text. Without a layout the count is 0 and the list stays
    // empty.
    const QStringList layout = options.mid(0, options.indexOf("--layout") >= 0 ? 2 : 0);
    // No constants were written, so the size of one element has to be given.
    Run decoded = convert(dir.path(), QStringList{"decode", "--size", size, "-o", "strip.png"} +
                                          layout + QStringList{"strip.h"});
    QCOMPARE(decoded.err, QByteArray());
    QCOMPARE(decoded.status, 0);
    // The four 4 x 3 elements arrive as a strip 4 wide and 12 high, and the three 5 x 3 frames as
    // one 5 x 9. Cutting them with no borders gives the rows in the original order.
    const Run again = convert(dir.path(), QStringList{"set", "--size", size, "--borders", "none"} +
                                              named + options + QStringList{"strip.png"});
    QVERIFY2(quietOrMl16Warning(again.err, options.contains("ml16")), again.err.constData());
    // The frames' durations are no rows of the strip.
    QByteArray header = contents(path("strip.h"));
    // Durations come from the GIF and are lost in the picture. They stand at the end of the
    // header, so cutting the text there leaves the rows; a set has none and is compared whole.
    const int durations = header.indexOf("static const unsigned short strip_durations");
    if (durations >= 0)
        header.truncate(durations);
    QCOMPARE(again.out, header);
}

// The messages give line and column counted from 1, at the token that is wrong. The file name is
// the one the test writes.
void TestConvertSprites::badDecodeInputNamesLineAndColumn_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("message");

    // The first two lines are constants, and the value 300 starts at column 40 of the third line.
    QTest::newRow("value out of range")
        << QByteArray("#define A_WIDTH 8\n#define A_HEIGHT 2\n"
                      "static const unsigned char a[2] = { 1, 300 };\n")
        << QByteArray("bad.h:3:40: value out of range (0 to 255)");
    // The position is that of the bracket with the declared size and not of the values.
    QTest::newRow("size not the values")
        << QByteArray("static const unsigned char a[3] = { 1, 2 };\n")
        << QByteArray("bad.h:1:29: the array is declared with [3] but holds 2 values");
    QTest::newRow("missing comma") << QByteArray("\n\nunsigned char a[] = { 1 2 };\n")
                                   << QByteArray("bad.h:3:25: ',' or '}' was expected");
    // The text ends after a line feed, so the place reported is the start of the second line,
    // where the next token was due.
    QTest::newRow("cut short") << QByteArray("static const unsigned char a[] = { 1, 2\n")
                               << QByteArray("bad.h:2:1: ',' or '}' was expected before the end "
                                             "of the text");
    // Shows that lines inside the braces are counted. The position is that of the minus sign.
    QTest::newRow("negative value on a later line")
        << QByteArray("static const unsigned char a[3] = {\n  1,\n  2,\n  -3 };\n")
        << QByteArray("bad.h:4:3: a number was expected");
    QTest::newRow("not pixel data") << QByteArray("int a[] = { 1 };\n")
                                    << QByteArray("bad.h:1:1: 'int' is not a type of pixel data "
                                                  "(unsigned char, unsigned short)");
    // In C a leading 0 makes a number octal. 07 has the same value either way, but it is refused
    // all the same, by its form.
    QTest::newRow("octal") << QByteArray("{ 07 }")
                           << QByteArray("bad.h:1:3: octal numbers are not read; write it in "
                                         "decimal");
}

// Besides the message, the test checks that a failed decode leaves an existing output file
// untouched.
void TestConvertSprites::badDecodeInputNamesLineAndColumn()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, message);

    writeFile(path("bad.h"), text);
    // Not a picture at all, just a known text whose survival can be checked afterwards.
    writeFile(path("bad.png"), "previous");
    // A size is given so that its absence cannot be the error reported in place of the one
    // expected.
    const Run run = convert(dir.path(), {"decode", "--size", "8x2", "-o", "bad.png", "bad.h"});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, "bitloom-convert: " + message + "\n");
    QCOMPARE(contents(path("bad.png")), QByteArray("previous"));
}

// The warning column holds the part between the program's name and the common end. Rows with exact
// 16 x 16 pictures or elements, and one with the ml layout, expect silence.
void TestConvertSprites::ml16WarnsForOtherSizes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("warning"); // before the common end; empty for none

    const QStringList ml16{"--layout", "ml16"};
    QTest::newRow("16 x 16") << ml16 + QStringList{"image", "--mask", "square.png"} << QByteArray();
    QTest::newRow("11 x 6") << ml16 + QStringList{"image", "--mask", "sprite.png"}
                            << QByteArray("sprite.png: the picture is 11 x 6");
    QTest::newRow("ml, 11 x 6") << QStringList{"image", "--mask", "sprite.png"} << QByteArray();
    // wide.png is 32 x 16 and splits into two elements of the right size: what counts is the size
    // of an element and not that of the sheet.
    QTest::newRow("elements 16 x 16")
        << ml16 + QStringList{"set", "--size", "16x16", "--borders", "none", "wide.png"}
        << QByteArray();
    // The width fits and the height does not, so both dimensions have to be checked by the
    // program.
    QTest::newRow("elements 16 x 8")
        << ml16 + QStringList{"set", "--size", "16x8", "--borders", "none", "wide.png"}
        << QByteArray("wide.png: the elements are 16 x 8");
    QTest::newRow("elements 4 x 3")
        << ml16 + QStringList{"set", "--size", "4x3", "--borders", "none", "--mask", "sprite.png"}
        << QByteArray("sprite.png: the elements are 4 x 3");
    QTest::newRow("frames 5 x 3") << ml16 + QStringList{"image", "--frames", "walk.gif"}
                                  << QByteArray("walk.gif: the frames are 5 x 3");
}

// ML_bmp_16_* read 16 words whatever the array holds: any other size is written all the
// same, with a warning and a success.
void TestConvertSprites::ml16WarnsForOtherSizes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, warning);
    // Both pictures are written for each row. Another test saves a different wide.png in the same
    // folder, so this one does not rely on what it finds there.
    QVERIFY(randomPicture(16, 16, 3, true).save(path("square.png")));
    QVERIFY(randomPicture(32, 16, 4).save(path("wide.png")));

    const Run run = convert(dir.path(), arguments);
    // The sprite's sheet leaves columns out, which is told after the warning.
    QByteArray err = run.err;
    err.replace("bitloom-convert: sprite.png: 11 x 6 is not whole 4 x 3 elements: 3 columns at "
                "the right are left out\n",
                "");
    // Compared as a whole, so the warning may appear once and nothing else may stand beside it.
    QCOMPARE(err, warning.isEmpty() ? QByteArray() : "bitloom-convert: " + warning + ml16Warning);
    QCOMPARE(run.status, 0);
    // Covers both unsigned short and unsigned char, as the table includes a row that is not ml16.
    QVERIFY(run.out.startsWith("static const unsigned "));
}

// A message is given without the program's name and the hint, which the test adds. A row must
// start with the command word, because the hint is built from it.
void TestConvertSprites::badOptionsAreUsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("layout") << QStringList{"image", "--layout", "rows", "sprite.png"}
                            << QByteArray("--layout \"rows\": expected ml, variant, ml16, xbm or "
                                          "pages");
    QTest::newRow("dither") << QStringList{"set", "--size", "4x3", "--dither", "fs", "sprite.png"}
                            << QByteArray("--dither \"fs\": expected floyd-steinberg, atkinson, "
                                          "bayer4 or bayer8");
    // The largest sum of red, green and blue is 3 x 255 = 765, so 766 is the first value out of
    // range.
    QTest::newRow("threshold above 765")
        << QStringList{"image", "--threshold", "766", "sprite.png"}
        << QByteArray("--threshold \"766\": expected a number from 0 to 765");
    QTest::newRow("threshold not a number")
        << QStringList{"image", "--threshold", "half", "sprite.png"}
        << QByteArray("--threshold \"half\": expected a number from 0 to 765");
    QTest::newRow("mask polarity")
        << QStringList{"image", "--mask", "--mask-polarity", "or", "sprite.png"}
        << QByteArray("--mask-polarity \"or\": expected and or opaque");
    // Some options depend on another or exclude one. These rows check that such a combination is
    // refused and not silently ignored.
    QTest::newRow("polarity without mask")
        << QStringList{"image", "--mask-polarity", "opaque", "sprite.png"}
        << QByteArray("--mask-polarity needs --mask");
    QTest::newRow("variant and another layout")
        << QStringList{"image", "--variant", "--layout", "pages", "sprite.png"}
        << QByteArray("--variant and --layout pages: one or the other");
    QTest::newRow("gray and dither")
        << QStringList{"image", "--gray", "--dither", "bayer4", "sprite.png"}
        << QByteArray("--gray and --dither: one or the other");
    QTest::newRow("gray and threshold")
        << QStringList{"image", "--gray", "--threshold", "100", "sprite.png"}
        << QByteArray("--gray has its own thresholds: no --threshold");
    QTest::newRow("frames of standard input") << QStringList{"image", "--frames", "-"}
                                              << QByteArray("--frames reads a file, not standard "
                                                            "input");
    // Options belong to commands: --frames exists for image, and set reports it as unknown.
    QTest::newRow("frames of a set")
        << QStringList{"set", "--size", "4x3", "--frames", "sprite.png"}
        << QByteArray("Unknown option 'frames'.");
    QTest::newRow("decode without file")
        << QStringList{"decode", "-o", "x.png"} << QByteArray("missing FILE");
    // Neither a.h nor b.h is ever written to the folder. The rows that name them expect a message
    // about the options, so those are judged before a file is opened.
    QTest::newRow("decode of two files")
        << QStringList{"decode", "a.h", "b.h"} << QByteArray("one FILE expected, 2 given");
    QTest::newRow("decode with a threshold") << QStringList{"decode", "--threshold", "3", "a.h"}
                                             << QByteArray("Unknown option 'threshold'.");
    QTest::newRow("preview scale without output")
        << QStringList{"preview", "--scale", "4", "sprite.png"}
        << QByteArray("--scale needs -o FILE");
    QTest::newRow("preview scale zero")
        << QStringList{"preview", "--scale", "0", "-o", "x.png", "sprite.png"}
        << QByteArray("--scale \"0\": expected a number from 1 to 64");
    QTest::newRow("preview of a layout") << QStringList{"preview", "--layout", "xbm", "sprite.png"}
                                         << QByteArray("Unknown option 'layout'.");
    QTest::newRow("preview at one number")
        << QStringList{"preview", "--at", "3", "sprite.png"}
        << QByteArray("--at \"3\": expected X,Y, two numbers from 0");
    // The value starts with a valid number and fails on the second, so both halves have to be
    // checked.
    QTest::newRow("preview at a negative place")
        << QStringList{"preview", "--at", "0,-1", "sprite.png"}
        << QByteArray("--at \"0,-1\": expected X,Y, two numbers from 0");
    QTest::newRow("preview light into a file")
        << QStringList{"preview", "--light", "-o", "x.png", "sprite.png"}
        << QByteArray("--light is for the terminal, not with -o");
    QTest::newRow("preview size without tileset")
        << QStringList{"preview", "--size", "8x8", "sprite.png"}
        << QByteArray("--size needs --font FONT or --tileset PICTURE");
    QTest::newRow("preview tileset without size")
        << QStringList{"preview", "--tileset", "sprite.png", "sprite.png"}
        << QByteArray("--tileset needs --size WxH, the elements' size");
    // With --tileset the input is matched against elements and drawn from them, so options that
    // turn colours into bits are refused.
    QTest::newRow("preview of a map with a threshold")
        << QStringList{"preview", "--tileset",   "sprite.png", "--size",
                       "4x3",     "--threshold", "9",          "sprite.png"}
        << QByteArray("--threshold is not for a map drawn with --tileset");
    QTest::newRow("preview of gint at a place")
        << QStringList{"preview", "--target", "gint", "--at", "1,1", "sprite.png"}
        << QByteArray("--at is not for --target gint");
    QTest::newRow("preview of gint with a tileset")
        << QStringList{"preview",    "--target", "gint", "--tileset",
                       "sprite.png", "--size",   "4x3",  "sprite.png"}
        << QByteArray("--tileset is not for --target gint");
    QTest::newRow("decode borders without tileset")
        << QStringList{"decode", "--borders", "none", "a.h"}
        << QByteArray("--borders needs --tileset");
    QTest::newRow("decode columns without tileset")
        << QStringList{"decode", "--columns", "4", "a.h"}
        << QByteArray("--columns needs --tileset");
    QTest::newRow("decode columns zero")
        << QStringList{"decode", "--tileset", "t.png", "--size", "8x8", "--columns", "0", "a.h"}
        << QByteArray("--columns \"0\": expected a number from 1");
}

// A usage error ends with status 64, writes nothing to standard output and adds a second line that
// points to the help of the command used. Other failures in these tests end with status 1.
void TestConvertSprites::badOptionsAreUsageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    const Run run = convert(dir.path(), arguments);
    QCOMPARE(run.status, 64);
    QCOMPARE(run.out, QByteArray());
    const QByteArray hint = "Try \"bitloom-convert " + arguments.first().toUtf8() + " --help\".\n";
    QCOMPARE(run.err, "bitloom-convert: " + message + "\n" + hint);
}

// The preview packs two pixel rows into one line of text using the characters for full block
// (2588), lower half (2584) and upper half (2580).
void TestConvertSprites::previewDrawsHalfBlocks()
{
    // Worked by hand: rows 0 and 1 make the first line, row 2 the top halves of the second.
    QVERIFY(pictureFromRows({"#.#", "##.", ".#."}).save(path("small.png")));
    // Column 0 is dark in rows 0 and 1 and gives the full block, column 1 just in row 1 and gives
    // the lower half, column 2 just in row 0 and gives the upper half. Row 2 has no partner below,
    // so its dark pixel shows as an upper half.
    const Run run = convert(dir.path(), {"preview", "small.png"});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(QString::fromUtf8(run.out), QString::fromUtf8("\u2588\u2584\u2580\n \u2580 \n"));

    // The rules of the arrays: inverted, and with a mask the transparent pixels clear.
    QVERIFY(pictureFromRows({"#.-", "+#."}).save(path("ghost2.png")));
    // After inversion the light opaque pixels are the set ones: 1,0 and 2,1. The dark ones turn
    // clear, and the transparent ones, light or dark underneath, stay clear. That gives a blank,
    // an upper half and a lower half.
    const Run inverted = convert(dir.path(), {"preview", "--invert", "--mask", "ghost2.png"});
    QCOMPARE(QString::fromUtf8(inverted.out), QString::fromUtf8(" \u2580\u2584\n"));
}

void TestConvertSprites::previewCutsToTheScreen()
{
    // 130 x 67, dark only in the column and the row just beyond the screen.
    QStringList rows;
    // Column 128 and row 64 are the first ones outside a 128 x 64 screen. A cut that is one pixel
    // too wide or too high would show their dark pixels.
    for (int y = 0; y < 67; ++y) {
        QString row(130, QLatin1Char('.'));
        row[128] = QLatin1Char('#');
        if (y == 64)
            row.fill(QLatin1Char('#'));
        // Column 0 is dark in all rows, which gives the visible lines something to show and proves
        // that the cut keeps the left edge.
        row[0] = QLatin1Char('#');
        rows << row;
    }
    QVERIFY(pictureFromRows(rows).save(path("wide.png")));
    const Run run = convert(dir.path(), {"preview", "wide.png"});
    QCOMPARE(run.status, 0);
    // The cut is announced as a note on standard error, while the status stays 0 and the drawing
    // on standard output is not disturbed.
    QCOMPARE(run.err, QByteArray("bitloom-convert: note: wide.png is 130 x 67 pixels; shown cut "
                                 "to the screen's 128 x 64\n"));
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 33); // 32 lines and the empty rest after the last line feed
    // A full block followed by 127 blanks: lines keep the full width of the screen, and clear
    // pixels at the end are not trimmed.
    for (int i = 0; i < 32; ++i)
        QCOMPARE(lines[i], QString::fromUtf8("\u2588") + QString(127, QLatin1Char(' ')));
}

void TestConvertSprites::previewWritesScaledPicture()
{
    QVERIFY(pictureFromRows({"#.#", "##."}).save(path("tiny.png")));
    // With -o the preview goes into a picture instead of the terminal, and --scale makes one pixel
    // a square of 3 x 3. The 3 x 2 picture becomes 9 x 6.
    const Run run =
        convert(dir.path(), {"preview", "--scale", "3", "-o", "tiny-preview.png", "tiny.png"});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // Nothing is drawn in the terminal when a file is written.
    QCOMPARE(run.out, QByteArray());
    const QImage shown(path("tiny-preview.png"));
    QCOMPARE(shown.size(), QSize(9, 6));
    QCOMPARE(rowsOf(one_bit_plane(shown)), QStringList({"###...###", "###...###", "###...###",
                                                        "######...", "######...", "######..."}));
}

// The picture is 128 pixels wide. The rows go through the widths at which the scale changes: from
// 128 columns on it is shown in full, from 64 on at one half, and below that at one quarter.
void TestConvertSprites::previewFitsTheTerminal_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<int>("width"); // of every line, in characters
    QTest::addColumn<QByteArray>("note");

    // The mark %1 is replaced by the number of columns in each row. A character covers one scaled
    // pixel across and two down, so at one half it stands for 2 x 4 pixels.
    const QByteArray half = "bitloom-convert: note: shown at 1/2 of its size to fit %1 columns: "
                            "a character stands for 2 x 4 pixels, blocked when any of them is\n";
    const QByteArray quarter = "bitloom-convert: note: shown at 1/4 of its size to fit %1 "
                               "columns: a character stands for 4 x 8 pixels, blocked when any "
                               "of them is\n";
    // With no variable set no width is known and nothing is scaled.
    QTest::newRow("no terminal") << QStringList() << 128 << QByteArray();
    QTest::newRow("wide enough") << QStringList{"COLUMNS=200"} << 128 << QByteArray();
    QTest::newRow("just wide enough") << QStringList{"COLUMNS=128"} << 128 << QByteArray();
    QTest::newRow("one column short")
        << QStringList{"COLUMNS=127"} << 64 << QByteArray(half).replace("%1", "127");
    QTest::newRow("80 columns") << QStringList{"COLUMNS=80"} << 64
                                << QByteArray(half).replace("%1", "80");
    // 64 columns are just enough for 128 / 2 characters, and one column less, in the next row,
    // moves on to a quarter.
    QTest::newRow("half fits") << QStringList{"COLUMNS=64"} << 64
                               << QByteArray(half).replace("%1", "64");
    QTest::newRow("quarter") << QStringList{"COLUMNS=63"} << 32
                             << QByteArray(quarter).replace("%1", "63");
    // At 10 columns the line still has 32 characters and is wider than the terminal. The quarter
    // is the lower limit of the scaling.
    QTest::newRow("never below a quarter")
        << QStringList{"COLUMNS=10"} << 32 << QByteArray(quarter).replace("%1", "10");
    // A value that is not a number counts as no value, without a message.
    QTest::newRow("not a number") << QStringList{"COLUMNS=wide"} << 128 << QByteArray();
}

void TestConvertSprites::previewFitsTheTerminal()
{
    QFETCH(QStringList, variables);
    QFETCH(int, width);
    QFETCH(QByteArray, note);

    // The screen's full width, a dark pixel at each end of the first row.
    QStringList rows;
    for (int y = 0; y < 8; ++y)
        rows << QString(128, QLatin1Char('.'));
    // Dark pixels at both ends of the row show whether scaling keeps the outermost columns.
    rows[0][0] = rows[0][127] = QLatin1Char('#');
    QVERIFY(pictureFromRows(rows).save(path("full-width.png")));
    const Run run = convert(dir.path(), {"preview", "full-width.png"}, variables);
    QCOMPARE(run.err, note);
    QCOMPARE(run.status, 0);
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
    // 8 rows are divided by the scale and then by 2 for the half blocks, and the empty rest after
    // the last line feed adds 1. Full size gives 8 / 1 / 2 + 1 = 5, one half gives 3 and one
    // quarter gives 2.
    QCOMPARE(lines.size(), 8 / (width == 128 ? 1 : 128 / width) / 2 + 1);
    // The one dark row ends up in the upper half of the first line at each of the scales, because
    // a scaled pixel is blocked as soon as one pixel under it is dark.
    QCOMPARE(lines[0], QString::fromUtf8("\u2580") + QString(width - 2, QLatin1Char(' ')) +
                           QString::fromUtf8("\u2580"));
}

// Covers the scaling with a drawing worked by hand, then --at on a large picture, on a small one
// and just outside.
void TestConvertSprites::previewAtChoosesTheScreen()
{
    // Worked by hand, halved: each 2 x 2 square is blocked when any of its pixels is set.
    QVERIFY(pictureFromRows({"#.....", "......", "...#..", "....#."}).save(path("halved.png")));
    // The 6 x 4 picture becomes 3 x 2 squares. The dark pixel at 0,0 sets the upper left square;
    // those at 3,2 and 4,3 set the middle and right squares of the lower row. That reads as one
    // upper half and two lower halves.
    Run run = convert(dir.path(), {"preview", "halved.png"}, {"COLUMNS=3"});
    QCOMPARE(QString::fromUtf8(run.out), QString::fromUtf8("\u2580\u2584\u2584\n"));

    // 200 x 100, dark at 0,0 and at 150,80: from 100,50 the second is at 50,30 of the screen.
    QStringList rows;
    for (int y = 0; y < 100; ++y)
        rows << QString(200, QLatin1Char('.'));
    rows[0][0] = rows[80][150] = QLatin1Char('#');
    QVERIFY(pictureFromRows(rows).save(path("level-sized.png")));
    // From 100,50 there are 100 columns and 50 rows left, less than a screen in both directions,
    // so the drawing gets smaller and is not padded to 128 x 64.
    run = convert(dir.path(), {"preview", "--at", "100,50", "level-sized.png"});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray("bitloom-convert: note: level-sized.png is 200 x 100 pixels; "
                                 "shown cut to the screen's 128 x 64 from 100,50\n"));
    QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 26); // 50 rows left below 50: 25 lines
    for (int i = 0; i < 25; ++i)
        QCOMPARE(lines[i], i == 15 ? QString(50, QLatin1Char(' ')) + QString::fromUtf8("\u2580") +
                                         QString(49, QLatin1Char(' '))
                                   : QString(100, QLatin1Char(' ')));

    // A small picture moved: what lies right of and below the place.
    QVERIFY(pictureFromRows({"#.#", "##.", ".#."}).save(path("small.png")));
    // From 1,1 the rest of the picture is 2 x 2 with its left column dark, which gives a full
    // block and a blank.
    run = convert(dir.path(), {"preview", "--at", "1,1", "small.png"});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(QString::fromUtf8(run.out), QString::fromUtf8("\u2588 \n"));

    // The columns are 0 to 2, so 3 is the first place outside. Whether a place is outside depends
    // on the picture, so this ends with status 1 and not as a usage error.
    run = convert(dir.path(), {"preview", "--at", "3,0", "small.png"});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err,
             QByteArray("bitloom-convert: --at 3,0 is outside the 3 x 3 pixels of small.png\n"));
}

// Text on a dark background is light, so there the clear pixels are drawn as blocks; otherwise the
// set ones are. --light swaps the two sides in each case.
void TestConvertSprites::previewBrightSideFollowsBackground_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<bool>("light");
    QTest::addColumn<bool>("setBlocked"); // else the clear pixels are the blocks

    QTest::newRow("background not known") << QStringList() << false << true;
    QTest::newRow("background not known, light") << QStringList() << true << false;
    // The background is the last field of COLORFGBG, as the row with three fields shows. 0 and 8
    // count as dark, 15 as light.
    QTest::newRow("dark background") << QStringList{"COLORFGBG=15;0"} << false << false;
    QTest::newRow("dark background, light") << QStringList{"COLORFGBG=15;0"} << true << true;
    QTest::newRow("dark gray background") << QStringList{"COLORFGBG=7;8"} << false << false;
    QTest::newRow("light background") << QStringList{"COLORFGBG=0;15"} << false << true;
    QTest::newRow("light background, light") << QStringList{"COLORFGBG=0;15"} << true << false;
    QTest::newRow("three fields, dark") << QStringList{"COLORFGBG=15;default;0"} << false << false;
    // A field that is not a number says nothing about the colour and is treated like no variable.
    QTest::newRow("default background") << QStringList{"COLORFGBG=15;default"} << false << true;
}

void TestConvertSprites::previewBrightSideFollowsBackground()
{
    QFETCH(QStringList, variables);
    QFETCH(bool, light);
    QFETCH(bool, setBlocked);

    // Two rows and a third: the bottom half below the last row is never blocked.
    QVERIFY(pictureFromRows({"#.", "##", ".#"}).save(path("sides.png")));
    QStringList arguments{"preview", "sides.png"};
    // Inserted behind the command word and before the picture, which keeps preview as the first
    // argument.
    if (light)
        arguments.insert(1, QStringLiteral("--light"));
    const Run run = convert(dir.path(), arguments, variables);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // With set pixels blocked, column 0 is a full block and column 1 a lower half, then a blank
    // and an upper half. With clear pixels blocked, the halves are the opposite ones; row 2 still
    // gives just an upper half, as there is no row 3 to block.
    QCOMPARE(QString::fromUtf8(run.out), setBlocked ? QString::fromUtf8("\u2588\u2584\n \u2580\n")
                                                    : QString::fromUtf8(" \u2580\n\u2580 \n"));
}

// Draws a level by matching its cells against a tileset. A plain preview of the same picture
// serves as the expectation, so no drawing has to be written out.
void TestConvertSprites::previewDrawsMapAsItsLevel()
{
    // The example's level is its tileset's elements on the grid: drawn back, it is itself.
    const QString tiles = QFINDTESTDATA("../example/tiles.png");
    const QString level = QFINDTESTDATA("../example/level.png");
    // QFINDTESTDATA returns an empty string when a file is not found, and the example's pictures
    // live outside the temporary folder.
    QVERIFY(!tiles.isEmpty() && !level.isEmpty());
    const Run itself = convert(dir.path(), {"preview", level});
    Run run = convert(dir.path(), {"preview", "--tileset", tiles, "--size", "8x8", level});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, itself.out);

    // One cell of the level changed matches nothing: it shows clear, and the note says so.
    QImage changed(level);
    // Pixel 9,1 lies in the second cell of the top row, which spans x 8 to 15 and y 0 to 7.
    // Turning it to the other colour makes one pixel differ, which is enough to match no element.
    changed.setPixel(9, 1,
                     changed.pixel(9, 1) == qRgb(0, 0, 0) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    QVERIFY(changed.save(path("changed-level.png")));
    // The expectation for the changed level: the same picture with that cell white throughout.
    QImage cleared(level);
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x)
            cleared.setPixel(x, y, qRgb(255, 255, 255));
    QVERIFY(cleared.save(path("cleared-level.png")));
    run =
        convert(dir.path(), {"preview", "--tileset", tiles, "--size", "8x8", "changed-level.png"});
    // A cell without a match is a note and not an error, so the status remains 0 and the rest of
    // the level is drawn.
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray("bitloom-convert: note: changed-level.png: Some tiles are "
                                 "missing. 1 cell matched no element and show clear\n"));
    QCOMPARE(run.out, convert(dir.path(), {"preview", "cleared-level.png"}).out);

    // With elements of 40 x 40 the tileset yields no element at all. The error names the tileset
    // and not the level.
    run = convert(dir.path(), {"preview", "--tileset", tiles, "--size", "40x40", level});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, "bitloom-convert: " + tiles.toUtf8() + ": Empty set.\n");
}

// decode has to know how many cells make a row. The rows get that from the constants in the text
// or from --columns, and the map itself varies in flips, index size and name.
void TestConvertSprites::decodeDrawsMapAsItsLevel_data()
{
    QTest::addColumn<QStringList>("mapOptions");
    QTest::addColumn<QStringList>("decodeOptions");

    QTest::newRow("with constants") << QStringList{"--constants"} << QStringList();
    // Without flips the level is 16 x 8 pixels, which is 2 cells of 8 x 8 in one row.
    QTest::newRow("columns given") << QStringList() << QStringList{"--columns", "2"};
    QTest::newRow("flips") << QStringList{"--constants", "--flips"} << QStringList();
    QTest::newRow("two-byte indices")
        << QStringList{"--constants", "--index-bytes", "2"} << QStringList();
    // The name is given to both commands; decode then has to pick cave out of a text that also
    // holds an unrelated array.
    QTest::newRow("named among others")
        << QStringList{"--constants", "--flips", "--name", "cave"} << QStringList{"--name", "cave"};
}

// A map written by the map command and decoded with the same tileset gives back the level
// picture, flipped cells included.
void TestConvertSprites::decodeDrawsMapAsItsLevel()
{
    QFETCH(QStringList, mapOptions);
    QFETCH(QStringList, decodeOptions);

    // One element, 8 x 8, that no flip leaves the same. With flips the level holds it as it
    // is, mirrored left-right, mirrored top-bottom and turned both ways; without, twice as
    // it is.
    const QStringList element = {"##......", "#.......", "#.......", "........",
                                 "........", "........", "........", "...#...."};
    QVERIFY(pictureFromRows(element).save(path("one-tile.png")));
    // The level's shape follows from the option: 16 x 16 with the element in its four
    // orientations, or 16 x 8 with two plain copies.
    const bool flips = mapOptions.contains(QStringLiteral("--flips"));
    QStringList level;
    for (int y = 0; y < (flips ? 16 : 8); ++y) {
        QString row;
        for (int x = 0; x < 16; ++x) {
            // The right half of the level is mirrored and the lower half is upside down, so the
            // lower right cell is both.
            const bool mirrored = flips && x >= 8, upsideDown = flips && y >= 8;
            // Counting backwards within a cell mirrors it: at x 8 the source column is 7 - 0 = 7,
            // at x 15 it is 7 - 7 = 0. The same holds for rows.
            row += element[upsideDown ? 7 - y % 8 : y % 8][mirrored ? 7 - x % 8 : x % 8];
        }
        level << row;
    }
    const QImage expected = pictureFromRows(level);
    QVERIFY(expected.save(path("flipped-level.png")));

    // --borders none goes to both commands, since the tileset must be cut in the same way for an
    // index to mean the same element.
    const QStringList arguments{"map",       "--tileset", "one-tile.png", "--size", "8x8",
                                "--borders", "none",      "-o",           "level.h"};
    Run run = convert(dir.path(), arguments + mapOptions + QStringList{"flipped-level.png"});
    QCOMPARE(run.status, 0);
    // Beside it, a picture that is no map: the map is found by its name.
    QFile text(path("level.h"));
    // Opened for appending, so the map written by the command above stays in the file.
    QVERIFY(text.open(QIODevice::Append));
    text.write("static const unsigned char other[2] = { 1, 2 };\n");
    text.close();

    // The table's rows share this name; the removal makes sure that the picture read below comes
    // from this run.
    QFile::remove(path("level-back.png"));
    run = convert(dir.path(), QStringList{"decode", "--tileset", "one-tile.png", "--size", "8x8",
                                          "--borders", "none", "-o", "level-back.png"} +
                                  decodeOptions + QStringList{"level.h"});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    const QImage back(path("level-back.png"));
    // Compared as rows of characters after conversion to one bit, so the test is about which
    // pixels are dark and not about the PNG's format.
    QCOMPARE(rowsOf(one_bit_plane(back)), rowsOf(one_bit_plane(expected)));
}

// The first rows pass a map to decode as if it were a picture and expect advice; the others give a
// tileset along with a map that cannot be drawn.
void TestConvertSprites::decodeOfMapTellsWhatIsMissing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("message");

    const QByteArray map = "static const unsigned char map[6] = { 0, 1, 0, 1, 255, 0 };\n";
    // 3 x 2 equals the 6 values, while a 3 x 2 picture in ml would take 2 bytes. That is how the
    // constants reveal a count of cells and not of pixels.
    const QByteArray constants = "#define LEVEL_WIDTH 3\n#define LEVEL_HEIGHT 2\n"
                                 "static const unsigned char level[6] = { 0, 1, 0, 1, 1, 0 };\n";
    // two-tiles.png is 8 x 2, so elements of 4 x 2 without borders give two, indices 0 and 1.
    const QStringList tileset{"--tileset", "two-tiles.png", "--size", "4x2", "--borders", "none"};
    const QByteArray isMap = " is a map of 6 element indices, not a picture: give --tileset "
                             "PICTURE and --size WxH, its elements' size, to draw its level\n";
    QTest::newRow("map by its name")
        << map << QStringList() << "bitloom-convert: map.h: map" + isMap;
    QTest::newRow("map by its name, with a size")
        << map << QStringList{"--size", "16x16"} << "bitloom-convert: map.h: map" + isMap;
    QTest::newRow("map by constants counting cells")
        << constants << QStringList() << "bitloom-convert: map.h: level" + isMap;
    // Neither the name nor a constant says that room is a map; the array with the suffix _flips
    // beside it does.
    QTest::newRow("map by its flips")
        << QByteArray("static const unsigned char room[6] = { 0, 1, 0, 1, 1, 0 };\n"
                      "static const unsigned char room_flips[6] = { 0, 1, 0, 1, 1, 0 };\n")
        << QStringList() << "bitloom-convert: map.h: room" + isMap;
    // Here the sign is the array level_tiles beside level. --name is needed because the tileset
    // comes first in the text.
    QTest::newRow("map named beside its tileset")
        << QByteArray("static const unsigned char level_tiles[2][2] = { { 0, 1 }, { 1, 0 } };\n"
                      "static const unsigned char level[6] = { 0, 1, 0, 1, 1, 0 };\n")
        << QStringList{"--name", "level", "--size", "8x8"}
        << "bitloom-convert: map.h: level" + isMap;
    QTest::newRow("width in cells not known")
        << map << tileset
        << QByteArray("bitloom-convert: map.h: the width of map in cells is not known: give "
                      "--columns N\n");
    // 6 cells do not divide into rows of 4.
    QTest::newRow("columns that make no rows")
        << map << tileset + QStringList{"--columns", "4"}
        << QByteArray("bitloom-convert: map.h: map holds 6 cells, which make no rows of 4\n");
    // The constants promise 4 x 2 = 8 cells and the array holds 6. The message is the same as for
    // --columns.
    QTest::newRow("constants that disagree")
        << QByteArray("#define LEVEL_WIDTH 4\n#define LEVEL_HEIGHT 2\n"
                      "static const unsigned char level[6] = { 0, 1, 0, 1, 1, 0 };\n")
        << tileset
        << QByteArray("bitloom-convert: map.h: level holds 6 cells, which make no rows "
                      "of 4\n");
    QTest::newRow("a set is no map")
        << QByteArray("static const unsigned char tiles[2][2] = { { 0, 1 }, { 1, 0 } };\n")
        << tileset
        << QByteArray("bitloom-convert: map.h: tiles is a two-dimensional array, not a map; "
                      "give --name of the map\n");
    // The flips are one byte per cell, so 5 of them cannot serve 6 cells.
    QTest::newRow("flips of another length")
        << QByteArray("#define LEVEL_WIDTH 3\n#define LEVEL_HEIGHT 2\n"
                      "static const unsigned char level[6] = { 0, 1, 0, 1, 1, 0 };\n"
                      "static const unsigned char level_flips[5] = { 0, 1, 0, 1, 1 };\n")
        << tileset
        << QByteArray("bitloom-convert: map.h: level_flips holds 5 bytes, not one for each of "
                      "the 6 cells\n");
    QTest::newRow("missing tileset")
        << constants << QStringList{"--tileset", "gone.png", "--size", "4x2"}
        << QByteArray("bitloom-convert: gone.png: No such file or directory\n");
    // An element 9 wide does not fit the 8 columns of the picture, so the set is empty.
    QTest::newRow("tileset smaller than an element")
        << constants << QStringList{"--tileset", "two-tiles.png", "--size", "9x2"}
        << QByteArray("bitloom-convert: two-tiles.png: Empty set.\n");
}

// Runs decode on a faulty combination and expects status 1, one exact message and no output file.
void TestConvertSprites::decodeOfMapTellsWhatIsMissing()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, message);

    QVERIFY(pictureFromRows({"#...##..", ".#..#.#."}).save(path("two-tiles.png")));
    writeFile(path("map.h"), text);
    // Removed first, so that the check at the end tells whether this run created it.
    QFile::remove(path("map-back.png"));
    const Run run = convert(dir.path(), QStringList{"decode", "-o", "map-back.png"} + options +
                                            QStringList{"map.h"});
    QCOMPARE(run.err, message);
    QCOMPARE(run.status, 1);
    QVERIFY(!QFile::exists(path("map-back.png")));
}

// Converts three pictures through one manifest and again one by one with options, then compares
// the joined texts. A last part shows that options which exclude each other are refused in a
// manifest too.
void TestConvertSprites::manifestTakesTheOptionsAsKeys()
{
    // The same pictures by manifest keys and by options give the same arrays.
    writeFile(path("game/assets.yaml"), "assets:\n"
                                        "  - file: sprite.png\n"
                                        "    mask: true\n"
                                        "    mask-polarity: opaque\n"
                                        "    layout: pages\n"
                                        "    hex: true\n"
                                        "    invert: true\n"
                                        "  - file: tiles.png\n"
                                        "    kind: set\n"
                                        "    size: 4x3\n"
                                        "    borders: none\n"
                                        "    gray: true\n"
                                        "    layout: ml16\n"
                                        "  - file: walk.gif\n"
                                        "    frames: true\n"
                                        "    dither: atkinson\n"
                                        "    threshold: 500\n"
                                        "    variant: true\n"
                                        "    gray: false\n");
    // The folder game exists because the manifest was written into it first. The copies make the
    // manifest's relative names resolve inside that folder.
    for (const char* name : {"sprite.png", "walk.gif"})
        QVERIFY(QFile::copy(path(name), path(QStringLiteral("game/") + name)));
    // tiles.png is the 11 x 6 sprite under another name, since one picture appears twice in the
    // manifest with different options and needs two array names.
    QVERIFY(QFile::copy(path("sprite.png"), path("game/tiles.png")));
    const Run run = convert(path("game"), {"manifest", "assets.yaml"});
    // The sheet's transparency and its columns that no element takes are told too.
    QCOMPARE(run.err,
             "bitloom-convert: assets.yaml:8:11: tiles.png: the elements are 4 x 3" + ml16Warning +
                 "bitloom-convert: assets.yaml:8:11: tiles.png: has transparent pixels: --mask "
                 "writes tiles_mask\n"
                 "bitloom-convert: assets.yaml:8:11: tiles.png: 11 x 6 is not whole 4 x 3 "
                 "elements: 3 columns at the right are left out\n");
    QCOMPARE(run.status, 0);

    // The command lines that correspond to the three entries. The key gray: false has no
    // counterpart here because it equals leaving the option out, and --name repeats the file's
    // name without its ending.
    const QStringList singles[] = {
        {"image", "--mask", "--mask-polarity", "opaque", "--layout", "pages", "--hex", "--invert",
         "--name", "sprite", "sprite.png"},
        {"set", "--size", "4x3", "--borders", "none", "--gray", "--layout", "ml16", "--name",
         "tiles", "tiles.png"},
        {"image", "--frames", "--dither", "atkinson", "--threshold", "500", "--variant", "--name",
         "walk", "walk.gif"},
    };
    QByteArray expected;
    for (const QStringList& single : singles) {
        // --constants is added here because the manifest writes the size constants without being
        // asked.
        const Run one = convert(path("game"), QStringList{"--constants"} + single);
        QCOMPARE(one.status, 0);
        // The manifest separates its pictures with one blank line, which is put in before the
        // second and third text.
        expected += (expected.isEmpty() ? "" : "\n") + one.out;
    }
    // Makes sure that a mask, a gray plane and frames are really in the expected text. If the
    // options had no effect in either form, the two texts would still agree.
    QVERIFY(expected.contains("sprite_mask[") && expected.contains("tiles_dark[") &&
            expected.contains("walk[3]["));
    QCOMPARE(run.out, expected);

    writeFile(path("game/bad.yaml"), "assets:\n"
                                     "  - file: sprite.png\n"
                                     "    gray: true\n"
                                     "    dither: bayer8\n");
    const Run bad = convert(path("game"), {"manifest", "bad.yaml"});
    QCOMPARE(bad.status, 1);
    QCOMPARE(bad.err, QByteArray("bitloom-convert: bad.yaml:2:5: sprite.png: gray and dither: one "
                                 "or the other\n"));
}

// Makes a main that runs the slots with a QCoreApplication, so no display is needed. The moc
// output has to be included in this source because the Q_OBJECT class is declared here and not in
// a header.
QTEST_GUILESS_MAIN(TestConvertSprites)
#include "tst_convertsprites.moc"
