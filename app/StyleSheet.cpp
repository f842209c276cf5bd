/*
 * Loads the whole file before cutting it at the first NUL; an empty file still succeeds, giving an
 * empty sheet.
 */
#include "StyleSheet.h"

#include <QByteArray>
#include <QFile>

bool readStyleSheet(const QString& fileName, QString* sheet)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    *sheet = QString::fromUtf8(bytes);
    file.close();
    return true;
}
