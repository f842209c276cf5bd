/*
 * Turns a module's file name into the address of one symbol in it. The path is built from the
 * running program's own location, the file's ELF headers are checked against its size, and only
 * then is it loaded and its stamp compared. The order matters: loading a truncated file can kill
 * the process, and the entry must not be used before the stamp matches. On success the module
 * stays loaded, so the returned address remains valid.
 */
#include "ModuleLoader.h"

#include <cstdint>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

// C linkage keeps the name unmangled, so dlsym can find it by its plain string.
extern "C" __attribute__((visibility("default"))) const char bitloom_module_abi[] =
    BITLOOM_MODULE_ABI;

namespace {

// A short read counts as failure: a 64-byte header in a 40-byte file yields 40 and so false.
bool readAt(int descriptor, void* into, std::size_t size, off_t at)
{
    return ::pread(descriptor, into, size, at) == ssize_t(size);
}

// Subtracts instead of adding, so a huge offset from the file cannot wrap around. Offset 90 and
// length 20 in size 100 fail, as 20 exceeds 10.
bool within(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    return offset <= size && length <= size - offset;
}

// Whether the file is a shared object of this machine's kind that holds its program
// headers, every segment they map and its section headers whole. The dynamic loader maps
// the segments without that check, and reading a page past a file's end is a SIGBUS.
bool wholeModule(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return true; // the loader says why it cannot open it
    struct stat status;
    ElfW(Ehdr) header;
    bool whole = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                 readAt(descriptor, &header, sizeof header, 0) &&
                 std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
                 header.e_phentsize == sizeof(ElfW(Phdr));
    // The header and status are used only while whole is true; otherwise they may never have been
    // filled.
    const std::uint64_t size = whole ? std::uint64_t(status.st_size) : 0;
    whole = whole &&
            within(header.e_phoff, std::uint64_t(header.e_phnum) * sizeof(ElfW(Phdr)), size) &&
            within(header.e_shoff, std::uint64_t(header.e_shnum) * header.e_shentsize, size);
    for (unsigned i = 0; whole && i < header.e_phnum; ++i) {
        ElfW(Phdr) segment;
        // Only loadable segments are mapped from the file. Their p_filesz is tested, not p_memsz,
        // since memory beyond it is zero-filled and has no bytes in the file.
        whole = readAt(descriptor, &segment, sizeof segment,
                       off_t(header.e_phoff + i * sizeof(ElfW(Phdr)))) &&
                (segment.p_type != PT_LOAD || within(segment.p_offset, segment.p_filesz, size));
    }
    ::close(descriptor);
    return whole;
}

} // namespace

void* load_module_entry(const char* module, const char* entry, std::string* problem)
{
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        *problem = std::string("cannot find its own path to load ") + module;
        return nullptr;
    }
    // readlink adds no terminating zero, so the length bounds the string.
    std::string path(self, std::size_t(length));
    // Keeps the last slash: "/opt/bin/tool" becomes "/opt/bin/".
    path.resize(path.rfind('/') + 1);
    path += BITLOOM_MODULE_FROM_PROGRAM "/";
    path += module;
    if (!wholeModule(path)) {
        *problem = path + ": cut short or not a module";
        return nullptr;
    }
    // RTLD_NOW resolves functions here, so a missing one becomes a message now instead of ending
    // the program at its first call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        *problem = error != nullptr ? error : path + ": cannot be loaded";
        return nullptr;
    }
    const auto* stamp = static_cast<const char*>(::dlsym(handle, "bitloom_module_abi"));
    // The message copies the stamp before dlclose, because the stamp lies in the module's own
    // memory.
    if (stamp == nullptr || std::strcmp(stamp, bitloom_module_abi) != 0) {
        *problem = path + ": of another build of bitloom-convert (" +
                   (stamp != nullptr ? stamp : "no stamp") + ", this program " +
                   bitloom_module_abi + ")";
        ::dlclose(handle);
        return nullptr;
    }
    void* found = ::dlsym(handle, entry);
    if (found == nullptr)
        *problem = path + ": no " + entry;
    return found;
}
