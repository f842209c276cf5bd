// Broken, hostile and huge files dropped on every page: each ends in a correct entry or a
// clear error on that page's drop area, never a crash or a runaway decode.
#include "WindowDriver.h"
#include "bytes.h"
#include "loading.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString noImage = QStringLiteral("No image could be loaded.");

QString errorStyle()
{
    return QStringLiteral("DropArea { background: #892223; }");
}

// A small real PNG whose header claims width x height, with a correct checksum, so that
// only the size gives it away.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QImage image(4, 4, QImage::Format_Mono);
    image.fill(0);
    QByteArray bytes = qtPng(image);
    // Signature (8), chunk length (4), "IHDR" (4), then width and height, big-endian.
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = char(width >> (24 - 8 * i));
        bytes[20 + i] = char(height >> (24 - 8 * i));
    }
    const quint32 crc = crc32(bytes.mid(12, 4 + 13));
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = char(crc >> (24 - 8 * i));
    return bytes;
}

// A 16 x 8 picture: the top-left element is a dark frame, the other one a diagonal.
QImage framesAndDiagonal()
{
    return driver::picture(16, 8, [](int x, int y) {
        return x < 8 ? (x == 0 || y == 0 || x == 7 || y == 7) : (x - 8 == y);
    });
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A small asymmetric picture in many colours: an "F" in dark red on a blue-to-green
// ramp, with a light grey corner, so that a flip or a channel swap shows.
QImage colourful()
{
    QImage image(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool stroke =
                x == 3 || (y == 2 && x >= 3 && x < 15) || (y == 8 && x >= 3 && x < 11);
            const QRgb ramp = qRgb(20, 10 * x, 255 - 12 * y);
            image.setPixel(
                x, y, stroke ? qRgb(140, 0, 20) : (x > 19 && y > 11 ? qRgb(200, 200, 200) : ramp));
        }
    return image;
}

// Writes all of the bytes to the FIFO or pipe fd, then closes it; the count written is
// kept, also when the reader goes away first.
void feed(int fd, const QByteArray& bytes, qint64* written)
{
    *written = 0;
    while (*written < bytes.size()) {
        const ssize_t step =
            ::write(fd, bytes.constData() + *written, size_t(bytes.size() - *written));
        if (step <= 0)
            break;
        *written += step;
    }
    ::close(fd);
}

enum Outcome
{
    Entry,
    NoImage,
    TooLarge
};

} // namespace

// A run of the built bitloom-convert in folder, input on its standard input.
struct ConvertRun
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

ConvertRun runConvert(const QString& folder, const QStringList& arguments,
                      const QByteArray& input = QByteArray())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(BITLOOM_CONVERT_PATH), arguments);
    process.write(input);
    process.closeWriteChannel();
    ConvertRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(LoadOutcome)

class TestHostileFiles : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void dropEndsInEntryOrClearError_data();
    void dropEndsInEntryOrClearError();
    void oddlyNamedPictureGivesExactBytes_data();
    void oddlyNamedPictureGivesExactBytes();
    void headerSizeIsReadAsDecoded_data();
    void headerSizeIsReadAsDecoded();
    void unreadableFileIsReported_data();
    void unreadableFileIsReported();
    void costlyFileIsRefusedBeforeDecoding_data();
    void costlyFileIsRefusedBeforeDecoding();
    void legitimatePictureLoadsAsBefore_data();
    void legitimatePictureLoadsAsBefore();
    void pipeIsReadOnce_data();
    void pipeIsReadOnce();
    void commandLineRoadsAgree_data();
    void commandLineRoadsAgree();

  private:
    // Prepares the page for a drop: element size 8 x 8 on the Set page, and a tileset
    // chosen for the Map page.
    bool preparePage(MainWindow& window, driver::Page page);
    void dropOnPage(const QString& path, driver::Page page, Outcome expected,
                    const QSize& size = QSize(), const QString& status = QString());

    QTemporaryDir directory;
};

void TestHostileFiles::initTestCase()
{
    QVERIFY(directory.isValid());
    // The pictures that QImage reads here as the expected ones pass the same allocation
    // limit as the loader's.
    lift_reader_allocation_limit();
    // The unprivileged child of unreadableFileIsReported needs none of the fixtures, and
    // may not even read the generator in the checkout.
    if (!qEnvironmentVariableIsEmpty("BITLOOM_UNREADABLE_FILE"))
        return;
    QDir dir(directory.path());

    QVERIFY(write(dir.filePath("empty.png"), QByteArray()));
    const QByteArray good = qtPng(framesAndDiagonal());
    QVERIFY(write(dir.filePath("truncated.png"), good.left(good.size() / 2)));
    QVERIFY(write(dir.filePath("claims-100000.png"), pngClaiming(100000, 100000)));

    // Headers whose first reading understates the decoded size: a BMP stored top row
    // first (negative height, 8192 x 32000) and a GIF whose 1 x 1 frame sits on a
    // 32000 x 8192 screen. Each would take about a gigabyte to decode.
    QByteArray topDown =
        QByteArray::fromHex("424d54000000000000003600000028000000002000000083ffff0100"
                            "1800000000000000000000c40e0000c40e00000000000000000000");
    topDown.append(84 - topDown.size(), '\0');
    QVERIFY(write(dir.filePath("top-down.bmp"), topDown));
    QVERIFY(write(dir.filePath("wide-screen.gif"),
                  QByteArray::fromHex("474946383961007d0020800000000000ffffff2c00000000010001000002"
                                      "0244"
                                      "01003b")));

    QRandomGenerator random(1234);
    QByteArray noise(4096, '\0');
    for (char& c : noise)
        c = char(random.bounded(256));
    QVERIFY(write(dir.filePath("random.png"), noise));

    QVERIFY(dir.mkdir("folder.png"));
    QVERIFY(QFile::link(dir.filePath("loop-b.png"), dir.filePath("loop-a.png")));
    QVERIFY(QFile::link(dir.filePath("loop-a.png"), dir.filePath("loop-b.png")));
    QVERIFY(write(dir.filePath("100% #1 ünïcödé.png"), good));

    // A one-bit PBM of 40000 x 40000: a header and 200 MB of zeroes, left sparse on disk.
    {
        QFile pbm(dir.filePath("40000.pbm"));
        QVERIFY(pbm.open(QIODevice::WriteOnly));
        const QByteArray header("P4\n40000 40000\n");
        pbm.write(header);
        QVERIFY(pbm.resize(header.size() + qint64(40000 / 8) * 40000));
    }
    // A one-bit PNG of 30000 x 30000, about 110 KB, that would decode to 112 MB.
    {
        QImage huge(30000, 30000, QImage::Format_Mono);
        QVERIFY(!huge.isNull());
        huge.fill(0);
        QVERIFY(huge.save(dir.filePath("30000.png"), "PNG"));
        QVERIFY(QFileInfo(dir.filePath("30000.png")).size() < 200 * 1024);
    }
    // The largest picture accepted.
    {
        QImage largest(8192, 8192, QImage::Format_Mono);
        largest.fill(1);
        QVERIFY(largest.save(dir.filePath("8192.png"), "PNG"));
    }

    // Files that claim little and cost much, with some legitimate neighbours built the
    // same way, from the generator that also makes them at full scale for measuring.
    const QString generator = QFINDTESTDATA("../hostile/make_hostile.py");
    QVERIFY(!generator.isEmpty());
    QProcess make;
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start(QStringLiteral("python3"), {generator, dir.filePath("hostile")});
    QVERIFY(make.waitForFinished(120000));
    QVERIFY2(make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0,
             make.readAll().constData());
    // A TIFF whose directory gives no height and no rows per strip: nothing in the checks
    // may divide by either.
    {
        QByteArray tiff = QByteArray::fromHex("49492a0008000000"         // little-endian, IFD at 8
                                              "0500"                     // five entries
                                              "000103000100000010000000" // width 16
                                              "010103000100000000000000" // height 0
                                              "020103000100000001000000" // 1 bit a sample
                                              "110104000100000050000000" // strip at 80
                                              "170104000100000002000000" // 2 bytes
                                              "00000000");
        tiff.append(80 - tiff.size(), '\0');
        tiff.append("\xff\xff", 2);
        QVERIFY(write(dir.filePath("hostile/zero-height.tiff"), tiff));
    }

    // Legitimate pictures in every format Qt writes here, some with what the checks look
    // at: text in a PNG (short and compressed), progressive scans, an icon's PNG.
    QImage withText = colourful();
    withText.setText(QStringLiteral("Title"), QStringLiteral("F"));
    withText.setText(QStringLiteral("Comment"), QString(2000, QLatin1Char('x')));
    QVERIFY(withText.save(dir.filePath("text.png"), "PNG"));
    QVERIFY(colourful().save(dir.filePath("picture.jpg"), "JPG", 90));
    {
        QImageWriter writer(dir.filePath("progressive.jpg"), "jpeg");
        writer.setProgressiveScanWrite(true);
        QVERIFY(writer.write(colourful()));
    }
    const struct
    {
        const char* name;
        const char* format;
    } written[] = {{"picture.tiff", "TIFF"}, {"picture.ico", "ICO"},   {"picture.cur", "CUR"},
                   {"picture.bmp", "BMP"},   {"picture.pbm", "PBM"},   {"picture.pgm", "PGM"},
                   {"picture.ppm", "PPM"},   {"picture.xbm", "XBM"},   {"picture.xpm", "XPM"},
                   {"picture.wbmp", "WBMP"}, {"picture.webp", "WEBP"}, {"picture.icns", "ICNS"},
                   {"xbm-named.dat", "XBM"}, {"png-named.jpg", "PNG"}};
    for (const auto& file : written)
        QVERIFY2(colourful().save(dir.filePath(file.name), file.format), file.name);

    // Text forms, read a character at a time.
    QVERIFY(write(dir.filePath("ascii.pbm"),
                  "P1\n# F\n5 4\n1 1 1 1 0\n1 0 0 0 0\n1 1 1 0 0\n1 0 0 0 1\n"));
    QVERIFY(write(dir.filePath("ascii.pgm"), "P2\n3 2\n255\n0 127 128\n255 1 90\n"));

    // A 1 x 1 frame far beyond its 2 x 2 screen, which clips it.
    QVERIFY(write(dir.filePath("frame-off-screen.gif"),
                  QByteArray::fromHex("47494638396102000200800000000000ffffff"
                                      "2c204e204e0100010000"
                                      "020244"
                                      "01003b")));

    // A reader that goes away leaves a writer to a FIFO with an error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
}

bool TestHostileFiles::preparePage(MainWindow& window, driver::Page page)
{
    if (page == driver::ImagePage)
        return driver::showPage(window, QStringLiteral("Image"));
    if (!driver::showPage(window, QStringLiteral("Set")))
        return false;
    driver::type(driver::field(window, QStringLiteral("Element width")), QStringLiteral("8"));
    driver::type(driver::field(window, QStringLiteral("Element height")), QStringLiteral("8"));
    if (!driver::click(
            driver::buttonWithText<QRadioButton>(&window, QStringLiteral("  No borders"))))
        return false;
    if (page == driver::SetPage)
        return true;
    const QString tileset =
        driver::writePicture(directory, QStringLiteral("tileset"), framesAndDiagonal());
    driver::dropFile(driver::dropArea(window, driver::SetPage), tileset);
    QListWidget* sets = driver::resultList(window, driver::SetPage);
    return sets->count() == 1 && driver::choose(sets, 0) &&
           driver::showPage(window, QStringLiteral("Map"));
}

void TestHostileFiles::dropOnPage(const QString& path, driver::Page page, Outcome expected,
                                  const QSize& size, const QString& status)
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(preparePage(window, page));

    DropArea* area = driver::dropArea(window, page);
    QListWidget* results = driver::resultList(window, page);
    driver::dropFile(area, path);

    switch (expected) {
    case Entry:
        QCOMPARE(results->count(), 1);
        QCOMPARE(driver::entry(results, 0)->pixmap().size(), size);
        QCOMPARE(area->text(), status);
        break;
    case NoImage:
    case TooLarge:
        QCOMPARE(results->count(), 0);
        QCOMPARE(area->styleSheet(), errorStyle());
        QCOMPARE(area->text(), expected == NoImage ? noImage : too_large_message());
        break;
    }
}

void TestHostileFiles::dropEndsInEntryOrClearError_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("page");
    QTest::addColumn<Outcome>("expected");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("status");

    const QString idle = QStringLiteral("Drag and drop an image here.");
    const struct
    {
        const char* name;
        Outcome expected;
        QSize size;
    } files[] = {
        {"empty.png", NoImage, {}},
        {"truncated.png", NoImage, {}},
        {"claims-100000.png", TooLarge, {}},
        {"top-down.bmp", TooLarge, {}},
        {"wide-screen.gif", TooLarge, {}},
        {"random.png", NoImage, {}},
        {"folder.png", NoImage, {}},
        {"loop-a.png", NoImage, {}},
        {"100% #1 ünïcödé.png", Entry, {16, 8}},
        // The toolkit's own reader turns down PBM sides over 32767 while reading the header.
        {"40000.pbm", NoImage, {}},
        {"30000.png", TooLarge, {}},
        {"8192.png", Entry, {8192, 8192}},
        {"hostile/large-inside.ico", TooLarge, {}},
        {"hostile/large-inside.icns", NoImage, {}},
        {"hostile/large.mng", NoImage, {}},
        {"hostile/large-tile.tiff", NoImage, {}},
        {"hostile/many-scans.jpg", NoImage, {}},
        {"hostile/30000.xbm", TooLarge, {}},
    };
    const char* pages[] = {"image", "set", "map"};
    for (const auto& file : files)
        for (int page = 0; page < 3; ++page) {
            // The blank 8192 x 8192 map holds no element of the tileset.
            const bool blankMap = page == driver::MapPage && file.size.width() == 8192;
            QTest::addRow("%s on %s", file.name, pages[page])
                << QString::fromUtf8(file.name) << page << file.expected << file.size
                << (blankMap ? QStringLiteral("Some tiles are missing.") : idle);
        }
}

void TestHostileFiles::dropEndsInEntryOrClearError()
{
    QFETCH(QString, name);
    QFETCH(int, page);
    QFETCH(Outcome, expected);
    QFETCH(QSize, size);
    QFETCH(QString, status);
    dropOnPage(QDir(directory.path()).filePath(name), driver::Page(page), expected, size, status);
}

void TestHostileFiles::oddlyNamedPictureGivesExactBytes_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");
    QTest::newRow("image") << int(driver::ImagePage)
                           << QStringLiteral("static const unsigned char image[16] = { 255, 128, "
                                             "129, 64, 129, 32, 129, 16, 129, 8, 129, 4, 129, 2, "
                                             "255, 1 };\n");
    QTest::newRow("set") << int(driver::SetPage)
                         << QStringLiteral("static const unsigned char set[2][8] = {\n"
                                           "\t{ 255, 129, 129, 129, 129, 129, 129, 255 },\n"
                                           "\t{ 128, 64, 32, 16, 8, 4, 2, 1 },\n"
                                           "};\n");
    QTest::newRow("map") << int(driver::MapPage)
                         << QStringLiteral("static const unsigned char map[2] = { 0, 1 };\n");
}

void TestHostileFiles::oddlyNamedPictureGivesExactBytes()
{
    QFETCH(int, page);
    QFETCH(QString, text);

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(preparePage(window, driver::Page(page)));
    driver::dropFile(driver::dropArea(window, driver::Page(page)),
                     QDir(directory.path()).filePath(QStringLiteral("100% #1 ünïcödé.png")));
    const QString button =
        page == driver::MapPage ? QStringLiteral("Map data") : QStringLiteral("ML code");
    QCOMPARE(driver::copy(driver::resultList(window, driver::Page(page)), 0, button), text);
}

void TestHostileFiles::headerSizeIsReadAsDecoded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("png") << "claims-100000.png" << QSize(100000, 100000);
    QTest::newRow("top-down bmp") << "top-down.bmp" << QSize(8192, 32000);
    QTest::newRow("gif screen larger than its frame") << "wide-screen.gif" << QSize(32000, 8192);
    QTest::newRow("no picture") << "random.png" << QSize();
}

// The size is checked before decoding, so it must be the size the decoder would make.
void TestHostileFiles::headerSizeIsReadAsDecoded()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QCOMPARE(claimed_size(QDir(directory.path()).filePath(name)), size);
}

void TestHostileFiles::unreadableFileIsReported_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("image") << int(driver::ImagePage);
    QTest::newRow("set") << int(driver::SetPage);
    QTest::newRow("map") << int(driver::MapPage);
}

// Root reads every file whatever its permissions, so as root this case runs again in a
// child process of an unprivileged user, over a file that user may not read. An ordinary
// user runs it directly: a mode 000 file is unreadable to its owner as well.
void TestHostileFiles::unreadableFileIsReported()
{
    QFETCH(int, page);

    const QByteArray given = qgetenv("BITLOOM_UNREADABLE_FILE");
    if (!given.isEmpty()) {
        const QString path = QString::fromLocal8Bit(given);
        QVERIFY2(!QFile(path).open(QIODevice::ReadOnly), "the file must not be readable here");
        dropOnPage(path, driver::Page(page), NoImage);
        return;
    }

    if (geteuid() != 0) {
        const QString path = QDir(directory.path()).filePath(QStringLiteral("unreadable.png"));
        if (!QFile::exists(path)) {
            QVERIFY(write(path, qtPng(framesAndDiagonal())));
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        }
        QVERIFY2(!QFile(path).open(QIODevice::ReadOnly), "the file must not be readable here");
        dropOnPage(path, driver::Page(page), NoImage);
        return;
    }

    // The checkout, the build tree and TMPDIR may all sit in folders only root may enter
    // (mktemp -d makes them 0700), so the child gets a folder of its own under /tmp: a copy
    // of this program, the unreadable file and a home, runtime and temporary folder that
    // belong to it.
    const passwd* nobody = getpwnam("nobody");
    QVERIFY2(nobody, "there is no user nobody to run the unprivileged child");
    QTemporaryDir place(QStringLiteral("/tmp/bitloom-unprivileged-XXXXXX"));
    QVERIFY(place.isValid());
    const QDir dir(place.path());
    const auto reachable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(place.path(), reachable));
    const QString program = dir.filePath(QStringLiteral("tst_hostilefiles"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QVERIFY(QFile::setPermissions(program, reachable));
    const QString path = dir.filePath(QStringLiteral("unreadable.png"));
    QVERIFY(write(path, qtPng(framesAndDiagonal())));
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(dir.mkdir(QStringLiteral("home")));
    QVERIFY(chown(QFile::encodeName(home).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
    QVERIFY(QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BITLOOM_UNREADABLE_FILE"), path);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    environment.insert(QStringLiteral("TMPDIR"), home);
    // The child's leaks are not the point here, and the suppression file sits in the
    // checkout it cannot read; this same case checks them in the parent.
    environment.remove(QStringLiteral("LSAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":detect_leaks=0"));
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(home);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                 QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups"),
                 program,
                 QStringLiteral("unreadableFileIsReported:%1")
                     .arg(QString::fromLatin1(QTest::currentDataTag()))});
    QVERIFY2(child.waitForFinished(120000), "the unprivileged run did not finish");
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    QVERIFY2(output.contains("PASS   : TestHostileFiles::unreadableFileIsReported("),
             output.constData());
}

void TestHostileFiles::costlyFileIsRefusedBeforeDecoding_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("name");
    QTest::addColumn<LoadOutcome>("outcome");
    QTest::addColumn<QSize>("size");
    const struct
    {
        const char* tag;
        const char* name;
        LoadOutcome outcome;
        QSize size;
        bool generated = true; // by make_hostile.py, beside a map that takes it as its tileset
    } files[] = {
        // 40 zTXt chunks of 1 MB each: read without inflating or keeping them.
        {"png text", "hostile/text-bomb.png", LoadOutcome::Loaded, QSize(1, 1)},
        // The directory says 256 x 256, the PNG inside 9000 x 9000.
        {"icon's png", "hostile/large-inside.ico", LoadOutcome::TooLarge, QSize()},
        // Readers that tell no size before decoding: refused whatever is inside.
        {"icns", "hostile/large-inside.icns", LoadOutcome::Unreadable, QSize()},
        {"legitimate icns", "picture.icns", LoadOutcome::Unreadable, QSize(), false},
        {"mng", "hostile/large.mng", LoadOutcome::Unreadable, QSize()},
        // 16 x 16 pixels in one 4096 x 4096 tile.
        {"tiff tile", "hostile/large-tile.tiff", LoadOutcome::Unreadable, QSize()},
        // 512 x 512 in 1,000 scans.
        {"jpeg scans", "hostile/many-scans.jpg", LoadOutcome::Unreadable, QSize()},
        // Told by the #define lines, also without the suffix.
        {"xbm", "hostile/30000.xbm", LoadOutcome::TooLarge, QSize()},
        {"tiff without height", "hostile/zero-height.tiff", LoadOutcome::Unreadable, QSize(),
         false},
    };
    // Every road a picture file takes in: the loader, --frames, the size of a map's
    // tileset, and the last two as the command line runs them.
    for (const char* road :
         {"picture", "frames", "tileset probe", "frames command", "tiled command"})
        for (const auto& file : files)
            if (file.generated || std::strcmp(road, "tiled command") != 0)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(road, file.tag)))
                    << QString::fromLatin1(road) << QString::fromLatin1(file.name) << file.outcome
                    << file.size;
}

void TestHostileFiles::costlyFileIsRefusedBeforeDecoding()
{
    QFETCH(QString, road);
    QFETCH(QString, name);
    QFETCH(LoadOutcome, outcome);
    QFETCH(QSize, size);
    const QString path = QDir(directory.path()).filePath(name);
    LoadOutcome got = LoadOutcome::Loaded;
    if (road == QLatin1String("picture") || road == QLatin1String("frames")) {
        const QVector<QImage> images = road == QLatin1String("picture")
                                           ? QVector<QImage>{load_picture(path, &got)}
                                           : load_frames(path, 1024, &got);
        QCOMPARE(got, outcome);
        if (outcome != LoadOutcome::Loaded) {
            QVERIFY(images.isEmpty() || images.first().isNull());
            return;
        }
        QCOMPARE(images.size(), 1);
        QCOMPARE(images.first().size(), size);
        QVERIFY(images.first().textKeys().isEmpty());
    } else if (road == QLatin1String("tileset probe")) {
        QCOMPARE(probe_picture_size(path, &got), size);
        QCOMPARE(got, outcome);
    } else {
        const bool frames = road == QLatin1String("frames command");
        const ConvertRun run =
            frames ? runConvert(directory.path(), {"image", "--frames", name})
                   : runConvert(directory.path(), {"tiled", name + QStringLiteral(".tmx")});
        const QByteArray said = outcome == LoadOutcome::TooLarge ? too_large_message().toUtf8()
                                : frames                         ? noImage.toUtf8()
                                                                 : QByteArray("cannot be read");
        QCOMPARE(run.status, outcome == LoadOutcome::Loaded ? 0 : 1);
        QVERIFY2(outcome == LoadOutcome::Loaded || run.err.contains(said), run.err.constData());
        QVERIFY2(outcome != LoadOutcome::Loaded || run.err.isEmpty(), run.err.constData());
    }
}

void TestHostileFiles::legitimatePictureLoadsAsBefore_data()
{
    QTest::addColumn<QString>("name");
    const char* names[] = {"text.png",
                           "png-named.jpg",
                           "picture.jpg",
                           "progressive.jpg",
                           "hostile/few-scans.jpg",
                           "picture.tiff",
                           "hostile/own-tile.tiff",
                           "hostile/common-tile.tiff",
                           "picture.ico",
                           "picture.cur",
                           "picture.bmp",
                           "frame-off-screen.gif",
                           "picture.pbm",
                           "ascii.pbm",
                           "ascii.pgm",
                           "picture.pgm",
                           "picture.ppm",
                           "picture.xbm",
                           "xbm-named.dat",
                           "picture.xpm",
                           "picture.wbmp",
                           "picture.webp"};
    for (const char* name : names)
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Every check lets an ordinary picture through to the same decoder: the pixels, size and
// format are those QImage makes of the file.
void TestHostileFiles::legitimatePictureLoadsAsBefore()
{
    QFETCH(QString, name);
    const QString path = QDir(directory.path()).filePath(name);
    const QImage before(path);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    if (name == QLatin1String("hostile/common-tile.tiff")) {
        // Qt 6's TIFF reader reads tiled pictures, but not one whose tile is larger than the
        // picture (here 256 x 256 on 40 x 24), which Qt 5 reads: the loader says so as for
        // any picture Qt cannot read, and does not fail otherwise.
        QVERIFY(before.isNull());
        LoadOutcome outcome = LoadOutcome::Loaded;
        QVERIFY(load_picture(path, &outcome).isNull());
        QCOMPARE(outcome, LoadOutcome::Unreadable);
        return;
    }
#endif
    QVERIFY(!before.isNull());
    LoadOutcome outcome = LoadOutcome::Unreadable;
    const QImage image = load_picture(path, &outcome);
    QCOMPARE(outcome, LoadOutcome::Loaded);
    QCOMPARE(image.format(), before.format());
    QCOMPARE(image, before);
}

void TestHostileFiles::pipeIsReadOnce_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<QString>("name");
    QTest::addColumn<LoadOutcome>("outcome");
    // Larger than the header read first, so it is read in two steps.
    QTest::newRow("fifo, png") << true << "8192.png" << LoadOutcome::Loaded;
    QTest::newRow("fifo, xbm") << true << "picture.xbm" << LoadOutcome::Loaded;
    QTest::newRow("pipe, png") << false << "8192.png" << LoadOutcome::Loaded;
    QTest::newRow("pipe, tiff") << false << "picture.tiff" << LoadOutcome::Loaded;
    // Refused by the header before the rest (about a megabyte) is read.
    QTest::newRow("fifo, xbm too large") << true << "hostile/30000.xbm" << LoadOutcome::TooLarge;
    QTest::newRow("pipe, xbm too large") << false << "hostile/30000.xbm" << LoadOutcome::TooLarge;
}

// A FIFO given by name and a pipe given as an open device are read once, as files are:
// the writer writes everything and closes, and the load ends with the picture.
void TestHostileFiles::pipeIsReadOnce()
{
    QFETCH(bool, fifo);
    QFETCH(QString, name);
    QFETCH(LoadOutcome, outcome);
    const QDir dir(directory.path());
    QFile source(dir.filePath(name));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();

    qint64 written = 0;
    LoadOutcome got = LoadOutcome::Unreadable;
    QImage image;
    if (fifo) {
        const QString path = dir.filePath(QStringLiteral("fifo.") + QFileInfo(name).suffix());
        QFile::remove(path);
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Opening a FIFO waits for the other end, so the writer opens it on its own thread.
        std::thread writer([&path, &bytes, &written] {
            feed(::open(QFile::encodeName(path).constData(), O_WRONLY), bytes, &written);
        });
        image = load_picture(path, &got);
        writer.join();
    } else {
        int ends[2];
        QCOMPARE(pipe(ends), 0);
        std::thread writer([&ends, &bytes, &written] { feed(ends[1], bytes, &written); });
        QFile device;
        QVERIFY(device.open(ends[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        image = load_picture(&device, &got);
        device.close();
        writer.join();
    }
    QCOMPARE(got, outcome);
    if (outcome == LoadOutcome::Loaded) {
        QCOMPARE(written, qint64(bytes.size()));
        QCOMPARE(image, QImage(source.fileName()));
    } else {
        QVERIFY(image.isNull());
        QVERIFY2(written < bytes.size(), "the whole file was read");
    }
}

void TestHostileFiles::commandLineRoadsAgree_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"empty.png", "truncated.png", "claims-100000.png", "random.png", "30000.png", "8192.png",
          "text.png", "hostile/text-bomb.png", "png-named.jpg", "100% #1 ünïcödé.png"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void TestHostileFiles::commandLineRoadsAgree()
{
    QFETCH(QString, name);

    // A PNG file named on the command line may go the PNG road; the same bytes on standard
    // input always go the general road. Both end alike, whatever the file holds.
    QFile file(QDir(directory.path()).filePath(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const ConvertRun named = runConvert(directory.path(), {"image", name});
    ConvertRun piped = runConvert(directory.path(), {"image", "-"}, bytes);
    QVERIFY(named.status == 0 || named.status == 1);
    QCOMPARE(named.status, piped.status);
    QCOMPARE(named.out, piped.out);
    piped.err.replace("standard input", name.toUtf8());
    QCOMPARE(named.err, piped.err);
}

QTEST_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
