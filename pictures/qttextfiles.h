#ifndef QTTEXTFILES_H
#define QTTEXTFILES_H

#include "textfiles.h"

#include <QByteArray>
#include <QString>

// core/textfiles with Qt types: the path becomes its local bytes (QFile::encodeName).
TextRead read_text_file(const QString& path, QByteArray* bytes, QString* problem,
                        bool dashIsInput = false);

#endif // QTTEXTFILES_H
