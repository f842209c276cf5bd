/*
 * Puts text on the clipboard and names what was copied in a two-second tooltip over the button
 * that asked.
 */
#include "CopyConfirmation.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QToolTip>
#include <QWidget>

bool putOnClipboard(const QString& text)
{
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    return true;
}

void confirmCopy(QWidget* button, const QString& declaration)
{
    if (!button)
        return;
    // The declared name and sizes stand between the type and " = ".
    const QString type = QStringLiteral("unsigned char ");
    // Without the type, indexOf gives -1 and start is 13, below the type's 14 characters, so the
    // test below returns. For "unsigned char image[8] = " start is 14 and end is 22, which cuts
    // out "image[8]".
    const int start = declaration.indexOf(type) + type.size();
    const int end = declaration.indexOf(QStringLiteral(" = "), start);
    if (start < type.size() || end < 0)
        return;
    showAtButton(button, declaration.mid(start, end - start) + QStringLiteral(" copied"));
}

void showAtButton(QWidget* button, const QString& text)
{
    if (button)
        QToolTip::showText(button->mapToGlobal(button->rect().center()), text, button, QRect(),
                           2000);
}
