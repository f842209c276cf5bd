#include "files.h"

#include "loading.h"
#include "outcomes.h"

#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QSaveFile>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The descriptor that a name of an open descriptor stands for ("/dev/stderr", "/dev/fd/N",
// "/proc/self/fd/N"), or -1. Writing to it keeps its offset and mode, as a shell's ">>"
// asks; opening the name again would start at the beginning, or replace a file.
int openDescriptor(const QString& path)
{
    if (path == QLatin1String("/dev/stderr"))
        return STDERR_FILENO;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!path.startsWith(QLatin1String(prefix)))
            continue;
        bool ok = false;
        const int descriptor = path.mid(int(std::strlen(prefix))).toInt(&ok, 10);
        return ok && descriptor >= 0 && ::fcntl(descriptor, F_GETFD) != -1 ? descriptor : -1;
    }
    return -1;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Writes all of text to an open descriptor; returns 0 or the errno of the failure.
int writeAll(int descriptor, const QByteArray& text)
{
    const char* at = text.constData();
    qint64 left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, at, std::size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        at += written;
        left -= written;
    }
    return 0;
}

int writeAll(int descriptor, const QVector<QByteArray>& pieces)
{
    for (const QByteArray& piece : pieces) {
        const int failure = writeAll(descriptor, piece);
        if (failure != 0)
            return failure;
    }
    return 0;
}

qint64 sizeOf(const QVector<QByteArray>& pieces)
{
    qint64 size = 0;
    for (const QByteArray& piece : pieces)
        size += piece.size();
    return size;
}

// Whether the regular file at native, of the given size, holds exactly the pieces; read a
// block at a time.
bool holds(const QByteArray& native, qint64 size, const QVector<QByteArray>& pieces)
{
    if (size != sizeOf(pieces))
        return false;
    QFile file(QFile::decodeName(native));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 block = 1 << 16;
    char buffer[block];
    for (const QByteArray& piece : pieces) {
        for (qint64 at = 0; at < piece.size();) {
            const qint64 wanted = std::min(block, qint64(piece.size()) - at);
            if (file.read(buffer, wanted) != wanted ||
                std::memcmp(buffer, piece.constData() + at, std::size_t(wanted)) != 0)
                return false;
            at += wanted;
        }
    }
    return true;
}

WriteOutcome failed(QString* problem, const QString& path, const QString& cause)
{
    *problem = QStringLiteral("%1: %2").arg(path, cause);
    return WriteOutcome::Failed;
}

} // namespace

bool is_standard_output(const QString& path)
{
    return path.isEmpty() || path == QLatin1String("-") || path == QLatin1String("/dev/stdout");
}

QString display_name(const QString& path)
{
    return path == QLatin1String("-") ? QStringLiteral("standard input") : path;
}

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

WriteOutcome write_output(const QByteArray& text, const QString& path, QString* problem)
{
    return write_output(QVector<QByteArray>{text}, path, problem);
}

WriteOutcome write_output(const QVector<QByteArray>& pieces, const QString& path, QString* problem)
{
    if (is_standard_output(path)) {
        bool written = true;
        for (const QByteArray& piece : pieces)
            written = written && std::fwrite(piece.constData(), 1, std::size_t(piece.size()),
                                             stdout) == std::size_t(piece.size());
        if (std::fflush(stdout) != 0 || !written)
            return failed(problem, QStringLiteral("standard output"),
                          QStringLiteral("write error"));
        return WriteOutcome::Written;
    }
    const int open = openDescriptor(path);
    if (open >= 0) {
        const int failure = writeAll(open, pieces);
        if (failure != 0)
            return failed(problem, path, systemError(failure));
        return WriteOutcome::Written;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat target;
    const bool exists = ::stat(native.constData(), &target) == 0;
    if (exists && !S_ISREG(target.st_mode)) {
        const int descriptor = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
        int failure = descriptor < 0 ? errno : writeAll(descriptor, pieces);
        if (descriptor >= 0 && ::close(descriptor) != 0 && failure == 0)
            failure = errno;
        if (failure != 0)
            return failed(problem, path, systemError(failure));
        return WriteOutcome::Written;
    }
    // Build tools that compare time stamps (Ninja's restat) then skip what depends on it.
    if (exists && holds(native, qint64(target.st_size), pieces))
        return WriteOutcome::Unchanged;
    QSaveFile file(path);
    // The write only fills a buffer: a full disk shows in the flush, which commit() would
    // not report. Qt's own text for such a failure can be "Unknown error", so the system's
    // is taken while it is fresh.
    errno = 0;
    bool written = file.open(QIODevice::WriteOnly);
    for (const QByteArray& piece : pieces)
        written = written && file.write(piece) == piece.size();
    written = written && file.flush();
    if (!written) {
        const QString cause = errno != 0 ? systemError(errno) : file.errorString();
        file.cancelWriting();
        return failed(problem, path, cause);
    }
    if (!file.commit())
        return failed(problem, path, file.errorString());
    return WriteOutcome::Written;
}

int overwritten_input(const QStringList& outputs, const QStringList& inputs)
{
    // Existing regular outputs by device and inode; most runs have none or few.
    QSet<QPair<quint64, quint64>> written;
    QVector<QPair<quint64, quint64>> ids(outputs.size(), qMakePair(quint64(0), quint64(0)));
    for (int i = 0; i < outputs.size(); ++i) {
        struct stat out;
        const QString& output = outputs.at(i);
        if (is_standard_output(output) || openDescriptor(output) >= 0 ||
            ::stat(QFile::encodeName(output).constData(), &out) != 0 || !S_ISREG(out.st_mode))
            continue;
        ids[i] = qMakePair(quint64(out.st_dev), quint64(out.st_ino));
        written.insert(ids[i]);
    }
    if (written.isEmpty())
        return -1;
    for (const QString& input : inputs) {
        struct stat in;
        const int found = input == QLatin1String("-")
                              ? ::fstat(STDIN_FILENO, &in)
                              : ::stat(QFile::encodeName(input).constData(), &in);
        const QPair<quint64, quint64> id(quint64(in.st_dev), quint64(in.st_ino));
        if (found == 0 && written.contains(id))
            return int(ids.indexOf(id));
    }
    return -1;
}
