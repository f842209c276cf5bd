#include "WindowInput.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMimeData>
#include <QShortcut>
#include <QStackedLayout>
#include <QUrl>

#include "DropArea.h"
#include "MainWindow.h"
#include "PictureFormats.h"

namespace {

// A copied file that reached the clipboard as text only: the first line that is a file
// URL or the absolute path of a file (a file manager may put "copy" on the line before),
// within the text's first bytes, so that a text of a gigabyte is not split whole. Empty
// for any other text.
QString copiedFilePath(const QMimeData* mime)
{
    if (!mime->hasText())
        return QString();
    const QByteArray text = mime->data(QStringLiteral("text/plain")).left(first_lines_bound);
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        const QUrl url(line);
        if (url.isLocalFile())
            return url.toLocalFile();
        if (QDir::isAbsolutePath(line) && QFileInfo(line).isFile())
            return line;
    }
    return QString();
}

} // namespace

WindowInput::WindowInput(MainWindow* window, QStackedLayout* pages, QVector<DropArea*> areas)
    : QObject(window), window(window), pages(pages), areas(std::move(areas))
{
    auto* paste = new QShortcut(QKeySequence::Paste, window);
    connect(paste, &QShortcut::activated, this, &WindowInput::paste);
    auto* open = new QShortcut(QKeySequence::Open, window);
    connect(open, &QShortcut::activated, this, &WindowInput::open);
    auto* help = new QShortcut(QKeySequence::HelpContents, window);
    connect(help, &QShortcut::activated, window, &MainWindow::help);
    // Ctrl+1 to Ctrl+3 show the pages, as the mode buttons (which take no focus) do. A text
    // field does not take Ctrl with a digit for itself, so they work from one too.
    void (MainWindow::*const modes[])() = {&MainWindow::modeImage, &MainWindow::modeSet,
                                           &MainWindow::modeMap};
    for (int i = 0; i < 3; ++i) {
        auto* mode = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_1 + i)), window);
        connect(mode, &QShortcut::activated, window, modes[i]);
    }
}

DropArea* WindowInput::currentArea() const
{
    const int index = pages->currentIndex();
    return index >= 0 && index < areas.size() ? areas[index] : nullptr;
}

void WindowInput::paste()
{
    DropArea* area = currentArea();
    if (!area)
        return;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime) {
        QMimeData nothing;
        area->loadMime(&nothing, QString());
        return;
    }
    const QString path = mime->hasImage() || mime->hasUrls() ? QString() : copiedFilePath(mime);
    if (!path.isEmpty())
        area->loadFile(path);
    else
        area->loadMime(mime, QStringLiteral("pasted picture"));
}

void WindowInput::open()
{
    DropArea* area = currentArea();
    if (!area)
        return;
    QFileDialog dialog(window, QStringLiteral("Open a picture"),
                       lastFolder.isEmpty() ? QDir::currentPath() : lastFolder);
    dialog.setAccessibleName(QStringLiteral("Open a picture"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog: the same on every desktop, and reachable by keys and by tests.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(pictureNameFilters());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    lastFolder = QFileInfo(path).absolutePath();
    area->loadFile(path);
}
