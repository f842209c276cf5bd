#include "textfiles.h"

#include <QFile>

#include <cstdio>

TextRead read_text_file(const QString& path, QByteArray* bytes, QString* problem, bool dashIsInput)
{
    bytes->clear();
    const QString tooLarge = QStringLiteral("is larger than %1 MB").arg(largest_text >> 20);
    QFile file;
    const bool opened = dashIsInput && path == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        *problem = file.errorString();
        return TextRead::Unreadable;
    }
    // A regular file tells its size; a device, a pipe or a FIFO only ends when it ends.
    if (!file.isSequential() && file.size() > largest_text) {
        *problem = tooLarge;
        return TextRead::TooLarge;
    }
    if (!file.isSequential())
        bytes->reserve(int(file.size()));
    // In pieces, so that a short text takes no more room than it needs.
    constexpr qint64 piece = qint64(1) << 16;
    char buffer[piece];
    for (;;) {
        const qint64 wanted = qMin(piece, largest_text + 1 - bytes->size());
        const qint64 got = file.read(buffer, wanted);
        if (got < 0) {
            *problem = file.errorString();
            return TextRead::Unreadable;
        }
        if (got == 0)
            break;
        bytes->append(buffer, int(got));
        if (bytes->size() > largest_text) {
            bytes->clear();
            *problem = tooLarge;
            return TextRead::TooLarge;
        }
    }
    return TextRead::Read;
}
