#include "CommandLine.h"
#include "Converter.h"
#include "loading.h"
#include "outcomes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The unmatched cells of a map listed one by one; the rest are only counted.
constexpr int listedCells = 20;

void printError(const QString& text)
{
    const QByteArray line = QStringLiteral("bitloom-convert: %1\n").arg(text).toLocal8Bit();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
}

void printLine(const QString& text, FILE* stream = stderr)
{
    const QByteArray line = (text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stream);
}

bool isStandardStream(const QString& path)
{
    return path.isEmpty() || path == QLatin1String("-") || path == QLatin1String("/dev/stdout");
}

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

// How a file is named in messages.
QString displayName(const QString& path)
{
    return path == QLatin1String("-") ? QStringLiteral("standard input") : path;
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

// Writes text to standard output for an empty path, "-" or /dev/stdout, and to an open
// descriptor for its name. A target that exists and is no
// regular file (a device, a FIFO, /dev/stdout) is written in place; any other is written
// beside itself and renamed over the old file only once all of it is on disk, so that a
// failed write leaves the old file as it was.
bool writeText(const QByteArray& text, const QString& path)
{
    if (isStandardStream(path)) {
        const bool written = std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout) ==
                             std::size_t(text.size());
        if (std::fflush(stdout) != 0 || !written) {
            printError(QStringLiteral("standard output: write error"));
            return false;
        }
        return true;
    }
    const int open = openDescriptor(path);
    if (open >= 0) {
        const int failure = writeAll(open, text);
        if (failure != 0)
            printError(QStringLiteral("%1: %2").arg(path, systemError(failure)));
        return failure == 0;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat target;
    if (::stat(native.constData(), &target) == 0 && !S_ISREG(target.st_mode)) {
        const int descriptor = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
        int failure = descriptor < 0 ? errno : writeAll(descriptor, text);
        if (descriptor >= 0 && ::close(descriptor) != 0 && failure == 0)
            failure = errno;
        if (failure != 0) {
            printError(QStringLiteral("%1: %2").arg(path, systemError(failure)));
            return false;
        }
        return true;
    }
    QSaveFile file(path);
    // The write only fills a buffer: a full disk shows in the flush, which commit() would
    // not report. Qt's own text for such a failure can be "Unknown error", so the system's
    // is taken while it is fresh.
    errno = 0;
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
    if (!written) {
        const QString cause = errno != 0 ? systemError(errno) : file.errorString();
        file.cancelWriting();
        printError(QStringLiteral("%1: %2").arg(path, cause));
        return false;
    }
    if (!file.commit()) {
        printError(QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

// Whether the output is one of the inputs: the same device and inode, or the same
// canonical path. Only an existing regular file can be; a device or FIFO is written in
// place and loses nothing.
bool sameFile(const QString& output, const QString& input)
{
    struct stat out;
    if (isStandardStream(output) || openDescriptor(output) >= 0 ||
        ::stat(QFile::encodeName(output).constData(), &out) != 0 || !S_ISREG(out.st_mode))
        return false;
    struct stat in;
    const int found = input == QLatin1String("-")
                          ? ::fstat(STDIN_FILENO, &in)
                          : ::stat(QFile::encodeName(input).constData(), &in);
    if (found == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        return true;
    const QString canonical = QFileInfo(output).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(input).canonicalFilePath();
}

// Loads a picture as the window loads a dropped file: any format Qt can read, detected,
// and refused when too large. A regular file is sized from its header before it is
// decoded; standard input ("-"), a pipe, a FIFO or a device is opened once and read once.
bool load(const QString& path, QImage* image)
{
    LoadOutcome outcome = LoadOutcome::Unreadable;
    struct stat status;
    const bool regular = path != QLatin1String("-") &&
                         ::stat(QFile::encodeName(path).constData(), &status) == 0 &&
                         S_ISREG(status.st_mode);
    if (regular) {
        *image = load_picture(path, &outcome);
    } else {
        QFile file;
        const bool opened = path == QLatin1String("-")
                                ? file.open(stdin, QIODevice::ReadOnly)
                                : (file.setFileName(path), file.open(QIODevice::ReadOnly));
        *image = opened ? load_picture(&file, &outcome) : QImage();
        if (!opened)
            outcome = LoadOutcome::Unreadable;
    }
    if (outcome == LoadOutcome::Loaded)
        return true;
    printError(QStringLiteral("%1: %2").arg(displayName(path), loading_message(outcome)));
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bitloom-convert"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BITLOOM_VERSION));

    CommandLine line;
    switch (line.parse(QCoreApplication::arguments())) {
    case CommandLine::Convert:
        break;
    case CommandLine::PrintText: {
        const QByteArray text = line.text().toLocal8Bit();
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : CommandLine::conversionFailed;
    }
    case CommandLine::BadUsage:
        printError(line.error());
        printLine(line.hint());
        return CommandLine::usageError;
    }

    // Refused before anything is read or written: converting a picture onto itself.
    for (const QString& input : {line.picture(), line.tileset()}) {
        if (!input.isEmpty() && sameFile(line.output(), input)) {
            printError(QStringLiteral("%1: is also an input; not overwritten").arg(line.output()));
            return CommandLine::conversionFailed;
        }
    }

    QImage picture;
    if (!load(line.picture(), &picture))
        return CommandLine::conversionFailed;
    QImage tileset;
    if (!line.tileset().isEmpty() && !load(line.tileset(), &tileset))
        return CommandLine::conversionFailed;

    Converter converter(line.settings());
    const int status = converter.convert(picture, tileset);
    const QString subject =
        displayName(converter.tilesetAtFault() ? line.tileset() : line.picture());
    if (status == 1) {
        printError(QStringLiteral("%1: %2").arg(subject, converter.message()));
        return CommandLine::conversionFailed;
    }
    if (!writeText(converter.text(), line.output()))
        return CommandLine::conversionFailed;
    if (status == 2) {
        printError(QStringLiteral("%1: %2").arg(subject, converter.message()));
        const QVector<QPoint> cells = converter.unmatchedCells(listedCells);
        for (const QPoint& cell : cells)
            printLine(QStringLiteral("  row %1, column %2").arg(cell.y()).arg(cell.x()));
        if (converter.unmatchedCount() > cells.size())
            printLine(
                QStringLiteral("  ... and %1 more").arg(converter.unmatchedCount() - cells.size()));
    }
    return status;
}
