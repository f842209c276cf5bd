#include "indextext.h"

#include "generating.h"

#include <vector>

int largest_index(const IndexFormat& format)
{
    return format.bytes == 2 ? 65535 : 255;
}

int empty_index(const IndexFormat& format)
{
    return format.empty < 0 ? largest_index(format) : format.empty;
}

QByteArray index_declaration_bytes(const int* indices, int count, const QString& name,
                                   const IndexFormat& format)
{
    if (indices == nullptr || count < 1)
        return QByteArray();
    const int empty = empty_index(format);
    const unsigned mask = unsigned(largest_index(format));
    ArrayFormat arrayFormat;
    std::vector<unsigned char> bytes;
    if (format.bytes == 2) {
        arrayFormat.words = true;
        if (count > (1 << 30))
            return QByteArray();
        bytes.resize(std::size_t(count) * 2);
        for (int i = 0; i < count; ++i) {
            const unsigned value = indices[i] < 0 ? unsigned(empty) : unsigned(indices[i]) & mask;
            bytes[std::size_t(i) * 2] = (unsigned char)(value >> 8);
            bytes[std::size_t(i) * 2 + 1] = (unsigned char)(value & 0xff);
        }
    } else {
        bytes.resize(std::size_t(count));
        for (int i = 0; i < count; ++i)
            bytes[std::size_t(i)] =
                (unsigned char)(indices[i] < 0 ? unsigned(empty) : unsigned(indices[i]) & mask);
    }
    return array_declaration_bytes(bytes.data(), int(bytes.size()), name, arrayFormat);
}

QString index_wrap_warning(int elements, const IndexFormat& format)
{
    const int largest = largest_index(format);
    const int empty = empty_index(format);
    const QString width =
        format.bytes == 2 ? QStringLiteral("two-byte") : QStringLiteral("one-byte");
    if (elements > largest + 1)
        return QStringLiteral("indices wrap: %1 elements, and %2 indices go up to %3: element "
                              "%4 is written as 0%5")
            .arg(elements)
            .arg(width)
            .arg(largest)
            .arg(largest + 1)
            .arg(format.bytes == 1 ? QStringLiteral(" (--index-bytes 2 writes them whole)")
                                   : QString());
    // The default empty value and the last element sharing it is the window's way.
    if (format.empty >= 0 && elements > empty)
        return QStringLiteral("%1 elements: element %2 is written as %2, the value of a cell that "
                              "matches nothing (--empty chooses another)")
            .arg(elements)
            .arg(empty);
    return QString();
}
