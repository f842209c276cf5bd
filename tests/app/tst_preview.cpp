// The preview window of a row: opened by the list's activation with real keys and clicks,
// drawn from the row's bytes, with the row's own copy, the one-bit rules applied live and
// the command line that gives the same text.

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <memory>

#include "PreviewWindow.h"
#include "ScreenView.h"
#include "WindowDriver.h"

using namespace driver;

namespace {

// The numbers of a declaration's initialisers, in order.
QVector<int> values(const QString& declaration)
{
    // Reading starts after the first "=", which keeps the array's size out: "image[2] = { 159, 0
    // };" gives 159 and 0. Without an "=" the index is -1 and the whole text is read, which the
    // set test uses by passing only the part from the first brace on.
    QVector<int> found;
    const int start = declaration.indexOf(QLatin1Char('='));
    const QStringList parts = declaration.mid(start + 1).split(
        QRegularExpression(QStringLiteral("[^0-9]+")), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        found.append(part.toInt());
    return found;
}

// Whether the ML bytes (rows of (w + 7) / 8 bytes) set the bit of pixel (x, y).
bool mlBit(const QVector<int>& bytes, int w, int x, int y)
{
    // Rows start on whole bytes and the leftmost pixel is the highest bit. With w = 11 a row takes
    // 2 bytes, so pixel (9, 1) is in byte 1 * 2 + 1 = 3, at shift 7 - 1 = 6. value() gives 0
    // beyond the end, so a list that is too short reads as light pixels and the comparison fails
    // without a crash.
    return (bytes.value(y * ((w + 7) / 8) + x / 8) >> (7 - x % 8)) & 1;
}

// What the screen shows at the centre of each pixel of a w x h area: "#" dark, "." light.
QStringList drawn(ScreenView* screen, int w, int h)
{
    // grab() paints the whole widget, also what a scroll area has scrolled out of sight, so the
    // result does not depend on the size of the window.
    const QImage shot = screen->grab().toImage();
    QStringList rows;
    for (int y = 0; y < h; ++y) {
        QString row;
        for (int x = 0; x < w; ++x) {
            const QRgb at = shot.pixel(screen->pixelCentre(x, y));
            // Any third colour becomes "?", which no expected row contains; a frame or the ground
            // painted over a pixel's centre thus shows up as a difference.
            row += at == ScreenView::darkColour()    ? QLatin1Char('#')
                   : at == ScreenView::lightColour() ? QLatin1Char('.')
                                                     : QLatin1Char('?');
        }
        rows << row;
    }
    return rows;
}

// The same rows from ML bytes.
QStringList expected(const QVector<int>& bytes, int w, int h)
{
    QStringList rows;
    for (int y = 0; y < h; ++y) {
        QString row;
        for (int x = 0; x < w; ++x)
            row += mlBit(bytes, w, x, y) ? QLatin1Char('#') : QLatin1Char('.');
        rows << row;
    }
    return rows;
}

QImage fromRows(const QStringList& rows)
{
    // The width is taken from the first row, so there must be at least one row and none may be
    // shorter than the first.
    return picture(rows[0].size(), rows.size(),
                   [&rows](int x, int y) { return rows[y][x] == '#'; });
}

// A 4 x 2 picture of grays: sums 0, 300, 510, 765 on the top row, the reverse below, and
// its top left pixel transparent.
QImage grays()
{
    // Under the plain rule the sums 0 and 300 are dark, 510 and 765 light: the bytes are 192
    // (##..) and 48 (..##). The tests of the rules start from these two.
    QImage image(4, 2, QImage::Format_ARGB32);
    const int levels[] = {0, 100, 170, 255};
    for (int x = 0; x < 4; ++x) {
        image.setPixel(x, 0, qRgba(levels[x], levels[x], levels[x], 255));
        image.setPixel(x, 1, qRgba(levels[3 - x], levels[3 - x], levels[3 - x], 255));
    }
    // Has to come after the loop, which writes an opaque black there. The colour stays black, so
    // the plain rule still counts the pixel as dark, and only a rule that looks at the alpha
    // treats it differently.
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    return image;
}

QString accessibleName(QObject* object)
{
    // Asks the accessibility interface, that is what an assistive tool would be told. For a widget
    // like a combo box this can differ from the name set on the widget, which namedChild()
    // compares.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

template <typename Widget> Widget* namedChild(QWidget* parent, const QString& name)
{
    // Gives the first match among all descendants, or null; callers that use the result directly
    // count on the widget being there.
    for (Widget* widget : parent->findChildren<Widget*>())
        if (widget->accessibleName() == name)
            return widget;
    return nullptr;
}

// Chooses the preview's Format with the arrow keys, as far down as it goes past disabled
// choices; false when the box is not there.
bool chooseFormat(PreviewWindow* preview, int steps)
{
    auto* box = namedChild<QComboBox>(preview, QStringLiteral("Format"));
    if (!box)
        return false;
    box->setFocus();
    // Goes to the first entry, so that the steps are counted from the top whatever was chosen
    // before.
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < steps; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    return true;
}

// Turns the set's preview into a font's by its keys, Alt+A then Alt+H, and types the charset.
bool previewAsFont(PreviewWindow* preview, const QString& charset)
{
    // A preview that is already a font's is refused, because Alt+A would switch it back to the
    // elements.
    auto* field = namedChild<QLineEdit>(preview, QStringLiteral("Charset"));
    if (!field || preview->asFont())
        return false;
    QApplication::setActiveWindow(preview);
    if (!QTest::qWaitForWindowActive(preview))
        return false;
    // A check box's key clicks it a moment after focusing it.
    QTest::keyClick(preview, Qt::Key_A, Qt::AltModifier);
    if (!QTest::qWaitFor([preview] { return preview->asFont(); }))
        return false;
    QTest::keyClick(preview, Qt::Key_H, Qt::AltModifier);
    // Alt+H must have brought the focus to the charset field; this tests the shortcut itself,
    // since type() is handed the field anyway.
    if (QApplication::focusWidget() != field)
        return false;
    type(field, charset);
    return true;
}

QLabel* shownToolTip()
{
    // Qt's tool tip is a private class derived from QLabel, so it can be found only by its class
    // name among the top-level widgets. A hidden one is passed over, as Qt may keep it for a
    // while.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return qobject_cast<QLabel*>(widget);
    return nullptr;
}

} // namespace

// The previews are children of the main window. That is how the tests find them, and it means that
// cleanup() destroys those still open together with the window.
class PreviewTest : public QObject
{
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void activationOpensPreview_data();
    void activationOpensPreview();
    void drawnPixelsAreTheMlBytes();
    void largePictureScrolls();
    void setElementsStepByIndex();
    void mapMarksAndListsUnmatchedCells();
    void flippedCellsAreDrawnTurned();
    void mapScreenFrameMovesByKeysAndDrag();
    void rulesStayWithTheRow_data();
    void rulesStayWithTheRow();
    void copyEqualsTheRowsCopy_data();
    void copyEqualsTheRowsCopy();
    void rulesChangePreviewAndCopy_data();
    void rulesChangePreviewAndCopy();
    void setRulesChangeElements();
    void copyCommandGivesTheSameText_data();
    void copyCommandGivesTheSameText();
    void everyControlNamedAndReachedByKeys();
    void maskedTextsCompile_data();
    void commandWritesTheCopiedText_data();
    void commandWritesTheCopiedText();
    void maskedTextsCompile();
    void fontSampleDrawnAtGlyphWidths();
    void nothingToCopyTellsWhy_data();
    void nothingToCopyTellsWhy();

  private:
    // Returns null when the row could not be chosen or no preview was exposed. The main window
    // owns the preview, so callers must not delete it.
    PreviewWindow* openByEnter(QListWidget* list, int row);
    void addSet(const QString& path, int w, int h);

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

void PreviewTest::init()
{
    QVERIFY(dir.isValid());
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The tests send real keys and look at the focus, which both depend on the active window.
    QApplication::setActiveWindow(window.get());
}

void PreviewTest::cleanup()
{
    // A tip left standing could be taken by shownToolTip() in the next test for the answer to its
    // own click.
    QToolTip::hideText();
    window.reset();
}

// Makes the row current with a click, then activates it with Enter.
PreviewWindow* PreviewTest::openByEnter(QListWidget* list, int row)
{
    if (!choose(list, row))
        return nullptr;
    QTest::keyClick(list, Qt::Key_Return);
    // Children are listed in the order they were added, so the last preview is the newest. If the
    // key opened nothing while an older preview is still there, that one is returned; a test with
    // two previews has to compare the pointers.
    const QList<PreviewWindow*> previews = window->findChildren<PreviewWindow*>();
    if (previews.isEmpty() || !QTest::qWaitForWindowExposed(previews.last()))
        return nullptr;
    return previews.last();
}

void PreviewTest::addSet(const QString& path, int w, int h)
{
    QVERIFY(showPage(*window, "Set"));
    type(field(*window, "Element width"), QString::number(w));
    type(field(*window, "Element height"), QString::number(h));
    // A new window has full borders chosen. Without borders the elements lie edge to edge, and a
    // 12 x 3 picture with 4 x 3 elements gives exactly three.
    QVERIFY(click(buttonWithText<QRadioButton>(window.get(), "  No borders")));
    dropFile(dropArea(*window, SetPage), path);
}

void PreviewTest::activationOpensPreview_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Enter") << true;
    QTest::newRow("double-click") << false;
}

void PreviewTest::activationOpensPreview()
{
    QFETCH(bool, byKey);
    // The top row #..##### is 1001 1111 in binary, 159, and the lower row is 0: the two bytes
    // expected below.
    const QString path = writePicture(dir, "one", fromRows({"#..#####", "........"}));
    dropFile(dropArea(*window, ImagePage), path);
    QListWidget* list = resultList(*window, ImagePage);
    QCOMPARE(list->count(), 1);
    const QString caption = entryText(list, 0);

    if (byKey) {
        QVERIFY(openByEnter(list, 0));
    } else {
        // A double-click starts as a click, as the window system delivers it.
        QVERIFY(choose(list, 0));
        ImageEntry* e = entry(list, 0);
        QTest::mouseDClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(e->width() / 2, 2));
    }
    const QList<PreviewWindow*> previews = window->findChildren<PreviewWindow*>();
    // Exactly one: the click that comes before the double-click must not open a preview of its
    // own.
    QCOMPARE(previews.size(), 1);
    PreviewWindow* preview = previews[0];
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    QVERIFY(preview->isWindow());
    QVERIFY(preview->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(preview->declaration(),
             QStringLiteral("static const unsigned char image[2] = { 159, 0 };\n"));
    // The row itself stays as it was.
    QCOMPARE(entryText(list, 0), caption);
    QCOMPARE(list->count(), 1);

    // Closed, it is gone.
    const QPointer<PreviewWindow> guard(preview);
    preview->close();
    // Closing deletes the window only when the event loop gets to it, hence the wait on the guard
    // instead of a check straight after close().
    QVERIFY(QTest::qWaitFor([&guard] { return guard.isNull(); }));
}

void PreviewTest::drawnPixelsAreTheMlBytes()
{
    // 11 x 5, no two rows alike: the padding bits and the orientation show.
    const QStringList rows = {"#.........#", ".#.......##", "..#####....", "...........",
                              "##.#.#.#.#."};
    dropFile(dropArea(*window, ImagePage), writePicture(dir, "odd", fromRows(rows)));
    QListWidget* list = resultList(*window, ImagePage);
    // Taken from the row's own copy button, not from the preview, so that the drawing is compared
    // with what a user would paste. 11 pixels need 2 bytes a row, and 5 rows make 10.
    const QVector<int> bytes = values(copy(list, 0, "ML code"));
    QCOMPARE(bytes.size(), 10);
    PreviewWindow* preview = openByEnter(list, 0);
    QVERIFY(preview);
    auto* screen = preview->findChild<ScreenView*>();
    QVERIFY(screen);
    QCOMPARE(drawn(screen, 11, 5), expected(bytes, 11, 5));
    // The comparison with the bytes alone would pass if bytes and drawing were mirrored alike;
    // this one goes back to the picture that was dropped.
    QCOMPARE(drawn(screen, 11, 5), rows);

    // The rest of the 128 x 64 screen is there and light; pixels are whole squares with
    // the ground between them.
    const int zoom = screen->zoom();
    QVERIFY(zoom >= 3);
    // A small picture does not shrink the plane: it is at least one 128 x 64 screen, with the
    // border on both sides.
    QCOMPARE(screen->width(), 2 * ScreenView::border + 128 * zoom);
    QCOMPARE(screen->height(), 2 * ScreenView::border + 64 * zoom);
    const QImage shot = screen->grab().toImage();
    QCOMPARE(shot.pixel(screen->pixelCentre(127, 63)), ScreenView::lightColour());
    QCOMPARE(shot.pixel(screen->pixelCentre(20, 2)), ScreenView::lightColour());
    const QPoint first = screen->pixelCentre(0, 0);
    // Going back zoom / 2 from the centre gives the left edge of the pixel's square, and zoom - 1
    // further is its last column, left to the ground. With a zoom of 4 that is one to the right of
    // the centre.
    QCOMPARE(shot.pixel(first.x() - zoom / 2 + zoom - 1, first.y()), ScreenView::groundColour());

    // Another zoom, by keys: the same pixels.
    auto* zoomBox = preview->findChild<QSpinBox*>();
    QCOMPARE(accessibleName(zoomBox), QStringLiteral("Zoom"));
    zoomBox->setFocus();
    QTest::keyClick(zoomBox, Qt::Key_Up);
    QCOMPARE(screen->zoom(), zoom + 1);
    QCOMPARE(drawn(screen, 11, 5), rows);
}

void PreviewTest::largePictureScrolls()
{
    const QImage big = picture(600, 700, [](int x, int y) { return (x * 7 + y * 3) % 5 == 0; });
    dropFile(dropArea(*window, ImagePage), writePicture(dir, "big", big));
    PreviewWindow* preview = openByEnter(resultList(*window, ImagePage), 0);
    QVERIFY(preview);
    auto* screen = preview->findChild<ScreenView*>();
    auto* scroll = preview->findChild<QScrollArea*>();
    QCOMPARE(screen->width(), 2 * ScreenView::border + 600 * screen->zoom());
    QVERIFY(scroll->horizontalScrollBar()->maximum() > 0);
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // Its long text is shown by its beginning; Copy copies the whole of it.
    const QString whole = preview->declaration();
    // 600 pixels are 75 bytes a row, and 700 rows make 52500 numbers; with a separator after each
    // the text is well over this limit.
    QVERIFY(whole.size() > 100000);
    const QString shown = preview->findChild<QPlainTextEdit*>()->toPlainText();
    QVERIFY(shown.size() < whole.size());
    // Cuts off the note, which follows the shown beginning after an empty line, so that only text
    // of the declaration is compared.
    const QString begun = shown.left(shown.indexOf(QStringLiteral("\n\n[")));
    QVERIFY(whole.startsWith(begun));
    // Its one line is shown by 1024 characters, which a text view lays out quickly.
    QCOMPARE(begun.size(), 1024);
    QVERIFY(shown.endsWith(QStringLiteral("[The first 1024 characters. Copy copies the whole "
                                          "text.]")));
    // Emptied first, so that the text compared below can only come from this click.
    QGuiApplication::clipboard()->clear();
    QVERIFY(click(buttonWithText<QPushButton>(preview, "&Copy")));
    QCOMPARE(QGuiApplication::clipboard()->text(), whole);
    // Scrolled to the far corner by keys, the last pixels are drawn as the picture has them.
    scroll->setFocus();
    QTest::keyClick(scroll, Qt::Key_End);
    QTest::keyClick(scroll, Qt::Key_End, Qt::ControlModifier);
    for (int x = 590; x < 600; ++x)
        for (int y = 690; y < 700; ++y) {
            // Grabs just the one pixel at the centre: painting the whole large plane again for
            // each of the 100 pixels would take far longer.
            const QRgb at =
                screen->grab(QRect(screen->pixelCentre(x, y), QSize(1, 1))).toImage().pixel(0, 0);
            QCOMPARE(at == ScreenView::darkColour(), (x * 7 + y * 3) % 5 == 0);
        }
}

void PreviewTest::setElementsStepByIndex()
{
    // Three elements of 4 x 3, no borders.
    const QStringList rows = {"#..#.##.####", ".##.#..#....", "#..#.##.#..#"};
    addSet(writePicture(dir, "tiles", fromRows(rows)), 4, 3);
    QListWidget* sets = resultList(*window, SetPage);
    const QString text = copy(sets, 0, "ML code");
    // Starts at the first brace, after the name and its sizes. No "=" is left in that part, so
    // values() reads all of it: three elements of 3 rows, one byte a row, make 9.
    const QVector<int> bytes = values(text.mid(text.indexOf(QLatin1Char('{'))));
    QCOMPARE(bytes.size(), 9);
    PreviewWindow* preview = openByEnter(sets, 0);
    QVERIFY(preview);
    auto* screen = preview->findChild<ScreenView*>();
    QSpinBox* index = nullptr;
    // The preview has a spin box for the zoom as well, so the one for the index is picked by its
    // name.
    for (QSpinBox* box : preview->findChildren<QSpinBox*>())
        if (accessibleName(box) == QStringLiteral("Element index"))
            index = box;
    QVERIFY(index);
    index->setFocus();
    for (int element = 0; element < 3; ++element) {
        QCOMPARE(index->value(), element);
        // Element n owns the bytes from 3 * n on: element 2 is bytes 6 to 8.
        QCOMPARE(drawn(screen, 4, 3), expected(bytes.mid(element * 3, 3), 4, 3));
        QStringList own;
        for (const QString& row : rows)
            own << row.mid(element * 4, 4);
        QCOMPARE(drawn(screen, 4, 3), own);
        // Also pressed after the last element, where the value has to stay at 2 and not wrap round
        // to 0.
        QTest::keyClick(index, Qt::Key_Up);
    }
    // The last element is the end.
    QCOMPARE(index->value(), 2);
    // Page Down takes ten steps at once in a spin box; from 2 that stops at the lower end, 0.
    QTest::keyClick(index, Qt::Key_PageDown);
    QCOMPARE(drawn(screen, 4, 3), expected(bytes.mid(0, 3), 4, 3));
}

void PreviewTest::mapMarksAndListsUnmatchedCells()
{
    // Two elements of 3 x 2; a map of 3 x 2 cells whose cell at row 1, column 2 is neither.
    addSet(writePicture(dir, "pair", fromRows({"#...#.", ".#.#.#"})), 3, 2);
    // A map is matched against the chosen tileset, and adding a set chooses none, so this must
    // come before the map is dropped.
    QVERIFY(choose(resultList(*window, SetPage), 0));
    const QStringList map = {"#...#.#..", ".#.#.#.#.", ".#.#....#", "#.#.#.##."};
    QVERIFY(showPage(*window, "Map"));
    dropFile(dropArea(*window, MapPage), writePicture(dir, "map", fromRows(map)));
    QListWidget* maps = resultList(*window, MapPage);
    QCOMPARE(maps->count(), 1);
    PreviewWindow* preview = openByEnter(maps, 0);
    QVERIFY(preview);
    // The point holds the column as x and the row as y, both counted from 0, while the list names
    // the row first: (2, 1) reads "row 1, column 2".
    QCOMPARE(preview->unmatchedCells(), QVector<QPoint>{QPoint(2, 1)});
    auto* cells = preview->findChild<QListWidget*>();
    QCOMPARE(cells->count(), 1);
    QCOMPARE(cells->item(0)->text(), QStringLiteral("row 1, column 2"));
    QCOMPARE(accessibleName(cells), QStringLiteral("Cells that matched nothing"));

    // Matched cells drawn with their elements; the unmatched one blank.
    auto* screen = preview->findChild<ScreenView*>();
    const QStringList shown = drawn(screen, 9, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) {
            // Cell (2, 1) of 3 x 2 pixels covers columns 6 to 8 and rows 2 to 3. The map has dark
            // pixels there, but no element to draw them from.
            const bool missing = y >= 2 && x >= 6;
            QCOMPARE(shown[y][x], missing ? QChar('.') : map[y][x]);
        }
    // Framed in red.
    const QImage shot = screen->grab().toImage();
    // Half a zoom back from the centre of pixel (6, 2) is the top left corner of the cell. The
    // point tested is 1 to the right and one whole pixel down, on the left side of the frame and
    // clear of its corner.
    const QPoint corner =
        screen->pixelCentre(6, 2) - QPoint(screen->zoom() / 2, screen->zoom() / 2);
    QCOMPARE(QColor(shot.pixel(corner + QPoint(1, screen->zoom()))).red(), 0xe0);
}

void PreviewTest::flippedCellsAreDrawnTurned()
{
    // One 3 x 3 element that no flip or turn leaves as it is, and a dot; the level holds it
    // as it is, mirrored left-right, mirrored top-bottom and transposed, then the dot.
    addSet(writePicture(dir, "turned", fromRows({"##....", "#.#.#.", "#....."})), 3, 3);
    QVERIFY(choose(resultList(*window, SetPage), 0));
    const QStringList level = {"##..###..###...", "#.##.##.##...#.", "#....###..#...."};
    QVERIFY(showPage(*window, "Map"));
    // Ticked before the map is dropped. Without it the three turned cells would equal no element
    // and be listed as unmatched.
    QVERIFY(click(buttonWithText<QCheckBox>(window.get(), "Match flipped tiles")));
    dropFile(dropArea(*window, MapPage), writePicture(dir, "level", fromRows(level)));
    QListWidget* maps = resultList(*window, MapPage);
    QCOMPARE(maps->count(), 1);
    PreviewWindow* preview = openByEnter(maps, 0);
    QVERIFY(preview);
    QCOMPARE(preview->unmatchedCells(), QVector<QPoint>());
    QCOMPARE(drawn(preview->findChild<ScreenView*>(), 15, 3), level);
    // The cells follow the order of the level: 0 for the element as it is, 1 mirrored left-right,
    // 2 mirrored top-bottom, 4 transposed, and 0 again for the dot.
    QVERIFY(preview->declaration().contains(QStringLiteral("map_flips[5] = { 0, 1, 2, 4, 0 }")));
}

void PreviewTest::mapScreenFrameMovesByKeysAndDrag()
{
    // A blank and a dark 8 x 8 element; a level of 32 x 10 cells (256 x 80 pixels), dark in
    // a diagonal pattern, so that the frame has 16 cells to go across and 2 down.
    addSet(writePicture(dir, "two", picture(16, 8, [](int x, int) { return x >= 8; })), 8, 8);
    QVERIFY(choose(resultList(*window, SetPage), 0));
    QVERIFY(showPage(*window, "Map"));
    dropFile(dropArea(*window, MapPage),
             writePicture(dir, "wide",
                          picture(256, 80, [](int x, int y) { return (x / 8 + y / 8) % 3 == 0; })));
    PreviewWindow* preview = openByEnter(resultList(*window, MapPage), 0);
    QVERIFY(preview);
    auto* screen = preview->findChild<ScreenView*>();
    QLabel* where = nullptr;
    for (QLabel* label : preview->findChildren<QLabel*>())
        if (accessibleName(label) == QStringLiteral("Screen frame"))
            where = label;
    QVERIFY(where);

    const QColor blue(0x20, 0x60, 0xe0);
    // Whether the frame's left edge is drawn at plane column x, halfway down the frame.
    const auto leftEdgeAt = [screen, blue](int x, int y) {
        const QImage shot = screen->grab().toImage();
        const int z = screen->zoom();
        // Looks at the last column before pixel x, where the frame's line lies outside its area.
        // For x = 0 this is inside the plane's border. 32 pixels down is half of the frame's 64,
        // away from its corners.
        return QColor(shot.pixel(ScreenView::border + x * z - 1,
                                 ScreenView::border + (y + 32) * z)) == blue;
    };
    QCOMPARE(preview->frameCell(), QPoint(0, 0));
    QCOMPARE(screen->frame(), QRect(0, 0, 128, 64));
    // The compared text is 60 characters long; the label may say more after it.
    QCOMPARE(where->text().left(60),
             QStringLiteral("Screen at column 0, row 0: cells 0 to 15 across, 0 to 7 down"));
    QVERIFY(leftEdgeAt(0, 0));

    auto* scroll = preview->findChild<QScrollArea*>();
    scroll->setFocus(Qt::TabFocusReason);
    struct Step
    {
        Qt::Key key;
        int times;
        QPoint cell;
    };
    // Each step goes on from where the one before ended, and most run into an edge. The map is 32
    // x 10 cells and the frame 16 x 8, so the column stays within 0 to 16 and the row within 0 to
    // 2: from column 3, twenty steps right end at 16 and not at 23.
    const Step steps[] = {{Qt::Key_Right, 3, {3, 0}},
                          {Qt::Key_Down, 5, {3, 2}}, // two rows down at the most
                          {Qt::Key_Right, 20, {16, 2}},
                          {Qt::Key_Up, 1, {16, 1}},
                          {Qt::Key_Left, 30, {0, 1}}};
    for (const Step& step : steps) {
        for (int i = 0; i < step.times; ++i)
            QTest::keyClick(scroll, step.key);
        QCOMPARE(preview->frameCell(), step.cell);
        // The frame is told in pixels and moves by whole cells of 8: cell (16, 2) puts its corner
        // at (128, 16).
        QCOMPARE(screen->frame().topLeft(), QPoint(step.cell.x() * 8, step.cell.y() * 8));
        QVERIFY(leftEdgeAt(step.cell.x() * 8, step.cell.y() * 8));
    }
    QVERIFY(where->text().startsWith(
        QStringLiteral("Screen at column 0, row 1: cells 0 to 15 across, 1 to 8 down")));

    // Arrow keys elsewhere keep to their widget.
    auto* zoom = preview->findChild<QSpinBox*>();
    // The arrow keys move the frame while the scroll area has the focus. In the zoom box Right
    // belongs to the text cursor, and the frame must stay.
    zoom->setFocus(Qt::TabFocusReason);
    QTest::keyClick(zoom, Qt::Key_Right);
    QCOMPARE(preview->frameCell(), QPoint(0, 1));

    // Dragging centres the frame on the pointer, within the map.
    QTest::mousePress(screen, Qt::LeftButton, Qt::NoModifier, screen->pixelCentre(200, 40));
    // Centred on (200, 40) the frame would start at (136, 8), which is cell (17, 1); the last
    // possible column is 16.
    QCOMPARE(preview->frameCell(), QPoint(16, 1));
    const QPoint to = screen->pixelCentre(104, 36);
    // A move names no button of its own; that the left one is still held is told by the second
    // argument of the two, and this is what makes the move a drag.
    QMouseEvent move(QEvent::MouseMove, to, screen->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(screen, &move);
    // 104 - 64 = 40 pixels is column 5. 36 - 32 = 4 pixels is half a cell and comes out as row 1,
    // so the frame goes to the nearer cell instead of rounding down.
    QCOMPARE(preview->frameCell(), QPoint(5, 1));
    QTest::mouseRelease(screen, Qt::LeftButton, Qt::NoModifier, screen->pixelCentre(104, 36));
    QVERIFY(leftEdgeAt(40, 8));
}

void PreviewTest::rulesStayWithTheRow_data()
{
    // Kept as an int and cast back with Page(page), which spares the enumeration a metatype
    // declaration.
    QTest::addColumn<int>("page");
    QTest::newRow("image") << int(ImagePage);
    QTest::newRow("set") << int(SetPage);
}

void PreviewTest::rulesStayWithTheRow()
{
    QFETCH(int, page);

    const QString path = dir.filePath("grays.png");
    QVERIFY(grays().save(path));
    QListWidget* list = resultList(*window, Page(page));
    // The same file is added twice on purpose: if the rules were kept by path and not by row, the
    // untouched row would show them at the end.
    if (page == SetPage) {
        addSet(path, 2, 2);
        addSet(path, 2, 2);
    } else {
        dropFile(dropArea(*window, ImagePage), path);
        dropFile(dropArea(*window, ImagePage), path);
    }
    QCOMPARE(list->count(), 2);

    const auto find = [](PreviewWindow* preview, const QString& name) -> QWidget* {
        for (QWidget* widget : preview->findChildren<QWidget*>())
            if (widget->accessibleName() == name)
                return widget;
        return nullptr;
    };
    PreviewWindow* preview = openByEnter(list, 1);
    QVERIFY(preview);
    const QString plain = preview->declaration();
    auto* threshold = qobject_cast<QSpinBox*>(find(preview, "Threshold"));
    threshold->setFocus();
    // Typing replaces the selection; without it the digits would be added to the number already
    // there.
    threshold->selectAll();
    QTest::keyClicks(threshold, "600");
    QTest::keyClick(find(preview, "Invert"), Qt::Key_Space);
    QWidget* dither = find(preview, "Dithering");
    dither->setFocus();
    QTest::keyClick(dither, Qt::Key_Down);
    // The mask is switched on before its polarity is chosen, as the polarity box can be used only
    // with a mask.
    QTest::keyClick(find(preview, "Mask"), Qt::Key_Space);
    QWidget* polarity = find(preview, "Mask polarity");
    polarity->setFocus();
    QTest::keyClick(polarity, Qt::Key_Down);
    const PictureRules chosen = preview->rules();
    QCOMPARE(chosen.threshold, 600);
    QVERIFY(chosen.invert && chosen.mask);
    QCOMPARE(chosen.dither, Dither::FloydSteinberg);
    QCOMPARE(chosen.polarity, MaskPolarity::Opaque);
    const QString tuned = preview->declaration();
    const QString command = preview->command();
    QVERIFY(tuned != plain);
    QTest::keyClick(preview, Qt::Key_Escape);
    // Waits until the closed preview is destroyed, not just hidden, because openByEnter() takes
    // the last preview it finds among the window's children.
    QVERIFY(QTest::qWaitFor([this] { return !window->findChild<PreviewWindow*>(); }));

    // Opened again, the row's preview shows what it showed when it closed.
    preview = openByEnter(list, 1);
    QVERIFY(preview);
    const PictureRules kept = preview->rules();
    QCOMPARE(kept.threshold, chosen.threshold);
    QCOMPARE(kept.invert, chosen.invert);
    QCOMPARE(kept.dither, chosen.dither);
    QCOMPARE(kept.mask, chosen.mask);
    QCOMPARE(kept.polarity, chosen.polarity);
    // The restored mask has to bring its dependent box with it, not only its own tick.
    QVERIFY(find(preview, "Mask polarity")->isEnabled());
    QCOMPARE(preview->declaration(), tuned);
    QCOMPARE(preview->command(), command);
    QTest::keyClick(preview, Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([this] { return !window->findChild<PreviewWindow*>(); }));

    // The other row keeps its own, the defaults.
    preview = openByEnter(list, 0);
    QVERIFY(preview);
    QVERIFY(preview->rules().isDefault());
    // Both rows come from the same file, so the untouched one must give the very text the other
    // gave before it was tuned.
    QCOMPARE(preview->declaration(), plain);
}

void PreviewTest::copyEqualsTheRowsCopy_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    // The counts follow from the 12 x 3 picture: 2 bytes a row make image[6]; elements of 4 x 3
    // give three of 3 bytes, set[3][3]; the same picture as a map has three cells, map[3].
    QTest::addColumn<QString>("confirmation");
    QTest::newRow("image") << int(ImagePage) << "ML code"
                           << "image[6] copied";
    QTest::newRow("set") << int(SetPage) << "ML code"
                         << "set[3][3] copied";
    QTest::newRow("map") << int(MapPage) << "Map data"
                         << "map[3] copied";
}

void PreviewTest::copyEqualsTheRowsCopy()
{
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(QString, confirmation);
    const QString path =
        writePicture(dir, "wide", picture(12, 3, [](int x, int y) { return (x + y) % 3 == 0; }));
    // Without spaces, so that the window's check box is seen to reach the preview.
    QVERIFY(click(buttonWithText<QCheckBox>(window.get(), "Add spaces between values")));
    dropFile(dropArea(*window, ImagePage), path);
    addSet(path, 4, 3);
    // The map below needs a chosen tileset. It is the very picture the set was cut from, so each
    // of its cells has an equal element.
    QVERIFY(choose(resultList(*window, SetPage), 0));
    QVERIFY(showPage(*window, "Map"));
    dropFile(dropArea(*window, MapPage), path);
    // Adding the set and the map has changed the page; the row can be clicked only on a page that
    // is shown.
    QVERIFY(showPage(*window, page == ImagePage ? "Image" : page == SetPage ? "Set" : "Map"));

    QListWidget* list = resultList(*window, Page(page));
    const QString rowCopy = copy(list, 0, button);
    QVERIFY(rowCopy.startsWith(QStringLiteral("static const unsigned char ")));
    PreviewWindow* preview = openByEnter(list, 0);
    QVERIFY(preview);
    QCOMPARE(preview->findChild<QPlainTextEdit*>()->toPlainText(), rowCopy);
    // The row's own copy button has just put the same text on the clipboard, so without this the
    // check below would prove nothing.
    QGuiApplication::clipboard()->clear();
    auto* copyButton = buttonWithText<QPushButton>(preview, "&Copy");
    QVERIFY(click(copyButton));
    QCOMPARE(QGuiApplication::clipboard()->text(), rowCopy);
    QLabel* tip = shownToolTip();
    QVERIFY(tip);
    QCOMPARE(tip->text(), confirmation);
}

void PreviewTest::rulesChangePreviewAndCopy_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("options");

    // By hand: sums 0, 300, 510, 765 then 765, 510, 300, 0; dark when at most the threshold.
    QTest::newRow("threshold 600") << "threshold"
                                   << "static const unsigned char image[2] = { 224, 112 };\n"
                                   << QStringList{"###.", ".###"} << " --threshold 600";
    // The plain bytes are 192 (##..) and 48 (..##). Only the picture's four pixels are turned
    // over, giving 48 and 192; the four padding bits of each byte stay 0.
    QTest::newRow("invert") << "invert"
                            << "static const unsigned char image[2] = { 48, 192 };\n"
                            << QStringList{"..##", "##.."} << " --invert";
    // The transparent pixel is light in the picture and set in the AND mask, and so are
    // the four padding bits of each row.
    QTest::newRow("mask") << "mask"
                          << "static const unsigned char image[2] = { 64, 48 };\n"
                             "static const unsigned char image_mask[2] = { 143, 15 };\n"
                          << QStringList{".#..", "..##"} << " --mask";
    // The picture's bytes are those of the row above and the mask is its complement: 255 - 143 =
    // 112 and 255 - 15 = 240, so here the padding bits are 0.
    QTest::newRow("opaque mask") << "opaque mask"
                                 << "static const unsigned char image[2] = { 64, 48 };\n"
                                    "static const unsigned char image_mask[2] = { 112, 240 };\n"
                                 << QStringList{".#..", "..##"} << " --mask --mask-polarity opaque";
    // Ordered dithering against the 4 x 4 matrix, on the same sums.
    QTest::newRow("bayer4") << "bayer4"
                            << "" << QStringList() << " --dither bayer4";
}

void PreviewTest::rulesChangePreviewAndCopy()
{
    QFETCH(QString, change);
    QFETCH(QString, copied);
    QFETCH(QStringList, shown);
    QFETCH(QString, options);
    // The flat gray: sums of 381, just dark under the plain rule.
    const bool flat = change.startsWith("flat");
    const QString path = dir.filePath("grays.png");
    QImage gray(8, 4, QImage::Format_RGB32);
    gray.fill(qRgb(127, 127, 127));
    QVERIFY((flat ? gray : grays()).save(path));
    const int w = flat ? 8 : 4;
    const int h = flat ? 4 : 2;
    dropFile(dropArea(*window, ImagePage), path);
    QListWidget* list = resultList(*window, ImagePage);
    const QString plain = copy(list, 0, "ML code");
    if (!flat)
        QCOMPARE(plain, QStringLiteral("static const unsigned char image[2] = { 192, 48 };\n"));
    PreviewWindow* preview = openByEnter(list, 0);
    QVERIFY(preview);
    auto* screen = preview->findChild<ScreenView*>();
    // Drawing and copy must agree before the change too, otherwise a preview that was wrong from
    // the start could pass by chance.
    QCOMPARE(drawn(screen, w, h), expected(values(plain), w, h));

    auto find = [preview](const QString& name) -> QWidget* {
        for (QWidget* widget : preview->findChildren<QWidget*>())
            if (widget->accessibleName() == name)
                return widget;
        return nullptr;
    };
    if (change == "threshold") {
        auto* box = qobject_cast<QSpinBox*>(find("Threshold"));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, "600");
    } else if (change == "invert") {
        QTest::keyClick(find("Invert"), Qt::Key_Space);
    } else if (change.endsWith("mask")) {
        QWidget* mask = find("Mask");
        mask->setFocus();
        QTest::keyClick(mask, Qt::Key_Space);
        // Both mask rows come through this branch, since "opaque mask" ends in "mask" too; only
        // this one goes on to the polarity.
        if (change == "opaque mask") {
            QWidget* polarity = find("Mask polarity");
            QVERIFY(polarity->isEnabled());
            polarity->setFocus();
            QTest::keyClick(polarity, Qt::Key_Down);
        }
    } else {
        QWidget* dither = find("Dithering");
        dither->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(dither, Qt::Key_Down);
        // Makes sure that three steps from the first entry lead to this matrix, so that a new
        // entry in the box fails here and not in the comparison of the options.
        QCOMPARE(qobject_cast<QComboBox*>(dither)->currentText(), QStringLiteral("Bayer 4 x 4"));
    }

    QGuiApplication::clipboard()->clear();
    QVERIFY(click(buttonWithText<QPushButton>(preview, "&Copy")));
    const QString text = QGuiApplication::clipboard()->text();
    // The text on view and the text on the clipboard must be the same after the change, whichever
    // rule was applied.
    QCOMPARE(preview->findChild<QPlainTextEdit*>()->toPlainText(), text);
    if (!copied.isEmpty()) {
        QCOMPARE(text, copied);
        QCOMPARE(drawn(screen, 4, 2), shown);
    } else {
        // Whatever the matrix gives, the screen shows the copied bytes; a flat gray that
        // is all dark under the plain rule comes out of the matrix as a pattern.
        QCOMPARE(drawn(screen, w, h), expected(values(text), w, h));
        if (flat) {
            QCOMPARE(values(plain), QVector<int>(4, 255));
            const QString pattern = drawn(screen, w, h).join(QString());
            QVERIFY(pattern.contains(QLatin1Char('#')) && pattern.contains(QLatin1Char('.')));
        }
    }
    // The options appear only for what differs from the defaults; the file name needs no quotes
    // here. Names that do are tried in copyCommandGivesTheSameText().
    QCOMPARE(preview->command(), QStringLiteral("bitloom-convert image ") + path + options);
}

void PreviewTest::setRulesChangeElements()
{
    // Two elements of 4 x 2 from the grays twice over; inverted, element 1 flips.
    QImage twice(8, 2, QImage::Format_ARGB32);
    twice.fill(Qt::white);
    // Drops the alpha, so the transparent corner counts as plain black and both elements are
    // mirror images of each other.
    const QImage one = grays().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            twice.setPixel(x, y, one.pixel(x, y));
            // 3 - x mirrors the second element left to right. Its plain rows are ..## and ##..,
            // inverted 192 and 48, the reverse of element 0; a preview that mixed up the two
            // elements would show.
            twice.setPixel(x + 4, y, one.pixel(3 - x, y));
        }
    const QString path = dir.filePath("twice.png");
    QVERIFY(twice.save(path));
    addSet(path, 4, 2);
    PreviewWindow* preview = openByEnter(resultList(*window, SetPage), 0);
    QVERIFY(preview);
    // Takes the first check box found; the next line makes sure it is the one meant.
    auto* invert = preview->findChild<QCheckBox*>();
    QCOMPARE(accessibleName(invert), QStringLiteral("Invert"));
    invert->setFocus();
    QTest::keyClick(invert, Qt::Key_Space);
    QCOMPARE(preview->declaration(), QStringLiteral("static const unsigned char set[2][2] = {\n"
                                                    "\t{ 48, 192 },\n"
                                                    "\t{ 192, 48 },\n"
                                                    "};\n"));
    QSpinBox* index = nullptr;
    for (QSpinBox* box : preview->findChildren<QSpinBox*>())
        if (accessibleName(box) == QStringLiteral("Element index"))
            index = box;
    index->setFocus();
    QTest::keyClick(index, Qt::Key_Up);
    QCOMPARE(drawn(preview->findChild<ScreenView*>(), 4, 2), (QStringList{"##..", "..##"}));
    // For a set the command also has to carry the element size and the border kind, or the tool
    // could not cut the picture in the same way.
    QCOMPARE(preview->command(),
             QStringLiteral("bitloom-convert set ") + path + " --size 4x2 --borders none --invert");
}

void PreviewTest::copyCommandGivesTheSameText_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "sprite.png";
    QTest::newRow("blank and quote") << "it's a sprite.png";
    QTest::newRow("shell signs") << "$(echo x) `y` \"z\" \\ ; & !.png";
}

void PreviewTest::copyCommandGivesTheSameText()
{
    QFETCH(QString, name);
    const QString path = dir.filePath(name);
    QVERIFY(grays().save(path, "PNG"));
    dropFile(dropArea(*window, ImagePage), path);
    PreviewWindow* preview = openByEnter(resultList(*window, ImagePage), 0);
    QVERIFY(preview);
    // The first check box is "Invert", as the end of the command confirms. It puts an option after
    // the path, so the quoting has to end in the right place.
    QTest::keyClick(preview->findChild<QCheckBox*>(), Qt::Key_Space);

    QGuiApplication::clipboard()->clear();
    auto* button = buttonWithText<QPushButton>(preview, "Copy co&mmand");
    QVERIFY(button && button->isEnabled());
    QVERIFY(click(button));
    const QString line = QGuiApplication::clipboard()->text();
    QVERIFY(line.startsWith(QStringLiteral("bitloom-convert image ")));
    QVERIFY(line.endsWith(QStringLiteral(" --invert")));
    QLabel* tip = shownToolTip();
    QVERIFY(tip);
    QCOMPARE(tip->text(), QStringLiteral("command copied"));

    // A real shell reads the file's own path back from the line.
    QProcess shell;
    const QString words = line.mid(int(qstrlen("bitloom-convert image ")));
    // printf repeats its format for each argument, so every word the shell makes of the line comes
    // out on a line of its own. A name split at a blank would give more lines, and an expanded
    // $(echo x) another text.
    shell.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' ") + words});
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()),
             path + QStringLiteral("\n--invert\n"));

    // A pasted picture has no file: no command.
    QGuiApplication::clipboard()->setImage(grays());
    // The preview was the window in use; the paste is meant for the main window, which has to be
    // active for it.
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
    PreviewWindow* pasted = openByEnter(resultList(*window, ImagePage), 0);
    // The new row is at the top, row 0. The comparison guards against openByEnter() handing back
    // the first preview, which is still open.
    QVERIFY(pasted && pasted != preview);
    QVERIFY(!buttonWithText<QPushButton>(pasted, "Copy co&mmand")->isEnabled());
    QCOMPARE(pasted->command(), QString());
}

void PreviewTest::everyControlNamedAndReachedByKeys()
{
    dropFile(dropArea(*window, ImagePage), writePicture(dir, "keys", fromRows({"#.", ".#"})));
    PreviewWindow* preview = openByEnter(resultList(*window, ImagePage), 0);
    QVERIFY(preview);
    QApplication::setActiveWindow(preview);
    QVERIFY(QTest::qWaitForWindowActive(preview));
    preview->findChild<QCheckBox*>(QString())->setFocus();
    // The mask on, so that its polarity is reachable too.
    QWidget* mask = nullptr;
    for (QCheckBox* box : preview->findChildren<QCheckBox*>())
        if (accessibleName(box) == QStringLiteral("Mask"))
            mask = box;
    QVERIFY(mask);
    mask->setFocus();
    QTest::keyClick(mask, Qt::Key_Space);

    QSet<QWidget*> reached;
    for (int i = 0; i < 40; ++i) {
        // Noted before the Tab is sent, so that the widget the round starts from counts as well.
        reached.insert(QApplication::focusWidget());
        // 40 presses are four times the ten names looked for, enough to come round to the start
        // again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const QStringList names = {
        "Calculator screen", "Zoom",        "Threshold", "Invert",      "Dithering", "Mask",
        "Mask polarity",     "Declaration", "Copy",      "Copy command"};
    // Combo boxes tell their current text as their accessible name, the others the name given.
    for (const QString& name : names) {
        bool found = false;
        // Compares the name set on the widget, since a combo box tells its current text through
        // the interface. A null pointer in the set, from a moment without focus, is passed over
        // here and reported by the last loop.
        for (QWidget* widget : reached)
            found = found || (widget && widget->accessibleName() == name);
        QVERIFY2(found, qPrintable(name));
    }
    for (QWidget* widget : reached)
        QVERIFY2(widget && !accessibleName(widget).isEmpty() && !widget->accessibleName().isEmpty(),
                 widget ? widget->metaObject()->className() : "none");
}

void PreviewTest::maskedTextsCompile_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("use");
    // Both arrays are read, because gcc warns about a static constant that a C file does not use,
    // and -Werror makes that an error. The indexes are inside the arrays: 8 x 2 pixels are 2
    // bytes, and the set has 2 elements of 2 bytes.
    QTest::newRow("image") << int(ImagePage) << "image[0] + image_mask[1]";
    QTest::newRow("set") << int(SetPage) << "set[1][0] + set_mask[0][1]";
}

// The texts of the rules, a mask with them, as a C compiler takes them.
void PreviewTest::maskedTextsCompile()
{
    QFETCH(int, page);
    QFETCH(QString, use);
    QImage sprites(8, 2, QImage::Format_ARGB32);
    sprites.fill(qRgba(0, 0, 0, 0));
    // Opaque pixels at x = 0, 3 and 6, in rows 0, 1 and 0, on a transparent ground, so that both
    // arrays hold more than one value.
    for (int x = 0; x < 8; x += 3)
        sprites.setPixel(x, x % 2, qRgba(0, 0, 0, 255));
    const QString path = dir.filePath("sprites.png");
    QVERIFY(sprites.save(path));
    if (page == ImagePage)
        dropFile(dropArea(*window, ImagePage), path);
    else
        addSet(path, 4, 2);
    PreviewWindow* preview = openByEnter(resultList(*window, Page(page)), 0);
    QVERIFY(preview);
    for (QCheckBox* box : preview->findChildren<QCheckBox*>())
        if (box->accessibleName() == QStringLiteral("Mask"))
            QTest::keyClick(box, Qt::Key_Space);
    // Without the mask the text would have no second array, and the expression in "use" would not
    // compile for another reason than the one tested.
    QVERIFY(preview->rules().mask);
    QGuiApplication::clipboard()->clear();
    QVERIFY(click(buttonWithText<QPushButton>(preview, "&Copy")));
    const QString text = QGuiApplication::clipboard()->text();
    QVERIFY(text.contains(QStringLiteral("_mask[")));

    QFile c(dir.filePath("use.c"));
    QVERIFY(c.open(QIODevice::WriteOnly));
    // The function follows the copied text, which stands first in the file as it would after
    // pasting.
    c.write(text.toUtf8() + "int use(void) { return " + use.toUtf8() + "; }\n");
    c.close();
    QProcess gcc;
    // Joins the compiler's messages to its output, so that readAll() can show them when the check
    // fails.
    gcc.setProcessChannelMode(QProcess::MergedChannels);
    gcc.start(QStringLiteral("gcc"), {"-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-c",
                                      c.fileName(), "-o", dir.filePath("use.o")});
    QVERIFY(gcc.waitForFinished(30000));
    QVERIFY2(gcc.exitCode() == 0, gcc.readAll().constData());
}

void PreviewTest::commandWritesTheCopiedText_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("change");
    // Steps down the Format box: ML, gint, then (a font only) GFX.
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("font");
    QTest::newRow("image") << int(ImagePage) << "" << 0 << false;
    QTest::newRow("image, no spaces") << int(ImagePage) << "no spaces" << 0 << false;
    QTest::newRow("set") << int(SetPage) << "" << 0 << false;
    QTest::newRow("image, rules") << int(ImagePage) << "rules" << 0 << false;
    QTest::newRow("set, rules") << int(SetPage) << "rules" << 0 << false;
    QTest::newRow("image, file name") << int(ImagePage) << "file name" << 0 << false;
    QTest::newRow("set, file name") << int(SetPage) << "file name" << 0 << false;
    // GFX is no choice for pictures: the arrow keys stop at gint.
    QTest::newRow("image, gint") << int(ImagePage) << "" << 2 << false;
    QTest::newRow("image, gint, rules") << int(ImagePage) << "rules" << 1 << false;
    QTest::newRow("set, gint") << int(SetPage) << "" << 2 << false;
    QTest::newRow("set, gint, file name") << int(SetPage) << "file name" << 1 << false;
    QTest::newRow("font") << int(SetPage) << "" << 0 << true;
    // "threshold" is applied only in the font branch of the test, while "rules" sets three rules
    // at once for pictures.
    QTest::newRow("font, threshold") << int(SetPage) << "threshold" << 0 << true;
    QTest::newRow("font, gint, proportional") << int(SetPage) << "proportional" << 1 << true;
    QTest::newRow("font, GFX, file name") << int(SetPage) << "file name" << 2 << true;
}

// The copied command line, run by sh with the built bitloom-convert, writes the very text
// that Copy copies.
void PreviewTest::commandWritesTheCopiedText()
{
#ifndef BITLOOM_CONVERT_DIR
    // The directory of the tool is set by the build; without it there is nothing to run and the
    // rows are skipped.
    QSKIP("bitloom-convert is not built");
#else
    QFETCH(int, page);
    QFETCH(QString, change);
    QFETCH(int, format);
    QFETCH(bool, font);
    auto shell = [](const QString& line, QByteArray* out) {
        QProcess sh;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Put in front of the search path, so that the copied line, which names the tool without a
        // directory, runs the one just built and not an installed one.
        environment.insert(QStringLiteral("PATH"), QStringLiteral(BITLOOM_CONVERT_DIR ":") +
                                                       environment.value(QStringLiteral("PATH")));
        sh.setProcessEnvironment(environment);
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), line});
        // A shell that cannot be started or does not finish in 30 seconds gives -1, which is not
        // the 0 the callers ask for.
        if (!sh.waitForFinished(30000))
            return -1;
        *out = sh.readAllStandardOutput();
        return sh.exitCode();
    };
    if (change == "rules") {
        QByteArray help;
        shell(QStringLiteral("bitloom-convert image --help"), &help);
        if (!help.contains("--threshold"))
            QSKIP("this bitloom-convert has no one-bit rules yet");
    }

    // Gray levels with some transparency, in a file whose name needs quoting.
    QImage sprites(8, 2, QImage::Format_ARGB32);
    // Top row: grays with sums 0, 96, 192 and so on to 672, the third pixel transparent. The lower
    // row has unequal channels, so both programs must add them up in the same way.
    for (int x = 0; x < 8; ++x) {
        sprites.setPixel(x, 0, qRgba(x * 32, x * 32, x * 32, x == 2 ? 0 : 255));
        sprites.setPixel(x, 1, qRgba(255 - x * 32, 200, 10, 255));
    }
    const QString path = dir.filePath(QStringLiteral("it's a sprite.png"));
    QVERIFY(sprites.save(path));
    if (page == ImagePage) {
        if (change == "no spaces")
            QVERIFY(click(buttonWithText<QCheckBox>(window.get(), "Add spaces between values")));
        dropFile(dropArea(*window, ImagePage), path);
    } else {
        addSet(path, 4, 2);
    }
    PreviewWindow* preview = openByEnter(resultList(*window, Page(page)), 0);
    QVERIFY(preview);
    if (change == "rules") {
        for (QWidget* widget : preview->findChildren<QWidget*>()) {
            // Set directly and not by keys: the point here is the text the rules give, and the
            // keys have tests of their own.
            if (widget->accessibleName() == QStringLiteral("Threshold"))
                qobject_cast<QSpinBox*>(widget)->setValue(500);
            if (widget->accessibleName() == QStringLiteral("Dithering"))
                qobject_cast<QComboBox*>(widget)->setCurrentIndex(2);
            if (widget->accessibleName() == QStringLiteral("Mask"))
                qobject_cast<QCheckBox*>(widget)->setChecked(true);
        }
        QVERIFY(!preview->rules().isDefault());
    }
    if (font) {
        // Quotes and a comma, which the shell and YAML must both keep.
        QVERIFY(previewAsFont(preview, QStringLiteral("'A','\"'")));
        if (change == "threshold")
            namedChild<QSpinBox>(preview, QStringLiteral("Threshold"))->setValue(600);
        if (change == "proportional")
            QTest::keyClick(namedChild<QCheckBox>(preview, QStringLiteral("Proportional")),
                            Qt::Key_Space);
        QVERIFY2(preview->font(), qPrintable(preview->fontProblem()));
    }
    QVERIFY(chooseFormat(preview, format));
    const Target targets[] = {Target::Ml, Target::Gint, Target::Gfx};
    // The steps index the table, but a picture's box ends at gint: format 2 without a font counts
    // as 1, with a font it is GFX.
    QCOMPARE(int(preview->target()), int(targets[font ? format : std::min(format, 1)]));
    if (change == "file name")
        QVERIFY(click(buttonWithText<QCheckBox>(preview, "Use &file name")));
    QGuiApplication::clipboard()->clear();
    QVERIFY(click(buttonWithText<QPushButton>(preview, "&Copy")));
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY(click(buttonWithText<QPushButton>(preview, "Copy co&mmand")));
    const QString line = QGuiApplication::clipboard()->text();
    QByteArray written;
    // The line is run exactly as it was copied. The exit status is compared first, since a failed
    // run would leave only part of the text.
    QCOMPARE(shell(line, &written), 0);
    QCOMPARE(QString::fromUtf8(written), copied);
    // Makes sure that the format asked for is really in the text, not only that both programs
    // agree. For ML the empty start fits any text.
    const char* starts[] = {"", "#include <gint/display.h>",
                            font ? "#include <Adafruit_GFX.h>" : ""};
    QVERIFY2(copied.startsWith(QLatin1String(starts[preview->target() == Target::Gint  ? 1
                                                    : preview->target() == Target::Gfx ? 2
                                                                                       : 0])),
             qPrintable(copied));
    if (font) {
        QVERIFY(line.startsWith(QStringLiteral("bitloom-convert font ")));
        QCOMPARE(line.contains(QStringLiteral(" --proportional")), change == "proportional");
    }

    // The manifest entry, under "assets:", gives the same text after the array's sizes.
    QVERIFY(click(buttonWithText<QPushButton>(preview, "Copy ma&nifest entry")));
    const QString entry = QGuiApplication::clipboard()->text();
    QVERIFY2(entry.startsWith(QStringLiteral("  - file: ")), qPrintable(entry));
    QFile manifest(dir.filePath(QStringLiteral("assets.yaml")));
    QVERIFY(manifest.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The entry is already indented as an item of a list, so it goes under "assets:" unchanged.
    manifest.write("# pasted from the preview\nassets:\n" + entry.toUtf8());
    manifest.close();
    QByteArray converted;
    QCOMPARE(shell(QStringLiteral("bitloom-convert manifest ") + shell_quoted(manifest.fileName()),
                   &converted),
             0);
    // A manifest's header has gint's include once, at its top, before the pictures' sizes.
    const QString include = QStringLiteral("#include <gint/display.h>\n\n");
    const bool gint = !font && preview->target() == Target::Gint;
    // Checked before it is cut off in the next line, which removes as many characters whatever
    // they are.
    QVERIFY(!gint || copied.startsWith(include));
    const QString body = gint ? copied.mid(include.size()) : copied;
    // Only the end is compared, because the manifest's output puts the size constants before the
    // array. For a gint picture it runs: the include, the sizes, then the body.
    QVERIFY2(QString::fromUtf8(converted).endsWith(body),
             qPrintable(QString::fromUtf8(converted) + QStringLiteral("\n--- from ---\n") + entry));
    // A picture's sizes come first; a font's text has its own constants.
    QVERIFY(font || converted.startsWith(gint ? (include + QStringLiteral("#define ")).toUtf8()
                                              : QByteArray("#define ")));
#endif
}

// A proportional font's sample: each glyph at the width of its ink, a glyph without ink a
// third of the cell, one column between two, characters the font lacks left out.
void PreviewTest::fontSampleDrawnAtGlyphWidths()
{
    const QStringList cells[] = {{".#..", ".#..", ".#.."},  // A: one column
                                 {"###.", "#.#.", "###."},  // B: three
                                 {"....", "....", "...."}}; // C: no ink
    // The three cells are joined row by row into one sheet of 12 x 3, which 4 x 3 elements cut
    // apart again.
    QStringList sheet = {"", "", ""};
    for (const QStringList& cell : cells)
        for (int y = 0; y < 3; ++y)
            sheet[y] += cell[y];
    addSet(writePicture(dir, "glyphs", fromRows(sheet)), 4, 3);
    PreviewWindow* preview = openByEnter(resultList(*window, SetPage), 0);
    QVERIFY(preview);
    auto* screen = preview->findChild<ScreenView*>();
    // The range names three characters for the three cells: A, B and C in the order of the sheet.
    QVERIFY(previewAsFont(preview, QStringLiteral("U+0041-U+0043")));
    // The sample takes the place of the single element, so its index has nothing to choose.
    QVERIFY(!namedChild<QSpinBox>(preview, QStringLiteral("Element index"))->isEnabled());
    auto* sample = namedChild<QLineEdit>(preview, QStringLiteral("Sample text"));
    type(sample, QStringLiteral("BA"));
    // Every glyph as wide as the cell.
    QCOMPARE(drawn(screen, 9, 3), QStringList({"###...#..", "#.#...#..", "###...#.."}));
    const auto toldAtEnd = [preview](const QString& end) {
        for (QLabel* label : preview->findChildren<QLabel*>())
            if (label->text().endsWith(end))
                return true;
        return false;
    };
    // Lines broken at the screen's 128 columns: 25 glyphs of 4 and their spacing, then 15.
    type(sample, QString(40, QLatin1Char('B')));
    // 25 glyphs of 4 columns with 24 gaps are 124 wide; one more would need 129, beyond the
    // screen's 128. The other 15 go to a second line, and two lines of 3 are 6 high.
    QVERIFY(toldAtEnd(QStringLiteral("the sample is 124 x 6 pixels")));

    QTest::keyClick(namedChild<QCheckBox>(preview, QStringLiteral("Proportional")), Qt::Key_Space);
    type(sample, QStringLiteral("BAC A"));
    // C has no ink and gets a third of the cell's 4 columns, rounded up to 2: columns 6 and 7 are
    // its own, 5 and 8 the gaps. The blank in the text is not in the font and takes no room at
    // all.
    QCOMPARE(drawn(screen, 10, 3), QStringList({"###.#....#", "#.#.#....#", "###.#....#"}));
    // B, A, C and A with a column between two: 3 + 1 + 1 + 1 + 2 + 1 + 1.
    QVERIFY(toldAtEnd(QStringLiteral("the sample is 10 x 3 pixels (not in the font: U+0020 ' ')")));

    // Back to the elements: element 0 is drawn again, its text the set's.
    QTest::keyClick(namedChild<QCheckBox>(preview, QStringLiteral("As a font")), Qt::Key_Space);
    QVERIFY(!preview->asFont());
    // Compared with the first cell of the sheet: the sample must leave nothing of itself behind
    // when the preview goes back to the elements.
    QCOMPARE(drawn(screen, 4, 3), cells[0]);
    QVERIFY(preview->declaration().startsWith(QStringLiteral("static const unsigned char set[3]")));
}

void PreviewTest::nothingToCopyTellsWhy_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("charset"); // empty: not a font
    QTest::addColumn<QString>("told");
    // Five columns over the limit and a single row high, so it is the width alone that is refused.
    QTest::newRow("gint, too wide") << int(ImagePage) << 4100 << ""
                                    << "is 4100 x 1 pixels, more than gint's 4095 x 4095";
    QTest::newRow("font, bad charset") << int(SetPage) << 8 << "U+ZZ"
                                       << "The charset \"U+ZZ\"";
    // The picture is 8 x 1 and the elements 4 x 1, so there are two cells for the 95 printable
    // characters of ASCII.
    QTest::newRow("font, too few cells") << int(SetPage) << 8 << "print"
                                         << "95";
}

// What cannot be written shows why in the text, and Copy leaves the clipboard alone.
void PreviewTest::nothingToCopyTellsWhy()
{
    QFETCH(int, page);
    QFETCH(int, width);
    QFETCH(QString, charset);
    QFETCH(QString, told);
    const QString path =
        writePicture(dir, "wide", picture(width, 1, [](int x, int) { return x % 3 == 0; }));
    if (page == ImagePage)
        dropFile(dropArea(*window, ImagePage), path);
    else
        addSet(path, 4, 1);
    PreviewWindow* preview = openByEnter(resultList(*window, Page(page)), 0);
    QVERIFY(preview);
    // An empty charset marks the row for a picture, whose format is moved one step down, to gint.
    if (!charset.isEmpty())
        QVERIFY(previewAsFont(preview, charset));
    else
        QVERIFY(chooseFormat(preview, 1));
    // The reason stands only in the text view; the declaration itself is empty, so that Copy has
    // nothing it could take for one.
    QCOMPARE(preview->declaration(), QString());
    const QString shown = preview->findChild<QPlainTextEdit*>()->toPlainText();
    QVERIFY2(shown.startsWith(QStringLiteral("[Nothing to copy: ")) && shown.contains(told),
             qPrintable(shown));
    // A known text is put there instead of clearing it, because an emptied clipboard would look
    // the same as one that Copy had overwritten with nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QVERIFY(click(buttonWithText<QPushButton>(preview, "&Copy")));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

QTEST_MAIN(PreviewTest)
#include "tst_preview.moc"
