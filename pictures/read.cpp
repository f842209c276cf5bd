/*
 * Loads one picture or a list of frames, and reports failure by an empty result with a message in
 * problem, which success clears. read_picture gives regular files to the loader by path and
 * anything else as an open device. read_frames takes either a sequence pattern, loading its files
 * one by one, or a single regular file.
 */
#include "read.h"

#include "animation.h"
#include "loading.h"
#include "outcomes.h"
#include "qttext.h"

#include <QFile>

#include <sys/stat.h>

QImage read_picture(const QString& path, QString* problem)
{
    // Starting from Unreadable covers a file that does not open: no loader runs then, and the test
    // below still finds a failure.
    LoadOutcome outcome = LoadOutcome::Unreadable;
    QImage image;
    struct stat status;
    // "-" is ruled out before stat, so it means standard input even where a file has that name.
    // stat follows links, so a link to a regular file counts as regular.
    const bool regular = path != QLatin1String("-") &&
                         ::stat(QFile::encodeName(path).constData(), &status) == 0 &&
                         S_ISREG(status.st_mode);
    if (regular) {
        image = load_picture(path, &outcome);
    } else {
        QFile file;
        // The comma sets the name before the file is opened. Opened from stdin, QFile leaves the
        // stream open when it is destroyed, as it does not own the handle.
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

QVector<QImage> read_frames(const QString& path, QString* problem, QVector<int>* durations)
{
    // Clearing first means that the early returns and the sequence branch, which has no durations
    // to give, leave no old values behind.
    if (durations)
        durations->clear();
    if (is_sequence_pattern(QFile::encodeName(path).toStdString())) {
        const std::vector<std::string> files =
            sequence_files(QFile::encodeName(path).toStdString());
        // The number of files is judged before any is loaded, so a refused sequence costs no
        // decoding.
        const std::string wrong = sequence_problem(files.size());
        if (!wrong.empty()) {
            *problem = QString::fromStdString(wrong);
            return {};
        }
        QVector<QImage> frames;
        for (const std::string& file : files) {
            LoadOutcome outcome = LoadOutcome::Unreadable;
            const QImage frame = load_regular_picture(QFile::decodeName(file.c_str()), &outcome);
            // One file that fails ends the whole sequence: the frames loaded before it are
            // dropped, and the message opens with that file's name.
            if (outcome != LoadOutcome::Loaded) {
                *problem = QFile::decodeName(file.c_str()) + QStringLiteral(": ") +
                           loading_message(outcome);
                return {};
            }
            frames.append(frame);
        }
        problem->clear();
        return frames;
    }
    struct stat status;
    // The order matters: status is read only after stat has succeeded in filling it.
    if (path == QLatin1String("-") || ::stat(QFile::encodeName(path).constData(), &status) != 0 ||
        !S_ISREG(status.st_mode)) {
        *problem = QStringLiteral("Frames are read from a regular file only.");
        return {};
    }
    LoadOutcome outcome = LoadOutcome::Unreadable;
    // durations may be null here; when given, it is left as the loader leaves it, even if the
    // outcome is a failure.
    const QVector<QImage> frames = load_frames(path, most_frames, &outcome, durations);
    if (outcome != LoadOutcome::Loaded) {
        *problem = loading_message(outcome);
        return {};
    }
    problem->clear();
    return frames;
}
