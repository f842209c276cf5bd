/*
 * Loads a PNG file into one heap buffer for the in-memory decoders. Both functions at the end keep
 * a local PngFile alive across the decoder call, return 1 if its read fails, and otherwise pass on
 * the decoder's own result.
 */
#include "pngfile.h"

#include "pngcells.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PngFile::~PngFile()
{
    std::free(data_);
}

bool PngFile::read(const char* path)
{
    // Emptied before any check, so a failed read leaves null and 0, not the previous file.
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    struct stat status;
    if (std::strcmp(path, "-") == 0 || ::stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // The path may have become a FIFO since stat: O_NONBLOCK keeps open from waiting for a writer,
    // and fstat then checks what was really opened.
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    bool readAll = false;
    unsigned char* bytes = nullptr;
    std::size_t got = 0;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 8 &&
        (bytes = static_cast<unsigned char*>(std::malloc(std::size_t(status.st_size)))) !=
            nullptr) {
        const std::size_t wanted = std::size_t(status.st_size);
        for (;;) {
            const ssize_t n = ::read(descriptor, bytes + got, wanted - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // An early end of file still succeeds: a file cut from 100 to 60 bytes meanwhile
                // gives size 60.
                readAll = n == 0;
                break;
            }
            got += std::size_t(n);
            if (got == wanted) {
                readAll = true;
                break;
            }
        }
    }
    ::close(descriptor);
    if (!readAll) {
        std::free(bytes);
        return false;
    }
    data_ = bytes;
    size_ = got;
    return true;
}

int encode_png_file(const char* path, Image* ml, Image* variant, PngSize* size_out)
{
    PngFile file;
    if (!file.read(path))
        return 1;
    return encode_png(file.data(), file.size(), ml, variant, size_out);
}

int png_file_cells(const char* path, Picture* picture)
{
    PngFile file;
    if (!file.read(path))
        return 1;
    return png_cells(file.data(), file.size(), picture);
}
