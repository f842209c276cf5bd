/*
 * Serves a caller's byte array through QIODevice's buffered reads, keeping its own position for
 * the next fetch.
 */
#include "memorydevice.h"

#include <algorithm>
#include <cstring>

MemoryDevice::MemoryDevice(const QByteArray* bytes) : bytes(bytes) {}

bool MemoryDevice::isSequential() const
{
    return false;
}

qint64 MemoryDevice::size() const
{
    return bytes->size();
}

bool MemoryDevice::seek(qint64 position)
{
    if (!QIODevice::seek(position))
        return false;
    next = position;
    return true;
}

qint64 MemoryDevice::readData(char* data, qint64 maxSize)
{
    // With 10 bytes and next at 8, a request for 16 gives 2, then 0; a position past the end also
    // gives 0.
    const qint64 count = std::clamp<qint64>(bytes->size() - next, 0, maxSize);
    // Readers ask for nothing now and then, with no buffer at all.
    if (count > 0)
        std::memcpy(data, bytes->constData() + next, size_t(count));
    next += count;
    return count;
}

qint64 MemoryDevice::writeData(const char*, qint64)
{
    return -1;
}
