#include "TestPictures.h"
#include "loading.h"
#include "pixels.h"
#include "qtpictures.h"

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
    void stillPictureGivesOneFrame();
    void unreadableFileGivesNone();
    void noRegularFileGivesNoneAtOnce_data();
    void noRegularFileGivesNoneAtOnce();

  private:
    QTemporaryDir dir;
};

// Three 5 x 3 frames made by ImageMagick into one animated GIF, as an editor would save
// them; every frame comes back with its own pixels, at most as many as asked for.
void TestFrames::animatedGifGivesEveryFrame()
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    QVERIFY2(!convert.isEmpty(), "ImageMagick's convert is needed (scripts/install-deps.sh)");
    const QStringList frames[] = {
        {"#....", ".#...", "..#.."}, {"..#..", "...#.", "....#"}, {"#####", ".....", "#.#.#"}};
    QStringList arguments{QStringLiteral("-delay"), QStringLiteral("10")};
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QStringLiteral("frame%1.png").arg(i));
        QVERIFY(pictureFromRows(frames[i]).save(path));
        arguments << path;
    }
    const QString gif = dir.filePath(QStringLiteral("walk.gif"));
    arguments << QStringLiteral("-layers") << QStringLiteral("optimize") << gif;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(convert, arguments);
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAll().constData());

    LoadOutcome outcome = LoadOutcome::Unreadable;
    const QVector<QImage> all = load_frames(gif, 1024, &outcome);
    QCOMPARE(int(outcome), int(LoadOutcome::Loaded));
    QCOMPARE(all.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(rowsOf(one_bit_plane(all[i])), frames[i]);

    const QVector<QImage> two = load_frames(gif, 2, &outcome);
    QCOMPARE(int(outcome), int(LoadOutcome::Loaded));
    QCOMPARE(two.size(), 2);
    QCOMPARE(rowsOf(one_bit_plane(two[1])), frames[1]);
}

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

void TestFrames::unreadableFileGivesNone()
{
    const QString path = dir.filePath(QStringLiteral("text.gif"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    LoadOutcome outcome = LoadOutcome::Loaded;
    QVERIFY(load_frames(path, 1024, &outcome).isEmpty());
    QCOMPARE(int(outcome), int(LoadOutcome::Unreadable));
}

void TestFrames::noRegularFileGivesNoneAtOnce_data()
{
    QTest::addColumn<QString>("path"); // "fifo" for a FIFO that nothing writes to
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("device") << "/dev/zero";
    QTest::newRow("folder") << "/";
}

// Frames are read from a regular file only: a FIFO is not waited on, a device not read
// without end.
void TestFrames::noRegularFileGivesNoneAtOnce()
{
    QFETCH(QString, path);
    if (path == QLatin1String("fifo")) {
        path = dir.filePath(QStringLiteral("waiting.gif"));
        QVERIFY(QFileInfo::exists(path) ||
                ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    }
    LoadOutcome outcome = LoadOutcome::Loaded;
    QVERIFY(load_frames(path, 1024, &outcome).isEmpty());
    QCOMPARE(int(outcome), int(LoadOutcome::Unreadable));
}

QTEST_GUILESS_MAIN(TestFrames)
#include "tst_frames.moc"
