#include "read.h"

#include "loading.h"
#include "outcomes.h"
#include "qttext.h"

#include <QFile>

#include <sys/stat.h>

QImage read_picture(const QString& path, QString* problem)
{
    LoadOutcome outcome = LoadOutcome::Unreadable;
    QImage image;
    struct stat status;
    const bool regular = path != QLatin1String("-") &&
                         ::stat(QFile::encodeName(path).constData(), &status) == 0 &&
                         S_ISREG(status.st_mode);
    if (regular) {
        image = load_picture(path, &outcome);
    } else {
        QFile file;
        const bool opened = path == QLatin1String("-")
                                ? file.open(stdin, QIODevice::ReadOnly)
                                : (file.setFileName(path), file.open(QIODevice::ReadOnly));
        if (opened)
            image = load_picture(&file, &outcome);
    }
    if (outcome != LoadOutcome::Loaded) {
        *problem = loading_message(outcome);
        return QImage();
    }
    problem->clear();
    return image;
}

QVector<QImage> read_frames(const QString& path, QString* problem)
{
    struct stat status;
    if (path == QLatin1String("-") || ::stat(QFile::encodeName(path).constData(), &status) != 0 ||
        !S_ISREG(status.st_mode)) {
        *problem = QStringLiteral("Frames are read from a regular file only.");
        return {};
    }
    LoadOutcome outcome = LoadOutcome::Unreadable;
    const QVector<QImage> frames = load_frames(path, 1024, &outcome);
    if (outcome != LoadOutcome::Loaded) {
        *problem = loading_message(outcome);
        return {};
    }
    problem->clear();
    return frames;
}
