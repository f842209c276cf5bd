/*
 * Reads a text through core's overload for std::string and copies its answer into Qt types.
 */
#include "qttextfiles.h"

#include <QFile>

TextRead read_text_file(const QString& path, QByteArray* bytes, QString* problem, bool dashIsInput)
{
    std::string text;
    std::string why;
    const TextRead read =
        read_text_file(QFile::encodeName(path).toStdString(), &text, &why, dashIsInput);
    *bytes = QByteArray(text.data(), int(text.size()));
    // bytes has been replaced whatever the outcome; problem changes only when the outcome is not
    // Read.
    if (read != TextRead::Read)
        *problem = QString::fromLocal8Bit(why.data(), int(why.size()));
    return read;
}
