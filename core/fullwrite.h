#ifndef FULLWRITE_H
#define FULLWRITE_H

#include <cerrno>
#include <cstddef>

#include <poll.h>
#include <unistd.h>

// Writes size bytes at data to an open descriptor, all of them; returns 0 or the errno of
// the failure. A descriptor in non-blocking mode (as some build tools leave standard
// output) is waited on until it takes more, rather than failing with EAGAIN. For every
// stage of the command line, with or without Qt.
inline int write_fully(int descriptor, const char* data, std::size_t size,
                       std::size_t* written = nullptr)
{
    while (size > 0) {
        const ssize_t n = ::write(descriptor, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{descriptor, POLLOUT, 0};
                if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
                    return errno;
                continue;
            }
            return errno;
        }
        if (n == 0)
            return EIO;
        data += n;
        size -= std::size_t(n);
        if (written != nullptr)
            *written += std::size_t(n);
    }
    return 0;
}

#endif // FULLWRITE_H
