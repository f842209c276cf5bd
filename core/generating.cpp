/*
 * Formats raw bytes as C source: initialisers, one- and two-dimensional array declarations, and
 * XBM files. The functions that return a string refuse bad input first, then compute an upper
 * bound for the text, reserve that much, write through a moving char pointer and cut the string to
 * the length used. The pointer writes are unchecked, so each bound must cover every character its
 * function puts out. An empty string means refusal, whether for the input or for a text past the
 * size limit. Two functions hand their text to a TextSink instead, which avoids holding it whole.
 */
#include "generating.h"

#include "encoding.h"
#include "textcore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace textcore;

constexpr std::int64_t maximumText = core::largest_text;

// A text of room characters to write into, or an empty one when room is too much.
std::string reserve(std::int64_t room)
{
    // The empty string is the refusal callers test for. Comparing in 64 bits before the cast keeps
    // an oversized bound from wrapping.
    if (room > maximumText)
        return std::string();
    return std::string(std::size_t(room + slack), '\0');
}

// end must point into this same string's buffer, so nothing may reallocate the text between
// reserve and finish.
void finish(std::string& text, const char* end)
{
    text.resize(std::size_t(end - text.data()));
}

// Copies without a bounds check and returns the position after the text. The call inside needs its
// qualifier, since this function hides the one in textcore.
char* put(char* out, std::string_view text)
{
    return textcore::put(out, text.data(), text.size());
}

// "[N] = " or "[N][M] = {\n" after a declaration's name.
std::string bounds(int n)
{
    // The returned length is used unchecked, so the buffer must hold the longest result.
    // array_declaration calls this before its size is checked, so a negative count has to fit too:
    // "[-2147483648] = " is 16 characters.
    char text[24];
    return std::string(text, std::size_t(std::snprintf(text, sizeof text, "[%d] = ", n)));
}

std::string bounds(int count, int n)
{
    // Two counts of ten digits make 29 characters, well within the buffer.
    char text[40];
    return std::string(text,
                       std::size_t(std::snprintf(text, sizeof text, "[%d][%d] = {\n", count, n)));
}

// The declaration's start up to its initialiser: the type, the name and the bounds.
std::string head(std::string_view type, std::string_view name, const std::string& bounds)
{
    std::string text;
    text.reserve(type.size() + name.size() + bounds.size());
    text.append(type).append(name).append(bounds);
    return text;
}

// Writes the initialiser of size bytes under the format: bytes or words, decimal or hex.
char* writeFormatted(char* out, const unsigned char* data, int size, const ArrayFormat& format)
{
    // Words are counted in pairs of bytes, hence size / 2. The size must have passed writable, or
    // an odd last byte would be dropped.
    if (format.words)
        return writeValues(out, Words{data, format.hex}, size / 2, format.spaces, format.wrap);
    if (format.hex)
        return writeValues(out, HexBytes{data}, size, format.spaces, format.wrap);
    return writeValues(out, DecimalBytes{data}, size, format.spaces, format.wrap);
}

// Has to choose by the same flags as writeFormatted, because the result sizes the buffer that
// function fills. It is 64-bit so that callers can add and multiply bounds without overflow.
std::int64_t formattedBound(int size, const ArrayFormat& format)
{
    if (format.words)
        return valuesBound<Words>(size / 2);
    return format.hex ? valuesBound<HexBytes>(size) : valuesBound<DecimalBytes>(size);
}

// A size the format can write: at least one value, and whole words.
bool writable(int size, const ArrayFormat& format)
{
    return size >= (format.words ? 2 : 1) && (!format.words || size % 2 == 0);
}

std::string_view typeName(const ArrayFormat& format)
{
    return format.words ? std::string_view("static const unsigned short ")
                        : std::string_view(byte_array_type);
}

// The start text, the initialiser and ";\n".
std::string arrayText(std::string_view start, const unsigned char* data, int size,
                      const ArrayFormat& format)
{
    // Callers may pass a start built from an unchecked size; this test is what refuses it.
    if (data == nullptr || !writable(size, format))
        return std::string();
    // The 2 is for the closing ";\n".
    std::string text = reserve(std::int64_t(start.size()) + formattedBound(size, format) + 2);
    if (text.empty())
        return text;
    char* out = put(text.data(), start);
    out = writeFormatted(out, data, size, format);
    finish(text, put(out, ";\n"));
    return text;
}

} // namespace

namespace core {

std::string generate(const unsigned char* data, int size, int spaces, int wrap)
{
    if (data == nullptr || size < 1)
        return std::string();
    std::string text = reserve(initializerBound(size));
    if (text.empty())
        return text;
    finish(text, writeInitializer(text.data(), data, size, spaces != 0, wrap != 0));
    return text;
}

std::string image_declaration(const Image& image, int spaces, int wrap, std::string_view name)
{
    if (image.data == nullptr || image.size < 1)
        return std::string();
    const std::string start = head(byte_array_type, name, bounds(image.size));
    std::string text = reserve(std::int64_t(start.size()) + initializerBound(image.size) + 2);
    if (text.empty())
        return text;
    char* out = put(text.data(), start);
    out = writeInitializer(out, image.data, image.size, spaces != 0, wrap != 0);
    finish(text, put(out, ";\n"));
    return text;
}

// Writes one row to a line, unwrapped, so each row's length is bounded by set.size alone. Each
// element pointer must lead to set.size bytes.
std::string set_declaration(const Set& set, std::string_view name)
{
    if (set.elements == nullptr || set.count < 1 || set.size < 1)
        return std::string();
    const std::string start = head(byte_array_type, name, bounds(set.count, set.size));
    // A row is a tab, its initialiser and ",\n", and the final 3 characters are "};\n". The count
    // is widened first so that the product is computed in 64 bits.
    std::string text = reserve(std::int64_t(start.size()) +
                               std::int64_t(set.count) * (1 + initializerBound(set.size) + 2) + 3);
    if (text.empty())
        return text;
    char* out = put(text.data(), start);
    for (int i = 0; i < set.count; ++i) {
        *out++ = '\t';
        out = writeInitializer(out, set.elements[i], set.size, true, false);
        out = put(out, ",\n");
    }
    finish(text, put(out, "};\n"));
    return text;
}

// Produces the same characters as set_declaration but without its length limit, since only one
// buffer is held. The head goes out first, so a false result can come after part of the text has
// reached the sink.
bool write_set_declaration(const Set& set, std::string_view name, const TextSink& write)
{
    if (set.elements == nullptr || set.count < 1 || set.size < 1)
        return false;
    const std::string start = head(byte_array_type, name, bounds(set.count, set.size));
    if (!write(start.data(), start.size()))
        return false;
    // Whole rows a piece, each at most rowBound characters, flushed near 64 KiB.
    constexpr std::int64_t piece = 64 * 1024;
    // The same row bound as in set_declaration: tab, initialiser and ",\n".
    const std::int64_t rowBound = 1 + initializerBound(set.size) + 2;
    // Room for a full piece or a single longer row, whichever is larger, plus the closing "};\n"
    // that may follow without a flush.
    const std::size_t room = std::size_t(std::max(piece, rowBound) + slack + 3);
    // malloc reports failure as null, which becomes a false result here instead of an exception.
    const std::unique_ptr<char, decltype(&std::free)> buffer(static_cast<char*>(std::malloc(room)),
                                                             &std::free);
    if (buffer == nullptr)
        return false;
    char* out = buffer.get();
    for (int i = 0; i < set.count; ++i) {
        // Flushes when the next row might pass the piece size. With a row bound of 40,000 the
        // second row could reach 80,000, so the first is sent before it. The test for an empty
        // buffer lets a row longer than a piece go out alone.
        if (out != buffer.get() && out - buffer.get() + rowBound > piece) {
            if (!write(buffer.get(), std::size_t(out - buffer.get())))
                return false;
            out = buffer.get();
        }
        *out++ = '\t';
        out = writeInitializer(out, set.elements[i], set.size, true, false);
        out = put(out, ",\n");
    }
    out = put(out, "};\n");
    return write(buffer.get(), std::size_t(out - buffer.get()));
}

// The brackets state map.count while only width * height values are written, and C fills the rest
// with zeros. An 8 by 4 map with a count of 40 gives "[40]" and 32 values; more cells than the
// count are refused.
std::string map_declaration(const Map& map, std::string_view name)
{
    // Widened before multiplying, so large dimensions cannot overflow int.
    const std::int64_t n = std::int64_t(map.width) * map.height;
    if (map.data == nullptr || n < 1 || n > map.count)
        return std::string();
    const std::string start = head(byte_array_type, name, bounds(map.count));
    std::string text = reserve(std::int64_t(start.size()) + initializerBound(n) + 2);
    if (text.empty())
        return text;
    char* out = put(text.data(), start);
    out = writeInitializer(out, map.data, int(n), true, false);
    finish(text, put(out, ";\n"));
    return text;
}

bool write_image_declaration(const Image& image, int spaces, int wrap, std::string_view name,
                             const TextSink& write)
{
    return write_byte_declaration(image.data, image.size, spaces != 0, wrap != 0, name.data(),
                                  name.size(), write);
}

std::string initializer(const unsigned char* data, int size, const ArrayFormat& format)
{
    if (data == nullptr || !writable(size, format))
        return std::string();
    std::string text = reserve(formattedBound(size, format));
    if (text.empty())
        return text;
    finish(text, writeFormatted(text.data(), data, size, format));
    return text;
}

std::string array_declaration(const unsigned char* data, int size, std::string_view name,
                              const ArrayFormat& format)
{
    // The brackets count values, not bytes: 6 bytes as words give "[3]".
    const int values = format.words ? size / 2 : size;
    return arrayText(head(typeName(format), name, bounds(values)), data, size, format);
}

std::string rows_declaration(const unsigned char* const* rows, int count, int size,
                             std::string_view name, const ArrayFormat& format)
{
    if (rows == nullptr || count < 1 || !writable(size, format))
        return std::string();
    // One null row refuses the whole array before any text is built.
    for (int i = 0; i < count; ++i)
        if (rows[i] == nullptr)
            return std::string();
    const int values = format.words ? size / 2 : size;
    const std::string start = head(typeName(format), name, bounds(count, values));
    std::string text = reserve(std::int64_t(start.size()) +
                               std::int64_t(count) * (1 + formattedBound(size, format) + 2) + 3);
    if (text.empty())
        return text;
    char* out = put(text.data(), start);
    for (int i = 0; i < count; ++i) {
        *out++ = '\t';
        out = writeFormatted(out, rows[i], size, format);
        out = put(out, ",\n");
    }
    finish(text, put(out, "};\n"));
    return text;
}

// width and height go only into the two defines; the number of values comes from size alone, so
// the caller must pass figures that agree.
std::string xbm_file(const unsigned char* data, int size, int width, int height,
                     std::string_view name)
{
    ArrayFormat format;
    format.hex = true;
    format.wrap = true;
    // XBM readers want the array neither const nor sized.
    std::string start("static unsigned char ");
    start.append(name).append("_bits[] = ");
    // The start already ends in "= ", so arrayText adds only the values and the semicolon.
    std::string array = arrayText(start, data, size, format);
    if (array.empty())
        return array;
    // ImageMagick reads the values only from the line after the opening brace, as X11's
    // own bitmap files have them.
    array.replace(array.find("= { "), 4, "= {\n");
    std::string text;
    text.reserve(array.size() + 2 * name.size() + 48);
    text.append("#define ").append(name).append("_width ").append(std::to_string(width));
    text.append("\n#define ").append(name).append("_height ").append(std::to_string(height));
    text.append("\n").append(array);
    return text;
}

} // namespace core
