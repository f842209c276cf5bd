#include "handoff.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool readAt(int descriptor, void* into, std::size_t size, off_t at)
{
    return ::pread(descriptor, into, size, at) == ssize_t(size);
}

bool within(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    return offset <= size && length <= size - offset;
}

// Whether the file is a program of this machine's kind that holds its program headers,
// every segment they map and its section headers whole. The kernel maps the segments
// without that check, and the new program is killed when it reads a page past the file's
// end: by then there is no one left to say why.
bool wholeProgram(const char* path)
{
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return true; // exec says why it cannot open it
    struct stat status;
    ElfW(Ehdr) header;
    bool whole = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                 readAt(descriptor, &header, sizeof header, 0) &&
                 std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
                 header.e_phentsize == sizeof(ElfW(Phdr));
    const std::uint64_t size = whole ? std::uint64_t(status.st_size) : 0;
    whole = whole &&
            within(header.e_phoff, std::uint64_t(header.e_phnum) * sizeof(ElfW(Phdr)), size) &&
            within(header.e_shoff, std::uint64_t(header.e_shnum) * header.e_shentsize, size);
    for (unsigned i = 0; whole && i < header.e_phnum; ++i) {
        ElfW(Phdr) segment;
        whole = readAt(descriptor, &segment, sizeof segment,
                       off_t(header.e_phoff + i * sizeof(ElfW(Phdr)))) &&
                (segment.p_type != PT_LOAD || within(segment.p_offset, segment.p_filesz, size));
    }
    ::close(descriptor);
    return whole;
}

} // namespace

void hand_on(char* argv[], char* problem, unsigned size)
{
    static const char reader[] = BITLOOM_HELPER_FROM_PROGRAM "/bitloom-convert-qt";
    char path[4096 + sizeof reader];
    const ssize_t length = ::readlink("/proc/self/exe", path, 4096);
    if (length <= 0) {
        std::snprintf(problem, size, "cannot start its picture reader: /proc/self/exe: %s",
                      std::strerror(errno));
        return;
    }
    std::size_t folder = std::size_t(length);
    while (folder > 0 && path[folder - 1] != '/')
        --folder;
    std::memcpy(path + folder, reader, sizeof reader);
    if (!wholeProgram(path)) {
        std::snprintf(problem, size,
                      "cannot start its picture reader: %s: cut short or not a program", path);
        return;
    }
    ::execv(path, argv);
    std::snprintf(problem, size, "cannot start its picture reader: %s: %s", path,
                  std::strerror(errno));
}
