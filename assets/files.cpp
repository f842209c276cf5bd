#include "files.h"

#include "writeerror.h"

#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QRandomGenerator>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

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

// Writes size bytes at data to an open descriptor; returns 0 or the errno of the failure.
int writeAll(int descriptor, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= std::size_t(written);
    }
    return 0;
}

// Writes all of a text given in pieces to an open descriptor; returns 0 or the errno of the
// failure.
int writeAll(int descriptor, const TextSource& source)
{
    int failure = 0;
    source([&](const char* data, std::size_t size) {
        failure = writeAll(descriptor, data, size);
        return failure == 0;
    });
    return failure;
}

// Whether the regular file at native, of the given size, holds exactly the text; read a
// block at a time as the pieces come, stopping at the first difference.
bool holds(const QByteArray& native, qint64 size, const TextSource& source)
{
    QFile file(QFile::decodeName(native));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 block = 1 << 16;
    std::vector<char> buffer(block);
    qint64 compared = 0;
    const bool same = source([&](const char* data, std::size_t length) {
        compared += qint64(length);
        if (compared > size)
            return false;
        for (qint64 at = 0; at < qint64(length);) {
            const qint64 wanted = std::min(block, qint64(length) - at);
            if (file.read(buffer.data(), wanted) != wanted ||
                std::memcmp(buffer.data(), data + at, std::size_t(wanted)) != 0)
                return false;
            at += wanted;
        }
        return true;
    });
    return same && compared == size;
}

TextSource piecesSource(const QVector<QByteArray>& pieces)
{
    return [&pieces](const TextSink& write) {
        for (const QByteArray& piece : pieces)
            if (!write(piece.constData(), std::size_t(piece.size())))
                return false;
        return true;
    };
}

// The file a path names: a symbolic link's target, so that writing beside it and renaming
// replaces the file and keeps the link.
QByteArray finalTarget(const QByteArray& native)
{
    struct stat link;
    if (::lstat(native.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return native;
    char* resolved = ::realpath(native.constData(), nullptr);
    if (resolved == nullptr)
        return native;
    const QByteArray target(resolved);
    std::free(resolved);
    return target;
}

// Writes the text to a new file beside target and renames it over target once all of it is
// written (and, with sync, on disk), so that a failed or interrupted run leaves the old file
// as it was. The new file takes the old one's permissions, or those a new file gets.
// Returns 0 or the errno of the failure.
int replaceFile(const QByteArray& target, const struct stat* old, const TextSource& source,
                bool sync)
{
    QByteArray temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = target + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate() & 0xffffff, 36) +
                    ".tmp";
        descriptor = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            return errno;
    }
    if (descriptor < 0)
        return EEXIST;
    int failure = writeAll(descriptor, source);
    if (failure == 0 && old != nullptr && ::fchmod(descriptor, old->st_mode & 07777) != 0)
        failure = errno;
    if (failure == 0 && sync && ::fsync(descriptor) != 0)
        failure = errno;
    if (::close(descriptor) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        failure = errno;
    if (failure != 0)
        ::unlink(temporary.constData());
    return failure;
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

WriteOutcome write_output(const QByteArray& text, const QString& path, QString* problem, bool sync)
{
    return write_output(QVector<QByteArray>{text}, path, problem, sync);
}

WriteOutcome write_output(const QVector<QByteArray>& pieces, const QString& path, QString* problem,
                          bool sync)
{
    return write_output(piecesSource(pieces), path, problem, sync);
}

WriteOutcome write_output(const TextSource& source, const QString& path, QString* problem,
                          bool sync)
{
    if (is_standard_output(path)) {
        bool written = source([](const char* data, std::size_t size) {
            return std::fwrite(data, 1, size, stdout) == size;
        });
        if (std::fflush(stdout) != 0 || !written) {
            *problem = QLatin1String(standard_output_write_error);
            return WriteOutcome::Failed;
        }
        return WriteOutcome::Written;
    }
    const int open = openDescriptor(path);
    if (open >= 0) {
        const int failure = writeAll(open, source);
        if (failure != 0)
            return failed(problem, path, systemError(failure));
        return WriteOutcome::Written;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat target;
    const bool exists = ::stat(native.constData(), &target) == 0;
    if (exists && !S_ISREG(target.st_mode)) {
        const int descriptor = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
        int failure = descriptor < 0 ? errno : writeAll(descriptor, source);
        if (descriptor >= 0 && ::close(descriptor) != 0 && failure == 0)
            failure = errno;
        if (failure != 0)
            return failed(problem, path, systemError(failure));
        return WriteOutcome::Written;
    }
    // Build tools that compare time stamps (Ninja's restat) then skip what depends on it.
    if (exists && holds(native, qint64(target.st_size), source))
        return WriteOutcome::Unchanged;
    const int failure = replaceFile(finalTarget(native), exists ? &target : nullptr, source, sync);
    if (failure != 0)
        return failed(problem, path, systemError(failure));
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
