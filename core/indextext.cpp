/*
 * Turns a map's element indices into the text of an array, and words the warning for a tileset too
 * large for the chosen format. Both take the format's range and the value of an unmatched cell
 * from largest_index and empty_index, so the warning agrees with what the array holds. The indices
 * are packed into bytes first, and array_declaration makes the text from those.
 */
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

namespace core {

std::string index_declaration(const int* indices, int count, std::string_view name,
                              const IndexFormat& format)
{
    if (indices == nullptr || count < 1)
        return std::string();
    const int empty = empty_index(format);
    // 255 and 65535 are solid runs of one bits, so ANDing is the modulo: in one byte, index 300 is
    // written as 44.
    const unsigned mask = unsigned(largest_index(format));
    ArrayFormat arrayFormat;
    std::vector<unsigned char> bytes;
    if (format.bytes == 2) {
        arrayFormat.words = true;
        if (count > (1 << 30))
            return std::string();
        bytes.resize(std::size_t(count) * 2);
        for (int i = 0; i < count; ++i) {
            // The sign is tested before masking, because -1 & mask would give the largest value
            // whatever empty value was chosen. Index 300 is stored as the bytes 1, 44.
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
    return array_declaration(bytes.data(), int(bytes.size()), name, arrayFormat);
}

std::string index_wrap_warning(int elements, const IndexFormat& format)
{
    const int largest = largest_index(format);
    const int empty = empty_index(format);
    const char* width = format.bytes == 2 ? "two-byte" : "one-byte";
    // 256 elements still fit one byte; with 257, element 256 is the first to wrap.
    if (elements > largest + 1)
        return "indices wrap: " + std::to_string(elements) + " elements, and " + width +
               " indices go up to " + std::to_string(largest) + ": element " +
               std::to_string(largest + 1) + " is written as 0" +
               (format.bytes == 1 ? " (--index-bytes 2 writes them whole)" : "");
    // The default empty value and the last element sharing it is the window's way.
    if (format.empty >= 0 && elements > empty)
        return std::to_string(elements) + " elements: element " + std::to_string(empty) +
               " is written as " + std::to_string(empty) +
               ", the value of a cell that matches nothing (--empty chooses another)";
    return std::string();
}

} // namespace core
