#ifndef STYLESHEET_H
#define STYLESHEET_H

#include <QString>

// Reads an application style sheet file: its bytes up to the first NUL byte, as UTF-8.
// Returns false, leaving sheet alone, when the file cannot be opened.
bool readStyleSheet(const QString& fileName, QString* sheet);

#endif // STYLESHEET_H
