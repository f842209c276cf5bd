// What the rows take from their page beside the specified options: the Map page's flipped
// tiles and two-byte indices, and each page's array name, each against bitloom-convert's
// text for the same files.

#include <QCheckBox>
#include <QFormLayout>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "PreviewWindow.h"
#include "ProgramRun.h"
#include "WindowDriver.h"
#include "qttext.h"

using namespace driver;

namespace {

const QString prompt = QStringLiteral("Drag and drop an image here.");

// The first row sets the width, so the list must not be empty and no row may be shorter than the
// first: rows[y][x] is read for x up to that width. A '#' is a set pixel, and other characters are
// not.
QImage fromRows(const QStringList& rows)
{
    return picture(rows[0].size(), rows.size(),
                   [&rows](int x, int y) { return rows[y][x] == '#'; });
}

// Two 3 x 3 elements: one that no flip or turn leaves as it is, and a dot.
const QStringList tiles = {"##....", "#.#.#.", "#....."};
// A level of five cells: the first element as it is, mirrored left-right, mirrored
// top-bottom and transposed, then the dot.
const QStringList level = {"##..###..###...", "#.##.##.##...#.", "#....###..#...."};

// The "Name" field of a page.
QLineEdit* nameField(MainWindow& window, Page p)
{
    // The field is found through its label: the line edit has no name of its own here, so the
    // lookup rests on the label's exact text and on its buddy being set.
    for (QLabel* label : page(window, p)->findChildren<QLabel*>())
        if (label->text() == QLatin1String("Name"))
            return qobject_cast<QLineEdit*>(label->buddy());
    // Null means that no label of the page reads "Name"; a buddy that is not a line edit gives
    // null as well, through the cast.
    return nullptr;
}

// Types text into a field as key presses, each carrying its character: letters that no
// key of QTest's table names (é) as well.
void typeName(QLineEdit* edit, const QString& text)
{
    // Empties the field first, so the new text replaces the old one. With an empty text the loop
    // below sends nothing and the field stays empty.
    type(edit, QString());
    for (const QChar c : text) {
        // A line edit inserts the text an event carries, so Qt::Key_unknown is enough. sendEvent()
        // handles the event before it returns, which lets it live on the stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
}

} // namespace

class RowOptionsTest : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test calls init() and cleanup() around each data row, not just around each function, so a
    // row starts with a new window and empty result lists.
    void init();
    void cleanup();

    // Qt Test pairs a function with its rows by the _data ending; rename both together.
    void mapOptionsGiveTheCommandLinesText_data();
    void mapOptionsGiveTheCommandLinesText();
    void typedNameNamesTheNextRows_data();
    void typedNameNamesTheNextRows();
    void badNameIsRefusedBeforeConverting_data();
    void badNameIsRefusedBeforeConverting();
    void previewUsesTheFileName();

  private:
    Run convert(const QStringList& arguments);
    void chooseTileset(const QString& path);

    // Shared by all tests of the run, unlike the window. Files of earlier rows remain in it, so
    // each test writes the pictures it needs before it uses them.
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

void RowOptionsTest::init()
{
    QVERIFY(dir.isValid());
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void RowOptionsTest::cleanup()
{
    // Takes the page options, typed names and result rows with it, so nothing set by one data row
    // reaches the next.
    window.reset();
}

Run RowOptionsTest::convert(const QStringList& arguments)
{
    // The tests pass bare file names such as level.png, which the program has to find in dir,
    // where writePicture() put them.
    return runProgram(QStringLiteral(BITLOOM_CONVERT_PATH), dir.path(), arguments);
}

// Makes a Set row from the picture and selects it as the tileset for the Map page. The choices
// match "--size 3x3 --borders none" on the command line, and they are made before the drop because
// a drop uses the options as they stand. Afterwards the Set list holds one row and the Map page is
// in front.
void RowOptionsTest::chooseTileset(const QString& path)
{
    QVERIFY(showPage(*window, "Set"));
    type(field(*window, "Element width"), QStringLiteral("3"));
    type(field(*window, "Element height"), QStringLiteral("3"));
    QVERIFY(click(buttonWithText<QRadioButton>(window.get(), "  No borders")));
    dropFile(dropArea(*window, SetPage), path);
    // Row 0 is the newest row of a list, here the one just dropped.
    QVERIFY(choose(resultList(*window, SetPage), 0));
    QVERIFY(showPage(*window, "Map"));
}

void RowOptionsTest::mapOptionsGiveTheCommandLinesText_data()
{
    QTest::addColumn<bool>("flips");
    QTest::addColumn<bool>("twoBytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("size"); // the row's second line

    // The level has five cells. One byte for each gives 5; flips or a two-byte index add one more
    // for each, giving 10; both together give 5 x 3 = 15.
    QTest::newRow("neither") << false << false << ""
                             << "5 bytes";
    QTest::newRow("flips") << true << false << ""
                           << "10 bytes";
    QTest::newRow("two-byte indices") << false << true << ""
                                      << "10 bytes";
    QTest::newRow("both, named") << true << true << "level_one"
                                 << "15 bytes";
}

void RowOptionsTest::mapOptionsGiveTheCommandLinesText()
{
    QFETCH(bool, flips);
    QFETCH(bool, twoBytes);
    QFETCH(QString, name);
    QFETCH(QString, size);

    const QString tilesPath = writePicture(dir, QStringLiteral("tiles"), fromRows(tiles));
    const QString levelPath = writePicture(dir, QStringLiteral("level"), fromRows(level));
    chooseTileset(tilesPath);
    auto* flipsBox = buttonWithText<QCheckBox>(window.get(), "Match flipped tiles");
    auto* bytesBox = buttonWithText<QCheckBox>(window.get(), "Two-byte indices");
    QVERIFY(flipsBox && bytesBox);
    // Both boxes must start unchecked, since the clicks below toggle them: one click then means
    // on.
    QVERIFY(!flipsBox->isChecked() && !bytesBox->isChecked());
    if (flips)
        QVERIFY(click(flipsBox));
    if (twoBytes)
        QVERIFY(click(bytesBox));
    // An empty name leaves the field empty, and the arguments below then carry no --name either.
    typeName(nameField(*window, MapPage), name);
    dropFile(dropArea(*window, MapPage), levelPath);

    // The size and border arguments repeat what chooseTileset() set in the window; change them
    // together or the two texts differ.
    QStringList arguments{"map",    "level.png", "--tileset", "tiles.png",
                          "--size", "3x3",       "--borders", "none"};
    if (flips)
        arguments << QStringLiteral("--flips");
    if (twoBytes)
        arguments << QStringLiteral("--index-bytes") << QStringLiteral("2");
    if (!name.isEmpty())
        arguments << QStringLiteral("--name") << name;
    const Run run = convert(arguments);
    // Unflipped, three cells match nothing: written all the same, with status 2.
    QCOMPARE(run.status, flips ? 0 : 2);
    // Without this, two empty texts would pass the comparisons below.
    QVERIFY(!run.out.isEmpty());

    // The window tells the same outcome as the exit status: the message for status 2 when cells
    // are unmatched, the plain prompt when all cells match.
    QCOMPARE(dropArea(*window, MapPage)->text(),
             flips ? prompt : encoding_message(Kind::Map, 2));
    QListWidget* maps = resultList(*window, MapPage);
    QCOMPARE(maps->count(), 1);
    QVERIFY2(entryText(maps, 0).contains(size), qPrintable(entryText(maps, 0)));
    QCOMPARE(copy(maps, 0, "Map data"), QString::fromUtf8(run.out));

    // The options are read at the drop: the row keeps them when they change.
    if (flips)
        QVERIFY(click(flipsBox));
    if (twoBytes)
        QVERIFY(click(bytesBox));
    QCOMPARE(copy(maps, 0, "Map data"), QString::fromUtf8(run.out));
    // And its preview shows the same text.
    QVERIFY(choose(maps, 0));
    QTest::keyClick(maps, Qt::Key_Return);
    auto* preview = window->findChild<PreviewWindow*>();
    QVERIFY(preview);
    QCOMPARE(preview->declaration(), QString::fromUtf8(run.out));
    // Without flips the mirrored cell, the upside-down one and the transposed one match nothing,
    // which makes three; the first cell and the dot match as they are.
    QCOMPARE(preview->unmatchedCells().size(), flips ? 0 : 3);
}

void RowOptionsTest::typedNameNamesTheNextRows_data()
{
    // The page travels as an int, which a test column takes without registering the enum as a
    // metatype; it is cast back to Page where it is used.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("button");

    QTest::newRow("image") << int(ImagePage) << "hero_frame"
                           << "ML code";
    QTest::newRow("image variant") << int(ImagePage) << "hero"
                                   << "Variant";
    QTest::newRow("set") << int(SetPage) << "Tiles2"
                         << "ML code";
    // One underscore before a small letter is allowed, while "_Map" and "__tiles" are refused in
    // the bad name test.
    QTest::newRow("set variant") << int(SetPage) << "_tiles"
                                 << "Variant";
    QTest::newRow("map") << int(MapPage) << "world"
                         << "Map data";
}

void RowOptionsTest::typedNameNamesTheNextRows()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(QString, button);

    const QString tilesPath = writePicture(dir, QStringLiteral("tiles"), fromRows(tiles));
    // The Set page converts the tiles themselves; the Image and Map pages get the level.
    const QString picturePath =
        page == SetPage ? tilesPath : writePicture(dir, QStringLiteral("level"), fromRows(level));
    QStringList arguments;
    if (page == ImagePage) {
        arguments << QStringLiteral("image") << QStringLiteral("level.png");
    } else {
        // The Set page needs the 3 x 3 size and the Map page a chosen tileset, so both go through
        // chooseTileset(). The Image page needs neither.
        chooseTileset(tilesPath);
        if (page == SetPage)
            arguments << QStringLiteral("set") << QStringLiteral("tiles.png");
        else
            arguments << QStringLiteral("map") << QStringLiteral("level.png")
                      << QStringLiteral("--tileset") << QStringLiteral("tiles.png");
        arguments << QStringLiteral("--size") << QStringLiteral("3x3")
                  << QStringLiteral("--borders") << QStringLiteral("none");
    }
    if (button == QLatin1String("Variant"))
        arguments << QStringLiteral("--variant");
    // Indexed by the page's number, so the texts must stand in the order of the Page values. The
    // page is shown explicitly because chooseTileset() ends on the Map page.
    const char* const modes[] = {"Image", "Set", "Map"};
    QVERIFY(showPage(*window, QLatin1String(modes[page])));
    DropArea* area = dropArea(*window, Page(page));
    QListWidget* list = resultList(*window, Page(page));

    QLineEdit* edit = nameField(*window, Page(page));
    QVERIFY(edit);
    QCOMPARE(edit->text(), QString());
    // Already 1 on the Set page, where chooseTileset() left its row, and 0 on the others.
    const int before = list->count();
    // The same file is dropped twice, before and after typing, so the name is the only difference
    // between the two rows.
    dropFile(area, picturePath);
    typeName(edit, name);
    dropFile(area, picturePath);
    QCOMPARE(list->count(), before + 2);

    // Only the text is compared here. The map row runs without --flips, so its status is 2
    // although the text is written.
    const Run plain = convert(arguments);
    const Run named = convert(arguments + QStringList{QStringLiteral("--name"), name});
    QVERIFY(!plain.out.isEmpty() && !named.out.isEmpty());
    // The older row keeps the page's own name; the newer one copies the typed name.
    QCOMPARE(copy(list, 1, button), QString::fromUtf8(plain.out));
    QCOMPARE(copy(list, 0, button), QString::fromUtf8(named.out));
    // Emptied, the field gives the page's name again.
    typeName(edit, QString());
    dropFile(area, picturePath);
    QCOMPARE(copy(list, 0, button), QString::fromUtf8(plain.out));
}

void RowOptionsTest::badNameIsRefusedBeforeConverting_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem");

    // The two reasons a name can be refused for; each becomes the end of the message in the drop
    // area, so they must match the program's wording exactly.
    const QString notName = QStringLiteral("not a C identifier, or a C keyword");
    const QString reserved =
        QStringLiteral("reserved in C (main, and names beginning with __ or _ and a capital)");
    QTest::newRow("keyword on the Image page") << int(ImagePage) << "int" << notName;
    QTest::newRow("digit first") << int(ImagePage) << "2fast" << notName;
    QTest::newRow("blank inside") << int(ImagePage) << "my map" << notName;
    // A letter to Unicode, but outside the ASCII letters accepted in names. Typing it is why
    // typeName() sends its own key events.
    QTest::newRow("not ASCII") << int(ImagePage) << QStringLiteral("caf\u00e9") << notName;
    QTest::newRow("main") << int(ImagePage) << "main" << reserved;
    QTest::newRow("two underscores on the Set page") << int(SetPage) << "__tiles" << reserved;
    QTest::newRow("underscore and capital on the Map page") << int(MapPage) << "_Map" << reserved;
    QTest::newRow("keyword on the Map page") << int(MapPage) << "for" << notName;
}

void RowOptionsTest::badNameIsRefusedBeforeConverting()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(QString, problem);

    const QString tilesPath = writePicture(dir, QStringLiteral("tiles"), fromRows(tiles));
    if (page != ImagePage)
        chooseTileset(tilesPath);
    const char* const modes[] = {"Image", "Set", "Map"};
    QVERIFY(showPage(*window, QLatin1String(modes[page])));
    // The Set page already holds the tileset's row, so the count is compared with this one and not
    // with zero.
    const int before = resultList(*window, Page(page))->count();
    typeName(nameField(*window, Page(page)), name);
    // For the Set page the size fields are still 3 x 3: only the name stops the drop.
    dropFile(dropArea(*window, Page(page)), tilesPath);
    QCOMPARE(resultList(*window, Page(page))->count(), before);
    // Both places are filled in one arg() call, so a percent sign in the name would not be taken
    // for a place. For "int" the text reads: The name "int" cannot be used: not a C identifier, or
    // a C keyword.
    QCOMPARE(dropArea(*window, Page(page))->text(),
             QStringLiteral("The name \"%1\" cannot be used: %2.").arg(name, problem));
    // The bitloom-convert refuses it as well.
    const Run run = convert(
        {QStringLiteral("image"), QStringLiteral("tiles.png"), QStringLiteral("--name"), name});
    // The image command serves for all pages, as it is the name that is being tried; any status
    // but 0 counts as a refusal.
    QVERIFY(run.status != 0);

    // Mended, the next drop converts.
    typeName(nameField(*window, Page(page)), QStringLiteral("fine"));
    // On the Map page the tiles serve as a level too: 6 x 3 pixels make two cells of 3 x 3.
    dropFile(dropArea(*window, Page(page)), tilesPath);
    QCOMPARE(resultList(*window, Page(page))->count(), before + 1);
}

void RowOptionsTest::previewUsesTheFileName()
{
    // The hyphen cannot stand in a C identifier, so the file name has to be changed to player_run
    // before it can name an array.
    const QString path = writePicture(dir, QStringLiteral("player-run"), fromRows(tiles));
    dropFile(dropArea(*window, ImagePage), path);
    // The second row comes from bare image data. Being newer it is row 0, and the file's row moves
    // to 1.
    dropImageData(dropArea(*window, ImagePage), fromRows(tiles));
    QListWidget* list = resultList(*window, ImagePage);
    QCOMPARE(list->count(), 2);

    const Run plain = convert({QStringLiteral("image"), QStringLiteral("player-run.png")});
    const Run named = convert({QStringLiteral("image"), QStringLiteral("player-run.png"),
                               QStringLiteral("--name"), QStringLiteral("player_run")});
    QVERIFY(choose(list, 1));
    QTest::keyClick(list, Qt::Key_Return);
    auto* preview = window->findChild<PreviewWindow*>();
    QVERIFY(preview && QTest::qWaitForWindowExposed(preview));
    QCOMPARE(preview->declaration(), QString::fromUtf8(plain.out));
    // The ampersand marks the shortcut letter and is part of the button's text, so the lookup
    // needs it.
    auto* useFile = buttonWithText<QCheckBox>(preview, "Use &file name");
    QVERIFY(useFile && useFile->isEnabled());
    QVERIFY(click(useFile));
    QCOMPARE(preview->declaration(), QString::fromUtf8(named.out));
    QVERIFY2(preview->command().endsWith(QStringLiteral(" --name player_run")),
             qPrintable(preview->command()));
    preview->close();
    // The closed preview is gone only after events have run. Without the wait, the next
    // findChild() could return the old preview in place of the new one.
    QVERIFY(QTest::qWaitFor([this] { return !window->findChild<PreviewWindow*>(); }));

    // A picture of no file has no file name to use.
    QVERIFY(choose(list, 0));
    QTest::keyClick(list, Qt::Key_Return);
    preview = window->findChild<PreviewWindow*>();
    QVERIFY(preview);
    QVERIFY(!buttonWithText<QCheckBox>(preview, "Use &file name")->isEnabled());
}

QTEST_MAIN(RowOptionsTest)
#include "tst_rowoptions.moc"
