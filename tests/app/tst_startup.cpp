// The program's own command line: --help and --version without a display, an unknown
// option refused, and the pictures it names converted on the Image page as drops are.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "ProgramRun.h"
#include "StartOptions.h"
#include "WindowDriver.h"

using namespace driver;

// Checks how command-line words are handled at three depths: the built program run as a child
// process, picturesToOpen() called directly, and a MainWindow in this process given paths through
// openPictures(). Each test reads its cases from the _data slot of the same name, which Qt Test
// runs first. One temporary folder is shared by them: it is the home and working folder of the
// child processes and holds the pictures the window opens.
class StartupTest : public QObject
{
    Q_OBJECT

  private slots:
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
    void picturesAreTheWordsLeft_data();
    void picturesAreTheWordsLeft();
    void namedPicturesBecomeRowsInOrder_data();
    void namedPicturesBecomeRowsInOrder();

  private:
    // Lives as long as the test object, so files written for one row are still there for the next;
    // nothing may write a missing.png here.
    QTemporaryDir dir;
};

void StartupTest::answersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // "help" or "version" for those texts
    QTest::addColumn<QString>("err"); // the beginning of standard error, empty for none

    QTest::newRow("help") << QStringList{"--help"} << 0 << "help"
                          << "";
    QTest::newRow("short help") << QStringList{"-h"} << 0 << "help"
                                << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "version"
                             << "";
    // The picture named first does not exist, yet no error is expected: help is answered without
    // opening it.
    QTest::newRow("help after a picture") << QStringList{"missing.png", "--help"} << 0 << "help"
                                          << "";
    // The first of the two options decides.
    QTest::newRow("version before help") << QStringList{"--version", "--help"} << 0 << "version"
                                         << "";
    // Qt's offscreen platform here: an unknown option is known only once Qt took its own.
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                    << "bitloom: unknown option \"--bogus\"";
}

void StartupTest::answersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    RunSettings settings;
    // The expected error doubles as the switch: a row with error text runs offscreen, one without
    // it does not.
    settings.offscreen = !err.isEmpty();
    settings.home = dir.path();
    const Run run = runProgram(QStringLiteral(BITLOOM_PATH), dir.path(), arguments, settings);
    QCOMPARE(run.status, status);
    // For a row with neither word the expected text is a null QString, which compares equal to
    // empty output.
    const QString expected = out == QLatin1String("help")      ? startHelp()
                             : out == QLatin1String("version") ? startVersion()
                                                               : QString();
    QCOMPARE(QString::fromUtf8(run.out), expected);
    // Every string starts with an empty one, so startsWith() alone would let stray output pass in
    // the rows that expect none.
    if (err.isEmpty())
        QCOMPARE(run.err, QByteArray());
    else
        QVERIFY2(run.err.startsWith(err.toUtf8()), run.err.constData());
}

void StartupTest::picturesAreTheWordsLeft_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<bool>("refused");

    // The first argument is the program's own name and is never a picture.
    QTest::newRow("none") << QStringList{"bitloom"} << QStringList{} << false;
    QTest::newRow("in order") << QStringList{"bitloom", "b.png", "a.png"}
                              << QStringList{"b.png", "a.png"} << false;
    QTest::newRow("a lone dash is a name")
        << QStringList{"bitloom", "-"} << QStringList{"-"} << false;
    // The first -- ends the options and is dropped; after it -b.png and even a second -- are
    // names, which leaves three pictures.
    QTest::newRow("after --") << QStringList{"bitloom", "a.png", "--", "-b.png", "--"}
                              << QStringList{"a.png", "-b.png", "--"} << false;
    // A refusal gives up the whole list, a.png before the bad option included.
    QTest::newRow("unknown option")
        << QStringList{"bitloom", "a.png", "-x"} << QStringList{} << true;
}

void StartupTest::picturesAreTheWordsLeft()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, pictures);
    QFETCH(bool, refused);

    QString problem;
    QCOMPARE(picturesToOpen(arguments, &problem), pictures);
    QCOMPARE(!problem.isEmpty(), refused);
}

void StartupTest::namedPicturesBecomeRowsInOrder_data()
{
    QTest::addColumn<QStringList>("names"); // files written in dir but "missing.png"
    QTest::addColumn<bool>("relative");
    QTest::addColumn<QString>("status");

    const QString prompt = QStringLiteral("Drag and drop an image here.");
    QTest::newRow("two pictures") << QStringList{"a.png", "b.png"} << false << prompt;
    QTest::newRow("relative paths") << QStringList{"a.png", "b.png"} << true << prompt;
    // The message left on the drop area is that of the last path: a failure here, the prompt again
    // when a good picture follows the missing one.
    QTest::newRow("a missing file last") << QStringList{"a.png", "b.png", "missing.png"} << false
                                         << QStringLiteral("No image could be loaded.");
    QTest::newRow("a missing file first")
        << QStringList{"missing.png", "a.png", "b.png"} << false << prompt;
}

void StartupTest::namedPicturesBecomeRowsInOrder()
{
    QFETCH(QStringList, names);
    QFETCH(bool, relative);
    QFETCH(QString, status);

    QVERIFY(dir.isValid());
    // Two pictures that tell each other apart: 8 x 2 with the top row dark, 16 x 1 half dark.
    writePicture(dir, QStringLiteral("a"), picture(8, 2, [](int, int y) { return y == 0; }));
    writePicture(dir, QStringLiteral("b"), picture(16, 1, [](int x, int) { return x < 8; }));
    QStringList paths;
    for (const QString& name : names)
        paths << (relative ? name : dir.filePath(name));

    // The current folder belongs to the whole process. It is put back right after openPictures(),
    // before a check can return early, so relative names must be resolved within that call.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    auto window = std::make_unique<MainWindow>();
    window->show();
    window->openPictures(paths);
    QDir::setCurrent(before);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QListWidget* list = resultList(*window, ImagePage);
    // Also two with three names given: missing.png adds no row.
    QCOMPARE(list->count(), 2);
    QCOMPARE(dropArea(*window, ImagePage)->text(), status);
    // Newest first, as drops are: b.png at the top; each copy is the command line's text.
    const QStringList expected{"b.png", "a.png"};
    for (int row = 0; row < 2; ++row) {
        // The converter runs in the pictures' folder with the bare file name, and its output is
        // the text expected from the row's copy button.
        const Run run = runProgram(QStringLiteral(BITLOOM_CONVERT_PATH), dir.path(),
                                   {QStringLiteral("image"), expected[row]});
        QCOMPARE(run.status, 0);
        QCOMPARE(copy(list, row, QStringLiteral("ML code")), QString::fromUtf8(run.out));
        // The full path is expected even where a relative name was given; left(1) turns b.png into
        // the name b.
        QCOMPARE(list->item(row)->toolTip(),
                 fileRowToolTip(dir.filePath(expected[row]), expected[row].left(1)));
    }
}

// Supplies the QApplication that MainWindow needs as a widget.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
