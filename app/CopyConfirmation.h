#ifndef COPYCONFIRMATION_H
#define COPYCONFIRMATION_H

#include <QString>

class QWidget;

// Puts a declaration on the clipboard; true when it did. An empty declaration means the
// record has no bytes: the clipboard keeps what it holds.
bool putOnClipboard(const QString& text);

// Shows for a moment, at the button's centre, what a declaration put on the clipboard:
// "image[8] copied". Nothing for a text that declares no array.
void confirmCopy(QWidget* button, const QString& declaration);

// Shows the short text for a moment at the button's centre, as confirmCopy does.
void showAtButton(QWidget* button, const QString& text);

#endif // COPYCONFIRMATION_H
