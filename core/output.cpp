#include "output.h"

#include "fullwrite.h"
#include "reporter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The descriptor that a name of an open descriptor stands for ("/dev/stderr", "/dev/fd/N",
// "/proc/self/fd/N"), or -1. Writing to it keeps its offset and mode, as a shell's ">>"
// asks; opening the name again would start at the beginning, or replace a file.
bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool endsWith(const std::string& text, const char* suffix)
{
    const std::size_t size = std::strlen(suffix);
    return text.size() >= size && text.compare(text.size() - size, size, suffix) == 0;
}

// A decimal number as QString::toInt and QByteArray::toLong read one: optional spaces
// around it, an optional sign, digits only, within the range of int.
bool readNumber(const std::string& text, long* value)
{
    std::size_t at = 0;
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (at < text.size() && space(text[at]))
        ++at;
    std::size_t end = text.size();
    while (end > at && space(text[end - 1]))
        --end;
    bool negative = false;
    if (at < end && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    if (at == end)
        return false;
    long long number = 0;
    for (; at < end; ++at) {
        if (text[at] < '0' || text[at] > '9')
            return false;
        number = number * 10 + (text[at] - '0');
        if (number > (long long)(INT_MAX) + 1)
            return false;
    }
    number = negative ? -number : number;
    if (number > INT_MAX || number < INT_MIN)
        return false;
    *value = long(number);
    return true;
}

int openDescriptor(const std::string& path)
{
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!startsWith(path, prefix))
            continue;
        long number = 0;
        const bool ok = readNumber(path.substr(std::strlen(prefix)), &number);
        const int descriptor = int(number);
        return ok && descriptor >= 0 && ::fcntl(descriptor, F_GETFD) != -1 ? descriptor : -1;
    }
    return -1;
}

std::string systemError(int code)
{
    return std::strerror(code);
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
// Reads wanted bytes, or fewer only at the end of the file; -1 on a failure.
std::int64_t readFully(int descriptor, char* data, std::int64_t wanted)
{
    std::int64_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(descriptor, data + got, std::size_t(wanted - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

bool holds(const std::string& native, std::int64_t size, const TextSource& source)
{
    const int file = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    constexpr std::int64_t block = 1 << 16;
    std::vector<char> buffer(block);
    std::int64_t compared = 0;
    const bool same = source([&](const char* data, std::size_t length) {
        compared += std::int64_t(length);
        if (compared > size)
            return false;
        for (std::int64_t at = 0; at < std::int64_t(length);) {
            const std::int64_t wanted = std::min(block, std::int64_t(length) - at);
            if (readFully(file, buffer.data(), wanted) != wanted ||
                std::memcmp(buffer.data(), data + at, std::size_t(wanted)) != 0)
                return false;
            at += wanted;
        }
        return true;
    });
    ::close(file);
    return same && compared == size;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

// The file a path names once its symbolic links are followed, existing or not (a dangling
// link names its target, which is then made). A link in a sticky, world-writable folder is
// followed only when it belongs to this user or to the folder's owner, as the kernel's
// protected_symlinks rule has it: else false with the reason. Links in the folders above are
// left to the kernel, which applies that rule to them itself.
bool followLinks(const std::string& path, std::string* target, std::string* why)
{
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link;
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            *target = current;
            return true;
        }
        const std::string folder = folderOf(current);
        struct stat place;
        if (::stat(folder.c_str(), &place) == 0 && (place.st_mode & S_ISVTX) &&
            (place.st_mode & S_IWOTH) && link.st_uid != ::geteuid() &&
            link.st_uid != place.st_uid) {
            *why = "a symbolic link of another user (uid " + std::to_string(link.st_uid) +
                   ") in the sticky, world-writable folder " + folder + "; not followed";
            return false;
        }
        std::vector<char> buffer(std::size_t(link.st_size > 0 ? link.st_size : 255) + 2);
        const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (length < 0 || std::size_t(length) >= buffer.size()) {
            *why = systemError(length < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        const std::string next(buffer.data(), std::size_t(length));
        current = startsWith(next, "/") ? next : folder + '/' + next;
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
int holdTemporary(const std::string& path)
{
    if (path.size() >= std::size_t(PATH_MAX))
        return -1;
    catchEndingSignals();
    for (int i = 0; i < temporarySlots; ++i) {
        int free = 0;
        if (!slotStates[i].compare_exchange_strong(free, 1))
            continue;
        std::memcpy(slotPaths[i], path.c_str(), path.size() + 1);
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
void removeStaleTemporaries(const std::string& folder, const std::set<std::string>& names)
{
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return;
    const time_t old = ::time(nullptr) - 24 * 3600;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name(entry->d_name);
        const std::size_t mark = name.rfind(temporaryMark);
        if (mark == std::string::npos || mark == 0 || !endsWith(name, ".tmp") ||
            names.count(name.substr(0, mark)) == 0)
            continue;
        const std::string rest = name.substr(mark + sizeof temporaryMark - 1);
        long pid = 0;
        const bool ok = readNumber(rest.substr(0, rest.find('-')), &pid);
        if (!ok || pid <= 0 || pid == long(::getpid()))
            continue;
        const std::string path = folder + '/' + name;
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        const bool gone = ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
        if (gone || status.st_mtime < old)
            ::unlink(path.c_str());
    }
    ::closedir(listing);
}

// A new file beside target, open for writing and held for the signal handler.
struct Temporary
{
    std::string path;
    int descriptor = -1;
    int slot = -1;
};

int openTemporary(const std::string& target, Temporary* temporary)
{
    static std::atomic<unsigned> counter{0};
    const std::string stem =
        target + temporaryMark + std::to_string(std::int64_t(::getpid())) + '-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary->path = stem + std::to_string(counter++) + ".tmp";
        // Held before it exists, so that no signal can come between.
        temporary->slot = holdTemporary(temporary->path);
        temporary->descriptor =
            ::open(temporary->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    if (!temporary->path.empty())
        ::unlink(temporary->path.c_str());
    letGoTemporary(temporary->slot);
    temporary->slot = -1;
}

// Writes the text to a new file beside target (and, with sync, on disk). The new file takes
// the old one's permissions, or those a new file gets. Returns 0 or the errno of the failure,
// having removed the new file.
int writeTemporary(const std::string& target, const struct stat* old, const TextSource& source,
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
    std::string target;
    struct stat old;
    bool exists = false;
    Temporary temporary;
};

WriteOutcome failed(std::string* problem, const std::string& path, const std::string& cause)
{
    *problem = path + ": " + cause;
    return WriteOutcome::Failed;
}

} // namespace

bool is_standard_output(const std::string& path)
{
    return path.empty() || path == "-" || path == "/dev/stdout";
}

std::string display_name(const std::string& path)
{
    return path == "-" ? std::string("standard input") : path;
}

TextSource pieces_source(const std::vector<std::string>& pieces)
{
    return [&pieces](const TextSink& write) {
        for (const std::string& piece : pieces)
            if (!write(piece.data(), piece.size()))
                return false;
        return true;
    };
}

TextSource text_source(const std::string& text)
{
    return [text](const TextSink& write) { return write(text.data(), text.size()); };
}

WriteOutcome write_output(const std::string& text, const std::string& path, std::string* problem,
                          bool sync)
{
    return write_output(std::vector<std::string>{text}, path, problem, sync);
}

WriteOutcome write_output(const std::vector<std::string>& pieces, const std::string& path,
                          std::string* problem, bool sync)
{
    return write_output(pieces_source(pieces), path, problem, sync);
}

WriteOutcome write_output(const TextSource& source, const std::string& path, std::string* problem,
                          bool sync)
{
    return write_outputs({OutputText{path, source}}, problem, sync);
}

WriteOutcome write_outputs(const std::vector<OutputText>& outputs, std::string* problem, bool sync)
{
    const int count = int(outputs.size());
    std::vector<Planned> plans(outputs.size());
    // The names written in each folder, the folders in the order first met.
    std::vector<std::pair<std::string, std::set<std::string>>> folders;
    for (int i = 0; i < count; ++i) {
        Planned& plan = plans[std::size_t(i)];
        const std::string& path = outputs[std::size_t(i)].path;
        if (is_standard_output(path)) {
            plan.road = Road::StandardOutput;
            continue;
        }
        plan.descriptor = openDescriptor(path);
        if (plan.descriptor >= 0) {
            plan.road = Road::Descriptor;
            continue;
        }
        std::string why;
        if (!followLinks(path, &plan.target, &why))
            return failed(problem, path, why);
        plan.exists = ::stat(plan.target.c_str(), &plan.old) == 0;
        // Found now, not once other outputs are in place.
        if (plan.exists && S_ISDIR(plan.old.st_mode))
            return failed(problem, path, systemError(EISDIR));
        if (plan.exists && !S_ISREG(plan.old.st_mode)) {
            plan.road = Road::InPlace;
            continue;
        }
        // Build tools that compare time stamps (Ninja's restat) then skip what depends on it.
        plan.road = plan.exists && holds(plan.target, std::int64_t(plan.old.st_size),
                                         outputs[std::size_t(i)].source)
                        ? Road::Keep
                        : Road::Replace;
        if (plan.road == Road::Replace) {
            const std::size_t slash = plan.target.rfind('/');
            const std::string folder = folderOf(plan.target);
            auto found = std::find_if(folders.begin(), folders.end(), [&folder](const auto& entry) {
                return entry.first == folder;
            });
            if (found == folders.end())
                found = folders.insert(folders.end(), {folder, {}});
            found->second.insert(slash == std::string::npos ? plan.target
                                                            : plan.target.substr(slash + 1));
        }
    }
    for (const auto& folder : folders)
        removeStaleTemporaries(folder.first, folder.second);

    // Every new file first; none replaces its target before all are written.
    const auto dropAll = [&plans] {
        for (Planned& plan : plans)
            if (plan.road == Road::Replace)
                dropTemporary(&plan.temporary);
    };
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        Planned& plan = plans[std::size_t(i)];
        if (plan.road != Road::Replace)
            continue;
        const int failure = writeTemporary(plan.target, plan.exists ? &plan.old : nullptr,
                                           outputs[std::size_t(i)].source, sync, &plan.temporary);
        if (failure != 0) {
            dropAll();
            return failed(problem, outputs[std::size_t(i)].path, systemError(failure));
        }
    }
    for (int i = 0; i < count; ++i) {
        Planned& plan = plans[std::size_t(i)];
        if (plan.road != Road::Replace)
            continue;
        if (::rename(plan.temporary.path.c_str(), plan.target.c_str()) != 0) {
            const int failure = errno;
            dropAll();
            return failed(problem, outputs[std::size_t(i)].path, systemError(failure));
        }
        letGoTemporary(plan.temporary.slot);
        plan.temporary = Temporary();
        changed = true;
    }

    // What cannot be put in place whole, last.
    for (int i = 0; i < count; ++i) {
        const Planned& plan = plans[std::size_t(i)];
        const std::string& path = outputs[std::size_t(i)].path;
        int failure = 0;
        switch (plan.road) {
        case Road::StandardOutput:
            // Whatever the program printed through stdio goes first.
            if (std::fflush(stdout) != 0 ||
                writeAll(STDOUT_FILENO, outputs[std::size_t(i)].source) != 0) {
                *problem = standard_output_write_error;
                return WriteOutcome::Failed;
            }
            break;
        case Road::Descriptor:
            failure = writeAll(plan.descriptor, outputs[std::size_t(i)].source);
            break;
        case Road::InPlace: {
            const int descriptor = ::open(plan.target.c_str(), O_WRONLY | O_CLOEXEC);
            failure = descriptor < 0 ? errno : writeAll(descriptor, outputs[std::size_t(i)].source);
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

std::string deviceKey(const struct stat& status)
{
    return "i" + std::to_string(std::uint64_t(status.st_dev)) + ':' +
           std::to_string(std::uint64_t(status.st_ino));
}

// The absolute form of path as QFileInfo::absoluteFilePath gives it: the current folder
// before a relative path, and "." and ".." segments and repeated slashes removed.
std::string absolutePath(const std::string& path)
{
    std::string whole = path;
    if (!startsWith(path, "/")) {
        std::vector<char> folder(PATH_MAX);
        if (::getcwd(folder.data(), folder.size()) == nullptr)
            return path;
        whole = std::string(folder.data()) + '/' + path;
    }
    std::vector<std::string> segments;
    std::size_t at = 0;
    while (at <= whole.size()) {
        std::size_t end = whole.find('/', at);
        if (end == std::string::npos)
            end = whole.size();
        const std::string segment = whole.substr(at, end - at);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        at = end + 1;
    }
    std::string result;
    for (const std::string& segment : segments)
        result += '/' + segment;
    return result.empty() ? std::string("/") : result;
}

// What a file is known by in output_clash: its device and inode, or its path once links are
// followed when it does not exist; empty for one that loses nothing when written.
std::string fileKey(const std::string& path, bool output)
{
    struct stat status;
    if (path == "-")
        return !output && ::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)
                   ? deviceKey(status)
                   : std::string();
    if (output && (is_standard_output(path) || openDescriptor(path) >= 0))
        return std::string();
    if (::stat(path.c_str(), &status) == 0) {
        if (output && !S_ISREG(status.st_mode))
            return std::string();
        return deviceKey(status);
    }
    std::string target;
    std::string why;
    if (!followLinks(path, &target, &why))
        target = path;
    return "p" + absolutePath(target);
}

} // namespace

std::string output_clash(const std::vector<std::string>& outputs,
                         const std::vector<std::string>& inputs)
{
    std::map<std::string, std::size_t> written;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string key = fileKey(outputs[i], true);
        if (key.empty())
            continue;
        if (written.count(key) != 0)
            return outputs[i] + ": named for two outputs";
        written.emplace(key, i);
    }
    if (written.empty())
        return std::string();
    for (const std::string& input : inputs) {
        const auto found = written.find(fileKey(input, false));
        if (found != written.end())
            return outputs[found->second] + ": is also an input; not overwritten";
    }
    return std::string();
}

int overwritten_input(const std::vector<std::string>& outputs,
                      const std::vector<std::string>& inputs)
{
    // Existing regular outputs by device and inode; most runs have none or few.
    using Id = std::pair<std::uint64_t, std::uint64_t>;
    std::set<Id> written;
    std::vector<Id> ids(outputs.size(), Id(0, 0));
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        struct stat out;
        const std::string& output = outputs[i];
        if (is_standard_output(output) || openDescriptor(output) >= 0 ||
            ::stat(output.c_str(), &out) != 0 || !S_ISREG(out.st_mode))
            continue;
        ids[i] = Id(std::uint64_t(out.st_dev), std::uint64_t(out.st_ino));
        written.insert(ids[i]);
    }
    if (written.empty())
        return -1;
    for (const std::string& input : inputs) {
        struct stat in;
        const int found = input == "-" ? ::fstat(STDIN_FILENO, &in) : ::stat(input.c_str(), &in);
        const Id id(std::uint64_t(in.st_dev), std::uint64_t(in.st_ino));
        if (found == 0 && written.count(id) != 0)
            return int(std::find(ids.begin(), ids.end(), id) - ids.begin());
    }
    return -1;
}
