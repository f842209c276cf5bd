#include "output.h"

#include "fullwrite.h"
#include "writeerror.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <vector>

#include <dirent.h>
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

// Writes all of a text given in pieces to an open descriptor; returns 0 or the errno of the
// failure.
int writeAll(int descriptor, const TextSource& source)
{
    int failure = 0;
    source([&](const char* data, std::size_t size) {
        failure = write_fully(descriptor, data, size);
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

QByteArray folderOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// The file a path names once its symbolic links are followed, existing or not (a dangling
// link names its target, which is then made). A link in a sticky, world-writable folder is
// followed only when it belongs to this user or to the folder's owner, as the kernel's
// protected_symlinks rule has it: else false with the reason. Links in the folders above are
// left to the kernel, which applies that rule to them itself.
bool followLinks(const QByteArray& path, QByteArray* target, QString* why)
{
    QByteArray current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link;
        if (::lstat(current.constData(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            *target = current;
            return true;
        }
        const QByteArray folder = folderOf(current);
        struct stat place;
        if (::stat(folder.constData(), &place) == 0 && (place.st_mode & S_ISVTX) &&
            (place.st_mode & S_IWOTH) && link.st_uid != ::geteuid() &&
            link.st_uid != place.st_uid) {
            *why = QStringLiteral("a symbolic link of another user (uid %1) in the sticky, "
                                  "world-writable folder %2; not followed")
                       .arg(link.st_uid)
                       .arg(QFile::decodeName(folder));
            return false;
        }
        std::vector<char> buffer(std::size_t(link.st_size > 0 ? link.st_size : 255) + 2);
        const ssize_t length = ::readlink(current.constData(), buffer.data(), buffer.size());
        if (length < 0 || std::size_t(length) >= buffer.size()) {
            *why = systemError(length < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        const QByteArray next(buffer.data(), int(length));
        current = next.startsWith('/') ? next : folder + '/' + next;
    }
    *why = systemError(ELOOP);
    return false;
}

// The temporary files of this process that exist now, for a signal handler to remove: a
// fixed table, so that the handler needs no allocation and no lock. A slot is free (0), being
// filled (1) or holds a path (2). Both arrays are zero at start without any code run, so that
// none of their pages is touched before it is used.
constexpr int temporarySlots = 1024;
std::atomic<int> slotStates[temporarySlots];
char slotPaths[temporarySlots][PATH_MAX];

extern "C" void removeTemporaries(int signal)
{
    const int saved = errno;
    for (int i = 0; i < temporarySlots; ++i)
        if (slotStates[i].load() == 2)
            ::unlink(slotPaths[i]);
    errno = saved;
    // The handler was reset on entry (SA_RESETHAND): the signal now ends the run as it would
    // have without it.
    ::raise(signal);
}

void catchEndingSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction old;
            // A signal that the caller ignores (nohup) stays ignored.
            if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
                continue;
            struct sigaction action;
            std::memset(&action, 0, sizeof action);
            action.sa_handler = removeTemporaries;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND | SA_NODEFER;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

// The slot that now holds path, or -1 when all are taken (the file is then only left to the
// next run's clean-up).
int holdTemporary(const QByteArray& path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    catchEndingSignals();
    for (int i = 0; i < temporarySlots; ++i) {
        int free = 0;
        if (!slotStates[i].compare_exchange_strong(free, 1))
            continue;
        std::memcpy(slotPaths[i], path.constData(), std::size_t(path.size()) + 1);
        slotStates[i].store(2);
        return i;
    }
    return -1;
}

void letGoTemporary(int slot)
{
    if (slot >= 0)
        slotStates[slot].store(0);
}

const char temporaryMark[] = ".bitloom-";

// Removes the temporary files that runs of this program left beside the targets in one
// folder: "TARGET.bitloom-PID-N.tmp" for one of the names, whose process is gone or that is
// over a day old (its number may be another process's by now).
void removeStaleTemporaries(const QByteArray& folder, const QSet<QByteArray>& names)
{
    DIR* listing = ::opendir(folder.constData());
    if (listing == nullptr)
        return;
    const time_t old = ::time(nullptr) - 24 * 3600;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        const int mark = name.lastIndexOf(temporaryMark);
        if (mark <= 0 || !name.endsWith(".tmp") || !names.contains(name.left(mark)))
            continue;
        const QByteArray rest = name.mid(mark + int(sizeof temporaryMark) - 1);
        bool ok = false;
        const long pid = rest.left(rest.indexOf('-')).toLong(&ok);
        if (!ok || pid <= 0 || pid == long(::getpid()))
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat status;
        if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        const bool gone = ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
        if (gone || status.st_mtime < old)
            ::unlink(path.constData());
    }
    ::closedir(listing);
}

// A new file beside target, open for writing and held for the signal handler.
struct Temporary
{
    QByteArray path;
    int descriptor = -1;
    int slot = -1;
};

int openTemporary(const QByteArray& target, Temporary* temporary)
{
    static std::atomic<unsigned> counter{0};
    const QByteArray stem = target + temporaryMark + QByteArray::number(qint64(::getpid())) + '-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary->path = stem + QByteArray::number(counter++) + ".tmp";
        // Held before it exists, so that no signal can come between.
        temporary->slot = holdTemporary(temporary->path);
        temporary->descriptor =
            ::open(temporary->path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (temporary->descriptor >= 0)
            return 0;
        const int failure = errno;
        letGoTemporary(temporary->slot);
        temporary->slot = -1;
        if (failure != EEXIST)
            return failure;
    }
    return EEXIST;
}

void dropTemporary(Temporary* temporary)
{
    if (temporary->descriptor >= 0)
        ::close(temporary->descriptor);
    temporary->descriptor = -1;
    if (!temporary->path.isEmpty())
        ::unlink(temporary->path.constData());
    letGoTemporary(temporary->slot);
    temporary->slot = -1;
}

// Writes the text to a new file beside target (and, with sync, on disk). The new file takes
// the old one's permissions, or those a new file gets. Returns 0 or the errno of the failure,
// having removed the new file.
int writeTemporary(const QByteArray& target, const struct stat* old, const TextSource& source,
                   bool sync, Temporary* temporary)
{
    int failure = openTemporary(target, temporary);
    if (failure != 0)
        return failure;
    failure = writeAll(temporary->descriptor, source);
    if (failure == 0 && old != nullptr &&
        ::fchmod(temporary->descriptor, old->st_mode & 07777) != 0)
        failure = errno;
    if (failure == 0 && sync && ::fsync(temporary->descriptor) != 0)
        failure = errno;
    if (::close(temporary->descriptor) != 0 && failure == 0)
        failure = errno;
    temporary->descriptor = -1;
    if (failure != 0)
        dropTemporary(temporary);
    return failure;
}

// How one output is written.
enum class Road
{
    StandardOutput,
    Descriptor, // an open descriptor's name
    InPlace,    // an existing file that is no regular file
    Replace,    // a regular file, new or changed: a temporary renamed over it
    Keep        // a regular file that holds the text already
};

struct Planned
{
    Road road = Road::Keep;
    int descriptor = -1;
    QByteArray target;
    struct stat old;
    bool exists = false;
    Temporary temporary;
};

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

TextSource pieces_source(const QVector<QByteArray>& pieces)
{
    return [&pieces](const TextSink& write) {
        for (const QByteArray& piece : pieces)
            if (!write(piece.constData(), std::size_t(piece.size())))
                return false;
        return true;
    };
}

TextSource text_source(const QByteArray& text)
{
    return
        [text](const TextSink& write) { return write(text.constData(), std::size_t(text.size())); };
}

WriteOutcome write_output(const QByteArray& text, const QString& path, QString* problem, bool sync)
{
    return write_output(QVector<QByteArray>{text}, path, problem, sync);
}

WriteOutcome write_output(const QVector<QByteArray>& pieces, const QString& path, QString* problem,
                          bool sync)
{
    return write_output(pieces_source(pieces), path, problem, sync);
}

WriteOutcome write_output(const TextSource& source, const QString& path, QString* problem,
                          bool sync)
{
    return write_outputs({OutputText{path, source}}, problem, sync);
}

WriteOutcome write_outputs(const QVector<OutputText>& outputs, QString* problem, bool sync)
{
    std::vector<Planned> plans(std::size_t(outputs.size()));
    QHash<QByteArray, QSet<QByteArray>> folders; // the names written in each folder
    for (int i = 0; i < outputs.size(); ++i) {
        Planned& plan = plans[std::size_t(i)];
        const QString& path = outputs[i].path;
        if (is_standard_output(path)) {
            plan.road = Road::StandardOutput;
            continue;
        }
        plan.descriptor = openDescriptor(path);
        if (plan.descriptor >= 0) {
            plan.road = Road::Descriptor;
            continue;
        }
        QString why;
        if (!followLinks(QFile::encodeName(path), &plan.target, &why))
            return failed(problem, path, why);
        plan.exists = ::stat(plan.target.constData(), &plan.old) == 0;
        // Found now, not once other outputs are in place.
        if (plan.exists && S_ISDIR(plan.old.st_mode))
            return failed(problem, path, systemError(EISDIR));
        if (plan.exists && !S_ISREG(plan.old.st_mode)) {
            plan.road = Road::InPlace;
            continue;
        }
        // Build tools that compare time stamps (Ninja's restat) then skip what depends on it.
        plan.road = plan.exists && holds(plan.target, qint64(plan.old.st_size), outputs[i].source)
                        ? Road::Keep
                        : Road::Replace;
        if (plan.road == Road::Replace) {
            const int slash = plan.target.lastIndexOf('/');
            folders[folderOf(plan.target)].insert(plan.target.mid(slash + 1));
        }
    }
    for (auto folder = folders.cbegin(); folder != folders.cend(); ++folder)
        removeStaleTemporaries(folder.key(), folder.value());

    // Every new file first; none replaces its target before all are written.
    const auto dropAll = [&plans] {
        for (Planned& plan : plans)
            if (plan.road == Road::Replace)
                dropTemporary(&plan.temporary);
    };
    bool changed = false;
    for (int i = 0; i < outputs.size(); ++i) {
        Planned& plan = plans[std::size_t(i)];
        if (plan.road != Road::Replace)
            continue;
        const int failure = writeTemporary(plan.target, plan.exists ? &plan.old : nullptr,
                                           outputs[i].source, sync, &plan.temporary);
        if (failure != 0) {
            dropAll();
            return failed(problem, outputs[i].path, systemError(failure));
        }
    }
    for (int i = 0; i < outputs.size(); ++i) {
        Planned& plan = plans[std::size_t(i)];
        if (plan.road != Road::Replace)
            continue;
        if (::rename(plan.temporary.path.constData(), plan.target.constData()) != 0) {
            const int failure = errno;
            dropAll();
            return failed(problem, outputs[i].path, systemError(failure));
        }
        letGoTemporary(plan.temporary.slot);
        plan.temporary = Temporary();
        changed = true;
    }

    // What cannot be put in place whole, last.
    for (int i = 0; i < outputs.size(); ++i) {
        const Planned& plan = plans[std::size_t(i)];
        const QString& path = outputs[i].path;
        int failure = 0;
        switch (plan.road) {
        case Road::StandardOutput:
            // Whatever the program printed through stdio goes first.
            if (std::fflush(stdout) != 0 || writeAll(STDOUT_FILENO, outputs[i].source) != 0) {
                *problem = QLatin1String(standard_output_write_error);
                return WriteOutcome::Failed;
            }
            break;
        case Road::Descriptor:
            failure = writeAll(plan.descriptor, outputs[i].source);
            break;
        case Road::InPlace: {
            const int descriptor = ::open(plan.target.constData(), O_WRONLY | O_CLOEXEC);
            failure = descriptor < 0 ? errno : writeAll(descriptor, outputs[i].source);
            if (descriptor >= 0 && ::close(descriptor) != 0 && failure == 0)
                failure = errno;
            break;
        }
        case Road::Replace:
        case Road::Keep:
            continue;
        }
        if (failure != 0)
            return failed(problem, path, systemError(failure));
        changed = true;
    }
    return changed ? WriteOutcome::Written : WriteOutcome::Unchanged;
}

namespace {

// What a file is known by in output_clash: its device and inode, or its path once links are
// followed when it does not exist; empty for one that loses nothing when written.
QByteArray fileKey(const QString& path, bool output)
{
    struct stat status;
    if (path == QLatin1String("-"))
        return !output && ::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)
                   ? "i" + QByteArray::number(quint64(status.st_dev)) + ':' +
                         QByteArray::number(quint64(status.st_ino))
                   : QByteArray();
    if (output && (is_standard_output(path) || openDescriptor(path) >= 0))
        return QByteArray();
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &status) == 0) {
        if (output && !S_ISREG(status.st_mode))
            return QByteArray();
        return "i" + QByteArray::number(quint64(status.st_dev)) + ':' +
               QByteArray::number(quint64(status.st_ino));
    }
    QByteArray target;
    QString why;
    if (!followLinks(native, &target, &why))
        target = native;
    return "p" + QFile::encodeName(QFileInfo(QFile::decodeName(target)).absoluteFilePath());
}

} // namespace

QString output_clash(const QStringList& outputs, const QStringList& inputs)
{
    QHash<QByteArray, int> written;
    for (int i = 0; i < outputs.size(); ++i) {
        const QByteArray key = fileKey(outputs[i], true);
        if (key.isEmpty())
            continue;
        if (written.contains(key))
            return QStringLiteral("%1: named for two outputs").arg(outputs[i]);
        written.insert(key, i);
    }
    if (written.isEmpty())
        return QString();
    for (const QString& input : inputs) {
        const auto found = written.constFind(fileKey(input, false));
        if (found != written.constEnd())
            return QStringLiteral("%1: is also an input; not overwritten")
                .arg(outputs[found.value()]);
    }
    return QString();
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
