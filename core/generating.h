#ifndef GENERATING_H
#define GENERATING_H

#include "textcore.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct Image;
struct Map;
struct Set;

// How the values of an array are written beside the window's own format: the same
// "{ v, v }" initialiser, line wrapping and spaces, with hexadecimal values ("0x3c", and
// "0x3c00" for words) and 16-bit words ("unsigned short") as choices.
struct ArrayFormat
{
    bool spaces = true; // a blank after each comma
    bool wrap = false;  // a line feed in place of the blank once a line holds 75 characters
    bool hex = false;   // values as 0x3c (bytes) or 0x3c00 (words) instead of decimal
    bool words = false; // unsigned short: the bytes taken in pairs, the high byte first
};

// The C texts as bytes: ASCII, with the names in UTF-8. pictures/qttext.h gives the same
// texts as QString and QByteArray under the names without the namespace.
namespace core {

// Longest text made here, in characters: a QString of it must still fit. Longer texts are
// refused rather than overflowing.
constexpr std::int64_t largest_text = (INT32_MAX / 2) - 64;

// Writes size (at least 1) bytes as a brace-enclosed C initialiser, "{ 0, 255, 16 }".
// A non-zero spaces puts a blank after each comma; a non-zero wrap breaks the line,
// in place of that blank, once it holds 75 characters or more. Empty for no bytes.
std::string generate(const unsigned char* data, int size, int spaces, int wrap);

// The whole declarations that the pages put on the clipboard, ending in ";\n".
// Each returns an empty text for a record without bytes or a text too long to hold.
std::string image_declaration(const Image& image, int spaces, int wrap,
                              std::string_view name = "image");
std::string set_declaration(const Set& set, std::string_view name = "set");
// set_declaration's text handed to write in pieces of about 64 KiB. Returns false when
// write stops it, a piece cannot be allocated or the record has no bytes.
bool write_set_declaration(const Set& set, std::string_view name, const TextSink& write);
std::string map_declaration(const Map& map, std::string_view name = "map");

// image_declaration's text handed to write in pieces of about 64 KiB, so that a large
// one is never held whole. Returns false when write stops it or the record has no bytes.
bool write_image_declaration(const Image& image, int spaces, int wrap, std::string_view name,
                             const TextSink& write);

// The initialiser alone, as generate writes it for bytes in decimal. Empty for no values
// (and, for words, for an odd byte count).
std::string initializer(const unsigned char* data, int size, const ArrayFormat& format);

// "static const unsigned char NAME[n] = { ... };\n" (unsigned short and the word count for
// words). With the default format it is image_declaration's text. Empty for no values.
std::string array_declaration(const unsigned char* data, int size, std::string_view name,
                              const ArrayFormat& format);

// A two-dimensional array of count rows (frames, elements) of size bytes each,
// "static const unsigned char NAME[count][n] = {\n\t{ ... },\n...};\n" as
// set_declaration writes it. Empty for no rows or a row without bytes.
std::string rows_declaration(const unsigned char* const* rows, int count, int size,
                             std::string_view name, const ArrayFormat& format);

// A whole XBM file of the bytes of a picture in the xbm layout: "#define NAME_width W",
// "#define NAME_height H" and "static unsigned char NAME_bits[] = { 0x.., ... };", wrapped.
std::string xbm_file(const unsigned char* data, int size, int width, int height,
                     std::string_view name);

} // namespace core

#endif // GENERATING_H
