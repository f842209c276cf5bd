// The window's ways in beside the drop: Ctrl+V with the real clipboard, Ctrl+O through the
// real file dialog, F1 for Help; the rows' tooltips naming their sources, and the tooltip
// that confirms a copy at its button.

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <functional>
#include <memory>

#include <sys/stat.h>

#include "PictureFormats.h"
#include "WindowDriver.h"
#include "loading.h"

using namespace driver;

namespace {

const QString prompt = QStringLiteral("Drag and drop an image here.");
const QString failure = QStringLiteral("No image could be loaded.");
const QString dropAreaError = QStringLiteral("DropArea { background: #892223; }");

// An 8 x 2 picture: the top row dark, so its ML code is { 255, 0 }.
QImage topRow()
{
    return picture(8, 2, [](int, int y) { return y == 0; });
}

// Dialogs that a test left shown and that were rejected for it; each one fails the test.
int dialogsLeftOpen = 0;

// Rejects every dialog still on screen, nested ones too: a dialog left shown would keep
// the modal loop that opened it running for ever.
void rejectShownDialogs()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget))
            if (dialog->isVisible()) {
                ++dialogsLeftOpen;
                dialog->reject();
            }
}

// Calls act on the first visible top-level widget of type T once one shows. No dialog
// outlives it: one that act leaves shown is rejected after act, and if none shows within
// the bound, or act itself blocks in another modal loop, every shown dialog is rejected
// then. The timers belong to scope, so none of them reaches a later test.
template <typename T>
void whenShown(QObject* scope, std::function<void(T*)> act, int boundMs = 10000)
{
    auto* poll = new QTimer(scope);
    auto* bound = new QTimer(scope);
    bound->setSingleShot(true);
    QObject::connect(bound, &QTimer::timeout, scope, [poll] {
        poll->stop();
        rejectShownDialogs();
    });
    QObject::connect(poll, &QTimer::timeout, scope, [poll, bound, act] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<T*>(widget))
                if (found->isVisible()) {
                    poll->stop();
                    const QPointer<T> shown(found);
                    act(found);
                    bound->stop();
                    if (shown && shown->isVisible()) {
                        ++dialogsLeftOpen;
                        shown->reject();
                    }
                    return;
                }
    });
    poll->start(10);
    bound->start(boundMs);
}

// Chooses a file the way a user does: its path typed into the dialog's file name field,
// then Enter. A first Enter may only take the completion the field offers.
void chooseByTyping(QFileDialog* dialog, const QString& path)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit)
        return;
    edit->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(edit, path);
    for (int presses = 0; presses < 3 && dialog->isVisible(); ++presses)
        QTest::keyClick(edit, Qt::Key_Return);
}

QString accessibleName(QObject* object)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// The tooltip on screen now, or null.
QLabel* shownToolTip()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return qobject_cast<QLabel*>(widget);
    return nullptr;
}

// What the hover over a row's entry shows: the tooltip asked for by a real help event.
QString hoverToolTip(QListWidget* list, int row)
{
    QToolTip::hideText();
    ImageEntry* e = entry(list, row);
    if (!e || !QTest::qWaitFor([e] { return e->isVisible(); }))
        return QStringLiteral("<no entry>");
    const QPoint at(e->width() / 3, e->height() / 2);
    QHelpEvent event(QEvent::ToolTip, at, e->mapToGlobal(at));
    QApplication::sendEvent(e, &event);
    QLabel* tip = shownToolTip();
    return tip ? tip->text() : QStringLiteral("<no tooltip>");
}

// Data as another application hands it over through the platform's clipboard or a drop:
// encoded bytes of one type, which Qt's platform data decodes unchecked
// (QImage::fromData) when asked for a picture. Counts those decodes.
class ForeignMime : public QMimeData
{
    Q_OBJECT

  public:
    ForeignMime(const QString& type, const QByteArray& bytes) : type(type), bytes(bytes) {}

    QStringList formats() const override
    {
        return {type, QStringLiteral("application/x-qt-image")};
    }
    bool hasFormat(const QString& format) const override { return formats().contains(format); }

    mutable int decodes = 0;

  protected:
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        const int kind = type.id();
#else
    QVariant retrieveData(const QString& format, QVariant::Type type) const override
    {
        const int kind = int(type);
#endif
        if (format == QLatin1String("application/x-qt-image") &&
            (kind == QMetaType::QImage || kind == QMetaType::QPixmap)) {
            ++decodes;
            return QImage::fromData(bytes);
        }
        return formats().contains(format) ? QVariant(bytes) : QVariant();
    }

  private:
    QString type;
    QByteArray bytes;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class WindowInputTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pasteTakesTheRoadOfADrop_data();
    void pasteTakesTheRoadOfADrop();
    void imageDataOfAnotherApplicationIsChecked_data();
    void imageDataOfAnotherApplicationIsChecked();
    void openOfAFifoOrDeviceIsRefused_data();
    void openOfAFifoOrDeviceIsRefused();
    void pasteInAFieldPastesText();
    void pasteGoesToTheCurrentPage();
    void openDialogChoiceGoesToCurrentPage();
    void openDialogRemembersFolderAndCancelChangesNothing();
    void f1OpensHelpWithPageUsage();
    void ctrlDigitShowsPage_data();
    void ctrlDigitShowsPage();
    void droppedRowsNameTheirSource();
    void copyIsConfirmedAtItsButton_data();
    void copyIsConfirmedAtItsButton();

  private:
    void activate();
    QString fifo();

    QTemporaryDir dir;
    // Costly pictures from the hostile-file generator.
    QTemporaryDir hostile;
    std::unique_ptr<MainWindow> window;
};

void WindowInputTest::initTestCase()
{
    QVERIFY(hostile.isValid());
    const QString generator = QFINDTESTDATA("../hostile/make_hostile.py");
    QVERIFY(!generator.isEmpty());
    QProcess make;
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start(QStringLiteral("python3"), {generator, hostile.path()});
    QVERIFY(make.waitForFinished(120000));
    QVERIFY2(make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0,
             make.readAll().constData());
}

// A FIFO that nothing writes to: reading it would wait for ever.
QString WindowInputTest::fifo()
{
    const QString path = dir.filePath(QStringLiteral("waiting.png"));
    if (!QFileInfo::exists(path) && ::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        return QString();
    return path;
}

void WindowInputTest::init()
{
    QVERIFY(dir.isValid());
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    activate();
}

void WindowInputTest::cleanup()
{
    QToolTip::hideText();
    window.reset();
    const int leftOpen = dialogsLeftOpen;
    dialogsLeftOpen = 0;
    QCOMPARE(leftOpen, 0);
}

// Shortcuts reach only the active window.
void WindowInputTest::activate()
{
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void WindowInputTest::pasteTakesTheRoadOfADrop_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("tooltip"); // "path" for the file's own path

    QTest::newRow("image data") << "image" << prompt << "pasted picture";
    QTest::newRow("copied file") << "urls" << prompt << "path";
    QTest::newRow("file URL as text") << "url text" << prompt << "path";
    QTest::newRow("path after a file manager's verb") << "verb path" << prompt << "path";
    QTest::newRow("text of no file") << "text" << failure << "";
    QTest::newRow("missing file") << "missing" << failure << "";
    QTest::newRow("image data too large") << "huge" << too_large_message() << "";
    QTest::newRow("file too large") << "huge file" << too_large_message() << "";
    // Never read: nothing would end the read of a FIFO or a device.
    QTest::newRow("copied FIFO") << "fifo urls" << failure << "";
    QTest::newRow("FIFO URL as text") << "fifo text" << failure << "";
    QTest::newRow("copied device") << "device urls" << failure << "";
    QTest::newRow("device URL as text") << "device text" << failure << "";
    // Only the first line is looked at, however long the rest.
    QTest::newRow("long list of files") << "long urls" << prompt << "path";
    QTest::newRow("long text after the path") << "long text" << prompt << "path";
}

void WindowInputTest::pasteTakesTheRoadOfADrop()
{
    QFETCH(QString, kind);
    QFETCH(QString, status);
    QFETCH(QString, tooltip);

    const QString path = writePicture(dir, QStringLiteral("top row #1"), topRow());
    QVERIFY(!path.isEmpty());
    auto* mime = new QMimeData();
    if (kind == "image") {
        mime->setImageData(topRow());
    } else if (kind == "urls") {
        mime->setUrls({QUrl::fromLocalFile(path)});
    } else if (kind == "url text") {
        mime->setText(QUrl::fromLocalFile(path).toString());
    } else if (kind == "verb path") {
        mime->setText(QStringLiteral("copy\n") + path);
    } else if (kind == "text") {
        mime->setText(QStringLiteral("static const unsigned char image[2] = { 255, 0 };\n"));
    } else if (kind == "missing") {
        mime->setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.png")))});
    } else if (kind == "huge") {
        // One bit a pixel keeps the over-sized picture small in memory.
        QImage huge(8193, 8193, QImage::Format_Mono);
        QVERIFY(!huge.isNull());
        mime->setImageData(huge);
    } else if (kind == "fifo urls" || kind == "device urls") {
        const QString named = kind == "fifo urls" ? fifo() : QStringLiteral("/dev/zero");
        QVERIFY(!named.isEmpty());
        mime->setUrls({QUrl::fromLocalFile(named)});
    } else if (kind == "fifo text" || kind == "device text") {
        const QString named = kind == "fifo text" ? fifo() : QStringLiteral("/dev/zero");
        QVERIFY(!named.isEmpty());
        mime->setText(QUrl::fromLocalFile(named).toString());
    } else if (kind == "long urls" || kind == "long text") {
        // 32 MB of further lines.
        QByteArray rest;
        rest.reserve(32 << 20);
        while (rest.size() < (32 << 20))
            rest +=
                QUrl::fromLocalFile(dir.filePath(QStringLiteral("other.png"))).toEncoded() + "\r\n";
        if (kind == "long urls")
            mime->setData(QStringLiteral("text/uri-list"),
                          QUrl::fromLocalFile(path).toEncoded() + "\r\n" + rest);
        else
            mime->setData(QStringLiteral("text/plain"),
                          "copy\n" + QFile::encodeName(path) + "\n" + rest);
    } else if (kind == "huge file") {
        const QString big = dir.filePath(QStringLiteral("big.pbm"));
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("P4\n9000 9000\n");
        file.close();
        mime->setUrls({QUrl::fromLocalFile(big)});
    }
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);

    DropArea* area = dropArea(*window, ImagePage);
    area->setResult(DropArea::Warning, QStringLiteral("before"));
    QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(area->text(), status);
    QListWidget* list = resultList(*window, ImagePage);
    if (tooltip.isEmpty()) {
        QCOMPARE(area->styleSheet(), dropAreaError);
        QCOMPARE(list->count(), 0);
        return;
    }
    QCOMPARE(list->count(), 1);
    QCOMPARE(copy(list, 0, "ML code"),
             QStringLiteral("static const unsigned char image[2] = { 255, 0 };\n"));
    const QString expected =
        tooltip == "path" ? fileRowToolTip(path, QStringLiteral("top_row_1")) : tooltip;
    QCOMPARE(list->item(0)->toolTip(), expected);
    QCOMPARE(hoverToolTip(list, 0), expected);
}

void WindowInputTest::imageDataOfAnotherApplicationIsChecked_data()
{
    QTest::addColumn<bool>("paste"); // else dropped
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name"); // of the generator's files; empty for topRow()
    QTest::addColumn<QString>("status");
    QTest::addColumn<QSize>("size"); // of the entry, when one is made

    for (const bool paste : {true, false}) {
        const QString way = paste ? QStringLiteral("paste, ") : QStringLiteral("drop, ");
        QTest::newRow(qPrintable(way + "png")) << paste << "image/png"
                                               << "" << prompt << QSize(8, 2);
        // Text that inflates to 40 MB: read without inflating it.
        QTest::newRow(qPrintable(way + "png text")) << paste << "image/png"
                                                    << "text-bomb.png" << prompt << QSize(1, 1);
        QTest::newRow(qPrintable(way + "tiff tile")) << paste << "image/tiff"
                                                     << "large-tile.tiff" << failure << QSize();
        QTest::newRow(qPrintable(way + "jpeg scans")) << paste << "image/jpeg"
                                                      << "many-scans.jpg" << failure << QSize();
        QTest::newRow(qPrintable(way + "mng under a png type"))
            << paste << "image/png"
            << "large.mng" << failure << QSize();
        QTest::newRow(qPrintable(way + "xbm too large"))
            << paste << "image/x-xbitmap"
            << "30000.xbm" << too_large_message() << QSize();
    }
}

// Image data from another application is read as its bytes and passes the same checks
// as a file before anything decodes it; Qt's own unchecked decode is never asked for.
void WindowInputTest::imageDataOfAnotherApplicationIsChecked()
{
    QFETCH(bool, paste);
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QString, status);
    QFETCH(QSize, size);

    QByteArray bytes;
    if (name.isEmpty()) {
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && topRow().save(&buffer, "PNG"));
    } else {
        bytes = readAll(QDir(hostile.path()).filePath(name));
    }
    QVERIFY(!bytes.isEmpty());
    DropArea* area = dropArea(*window, ImagePage);
    const ForeignMime* given = nullptr;
    std::unique_ptr<ForeignMime> dropped;
    if (paste) {
        auto* mime = new ForeignMime(type, bytes);
        QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
        given = mime;
        QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
    } else {
        dropped = std::make_unique<ForeignMime>(type, bytes);
        given = dropped.get();
        drop(area, dropped.get());
    }

    QCOMPARE(given->decodes, 0);
    QCOMPARE(area->text(), status);
    QListWidget* list = resultList(*window, ImagePage);
    QCOMPARE(list->count(), size.isValid() ? 1 : 0);
    if (size.isValid()) {
        QCOMPARE(entry(list, 0)->pixmap().size(), size);
        QCOMPARE(list->item(0)->toolTip(),
                 paste ? QStringLiteral("pasted picture") : QStringLiteral("dropped picture"));
    } else {
        QCOMPARE(area->styleSheet(), dropAreaError);
    }
}

void WindowInputTest::openOfAFifoOrDeviceIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("device") << "device";
}

// Chosen in the real dialog, a FIFO or a device is refused on the drop area without a
// read: the window does not wait for a writer or read without end.
void WindowInputTest::openOfAFifoOrDeviceIsRefused()
{
    QFETCH(QString, kind);
    const QString path = kind == "fifo" ? fifo() : QStringLiteral("/dev/zero");
    QVERIFY(!path.isEmpty());
    bool chosen = false;
    whenShown<QFileDialog>(window.get(), [&](QFileDialog* dialog) {
        dialog->selectNameFilter(QStringLiteral("All files (*)"));
        chooseByTyping(dialog, path);
        chosen = !dialog->isVisible();
    });
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(chosen);
    DropArea* area = dropArea(*window, ImagePage);
    QCOMPARE(area->text(), failure);
    QCOMPARE(area->styleSheet(), dropAreaError);
    QCOMPARE(resultList(*window, ImagePage)->count(), 0);
}

void WindowInputTest::pasteInAFieldPastesText()
{
    // A field keeps Ctrl+V for its own text: no picture is looked for then.
    QGuiApplication::clipboard()->setText(QStringLiteral("12"), QClipboard::Clipboard);
    QVERIFY(showPage(*window, "Set"));
    QLineEdit* width = field(*window, "Element width");
    width->setFocus(Qt::TabFocusReason);
    QTest::keyClick(width, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(width->text(), QStringLiteral("12"));
    QCOMPARE(dropArea(*window, SetPage)->text(), prompt);
}

void WindowInputTest::pasteGoesToTheCurrentPage()
{
    QVERIFY(showPage(*window, "Set"));
    type(field(*window, "Element width"), "4");
    type(field(*window, "Element height"), "2");
    QVERIFY(click(buttonWithText<QRadioButton>(window.get(), "  No borders")));
    window->setFocus();
    QGuiApplication::clipboard()->setImage(topRow(), QClipboard::Clipboard);
    QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(resultList(*window, ImagePage)->count(), 0);
    QListWidget* sets = resultList(*window, SetPage);
    QCOMPARE(sets->count(), 1);
    QCOMPARE(copy(sets, 0, "ML code"), QStringLiteral("static const unsigned char set[2][2] = {\n"
                                                      "\t{ 240, 0 },\n"
                                                      "\t{ 240, 0 },\n"
                                                      "};\n"));
    QCOMPARE(sets->item(0)->toolTip(), QStringLiteral("pasted picture"));
}

void WindowInputTest::openDialogChoiceGoesToCurrentPage()
{
    const QString path = writePicture(dir, QStringLiteral("chosen"), topRow());
    QVERIFY(showPage(*window, "Map"));
    QVERIFY(showPage(*window, "Image"));

    QStringList filters;
    QString title;
    QString name;
    whenShown<QFileDialog>(window.get(), [&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        title = dialog->windowTitle();
        name = accessibleName(dialog);
        chooseByTyping(dialog, path);
    });
    // Returns once the dialog is closed.
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);

    QCOMPARE(title, QStringLiteral("Open a picture"));
    QCOMPARE(name, QStringLiteral("Open a picture"));
    QCOMPARE(filters, pictureNameFilters());
    for (const QString& format : pictureFormats()) {
        QVERIFY2(filters.first().contains(QStringLiteral("*.") + format.toLower()),
                 qPrintable(format));
        QVERIFY2(formatsLine().contains(format), qPrintable(format));
    }
    QListWidget* list = resultList(*window, ImagePage);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->toolTip(), fileRowToolTip(path, QStringLiteral("chosen")));
    QCOMPARE(copy(list, 0, "ML code"),
             QStringLiteral("static const unsigned char image[2] = { 255, 0 };\n"));
    QCOMPARE(dropArea(*window, ImagePage)->text(), prompt);
}

void WindowInputTest::openDialogRemembersFolderAndCancelChangesNothing()
{
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("deeper")));
    const QString path = writePicture(dir, QStringLiteral("deeper/text"), topRow());
    QFile notPicture(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(notPicture.open(QIODevice::WriteOnly));
    notPicture.write("Not a picture.\n");
    notPicture.close();

    // A file that is no picture: the drop's message, on the drop area.
    whenShown<QFileDialog>(window.get(), [&](QFileDialog* dialog) {
        dialog->selectNameFilter(QStringLiteral("All files (*)"));
        chooseByTyping(dialog, notPicture.fileName());
    });
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    DropArea* area = dropArea(*window, ImagePage);
    QCOMPARE(area->text(), failure);
    QCOMPARE(area->styleSheet(), dropAreaError);

    QString firstFolder;
    activate();
    // Typed, not selectFile(): that leaves the file name field as it is while the field
    // has the focus, and the dialog then has nothing to accept.
    whenShown<QFileDialog>(window.get(), [&](QFileDialog* dialog) {
        firstFolder = dialog->directory().absolutePath();
        chooseByTyping(dialog, path);
    });
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(firstFolder, QDir(dir.path()).absolutePath());
    QCOMPARE(resultList(*window, ImagePage)->count(), 1);

    // The next dialog opens in the folder of the last choice; Escape closes it.
    QString secondFolder;
    bool closed = false;
    activate();
    whenShown<QFileDialog>(window.get(), [&](QFileDialog* dialog) {
        secondFolder = dialog->directory().absolutePath();
        QTest::keyClick(dialog, Qt::Key_Escape);
        closed = !dialog->isVisible();
    });
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(secondFolder, QDir(dir.filePath(QStringLiteral("deeper"))).absolutePath());
    QVERIFY(closed);
    QCOMPARE(resultList(*window, ImagePage)->count(), 1);
    QCOMPARE(area->text(), prompt);
}

void WindowInputTest::f1OpensHelpWithPageUsage()
{
    QStringList texts;
    QStringList names;
    bool closed = false;
    whenShown<QDialog>(window.get(), [&](QDialog* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            texts << label->text();
            names << accessibleName(label);
        }
        if (auto* ok = buttonWithText<QPushButton>(dialog, QStringLiteral("Ok")))
            QTest::mouseClick(ok, Qt::LeftButton);
        closed = !dialog->isVisible();
    });
    QTest::keyClick(window.get(), Qt::Key_F1);

    QVERIFY(closed);
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], QStringLiteral("Bitloom is a tool that converts black and white images to "
                                      "raw data for fx-9860g programs.\nSupported formats : BMP "
                                      "GIF JPG JPEG PNG PBM PGM PPM TIFF XBM XPM."));
    for (const char* word : {"Ctrl+V", "Ctrl+O", "Image:", "Set:", "Map:", "element width",
                             "Ctrl+1", "Ctrl+2", "Ctrl+3", "preview", "arrow keys", "Escape"})
        QVERIFY2(texts[1].contains(QLatin1String(word)), word);
    for (const QString& name : names)
        QVERIFY(!name.isEmpty());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void WindowInputTest::ctrlDigitShowsPage_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("focused"); // a field's label, or empty for the window itself
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("shown");

    QTest::newRow("Ctrl+2 from the window")
        << int(ImagePage) << "" << int(Qt::Key_2) << int(SetPage);
    QTest::newRow("Ctrl+3 from the window")
        << int(ImagePage) << "" << int(Qt::Key_3) << int(MapPage);
    QTest::newRow("Ctrl+1 from a size field")
        << int(SetPage) << "Element width" << int(Qt::Key_1) << int(ImagePage);
    QTest::newRow("Ctrl+3 from a size field")
        << int(SetPage) << "Element height" << int(Qt::Key_3) << int(MapPage);
    QTest::newRow("Ctrl+2 on the page shown")
        << int(SetPage) << "Element width" << int(Qt::Key_2) << int(SetPage);
}

void WindowInputTest::ctrlDigitShowsPage()
{
    QFETCH(int, from);
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(int, shown);

    const char* const modes[] = {"Image", "Set", "Map"};
    QVERIFY(showPage(*window, QLatin1String(modes[from])));
    QWidget* target = window.get();
    if (!focused.isEmpty()) {
        QLineEdit* edit = field(*window, focused);
        QVERIFY(edit);
        type(edit, QStringLiteral("8"));
        edit->setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
        target = edit;
    }
    QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);

    for (Page p : {ImagePage, SetPage, MapPage})
        QCOMPARE(dropArea(*window, p)->isVisible(), int(p) == shown);
    if (!focused.isEmpty()) {
        // The digit was taken by the shortcut, not typed into the field.
        QCOMPARE(field(*window, focused)->text(), QStringLiteral("8"));
    }
}

void WindowInputTest::droppedRowsNameTheirSource()
{
    const QString path = writePicture(dir, QStringLiteral("player-run"), topRow());
    dropFile(dropArea(*window, ImagePage), path);
    dropImageData(dropArea(*window, ImagePage), topRow());
    QListWidget* list = resultList(*window, ImagePage);
    QCOMPARE(list->count(), 2);
    QCOMPARE(hoverToolTip(list, 0), QStringLiteral("dropped picture"));
    QCOMPARE(hoverToolTip(list, 1), fileRowToolTip(path, QStringLiteral("player_run")));
}

void WindowInputTest::copyIsConfirmedAtItsButton_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("confirmation");

    // A 12 x 3 picture: 2 bytes a row in ML code, 5 bytes in all as the variant.
    QTest::newRow("image ML code") << int(ImagePage) << "ML code"
                                   << "image[6] copied";
    QTest::newRow("image variant") << int(ImagePage) << "Variant"
                                   << "image[5] copied";
    // Cut into elements of 4 x 3, no borders: 3 elements of 3 bytes, 2 as the variant.
    QTest::newRow("set ML code") << int(SetPage) << "ML code"
                                 << "set[3][3] copied";
    QTest::newRow("set variant") << int(SetPage) << "Variant"
                                 << "set[3][2] copied";
    QTest::newRow("map data") << int(MapPage) << "Map data"
                              << "map[3] copied";
}

void WindowInputTest::copyIsConfirmedAtItsButton()
{
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(QString, confirmation);

    // Narrow enough that the tooltip fits on the screen beside any button.
    window->resize(600, 400);
    const QString path = writePicture(
        dir, QStringLiteral("wide"), picture(12, 3, [](int x, int y) { return (x + y) % 3 == 0; }));
    dropFile(dropArea(*window, ImagePage), path);
    QVERIFY(showPage(*window, "Set"));
    type(field(*window, "Element width"), "4");
    type(field(*window, "Element height"), "3");
    QVERIFY(click(buttonWithText<QRadioButton>(window.get(), "  No borders")));
    dropFile(dropArea(*window, SetPage), path);
    QVERIFY(choose(resultList(*window, SetPage), 0));
    dropFile(dropArea(*window, MapPage), path);
    QVERIFY(showPage(*window, page == ImagePage ? "Image" : page == SetPage ? "Set" : "Map"));

    ImageEntry* e = entry(resultList(*window, Page(page)), 0);
    QVERIFY(e);
    auto* pressed = buttonWithText<QPushButton>(e, button);
    QVERIFY(click(pressed));
    QVERIFY(!QGuiApplication::clipboard()->text().isEmpty());

    QLabel* tip = shownToolTip();
    QVERIFY(tip);
    QCOMPARE(tip->text(), confirmation);
    QCOMPARE(accessibleName(tip), confirmation);
    // At the button: from the pressed button's centre, not from the other half.
    const QRect at(pressed->mapToGlobal(QPoint(0, 0)), pressed->size());
    QVERIFY2(qAbs(tip->x() - at.center().x()) < 10, qPrintable(confirmation));
    QVERIFY(tip->y() > at.top() && tip->y() < at.bottom() + 40);
    // It goes away by itself.
    QVERIFY(QTest::qWaitFor([] { return !shownToolTip(); }, 5000));
}

QTEST_MAIN(WindowInputTest)
#include "tst_windowinput.moc"
