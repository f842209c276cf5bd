/*
 * Checks that load_frames and read_frames return the right pictures, delays and outcomes for
 * animations, stills, numbered sequences and things that are no picture. Small pictures are drawn
 * as rows of '#' and '.', saved, loaded and turned back into rows for comparison. For animations
 * the files come from ImageMagick's convert, run as a separate process; the coalesce test also
 * takes its expected frames from convert and its delays from identify. Where these tools are not
 * installed, the tests that need them fail and are not skipped.
 */
#include "TestPictures.h"
#include "loading.h"
#include "pixels.h"
#include "qtpictures.h"
#include "read.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestFrames : public QObject
{
    Q_OBJECT

  private slots:
    void animatedGifGivesEveryFrame();
    void framesEqualImageMagicksCoalesce_data();
    void framesEqualImageMagicksCoalesce();
    void sequenceIsInNumberOrder();
    void stillPictureGivesOneFrame();
    void unreadableFileGivesNone();
    void noRegularFileGivesNoneAtOnce_data();
    void noRegularFileGivesNoneAtOnce();

  private:
    // One folder serves the whole run, so files made for one test or data row are still there for
    // the next.
    QTemporaryDir dir;
    // Runs ImageMagick's convert in dir; its output when it succeeds.
    QByteArray magick(const QStringList& arguments, bool* ran);
};

// The returned text is meant as the message of a failed check: either the reason given here or
// what convert printed. No shell is involved, so arguments such as "(" reach convert as they are.
QByteArray TestFrames::magick(const QStringList& arguments, bool* ran)
{
    *ran = false;
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        return "ImageMagick's convert is needed (scripts/install-deps.sh)";
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(convert, arguments);
    // Also false when the process could not be started. On return the QProcess destructor kills a
    // process that is still running.
    if (!process.waitForFinished(60000))
        return "convert did not finish";
    *ran = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput() + process.readAllStandardError();
}

// Three 5 x 3 frames made by ImageMagick into one animated GIF, as an editor would save
// them; every frame comes back with its own pixels, at most as many as asked for.
void TestFrames::animatedGifGivesEveryFrame()
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    QVERIFY2(!convert.isEmpty(), "ImageMagick's convert is needed (scripts/install-deps.sh)");
    // The black pixels move from frame to frame, so a frame that is missing, repeated or left
    // unmerged with the one before shows up as different rows.
    const QStringList frames[] = {
        {"#....", ".#...", "..#.."}, {"..#..", "...#.", "....#"}, {"#####", ".....", "#.#.#"}};
    QStringList arguments{QStringLiteral("-delay"), QStringLiteral("10")};
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QStringLiteral("frame%1.png").arg(i));
        QVERIFY(pictureFromRows(frames[i]).save(path));
        arguments << path;
    }
    const QString gif = dir.filePath(QStringLiteral("walk.gif"));
    // Optimizing lets a frame hold just the area that changed, so the loader has to rebuild whole
    // 5 x 3 pictures from parts.
    arguments << QStringLiteral("-layers") << QStringLiteral("optimize") << gif;
    QProcess process;
    // Merged so that readAll() below includes the error text in the failure message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(convert, arguments);
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAll().constData());

    // Starts at the opposite of the expected value, so a call that leaves the outcome unset is
    // caught. The other tests do the same.
    LoadOutcome outcome = LoadOutcome::Unreadable;
    const QVector<QImage> all = load_frames(gif, 1024, &outcome);
    QCOMPARE(int(outcome), int(LoadOutcome::Loaded));
    QCOMPARE(all.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(rowsOf(one_bit_plane(all[i])), frames[i]);

    // A limit of 2 on three frames gives the first two, and being cut short still counts as
    // Loaded.
    const QVector<QImage> two = load_frames(gif, 2, &outcome);
    QCOMPARE(int(outcome), int(LoadOutcome::Loaded));
    QCOMPARE(two.size(), 2);
    QCOMPARE(rowsOf(one_bit_plane(two[1])), frames[1]);
}

// Order matters within each list: a setting such as -delay, -dispose or -size applies to the
// pictures after it until it is given again. Each list ends with the same file name, so each row
// overwrites the GIF of the row before.
void TestFrames::framesEqualImageMagicksCoalesce_data()
{
    // ImageMagick's arguments that make anim.gif: frames placed with -page, each disposed
    // as -dispose asks, with its -delay (hundredths of a second).
    QTest::addColumn<QStringList>("made");
    const QString gif = QStringLiteral("anim.gif");
    // The delays 10, 25 and 0 must come back as 100, 250 and 0 milliseconds. The last frame is 3 x
    // 3 at +6+4 and so ends exactly at the corner of the 9 x 7 canvas.
    QTest::newRow("kept, partial frames") << QStringList{
        "-dispose", "none",  "-delay", "10",    "-size",     "9x7",      "xc:white", "-delay",
        "25",       "-page", "+2+1",   "-size", "3x2",       "xc:black", "-delay",   "0",
        "-page",    "+6+4",  "-size",  "3x3",   "xc:gray20", gif};
    QTest::newRow("restore to background") << QStringList{
        "-delay", "7",   "-dispose", "background", "-size", "9x7",   "xc:white", "-page",    "+2+1",
        "-size",  "3x2", "xc:black", "-page",      "+5+3",  "-size", "4x4",      "xc:black", gif};
    // The 7 x 2 block is undone before the third frame, which is white with row 5 black. The
    // fourth adds columns 3 and 4, and the fifth loses them again, keeps row 5 and gains the pixel
    // at 0,0.
    QTest::newRow("restore to previous")
        << QStringList{"-delay",   "10",       "-dispose", "none", "-size",    "9x7", "xc:white",
                       "-dispose", "previous", "-page",    "+1+1", "-size",    "7x2", "xc:black",
                       "-dispose", "none",     "-page",    "+0+5", "-size",    "9x1", "xc:black",
                       "-dispose", "previous", "-page",    "+3+0", "-size",    "2x7", "xc:black",
                       "-page",    "+0+0",     "-size",    "1x1",  "xc:black", gif};
    // The first frame covers columns 2 to 5 and rows 2 to 4 of the 9 x 7 canvas, so the loader
    // must size the picture by the canvas and not by the frame.
    QTest::newRow("first frame leaves the canvas uncovered") << QStringList{
        "-delay",     "20",    "-page",   "9x7+2+2", "-size", "4x3",      "xc:black", "-dispose",
        "background", "-page", "9x7+0+0", "-size",   "2x2",   "xc:white", gif};
    // An interlaced GIF stores its rows out of order, in four passes, so they have to be put back
    // in place.
    QTest::newRow("transparent pixels, interlaced") << QStringList{
        "-delay",     "5",     "-size", "9x7",   "gradient:white-black", "-size",    "9x7",
        "xc:none",    "-fill", "black", "-draw", "rectangle 1,1 5,3",    "-dispose", "background",
        "-interlace", "GIF",   gif};
    // The parentheses confine each drawing to a fresh copy. The second and third copies build on
    // the picture before, while the last starts from picture 0, so both rectangles must vanish and
    // leave the one pixel at 9,7.
    QTest::newRow("optimized by ImageMagick") << QStringList{"-delay",
                                                             "12",
                                                             "-size",
                                                             "10x8",
                                                             "xc:white",
                                                             "-fill",
                                                             "black",
                                                             "(",
                                                             "+clone",
                                                             "-draw",
                                                             "rectangle 1,1 3,3",
                                                             ")",
                                                             "(",
                                                             "+clone",
                                                             "-draw",
                                                             "rectangle 5,4 8,6",
                                                             ")",
                                                             "(",
                                                             "-clone",
                                                             "0",
                                                             "-draw",
                                                             "point 9,7",
                                                             ")",
                                                             "-layers",
                                                             "optimize",
                                                             gif};
}

// Every frame equals ImageMagick's -coalesce of it pixel for pixel: the same transparency,
// the same colour wherever a pixel is not transparent, and the delays in milliseconds.
void TestFrames::framesEqualImageMagicksCoalesce()
{
    QFETCH(QStringList, made);
    bool ran = false;
    QByteArray said = magick(made, &ran);
    QVERIFY2(ran, said.constData());
    const QString gif = dir.filePath(QStringLiteral("anim.gif"));
    // Clears the expected pictures of the previous row. After the row with five frames, for
    // instance, an old coalesced-3.png could otherwise pass for the result of a shorter animation.
    // Removing a file that is not there does no harm.
    for (int i = 0; i < 64; ++i)
        QFile::remove(dir.filePath(QStringLiteral("coalesced-%1.png").arg(i)));
    // PNG32 forces an alpha channel on each picture, and %d numbers the files from 0, matching the
    // index f below.
    said = magick({gif, "-coalesce", "PNG32:coalesced-%d.png"}, &ran);
    QVERIFY2(ran, said.constData());
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    QProcess process;
    process.start(identify, {QStringLiteral("-format"), QStringLiteral("%T "), gif});
    QVERIFY(process.waitForFinished(60000));
    // identify prints one delay for each frame with a space after it, such as "10 25 0 ". Without
    // trimming, the split would give a fourth, empty item and the frame count would not match.
    const QList<QByteArray> delays = process.readAllStandardOutput().trimmed().split(' ');

    LoadOutcome outcome = LoadOutcome::Unreadable;
    QVector<int> durations;
    const QVector<QImage> frames = load_frames(gif, 1024, &outcome, &durations);
    QCOMPARE(int(outcome), int(LoadOutcome::Loaded));
    // The sizes are checked before the loop because it indexes all three lists with f.
    QCOMPARE(frames.size(), delays.size());
    QCOMPARE(durations.size(), frames.size());
    for (int f = 0; f < frames.size(); ++f) {
        QCOMPARE(durations[f], delays[f].toInt() * 10);
        // Both pictures are brought to the same unpremultiplied format so that their pixel values
        // can be compared directly. An expected file that can't be read gives a null picture, and
        // the size check stops there.
        const QImage expected = QImage(dir.filePath(QStringLiteral("coalesced-%1.png").arg(f)))
                                    .convertToFormat(QImage::Format_ARGB32);
        const QImage frame = frames[f].convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(frame.size(), expected.size());
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb want = expected.pixel(x, y);
                const QRgb got = frame.pixel(x, y);
                // Names the frame, the position and both pixel values in hexadecimal, alpha first,
                // since one failing pixel ends the test.
                const QByteArray where = QByteArray("frame ") + QByteArray::number(f) + " at " +
                                         QByteArray::number(x) + "," + QByteArray::number(y) +
                                         ": " + QByteArray::number(got, 16) + " for " +
                                         QByteArray::number(want, 16);
                QVERIFY2(qAlpha(got) == qAlpha(want), where.constData());
                // The colour stored under a fully transparent pixel is never seen and may differ:
                // 0x00ffffff and 0x00000000 count as equal.
                if (qAlpha(want) != 0)
                    QVERIFY2((got & 0xffffff) == (want & 0xffffff), where.constData());
            }
    }
}

// A sequence walk-*.png is read in the order of its numbers, walk-2 before walk-10.
void TestFrames::sequenceIsInNumberOrder()
{
    // A folder of its own, so that the pattern meets just the files written here.
    QTemporaryDir folder;
    // Written out of order on purpose. Sorted as text the names would come as 1, 10, 2, 3, 33,
    // which the expected order below tells apart from 1, 2, 3, 10, 33.
    const int numbers[] = {10, 2, 1, 33, 3};
    for (int n : numbers) {
        // Frame n is n pixels wide in black, on a 40-pixel row.
        QStringList rows{QString(n, QLatin1Char('#')) + QString(40 - n, QLatin1Char('.'))};
        QVERIFY(pictureFromRows(rows).save(folder.filePath(QStringLiteral("walk-%1.png").arg(n))));
    }
    // Does not fit walk-*.png, so it must not turn up as a sixth frame.
    QVERIFY(pictureFromRows({"#"}).save(folder.filePath(QStringLiteral("run-1.png"))));
    QString problem;
    const QVector<QImage> frames =
        read_frames(folder.filePath(QStringLiteral("walk-*.png")), &problem);
    QCOMPARE(problem, QString());
    const int order[] = {1, 2, 3, 10, 33};
    QCOMPARE(frames.size(), 5);
    // The number of black pixels in the row is the frame's number, so counting them shows which
    // file was read.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rowsOf(one_bit_plane(frames[i])).front().count(QLatin1Char('#')), order[i]);

    // No match gives an empty list and a message. The text is compared in full, so rewording it
    // means changing it here too.
    QVERIFY(read_frames(folder.filePath(QStringLiteral("none-*.png")), &problem).isEmpty());
    QCOMPARE(problem, QStringLiteral("No file matches the pattern."));
}

// A still picture comes back as an animation of length one, with its pixels unchanged.
void TestFrames::stillPictureGivesOneFrame()
{
    const QString path = dir.filePath(QStringLiteral("still.png"));
    QVERIFY(pictureFromRows({"#.", ".#"}).save(path));
    LoadOutcome outcome = LoadOutcome::Unreadable;
    const QVector<QImage> frames = load_frames(path, 1024, &outcome);
    QCOMPARE(int(outcome), int(LoadOutcome::Loaded));
    QCOMPARE(frames.size(), 1);
    QCOMPARE(rowsOf(one_bit_plane(frames[0])), QStringList({"#.", ".#"}));
}

// The name ends in .gif but the content is plain text, so the extension alone must not make it
// count as a picture.
void TestFrames::unreadableFileGivesNone()
{
    const QString path = dir.filePath(QStringLiteral("text.gif"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    // Closed before loading, so that the text has left the buffer and is in the file.
    file.close();
    LoadOutcome outcome = LoadOutcome::Loaded;
    QVERIFY(load_frames(path, 1024, &outcome).isEmpty());
    QCOMPARE(int(outcome), int(LoadOutcome::Unreadable));
}

void TestFrames::noRegularFileGivesNoneAtOnce_data()
{
    QTest::addColumn<QString>("path"); // "fifo" for a FIFO that nothing writes to
    QTest::newRow("fifo") << "fifo";
    // Reading this device yields zero bytes without end, so a loader that read to the end would
    // never return.
    QTest::newRow("device") << "/dev/zero";
    QTest::newRow("folder") << "/";
}

// Frames are read from a regular file only: a FIFO is not waited on, a device not read
// without end.
void TestFrames::noRegularFileGivesNoneAtOnce()
{
    QFETCH(QString, path);
    // The word stands for a path that is known just at run time, inside the temporary folder; the
    // other rows are used as they are.
    if (path == QLatin1String("fifo")) {
        path = dir.filePath(QStringLiteral("waiting.gif"));
        // mkfifo fails when the name is taken, so an existing FIFO is used again. Opening one for
        // reading normally blocks until a writer comes, and none does here, so a loader that
        // opened it that way would hang the test.
        QVERIFY(QFileInfo::exists(path) ||
                ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    }
    LoadOutcome outcome = LoadOutcome::Loaded;
    QVERIFY(load_frames(path, 1024, &outcome).isEmpty());
    QCOMPARE(int(outcome), int(LoadOutcome::Unreadable));
}

// Runs without a GUI application, so no display is needed; QImage works without one.
QTEST_GUILESS_MAIN(TestFrames)
#include "tst_frames.moc"
