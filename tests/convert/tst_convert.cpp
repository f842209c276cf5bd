/*
 * Runs the built converter as a child process on pictures painted here and checks its exit status,
 * standard output, standard error and files. Expected text comes from the conversion functions
 * called in-process on the same picture as Qt loads it, from literals, or from a second run that
 * takes another way in. Fixtures go through save() into one temporary directory shared by the
 * tests, and convert() is the usual way to run the program. A copy made by stageAlone() lacks its
 * picture reader and shows what the program does by itself. A few tests call the parser or the
 * converter directly.
 */
#include "allocation.h"
#include "commands.h"
#include "conversion.h"
#include "encoding.h"
#include "generating.h"
#include "optionparser.h"
#include "pngfile.h"
#include "qimageview.h"
#include "qtpictures.h"
#include "qttext.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <QtTest>

#include "ProgramRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Colours on both sides of the threshold (red + green + blue <= 383 is dark), so that only
// the dark or light class of a pixel can matter.
const QRgb darkColours[] = {qRgb(0, 0, 0), qRgb(127, 128, 128), qRgb(200, 0, 0)};
// The second entry of each table sits at the threshold: 127 + 128 + 128 is 383, still dark, and
// 128 + 128 + 128 is 384, already light. A comparison that is off by one turns one of these two
// colours over.
const QRgb lightColours[] = {qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(255, 255, 0)};
const QRgb lineColour = qRgb(0, 0, 90); // dark, so that a line read as an element shows

// Runs the built program in dir, with no display of any kind.
Run convert(const QString& dir, const QStringList& arguments,
            const QString& standardOutputFile = QString(), const QByteArray& input = QByteArray(),
            const QString& program = QStringLiteral(BITLOOM_CONVERT_PATH))
{
    // Standard output goes to the named file when a test gives one, and input is what the program
    // reads on standard input. The program parameter lets a test run a copy of the converter that
    // lies in another folder.
    RunSettings settings;
    settings.standardOutputFile = standardOutputFile;
    settings.input = input;
    return runProgram(program, dir, arguments, settings);
}

// Gives a pixel one of three colours of its class. The index moves by one from column to column
// and by two from row to row, so direct neighbours differ in colour even where both are dark.
// Coordinates must not be negative, or the remainder would index before the table.
void paint(QImage& image, int x, int y, bool dark)
{
    const int shade = (x + 2 * y) % 3;
    image.setPixel(x, y, dark ? darkColours[shade] : lightColours[shade]);
}

// All pixels are light but not of one colour. QImage leaves new pixels uninitialised, so painting
// each one is also what makes the fixture repeatable.
QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            paint(image, x, y, false);
    return image;
}

// An uneven pattern, so that a flip, a transpose or a shifted row shows.
QImage pattern(int width, int height)
{
    // The formula is not symmetric in x and y: pixel (5, 0) gives 15 % 7 = 1 and is dark, while
    // (0, 5) gives 25 % 7 = 4 and is light, so a transposed picture differs. The x == y term adds
    // a dark diagonal that a shifted row would break.
    QImage image = blank(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            paint(image, x, y, (x * 3 + y * 5) % 7 < 3 || x == y);
    return image;
}

// Element e of the test tilesets: six different 5 x 3 pictures.
constexpr int elementWidth = 5;
// Width and height differ on purpose of the checks: swapped dimensions cut different cells. The
// tests pass the same numbers to the program as the text 5x3, so a change here needs a change
// there.
constexpr int elementHeight = 3;

// e * 5 modulo 6 takes a different value for each e from 0 to 5, which keeps the six elements
// distinct. Element 0 has columns 0, 2 and 4 dark in its first two rows and nothing in the third;
// element 1 has nothing in the first row and those columns in the other two. Element 6 would
// repeat element 0.
bool elementPixel(int e, int x, int y)
{
    return (x * 3 + y * 7 + e * 5) % 6 < 2;
}

void paintElement(QImage& image, int e, int left, int top)
{
    for (int y = 0; y < elementHeight; ++y)
        for (int x = 0; x < elementWidth; ++x)
            paint(image, left + x, top + y, elementPixel(e, x, y));
}

// Three columns and two rows of elements, drawn under the given layout.
QImage tilesetPicture(BorderKind borders)
{
    const int columns = 3;
    const int rows = 2;
    const int line = borders == NoBorders ? 0 : 1;
    const int origin = borders == FullBorders ? 1 : 0;
    // Every element but the last in a row is followed by a separating line, and full borders add
    // one line at each outer edge. The widths come to 15, 17 and 19 pixels for none, separation
    // and full, the heights to 6, 7 and 9.
    const int width = columns * (elementWidth + line) - line + 2 * origin;
    const int height = rows * (elementHeight + line) - line + 2 * origin;
    QImage image(width, height, QImage::Format_RGB32);
    // The fill covers the whole picture and the elements are painted over it, so what remains of
    // lineColour is exactly the border lines. With no borders nothing of it remains.
    image.fill(lineColour);
    // Elements are numbered row by row, which is the order the set's records are expected in:
    // element 4 is at row 1, column 1.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            paintElement(image, r * columns + c, origin + c * (elementWidth + line),
                         origin + r * (elementHeight + line));
    return image;
}

// Cells edge to edge, element layout[i] in cell i, and two dark stray columns and rows
// beyond the last whole cell, which the matching ignores.
QImage mapPicture(const QVector<int>& layout, int columns)
{
    // layout.size() must be a multiple of columns; a partial last row would be dropped by this
    // division and then painted past the picture. For mapLayout with four columns there are three
    // rows and the picture is 22 x 11.
    const int rows = layout.size() / columns;
    QImage image = blank(columns * elementWidth + 2, rows * elementHeight + 2);
    // Remainder and division bind as strongly as the product and run from the left, so i % columns
    // * elementWidth is the cell's column times its width. Cell 6 of four columns lands at x 10, y
    // 3.
    for (int i = 0; i < layout.size(); ++i)
        paintElement(image, layout[i], i % columns * elementWidth, i / columns * elementHeight);
    // blank() has left the stray strips light; they are made dark here, after the cells, so that
    // counting them in would change the result.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (x >= columns * elementWidth || y >= rows * elementHeight)
                paint(image, x, y, true);
    return image;
}

// Each of the six elements occurs at least once, and some stand next to themselves, so a wrong
// element order or a skipped cell changes the list. The size is a multiple of mapColumns, as
// mapPicture() needs.
const QVector<int> mapLayout = {5, 0, 3, 1, 2, 2, 4, 0, 1, 5, 3, 3};
constexpr int mapColumns = 4;

QString bordersName(BorderKind borders)
{
    // The words are those that --borders accepts. With no default label, a compiler that checks
    // switches over enums can point out an enumerator added later; FullBorders leaves by break so
    // that the function ends in a return on every path.
    switch (borders) {
    case NoBorders:
        return QStringLiteral("none");
    case Separation:
        return QStringLiteral("separation");
    case FullBorders:
        break;
    }
    return QStringLiteral("full");
}

// The bytes of a file; "missing" when it cannot be read.
QByteArray readAll(const QString& path)
{
    // The word keeps an unreadable file apart from an empty one, which gives an empty array. A
    // comparison with expected text then fails showing that word.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

// The option table's reading of bitloom-convert's arguments (the program's name left out).
ParsedArguments parseArguments(const QStringList& arguments)
{
    // parse_arguments() takes the words as a program's argument vector has them, with the name
    // first. encodeName() turns each argument into the bytes that a file name has on this system.
    std::vector<std::string> words{"bitloom-convert"};
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument).toStdString());
    return parse_arguments(words);
}

} // namespace

// Needed before the first addColumn<BorderKind>() and outside the unnamed namespace, so that the
// enum fits into the QVariant in which Qt Test keeps a row's value.
Q_DECLARE_METATYPE(BorderKind)

class TestConvert : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test calls the private slots by itself: this one first and once, then the others in the
    // order of their declaration. A slot whose name ends in _data is no test; it fills the table
    // for the slot of the same name, which then runs once for each row.
    void initTestCase();

    void namesThatAreNoUtf8PassAsBytes_data();
    void namesThatAreNoUtf8PassAsBytes();
    void handedOnRunWritesNothing();

    void imageTextMatchesWindow_data();
    void imageTextMatchesWindow();
    void setTextMatchesWindow_data();
    void setTextMatchesWindow();
    void mapTextMatchesWindow_data();
    void mapTextMatchesWindow();
    void workedExamplesGiveLiteralText_data();
    void workedExamplesGiveLiteralText();

    void failedConversionReportsWindowMessage_data();
    void failedConversionReportsWindowMessage();
    void fileThatCannotBeOpenedGivesSystemReason_data();
    void fileThatCannotBeOpenedGivesSystemReason();
    void badUsageExitsWithUsageStatus_data();
    void badUsageExitsWithUsageStatus();
    void parseReportsInsteadOfExiting_data();
    void parseReportsInsteadOfExiting();
    void nameMustBeCIdentifier_data();
    void nameMustBeCIdentifier();
    void elementTwoHundredFiftyFiveIsNoGap();
    void unmatchedCellsAreListed_data();
    void unmatchedCellsAreListed();

    void outputFileIsReplacedOnlyOnSuccess();
    void outputIntoMissingDirectoryFails();
    void fullStandardOutputIsAnError();
    void fullDiskKeepsTheOldFile();
    void outputThatIsAnInputIsRefused_data();
    void outputThatIsAnInputIsRefused();
    void outputThatIsNoRegularFileIsWrittenInPlace_data();
    void outputThatIsNoRegularFileIsWrittenInPlace();
    void inputFromPipeIsReadOnce_data();
    void inputFromPipeIsReadOnce();
    void pngRoadGivesGeneralText_data();
    void pngRoadGivesGeneralText();
    void severalPngPicturesGiveGeneralText();
    void otherOptionsLeaveThePngRoad_data();
    void otherOptionsLeaveThePngRoad();
    void outputKeepsModeAndLink();
    void missingHelperIsReported();
    void brokenHelperIsNotStarted_data();
    void brokenHelperIsNotStarted();
    void firstStageNeedsNoHelper_data();
    void firstStageNeedsNoHelper();
    void firstStageGivesGeneralText_data();
    void firstStageGivesGeneralText();
    void firstStageReportsPartialWrite();

    void helpAndVersionExitWithZero_data();
    void helpAndVersionExitWithZero();

    void emptyPictureGivesEmptyMessage_data();
    void emptyPictureGivesEmptyMessage();
    void everyAllocationFailureIsReported_data();
    void everyAllocationFailureIsReported();

  private:
    // Stands outside the slots section so that Qt Test does not take it for a test of its own. It
    // reads the current row, so it can only be called from a test whose table has the columns
    // arguments and message.
    void failsWithMessageOnly(int status);
    // Saves a fixture picture in the working directory and returns its file name.
    QString save(const QImage& image, const QString& name);
    // Reads the picture back through Qt, so the in-process conversion starts from the saved file
    // and not from the picture in memory. A file Qt cannot read gives a null image.
    QImage load(const QString& name) const;
    QString stageAlone();
    // What the program alone says when it cannot hand a request on to its picture reader.
    QByteArray noHelper(const QString& program, const QString& reason) const;

    // Shared by the tests and removed with the object. Files of earlier rows and tests are still
    // there, so a test that needs a name to be free removes it first, and one that needs certain
    // contents saves them again.
    QTemporaryDir dir;
};

void TestConvert::initTestCase()
{
    // When a check fails here, Qt Test skips the remaining tests, which would otherwise each fail
    // for want of the directory or the built program.
    QVERIFY(dir.isValid());
    QVERIFY(QFile::exists(QStringLiteral(BITLOOM_CONVERT_PATH)));
}

QString TestConvert::save(const QImage& image, const QString& name)
{
    // QVERIFY returns without a value and so does not fit a function that returns a string; qFatal
    // ends the run instead. Qt picks the format from the suffix of the name, and an existing file
    // of that name is overwritten.
    if (!image.save(dir.filePath(name)))
        qFatal("cannot write the fixture %s", qPrintable(name));
    return name;
}

QImage TestConvert::load(const QString& name) const
{
    return QImage(dir.filePath(name));
}

// The built program copied alone into a bin folder of its own, without its picture reader.
QString TestConvert::stageAlone()
{
    // The copy is made by the first call and reused by later ones. The bin folder matters: the
    // program looks for its picture reader in libexec/bitloom beside that folder, and nothing is
    // put there. QFile::copy keeps the permissions, so the copy can be run.
    const QString program = dir.filePath(QStringLiteral("stage/bin/bitloom-convert"));
    if (!QFile::exists(program) && (!QDir().mkpath(dir.filePath(QStringLiteral("stage/bin"))) ||
                                    !QFile::copy(QStringLiteral(BITLOOM_CONVERT_PATH), program)))
        qFatal("cannot copy the program alone");
    return program;
}

QByteArray TestConvert::noHelper(const QString& program, const QString& reason) const
{
    // The folder's part is resolved through symbolic links, while the step up to libexec stays in
    // the text as it is. canonicalPath() is empty for a file that does not exist, so program must
    // be there when this is called.
    return "bitloom-convert: cannot start its picture reader: " +
           QFile::encodeName(QFileInfo(program).canonicalPath() +
                             QStringLiteral("/../libexec/bitloom/bitloom-convert-qt")) +
           ": " + reason.toUtf8() + "\n";
}

void TestConvert::imageTextMatchesWindow_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("variant");
    QTest::addColumn<int>("spaces"); // check states, as the window passes them
    QTest::addColumn<int>("wrap");
    QTest::addColumn<QString>("name");

    // The array is called after the command when no --name is given, hence image in every row but
    // the last.
    const QString image = QStringLiteral("image");
    // 2 and 0 are the values of Qt::Checked and Qt::Unchecked. Spaces are on and wrapping is off
    // by default, so --no-spaces turns the first number to 0 and --wrap the second to 2.
    QTest::newRow("defaults") << QStringList() << false << 2 << 0 << image;
    QTest::newRow("no spaces") << QStringList{"--no-spaces"} << false << 0 << 0 << image;
    QTest::newRow("wrap") << QStringList{"--wrap"} << false << 2 << 2 << image;
    QTest::newRow("wrap, no spaces")
        << QStringList{"--wrap", "--no-spaces"} << false << 0 << 2 << image;
    QTest::newRow("variant") << QStringList{"--variant"} << true << 2 << 0 << image;
    QTest::newRow("variant, wrap, no spaces")
        << QStringList{"--variant", "--wrap", "--no-spaces"} << true << 0 << 2 << image;
    QTest::newRow("named") << QStringList{"--name", "title_screen"} << false << 2 << 0
                           << QStringLiteral("title_screen");
}

void TestConvert::imageTextMatchesWindow()
{
    QFETCH(QStringList, options);
    QFETCH(bool, variant);
    QFETCH(int, spaces);
    QFETCH(int, wrap);
    QFETCH(QString, name);

    // 41 x 9: six bytes a row in the ML record, 47 bytes in the variant one.
    const QString file = save(pattern(41, 9), QStringLiteral("pattern.png"));
    // 41 is no multiple of 8, which brings out the padding: the ML record rounds each row up to 6
    // bytes, 54 in all, while the variant packs the 369 pixels without row padding into 47 bytes.
    OwnedRecord<Image> ml, variantRecord;
    // The expected text is made in this process from the picture as Qt reads it, so the program is
    // compared with the window's functions and not with an earlier result of its own.
    QCOMPARE(encode_image(load(file), &ml, &variantRecord), 0);
    const QString expected = image_declaration(variant ? variantRecord : ml, spaces, wrap, name);

    const Run run = convert(dir.path(), QStringList{"image"} + options + QStringList{file});
    // Standard error is compared before the status, so that a failing run shows its own message in
    // the test log. Many tests below keep this order.
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(QString::fromLatin1(run.out), expected);
    // Unwrapped text has a single newline at its end. Without this check the row would still pass
    // if wrapping had no effect on either side.
    if (wrap != 0)
        QVERIFY(run.out.count('\n') > 1);
}

void TestConvert::setTextMatchesWindow_data()
{
    QTest::addColumn<BorderKind>("borders");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("variant");
    QTest::addColumn<QString>("name");

    const QString set = QStringLiteral("set");
    // Both the layout of the fixture and the option come from the same enumerator, so picture and
    // command line cannot disagree. The rows cover each layout with the ML record and with the
    // variant.
    for (BorderKind borders : {NoBorders, Separation, FullBorders}) {
        const QString option = bordersName(borders);
        QTest::addRow("%s", qPrintable(option))
            << borders << QStringList{"--borders", option} << false << set;
        QTest::addRow("%s, variant", qPrintable(option))
            << borders << QStringList{"--borders", option, "--variant"} << true << set;
    }
    // No --borders option here while the picture has full borders, so the row holds the program to
    // its default.
    QTest::newRow("full borders by default") << FullBorders << QStringList() << false << set;
    QTest::newRow("named") << FullBorders << QStringList{"--name", "font"} << false
                           << QStringLiteral("font");
}

void TestConvert::setTextMatchesWindow()
{
    QFETCH(BorderKind, borders);
    QFETCH(QStringList, options);
    QFETCH(bool, variant);
    QFETCH(QString, name);

    // The size option below must describe elementWidth by elementHeight; the borders option of the
    // row tells the program how the lines run between the elements.
    const QString file = save(tilesetPicture(borders), QStringLiteral("tiles.png"));
    OwnedRecord<Set> ml, variantRecord;
    QCOMPARE(encode_set(load(file), elementWidth, elementHeight, borders, &ml, &variantRecord), 0);
    // Checks the expected side first: three columns and two rows must have been cut into six
    // elements. A wrong layout in tilesetPicture() would otherwise show only as two equal but
    // useless texts.
    QCOMPARE(ml.count, 6);
    const QString expected = set_declaration(variant ? variantRecord : ml, name);

    const Run run =
        convert(dir.path(), QStringList{"set", "--size", "5x3"} + options + QStringList{file});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(QString::fromLatin1(run.out), expected);
}

void TestConvert::mapTextMatchesWindow_data()
{
    QTest::addColumn<BorderKind>("borders");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("name");

    // The border option describes the tileset alone. mapPicture() sets its cells edge to edge in
    // every row of this table.
    for (BorderKind borders : {NoBorders, Separation, FullBorders}) {
        const QString option = bordersName(borders);
        QTest::addRow("tileset with %s", qPrintable(option))
            << borders << QStringList{"--borders", option} << QStringLiteral("map");
    }
    QTest::newRow("named") << FullBorders << QStringList{"--name", "level_1"}
                           << QStringLiteral("level_1");
}

void TestConvert::mapTextMatchesWindow()
{
    QFETCH(BorderKind, borders);
    QFETCH(QStringList, options);
    QFETCH(QString, name);

    const QString tiles = save(tilesetPicture(borders), QStringLiteral("tiles.png"));
    const QString file = save(mapPicture(mapLayout, mapColumns), QStringLiteral("map.png"));
    OwnedRecord<Set> ml, variant;
    // The same two steps as in the program: the tileset becomes a set, then the map's cells are
    // looked up in it. encode_map() takes the ML record, and the variant is made only because
    // encode_set() fills both.
    QCOMPARE(encode_set(load(tiles), elementWidth, elementHeight, borders, &ml, &variant), 0);
    OwnedRecord<Map> map;
    QCOMPARE(encode_map(load(file), &ml, &map), 0);
    const QString expected = map_declaration(map, name);

    const Run run = convert(dir.path(), QStringList{"map", "--tileset", tiles, "--size", "5x3"} +
                                            options + QStringList{file});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(QString::fromLatin1(run.out), expected);
    // The indices are also checked against the literal layout, since the comparison above would
    // accept a wrong matching that both sides share. The text repeats mapLayout and must change
    // with it.
    QVERIFY(run.out.contains("{ 5, 0, 3, 1, 2, 2, 4, 0, 1, 5, 3, 3 }"));
}

void TestConvert::workedExamplesGiveLiteralText_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");

    // Two rows of one byte each: the dark top row sets all eight bits and gives 255, the light
    // second row gives 0.
    QImage top = blank(8, 2);
    for (int x = 0; x < 8; ++x)
        paint(top, x, 0, true);
    save(top, QStringLiteral("top.png"));

    // Element 0 a box outline, element 1 only its top row.
    QImage pair = blank(16, 8);
    // In element 0 the rows between top and bottom have only their first and last pixels dark,
    // which is 128 + 1 = 129. Element 1 starts at x 8 and has 255 in its first byte and 0 in the
    // other seven.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            paint(pair, x, y, x == 0 || x == 7 || y == 0 || y == 7);
            paint(pair, 8 + x, y, y == 0);
        }
    save(pair, QStringLiteral("pair.png"));

    // 100 x 50: a checkerboard of the two elements on 12 x 6 cells, dark beyond x 96, y 48.
    QImage checker = blank(100, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            const int cx = x % 8;
            const int cy = y % 8;
            // Cells whose column and row numbers add up to an even number get the box, element 0,
            // the others element 1. Cell (0, 0) is therefore 0, cell (1, 0) is 1, and each row of
            // the map starts with the other number than the row above.
            const bool box = (x / 8 + y / 8) % 2 == 0;
            const bool dark = box ? (cx == 0 || cx == 7 || cy == 0 || cy == 7) : cy == 0;
            // 12 cells of 8 pixels reach x 96 and 6 cells reach y 48. The four columns and two
            // rows beyond are dark, so reading them as part of a cell would show.
            paint(checker, x, y, x >= 96 || y >= 48 || dark);
        }
    save(checker, QStringLiteral("checker.png"));

    QTest::newRow("8 x 2 image, top row dark")
        << QStringList{"image", "top.png"}
        << QByteArray("static const unsigned char image[2] = { 255, 0 };\n");
    QTest::newRow("16 x 8 set, no borders, 8 x 8")
        << QStringList{"set", "--size", "8x8", "--borders", "none", "pair.png"}
        << QByteArray("static const unsigned char set[2][8] = {\n"
                      "\t{ 255, 129, 129, 129, 129, 129, 129, 255 },\n"
                      "\t{ 255, 0, 0, 0, 0, 0, 0, 0 },\n"
                      "};\n");
    // The 72 numbers are the 12 x 6 whole cells of the 100 x 50 picture, row by row; the literal
    // is broken so that each line is one row of the map.
    QTest::newRow("100 x 50 map against 8 x 8 elements")
        << QStringList{"map", "--tileset", "pair.png", "--size",
                       "8x8", "--borders", "none",     "checker.png"}
        << QByteArray("static const unsigned char map[72] = { "
                      "0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, "
                      "1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, "
                      "0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, "
                      "1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, "
                      "0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, "
                      "1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0 };\n");
}

void TestConvert::workedExamplesGiveLiteralText()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);

    // These rows use no conversion function for the expected side, so they also catch a change of
    // the text that the window and the program share.
    const Run run = convert(dir.path(), arguments);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, expected);
}

void TestConvert::failedConversionReportsWindowMessage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    save(blank(4, 4), QStringLiteral("small.png"));
    // One 8 x 8 element with full borders needs 10 x 10 pixels: a line, eight pixels and the
    // closing line. The picture is 9 wide, so the line on the right is missing and no element is
    // complete.
    save(blank(9, 10), QStringLiteral("open.png")); // full borders without the closing line
    save(tilesetPicture(NoBorders), QStringLiteral("plain.png"));
    // One column more than the limit allows. At one bit a pixel the picture takes about 8 MB in
    // memory, against some 268 MB in a 32-bit format.
    QImage tooLarge(8193, 8192, QImage::Format_Mono);
    // A new QImage holds whatever the memory held; filling it makes the saved file the same on
    // every run.
    tooLarge.fill(0);
    save(tooLarge, QStringLiteral("too-large.png"));
    // The file exists and can be read but is no picture, which is what keeps this row apart from
    // the missing one: the message speaks of the image and not of the file.
    QFile notes(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture\n");
    notes.close();

    QTest::newRow("missing picture")
        << QStringList{"image", "missing.png"}
        << QByteArray("bitloom-convert: missing.png: No such file or directory\n");
    QTest::newRow("not a picture")
        << QStringList{"set", "--size", "8x8", "notes.txt"}
        << QByteArray("bitloom-convert: notes.txt: No image could be loaded.\n");
    QTest::newRow("picture over 8192 x 8192 pixels")
        << QStringList{"image", "too-large.png"}
        << QByteArray("bitloom-convert: too-large.png: Image too large: over 8192 x 8192 "
                      "pixels.\n");
    QTest::newRow("missing tileset")
        << QStringList{"map", "--tileset", "missing.png", "--size", "8x8", "small.png"}
        << QByteArray("bitloom-convert: missing.png: No such file or directory\n");
    QTest::newRow("set smaller than one element")
        << QStringList{"set", "--size", "8x8", "--borders", "none", "small.png"}
        << QByteArray("bitloom-convert: small.png: Empty set.\n");
    QTest::newRow("closing border line missing")
        << QStringList{"set", "--size", "8x8", "open.png"}
        << QByteArray("bitloom-convert: open.png: Empty set.\n");
    // The picture itself would do; the tileset is at fault, so the message must name small.png and
    // not the last argument.
    QTest::newRow("tileset smaller than one element")
        << QStringList{"map", "--tileset", "small.png", "--size", "8x8", "plain.png"}
        << QByteArray("bitloom-convert: small.png: Empty set.\n");
    // The tileset is in order this time, 15 x 6 pixels in elements of 5 x 3. The 4 x 4 picture is
    // narrower than one cell, so the message names it as an empty map.
    QTest::newRow("map smaller than one cell")
        << QStringList{"map", "--tileset", "plain.png", "--size",
                       "5x3", "--borders", "none",      "small.png"}
        << QByteArray("bitloom-convert: small.png: Empty map.\n");
}

void TestConvert::failedConversionReportsWindowMessage()
{
    failsWithMessageOnly(exit_failed);
}

void TestConvert::fileThatCannotBeOpenedGivesSystemReason_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("alone"); // the program without its picture reader

    save(tilesetPicture(NoBorders), QStringLiteral("plain.png"));
    // The suffix makes the folder look like a picture by its name, so the row depends on what the
    // path is and not on how it is spelt. mkpath() also succeeds when the folder is already there.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder.png")));
    QFile manifest(dir.filePath(QStringLiteral("gone.yaml")));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    manifest.write("assets:\n  - file: gone.png\n");
    manifest.close();

    const QByteArray gone = "bitloom-convert: gone.png: No such file or directory\n";
    const QByteArray folder = "bitloom-convert: folder.png: file to open is a directory\n";
    QTest::newRow("image") << QStringList{"image", "gone.png"} << gone << false;
    QTest::newRow("image of another format")
        << QStringList{"image", "gone.bmp"}
        << QByteArray("bitloom-convert: gone.bmp: No such file or directory\n") << false;
    // The rows marked true run the copy without its picture reader and expect the same words, so
    // the answer about a missing file or a folder must not depend on handing the request on.
    QTest::newRow("image, no picture reader") << QStringList{"image", "gone.png"} << gone << true;
    QTest::newRow("a folder") << QStringList{"image", "folder.png"} << folder << false;
    QTest::newRow("a folder, no picture reader")
        << QStringList{"image", "folder.png"} << folder << true;
    // The first picture is good, yet standard output must stay empty: nothing of the run is
    // printed once a later picture fails.
    QTest::newRow("second of several")
        << QStringList{"image", "plain.png", "gone.png"} << gone << false;
    QTest::newRow("frames") << QStringList{"image", "--frames", "gone.png"} << gone << false;
    QTest::newRow("frames, no picture reader")
        << QStringList{"image", "--frames", "gone.png"} << gone << true;
    QTest::newRow("gint") << QStringList{"image", "--target", "gint", "gone.png"} << gone << false;
    QTest::newRow("set") << QStringList{"set", "--size", "8x8", "gone.png"} << gone << false;
    QTest::newRow("map") << QStringList{"map", "--tileset", "plain.png", "--size",
                                        "8x8", "--borders", "none",      "gone.png"}
                         << gone << false;
    QTest::newRow("map's tileset")
        << QStringList{"map", "--tileset", "gone.png", "--size", "8x8", "plain.png"} << gone
        << false;
    QTest::newRow("tiles") << QStringList{"tiles",         "--size", "8x8",
                                          "--tileset-out", "t.png",  "gone.png"}
                           << gone << false;
    QTest::newRow("preview") << QStringList{"preview", "gone.png"} << gone << false;
    // Decoding goes from a header to a picture, so the file that is missing here is a .h file, and
    // the output named by -o plays no part in the message.
    QTest::newRow("decode") << QStringList{"decode", "-o", "back.png", "gone.h"}
                            << QByteArray("bitloom-convert: gone.h: No such file or directory\n")
                            << false;
    QTest::newRow("manifest") << QStringList{"manifest", "-o", "assets.h", "none.yaml"}
                              << QByteArray(
                                     "bitloom-convert: none.yaml: No such file or directory\n")
                              << false;
    QTest::newRow("manifest's picture")
        << QStringList{"manifest", "-o", "assets.h", "gone.yaml"}
        << QByteArray("bitloom-convert: gone.yaml:2:11: gone.png: No such file or directory\n")
        << false;
}

// A file that is not there or is a folder is told in the system's words by every command,
// with or without the picture reader; "No image could be loaded." stays for a file that is
// there and is no picture.
void TestConvert::fileThatCannotBeOpenedGivesSystemReason()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    QFETCH(bool, alone);

    // The table chooses the program: the copy without its picture reader for the rows marked
    // alone, otherwise the built one in its usual place.
    const Run run = convert(dir.path(), arguments, QString(), QByteArray(),
                            alone ? stageAlone() : QStringLiteral(BITLOOM_CONVERT_PATH));
    QCOMPARE(run.err, message);
    QCOMPARE(run.status, int(exit_failed));
    QCOMPARE(run.out, QByteArray());
}

// The exit status, the expected message on standard error and nothing on standard output,
// for the current row's arguments.
void TestConvert::failsWithMessageOnly(int status)
{
    // QFETCH looks the columns up by name in the row that is running, which is why it works in a
    // helper. A failed check returns from this function only; the callers have nothing after the
    // call that would go on.
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    const Run run = convert(dir.path(), arguments);
    QCOMPARE(run.err, message);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, QByteArray());
}

void TestConvert::badUsageExitsWithUsageStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    // The file exists and is a good picture, so the refusals below cannot come from reading it.
    save(tilesetPicture(NoBorders), QStringLiteral("plain.png"));
    // Each usage error ends with a pointer to the help that fits: the general one as long as no
    // command is known, otherwise that of the command.
    const QByteArray general("\nTry \"bitloom-convert --help\".\n");
    const QByteArray image("\nTry \"bitloom-convert image --help\".\n");
    const QByteArray set("\nTry \"bitloom-convert set --help\".\n");
    const QByteArray map("\nTry \"bitloom-convert map --help\".\n");
    const QByteArray manifest("\nTry \"bitloom-convert manifest --help\".\n");

    QTest::newRow("no arguments")
        << QStringList()
        << "bitloom-convert: missing command: image, set, map, tiles, tiled, manifest, decode, "
           "preview or font" +
               general;
    QTest::newRow("unknown command")
        << QStringList{"tile", "plain.png"}
        << "bitloom-convert: unknown command \"tile\": image, set, map, tiles, tiled, manifest, "
           "decode, preview or font" +
               general;
    QTest::newRow("unknown option") << QStringList{"image", "--reverse", "plain.png"}
                                    << "bitloom-convert: Unknown option 'reverse'." + image;
    // The options belong to a command each: --variant is known to image and set, --wrap to image,
    // --size to set and map among others. Given to the wrong command they are unknown, not
    // ignored.
    QTest::newRow("variant of a map")
        << QStringList{"map", "--variant", "--tileset", "plain.png", "--size", "5x3", "plain.png"}
        << "bitloom-convert: Unknown option 'variant'." + map;
    QTest::newRow("wrap of a set") << QStringList{"set", "--wrap", "--size", "5x3", "plain.png"}
                                   << "bitloom-convert: Unknown option 'wrap'." + set;
    QTest::newRow("size of an image") << QStringList{"image", "--size", "5x3", "plain.png"}
                                      << "bitloom-convert: Unknown option 'size'." + image;
    // The option stands last so that no word is left to be its value. Before the picture, --name
    // would take plain.png as the name.
    QTest::newRow("option without its value")
        << QStringList{"image", "plain.png", "--name"}
        << "bitloom-convert: Missing value after '--name'." + image;
    QTest::newRow("missing size") << QStringList{"set", "plain.png"}
                                  << "bitloom-convert: set needs --size WxH" + set;
    // The forms that are not two whole numbers joined by one x. The list includes a third number,
    // blanks, a trailing newline that a lenient number parser would let pass, and a number too
    // large for 32 bits.
    for (const char* size : {"8", "8x", "x8", "ax8", "8x8x8", "8 x 8", "8x8\n", "99999999999x8"}) {
        // The newline is written as a backslash and an n in the row's name only, to keep the test
        // log on one line; the argument holds the real character.
        QTest::addRow("size \"%s\"", QByteArray(size).replace('\n', "\\n").constData())
            << QStringList{"set", "--size", size, "plain.png"}
            << "bitloom-convert: --size \"" + QByteArray(size) + "\": expected WxH, e.g. 8x8" + set;
    }
    // An element size below 1 is a bad option, not a fault of the picture.
    QTest::newRow("zero element width")
        << QStringList{"set", "--size", "0x8", "plain.png"}
        << "bitloom-convert: --size \"0x8\": Element size must be at least 1." + set;
    // A minus sign is still read as part of a number, so -3 is refused for its value and not for
    // its form, unlike the sizes in the loop above.
    QTest::newRow("negative element height")
        << QStringList{"set", "--size", "5x-3", "plain.png"}
        << "bitloom-convert: --size \"5x-3\": Element size must be at least 1." + set;
    QTest::newRow("map with zero element size")
        << QStringList{"map", "--tileset", "plain.png", "--size", "0x0", "plain.png"}
        << "bitloom-convert: --size \"0x0\": Element size must be at least 1." + map;
    QTest::newRow("help of all Qt options")
        << QStringList{"image", "--help-all", "plain.png"}
        << "bitloom-convert: Unknown option 'help-all'." + image;
    // An empty name counts as a missing value and gets its own message, apart from the one for an
    // option that was not given at all.
    QTest::newRow("empty tileset name")
        << QStringList{"map", "--tileset", "", "--size", "5x3", "plain.png"}
        << "bitloom-convert: --tileset needs a PICTURE" + map;
    QTest::newRow("unknown borders")
        << QStringList{"set", "--size", "5x3", "--borders", "lines", "plain.png"}
        << "bitloom-convert: --borders \"lines\": expected none, separation or full" + set;
    QTest::newRow("map without tileset") << QStringList{"map", "--size", "5x3", "plain.png"}
                                         << "bitloom-convert: map needs --tileset PICTURE" + map;
    QTest::newRow("no picture") << QStringList{"image"}
                                << "bitloom-convert: missing PICTURE" + image;
    // The same file twice is enough here: the refusal depends on the number of pictures, not on
    // their being different.
    QTest::newRow("one name for two pictures")
        << QStringList{"image", "--name", "a", "plain.png", "plain.png"}
        << "bitloom-convert: --name names one picture; several are named after their files" + image;
    QTest::newRow("output and output folder")
        << QStringList{"image", "-o", "a.h", "--output-dir", "out", "plain.png"}
        << "bitloom-convert: -o and --output-dir: one or the other" + image;
    // A depfile names the output as a target that depends on the inputs, so it needs an output
    // with a name; standard output has none.
    QTest::newRow("depfile of standard output")
        << QStringList{"image", "--depfile", "a.d", "plain.png"}
        << "bitloom-convert: --depfile needs -o FILE or --output-dir DIR" + image;
    QTest::newRow("no threads") << QStringList{"set", "--size", "5x3", "-j", "0", "plain.png"}
                                << "bitloom-convert: --jobs \"0\": expected a number from 1" + set;
    QTest::newRow("no manifest") << QStringList{"manifest"}
                                 << "bitloom-convert: missing MANIFEST" + manifest;
    QTest::newRow("two manifests") << QStringList{"manifest", "a.yaml", "b.yaml"}
                                   << "bitloom-convert: one MANIFEST expected, 2 given" + manifest;
    QTest::newRow("option of a picture for a manifest")
        << QStringList{"manifest", "--size", "8x8", "a.yaml"}
        << "bitloom-convert: Unknown option 'size'." + manifest;
    QTest::newRow("empty output name") << QStringList{"image", "-o", "", "plain.png"}
                                       << "bitloom-convert: -o needs a FILE" + image;
}

void TestConvert::badUsageExitsWithUsageStatus()
{
    failsWithMessageOnly(exit_usage);
}

void TestConvert::nameMustBeCIdentifier_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // empty for a name that is accepted

    // Names close to the refused ones: keywords in another case or with letters added, an
    // underscore followed by a small letter, and two underscores that are not at the beginning.
    for (const char* name : {"sprite", "_x", "a1", "A_b_2", "_frame", "Int", "integer", "boolean",
                             "whilst", "mains", "asm_", "_a_B", "x__y"})
        QTest::addRow("%s", name) << QString::fromLatin1(name) << QString();
    const QString notC = QStringLiteral("not a C identifier, or a C keyword");
    // Refused as no identifier or as a keyword, with one message for both. _Bool belongs here
    // because it is a keyword, while _Bool2 below is an identifier and falls under the reserved
    // names.
    for (const char* name :
         {"", "1a", "a-b", "a b", "a.b", "a\n", "$a", "int", "static", "while", "restrict",
          "inline", "_Bool", "_Static_assert", "bool", "true", "nullptr", "asm"})
        QTest::addRow("bad \"%s\"", QByteArray(name).replace('\n', "\\n").constData())
            << QString::fromLatin1(name) << notC;
    // Has its own row because the loop builds names with fromLatin1 from plain characters. The
    // program prints the letter in the locale's encoding, which the test undoes with
    // fromLocal8Bit.
    QTest::newRow("bad non-ASCII letter") << QStringLiteral("caf\u00e9") << notC;
    // Compilers reject these in their default modes, or reserve them.
    const QString reserved =
        QStringLiteral("reserved in C (main, and names beginning with __ or _ and a capital)");
    for (const char* name : {"main", "__frame", "__", "_Bool2", "_X", "__asm__"})
        QTest::addRow("reserved \"%s\"", name) << QString::fromLatin1(name) << reserved;
}

void TestConvert::nameMustBeCIdentifier()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);

    // Two rows of eight pixels make two bytes, which is the [2] expected in the declaration
    // further down.
    const QString file = save(pattern(8, 2), QStringLiteral("name.png"));
    const Run run = convert(dir.path(), QStringList{"image", "--name", name, file});
    if (!refusal.isEmpty()) {
        // Nothing may reach standard output for a refused name, so a redirected header stays
        // empty. startsWith is used since the pointer to the help follows the message.
        QCOMPARE(run.status, exit_usage);
        QCOMPARE(run.out, QByteArray());
        QVERIFY(QString::fromLocal8Bit(run.err).startsWith(
            QStringLiteral("bitloom-convert: --name \"%1\": %2\n").arg(name, refusal)));
        // A refused name has produced no text, so there is nothing left to compile.
        return;
    }
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.startsWith("static const unsigned char " + name.toLatin1() + "[2] = {"));

    // Strict C99 and GCC's default dialect both take the accepted name.
    QFile source(dir.filePath(QStringLiteral("name.c")));
    QVERIFY(source.open(QIODevice::WriteOnly));
    // The function uses the array; without a use, a static array would draw a warning from -Wall
    // and -Wextra, and -Werror would make it an error that has nothing to do with the name.
    source.write(run.out + "int first(void) { return " + name.toLatin1() + "[0]; }\n");
    source.close();
    // The two dialects differ in their keywords: asm, for one, is a keyword in gnu17 and not in
    // strict c99. A gcc on the search path is needed.
    for (const char* standard : {"-std=c99", "-std=gnu17"}) {
        QProcess gcc;
        gcc.setWorkingDirectory(dir.path());
        gcc.start(QStringLiteral("gcc"), {QLatin1String(standard), "-Wall", "-Wextra", "-pedantic",
                                          "-Werror", "-c", "name.c", "-o", "name.o"});
        QVERIFY(gcc.waitForFinished(60000));
        QVERIFY2(gcc.exitCode() == 0, gcc.readAllStandardError().constData());
    }
}

void TestConvert::unmatchedCellsAreListed_data()
{
    QTest::addColumn<int>("missing"); // the last cells of a 7 x 5 map that match no element
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("tail");

    // The map has 35 cells and the last ones are missing. With 3 missing the first is cell 32: row
    // 32 / 7 = 4, column 32 % 7 = 4. With 25 it is cell 10, row 1, column 3.
    QTest::newRow("3") << 3 << QByteArray("  row 4, column 4\n") << QByteArray();
    QTest::newRow("20") << 20 << QByteArray("  row 2, column 1\n") << QByteArray();
    // The listing stops after 20 cells. 20 missing cells are just listed in full, 21 are the
    // smallest number that needs the closing line.
    QTest::newRow("21") << 21 << QByteArray("  row 2, column 0\n")
                        << QByteArray("  ... and 1 more\n");
    QTest::newRow("25") << 25 << QByteArray("  row 1, column 3\n")
                        << QByteArray("  ... and 5 more\n");
}

void TestConvert::unmatchedCellsAreListed()
{
    QFETCH(int, missing);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, tail);

    const int columns = 7;
    const int cells = 35;
    // One light 4 x 4 element; the unmatched cells are dark.
    const QString tiles = save(blank(4, 4), QStringLiteral("light.png"));
    // 7 columns and 5 rows of 4 x 4 cells, 28 x 20 pixels, all light, so every cell matches the
    // one element until the loop below darkens the last ones.
    QImage picture = blank(columns * 4, cells / columns * 4);
    for (int i = cells - missing; i < cells; ++i)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                paint(picture, i % columns * 4 + x, i / columns * 4 + y, true);
    const QString file = save(picture, QStringLiteral("gaps.png"));

    OwnedRecord<Set> ml, variant;
    QCOMPARE(encode_set(load(tiles), 4, 4, NoBorders, &ml, &variant), 0);
    OwnedRecord<Map> map;
    // Status 2 stands for a map that was made but has cells without an element; the record is
    // filled all the same and gives the expected text.
    QCOMPARE(encode_map(load(file), &ml, &map), 2);

    const Run run = convert(
        dir.path(), {"map", "--tileset", tiles, "--size", "4x4", "--borders", "none", file});
    QCOMPARE(run.status, 2);
    // The map still goes to standard output when cells are missing; the status and the listing on
    // standard error are what tells a caller.
    QCOMPARE(QString::fromLatin1(run.out), map_declaration(map, QStringLiteral("map")));

    QByteArray listing("bitloom-convert: gaps.png: Some tiles are missing.\n");
    // Rebuilds the listing in reading order, with rows and columns counted from 0 and not more
    // than 20 lines. The tail comes from the table and is empty up to 20 missing cells.
    for (int i = cells - missing; i < cells - missing + qMin(missing, 20); ++i)
        listing +=
            QStringLiteral("  row %1, column %2\n").arg(i / columns).arg(i % columns).toLatin1();
    listing += tail;
    QCOMPARE(run.err, listing);
    // The first line is checked against the literal of the table as well, so that a mistake in the
    // loop above cannot hide the same mistake in the program.
    QVERIFY(run.err.contains("Some tiles are missing.\n" + first));
}

// With more than 255 elements, element 255 is written as 255 like a gap; only real gaps
// are listed.
void TestConvert::elementTwoHundredFiftyFiveIsNoGap()
{
    // 256 elements of 4 x 3: element i has the bits of i in its top two rows.
    const auto element = [](QImage& image, int left, int bits, bool darkBottom) {
        // Bit y * 4 + x of the number is the pixel at x, y in the top two rows, eight pixels for
        // eight bits. 255 makes both rows dark, 7 only the first three pixels of the first row.
        // The third row is the same for a whole element and is what the last cell differs in.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                paint(image, left + x, y, y < 2 ? (bits >> (y * 4 + x)) & 1 : darkBottom);
    };
    // All 256 elements stand side by side in one row, 1024 x 3 pixels, with light bottom rows.
    // Element i stands at x 4 * i, so its index in the set is also its number.
    QImage tiles = blank(256 * 4, 3);
    for (int i = 0; i < 256; ++i)
        element(tiles, i * 4, i, false);
    QImage picture = blank(3 * 4, 3);
    // The three cells are element 255 itself, element 7, and element 7 with a dark bottom row. The
    // first and the last are both written as 255, and only the last is a gap.
    element(picture, 0, 255, false);
    element(picture, 4, 7, false);
    element(picture, 8, 7, true); // no element has a dark bottom row
    const QString tileset = save(tiles, QStringLiteral("256.png"));
    const QString file = save(picture, QStringLiteral("uses-255.png"));

    const Run run = convert(
        dir.path(), {"map", "--tileset", tileset, "--size", "4x3", "--borders", "none", file});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray("static const unsigned char map[3] = { 255, 7, 255 };\n"));
    // Had the program looked for 255 in the finished map, it would have listed column 0 as well.
    QCOMPARE(run.err, QByteArray("bitloom-convert: uses-255.png: Some tiles are missing.\n"
                                 "  row 0, column 2\n"));
}

void TestConvert::outputFileIsReplacedOnlyOnSuccess()
{
    save(pattern(41, 9), QStringLiteral("out.png"));
    save(blank(4, 4), QStringLiteral("light.png"));
    save(pattern(16, 8), QStringLiteral("mixed.png"));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("out")));
    const QString target = dir.filePath(QStringLiteral("out/out.h"));
    const auto contents = [&target] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    };
    // Hidden files are included, since a temporary file may well have a name that begins with a
    // dot. The later checks expect out.h to stand alone in its folder.
    const auto entries = [this] {
        return QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden);
    };
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The enclosing block ends the QFile, which writes its buffer out and closes the file
        // before the program runs.
        file.write("previous\n");
    }

    Run run = convert(dir.path(), {"image", "-o", "out/out.h", "missing.png"});
    QCOMPARE(run.status, 1);
    QCOMPARE(contents(), QByteArray("previous\n"));
    // This failure comes later than the one above: the picture is there and is read, but its 41 x
    // 9 pixels hold no 64 x 64 element. The old text must survive this way too.
    run = convert(dir.path(),
                  {"map", "--tileset", "out.png", "--size", "64x64", "-o", "out/out.h", "out.png"});
    QCOMPARE(run.status, 1);
    QCOMPARE(contents(), QByteArray("previous\n"));
    QCOMPARE(entries(), QStringList{"out.h"});

    // The same request without an output file gives the text the file must hold; the run after it
    // writes the file and must leave standard output empty.
    const Run expected = convert(dir.path(), {"image", "--wrap", "out.png"});
    QCOMPARE(expected.status, 0);
    run = convert(dir.path(), {"image", "--wrap", "--output", "out/out.h", "out.png"});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(contents(), expected.out);
    QCOMPARE(entries(), QStringList{"out.h"});

    // A map with unmatched cells is still written.
    const Run partial = convert(dir.path(), {"map", "--tileset", "light.png", "--size", "4x4",
                                             "--borders", "none", "mixed.png"});
    // light.png is one light 4 x 4 element, and the dark pixels of mixed.png leave cells without a
    // match. Status 2 must not count as a failure that keeps the old file.
    QCOMPARE(partial.status, 2);
    run = convert(dir.path(), {"map", "--tileset", "light.png", "--size", "4x4", "--borders",
                               "none", "-o", "out/out.h", "mixed.png"});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(contents(), partial.out);
    QCOMPARE(entries(), QStringList{"out.h"});
}

void TestConvert::outputIntoMissingDirectoryFails()
{
    save(pattern(8, 2), QStringLiteral("small.png"));
    const Run run = convert(dir.path(), {"image", "-o", "nowhere/out.h", "small.png"});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    // Only the part up to the reason is fixed here. The check after it makes sure that the program
    // has not created the folder on its own.
    QVERIFY(run.err.startsWith("bitloom-convert: nowhere/out.h: "));
    QVERIFY(!QDir(dir.filePath(QStringLiteral("nowhere"))).exists());
}

void TestConvert::fullStandardOutputIsAnError()
{
    // Every write to /dev/full fails for lack of space. The device is not found on every system,
    // so the test is skipped without it.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full on this system");
    save(pattern(8, 2), QStringLiteral("small.png"));
    // The text is short enough to stay in a buffer until the end, so the program must also look at
    // the result of its last flush, not just at that of the single writes.
    const Run run = convert(dir.path(), {"image", "small.png"}, QStringLiteral("/dev/full"));
    QCOMPARE(run.err, QByteArray("bitloom-convert: standard output: write error\n"));
    QCOMPARE(run.status, 1);
}

void TestConvert::helpAndVersionExitWithZero_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("mentions");

    // The version macro is a string literal that the compiler joins to its neighbours. The
    // trailing newline in the expected text makes sure nothing follows the number on its line.
    QTest::newRow("version") << QStringList{"--version"}
                             << QStringList{"bitloom-convert " BITLOOM_VERSION "\n"};
    QTest::newRow("help") << QStringList{"--help"}
                          << QStringList{"bitloom-convert image [--variant] [--no-spaces]",
                                         "bitloom-convert set   --size WxH",
                                         "bitloom-convert map   --tileset PICTURE --size WxH",
                                         "; 1 when a conversion fails", "; 64 for bad usage."};
    QTest::newRow("image help") << QStringList{"image", "--help"}
                                << QStringList{"--variant", "--no-spaces", "--wrap", "--name",
                                               "--output"};
    QTest::newRow("set help") << QStringList{"set", "--help"}
                              << QStringList{"--size <WxH>", "--borders", "--variant"};
    QTest::newRow("map help") << QStringList{"map", "--help"}
                              << QStringList{"Usage: bitloom-convert map --tileset PICTURE",
                                             "--tileset <PICTURE>", "--size <WxH>",
                                             "; 64 for bad usage."};
    // 0x0 would be a usage error by itself; asking for help wins over it, whatever stands in
    // front.
    QTest::newRow("help after other options")
        << QStringList{"set", "--size", "0x0", "--help"} << QStringList{"--borders"};
}

void TestConvert::helpAndVersionExitWithZero()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, mentions);

    const Run run = convert(dir.path(), arguments);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray());
    // Each mention must occur, in no fixed order, so the help can be reworded around them. On
    // failure the whole text is printed.
    for (const QString& mention : mentions)
        QVERIFY2(run.out.contains(mention.toLatin1()), run.out.constData());
    // Neither the path the program was built at nor Qt's own options.
    QVERIFY2(!run.out.contains(BITLOOM_CONVERT_PATH), run.out.constData());
    QVERIFY2(!run.out.contains("help-all"), run.out.constData());
    QVERIFY2(!run.out.contains("Qt"), run.out.constData());
}

void TestConvert::emptyPictureGivesEmptyMessage_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");

    // Kind travels as an int because the enum is not declared to the meta-type system in this
    // source; the test turns it back.
    QTest::newRow("image") << int(Kind::Image) << QStringLiteral("Empty image.");
    QTest::newRow("set") << int(Kind::Set) << QStringLiteral("Empty set.");
    QTest::newRow("map") << int(Kind::Map) << QStringLiteral("Empty map.");
}

void TestConvert::emptyPictureGivesEmptyMessage()
{
    QFETCH(int, kind);
    QFETCH(QString, message);

    // No file loads as a picture without pixels, so this runs in-process.
    ConvertSettings settings;
    settings.kind = Kind(kind);
    settings.width = elementWidth;
    settings.height = elementHeight;
    const Picture empty;
    // A good tileset is handed in for every kind, so that the picture without pixels is the one
    // thing that can be wrong. tilesetAtFault must then stay false, as it decides which of the two
    // names the message is given for.
    const QImageView tileset(tilesetPicture(FullBorders));
    const Conversion made = convert_picture(settings, PictureCells(empty), &tileset);
    QCOMPARE(made.status, 1);
    QCOMPARE(QString::fromStdString(made.message), message);
    QVERIFY(!made.tilesetAtFault);
    QCOMPARE(made.text, std::string());
}

void TestConvert::everyAllocationFailureIsReported_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("variant");

    QTest::newRow("image") << int(Kind::Image) << false;
    QTest::newRow("image variant") << int(Kind::Image) << true;
    QTest::newRow("set") << int(Kind::Set) << false;
    QTest::newRow("set variant") << int(Kind::Set) << true;
    QTest::newRow("map") << int(Kind::Map) << false;
}

void TestConvert::everyAllocationFailureIsReported()
{
    QFETCH(int, kind);
    QFETCH(bool, variant);

    ConvertSettings settings;
    settings.kind = Kind(kind);
    settings.variant = variant;
    settings.width = elementWidth;
    settings.height = elementHeight;
    const QImageView tiles(tilesetPicture(FullBorders));
    const QImageView map(mapPicture(mapLayout, mapColumns));
    // A map is converted from the map picture, the other kinds from the tileset picture. Both
    // operands are objects of the same type, so the reference binds to one of them and no copy is
    // made.
    const PictureView& picture = settings.kind == Kind::Map ? map : tiles;

    // With 0 no allocation is made to fail. This run counts how many a full conversion takes and
    // keeps its text for the comparison at the end.
    allocation::failAt(0);
    const Conversion whole = convert_picture(settings, picture, &tiles);
    QCOMPARE(whole.status, 0);
    const long allocations = allocation::count();
    QVERIFY(allocations > 0);

    // Lets the first allocation fail, then the second, up to the last one counted, so each point
    // at which memory can run out is tried once. The conversion must do the same allocations on
    // each run for the count to hold.
    for (long n = 1; n <= allocations; ++n) {
        allocation::failAt(n);
        const Conversion made = convert_picture(settings, picture, &tiles);
        // Switched off before the checks, so that a pending failure cannot strike the test's own
        // code. The result has to be kept in made before that.
        allocation::failAt(0);
        QCOMPARE(made.status, 1);
        QCOMPARE(made.message, std::string("Alloc failure."));
        // A failure late in the conversion may come after part of the text was built; none of it
        // may be handed out.
        QCOMPARE(made.text, std::string());
    }
    // One more run after all the failures shows that they left nothing behind that changes a later
    // conversion.
    const Conversion again = convert_picture(settings, picture, &tiles);
    QCOMPARE(again.status, 0);
    QCOMPARE(again.text, whole.text);
}

void TestConvert::parseReportsInsteadOfExiting_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("mention"); // in the text

    QTest::newRow("help") << QStringList{"--help"} << int(Parsed::PrintText)
                          << QStringLiteral("Run \"bitloom-convert COMMAND --help\"");
    QTest::newRow("command help") << QStringList{"set", "--help"} << int(Parsed::PrintText)
                                  << QStringLiteral("--borders <none|separation|full>");
    // The version text is checked here only for a blank, as between a name and a number; the test
    // of the built program compares it in full.
    QTest::newRow("version") << QStringList{"image", "--version"} << int(Parsed::PrintText)
                             << QStringLiteral(" ");
    QTest::newRow("bad size") << QStringList{"set", "--size", "0x8", "a.png"}
                              << int(Parsed::BadUsage)
                              << QStringLiteral("Element size must be at least 1.");
    // a.png is not saved by this test: reading the arguments must succeed without looking at the
    // file.
    QTest::newRow("conversion") << QStringList{"image", "a.png"} << int(Parsed::Convert)
                                << QString();
}

void TestConvert::parseReportsInsteadOfExiting()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, result);
    QFETCH(QString, mention);

    const ParsedArguments parsed = parseArguments(arguments);
    // That this line is reached at all is part of the test: a parser that printed and left the
    // process by itself, as some option parsers do for help and errors, would end the test program
    // here.
    QCOMPARE(int(parsed.result), result);
    const QString said = QString::fromStdString(parsed.text);
    QVERIFY2(said.contains(mention), qPrintable(said));
    // The picture is looked at for a conversion only, as the other results carry a text and not a
    // request. The last argument of that row is the picture.
    if (result == int(Parsed::Convert))
        QCOMPARE(QString::fromStdString(parsed.request.picture), arguments.last());
}

void TestConvert::fullDiskKeepsTheOldFile()
{
    // A 64 KB file system, filled but for a few kilobytes.
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    QProcess mount;
    mount.start(QStringLiteral("mount"),
                {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint.path()});
    // Mounting needs rights that an ordinary user does not have. The test is then skipped with the
    // reason mount gave, and is not counted as a failure.
    if (!mount.waitForFinished(30000) || mount.exitStatus() != QProcess::NormalExit ||
        mount.exitCode() != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a small tmpfs (needs root): %1")
                             .arg(QString::fromLocal8Bit(mount.readAllStandardError()).trimmed())));
    // Runs on every way out, also when a check returns early. It is declared after mountPoint and
    // so runs before the directory is removed; files opened later in the function are closed
    // before it, as an open file would keep the file system busy.
    const auto unmount = qScopeGuard(
        [&mountPoint] { QProcess::execute(QStringLiteral("umount"), {mountPoint.path()}); });
    const QString target = mountPoint.filePath(QStringLiteral("out.h"));
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write("previous\n"), qint64(9));
        QFile filler(mountPoint.filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // 52 KB of filler and the small old file leave about 8 KB of the 64 KB free, too little
        // for the new text. Both files are closed at the end of this block, so the space is really
        // taken when the program starts.
        QCOMPARE(filler.write(QByteArray(52 * 1024, 'x')), qint64(52 * 1024));
    }
    // Some 30 KB of text.
    save(pattern(200, 120), QStringLiteral("wide.png"));

    const Run run = convert(dir.path(), {"image", "-o", target, "wide.png"});
    QCOMPARE(
        run.err,
        QStringLiteral("bitloom-convert: %1: No space left on device\n").arg(target).toLocal8Bit());
    QCOMPARE(run.status, exit_failed);
    QFile old(target);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("previous\n"));
    // The half-written new file must be gone as well; hidden names are included in the list for
    // that reason.
    QCOMPARE(QDir(mountPoint.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"filler", "out.h"}));
}

void TestConvert::outputThatIsAnInputIsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output"); // as spelt on the command line
    QTest::addColumn<QString>("input");  // the file that must stay as it was

    save(pattern(8, 2), QStringLiteral("self.png"));
    save(tilesetPicture(NoBorders), QStringLiteral("tiles.png"));
    save(mapPicture(mapLayout, mapColumns), QStringLiteral("level.png"));
    // The links may be left from an earlier call, and neither kind of link can be made over an
    // existing name. save() has just written self.png, so both links refer to its present
    // contents.
    QFile::remove(dir.filePath(QStringLiteral("link.png")));
    QFile::remove(dir.filePath(QStringLiteral("hard.png")));
    QVERIFY(QFile::link(QStringLiteral("self.png"), dir.filePath(QStringLiteral("link.png"))));
    // QFile::link makes symbolic links, so the hard link needs the system call. After it, hard.png
    // and self.png are two names of one file.
    QCOMPARE(::link(QFile::encodeName(dir.filePath(QStringLiteral("self.png"))).constData(),
                    QFile::encodeName(dir.filePath(QStringLiteral("hard.png"))).constData()),
             0);
    const QStringList map = {"map", "--tileset", "tiles.png", "--size", "5x3", "--borders", "none"};

    QTest::newRow("same name") << QStringList{"image", "self.png"} << "self.png"
                               << "self.png";
    QTest::newRow("./ spelling") << QStringList{"image", "self.png"} << "./self.png"
                                 << "self.png";
    QTest::newRow("absolute path") << QStringList{"image", "self.png"}
                                   << dir.filePath(QStringLiteral("self.png")) << "self.png";
    QTest::newRow("symbolic link") << QStringList{"image", "self.png"} << "link.png"
                                   << "self.png";
    // Neither name leads to the other, as a symbolic link does; no comparison of paths finds that
    // they are the same file, so the row needs one that looks at the files themselves.
    QTest::newRow("hard link") << QStringList{"image", "hard.png"} << "self.png"
                               << "self.png";
    QTest::newRow("set") << QStringList{"set", "--size", "5x3", "tiles.png"} << "tiles.png"
                         << "tiles.png";
    // A map reads two files, and both the tileset and the picture are protected from being written
    // over.
    QTest::newRow("tileset of a map") << map + QStringList{"level.png"} << "tiles.png"
                                      << "tiles.png";
    QTest::newRow("picture of a map") << map + QStringList{"level.png"} << "level.png"
                                      << "level.png";
    QTest::newRow("preview") << QStringList{"preview", "self.png"} << "link.png"
                             << "self.png";
    // level.png is 22 x 11 pixels, so 11 x 11 cells fit. The request has a second output, cut.png,
    // which must not be written either when the first one is refused.
    QTest::newRow("level of tiles")
        << QStringList{"tiles", "--size", "11x11", "--tileset-out", "cut.png", "level.png"}
        << "level.png"
        << "level.png";
}

void TestConvert::outputThatIsAnInputIsRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(QString, input);

    const auto bytes = [this](const QString& name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes(input);
    // An unreadable input gives an empty array; without this check it would compare equal to
    // itself after the run and prove nothing.
    QVERIFY(!before.isEmpty());
    const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden);

    // The output option stands ahead of the command word here, so these rows also need the parser
    // to accept an option in that place.
    const Run run = convert(dir.path(), QStringList{"-o", output} + arguments);
    // The message keeps the output's name as it was typed, link.png or ./self.png, and does not
    // replace it by the file found behind it.
    QCOMPARE(run.err, QStringLiteral("bitloom-convert: %1: is also an input; not overwritten\n")
                          .arg(output)
                          .toLocal8Bit());
    QCOMPARE(run.status, exit_failed);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(bytes(input), before);
    // The directory's list must be the same as before, which rules out temporary files and a
    // second output.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden), entries);
}

void TestConvert::outputThatIsNoRegularFileIsWrittenInPlace_data()
{
    QTest::addColumn<QString>("target"); // as spelt after -o
    QTest::addColumn<QString>("kind");

    QTest::newRow("character device") << QStringLiteral("nodes/null") << QStringLiteral("device");
    QTest::newRow("link to a device")
        << QStringLiteral("nodes/null-link") << QStringLiteral("device");
    QTest::newRow("FIFO") << QStringLiteral("nodes/fifo") << QStringLiteral("fifo");
    QTest::newRow("/dev/stdout") << QStringLiteral("/dev/stdout") << QStringLiteral("stdout");
    QTest::newRow("-") << QStringLiteral("-") << QStringLiteral("stdout");
    QTest::newRow("/dev/fd/1") << QStringLiteral("/dev/fd/1") << QStringLiteral("stdout");
}

void TestConvert::outputThatIsNoRegularFileIsWrittenInPlace()
{
    QFETCH(QString, target);
    QFETCH(QString, kind);

    save(pattern(12, 5), QStringLiteral("node.png"));
    const Run expected = convert(dir.path(), {"image", "node.png"});
    QCOMPARE(expected.status, 0);

    // Each row gets a fresh scratch directory with a random name, while the table needs fixed
    // ones. The link nodes is pointed at the new directory each time, so nodes/null in the table
    // leads to this row's node.
    QTemporaryDir scratch(dir.filePath(QStringLiteral("nodes-XXXXXX")));
    QVERIFY(scratch.isValid());
    QDir(dir.path()).remove(QStringLiteral("nodes"));
    QVERIFY(QFile::link(scratch.path(), dir.filePath(QStringLiteral("nodes"))));
    const auto nodeName = [&scratch](const char* name) {
        return QFile::encodeName(scratch.filePath(QLatin1String(name)));
    };
    // Stays 0 for the rows on standard output, which have no node to look at afterwards.
    mode_t type = 0;
    QProcess reader;
    if (kind == QLatin1String("device")) {
        // A copy of /dev/null in the scratch directory; the real one is never touched.
        if (::mknod(nodeName("null").constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("cannot make a device node here (needs root)");
        QVERIFY(QFile::link(scratch.filePath(QStringLiteral("null")),
                            scratch.filePath(QStringLiteral("null-link"))));
        type = S_IFCHR;
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(nodeName("fifo").constData(), 0600), 0);
        // Opening a FIFO for writing waits until somebody opens it for reading, so cat must be
        // running before the program starts. It ends by itself when the program closes its end.
        reader.start(QStringLiteral("cat"), {scratch.filePath(QStringLiteral("fifo"))});
        QVERIFY(reader.waitForStarted());
        type = S_IFIFO;
    }

    // Standard output is a file opened for appending, as by a shell's ">>", so that
    // /dev/stdout names a regular file whose earlier contents must stay.
    const QString captured = dir.filePath(QStringLiteral("captured.txt"));
    {
        QFile earlier(captured);
        QVERIFY(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
        earlier.write("earlier\n");
    }
    const Run run = convert(dir.path(), {"image", "-o", target, "node.png"}, captured);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QFile capture(captured);
    QVERIFY(capture.open(QIODevice::ReadOnly));
    // For standard output the text must follow the earlier line, which a truncating or renaming
    // write would have destroyed. In the other rows the text goes to the node and the capture
    // holds the earlier line alone.
    QCOMPARE(capture.readAll(),
             "earlier\n" + (kind == QLatin1String("stdout") ? expected.out : QByteArray()));

    if (kind == QLatin1String("fifo")) {
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.readAllStandardOutput(), expected.out);
    }
    if (type != 0) {
        struct stat node;
        // lstat looks at the name itself. Had the program put a new file in the node's place, the
        // type would now be that of a regular file. For the link to the device it is the device
        // behind it that is looked at.
        QCOMPARE(
            ::lstat(nodeName(kind == QLatin1String("fifo") ? "fifo" : "null").constData(), &node),
            0);
        QCOMPARE(node.st_mode & S_IFMT, type);
        // The device rows have the node and its link, the FIFO row has the FIFO; one entry more
        // would be a temporary file. QDir lists devices and FIFOs only with the System filter.
        QCOMPARE(
            QDir(scratch.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                .size(),
            type == S_IFCHR ? 2 : 1);
    }
}

void TestConvert::inputFromPipeIsReadOnce_data()
{
    QTest::addColumn<QStringList>("arguments"); // "PIPE" stands for the way in
    QTest::addColumn<QString>("way");           // stdin: "-" or "/dev/stdin"; fifo

    const QStringList map = {"map", "--tileset", "tiles.png", "--size", "5x3", "--borders", "none"};
    // The picture is the last argument in every row, and the test relies on that when it puts a
    // file's name or the FIFO's path in its place.
    QTest::newRow("image from -") << QStringList{"image", "-"} << QStringLiteral("stdin");
    QTest::newRow("image from /dev/stdin")
        << QStringList{"image", "/dev/stdin"} << QStringLiteral("stdin");
    QTest::newRow("image from a FIFO") << QStringList{"image", "PIPE"} << QStringLiteral("fifo");
    QTest::newRow("set from -") << QStringList{"set", "--size", "5x3", "--borders", "none", "-"}
                                << QStringLiteral("stdin");
    QTest::newRow("map from a FIFO") << map + QStringList{"PIPE"} << QStringLiteral("fifo");
    // Requests that bitloom-convert converts itself for a PNG file: it hands these on before
    // it reads the pipe.
    QTest::newRow("masked image from -")
        << QStringList{"image", "--mask", "-j", "3", "-"} << QStringLiteral("stdin");
    QTest::newRow("inverted set from a FIFO")
        << QStringList{"set", "--size", "5x3", "--borders", "none", "--invert", "PIPE"}
        << QStringLiteral("fifo");
    QTest::newRow("map with flips from -")
        << map + QStringList{"--flips", "-"} << QStringLiteral("stdin");
}

void TestConvert::inputFromPipeIsReadOnce()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, way);

    const bool isMap = arguments.first() == QLatin1String("map");
    const bool isSet = arguments.first() == QLatin1String("set");
    save(tilesetPicture(NoBorders), QStringLiteral("tiles.png"));
    // Each command gets a picture it can convert in full: a map made from the tileset, the tileset
    // itself for set, and an uneven pattern for image.
    const QString picture =
        isMap ? save(mapPicture(mapLayout, mapColumns), QStringLiteral("piped.png"))
              : (isSet ? QStringLiteral("tiles.png")
                       : save(pattern(13, 6), QStringLiteral("piped.png")));
    QFile file(dir.filePath(picture));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    QStringList direct = arguments;
    // The same request on the named file gives the expected text. The array name does not give the
    // file away, since a single picture is named after the command unless --name is given.
    direct.last() = picture;
    const Run expected = convert(dir.path(), direct);
    QCOMPARE(expected.status, 0);

    Run run;
    if (way == QLatin1String("stdin")) {
        run = convert(dir.path(), arguments, QString(), bytes);
    } else {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString fifo = scratch.filePath(QStringLiteral("in"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The writer opens the FIFO itself: opening it here would wait for the reader.
        QProcess writer;
        // The writer goes through the FIFO once. A program that opened the FIFO a second time, say
        // to look at the format first, would find no more data and wait.
        writer.start(QStringLiteral("sh"),
                     {"-c", "cat \"$1\" > \"$2\"", "sh", dir.filePath(picture), fifo});
        QVERIFY(writer.waitForStarted());
        arguments.last() = fifo;
        run = convert(dir.path(), arguments);
        QVERIFY(writer.waitForFinished(30000));
        // cat ends with 0 only if it could write the whole picture, so the program must not close
        // the pipe early.
        QCOMPARE(writer.exitCode(), 0);
    }
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, expected.out);
}

void TestConvert::pngRoadGivesGeneralText_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QStringList>("options");

    const QImage uneven = pattern(13, 6);
    QImage transparent = pattern(11, 4).convertToFormat(QImage::Format_ARGB32);
    // Two kinds of transparency: a black pixel that is fully transparent and a white one that is
    // mostly so. Readers that treat alpha differently give different bytes for them.
    transparent.setPixel(0, 0, qRgba(0, 0, 0, 0));
    transparent.setPixel(3, 1, qRgba(255, 255, 255, 40));
    QImage palette = uneven.convertToFormat(QImage::Format_Indexed8);
    QVector<QRgb> colours = palette.colorTable();
    // Entry 0 of the colour table becomes transparent for all pixels that use it. colorTable()
    // returns a copy, so the changed table has to be set again. Saved as PNG, this is a palette
    // with a transparency chunk.
    colours[0] = qRgba(0, 0, 0, 0);
    palette.setColorTable(colours);

    const QStringList none;
    QTest::newRow("24-bit") << uneven << none;
    QTest::newRow("1-bit") << uneven.convertToFormat(QImage::Format_Mono) << none;
    QTest::newRow("palette with transparency") << palette << none;
    QTest::newRow("8-bit gray") << uneven.convertToFormat(QImage::Format_Grayscale8) << none;
    QTest::newRow("16-bit gray") << uneven.convertToFormat(QImage::Format_Grayscale16) << none;
    QTest::newRow("alpha") << transparent << none;
    QTest::newRow("64-bit colour") << transparent.convertToFormat(QImage::Format_RGBA64) << none;
    QTest::newRow("variant") << uneven << QStringList{"--variant"};
    // 203 pixels make 26 bytes a row, 234 in all, a text long enough for --wrap to have something
    // to break.
    QTest::newRow("no spaces, wrapped, named")
        << pattern(203, 9) << QStringList{"--no-spaces", "--wrap", "--name", "tile"};
    QTest::newRow("wrapped") << pattern(203, 9) << QStringList{"--wrap"};
    QTest::newRow("to a file, synced") << uneven << QStringList{"-o", "out.h", "--sync"};
}

void TestConvert::pngRoadGivesGeneralText()
{
    QFETCH(QImage, picture);
    QFETCH(QStringList, options);

    // A PNG file goes the PNG road; the same bytes from a pipe go the general one.
    const QString name = save(picture, QStringLiteral("kind.png"));
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const bool toFile = options.contains(QStringLiteral("-o"));
    // Takes the text from where the options send it, so the comparisons below serve both kinds of
    // row. A missing out.h gives a word that no declaration equals.
    const auto written = [&](const Run& run) {
        if (!toFile)
            return run.out;
        QFile out(dir.filePath(QStringLiteral("out.h")));
        return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray("missing");
    };
    // The PNG road takes the request and reads the file.
    const ParsedArguments parsed =
        parseArguments(QStringList{"image"} + options + QStringList{name});
    QCOMPARE(int(parsed.result), int(Parsed::Convert));
    // Without these checks in-process the test would prove little: if the program quietly took the
    // general road for the file, both runs would agree anyway.
    QVERIFY(png_road_takes(parsed.request));
    OwnedRecord<Image> roadMl, roadVariant;
    // The variant record is asked for only when the options want it; a null pointer leaves it out.
    QCOMPARE(encode_png_file(QFile::encodeName(dir.filePath(name)).constData(), &roadMl,
                             parsed.request.settings.variant ? &roadVariant : nullptr, nullptr),
             0);
    const Run fast = convert(dir.path(), QStringList{"image"} + options + QStringList{name});
    QCOMPARE(fast.status, 0);
    QCOMPARE(fast.err, QByteArray());
    const QByteArray fastText = written(fast);
    // Removed between the runs, after its text was read, so that the second run has to write the
    // file itself and an old one cannot pass for its output.
    QFile::remove(dir.filePath(QStringLiteral("out.h")));
    const Run general =
        convert(dir.path(), QStringList{"image"} + options + QStringList{"-"}, QString(), bytes);
    QCOMPARE(general.status, 0);
    QCOMPARE(general.err, QByteArray());
    QCOMPARE(fastText, written(general));

    // And both are the window's text for the picture as Qt reads it.
    OwnedRecord<Image> ml, variant;
    QCOMPARE(encode_image(load(name), &ml, &variant), 0);
    const int at = options.indexOf(QStringLiteral("--name"));
    const QString array = at >= 0 ? options.at(at + 1) : QStringLiteral("image");
    // The options of the row are translated into the arguments of the window's function: 0 or 1
    // for spaces and wrapping, the record for --variant, and the word after --name for the array.
    QCOMPARE(fastText,
             image_declaration(options.contains(QStringLiteral("--variant")) ? variant : ml,
                               options.contains(QStringLiteral("--no-spaces")) ? 0 : 1,
                               options.contains(QStringLiteral("--wrap")) ? 1 : 0, array)
                 .toUtf8());
}

void TestConvert::severalPngPicturesGiveGeneralText()
{
    // Several pictures (and a manifest's) go the PNG road one by one in the picture reader;
    // the same pictures as BMP files, which only Qt reads, give the same text.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("png"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("bmp"))));
    // Three pixel formats, so that the PNG files are of different kinds while the BMP files hold
    // the same dark and light pixels.
    const QImage pictures[] = {pattern(13, 6).convertToFormat(QImage::Format_Mono),
                               pattern(9, 3).convertToFormat(QImage::Format_Indexed8),
                               pattern(16, 5)};
    QStringList png, bmp;
    // The files of both folders share their base names p0 to p2, after which several pictures are
    // named. Without that the array names would differ and the texts could not be equal.
    for (int i = 0; i < 3; ++i) {
        png << save(pictures[i], QStringLiteral("png/p%1.png").arg(i));
        bmp << save(pictures[i], QStringLiteral("bmp/p%1.bmp").arg(i));
    }
    // Options beyond the text's form leave every picture to the general road.
    for (const QStringList& options :
         {QStringList{"--constants"}, QStringList{"--variant"}, QStringList{"--mask"},
          QStringList{"--invert", "--hex", "--layout", "xbm"}}) {
        const Run fast = convert(dir.path(), QStringList{"image"} + options + png);
        const Run general = convert(dir.path(), QStringList{"image"} + options + bmp);
        QCOMPARE(fast.status, 0);
        QCOMPARE(fast.err, QByteArray());
        // The third picture's array is in the text, so the equality below is not that of two texts
        // cut short.
        QVERIFY(fast.out.contains("p2["));
        QCOMPARE(fast.out, general.out);
    }
    // So do a manifest's keys.
    const QByteArray entries[] = {"    mask: true\n", "    invert: true\n    layout: pages\n",
                                  "    variant: true\n"};
    for (const QByteArray& keys : entries) {
        QByteArray texts[2];
        for (int kind = 0; kind < 2; ++kind) {
            const QString name = kind == 0 ? QStringLiteral("png") : QStringLiteral("bmp");
            QFile manifest(dir.filePath(name + QStringLiteral(".yaml")));
            QVERIFY(manifest.open(QIODevice::WriteOnly));
            // The pattern picks up the three pictures of one folder, and the keys are indented by
            // four blanks to belong to the same entry as file. The manifests differ only in folder
            // and suffix.
            manifest.write("assets:\n  - file: " + name.toUtf8() + "/*." + name.toUtf8() + "\n" +
                           keys);
            manifest.close();
            // The text goes to standard output for the comparison, and --quiet keeps the summary
            // off standard error, which must be empty.
            const Run run = convert(
                dir.path(), {"manifest", "-o", "-", "--quiet", name + QStringLiteral(".yaml")});
            QCOMPARE(run.err, QByteArray());
            QCOMPARE(run.status, 0);
            QVERIFY(run.out.contains("p2["));
            texts[kind] = run.out;
        }
        QCOMPARE(texts[0], texts[1]);
    }
}

void TestConvert::otherOptionsLeaveThePngRoad_data()
{
    QTest::addColumn<QStringList>("arguments"); // before the picture, a PNG file
    QTest::addColumn<bool>("alsoFromStandardInput");
    // Whether the PNG road still reads the picture's text (an option of the run alone).
    QTest::addColumn<bool>("roadReadsPicture");

    // Options of the image command that the PNG road does not take, even at their defaults,
    // and the commands that read a picture or a file otherwise.
    QTest::newRow("mask") << QStringList{"image", "--mask"} << true << false;
    QTest::newRow("mask polarity")
        << QStringList{"image", "--mask", "--mask-polarity", "opaque"} << true << false;
    QTest::newRow("gray") << QStringList{"image", "--gray"} << true << false;
    // 383 is the threshold used without the option, so the picture's bytes would be the same;
    // giving the option is enough to leave the road.
    QTest::newRow("default threshold")
        << QStringList{"image", "--threshold", "383"} << true << false;
    QTest::newRow("invert") << QStringList{"image", "--invert"} << true << false;
    QTest::newRow("dither") << QStringList{"image", "--dither", "bayer4"} << true << false;
    QTest::newRow("ml layout") << QStringList{"image", "--layout", "ml"} << true << false;
    QTest::newRow("ml16 layout") << QStringList{"image", "--layout", "ml16"} << true << false;
    QTest::newRow("hex") << QStringList{"image", "--hex"} << true << false;
    // This row and the ones for tiles and tiled end after the check in-process; they are not run a
    // second time from standard input.
    QTest::newRow("frames") << QStringList{"image", "--frames"} << false << false;
    QTest::newRow("constants") << QStringList{"image", "--constants"} << true << true;
    QTest::newRow("preview") << QStringList{"preview"} << true << false;
    QTest::newRow("preview, inverted") << QStringList{"preview", "--invert"} << true << false;
    // A PNG file is no header to decode, so this row is not about success: it asks for the same
    // answer from the file and from standard input.
    QTest::newRow("decode") << QStringList{"decode"} << true << false;
    QTest::newRow("tiles") << QStringList{"tiles", "--size", "4x2", "--tileset-out", "tiles.png"}
                           << false << false;
    QTest::newRow("tiled") << QStringList{"tiled"} << false << false;
}

void TestConvert::otherOptionsLeaveThePngRoad()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, alsoFromStandardInput);
    QFETCH(bool, roadReadsPicture);

    const QString picture = save(pattern(13, 6), QStringLiteral("road.png"));
    // The PNG road's reader does not make these pictures' texts.
    const ParsedArguments parsed = parseArguments(arguments + QStringList{picture});
    QCOMPARE(int(parsed.result), int(Parsed::Convert));
    QCOMPARE(png_road_takes(parsed.request), roadReadsPicture);

    // The general road answers as for the same bytes on standard input.
    if (!alsoFromStandardInput)
        return;
    QFile file(dir.filePath(picture));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Run named = convert(dir.path(), arguments + QStringList{picture});
    const Run piped = convert(dir.path(), arguments + QStringList{"-"}, QString(), file.readAll());
    // Standard error is not compared, as the messages name their input and the two runs have
    // different ones.
    QCOMPARE(named.status, piped.status);
    QCOMPARE(named.out, piped.out);
    // For the other commands success is required as well, so two equal failures do not pass.
    if (arguments.first() != QLatin1String("decode")) {
        QCOMPARE(named.status, 0);
        QVERIFY(!named.out.isEmpty());
    }
}

void TestConvert::outputKeepsModeAndLink()
{
    save(pattern(8, 2), QStringLiteral("small.png"));
    const QString target = dir.filePath(QStringLiteral("kept.h"));
    const QString link = dir.filePath(QStringLiteral("link.h"));
    // A link left by an earlier run would make QFile::link fail. The link is relative and resolves
    // within its own folder.
    QFile::remove(link);
    QVERIFY(QFile::link(QStringLiteral("kept.h"), link));
    QFile old(target);

    // The named PNG file is converted by the program itself and the same bytes from standard input
    // go through the picture reader, so both ways of writing the output are held to the same
    // rules.
    for (const char* picture : {"small.png", "-"}) {
        QFile::remove(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old\n");
        old.close();
        // 0640 is not what a new file gets under the usual umask of 022, which would be 0644, so a
        // replacement that did not copy the mode would show.
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
        QFile input(dir.filePath(QStringLiteral("small.png")));
        QVERIFY(input.open(QIODevice::ReadOnly));
        const Run run = convert(dir.path(), {"image", "-o", "link.h", picture}, QString(),
                                QByteArray(picture) == "-" ? input.readAll() : QByteArray());
        QCOMPARE(run.status, 0);
        // A rename onto link.h itself would have put a regular file in the link's place and left
        // kept.h with its old text. The two checks after it look at kept.h through its own name.
        QVERIFY(QFileInfo(link).isSymLink());
        struct stat status;
        QVERIFY(::stat(QFile::encodeName(target).constData(), &status) == 0);
        QCOMPARE(int(status.st_mode & 0777), 0640);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QVERIFY(old.readAll().startsWith("static const unsigned char image[2] = "));
        // The same QFile object is opened for writing in the next round, which needs it closed
        // here.
        old.close();
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList({"kept.h*", "link.h*"}, QDir::Files | QDir::System),
                 (QStringList{"kept.h", "link.h"}));
    }
}

void TestConvert::namesThatAreNoUtf8PassAsBytes_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("toFile");

    QTest::newRow("png, masked") << QStringList{"image", "--mask"} << "png" << false;
    QTest::newRow("png, to a file") << QStringList{"image", "--constants"} << "png" << true;
    QTest::newRow("bmp") << QStringList{"image"} << "bmp" << false;
    QTest::newRow("bmp, to a file") << QStringList{"image", "--invert"} << "bmp" << true;
    QTest::newRow("bmp frames") << QStringList{"image", "--frames"} << "bmp" << false;
    QTest::newRow("set") << QStringList{"set", "--size", "4x2", "--borders", "none"} << "png"
                         << true;
}

void TestConvert::namesThatAreNoUtf8PassAsBytes()
{
    QFETCH(QStringList, options);
    QFETCH(QString, format);
    QFETCH(bool, toFile);

    // The same picture and output under plain names and under names of bytes that are no
    // UTF-8 (which a QString cannot hold): both programs must open exactly those files.
    const QString plain = save(pattern(12, 6), QStringLiteral("plain.") + format);
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so no decoding to a QString and back
    // can be relied on to keep them.
    const QByteArray picture = QByteArray("n\xff.") + format.toLatin1();
    const QByteArray output("o\xfe.h");
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    ::unlink((folder + picture).constData());
    ::unlink((folder + output).constData());
    QFile::remove(dir.filePath(QStringLiteral("plain.h")));
    // A second name for the same file, made by the system call because QFile takes its names as
    // QString. Both runs then read the same bytes.
    QCOMPARE(
        ::link(QFile::encodeName(dir.filePath(plain)).constData(), (folder + picture).constData()),
        0);

    QStringList plainArguments = options;
    // sh -c takes the first word after the script as $0, which is the program's path here. exec
    // puts the program in the shell's place, so its status is the one the test sees.
    QString script = QStringLiteral("exec \"$0\"");
    for (const QString& option : options)
        script += QStringLiteral(" '%1'").arg(option);
    // Octal escapes for printf: the shell hands the bytes on as they are.
    const auto bytesWord = [](const QByteArray& bytes) {
        // Each byte becomes a backslash and three octal digits: n is \156 and 0xff is \377. Three
        // digits are always written, so a digit that follows is not taken into the escape. The
        // double quotes keep the result one word.
        QString word = QStringLiteral(" \"$(printf '");
        for (const char c : bytes)
            word += QStringLiteral("\\%1").arg(uint(static_cast<unsigned char>(c)), 3, 8,
                                               QLatin1Char('0'));
        return word + QStringLiteral("')\"");
    };
    if (toFile) {
        plainArguments << QStringLiteral("-o") << QStringLiteral("plain.h");
        script += QStringLiteral(" -o") + bytesWord(output);
    }
    plainArguments << plain;
    script += bytesWord(picture);

    const Run expected = convert(dir.path(), plainArguments);
    QCOMPARE(expected.status, 0);
    // QProcess would encode the arguments from QStrings and could not pass these bytes; the script
    // holds ASCII only and the shell makes the names.
    const Run run = runProgram(QStringLiteral("sh"), dir.path(),
                               {"-c", script, QStringLiteral(BITLOOM_CONVERT_PATH)});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, expected.out);
    if (toFile) {
        QFile written;
        // Opened by the system call for the same reason, then handed to QFile, which closes the
        // descriptor when it is destroyed.
        const int descriptor = ::open((folder + output).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(descriptor >= 0);
        QVERIFY(written.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        QCOMPARE(written.readAll(), readAll(dir.filePath(QStringLiteral("plain.h"))));
        QVERIFY(!expected.out.size());
    } else {
        QVERIFY(!run.out.isEmpty());
    }
    ::unlink((folder + picture).constData());
    ::unlink((folder + output).constData());
}

void TestConvert::handedOnRunWritesNothing()
{
    // A manifest of PNG files and one BMP: bitloom-convert converts the PNG files, meets the
    // BMP and hands the whole run on, here to a picture reader that is missing. Nothing of
    // the run is written: not the header, not the depfile, no temporary file beside them.
    QTemporaryDir run;
    // A directory of its own, not the shared one, so that the list of files before and after the
    // run contains nothing from other tests and the pattern *.png finds two files only.
    QVERIFY(run.isValid());
    QVERIFY(pattern(13, 6).save(run.filePath(QStringLiteral("a.png"))));
    QVERIFY(pattern(12, 6).save(run.filePath(QStringLiteral("b.png"))));
    QVERIFY(pattern(11, 6).save(run.filePath(QStringLiteral("c.bmp"))));
    QFile manifest(run.filePath(QStringLiteral("assets.yaml")));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    manifest.write("assets:\n  - file: '*.png'\n    mask: true\n  - file: c.bmp\n");
    manifest.close();
    QFile old(run.filePath(QStringLiteral("assets.h")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old\n");
    old.close();
    // Taken after the old header was written, so it lists the three pictures, the manifest and
    // assets.h. A depfile or a temporary file would make the later list longer.
    const QStringList before = QDir(run.path()).entryList(QDir::Files | QDir::System);

    const Run alone =
        convert(run.path(), {"manifest", "-o", "assets.h", "--depfile", "assets.d", "assets.yaml"},
                QString(), QByteArray(), stageAlone());
    QCOMPARE(alone.status, 1);
    QCOMPARE(alone.out, QByteArray());
    QCOMPARE(alone.err, noHelper(stageAlone(), QStringLiteral("No such file or directory")));
    QCOMPARE(QDir(run.path()).entryList(QDir::Files | QDir::System), before);
    QCOMPARE(readAll(run.filePath(QStringLiteral("assets.h"))), QByteArray("old\n"));

    // With its picture reader the same run writes both.
    const Run full = convert(run.path(), {"manifest", "-o", "assets.h", "--depfile", "assets.d",
                                          "--quiet", "assets.yaml"});
    QCOMPARE(full.err, QByteArray());
    QCOMPARE(full.status, 0);
    QVERIFY(readAll(run.filePath(QStringLiteral("assets.h")))
                .contains("static const unsigned char c["));
    QVERIFY(QFile::exists(run.filePath(QStringLiteral("assets.d"))));
}

void TestConvert::missingHelperIsReported()
{
    // The program without its picture reader: a PNG image or set still converts, the rest
    // says what is missing.
    const QString program = stageAlone();
    // One picture in two formats: the program alone reads the PNG file, and the full program's
    // text for the BMP file, which goes through Qt, is the expected one.
    save(pattern(8, 2), QStringLiteral("small.png"));
    save(pattern(8, 2), QStringLiteral("small.bmp"));

    QProcess process;
    process.setWorkingDirectory(dir.path());
    // The process object is used again for the later runs, which is possible once
    // waitForFinished() has returned; reading the output empties it for the next.
    process.start(program, {"image", "small.png"});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(), convert(dir.path(), {"image", "small.bmp"}).out);

    process.start(program, {"set", "--size", "8x2", "--borders", "none", "small.png"});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(),
             convert(dir.path(), {"set", "--size", "8x2", "--borders", "none", "small.bmp"}).out);

    for (const QStringList& arguments :
         {QStringList{"image", "small.bmp"}, QStringList{"image", "--frames", "small.bmp"}}) {
        process.start(program, arguments);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QCOMPARE(process.readAllStandardError(),
                 noHelper(program, QStringLiteral("No such file or directory")));
    }
}

void TestConvert::brokenHelperIsNotStarted_data()
{
    QTest::addColumn<QString>("damage"); // "cut N" keeps N bytes (negative: all but -N)
    QTest::addColumn<QString>("reason");

    const QString cut = QStringLiteral("cut short or not a program");
    // Even root may not execute a file without any execute bit, so this row gives the same answer
    // for every user.
    QTest::newRow("not executable") << "mode 0644"
                                    << "Permission denied";
    // 64 bytes are just the header of a 64-bit ELF file: the start looks like a program, and only
    // the file's length gives the damage away. The other cuts leave more and more in place, up to
    // all but the last 5000 bytes.
    QTest::newRow("header only") << "cut 64" << cut;
    QTest::newRow("first page") << "cut 4096" << cut;
    QTest::newRow("half") << "cut half" << cut;
    QTest::newRow("without its end") << "cut -5000" << cut;
}

// A picture reader cut short (which the kernel would map and then kill), or one that may
// not be run, is refused with its path; the program does not crash.
void TestConvert::brokenHelperIsNotStarted()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);

    // Both programs are copied into a tree laid out like an installed one, so the damage is done
    // to a copy and the built picture reader stays whole for the other tests.
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    QVERIFY(QDir().mkpath(tree.filePath(QStringLiteral("bin"))));
    QVERIFY(QDir().mkpath(tree.filePath(QStringLiteral("libexec/bitloom"))));
    const QString program = tree.filePath(QStringLiteral("bin/bitloom-convert"));
    QVERIFY(QFile::copy(QStringLiteral(BITLOOM_CONVERT_PATH), program));
    const QString helper = tree.filePath(QStringLiteral("libexec/bitloom/bitloom-convert-qt"));
    QVERIFY(QFile::copy(QStringLiteral(BITLOOM_CONVERT_QT_PATH), helper));
    QFile file(helper);
    if (damage.startsWith(QLatin1String("mode"))) {
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
    } else {
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const QString size = damage.mid(4);
        // mid(4) has dropped the word cut and its blank. half is tested first since it is no
        // number; a negative number is added to the size, so -5000 keeps size - 5000 bytes, and a
        // positive one is the number kept.
        const int kept = size == QLatin1String("half") ? bytes.size() / 2
                         : size.toInt() < 0            ? bytes.size() + size.toInt()
                                                       : size.toInt();
        bytes.truncate(kept);
        // readAll() has left the position at the end, so without the seek the bytes would follow a
        // gap of zeros. Writing into the same file keeps its execute permission, and the length
        // remains the only damage.
        QVERIFY(file.resize(0) && file.seek(0) && file.write(bytes) == bytes.size());
        // Closed so that the bytes are on file and nobody holds it open for writing; Linux refuses
        // to execute a file that is still open for writing.
        file.close();
    }

    // A picture that only the picture reader reads.
    save(pattern(8, 2), QStringLiteral("small.bmp"));
    const Run run = convert(dir.path(), {"image", "--name", "tile", "small.bmp"}, QString(),
                            QByteArray(), program);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, noHelper(program, reason));
}

void TestConvert::firstStageNeedsNoHelper_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("spaces");
    QTest::addColumn<int>("wrap");
    QTest::addColumn<bool>("variant");
    // What the first stage answers alone: "text" (the declaration on standard output),
    // "file" (the declaration in out.h), "usage" (a usage error), "printed" (help or
    // version); empty when it hands the request on.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("name"); // the array's name in the declaration

    const QString png = QStringLiteral("sprite.png");
    const QString text = QStringLiteral("text");
    const QString file = QStringLiteral("file");
    const QString usage = QStringLiteral("usage");
    const QString printed = QStringLiteral("printed");
    const QString same = QStringLiteral("same");
    const QString image = QStringLiteral("image");
    const QString none;
    QTest::newRow("plain") << QStringList{"image", png} << 1 << 0 << false << text << image;
    QTest::newRow("variant") << QStringList{"image", "--variant", png} << 1 << 0 << true << text
                             << image;
    QTest::newRow("no spaces, wrapped")
        << QStringList{"image", "--wrap", "--no-spaces", png} << 0 << 1 << false << text << image;
    QTest::newRow("all three") << QStringList{"image", "--no-spaces", "--variant", "--wrap", png}
                               << 0 << 1 << true << text << image;
    QTest::newRow("named") << QStringList{"image", "--name", "tile", png} << 1 << 0 << false << text
                           << "tile";
    // The defaults are 1 for spaces and 0 for wrap in this table; where an option is set, the
    // number changes with it, wherever the option stands on the command line.
    QTest::newRow("option after the picture")
        << QStringList{"image", png, "--wrap"} << 1 << 1 << false << text << image;
    QTest::newRow("to standard output by name")
        << QStringList{"image", "-o", "-", "-j", "2", png} << 1 << 0 << false << text << image;
    QTest::newRow("to a file") << QStringList{"image", "-o", "out.h", png} << 1 << 0 << false
                               << file << image;
    // The value is joined to the short option here, which must mean the same as a separate word.
    QTest::newRow("named, to a file, synced")
        << QStringList{"image", "--name", "s", "--sync", "-oout.h", "--variant", png} << 1 << 0
        << true << file << "s";
    QTest::newRow("option twice") << QStringList{"image", "--wrap", "--wrap", png} << 1 << 1
                                  << false << text << image;
    QTest::newRow("version") << QStringList{"--version"} << 1 << 0 << false << printed << none;
    QTest::newRow("help") << QStringList{"--help"} << 1 << 0 << false << printed << none;
    QTest::newRow("help of a command")
        << QStringList{"map", "--help"} << 1 << 0 << false << printed << none;
    QTest::newRow("unknown option")
        << QStringList{"image", "--reverse", png} << 1 << 0 << false << usage << none;
    QTest::newRow("no picture") << QStringList{"image"} << 1 << 0 << false << usage << none;
    QTest::newRow("bad name") << QStringList{"image", "--name", "1x", png} << 1 << 0 << false
                              << usage << none;
    // A file that is not there is not there for any reader: said without the picture reader.
    QTest::newRow("missing file") << QStringList{"image", "none.png"} << 1 << 0 << false << same
                                  << none;
    // Everything else is the picture reader's, which is not there.
    QTest::newRow("bmp") << QStringList{"image", "sprite.bmp"} << 1 << 0 << false << none << none;
    // The contents are those of the BMP file and only the name says PNG. The request has to be
    // handed on, so the contents decide and not the suffix.
    QTest::newRow("bmp named png")
        << QStringList{"image", "fake.png"} << 1 << 0 << false << none << none;
    QTest::newRow("bmp to a file")
        << QStringList{"image", "-o", "out.h", "sprite.bmp"} << 1 << 0 << false << none << none;
    QTest::newRow("standard input") << QStringList{"image", "-"} << 1 << 0 << false << none << none;
    // The conversions of PNG files with any option are its own: the answer is the one the
    // program gives with its picture reader.
    QTest::newRow("output is the input")
        << QStringList{"image", "-o", png, png} << 1 << 0 << false << same << none;
    QTest::newRow("mask") << QStringList{"image", "--mask", png} << 1 << 0 << false << same << none;
    QTest::newRow("two pictures") << QStringList{"image", png, png} << 1 << 0 << false << same
                                  << none;
    QTest::newRow("frames") << QStringList{"image", "--frames", png} << 1 << 0 << false << same
                            << none;
    // With the default full borders an 8 x 2 element takes 10 x 4 pixels, which the 13 x 5 sprite
    // holds once.
    QTest::newRow("set") << QStringList{"set", "--size", "8x2", png} << 1 << 0 << false << same
                         << none;
    // out.h is removed before each row is run, which makes it the missing file.
    QTest::newRow("decode of a missing file")
        << QStringList{"decode", "out.h"} << 1 << 0 << false << same << none;
    QTest::newRow("preview") << QStringList{"preview", png} << 1 << 0 << false << same << none;
    QTest::newRow("set to a file, with constants")
        << QStringList{"set",         "--size", "4x1",   "--borders", "none",
                       "--constants", "-o",     "out.h", png}
        << 1 << 0 << false << same << none;
    // Each pixel is an element and a cell, and the picture is its own tileset, so every cell has a
    // match.
    QTest::newRow("map") << QStringList{"map",  "--size",    "1x1", "--borders",
                                        "none", "--tileset", png,   png}
                         << 1 << 0 << false << same << none;
}

void TestConvert::firstStageNeedsNoHelper()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, spaces);
    QFETCH(int, wrap);
    QFETCH(bool, variant);
    QFETCH(QString, answer);
    QFETCH(QString, name);

    const QImage sprite = pattern(13, 5);
    save(sprite, QStringLiteral("sprite.png"));
    save(sprite, QStringLiteral("sprite.bmp"));
    // QFile::copy does not overwrite, so the copy of an earlier row has to go first. out.h is
    // removed so that its presence after the run means that this run wrote it.
    QFile::remove(dir.filePath(QStringLiteral("fake.png")));
    QFile::remove(dir.filePath(QStringLiteral("out.h")));
    QVERIFY(QFile::copy(dir.filePath(QStringLiteral("sprite.bmp")),
                        dir.filePath(QStringLiteral("fake.png"))));

    const Run run = convert(dir.path(), arguments, QString(), QByteArray(), stageAlone());
    if (answer == QLatin1String("text") || answer == QLatin1String("file")) {
        OwnedRecord<Image> ml, bits;
        // Both records are made from the PNG file as Qt reads it; the row decides which one the
        // text is for.
        QCOMPARE(encode_image(load(QStringLiteral("sprite.png")), &ml, &bits), 0);
        const QByteArray expected =
            image_declaration(variant ? bits : ml, spaces, wrap, name).toUtf8();
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        if (answer == QLatin1String("text")) {
            QCOMPARE(run.out, expected);
        } else {
            QCOMPARE(run.out, QByteArray());
            QFile written(dir.filePath(QStringLiteral("out.h")));
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), expected);
        }
        return;
    }
    if (answer == QLatin1String("printed")) {
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());
        QVERIFY(run.out.contains("bitloom-convert"));
        return;
    }
    if (answer == QLatin1String("same")) {
        // What the program alone wrote is read and then removed, so the full program's run below
        // starts from the same state and its own file is the one compared.
        const QByteArray alone = QFile::exists(dir.filePath(QStringLiteral("out.h")))
                                     ? readAll(dir.filePath(QStringLiteral("out.h")))
                                     : QByteArray();
        QFile::remove(dir.filePath(QStringLiteral("out.h")));
        const Run full = convert(dir.path(), arguments);
        QCOMPARE(run.status, full.status);
        QCOMPARE(run.out, full.out);
        QCOMPARE(run.err, full.err);
        QVERIFY(!run.err.contains("picture reader"));
        // At least one of the three places must hold something, otherwise two runs that did
        // nothing would count as the same answer.
        QVERIFY(!run.out.isEmpty() || !run.err.isEmpty() || !alone.isEmpty());
        if (!alone.isEmpty())
            QCOMPARE(alone, readAll(dir.filePath(QStringLiteral("out.h"))));
        return;
    }
    if (answer == QLatin1String("usage")) {
        QCOMPARE(run.status, 64);
        QCOMPARE(run.out, QByteArray());
        // Only the frame of a usage error is checked: the program's name in front and the pointer
        // to the help at the end. The wording of the messages is compared in
        // badUsageExitsWithUsageStatus().
        QVERIFY(run.err.startsWith("bitloom-convert: "));
        QVERIFY(run.err.endsWith("--help\".\n"));
        QVERIFY(!run.err.contains("picture reader"));
        return;
    }
    // The rows with an empty answer end here: the request was handed on, and the message must name
    // the place where the picture reader was looked for. No output file may have been started by
    // then.
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, noHelper(stageAlone(), QStringLiteral("No such file or directory")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.h"))));
}

void TestConvert::firstStageGivesGeneralText_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QStringList>("options");

    QImage uneven = pattern(21, 7);
    QImage transparent = uneven.convertToFormat(QImage::Format_ARGB32);
    // Makes every third pixel of one row transparent black, eight bytes' worth of row apart from
    // the others in nothing but alpha handling.
    for (int x = 0; x < transparent.width(); x += 3)
        transparent.setPixel(x, 2, qRgba(0, 0, 0, 0));
    QImage palette = uneven.convertToFormat(QImage::Format_Indexed8);
    const QStringList none;
    QTest::newRow("1-bit") << uneven.convertToFormat(QImage::Format_Mono) << none;
    QTest::newRow("palette") << palette << none;
    QTest::newRow("8-bit gray") << uneven.convertToFormat(QImage::Format_Grayscale8) << none;
    QTest::newRow("16-bit gray") << uneven.convertToFormat(QImage::Format_Grayscale16) << none;
    QTest::newRow("rgb") << uneven.convertToFormat(QImage::Format_RGB32) << none;
    QTest::newRow("alpha") << transparent << none;
    QTest::newRow("variant") << uneven << QStringList{"--variant"};
    QTest::newRow("no spaces") << palette << QStringList{"--no-spaces"};
    // The text must be long enough to be broken, hence the wider picture here.
    QTest::newRow("wrapped") << pattern(203, 9) << QStringList{"--wrap"};
    QTest::newRow("all three") << transparent << QStringList{"--wrap", "--variant", "--no-spaces"};
}

void TestConvert::firstStageGivesGeneralText()
{
    QFETCH(QImage, picture);
    QFETCH(QStringList, options);

    // The first stage alone, without its picture reader, and the general road on the same bytes
    // from a pipe.
    const QString name = save(picture, QStringLiteral("kind.png"));
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The copy has nothing to hand the request on to, so a success proves that it read the PNG
    // file by itself in each of these formats.
    const Run stage = convert(dir.path(), QStringList{"image"} + options + QStringList{name},
                              QString(), QByteArray(), stageAlone());
    QCOMPARE(stage.err, QByteArray());
    QCOMPARE(stage.status, 0);
    const Run general = convert(dir.path(), QStringList{"image"} + options + QStringList{"-"},
                                QString(), file.readAll());
    QCOMPARE(general.status, 0);
    // Two empty outputs would be equal as well; the text has to be there.
    QVERIFY(!general.out.isEmpty());
    QCOMPARE(stage.out, general.out);
}

void TestConvert::firstStageReportsPartialWrite()
{
    // Standard output that takes the first 512 bytes only: the first stage, alone, says so
    // itself, in the general road's words, rather than starting again.
    save(pattern(203, 90), QStringLiteral("large.png"));
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.setStandardOutputFile(dir.filePath(QStringLiteral("cut.h")));
    // ulimit -f counts blocks of 512 bytes, so the file can take one block. A write beyond the
    // limit raises XFSZ, which would kill the program; the shell ignores the signal, exec passes
    // that on, and the write fails with an error instead.
    process.start(
        QStringLiteral("sh"),
        {"-c", "trap '' XFSZ; ulimit -f 1; exec \"$1\" image large.png", "sh", stageAlone()});
    QVERIFY(process.waitForFinished(60000));
    // The error is told once and in the same words as for a full device. Had the program handed
    // the request on after the failed write, the message about the missing picture reader would be
    // here.
    QCOMPARE(process.readAllStandardError(),
             QByteArray("bitloom-convert: ") + standard_output_write_error + "\n");
    QCOMPARE(process.exitCode(), 1);
    // The part written before the limit stays, since standard output cannot be taken back; a
    // second start would not have made it longer, which is why the message is checked too.
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("cut.h"))).size(), 512);
}

// Makes the main function with an application object and runs the slots. The moc output after it
// holds the meta-object of the class declared in this source, so it must be included after the
// class.
QTEST_MAIN(TestConvert)
#include "tst_convert.moc"
