// What bitloom-convert's runs write, and never write: no output over an input or another
// output, nothing changed by a run that fails, links followed as the kernel would, no
// temporary file left behind by a run that is ended, and a standard output in non-blocking
// mode waited on. Run through the built program.
#include "bytes.h"
#include "qtoutput.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include "ProgramRun.h"

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

// Each test builds a folder of small pictures, manifests and old outputs inside one temporary
// directory, runs the converter there as a separate process, then judges it by its error text,
// exit status and the files it leaves. The table functions supply command lines and expected
// messages, and the test of the same name plays them row by row. Folder names mostly carry the
// row's tag, so what one row writes can't reach the next. Where nothing may change, a snapshot
// taken just before the run is compared with one taken after it. The signal and pipe tests start
// the process themselves, because they must step in while it runs.
extern char** environ;

namespace {

// The macro must expand to a string literal, since QStringLiteral takes nothing else.
const QString program = QStringLiteral(BITLOOM_CONVERT_PATH);

// Relative paths in the arguments, and in the messages expected back, count from dir.
Run convert(const QString& dir, const QStringList& arguments)
{
    return runProgram(program, dir, arguments);
}

// The same seed gives the same picture on each run, and a different one shifts the pattern: pixel
// (0, 1) is white with seed 1, as 4 % 5 is 4, but black with seed 2, as 5 % 5 is 0. Only the
// seed's remainder by 5 matters, and the diagonal is black whatever the seed.
QImage sprite(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           (x * 7 + y * 3 + seed) % 5 < 2 || x == y ? qRgb(0, 0, 0)
                                                                    : qRgb(255, 255, 255));
    return image;
}

// Four 4 x 4 tiles in a row, and a level of them.
QImage tiles()
{
    QImage image(16, 4, QImage::Format_RGB32);
    // A pixel comes out black where x * y is a multiple of 3. Columns 0, 3, 6, 9, 12 and 15 are
    // therefore wholly black, and the tile at x 12 to 15 looks like the one at x 0 to 3.
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 4; ++y)
            image.setPixel(x, y,
                           (x / 4 * 3 + x * y) % 3 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

void savePicture(const QImage& image, const QString& path)
{
    // QImage::save makes no folders, so the missing parents are made first. The file format
    // follows from the suffix of the path.
    QDir().mkpath(QFileInfo(path).path());
    // Ends the whole test program, since a missing picture would otherwise show up later as a
    // misleading error of the converter.
    if (!image.save(path))
        qFatal("cannot write the fixture %s", qPrintable(path));
}

QByteArray contents(const QString& path)
{
    // The marker keeps a file that can't be opened apart from an empty one when two snapshots are
    // compared.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Every file under dir with what it holds (a link: where it points), to show that a run
// changed nothing.
QMap<QString, QByteArray> snapshot(const QString& dir)
{
    QMap<QString, QByteArray> files;
    // Hidden brings in names that start with a dot, and System brings in links whose target is
    // missing, which Qt leaves out otherwise. Without them a stray file could escape the
    // comparison.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The link test must come first, because isDir() and reading both follow a link and would
        // record its target instead. Names, link targets and bytes are recorded, but not times or
        // modes, so a file rewritten with the same bytes counts as unchanged.
        files.insert(QDir(dir).relativeFilePath(path),
                     info.isSymLink() ? "-> " + QFile::encodeName(info.symLinkTarget())
                     : info.isDir()   ? QByteArray("(folder)")
                                      : contents(path));
    }
    return files;
}

// The temporary files of the program's naming under dir.
QStringList temporaries(const QString& dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Matches any process number and counter: coin.h.bitloom-123-0.tmp is found,
        // coin.h.1234.tmp is not.
        if (path.contains(QLatin1String(".bitloom-")) && path.endsWith(QLatin1String(".tmp")))
            found << path;
    }
    return found;
}

// The pattern takes in the three sprites of makeGame(), so a run with --output-dir per is expected
// to write per/coin.h, per/enemy.h and per/player.h. Rows below rely on those names.
const char manifest[] = "assets:\n"
                        "  - file: sprites/*.png\n"
                        "  - file: tiles.png\n"
                        "    kind: set\n"
                        "    size: 4x4\n"
                        "    borders: none\n";

} // namespace

// QtTest pairs a test with its table by name alone, so a slot and its _data twin must be renamed
// together.
class TestOutputs : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();

    void noOutputOverAnInputOrAnother_data();
    void noOutputOverAnInputOrAnother();
    void failedRunChangesNothing_data();
    void failedRunChangesNothing();
    void linksInStickyFoldersAsTheKernel_data();
    void linksInStickyFoldersAsTheKernel();
    void danglingLinkIsWrittenThrough_data();
    void danglingLinkIsWrittenThrough();
    void endedRunLeavesNoTemporary_data();
    void endedRunLeavesNoTemporary();
    void staleTemporariesAreRemoved();
    void nonBlockingStandardOutputIsWaitedOn_data();
    void nonBlockingStandardOutputIsWaitedOn();

  private:
    // A fresh folder with three sprites, a tileset and a manifest of them, and old outputs.
    QString makeGame(const QString& name);

    // Shared by all tests and deleted with everything in it when the test object goes, so each
    // test must pick a folder name of its own.
    QTemporaryDir dir;
};

void TestOutputs::initTestCase()
{
    // QtTest runs this slot first and skips the tests if it fails, so a missing program gives one
    // clear failure.
    QVERIFY(dir.isValid());
    QVERIFY(QFile::exists(program));
}

// The name must be new for each call: files already in the folder are overwritten or kept, never
// cleared away.
QString TestOutputs::makeGame(const QString& name)
{
    const QString game = dir.filePath(name);
    savePicture(sprite(8, 9, 1), game + "/sprites/coin.png");
    savePicture(sprite(13, 5, 2), game + "/sprites/enemy.png");
    savePicture(sprite(16, 16, 3), game + "/sprites/player.png");
    savePicture(tiles(), game + "/tiles.png");
    // The first 8 of the 16 columns, so both tiles of the level are found in the tileset.
    savePicture(tiles().copy(0, 0, 8, 4), game + "/level.png");
    writeFile(game + "/assets.yaml", manifest);
    writeFile(game + "/coin.h", manifest); // a manifest, named as a header of it is
    writeFile(game + "/out.h", "previous header\n");
    writeFile(game + "/out.d", "previous: depfile\n");
    // There is no old per/player.h, because one row of the failing runs makes a folder of that
    // name. The two headers here show whether such a run touched its other outputs.
    writeFile(game + "/per/coin.h", "previous coin\n");
    writeFile(game + "/per/enemy.h", "previous enemy\n");
    return game;
}

void TestOutputs::noOutputOverAnInputOrAnother_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // Both endings follow the path as the program spells it, so a row that names ./new.h expects
    // ./new.h back.
    const QString input = QStringLiteral(": is also an input; not overwritten");
    const QString twice = QStringLiteral(": named for two outputs");
    QTest::newRow("depfile over the manifest")
        << QStringList{"manifest", "-o", "out.h", "--depfile", "assets.yaml", "assets.yaml"}
        << "assets.yaml" + input;
    QTest::newRow("depfile over a picture")
        << QStringList{"manifest", "-o", "out.h", "--depfile", "sprites/coin.png", "assets.yaml"}
        << "sprites/coin.png" + input;
    QTest::newRow("depfile over a tileset")
        << QStringList{"image", "-o", "out.h", "--depfile", "tiles.png", "tiles.png"}
        << "tiles.png" + input;
    QTest::newRow("depfile over -o")
        << QStringList{"manifest", "-o", "out.h", "--depfile", "out.h", "assets.yaml"}
        << "out.h" + twice;
    // Another spelling of an existing file, so comparing the arguments as text would miss the
    // clash.
    QTest::newRow("depfile over -o by another path")
        << QStringList{"manifest", "-o", "out.h", "--depfile", "per/../out.h", "assets.yaml"}
        << "per/../out.h" + twice;
    // Here new.h does not exist yet, so the clash can't be found by looking up the file on disk.
    QTest::newRow("depfile over a new -o")
        << QStringList{"manifest", "-o", "new.h", "--depfile", "./new.h", "assets.yaml"}
        << "./new.h" + twice;
    // The clashing header is not on the command line: its name comes from sprites/coin.png and the
    // output folder.
    QTest::newRow("depfile over a header of the folder")
        << QStringList{"manifest", "--output-dir", "per", "--depfile", "per/coin.h", "assets.yaml"}
        << "per/coin.h" + twice;
    // The manifest is itself called coin.h, and the header for sprites/coin.png would land on it.
    QTest::newRow("a header of the folder over the manifest")
        << QStringList{"manifest", "--output-dir", ".", "coin.h"} << "./coin.h" + input;
    QTest::newRow("tiled map over -o")
        << QStringList{"map",  "--tileset", "tiles.png", "--size", "4x4",   "--borders",
                       "none", "--tiled",   "out.h",     "-o",     "out.h", "level.png"}
        << "out.h" + twice;
    QTest::newRow("tiled map over the level")
        << QStringList{"map",  "--tileset", "tiles.png", "--size", "4x4",   "--borders",
                       "none", "--tiled",   "level.png", "-o",     "new.h", "level.png"}
        << "level.png" + input;
    QTest::newRow("tileset-out over the level")
        << QStringList{"tiles",     "--size", "4x4",   "--tileset-out",
                       "level.png", "-o",     "new.h", "level.png"}
        << "level.png" + input;
    QTest::newRow("tileset-out over -o") << QStringList{"tiles", "--size", "4x4",   "--tileset-out",
                                                        "out.h", "-o",     "out.h", "level.png"}
                                         << "out.h" + twice;
    // A Tiled map brings a tileset file of its own, named after the picture and placed beside the
    // map. For made.tsx and x.tmx that is ./made.tsx, the very file --tileset-out asks for.
    QTest::newRow("tileset-out's map over its tileset")
        << QStringList{"tiles",   "--size", "4x4", "--tileset-out", "made.tsx",
                       "--tiled", "x.tmx",  "-o",  "new.h",         "level.png"}
        << "./made.tsx" + twice;
}

void TestOutputs::noOutputOverAnInputOrAnother()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QString game = makeGame(QStringLiteral("clash ") + QTest::currentDataTag());
    const QMap<QString, QByteArray> before = snapshot(game);
    const Run run = convert(game, arguments);
    // The error text is compared before the status, so a failure shows what the program said and
    // not just a number.
    QCOMPARE(run.err, "bitloom-convert: " + message.toUtf8() + '\n');
    QCOMPARE(run.status, 1);
    QCOMPARE(snapshot(game), before);
}

void TestOutputs::failedRunChangesNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder"); // made where an output would go
    QTest::addColumn<QString>("message");

    // The other two headers and the depfile could be written, yet they must keep their old text
    // because per/player.h can't be.
    QTest::newRow("a header of the folder is a folder")
        << QStringList{"manifest", "--output-dir", "per", "--depfile", "out.d", "assets.yaml"}
        << "per/player.h"
        << "per/player.h: Is a directory";
    QTest::newRow("the depfile is a folder")
        << QStringList{"manifest", "-o", "out.h", "--depfile", "deps", "assets.yaml"} << "deps"
        << "deps: Is a directory";
    // The missing folder is an error; the program is not expected to make it.
    QTest::newRow("the depfile's folder is missing")
        << QStringList{"manifest", "-o", "out.h", "--depfile", "none/out.d", "assets.yaml"}
        << QString() << "none/out.d: No such file or directory";
    // The blocked file is the map's derived tileset, made.tsx from made.png, and not a path given
    // in the arguments.
    QTest::newRow("the map's tileset is a folder")
        << QStringList{"tiles",   "--size",    "4x4", "--tileset-out", "made.png",
                       "--tiled", "level.tmx", "-o",  "out.h",         "level.png"}
        << "made.tsx"
        << "./made.tsx: Is a directory";
    QTest::newRow("the map's folder is missing")
        << QStringList{"map",  "--tileset", "tiles.png",      "--size", "4x4",   "--borders",
                       "none", "--tiled",   "none/level.tmx", "-o",     "out.h", "level.png"}
        << QString() << "none/tiles.tsx: No such file or directory";
}

void TestOutputs::failedRunChangesNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    const QString game = makeGame(QStringLiteral("failed ") + QTest::currentDataTag());
    // Made before the snapshot, so the blocking folder is part of the expected state.
    if (!folder.isEmpty())
        QVERIFY(QDir(game).mkpath(folder));
    const QMap<QString, QByteArray> before = snapshot(game);
    const Run run = convert(game, arguments);
    QCOMPARE(run.err, "bitloom-convert: " + message.toUtf8() + '\n');
    QCOMPARE(run.status, 1);
    // Every output as it was, and no temporary file left.
    QCOMPARE(snapshot(game), before);
}

// Linux, with its link protection on, follows a link in a sticky, world-writable folder only if
// the link belongs to the user following it or to the folder's owner. Of these rows only the
// second breaks that: the link's owner is neither. The last has the same owners but no sticky bit,
// so the rule does not apply.
void TestOutputs::linksInStickyFoldersAsTheKernel_data()
{
    QTest::addColumn<uint>("folderOwner");
    QTest::addColumn<uint>("linkOwner");
    QTest::addColumn<bool>("sticky");
    QTest::addColumn<bool>("followed");

    const uint me = ::geteuid();
    const uint other = 65534; // nobody
    QTest::newRow("my link in my sticky folder") << me << me << true << true;
    QTest::newRow("another's link in my sticky folder") << me << other << true << false;
    QTest::newRow("the owner's link in its sticky folder") << other << other << true << true;
    QTest::newRow("my link in another's sticky folder") << other << me << true << true;
    QTest::newRow("another's link in a folder open to all") << me << other << false << true;
}

void TestOutputs::linksInStickyFoldersAsTheKernel()
{
    QFETCH(uint, folderOwner);
    QFETCH(uint, linkOwner);
    QFETCH(bool, sticky);
    QFETCH(bool, followed);
    // Without root only the first row runs, as its folder and link both belong to the current
    // user.
    if (::geteuid() != 0 && (folderOwner != ::geteuid() || linkOwner != ::geteuid()))
        QSKIP("only root can give a link or a folder to another user");
    const QString game = makeGame(QStringLiteral("sticky ") + QTest::currentDataTag());
    const QString shared = game + "/shared";
    QVERIFY(QDir().mkpath(shared));
    const QByteArray folder = QFile::encodeName(shared);
    // Set by chmod, because the mode of a newly made folder is cut down by the umask. The leading
    // 01 is the sticky bit.
    QVERIFY(::chmod(folder.constData(), sticky ? 01777 : 0777) == 0);
    // A group of -1 leaves the group as it is.
    QVERIFY(::chown(folder.constData(), folderOwner, gid_t(-1)) == 0);
    // A file only its owner may read, and a link to it.
    const QString secret = game + "/secret";
    writeFile(secret, "secret\n");
    QVERIFY(::chmod(QFile::encodeName(secret).constData(), 0600) == 0);
    const QByteArray link = QFile::encodeName(shared + "/out.h");
    QVERIFY(::symlink(QFile::encodeName(secret).constData(), link.constData()) == 0);
    // lchown changes the link itself, where chown would follow it and give away the secret file
    // instead.
    QVERIFY(::lchown(link.constData(), linkOwner, gid_t(-1)) == 0);

    // The main output and the depfile are both tried, since each must obey the rule.
    for (const QStringList& arguments :
         {QStringList{"image", "-o", "shared/out.h", "sprites/coin.png"},
          QStringList{"manifest", "-o", "out.h", "--depfile", "shared/out.h", "assets.yaml"}}) {
        // A followed link lets the first run overwrite the file, so it is reset before the second.
        writeFile(secret, "secret\n");
        const Run run = convert(game, arguments);
        // Holds in both cases: a run that follows the link writes to its target and does not put a
        // plain file in its place.
        QVERIFY(QFileInfo(shared + "/out.h").isSymLink());
        if (followed) {
            QCOMPARE(run.err, QByteArray());
            QCOMPARE(run.status, 0);
            QVERIFY(contents(secret) != "secret\n");
        } else {
            QCOMPARE(run.err, QStringLiteral("bitloom-convert: shared/out.h: a symbolic link of "
                                             "another user (uid %1) in the sticky, "
                                             "world-writable folder %2; not followed\n")
                                  .arg(linkOwner)
                                  .arg(QStringLiteral("shared"))
                                  .toUtf8());
            QCOMPARE(run.status, 1);
            QCOMPARE(contents(secret), QByteArray("secret\n"));
        }
    }
}

void TestOutputs::danglingLinkIsWrittenThrough_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("link");

    QTest::newRow("-o on the PNG road")
        << QStringList{"image", "-o", "link.h", "sprites/coin.png"} << "link.h";
    QTest::newRow("-o of a manifest")
        << QStringList{"manifest", "-o", "link.h", "assets.yaml"} << "link.h";
    QTest::newRow("depfile") << QStringList{"manifest",  "-o",     "out.h",
                                            "--depfile", "link.h", "assets.yaml"}
                             << "link.h";
}

void TestOutputs::danglingLinkIsWrittenThrough()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, link);
    const QString game = makeGame(QStringLiteral("dangling ") + QTest::currentDataTag());
    QVERIFY(QDir(game).mkpath("gen"));
    // The target is stored as given and resolves from the link's own folder. That folder has gen
    // but no gen/made.h, so the link dangles.
    QVERIFY(QFile::link(QStringLiteral("gen/made.h"), game + '/' + link));
    const Run run = convert(game, arguments);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QVERIFY(QFileInfo(game + '/' + link).isSymLink());
    QVERIFY(QFileInfo(game + "/gen/made.h").isFile());
    // A low bound that only rules out an empty or barely begun file.
    QVERIFY(contents(game + "/gen/made.h").size() > 10);
    // Searches the link's folder and gen alike, as a temporary could be left beside either.
    QVERIFY(temporaries(game).isEmpty());
}

void TestOutputs::endedRunLeavesNoTemporary_data()
{
    QTest::addColumn<int>("signal");
    // These three can be caught, so the program has a chance to clean up; SIGKILL would give it
    // none.
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestOutputs::endedRunLeavesNoTemporary()
{
    QFETCH(int, signal);
    // Many headers, so that the run is stopped while it writes them.
    const QString game = dir.filePath(QStringLiteral("ended ") + QTest::currentDataTag());
    savePicture(sprite(96, 96, 1), game + "/sprites/s0.png");
    // With s0 this makes 600 sprites, so the first header is far from the last when the run is
    // stopped.
    for (int i = 1; i < 600; ++i)
        QVERIFY(QFile::copy(game + "/sprites/s0.png",
                            game + QStringLiteral("/sprites/s%1.png").arg(i)));
    writeFile(game + "/assets.yaml", "assets:\n  - file: sprites/*.png\n");
    QVERIFY(QDir(game).mkpath("per"));

    // The watch must be in place before the program starts, or the first file could appear unseen
    // and the read below would wait for a later one.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(game + "/per").constData(), IN_CREATE) >=
            0);
    QProcess process;
    process.setWorkingDirectory(game);
    process.start(program, {"manifest", "--output-dir", "per", "-j", "1", "assets.yaml"});
    QVERIFY(process.waitForStarted());
    const pid_t pid = pid_t(process.processId());

    // Stopped as soon as its first file appears in the folder: a temporary.
    std::vector<char> events(4096);
    // Blocks until something is created in per. The buffer has ample room for one event with the
    // longest file name.
    QVERIFY(::read(watch, events.data(), events.size()) > 0);
    // SIGSTOP can't be caught or put off by the program, so its files stay as they are while they
    // are looked at.
    QVERIFY(::kill(pid, SIGSTOP) == 0);
    ::close(watch);
    // Without a temporary on disk at this moment, the final check would pass without proving
    // anything.
    QVERIFY2(!temporaries(game + "/per").isEmpty(), "stopped too late");

    // Sent while the process is stopped, so the signal is already pending when SIGCONT wakes it
    // and the run can't simply go on to its end.
    QVERIFY(::kill(pid, signal) == 0);
    QVERIFY(::kill(pid, SIGCONT) == 0);
    QVERIFY(process.waitForFinished(60000));
    // Qt reports death by a signal as CrashExit. The program must therefore clean up and still die
    // of the signal, not exit with a status of its own.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(temporaries(game), QStringList());
}

void TestOutputs::staleTemporariesAreRemoved()
{
    const QString game = makeGame(QStringLiteral("stale"));
    // A process that is gone by now.
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    QVERIFY(gone.waitForFinished());
    // Qt gives 0 once no process is running. The number then used is 999999999, above the largest
    // process number Linux hands out.
    const qint64 dead = gone.processId() > 0 ? gone.processId() : 0;
    // Signal 0 sends nothing and only asks whether the process exists.
    QVERIFY(dead == 0 || ::kill(pid_t(dead), 0) != 0);
    // The test's own number, which is sure to stay alive through both runs.
    const qint64 alive = QCoreApplication::applicationPid();
    const QString deadPid = QString::number(dead > 0 ? dead : 999999999);

    // Each file, and whether it stays.
    const QString now = QString::number(alive);
    // Its process is alive, so only its age can be the reason for removing it.
    const QString old = "per/coin.h.bitloom-" + now + "-2.tmp"; // two days old
    const QList<QPair<QString, bool>> files{
        {"per/coin.h.bitloom-" + deadPid + "-0.tmp", false}, // its run is gone
        {"per/coin.h.bitloom-" + now + "-1.tmp", true},      // its run goes on
        {old, false},
        {"per/other.h.bitloom-" + deadPid + "-0.tmp", true}, // beside no output of the run
        {"per/coin.h.1234.tmp", true},                       // not of this naming
        {"per/coin.h.bitloom-x-0.tmp", true},
    };
    for (const auto& file : files)
        writeFile(game + '/' + file.first, "left\n");
    struct utimbuf times
    {
    };
    // 2 * 24 * 3600 is 172800 seconds before now, set as both access and modification time.
    times.actime = times.modtime = ::time(nullptr) - 2 * 24 * 3600;
    QVERIFY(::utime(QFile::encodeName(game + '/' + old).constData(), &times) == 0);

    for (const QStringList& arguments :
         {QStringList{"image", "-o", "per/coin.h", "sprites/coin.png"},
          QStringList{"manifest", "--output-dir", "per", "assets.yaml"}}) {
        const Run run = convert(game, arguments);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        // Checked after each run, so the second must also leave alone what the first one kept.
        for (const auto& file : files)
            QVERIFY2(QFile::exists(game + '/' + file.first) == file.second, qPrintable(file.first));
        // Puts the old text back, so the second run too starts from an existing output.
        writeFile(game + "/per/coin.h", "previous coin\n");
    }
}

void TestOutputs::nonBlockingStandardOutputIsWaitedOn_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A text of some 600 KB, ten times what a pipe holds.
    QTest::newRow("PNG road") << QStringList{"image", "big.png"};
    QTest::newRow("general road") << QStringList{"image", "--invert", "big.bmp"};
    QTest::newRow("manifest") << QStringList{"manifest", "big.yaml"};
}

void TestOutputs::nonBlockingStandardOutputIsWaitedOn()
{
    QFETCH(QStringList, arguments);
    const QString game = dir.filePath(QStringLiteral("nonblocking"));
    // The three rows share this folder, and the large pictures are made just once. None of the
    // runs names an output file, so they don't disturb each other.
    if (!QFile::exists(game + "/big.png")) {
        savePicture(sprite(1024, 1024, 5), game + "/big.png");
        savePicture(sprite(1024, 1024, 5), game + "/big.bmp");
        writeFile(game + "/big.yaml", "assets:\n  - file: big.png\n");
    }
    // An ordinary run gives the text that the non-blocking one must match byte for byte.
    const Run blocking = convert(game, arguments);
    QCOMPARE(blocking.status, 0);
    // If the text fitted into the pipe, the writer would never find it full and the test would
    // show nothing.
    QVERIFY(blocking.out.size() > 500000);

    // Standard output a pipe in non-blocking mode, read only once it is full.
    int ends[2];
    // Close-on-exec keeps the two original ends out of the child. The copy that dup2 makes as its
    // standard output does not carry that flag and stays open.
    QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
    // The mode belongs to the open pipe end, not to the descriptor, so the child's copy shares it.
    // The reading end is separate and still blocks.
    QVERIFY(::fcntl(ends[1], F_SETFL, O_NONBLOCK) == 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    const QByteArray folder = QFile::encodeName(game);
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument));
    // The pointers lead into the strings of words, so that vector must be complete before this and
    // left alone until the spawn.
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray here = QFile::encodeName(QDir::currentPath());
    // The child inherits the current folder, so the test steps into the game's folder for the
    // spawn and back at once. The program's path must be absolute to survive this.
    QVERIFY(::chdir(folder.constData()) == 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    QVERIFY(::chdir(here.constData()) == 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    // Checked only after the folder is restored and the writing end closed, so a failed spawn does
    // not upset later tests.
    QCOMPARE(spawned, 0);
    // Half a second for the child to fill the pipe and meet a write that would block.
    QTest::qSleep(500);
    QByteArray out;
    char buffer[65536];
    // A read gives 0 only when no writing end is left open, which is why the test closed its own
    // first. The loop then ends when the child's standard output closes.
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
        // A read interrupted by a signal has lost nothing and is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        QVERIFY(n > 0);
        out.append(buffer, int(n));
    }
    ::close(ends[0]);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    // The sizes come first, so a cut-off text shows as two numbers. The bytes are then compared
    // without printing hundreds of kilobytes.
    QCOMPARE(out.size(), blocking.out.size());
    QVERIFY(out == blocking.out);
}

// Runs without a display, which QImage does not need. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOutputs)
#include "tst_outputs.moc"
