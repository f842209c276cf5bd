/*
 * Tests the conversion of pictures to C headers at two levels: naming, constants, dependency text
 * and output writing are called directly, while the rest runs the built program on fixtures and
 * compares its exit status, messages and files. The helpers draw small pictures by formula, so
 * expected sizes and map indices can be worked out by hand. Many program tests start from
 * makeGame, change some of its files, then run convert or a build tool. Tests that share the
 * temporary folder work in subfolders with names of their own, so that they do not meet each
 * other's files.
 */
#include "bytes.h"
#include "qtassets.h"
#include "qtnames.h"
#include "qtoutput.h"

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include "ProgramRun.h"

#include <sys/stat.h>
#include <utime.h>

namespace {

// The program runs with dir as its working folder, so relative paths in the arguments, and those
// in its messages, count from there.
Run convert(const QString& dir, const QStringList& arguments)
{
    return runProgram(QStringLiteral(BITLOOM_CONVERT_PATH), dir, arguments);
}

// Element e of the test tileset: 4 x 4 pictures that differ from each other.
bool elementPixel(int e, int x, int y)
{
    // The y term is a multiple of 5 and drops out, so the four rows of an element are alike.
    // Element 0 has remainders 0, 3, 1, 4 and so dark columns 0 and 2; element 1 has columns 1 and
    // 3, element 2 column 2 alone. Elements 5 apart look the same, so a set of distinct tiles can
    // have five at most.
    return (x * 3 + y * 5 + e * 7) % 5 < 2;
}

// The given elements, edge to edge in one row.
QImage tiles(const QVector<int>& elements = {0, 1, 2})
{
    // Every pixel is set below, so no fill is needed. The default gives 12 x 4 pixels. The order
    // of the elements decides the index of each tile, which the Ninja test uses by passing 1, 0,
    // 2.
    QImage image(4 * elements.size(), 4, QImage::Format_RGB32);
    for (int i = 0; i < elements.size(); ++i)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                image.setPixel(i * 4 + x, y,
                               elementPixel(elements[i], x, y) ? qRgb(0, 0, 0)
                                                               : qRgb(255, 255, 255));
    return image;
}

// Cells of the elements in layout, three columns a row.
QImage level(const QVector<int>& layout)
{
    // The height is rounded up to whole rows of cells: 6 cells give (6 + 2) / 3 = 2 rows, or 8
    // pixels, and 7 cells would give 3 rows.
    QImage image(12, 4 * ((layout.size() + 2) / 3), QImage::Format_RGB32);
    // Only dark pixels are drawn afterwards, so this supplies the light ones and any cells left
    // over in the last row.
    image.fill(Qt::white);
    // Cell i starts at pixel (i % 3 * 4, i / 3 * 4), so cell 4 starts at (4, 4). A negative entry
    // makes the whole cell dark, which is like no element, and it is tested first so that
    // elementPixel gets no negative number.
    for (int i = 0; i < layout.size(); ++i)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if (layout[i] < 0 || elementPixel(layout[i], x, y))
                    image.setPixel(i % 3 * 4 + x, i / 3 * 4 + y, qRgb(0, 0, 0));
    return image;
}

// An uneven sprite of its own size, different for each seed.
QImage sprite(int width, int height, int seed)
{
    // The diagonal is dark for every seed, so no picture comes out blank. The seed only shifts the
    // remainder: at one size, seeds 5 apart give the same picture, so pictures meant to differ
    // need seeds that differ modulo 5.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           (x * 7 + y * 3 + seed) % 5 < 2 || x == y ? qRgb(0, 0, 0)
                                                                    : qRgb(255, 255, 255));
    return image;
}

// A file that cannot be opened reads as a marker text, so a comparison tells a missing file from
// an empty one and shows the marker when it fails.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Creates the parent folders and lets the suffix choose the format. A failure ends the whole
// program, since no test means anything without its fixture.
void savePicture(const QImage& image, const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path))
        qFatal("cannot write the fixture %s", qPrintable(path));
}

// Sets a file's modification time an hour back, so that a rewrite shows in it.
void ageFile(const QString& path)
{
    // QVERIFY returns from this helper only: on failure the test is marked as failed, but the
    // caller carries on.
    struct stat status;
    QVERIFY(::stat(QFile::encodeName(path).constData(), &status) == 0);
    // These times hold whole seconds, so the fraction is lost. Callers therefore read the time to
    // compare with after ageing the file, not before.
    struct utimbuf times;
    times.actime = status.st_atime - 3600;
    times.modtime = status.st_mtime - 3600;
    QVERIFY(::utime(QFile::encodeName(path).constData(), &times) == 0);
}

// A file's modification time in nanoseconds.
qint64 modified(const QString& path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // The cast comes before the multiplication to keep it in 64 bits: 1700000000 seconds become
    // 1.7e18, below the limit of about 9.2e18. Nanoseconds matter because two builds may fall
    // within one second.
    return qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// The manifest of the game used by several tests: a folder of sprites by pattern, a
// tileset and a map of it.
const char gameManifest[] = "# The game's pictures\n"
                            "assets:\n"
                            "  - file: sprites/*.png   # every sprite\n"
                            "  - file: tiles.png\n"
                            "    kind: set\n"
                            "    size: 4x4\n"
                            "    borders: none\n"
                            "  - file: level.png\n"
                            "    kind: map\n"
                            "    tileset: tiles.png\n"
                            "    size: 4x4\n"
                            "    borders: none\n";

} // namespace

// QtTest runs the private slots as tests in the order of their declaration. It calls initTestCase
// before them, and each slot ending in _data before the test of the same name, which then runs
// once for each row. A failed QVERIFY or QCOMPARE returns from the slot, so the later checks of
// that row are skipped.
class TestAssets : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();

    // The tests down to unchangedCheckComparesTheWholeFile call the functions within this process
    // and start no other program.
    void namesComeFromFileNames_data();
    void namesComeFromFileNames();
    void constantsAreDefines();
    void depfileEscapesAndListsEachInputOnce();
    void depfileEscapesOrRefusesEachName_data();
    void depfileEscapesOrRefusesEachName();
    void unchangedOutputKeepsItsTimeStamp();
    void unchangedCheckComparesTheWholeFile_data();
    void unchangedCheckComparesTheWholeFile();

    // From here on the tests start the converter, directly or through a build tool.
    void manifestHeaderHoldsEachSingleRunText();
    void outputIsTheSameWhateverThreadsAndFileOrder();
    void severalPicturesAreNamedAfterTheirFiles();
    void headersCompileWithStrictC99_data();
    void headersCompileWithStrictC99();
    void badManifestNamesFileAndLine_data();
    void badManifestNamesFileAndLine();
    void unmatchedCellsAcceptedOnRequest_data();
    void unmatchedCellsAcceptedOnRequest();
    void ninjaRebuildsOnlyWhatChanged();
    void depfileNamesEveryInput();
    void depfileNamesATilesetThatIsNoEntry();
    void buildToolsRunNothingFromFileNames_data();
    void buildToolsRunNothingFromFileNames();
    void manifestFolderAndBracketNamesAreNoPatterns();
    void textsPastTheBoundAreRefusedUnread_data();
    void textsPastTheBoundAreRefusedUnread();
    void manifestOfManyEntriesKeepsEveryName();

  private:
    // A fresh folder with the game of gameManifest in it.
    QString makeGame(const QString& name);

    // Deleted with all it holds when the test object goes. Rows of one test share it too, so a row
    // that needs an untouched folder must choose a name of its own.
    QTemporaryDir dir;
};

void TestAssets::initTestCase()
{
    // QtTest skips all tests when this slot fails, so a missing folder, converter or tool is
    // reported once here and not as many puzzling failures later.
    QVERIFY(dir.isValid());
    QVERIFY(QFile::exists(QStringLiteral(BITLOOM_CONVERT_PATH)));
    for (const char* tool : {"gcc", "ninja", "make"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 not found: sh scripts/install-deps.sh test")
                                 .arg(QLatin1String(tool))));
}

QString TestAssets::makeGame(const QString& name)
{
    // Nothing is deleted here: a second call with the same name writes these six files again and
    // keeps whatever else the folder holds.
    const QString game = dir.filePath(name);
    // The widths cover rows of two full bytes (16), two bytes with three bits unused (13) and one
    // full byte (8).
    savePicture(sprite(16, 16, 1), game + "/sprites/player-run.png");
    savePicture(sprite(13, 5, 2), game + "/sprites/enemy.png");
    savePicture(sprite(8, 9, 3), game + "/sprites/coin.png");
    savePicture(tiles(), game + "/tiles.png");
    savePicture(level({0, 1, 2, 2, 1, 0}), game + "/level.png");
    writeFile(game + "/assets.yaml", gameManifest);
    return game;
}

// The rows fix the rules: the last suffix and the folder are dropped, each run of other characters
// becomes one underscore, and a name that would start with a digit or an underscore gets asset_ in
// front. In "Boss (big)!" the runs are " (" and ")!", which gives Boss_big_.
void TestAssets::namesComeFromFileNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");

    QTest::newRow("dash") << "player-run.png"
                          << "player_run";
    QTest::newRow("folder and dots") << "art/hero.v2.png"
                                     << "hero_v2";
    QTest::newRow("run of signs") << "Boss (big)!.png"
                                  << "Boss_big_";
    QTest::newRow("leading digit") << "1up.png"
                                   << "asset_1up";
    QTest::newRow("leading underscore") << "_x.png"
                                        << "asset__x";
    QTest::newRow("not ASCII") << "h\u00e9ros.png"
                               << "h_ros";
    // A keyword gets an underscore at its end, and so does main, which a program needs for its
    // function.
    QTest::newRow("keyword") << "int.png"
                             << "int_";
    QTest::newRow("main") << "main.bmp"
                          << "main_";
    // Nothing is left without the suffix, so the prefix alone becomes the name.
    QTest::newRow("no name") << ".png"
                             << "asset_";
}

void TestAssets::namesComeFromFileNames()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(name_from_file(path), name);
    // An empty problem means that C accepts the name, so a row whose expected name is unusable
    // fails even when name_from_file returns it.
    QCOMPARE(c_name_problem(name), QString());
}

void TestAssets::constantsAreDefines()
{
    // The name goes to upper case and the numbers are written as given. For a map they count
    // cells, not pixels: the game's level of 12 x 8 pixels has width 3 and height 2.
    QCOMPARE(image_constants(QStringLiteral("player_run"), 16, 9),
             QByteArray("#define PLAYER_RUN_WIDTH 16\n#define PLAYER_RUN_HEIGHT 9\n"));
    QCOMPARE(
        set_constants(QStringLiteral("tiles"), 8, 6, 300),
        QByteArray("#define TILES_WIDTH 8\n#define TILES_HEIGHT 6\n#define TILES_COUNT 300\n"));
    QCOMPARE(map_constants(QStringLiteral("level"), 40, 3),
             QByteArray("#define LEVEL_WIDTH 40\n#define LEVEL_HEIGHT 3\n"));
}

void TestAssets::depfileEscapesAndListsEachInputOnce()
{
    // x.png is passed first and last but listed once, at its first place. Blank and # get a
    // backslash and $ is doubled, as Make would otherwise split the name, start a comment or
    // expand a variable.
    QCOMPARE(
        depfile_text({QStringLiteral("out/a b.h"), QStringLiteral("c.h")},
                     {QStringLiteral("x.png"), QStringLiteral("my tiles#2.png"),
                      QStringLiteral("cost$.png"), QStringLiteral("x.png")}),
        QByteArray("out/a\\ b.h c.h: \\\n  x.png \\\n  my\\ tiles\\#2.png \\\n  cost$$.png\n"));
}

void TestAssets::depfileEscapesOrRefusesEachName_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("written"); // empty: refused
    QTest::addColumn<QString>("why");

    QTest::newRow("blank") << "a b.png" << QByteArray("a\\ b.png") << QString();
    QTest::newRow("dollar") << "$(touch M).png" << QByteArray("$$(touch\\ M).png") << QString();
    QTest::newRow("hash") << "#1.png" << QByteArray("\\#1.png") << QString();
    QTest::newRow("colon") << "c:d.png" << QByteArray("c\\:d.png") << QString();
    // A backslash before an ordinary letter is kept single, as Make takes it literally there.
    QTest::newRow("backslash in a name") << "b\\ack.png" << QByteArray("b\\ack.png") << QString();
    // Make expands a leading tilde to a home folder. With ./ in front the name still means the
    // same file, but the tilde no longer leads.
    QTest::newRow("leading tilde") << "~me.png" << QByteArray("./~me.png") << QString();
    QTest::newRow("equals and percent") << "a=b%.png" << QByteArray("a=b%.png") << QString();
    // In a Make rule a semicolon after the prerequisites starts a recipe, so the rest of such a
    // name could run as a command. It is refused, not escaped.
    QTest::newRow("semicolon") << "x;touch$${IFS}M;.png" << QByteArray() << "';'";
    QTest::newRow("backquote") << "`touch M`.png" << QByteArray() << "'`'";
    QTest::newRow("quote") << "it's.png" << QByteArray() << "'\''";
    QTest::newRow("pipe") << "a|b.png" << QByteArray() << "'|'";
    // A line break would end the rule in the middle of the name. The message gives the character's
    // code, as the character itself would not be visible.
    QTest::newRow("newline") << "a\nb.png" << QByteArray() << "control character (code 10)";
    QTest::newRow("tab") << "a\tb.png" << QByteArray() << "control character (code 9)";
    // Here the escape for the blank would follow a backslash that belongs to the name, and Make
    // would pair the two. At the end of a name, in the next row, the backslash would act on
    // whatever comes after it.
    QTest::newRow("backslash before a blank") << "a\\ b.png" << QByteArray() << "backslash";
    QTest::newRow("backslash at the end") << "a.png\\" << QByteArray() << "backslash";
    QTest::newRow("colon at the end") << "a.png:" << QByteArray() << "':' at the end";
}

void TestAssets::depfileEscapesOrRefusesEachName()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, written);
    QFETCH(QString, why);
    QString problem;
    const QByteArray text = depfile_text({QStringLiteral("out.h")}, {input}, &problem);
    // A refusal gives no text at all, not a rule without the name, and the problem starts with the
    // name so that the user can find the file.
    if (written.isEmpty()) {
        QCOMPARE(text, QByteArray());
        QVERIFY2(problem.startsWith(input + QStringLiteral(": ")) && problem.contains(why),
                 qPrintable(problem));
    } else {
        // An accepted name leaves the problem empty, so callers can tell the two cases apart by
        // either result.
        QCOMPARE(text, "out.h: \\\n  " + written + "\n");
        QCOMPARE(problem, QString());
    }
    // The same rules for a target, and % besides: Make would read a pattern rule.
    QCOMPARE(depfile_text({input}, {}, &problem).isEmpty(),
             written.isEmpty() || input.contains(QLatin1Char('%')));
    // This target has a % of its own, so the check does not depend on the row. The problem is
    // filled anew by this call.
    QCOMPARE(depfile_text({QStringLiteral("out%.h")}, {}, &problem), QByteArray());
    QVERIFY2(problem.contains(QStringLiteral("pattern rule")), qPrintable(problem));
}

void TestAssets::unchangedOutputKeepsItsTimeStamp()
{
    const QString path = dir.filePath(QStringLiteral("stamp/out.h"));
    QDir().mkpath(QFileInfo(path).path());
    QString problem;
    // No file exists yet, so the first call has to write. Ageing the file afterwards makes sure
    // that any later rewrite gives a clearly newer time.
    QCOMPARE(write_output("first\n", path, &problem), WriteOutcome::Written);
    ageFile(path);
    const qint64 before = modified(path);

    // The same bytes must leave the time alone, as build tools decide by it what to make again.
    QCOMPARE(write_output("first\n", path, &problem), WriteOutcome::Unchanged);
    QCOMPARE(modified(path), before);
    // Same size, other bytes.
    QCOMPARE(write_output("frist\n", path, &problem), WriteOutcome::Written);
    QCOMPARE(contents(path), QByteArray("frist\n"));
    // The new time is about an hour past the aged one, so the check does not hang on the clock's
    // resolution.
    QVERIFY(modified(path) > before);
    // Hidden files are listed too, so a temporary file left beside the output by any of the three
    // calls would show here.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"out.h"});
}

void TestAssets::unchangedCheckComparesTheWholeFile_data()
{
    // Each row is an old file, a new text and whether the file may stay. The rows aim at
    // shortcuts: comparing only the new text's length would miss what follows it, and comparing
    // only sizes would miss the last byte. The large row differs at byte 200001, after three full
    // blocks of 65536 bytes and part of a fourth.
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("kept");

    QTest::newRow("same") << QByteArray("int a;\n") << QByteArray("int a;\n") << true;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
    QTest::newRow("the new text and more")
        << QByteArray("int a;\nint b;\n") << QByteArray("int a;\n") << false;
    QTest::newRow("a part of the new text")
        << QByteArray("int a;\n") << QByteArray("int a;\nint b;\n") << false;
    QTest::newRow("an old file emptied") << QByteArray("int a;\n") << QByteArray() << false;
    QTest::newRow("same size, last byte")
        << QByteArray("int a;\n") << QByteArray("int a; ") << false;
    // Past the comparison's block of 64 KB.
    QTest::newRow("large, more after")
        << QByteArray(200000, 'x') + "y" << QByteArray(200000, 'x') << false;
}

void TestAssets::unchangedCheckComparesTheWholeFile()
{
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, text);
    QFETCH(bool, kept);
    // The row's name is the file name, so no row finds a file written by another.
    const QString path = dir.filePath(QStringLiteral("whole/") + QTest::currentDataTag());
    writeFile(path, old);
    ageFile(path);
    const qint64 before = modified(path);
    QString problem;
    QCOMPARE(write_output(text, path, &problem),
             kept ? WriteOutcome::Unchanged : WriteOutcome::Written);
    QCOMPARE(contents(path), text);
    // The time must stay exactly when the outcome is Unchanged, so a rewrite reported as Unchanged
    // fails here as well.
    QCOMPARE(modified(path) == before, kept);
}

void TestAssets::manifestHeaderHoldsEachSingleRunText()
{
    const QString game = makeGame(QStringLiteral("single"));
    const Run run = convert(game, {"manifest", "-o", "assets.h", "assets.yaml"});
    // Compared before the status because a failed comparison ends the test: this way the report
    // shows the program's message and not just a number.
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);

    // Each array as a single run with --constants writes it, in the manifest's order
    // (sprites sorted by path), inside the guard.
    QByteArray expected = "#ifndef ASSETS_H\n#define ASSETS_H\n\n";
    // The names have to be given, as a single picture is otherwise called image, whatever its
    // file. Sorting by path puts coin before enemy before player-run.
    const QVector<QStringList> singles = {
        {"image", "--name", "coin", "sprites/coin.png"},
        {"image", "--name", "enemy", "sprites/enemy.png"},
        {"image", "--name", "player_run", "sprites/player-run.png"},
        {"set", "--size", "4x4", "--borders", "none", "--name", "tiles", "tiles.png"},
        {"map", "--tileset", "tiles.png", "--size", "4x4", "--borders", "none", "--name", "level",
         "level.png"},
    };
    for (int i = 0; i < singles.size(); ++i) {
        const Run single = convert(game, QStringList{"--constants"} + singles[i]);
        QCOMPARE(single.status, 0);
        // A blank line parts two arrays. The first needs none, since the guard's lines already end
        // with one.
        expected += (i > 0 ? "\n" : "") + single.out;
    }
    expected += "\n#endif /* ASSETS_H */\n";
    QCOMPARE(contents(game + "/assets.h"), expected);
    // The expected text comes from the program itself, so these checks pin parts of it to values
    // worked out by hand. The coin is 8 pixels wide, one byte a row, and has 9 rows: 9 bytes.
    QVERIFY(expected.contains("#define COIN_WIDTH 8\n#define COIN_HEIGHT 9\nstatic const "
                              "unsigned char coin[9] ="));
    // Three elements of 4 rows, each row 4 pixels wide and so padded to one byte, give
    // tiles[3][4].
    QVERIFY(expected.contains("#define TILES_WIDTH 4\n#define TILES_HEIGHT 4\n#define "
                              "TILES_COUNT 3\nstatic const unsigned char tiles[3][4] ="));
    // The cells are those passed to level in makeGame, found again as indices into the tileset.
    QVERIFY(expected.contains("#define LEVEL_WIDTH 3\n#define LEVEL_HEIGHT 2\nstatic const "
                              "unsigned char level[6] = { 0, 1, 2, 2, 1, 0 };\n"));
}

void TestAssets::outputIsTheSameWhateverThreadsAndFileOrder()
{
    // The same pictures created in two orders, so that their folders list them differently.
    QStringList names;
    // The names are built so that sorted order differs from the order of creation: s0-0, s0-10,
    // s0-15, s0-20 and s0-5 come together, though they are pictures 0, 10, 15, 20 and 5.
    for (int i = 0; i < 24; ++i)
        names << QStringLiteral("s%1-%2.png").arg(i % 5).arg(i);
    const QString first = dir.filePath(QStringLiteral("order1"));
    const QString second = dir.filePath(QStringLiteral("order2"));
    // The first folder is filled from picture 0 up and the second from picture 23 down. Each name
    // gets the same pixels in both, so only the order of creation differs.
    for (int i = 0; i < names.size(); ++i) {
        savePicture(sprite(5 + i, 40 - i, i), first + "/pictures/" + names[i]);
        const int j = names.size() - 1 - i;
        savePicture(sprite(5 + j, 40 - j, j), second + "/pictures/" + names[j]);
    }
    // At 60000 pixels this one takes far more work than the others, which have about 500 at most,
    // so with several threads the pictures are unlikely to finish in the order they start.
    savePicture(sprite(300, 200, 9), first + "/pictures/large.png");
    savePicture(sprite(300, 200, 9), second + "/pictures/large.png");
    const QByteArray manifest = "assets:\n  - file: pictures/*.png\n    variant: true\n";
    writeFile(first + "/assets.yaml", manifest);
    writeFile(second + "/assets.yaml", manifest);

    // The reference gets a folder of its own but the same file name as the later headers, because
    // the guard is made from that name and would differ otherwise.
    QVERIFY(QDir().mkpath(first + "/one"));
    Run run = convert(first, {"manifest", "-j", "1", "-o", "one/many.h", "assets.yaml"});
    QCOMPARE(run.status, 0);
    const QByteArray reference = contents(first + "/one/many.h");
    // 24 small pictures and the large one: without this count, a reference that lacks pictures
    // could still equal equally short outputs.
    QCOMPARE(reference.count("static const unsigned char"), names.size() + 1);
    // 32 threads are more than the 25 pictures, so some have nothing to do.
    for (const char* threads : {"2", "7", "32"}) {
        for (const QString& game : {first, second}) {
            run = convert(game, {"manifest", "-j", threads, "-o", "many.h", "assets.yaml"});
            QCOMPARE(run.status, 0);
            QCOMPARE(contents(game + "/many.h"), reference);
            // The folder per is not made beforehand, so the program has to create it on the first
            // of these runs.
            run = convert(game, {"manifest", "-j", threads, "--output-dir", "per", "assets.yaml"});
            QCOMPARE(run.status, 0);
        }
        // Reached after both folders are converted. The list comes from the first one, and a
        // header absent from the second reads as the marker text and fails the comparison.
        const QStringList headers = QDir(first + "/per").entryList(QDir::Files);
        QCOMPARE(headers.size(), names.size() + 1);
        for (const QString& header : headers)
            QCOMPARE(contents(second + "/per/" + header), contents(first + "/per/" + header));
    }
}

void TestAssets::severalPicturesAreNamedAfterTheirFiles()
{
    const QString game = makeGame(QStringLiteral("several"));
    // No names are given, so with more than one picture each array is called after its file.
    Run run = convert(game, {"image", "-o", "two.h", "sprites/enemy.png", "sprites/coin.png"});
    QCOMPARE(run.status, 0);
    const Run enemy = convert(game, {"image", "--name", "enemy", "sprites/enemy.png"});
    const Run coin = convert(game, {"image", "--name", "coin", "sprites/coin.png"});
    // The order of the command line, no constants unless asked for.
    QCOMPARE(contents(game + "/two.h"), "#ifndef TWO_H\n#define TWO_H\n\n" + enemy.out + "\n" +
                                            coin.out + "\n#endif /* TWO_H */\n");

    // A single picture without --name is called image, hence IMAGE_WIDTH. Apart from the constants
    // in front, the text must equal that of a run without the option.
    run = convert(game, {"image", "--constants", "sprites/coin.png"});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, "#define IMAGE_WIDTH 8\n#define IMAGE_HEIGHT 9\n" +
                          convert(game, {"image", "sprites/coin.png"}).out);

    // Two files of the same name in different folders.
    savePicture(sprite(4, 4, 0), game + "/other/coin.png");
    // Both files would define coin in one header. The run is refused, and the message names the
    // second file first, as the one that brought the clash.
    run = convert(game, {"image", "-o", "two.h", "sprites/coin.png", "other/coin.png"});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, QByteArray("bitloom-convert: other/coin.png: \"coin\" is also defined for "
                                 "sprites/coin.png\n"));
}

void TestAssets::headersCompileWithStrictC99_data()
{
    QTest::addColumn<QStringList>("output");
    QTest::addColumn<QStringList>("includes");

    QTest::newRow("one header") << QStringList{"-o", "gen/assets.h"} << QStringList{"assets.h"};
    QTest::newRow("one header per picture")
        << QStringList{"--output-dir", "gen"}
        << QStringList{"coin.h", "enemy.h", "player_run.h", "tiles.h", "level.h"};
}

void TestAssets::headersCompileWithStrictC99()
{
    QFETCH(QStringList, output);
    QFETCH(QStringList, includes);
    // The number of includes, 1 or 5, keeps the two rows in separate folders, so a header from one
    // cannot satisfy the other.
    const QString game = makeGame(QStringLiteral("compile%1").arg(includes.size()));
    QDir().mkpath(game + "/gen");
    const Run run = convert(game, QStringList{"manifest"} + output + QStringList{"assets.yaml"});
    QCOMPARE(run.status, 0);

    // Every header twice, as several files of a program may include them; the sizes
    // checked against the constants at compile time.
    QByteArray program;
    // The second round would redefine every array if a guard were missing or did not work.
    for (int twice = 0; twice < 2; ++twice)
        for (const QString& include : includes)
            program += "#include \"" + include.toUtf8() + "\"\n";
    // C99 has no static assertion, so a false condition gives an array of size -1, which does not
    // compile. For the enemy, 13 pixels wide, (13 + 7) / 8 = 2 bytes by 5 rows must equal sizeof
    // enemy, 10. An undefined constant counts as 0 in #if and so reaches #error. The sum in main
    // reads from all five arrays, so a missing one is an error too.
    program +=
        "typedef char player_size[sizeof player_run == PLAYER_RUN_HEIGHT * "
        "((PLAYER_RUN_WIDTH + 7) / 8) ? 1 : -1];\n"
        "typedef char enemy_size[sizeof enemy == ENEMY_HEIGHT * ((ENEMY_WIDTH + 7) / 8) "
        "? 1 : -1];\n"
        "typedef char tiles_size[sizeof tiles / sizeof tiles[0] == TILES_COUNT ? 1 : -1];\n"
        "typedef char level_size[sizeof level == LEVEL_WIDTH * LEVEL_HEIGHT ? 1 : -1];\n"
        "#if TILES_WIDTH != 4 || TILES_HEIGHT != 4 || COIN_HEIGHT != 9\n#error sizes\n#endif\n"
        "int main(void)\n{\n"
        "    return player_run[0] + enemy[0] + coin[0] + tiles[0][0] + level[0] > 4 * 255;\n"
        "}\n";
    writeFile(game + "/main.c", program);
    // The headers must compile without a warning, since -Werror turns each one into a failure. The
    // program is built but not run.
    const Run gcc = runProgram(
        QStringLiteral("gcc"), game,
        {"-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-Igen", "-o", "game", "main.c"});
    QVERIFY2(gcc.status == 0, gcc.err.constData());
}

void TestAssets::badManifestNamesFileAndLine_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QByteArray>("message");

    const QByteArray sprites = "assets:\n  - file: sprites/*.png\n";
    QTest::newRow("syntax") << QByteArray("assets:\n  - file: tiles.png\n    size: [4x4\n")
                            << QByteArray("assets.yaml:4:1: end of sequence flow not found");
    QTest::newRow("bad indentation") << QByteArray("assets:\n  - file: tiles.png\n   kind: set\n")
                                     << QByteArray("assets.yaml:3:4: end of sequence not found");
    // A comment alone leaves no document to point at, so the message has no line or column.
    QTest::newRow("empty") << QByteArray("# nothing yet\n")
                           << QByteArray("assets.yaml: expected a mapping with the key assets");
    QTest::newRow("unknown top key")
        << QByteArray("assets:\n  - file: tiles.png\noutput: x.h\n")
        << QByteArray("assets.yaml:3:1: unknown key \"output\": expected assets");
    QTest::newRow("unknown key")
        << QByteArray("assets:\n  - file: tiles.png\n    kind: set\n    sise: 4x4\n")
        << QByteArray("assets.yaml:4:5: unknown key \"sise\" for a set: expected file, kind, "
                      "size, borders, variant, name");
    QTest::newRow("key of another kind")
        << QByteArray("assets:\n  - file: level.png\n    kind: map\n    variant: true\n")
        << QByteArray("assets.yaml:4:5: unknown key \"variant\" for a map: expected file, kind, "
                      "tileset, size, borders, name");
    QTest::newRow("key of the whole run")
        << QByteArray("assets:\n  - file: tiles.png\n    output: tiles.h\n")
        << QByteArray("assets.yaml:3:5: unknown key \"output\" for an image");
    // An error in a value that was read as text is placed at its key, here column 5, whereas a
    // missing file is placed at the value.
    QTest::newRow("bad size")
        << QByteArray("assets:\n  - file: tiles.png\n    kind: set\n    size: 0x4\n")
        << QByteArray("assets.yaml:4:5: size \"0x4\": Element size must be at least 1.");
    QTest::newRow("bad layout")
        << QByteArray("assets:\n  - file: tiles.png\n    layout: columns\n")
        << QByteArray("assets.yaml:3:5: layout \"columns\": expected ml, variant, ml16, xbm or "
                      "pages");
    QTest::newRow("frames of a set")
        << QByteArray("assets:\n  - file: tiles.png\n    kind: set\n    size: 4x4\n"
                      "    frames: true\n")
        << QByteArray("assets.yaml:5:5: unknown key \"frames\" for a set");
    // Each key is valid by itself and only the pair is wrong, so the position is that of the
    // entry.
    QTest::newRow("variant and another layout")
        << QByteArray("assets:\n  - file: tiles.png\n    variant: true\n    layout: xbm\n")
        << QByteArray("assets.yaml:2:5: tiles.png: variant and layout xbm: one or the other");
    // YAML 1.1 reads yes as true, but here only the two words true and false count.
    QTest::newRow("flag not true or false")
        << QByteArray("assets:\n  - file: tiles.png\n    variant: yes\n")
        << QByteArray("assets.yaml:3:5: variant \"yes\": expected true or false");
    QTest::newRow("bad name")
        << QByteArray("assets:\n  - file: tiles.png\n    name: int\n")
        << QByteArray("assets.yaml:3:5: name \"int\": not a C identifier, or a C keyword");
    QTest::newRow("key twice")
        << QByteArray("assets:\n  - file: tiles.png\n    kind: set\n    kind: map\n")
        << QByteArray("assets.yaml:4:5: kind given twice");
    QTest::newRow("unknown kind")
        << QByteArray("assets:\n  - file: tiles.png\n    kind: sprite\n")
        << QByteArray("assets.yaml:3:11: kind \"sprite\": expected image, set, map, font, "
                      "tiles or tiled");
    QTest::newRow("list as value") << QByteArray("assets:\n  - file: [tiles.png, level.png]\n")
                                   << QByteArray("assets.yaml:2:5: file: expected a single value");
    QTest::newRow("entry without file") << QByteArray("assets:\n  - kind: set\n    size: 4x4\n")
                                        << QByteArray("assets.yaml:2:5: asset without file");
    QTest::newRow("missing file") << QByteArray(sprites + "  - file: tile.png\n")
                                  << QByteArray(
                                         "assets.yaml:3:11: tile.png: No such file or directory");
    QTest::newRow("pattern matching nothing")
        << QByteArray(sprites + "  - file: levels/*.png\n")
        << QByteArray("assets.yaml:3:11: levels/*.png: no file matches");
    QTest::newRow("map without tileset")
        << QByteArray("assets:\n  - file: level.png\n    kind: map\n    size: 4x4\n")
        << QByteArray("assets.yaml:2:5: level.png: a map needs tileset");
    QTest::newRow("map whose tileset is missing")
        << QByteArray("assets:\n  - file: level.png\n    kind: map\n    size: 4x4\n"
                      "    tileset: tile.png\n")
        << QByteArray("assets.yaml:5:14: tileset tile.png: No such file or directory");
    // The message gives both places: the entry that clashes and, in brackets, the earlier one that
    // took the name. The earlier one is a pattern, so the file it matched is named as well.
    QTest::newRow("name clash") << QByteArray(sprites + "  - file: coin.png\n")
                                << QByteArray(
                                       "assets.yaml:3:11: coin.png: \"coin\" is also defined for "
                                       "sprites/coin.png (assets.yaml:2:11)");
    QTest::newRow("name clash by a name key")
        << QByteArray(sprites + "  - file: tiles.png\n    name: enemy\n")
        << QByteArray("assets.yaml:3:11: tiles.png: \"enemy\" is also defined for "
                      "sprites/enemy.png (assets.yaml:2:11)");
    // Coin and coin are different names in C, but their constants are in upper case and both
    // become COIN_WIDTH.
    QTest::newRow("constants clash")
        << QByteArray(sprites + "  - file: Coin.png\n")
        << QByteArray("assets.yaml:3:11: Coin.png: \"COIN_WIDTH\" is also defined for "
                      "sprites/coin.png (assets.yaml:2:11)");
    QTest::newRow("not a picture")
        << QByteArray(sprites + "  - file: notes.txt\n")
        << QByteArray("assets.yaml:3:11: notes.txt: No image could be loaded.");
    // The picture is 12 pixels wide, so not one element of 40 fits and the set would be empty.
    QTest::newRow("set that cannot be cut")
        << QByteArray(sprites + "  - file: tiles.png\n    kind: set\n    size: 40x4\n")
        << QByteArray("assets.yaml:3:11: tiles.png: Empty set.");
}

void TestAssets::badManifestNamesFileAndLine()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, message);
    // All rows use the one folder, so every file that a check below reads is written again first.
    const QString game = makeGame(QStringLiteral("bad"));
    savePicture(sprite(3, 3, 4), game + "/Coin.png");
    savePicture(sprite(3, 3, 4), game + "/coin.png");
    writeFile(game + "/notes.txt", "not a picture\n");
    writeFile(game + "/assets.yaml", manifest);
    writeFile(game + "/out/assets.h", "previous\n");
    writeFile(game + "/out/assets.d", "previous: depfile\n");
    writeFile(game + "/per/coin.h", "previous\n");

    // Both forms of output are tried with a depfile, and each must leave all earlier files as they
    // were.
    for (const QStringList& output :
         {QStringList{"-o", "out/assets.h"}, QStringList{"--output-dir", "per"}}) {
        const Run run = convert(game, QStringList{"manifest"} + output +
                                          QStringList{"--depfile", "out/assets.d", "assets.yaml"});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        // The expected message may be only a beginning. The comparison runs just when that
        // beginning is wrong, and then fails and prints both texts.
        if (!run.err.startsWith("bitloom-convert: " + message))
            QCOMPARE(run.err, "bitloom-convert: " + message);
        // One line break means a single message, without follow-up errors from the same mistake.
        QCOMPARE(run.err.count('\n'), 1);
        QCOMPARE(contents(game + "/out/assets.h"), QByteArray("previous\n"));
        QCOMPARE(contents(game + "/out/assets.d"), QByteArray("previous: depfile\n"));
        // Neither a header of a picture that was converted before the error nor a temporary file
        // may be left in the folder.
        QCOMPARE(QDir(game + "/per").entryList(QDir::Files | QDir::Hidden), QStringList{"coin.h"});
        QCOMPARE(contents(game + "/per/coin.h"), QByteArray("previous\n"));
    }
}

void TestAssets::unmatchedCellsAcceptedOnRequest_data()
{
    QTest::addColumn<QByteArray>("entryKey");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");

    // Status 2 stands for a map that was written with cells that match no tile, status 0 for the
    // same result when it was accepted. A key set to false counts like no key.
    QTest::newRow("default") << QByteArray() << QStringList() << 2;
    QTest::newRow("manifest key") << QByteArray("    accept-unmatched: true\n") << QStringList()
                                  << 0;
    QTest::newRow("manifest key false")
        << QByteArray("    accept-unmatched: false\n") << QStringList() << 2;
    QTest::newRow("option") << QByteArray() << QStringList{"--accept-unmatched"} << 0;
}

void TestAssets::unmatchedCellsAcceptedOnRequest()
{
    QFETCH(QByteArray, entryKey);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    const QString game = makeGame(QStringLiteral("unmatched"));
    // Cells 1 and 4 (row 0 column 1, row 1 column 1) are fully dark: no tile.
    savePicture(level({0, -1, 2, 2, -1, 0}), game + "/level.png");
    // The map is the last entry of gameManifest, so a key added at the end of the text belongs to
    // it.
    writeFile(game + "/assets.yaml", gameManifest + entryKey);

    const Run run = convert(game, QStringList{"manifest", "-o", "assets.h"} + options +
                                      QStringList{"assets.yaml"});
    QCOMPARE(run.status, status);
    QCOMPARE(run.err, QByteArray("bitloom-convert: assets.yaml:8:11: level.png: Some tiles are "
                                 "missing.\n  row 0, column 1\n  row 1, column 1\n"));
    // Cells without a tile are written as 255 and the others keep their indices.
    QVERIFY(contents(game + "/assets.h").contains("level[6] = { 0, 255, 2, 2, 255, 0 };"));

    // The single map command takes the option too.
    const Run single = convert(
        game, QStringList{"map", "--tileset", "tiles.png", "--size", "4x4", "--borders", "none"} +
                  options + QStringList{"level.png"});
    // The key is in the manifest, which this command does not read, so only the option can turn 2
    // into 0 here.
    QCOMPARE(single.status, options.isEmpty() ? 2 : 0);
    QVERIFY(single.err.contains("Some tiles are missing.\n  row 0, column 1\n"));
}

void TestAssets::ninjaRebuildsOnlyWhatChanged()
{
    // The build file relies on three Ninja features. The depfile brings in the inputs that the
    // build line does not name; restat lets Ninja see that a command left its output alone and
    // skip what depends on it; and || makes the header exist before the first compilation without
    // by itself causing later ones, which follow from the dependencies gcc writes.
    const QString game = makeGame(QStringLiteral("ninja"));
    const QString program = QStringLiteral(BITLOOM_CONVERT_PATH);
    // The header is made from the manifest alone as far as Ninja is told; the depfile
    // tells it the rest. The object stands for whatever includes the header.
    writeFile(game + "/build.ninja",
              "rule assets\n"
              "  command = " +
                  buildWord(program) +
                  " manifest -o $out --depfile $out.d $in\n"
                  "  depfile = $out.d\n"
                  "  deps = gcc\n"
                  "  restat = 1\n"
                  "rule cc\n"
                  "  command = gcc -std=c99 -Wall -Wextra -pedantic -Werror -MMD -MF $out.d "
                  "-c -o $out $in\n"
                  "  depfile = $out.d\n"
                  "build assets.h: assets assets.yaml\n"
                  "build game.o: cc game.c || assets.h\n");
    writeFile(game + "/game.c", "#include \"assets.h\"\n"
                                "int level_cell(int i) { return level[i] + tiles[0][0] + "
                                "player_run[0] + enemy[0] + coin[0]; }\n");

    // With -v Ninja prints whole command lines, which ran searches to see what was started. A
    // failed build has its output printed, as the callers check only the status.
    const auto ninja = [&game] {
        const Run run = runProgram(QStringLiteral("ninja"), game, {"-v", "-j", "1"});
        if (run.status != 0)
            qWarning("%s%s", run.out.constData(), run.err.constData());
        return run;
    };
    const auto ran = [](const Run& run, const char* what) { return run.out.contains(what); };

    Run run = ninja();
    QCOMPARE(run.status, 0);
    QVERIFY(ran(run, " manifest -o assets.h") && ran(run, "-c -o game.o game.c"));
    const qint64 header = modified(game + "/assets.h");
    const qint64 object = modified(game + "/game.o");

    // Nothing has changed, so this would fail if the depfile named a file that is missing or is
    // newer than the header.
    run = ninja();
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains("no work to do"), run.out.constData());

    // A tileset saved again with the same pixels: converted again, the header left as it
    // was, and nothing that includes it rebuilt.
    savePicture(tiles(), game + "/tiles.png");
    // The tileset is now newer than the header, and Ninja knows of it only through the depfile.
    run = ninja();
    QCOMPARE(run.status, 0);
    QVERIFY(ran(run, " manifest -o assets.h"));
    QVERIFY2(!ran(run, "game.c"), run.out.constData());
    // Equal to the nanosecond, so neither file was written again, not even with the same bytes.
    QCOMPARE(modified(game + "/assets.h"), header);
    QCOMPARE(modified(game + "/game.o"), object);
    // The header is still older than the tileset. Ninja must remember that it was checked, or it
    // would run the converter on every build.
    run = ninja();
    QVERIFY2(run.out.contains("no work to do"), run.out.constData());

    // Two tiles swapped: the map's indices change, so does the header, and the object is
    // rebuilt.
    savePicture(tiles({1, 0, 2}), game + "/tiles.png");
    run = ninja();
    QCOMPARE(run.status, 0);
    QVERIFY(ran(run, " manifest -o assets.h") && ran(run, "-c -o game.o game.c"));
    // The level picture is untouched. Its cells 0, 1, 2, 2, 1, 0 are looked up in the new order,
    // so 0 and 1 change places.
    QVERIFY(modified(game + "/assets.h") > header);
    QVERIFY(contents(game + "/assets.h").contains("level[6] = { 1, 0, 2, 2, 0, 1 };"));

    // A new sprite in the folder of a pattern.
    savePicture(sprite(6, 6, 6), game + "/sprites/bonus.png");
    // No known file has changed, only the folder's own time. The depfile lists the folder of a
    // pattern, and that makes Ninja run the converter again. The new sprite of 6 x 6 pixels takes
    // 6 bytes.
    run = ninja();
    QCOMPARE(run.status, 0);
    QVERIFY(ran(run, " manifest -o assets.h") && ran(run, "-c -o game.o game.c"));
    QVERIFY(contents(game + "/assets.h").contains("bonus[6] ="));
}

void TestAssets::depfileNamesEveryInput()
{
    const QString game = makeGame(QStringLiteral("depfile"));
    QVERIFY(QDir().mkpath(game + "/gen"));
    // From the parent folder: every path is given from where the program runs.
    Run run = convert(dir.path(), {"manifest", "-o", "depfile/gen/assets.h", "--depfile",
                                   "depfile/gen/assets.d", "depfile/assets.yaml"});
    QCOMPARE(run.status, 0);
    // The order is the manifest, then each entry's files, with a pattern's folder before its
    // matches. tiles.png is both an entry and the tileset of the map, yet it is listed once.
    QCOMPARE(contents(game + "/gen/assets.d"), QByteArray("depfile/gen/assets.h: \\\n"
                                                          "  depfile/assets.yaml \\\n"
                                                          "  depfile/sprites \\\n"
                                                          "  depfile/sprites/coin.png \\\n"
                                                          "  depfile/sprites/enemy.png \\\n"
                                                          "  depfile/sprites/player-run.png \\\n"
                                                          "  depfile/tiles.png \\\n"
                                                          "  depfile/level.png\n"));

    // With one header for each picture, all of them are targets of a single rule, so a change in
    // either picture makes both again.
    run = convert(game, {"--constants", "--output-dir", "one", "--depfile", "one.d", "image",
                         "sprites/coin.png", "tiles.png"});
    QCOMPARE(run.status, 0);
    QCOMPARE(contents(game + "/one.d"),
             QByteArray("one/coin.h one/tiles.h: \\\n  sprites/coin.png \\\n  tiles.png\n"));
}

void TestAssets::depfileNamesATilesetThatIsNoEntry()
{
    // The map's tileset is read, so it is a dependency, though no entry converts it.
    const QString game = makeGame(QStringLiteral("tileset only"));
    // The blank in the new name also checks that a path found through the tileset key is escaped
    // like the others.
    QVERIFY(QFile::rename(game + "/tiles.png", game + "/map tiles.png"));
    writeFile(game + "/assets.yaml", "assets:\n"
                                     "  - file: level.png\n"
                                     "    kind: map\n"
                                     "    tileset: map tiles.png\n"
                                     "    size: 4x4\n"
                                     "    borders: none\n");
    const Run run =
        convert(game, {"manifest", "-o", "assets.h", "--depfile", "assets.d", "assets.yaml"});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // The tileset comes after the map that refers to it, as no earlier entry has listed it.
    QCOMPARE(contents(game + "/assets.d"), QByteArray("assets.h: \\\n"
                                                      "  assets.yaml \\\n"
                                                      "  level.png \\\n"
                                                      "  map\\ tiles.png\n"));
}

void TestAssets::buildToolsRunNothingFromFileNames_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QByteArray>("refusal"); // empty: the build works

    // If a shell or Make ever evaluated one of these names, the touch in it would create a file
    // called MARKER, which the test looks for. Names with an empty refusal must build; the last
    // two must be refused with the given text.
    const QList<QPair<QString, QByteArray>> names{
        {QStringLiteral("with blanks.png"), QByteArray()},
        {QStringLiteral("$(touch MARKER)$$.png"), QByteArray()},
        {QStringLiteral("#not a comment.png"), QByteArray()},
        {QStringLiteral("c:olon.png"), QByteArray()},
        {QStringLiteral("~tilde.png"), QByteArray()},
        {QStringLiteral("x;touch$${IFS}MARKER;.png"), QByteArray("';' cannot be named")},
        {QStringLiteral("`touch MARKER`.png"), QByteArray("'`' cannot be named")},
    };
    for (const QString& tool : {QStringLiteral("make"), QStringLiteral("ninja")})
        for (const auto& name : names)
            QTest::addRow("%s %s", qPrintable(tool), qPrintable(name.first))
                << tool << name.first << name.second;
}

void TestAssets::buildToolsRunNothingFromFileNames()
{
    QFETCH(QString, tool);
    QFETCH(QString, picture);
    QFETCH(QByteArray, refusal);
    // A folder with a blank, whatever the picture is named.
    const QString game =
        dir.filePath(QStringLiteral("names/%1 %2").arg(tool, QString::number(qHash(picture))));
    // The folder is named after the tool and a hash of the picture's name, so rows stay apart
    // while the name itself occurs only in the file name.
    savePicture(sprite(5, 4, 1), game + "/sprites/" + picture);
    // The pattern keeps the odd name out of the manifest, so the build tool can learn it only from
    // the depfile.
    writeFile(game + "/assets.yaml", "assets:\n  - file: sprites/*.png\n");
    // The program's path quoted, as a clone's path may hold anything.
    const QByteArray command = buildWord(QStringLiteral(BITLOOM_CONVERT_PATH)) +
                               " manifest -o assets.h --depfile assets.d assets.yaml";
    // The dash before include lets the first build go on while assets.d does not exist. Ninja
    // takes the same file through its depfile setting.
    if (tool == QLatin1String("make"))
        writeFile(game + "/Makefile",
                  "assets.h: assets.yaml\n\t" + command + "\n-include assets.d\n");
    else
        writeFile(game + "/build.ninja", "rule assets\n  command = " + command +
                                             "\n  depfile = assets.d\n  deps = gcc\n"
                                             "build assets.h: assets assets.yaml\n");
    const auto build = [&] { return runProgram(tool, game, {}); };
    // Neither call builds anything: make -q answers by its exit status, and ninja -n only prints
    // what it would do.
    const auto upToDate = [&] {
        if (tool == QLatin1String("make"))
            return runProgram(tool, game, {"-q"}).status == 0;
        return runProgram(tool, game, {"-n"}).out.contains("no work to do");
    };

    Run run = build();
    // The command runs in the game folder, so a touch would leave its file there. The sprites
    // folder is checked as well.
    QVERIFY(!QFile::exists(game + "/MARKER"));
    QVERIFY(!QFile::exists(game + "/sprites/MARKER"));
    if (!refusal.isEmpty()) {
        QVERIFY(run.status != 0);
        // Ninja passes on a failed command's messages on its standard output, Make on standard
        // error, so both are searched.
        QVERIFY2(run.err.contains(refusal) || run.out.contains(refusal), run.err.constData());
        QVERIFY(!QFile::exists(game + "/assets.h"));
        QVERIFY(!QFile::exists(game + "/assets.d"));
        return;
    }
    QVERIFY2(run.status == 0, run.err.constData());
    const QByteArray first = contents(game + "/assets.h");
    // A picture of 5 x 4 pixels takes one byte a row, 4 in all. The array's name is left out, as
    // it differs from row to row.
    QVERIFY(first.contains("[4] = "));
    QVERIFY(upToDate());

    // Another picture under the same name: the header is made again from it.
    savePicture(sprite(5, 4, 2), game + "/sprites/" + picture);
    // The tool notices the new picture only if it read the name in the depfile back as the real
    // file name, so this is the check of the escaping.
    QVERIFY(!upToDate());
    run = build();
    QVERIFY2(run.status == 0, run.err.constData());
    QVERIFY(contents(game + "/assets.h") != first);
    QVERIFY(upToDate());
    QVERIFY(!QFile::exists(game + "/MARKER"));
}

void TestAssets::manifestFolderAndBracketNamesAreNoPatterns()
{
    // The folder's name would be a pattern itself if it were matched together with the entry's
    // path.
    const QString game = dir.filePath(QStringLiteral("we[ir]d*"));
    savePicture(sprite(4, 3, 1), game + "/sprites/a.png");
    savePicture(sprite(5, 3, 2), game + "/sprites/b[1].png");
    savePicture(sprite(6, 3, 3), game + "/sprites/b1.png");
    writeFile(game + "/assets.yaml", "assets:\n"
                                     "  - file: sprites/[ab].png\n"
                                     "  - file: sprites/b[1].png\n");
    // Run from the parent folder, so the paths of the entries get the manifest's odd folder in
    // front.
    const Run run = convert(dir.path(), {"manifest", "we[ir]d*/assets.yaml"});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // Here [ab] is a pattern, as no file has that very name, and it finds a.png: 3 rows of one
    // byte.
    QVERIFY(run.out.contains("static const unsigned char a[3] ="));
    // A file called b[1].png exists, so the entry means that file, although as a pattern it would
    // match b1.png. The width tells them apart, 5 against 6. Each bracket becomes an underscore,
    // and _WIDTH adds a third.
    QVERIFY(run.out.contains("#define B_1__WIDTH 5\n"));
    QVERIFY(!run.out.contains("b1["));
}

void TestAssets::textsPastTheBoundAreRefusedUnread_data()
{
    // The files are sparse: past the bound by one byte (big.*) or at it (edge.h), all zeros.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // a pattern of standard error
    // The pattern runs to the end of standard error, so nothing may follow this one line.
    const QString larger = QStringLiteral(": is larger than 64 MB\n$");
    // In each row the output file is the third argument, and the test relies on that to check that
    // it was not written.
    QTest::newRow("manifest") << QStringList{"manifest", "-o", "out.h", "big.yaml"}
                              << "^bitloom-convert: big\\.yaml" + larger;
    // This device never ends and has no useful size to ask for, so the limit has to hold while
    // reading, not just by a look at the file's size.
    QTest::newRow("manifest /dev/zero") << QStringList{"manifest", "-o", "out.h", "/dev/zero"}
                                        << "^bitloom-convert: /dev/zero" + larger;
    QTest::newRow("declaration text")
        << QStringList{"decode", "-o", "out.png", "big.h"} << "^bitloom-convert: big\\.h" + larger;
    QTest::newRow("declaration /dev/zero") << QStringList{"decode", "-o", "out.png", "/dev/zero"}
                                           << "^bitloom-convert: /dev/zero" + larger;
    QTest::newRow("TMX map") << QStringList{"tiled", "-o", "out.h", "big.tmx"}
                             << "^bitloom-convert: big\\.tmx" + larger;
    QTest::newRow("JSON map") << QStringList{"tiled", "-o", "out.h", "big.json"}
                              << "^bitloom-convert: big\\.json" + larger;
    QTest::newRow("map /dev/zero") << QStringList{"tiled", "-o", "out.h", "/dev/zero"}
                                   << "^bitloom-convert: /dev/zero" + larger;
    // The map itself is small. The limit must hold for the file it refers to as well, which is
    // reported by its absolute path.
    QTest::newRow("a map's external tileset") << QStringList{"tiled", "-o", "out.h", "external.tmx"}
                                              << "^bitloom-convert: /.*/big\\.tsx" + larger;
    QTest::newRow("at the bound, read and parsed")
        << QStringList{"decode", "-o", "out.png", "edge.h"}
        << QStringLiteral("^bitloom-convert: edge\\.h:1:1: a declaration was expected\n$");
}

// A manifest, a declaration text and a Tiled map or tileset past 64 MB, or without end, are
// refused with exit status 1 after at most 64 MB and a byte are read, and nothing is written.
void TestAssets::textsPastTheBoundAreRefusedUnread()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // A folder for each row, so no output of an earlier row can be mistaken for this one's.
    QTemporaryDir work;
    // 64 * 1048576 = 67108864 bytes. The files named big get one byte more.
    const qint64 bound = qint64(64) << 20;
    for (const char* name : {"big.yaml", "big.h", "big.tmx", "big.json", "big.tsx", "edge.h"}) {
        QFile file(work.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Resizing an empty file sets its length without writing data, so on most file systems six
        // files of 64 MB take hardly any room.
        QVERIFY(file.resize(QByteArray(name).startsWith("big") ? bound + 1 : bound));
    }
    writeFile(work.filePath("external.tmx"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" "
              "orientation=\"orthogonal\" renderorder=\"right-down\" width=\"1\" "
              "height=\"1\" tilewidth=\"8\" tileheight=\"8\" infinite=\"0\">\n"
              " <tileset firstgid=\"1\" source=\"big.tsx\"/>\n <layer id=\"1\" "
              "name=\"ground\" width=\"1\" height=\"1\">\n  <data encoding=\"csv\">\n1\n"
              "</data>\n </layer>\n</map>\n");
    const Run run = convert(work.path(), arguments);
    // The message is checked before the status, so that a failure prints what the program said.
    QVERIFY2(QRegularExpression(message).match(QString::fromUtf8(run.err)).hasMatch(),
             run.err.constData());
    QCOMPARE(run.status, 1);
    QVERIFY(!QFile::exists(work.filePath(arguments.at(2))));
}

// A manifest of many entries writes each entry's array under its own name, in order.
void TestAssets::manifestOfManyEntriesKeepsEveryName()
{
    // Enough entries for a name that is lost, repeated or out of place to show up.
    const int count = 20000;
    QTemporaryDir work;
    QByteArray manifest = "assets:\n";
    // The picture is encoded once in memory and its bytes are written under every name, which
    // saves encoding it 20000 times.
    QByteArray png;
    {
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(sprite(8, 3, 1).save(&buffer, "PNG"));
    }
    QVERIFY(QDir(work.path()).mkpath("sprites"));
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "sprites/s" + QByteArray::number(i) + ".png";
        writeFile(work.filePath(QString::fromLatin1(name)), png);
        manifest += "  - file: " + name + "\n";
    }
    // The last entry again by a pattern that matches only it, under a name of its own.
    manifest += "  - file: sprites/s" + QByteArray::number(count - 1) + ".pn?\n    name: last\n";
    // The manifest ends with a pattern for s19999.png, so that one file is converted twice, and
    // only its name key keeps the two arrays from clashing.
    writeFile(work.filePath("assets.yaml"), manifest);
    const Run run = convert(work.path(), {"manifest", "-o", "assets.h", "assets.yaml"});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);

    // The first entry's whole text is compared with a single run. For the others the names are
    // enough, as all the pictures have the same pixels.
    const Run single =
        convert(work.path(), {"image", "--constants", "--name", "s0", "sprites/s0.png"});
    QCOMPARE(single.status, 0);
    const QByteArray header = contents(work.filePath("assets.h"));
    QVERIFY(header.startsWith("#ifndef ASSETS_H\n#define ASSETS_H\n\n" + single.out + "\n"));
    // A picture of 8 x 3 pixels takes 3 bytes, so this finds every array's declaration and
    // captures its name, in the order of the header.
    const QRegularExpression declared(QStringLiteral("unsigned char (\\w+)\\[3\\] ="));
    QStringList names;
    for (auto match = declared.globalMatch(QString::fromLatin1(header)); match.hasNext();)
        names << match.next().captured(1);
    // The count comes first because the loop below indexes names up to count - 1.
    QCOMPARE(names.size(), count + 1);
    for (int i = 0; i < count; ++i)
        QCOMPARE(names[i], QStringLiteral("s%1").arg(i));
    QCOMPARE(names.last(), QStringLiteral("last"));
}

// Makes a main without a GUI application, so the tests run without a display; QImage needs none.
// The class is declared in this source file, so the output of moc has to be included after it.
QTEST_GUILESS_MAIN(TestAssets)
#include "tst_assets.moc"
