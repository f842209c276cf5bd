#ifndef WINDOWDRIVER_H
#define WINDOWDRIVER_H

// Drives a MainWindow the way a user does: real drops, real clicks and typing, and the
// real clipboard. Shared by the window tests.

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <functional>

#include "DropArea.h"
#include "ImageEntry.h"
#include "MainWindow.h"

namespace driver {

enum Page
{
    ImagePage = 0,
    SetPage = 1,
    MapPage = 2
};

// A black-and-white picture: dark(x, y) decides each pixel.
inline QImage picture(int width, int height, const std::function<bool(int, int)>& dark)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, dark(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

// Saves the picture as a PNG file in the directory and returns its path.
inline QString writePicture(const QTemporaryDir& dir, const QString& name, const QImage& image)
{
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    return image.save(path, "PNG") ? path : QString();
}

inline QWidget* page(MainWindow& window, Page index)
{
    auto* stack = window.findChild<QStackedLayout*>();
    return stack ? stack->widget(index) : nullptr;
}

inline DropArea* dropArea(MainWindow& window, Page index)
{
    QWidget* p = page(window, index);
    return p ? p->findChild<DropArea*>() : nullptr;
}

// The page's result list (the Map page has no other list).
inline QListWidget* resultList(MainWindow& window, Page index)
{
    QWidget* p = page(window, index);
    return p ? p->findChild<QListWidget*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

template <typename Button> Button* buttonWithText(QWidget* parent, const QString& text)
{
    const QList<Button*> buttons = parent->findChildren<Button*>();
    for (Button* button : buttons)
        if (button->text() == text)
            return button;
    return nullptr;
}

// The field of a form row, found through the row's label.
inline QLineEdit* field(MainWindow& window, const QString& label)
{
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    for (QLabel* candidate : labels)
        if (candidate->text() == label)
            return qobject_cast<QLineEdit*>(candidate->buddy());
    return nullptr;
}

// Clicks a button once it is laid out on screen; returns false if it never was.
inline bool click(QAbstractButton* button)
{
    if (!button ||
        !QTest::qWaitFor([button] { return button->isVisible() && button->width() > 0; }))
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Presses a mode button ("Image", "Set", "Map") of the side bar.
inline bool showPage(MainWindow& window, const QString& mode)
{
    return click(buttonWithText<QToolButton>(&window, mode));
}

// Replaces a field's text by typing it.
inline void type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Delivers a drag that enters the area, then drops the data on it.
inline void drop(DropArea* area, QMimeData* data)
{
    const QPoint centre = area->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    QDropEvent dropEvent(centre, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &dropEvent);
}

inline void dropFile(DropArea* area, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    drop(area, &data);
}

inline void dropImageData(DropArea* area, const QImage& image)
{
    QMimeData data;
    data.setImageData(image);
    drop(area, &data);
}

inline ImageEntry* entry(QListWidget* list, int row)
{
    QListWidgetItem* item = list ? list->item(row) : nullptr;
    return item ? qobject_cast<ImageEntry*>(list->itemWidget(item)) : nullptr;
}

// The rich text of an entry's caption label.
inline QString entryText(QListWidget* list, int row)
{
    ImageEntry* e = entry(list, row);
    if (!e)
        return QStringLiteral("<no entry>");
    const QList<QLabel*> labels = e->findChildren<QLabel*>();
    for (QLabel* label : labels)
        if (label->textFormat() == Qt::RichText)
            return label->text();
    return QStringLiteral("<no caption>");
}

// Clears the clipboard, clicks the entry's button and returns what the clipboard holds then.
inline QString copy(QListWidget* list, int row, const QString& buttonText)
{
    ImageEntry* e = entry(list, row);
    if (!e)
        return QStringLiteral("<no entry>");
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    if (!click(buttonWithText<QPushButton>(e, buttonText)))
        return QStringLiteral("<no button>");
    return clipboard->text(QClipboard::Clipboard);
}

// Makes a list row current with a click on its entry, as a user chooses a tileset: the
// entry does not take the click, which passes on to the list.
inline bool choose(QListWidget* list, int row)
{
    ImageEntry* e = entry(list, row);
    QListWidgetItem* item = list->item(row);
    // The list places its entries after a delay; click only once the entry stands on its row.
    if (!e || !QTest::qWaitFor([e, list, item] {
            return e->isVisible() && e->geometry() == list->visualItemRect(item);
        }))
        return false;
    QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(e->width() / 2, 2));
    return list->currentItem() == item;
}

// The Map page's label that shows the chosen tileset: its last plain label, below
// "Selected tileset:".
inline QLabel* selectedTileset(MainWindow& window)
{
    QWidget* p = page(window, MapPage);
    if (!p)
        return nullptr;
    QLabel* found = nullptr;
    const QList<QLabel*> labels = p->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    for (QLabel* label : labels)
        if (!qobject_cast<DropArea*>(label) && label->text() != QStringLiteral("Selected tileset:"))
            found = label;
    return found;
}

inline QImage shownPicture(const QLabel* label)
{
    return label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32);
}

// The tooltip of a row made from a picture file: its path, and the array name the file
// gives.
inline QString fileRowToolTip(const QString& path, const QString& cName)
{
    return path + QStringLiteral("\nC name of the file: ") + cName;
}

} // namespace driver

#endif // WINDOWDRIVER_H
