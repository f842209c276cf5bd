#include "textfiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt's wording, which the messages have always had.
const char* const directory_problem = "file to open is a directory";

} // namespace

std::string opening_problem(const std::string& path)
{
    if (path == "-")
        return std::string();
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return std::strerror(errno);
    if (S_ISDIR(status.st_mode))
        return directory_problem;
    // A FIFO is not opened here: its writer would take this opening for the reader's.
    if (!S_ISREG(status.st_mode))
        return ::access(path.c_str(), R_OK) == 0 ? std::string() : std::strerror(errno);
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return std::strerror(errno);
    ::close(file);
    return std::string();
}

TextRead read_text_file(const std::string& path, std::string* bytes, std::string* problem,
                        bool dashIsInput)
{
    bytes->clear();
    const std::string tooLarge = "is larger than " + std::to_string(largest_text >> 20) + " MB";
    const bool standardInput = dashIsInput && path == "-";
    const int file = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        *problem = std::strerror(errno);
        return TextRead::Unreadable;
    }
    // Closes the file on every way out, but never standard input.
    struct Closer
    {
        int file;
        bool close;
        ~Closer()
        {
            if (close)
                ::close(file);
        }
    } closer{file, !standardInput};
    struct stat status;
    const bool known = ::fstat(file, &status) == 0;
    if (!standardInput && known && S_ISDIR(status.st_mode)) {
        *problem = directory_problem;
        return TextRead::Unreadable;
    }
    // A regular file tells its size; a device, a pipe or a FIFO only ends when it ends.
    const bool regular = known && S_ISREG(status.st_mode);
    if (regular && std::int64_t(status.st_size) > largest_text) {
        *problem = tooLarge;
        return TextRead::TooLarge;
    }
    if (regular)
        bytes->reserve(std::size_t(status.st_size));
    // In pieces, so that a short text takes no more room than it needs.
    constexpr std::int64_t piece = std::int64_t(1) << 16;
    char buffer[piece];
    for (;;) {
        const std::int64_t wanted = std::min(piece, largest_text + 1 - std::int64_t(bytes->size()));
        const ssize_t got = ::read(file, buffer, std::size_t(wanted));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *problem = std::strerror(errno);
            return TextRead::Unreadable;
        }
        if (got == 0)
            break;
        bytes->append(buffer, std::size_t(got));
        if (std::int64_t(bytes->size()) > largest_text) {
            bytes->clear();
            *problem = tooLarge;
            return TextRead::TooLarge;
        }
    }
    return TextRead::Read;
}
