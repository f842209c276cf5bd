// The window itself: its size and title, the side bar and its pages, keyboard focus, the
// border kinds, the tileset choice, the Help dialog, and reading the style sheet file.

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "StyleSheet.h"
#include "WindowDriver.h"

// Drives a real, shown main window through the helpers of WindowDriver.h and compares what its
// widgets report. Each test, and each data row of one, gets a new window from init() and gives it
// up in cleanup(), so state can pass between pages but not between tests; the files written to the
// shared temporary directory do stay. The Help tests have to queue their look at the dialog before
// they open it, because opening it returns only once the dialog is closed. The style sheet tests
// leave the window alone and call readStyleSheet() on files they write, or leave out, themselves.
Q_DECLARE_METATYPE(QListWidgetItem*)

using namespace driver;

namespace {

const QString prompt = QStringLiteral("Drag and drop an image here.");

// What one Help dialog looked like while it was open.
struct HelpSeen
{
    // Becomes null when the dialog is destroyed, which lets the test see after the click that no
    // dialog outlives the press that opened it.
    QPointer<QDialog> dialog;
    // Starts at the value the test rejects, like the flags and widths below, so a round in which
    // answerHelp() met no dialog fails instead of passing on defaults.
    bool hasParent = true;
    bool applicationModal = false;
    int width = 0;
    int minimumWidth = 0;
    int maximumWidth = 0;
    QString text;
    bool wordWrap = false;
    bool okIsAccept = false;
    bool closedByOk = false;
};

// Waits for the modal dialog, notes what it shows and presses its "Ok" button; a dialog
// without one is rejected so that the test cannot hang.
void answerHelp(HelpSeen* seen, int attempts = 200)
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
        // With 200 attempts 10 ms apart, the dialog has about two seconds to appear; after that
        // the notes keep their starting values.
        if (attempts > 0)
            QTimer::singleShot(10, [seen, attempts] { answerHelp(seen, attempts - 1); });
        return;
    }
    seen->dialog = dialog;
    seen->hasParent = dialog->parent() != nullptr;
    seen->applicationModal = dialog->windowModality() == Qt::ApplicationModal;
    seen->width = dialog->width();
    seen->minimumWidth = dialog->minimumWidth();
    seen->maximumWidth = dialog->maximumWidth();
    if (auto* label = dialog->findChild<QLabel*>()) {
        seen->text = label->text();
        seen->wordWrap = label->wordWrap();
    }
    auto* ok = buttonWithText<QPushButton>(dialog, QStringLiteral("Ok"));
    auto* box = dialog->findChild<QDialogButtonBox*>();
    // The role is asked of the box and not judged by the caption; without a button or a box the
    // answer is false.
    seen->okIsAccept = ok && box && box->buttonRole(ok) == QDialogButtonBox::AcceptRole;
    if (ok) {
        // The click is delivered before the next line runs, so a button that ends the dialog has
        // already hidden it there. The dialog object still exists, since this code runs inside the
        // dialog's own event loop.
        QTest::mouseClick(ok, Qt::LeftButton);
        seen->closedByOk = !dialog->isVisible();
    }
    if (dialog->isVisible())
        dialog->reject();
}

} // namespace

// Qt Test runs the private slots as tests in the order declared; a slot whose name ends in _data
// fills the table for the slot named without that ending, and init() and cleanup() run around each
// row of it.
class MainWindowTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowHasTitleAndSizes();
    void windowStartsWithIdlePages();
    void sideBarOffersModesAboveHelp();
    void modeButtonsSwitchPagesAndPagesKeepState();
    void modeButtonsNeverTakeFocus();
    void borderKindsAreExclusive_data();
    void borderKindsAreExclusive();
    void currentTilesetChangeShowsNewTileset();
    void helpShowsSeparateDialogsInARow();
    void helpShowsAllOfItsText_data();
    void helpShowsAllOfItsText();

    void styleSheetIsReadUpToFirstNul_data();
    void styleSheetIsReadUpToFirstNul();
    void missingStyleSheetFailsAndLeavesSheet();

  private:
    // Lives as long as the test object, so tests share it: a name used twice is the same file, and
    // "missing.png" and "absent.style" must not be written by any test.
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

void MainWindowTest::initTestCase()
{
    // QSignalSpy stores signal arguments as variants, and currentItemChanged carries two item
    // pointers; the type must be registered before the spy is made.
    qRegisterMetaType<QListWidgetItem*>();
}

void MainWindowTest::init()
{
    QVERIFY(dir.isValid());
    window = std::make_unique<MainWindow>();
    window->show();
    // Positions, sizes and visibility are compared in the tests, and these can be relied on only
    // when the window system has shown the window.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void MainWindowTest::cleanup()
{
    window.reset();
}

void MainWindowTest::windowHasTitleAndSizes()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("Bitloom"));
    QCOMPARE(window->parent(), nullptr);
    QCOMPARE(window->minimumSize(), QSize(600, 400));
    QCOMPARE(window->size(), QSize(800, 400));

    // Both sides are below the minimum of 600 x 400 and both are raised to it; the larger size
    // further down is taken as it is.
    window->resize(300, 200);
    QCOMPARE(window->size(), QSize(600, 400));
    window->resize(1000, 700);
    QCOMPARE(window->size(), QSize(1000, 700));
}

void MainWindowTest::windowStartsWithIdlePages()
{
    for (Page p : {ImagePage, SetPage, MapPage}) {
        QVERIFY(dropArea(*window, p));
        QCOMPARE(dropArea(*window, p)->text(), prompt);
        QCOMPARE(resultList(*window, p)->count(), 0);
    }
    // A widget on a hidden page reports itself as not visible, so these three lines tell which
    // page is in front.
    QVERIFY(dropArea(*window, ImagePage)->isVisible());
    QVERIFY(!dropArea(*window, SetPage)->isVisible());
    QVERIFY(!dropArea(*window, MapPage)->isVisible());

    QVERIFY(buttonWithText<QCheckBox>(window.get(), "Add spaces between values")->isChecked());
    QVERIFY(!buttonWithText<QCheckBox>(window.get(), "Wrap at 80 characters")->isChecked());
    QCOMPARE(field(*window, "Element width")->text(), QString());
    QCOMPARE(field(*window, "Element height")->text(), QString());
    QCOMPARE(field(*window, "Element width")->validator(), nullptr);
    QCOMPARE(selectedTileset(*window)->text(), QStringLiteral("None"));
    QCOMPARE(resultList(*window, SetPage)->currentItem(), nullptr);
}

void MainWindowTest::sideBarOffersModesAboveHelp()
{
    const QStringList modes = {"Image", "Set", "Map"};
    // One less than the smallest possible y, so that a first button at the very top passes the
    // comparison too.
    int previousBottom = -1;
    for (const QString& mode : modes) {
        auto* button = buttonWithText<QToolButton>(window.get(), mode);
        QVERIFY2(button, qPrintable(mode));
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(button->iconSize(), QSize(33, 29));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(!button->isCheckable());
        QVERIFY(button->y() > previousBottom);
        previousBottom = button->geometry().bottom();
    }
    auto* help = buttonWithText<QPushButton>(window.get(), "Help");
    QVERIFY(help);
    QVERIFY(help->y() > previousBottom);
    const QWidget* sideBar = help->parentWidget();
    // The stretch holds the modes together at the top and "Help" at the bottom.
    const int top = buttonWithText<QToolButton>(window.get(), "Image")->y();
    QVERIFY(top < 20);
    // bottom() is the last row inside the button, so the difference is one more than the number of
    // free rows between the two buttons.
    QVERIFY(buttonWithText<QToolButton>(window.get(), "Set")->y() -
                buttonWithText<QToolButton>(window.get(), "Image")->geometry().bottom() <
            12);
    QVERIFY(sideBar->height() - help->geometry().bottom() < 20);
    // y() and geometry() count from the parent widget; the comparisons above mean something only
    // if the buttons share one.
    QCOMPARE(buttonWithText<QToolButton>(window.get(), "Map")->parentWidget(), sideBar);
    QVERIFY(sideBar->geometry().right() < page(*window, ImagePage)->geometry().left());
}

void MainWindowTest::modeButtonsSwitchPagesAndPagesKeepState()
{
    DropArea* imageArea = dropArea(*window, ImagePage);
    // The top row of 8 pixels is dark and the lower one light, which gives the bytes 255 and 0
    // compared below.
    dropFile(imageArea,
             writePicture(dir, "keep", picture(8, 2, [](int, int y) { return y == 0; })));
    QCOMPARE(resultList(*window, ImagePage)->count(), 1);
    QVERIFY(click(buttonWithText<QCheckBox>(window.get(), "Add spaces between values")));
    QVERIFY(click(buttonWithText<QCheckBox>(window.get(), "Wrap at 80 characters")));
    // A status stays on its page too.
    const QString missing = dir.filePath("missing.png");
    // The file does not exist. The failed load changes the text of the drop area and adds no row,
    // so the count is still 1 when the page comes back.
    dropFile(imageArea, missing);
    QCOMPARE(imageArea->text(), QStringLiteral("No image could be loaded."));

    QVERIFY(showPage(*window, "Set"));
    QVERIFY(dropArea(*window, SetPage)->isVisible());
    QVERIFY(!imageArea->isVisible());
    type(field(*window, "Element width"), "12");
    auto* separation = buttonWithText<QRadioButton>(window.get(), "  Separation");
    QVERIFY(click(separation));

    QVERIFY(showPage(*window, "Map"));
    QVERIFY(dropArea(*window, MapPage)->isVisible());
    QVERIFY(!dropArea(*window, SetPage)->isVisible());

    QVERIFY(showPage(*window, "Image"));
    QVERIFY(showPage(*window, "Image")); // the page already shown stays
    QVERIFY(imageArea->isVisible());
    QCOMPARE(resultList(*window, ImagePage)->count(), 1);
    QCOMPARE(imageArea->text(), QStringLiteral("No image could be loaded."));
    QVERIFY(!buttonWithText<QCheckBox>(window.get(), "Add spaces between values")->isChecked());
    QVERIFY(buttonWithText<QCheckBox>(window.get(), "Wrap at 80 characters")->isChecked());
    // The row was added while the spaces were on and is copied after they were switched off:
    // "255,0" shows that the check box counts at the time of copying.
    QCOMPARE(copy(resultList(*window, ImagePage), 0, "ML code"),
             QStringLiteral("static const unsigned char image[2] = { 255,0 };\n"));

    QVERIFY(showPage(*window, "Set"));
    QCOMPARE(field(*window, "Element width")->text(), QStringLiteral("12"));
    QVERIFY(separation->isChecked());
}

void MainWindowTest::modeButtonsNeverTakeFocus()
{
    // Key events move the focus only in the active window, so the test waits for the activation
    // before the first Tab.
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto* help = buttonWithText<QPushButton>(window.get(), "Help");

    // Tab through each page, twice round, and note every widget that gets the focus.
    const auto focusRound = [this] {
        QSet<QWidget*> reached;
        for (int i = 0; i < 24; ++i) {
            QWidget* focus = QApplication::focusWidget();
            // While nothing has the focus the window itself gets the Tab, which starts the round.
            QTest::keyClick(focus ? focus : window.get(), Qt::Key_Tab);
            if (QApplication::focusWidget())
                reached.insert(QApplication::focusWidget());
        }
        return reached;
    };

    const QSet<QWidget*> onImage = focusRound();
    QVERIFY(onImage.contains(help));
    QVERIFY(onImage.contains(buttonWithText<QCheckBox>(window.get(), "Add spaces between values")));
    QVERIFY(onImage.contains(buttonWithText<QCheckBox>(window.get(), "Wrap at 80 characters")));
    QVERIFY(onImage.contains(resultList(*window, ImagePage)));

    QVERIFY(showPage(*window, "Set"));
    const QSet<QWidget*> onSet = focusRound();
    QVERIFY(onSet.contains(help));
    QVERIFY(onSet.contains(field(*window, "Element width")));
    QVERIFY(onSet.contains(field(*window, "Element height")));
    bool radioReached = false;
    // In an exclusive group Tab stops at the checked button and the arrow keys do the rest, so
    // reaching one of the radio buttons is enough.
    for (QAbstractButton* radio : window->findChild<QButtonGroup*>()->buttons())
        radioReached = radioReached || onSet.contains(radio);
    QVERIFY(radioReached);
    QVERIFY(onSet.contains(resultList(*window, SetPage)));

    for (QWidget* widget : onImage + onSet)
        QVERIFY2(!qobject_cast<QToolButton*>(widget), "a mode button took the focus");

    // Pressing a mode button leaves the focus where it was.
    field(*window, "Element height")->setFocus(Qt::TabFocusReason);
    // The Map page hides the field, so this asks for more than a button that takes no focus: the
    // field must have the focus again once its page is back.
    QVERIFY(showPage(*window, "Map"));
    QVERIFY(showPage(*window, "Set"));
    QCOMPARE(QApplication::focusWidget(), field(*window, "Element height"));
}

void MainWindowTest::borderKindsAreExclusive_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("id");
    QTest::newRow("no borders") << "  No borders" << 0;
    QTest::newRow("separation") << "  Separation" << 1;
    QTest::newRow("full borders") << "  Full borders" << 2;
}

void MainWindowTest::borderKindsAreExclusive()
{
    QFETCH(QString, text);
    QFETCH(int, id);

    auto* group = window->findChild<QButtonGroup*>();
    QVERIFY(group);
    QCOMPARE(group->buttons().size(), 3);
    // Full borders is the choice a new window starts with.
    QCOMPARE(group->checkedId(), 2);
    auto* radio = buttonWithText<QRadioButton>(window.get(), text);
    QVERIFY(radio);
    QCOMPARE(group->id(radio), id);
    QCOMPARE(radio->iconSize(), QSize(33, 21));

    QVERIFY(showPage(*window, "Set"));
    // Every other kind first, then this one: each click leaves exactly one checked.
    for (int other : {2, 0, 1, id}) {
        QVERIFY(click(group->button(other)));
        // For id 1 the clicks go 2, 0, 1, 1. The first and the last hit a button that is already
        // checked, which must stay checked and not be switched off.
        QCOMPARE(group->checkedId(), other);
        int checked = 0;
        for (QAbstractButton* button : group->buttons())
            checked += button->isChecked() ? 1 : 0;
        QCOMPARE(checked, 1);
    }
    QVERIFY(radio->isChecked());
}

void MainWindowTest::currentTilesetChangeShowsNewTileset()
{
    // The two pictures differ in size as well as in content, so showing the wrong one cannot go
    // unnoticed. With 8 x 8 elements they hold two and one.
    const QImage first = picture(16, 8, [](int x, int y) { return x == y; });
    const QImage second = picture(8, 8, [](int x, int) { return x < 2; });
    QVERIFY(showPage(*window, "Set"));
    type(field(*window, "Element width"), "8");
    type(field(*window, "Element height"), "8");
    QVERIFY(click(buttonWithText<QRadioButton>(window.get(), "  No borders")));
    dropFile(dropArea(*window, SetPage), writePicture(dir, "first", first));
    dropFile(dropArea(*window, SetPage), writePicture(dir, "second", second));
    QListWidget* sets = resultList(*window, SetPage);
    QCOMPARE(sets->count(), 2);
    QLabel* shown = selectedTileset(*window);

    // Adding tilesets chooses none of them.
    QCOMPARE(sets->currentItem(), nullptr);
    QCOMPARE(shown->text(), QStringLiteral("None"));

    QSignalSpy changes(sets, &QListWidget::currentItemChanged);
    // New tilesets go to the top: row 0 is "second" and row 1 is "first", the one dropped earlier.
    QVERIFY(choose(sets, 1));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(shownPicture(shown), first);
    QCOMPARE(shown->text(), QString());

    // The keyboard moves the choice up to the newer tileset.
    QTest::keyClick(sets, Qt::Key_Up);
    QCOMPARE(sets->currentRow(), 0);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(shownPicture(shown), second);

    QVERIFY(choose(sets, 1));
    QCOMPARE(changes.count(), 3);
    QCOMPARE(shownPicture(shown), first);
}

void MainWindowTest::helpShowsSeparateDialogsInARow()
{
    auto* help = buttonWithText<QPushButton>(window.get(), "Help");
    QVERIFY(help);
    const QString text = QStringLiteral(
        "Bitloom is a tool that converts black and white images to raw data for fx-9860g "
        "programs.\nSupported formats : BMP GIF JPG JPEG PNG PBM PGM PPM TIFF XBM XPM.");

    HelpSeen seen[2];
    for (HelpSeen& one : seen) {
        // The click below blocks until the dialog is closed, so the answer is queued first and
        // runs in the dialog's own event loop.
        QTimer::singleShot(0, [&one] { answerHelp(&one); });
        // Returns only once the dialog has been closed.
        QTest::mouseClick(help, Qt::LeftButton);
        QVERIFY(!one.dialog); // destroyed with the slot's locals
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        QVERIFY(!one.hasParent);
        QVERIFY(one.applicationModal);
        QCOMPARE(one.width, 400);
        QCOMPARE(one.minimumWidth, 400);
        QCOMPARE(one.maximumWidth, 400);
        QCOMPARE(one.text, text);
        QVERIFY(one.wordWrap);
        QVERIFY(one.okIsAccept);
        QVERIFY(one.closedByOk);
    }

    // The main window is as it was.
    QVERIFY(window->isVisible());
    QVERIFY(dropArea(*window, ImagePage)->isVisible());
    QCOMPARE(dropArea(*window, ImagePage)->text(), prompt);
    QCOMPARE(resultList(*window, ImagePage)->count(), 0);
}

void MainWindowTest::helpShowsAllOfItsText_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("default font") << 0;
    QTest::newRow("small font") << 7;
    QTest::newRow("large font") << 16;
    QTest::newRow("very large font") << 24;
}

void MainWindowTest::helpShowsAllOfItsText()
{
    QFETCH(int, pointSize);

    // Kept so that it can be put back right after help() returns. A failing check leaves the
    // function at once, and the changed font would then reach the tests that follow.
    const QFont before = QApplication::font();
    if (pointSize > 0) {
        QFont font = before;
        font.setPointSize(pointSize);
        QApplication::setFont(font);
    }
    // Each label as laid out in the shown dialog, against the height its text needs at its
    // width.
    struct Shown
    {
        QRect geometry;
        int needed = 0;
    };
    QVector<Shown> labels;
    QRect dialogRect;
    QRect buttonsGeometry;
    bool seen = false;
    const auto look = [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        // Before the dialog is exposed its layout may not be final, and the label heights read
        // below would be those of another state.
        if (!QTest::qWaitForWindowExposed(dialog))
            return false;
        seen = true;
        dialogRect = dialog->rect();
        for (QLabel* label : dialog->findChildren<QLabel*>())
            labels.append({label->geometry(), label->heightForWidth(label->width())});
        if (auto* box = dialog->findChild<QDialogButtonBox*>())
            buttonsGeometry = box->geometry();
        // Ends the dialog's event loop, and with it the call of help() below. The lambdas use the
        // locals of this function by reference, which holds because that call does not return
        // earlier.
        dialog->reject();
        return true;
    };
    // A std::function, because a lambda held by auto cannot name itself to start the next attempt.
    std::function<void(int)> poll = [&](int attempts) {
        if (!look() && attempts > 0)
            QTimer::singleShot(10, [&poll, attempts] { poll(attempts - 1); });
    };
    QTimer::singleShot(0, [&poll] { poll(200); });
    window->help();
    QApplication::setFont(before);

    QVERIFY(seen);
    QCOMPARE(dialogRect.width(), 400);
    QCOMPARE(labels.size(), 2);
    for (const Shown& label : labels) {
        // A label lower than heightForWidth() at its own width would cut off wrapped lines.
        QVERIFY2(label.geometry.height() >= label.needed,
                 qPrintable(QStringLiteral("label %1 high, its text needs %2")
                                .arg(label.geometry.height())
                                .arg(label.needed)));
        QVERIFY(dialogRect.contains(label.geometry));
        QVERIFY(label.geometry.bottom() < buttonsGeometry.top());
    }
    QVERIFY(dialogRect.contains(buttonsGeometry));
}

void MainWindowTest::styleSheetIsReadUpToFirstNul_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("sheet");

    QTest::newRow("whole file") << QByteArray("QLabel { color: red; }\n")
                                << QStringLiteral("QLabel { color: red; }\n");
    // The length is given because the constructor would otherwise stop at the NUL: 22 bytes, the
    // NUL and 23 bytes make 46.
    QTest::newRow("cut at NUL") << QByteArray("QLabel { color: red; }\0QLabel { color: blue; }", 46)
                                << QStringLiteral("QLabel { color: red; }");
    // 1 + 23 = 24 bytes. The expected QString() equals any empty string, so a null and an empty
    // result both pass.
    QTest::newRow("NUL first") << QByteArray("\0QLabel { color: blue; }", 24) << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("UTF-8") << QByteArray("QLabel { font-family: \"B\xc3\xa9r\xc3\xa9nice\"; }")
                           << QStringLiteral("QLabel { font-family: \"B\u00e9r\u00e9nice\"; }");
    // Read as bytes: line ends are kept as they are.
    QTest::newRow("CR LF kept") << QByteArray("A {}\r\nB {}\r\n")
                                << QStringLiteral("A {}\r\nB {}\r\n");
}

void MainWindowTest::styleSheetIsReadUpToFirstNul()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, sheet);

    const QString path = dir.filePath("Bitloom.style");
    QFile file(path);
    // The rows write to the same path one after the other; truncating keeps the end of a longer
    // sheet out of a shorter one.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();

    // Filled beforehand, so that the rows expecting an empty sheet show that the result was really
    // written.
    QString read = QStringLiteral("before");
    QVERIFY(readStyleSheet(path, &read));
    QCOMPARE(read, sheet);
}

void MainWindowTest::missingStyleSheetFailsAndLeavesSheet()
{
    QString read = QStringLiteral("before");
    QVERIFY(!readStyleSheet(dir.filePath("absent.style"), &read));
    QCOMPARE(read, QStringLiteral("before"));
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
