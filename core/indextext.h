#ifndef INDEXTEXT_H
#define INDEXTEXT_H

#include <string>
#include <string_view>

// How a map's element indices are written beside the window's one-byte format: one byte
// (index modulo 256) or one unsigned short (modulo 65536) a cell, and the value of a cell
// that matched nothing.
struct IndexFormat
{
    int bytes = 1;  // 1 or 2
    int empty = -1; // value of an unmatched cell; -1 for the largest value (255, 65535)
};

// The largest index value of the format: 255 or 65535.
int largest_index(const IndexFormat& format);

// The value written for an unmatched cell.
int empty_index(const IndexFormat& format);

namespace core {

// "static const unsigned char NAME[n] = { ... };\n" (unsigned short for two bytes) of
// count indices, each modulo the format's range, a negative one as the empty value. Empty
// for no cells or a text too long for one string.
std::string index_declaration(const int* indices, int count, std::string_view name,
                              const IndexFormat& format);

// The warning for a tileset of elements elements whose indices do not all fit the format
// (more elements than values): which element first wraps round, or, for an empty value
// chosen, the element written as it. Empty when they all fit.
std::string index_wrap_warning(int elements, const IndexFormat& format);

} // namespace core

#endif // INDEXTEXT_H
