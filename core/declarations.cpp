#include "declarations.h"

#include "hexdigits.h"
#include "sizelimits.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core {

namespace {

using Bytes = unsigned char;

// A reading position in the text, with the line and the start of the line for messages.
class Reader
{
  public:
    explicit Reader(std::string_view text)
        : at(text.data()), end(text.data() + text.size()), lineStart(at)
    {
    }

    bool atEnd() const { return at == end; }
    char peek() const { return at < end ? *at : '\0'; }
    char peekAt(std::ptrdiff_t n) const { return end - at > n ? at[n] : '\0'; }

    // Skips blanks, line feeds and comments; false (with the error) for an unclosed comment.
    bool skipSpace(ParseError* error)
    {
        // Most calls find nothing or one blank before a value.
        if (at<end&& static_cast<unsigned char>(*at)> ' ' && *at != '/')
            return true;
        if (end - at > 1 && *at == ' ' && static_cast<unsigned char>(at[1]) > ' ' && at[1] != '/') {
            ++at;
            return true;
        }
        while (at < end) {
            const char c = *at;
            if (c == '\n') {
                ++at;
                ++line;
                lineStart = at;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++at;
            } else if (c == '/' && peekAt(1) == '*') {
                const int startLine = line, startColumn = column();
                at += 2;
                for (;;) {
                    if (at >= end - 1) {
                        at = end;
                        return fail(error, startLine, startColumn, "comment is not closed");
                    }
                    if (at[0] == '*' && at[1] == '/') {
                        at += 2;
                        break;
                    }
                    if (*at == '\n') {
                        ++line;
                        lineStart = at + 1;
                    }
                    ++at;
                }
            } else if (c == '/' && peekAt(1) == '/') {
                while (at < end && *at != '\n')
                    ++at;
            } else {
                return true;
            }
        }
        return true;
    }

    static bool identStart(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    static bool identChar(char c) { return identStart(c) || (c >= '0' && c <= '9'); }

    // An identifier or keyword at the position, or empty.
    std::string_view word()
    {
        const char* start = at;
        if (at < end && identStart(*at))
            while (at < end && identChar(*at))
                ++at;
        return std::string_view(start, std::size_t(at - start));
    }

    // The values gathered before they are appended to the array's bytes.
    static constexpr int chunkBytes = 4096;

    // Reads the common run of "value," (each perhaps followed by one blank): decimal or 0x
    // values of a few digits within limit, until anything else comes, which the careful path
    // then reads. Values go to out (words as two bytes, high first); n counts them. Kept in
    // locals, so that the stores of bytes cannot make the compiler reload the position.
    void quickValues(std::int64_t limit, bool words, std::vector<unsigned char>& out, int& n)
    {
        const char* p = at;
        const char* const e = end;
        unsigned char chunk[chunkBytes];
        int k = 0;
        int count = 0;
#if defined(__SSE2__)
        if (!words)
            p = windowValues(p, e, chunk, k, count, out);
#endif
        for (;;) {
            const char* q = p;
            std::int64_t v = 0;
            if (!words && e - q >= 8) {
                // One to three decimal digits, a comma and perhaps a blank, read from one
                // load a few bytes at a time: the lengths of byte values follow no pattern a
                // branch could learn. q[0] is the lowest byte of w.
                std::uint64_t w64;
                std::memcpy(&w64, q, 8);
                const std::uint32_t w = std::uint32_t(w64);
                const std::uint32_t x = w ^ 0x2c2c2c2cu;
                // The lowest byte flagged here is the first comma, exactly.
                const std::uint32_t comma = (x - 0x01010101u) & ~x & 0x80808080u;
                const unsigned length = comma ? unsigned(__builtin_ctz(comma)) >> 3 : 0;
                const std::uint32_t keep = length ? (1u << (8 * length)) - 1 : 0;
                const std::uint32_t high = keep & 0x80808080u;
                const std::uint32_t b = w & keep;
                // Every byte before the comma from '0' to '9' (and ASCII).
                const bool digits = length != 0 && ((b + 0x50505050u) & high) == high &&
                                    (~(b + 0x46464646u) & high) == high && (b & high) == 0;
                const std::uint32_t u = (b - (0x30303030u & keep)) << (8 * (3 - length));
                const unsigned value = (u & 0xffu) * 100 + ((u >> 8) & 0xffu) * 10 + (u >> 16);
                // A leading 0 of a longer number is octal to C: the careful path says so.
                if (digits && value <= 255 && (length == 1 || (w & 0xffu) != '0')) {
                    const unsigned after = unsigned(w64 >> (8 * (length + 1))) & 0xffu;
                    p = q + length + 1 + unsigned(after == ' ');
                    chunk[k++] = static_cast<unsigned char>(value);
                    ++count;
                    if (k >= chunkBytes - 2) {
                        out.insert(out.end(), chunk, chunk + k);
                        k = 0;
                    }
                    continue;
                }
            }
            if (e - q > 2 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
                q += 2;
                const char* first = q;
                for (; q < e && q - first < 5; ++q) {
                    const int d = hex_digit(*q);
                    if (d < 0)
                        break;
                    v = v * 16 + d;
                }
                if (q == first)
                    break;
            } else if (q < e && *q >= '1' && *q <= '9') {
                for (; q < e && *q >= '0' && *q <= '9' && q - p < 6; ++q)
                    v = v * 10 + (*q - '0');
            } else if (q < e && *q == '0') {
                ++q;
            } else {
                break;
            }
            if (q >= e || *q != ',' || v > limit)
                break;
            p = q + 1;
            if (p < e && *p == ' ')
                ++p;
            if (words)
                chunk[k++] = static_cast<unsigned char>(v >> 8);
            chunk[k++] = static_cast<unsigned char>(v);
            ++count;
            if (k >= chunkBytes - 2) {
                out.insert(out.end(), chunk, chunk + k);
                k = 0;
            }
        }
        out.insert(out.end(), chunk, chunk + k);
        n += count;
        at = p;
    }

#if defined(__SSE2__)
    // The byte values of quickValues, 64 bytes of text at a time: the commas, blanks and
    // digits of a window are found at once, so that finding one value does not wait for
    // the one before it. Takes exactly what quickValues takes (one to three digits without
    // a leading 0, at most 255, a comma, perhaps one blank) and stops before anything else,
    // or where a window would pass the end; returns where it stopped.
    static const char* windowValues(const char* p, const char* e, unsigned char* chunk, int& k,
                                    int& count, std::vector<unsigned char>& out)
    {
        const __m128i comma = _mm_set1_epi8(',');
        const __m128i blank = _mm_set1_epi8(' ');
        const __m128i belowZero = _mm_set1_epi8('0' - 1);
        const __m128i aboveNine = _mm_set1_epi8('9' + 1);
        // A value's four bytes are read from at most 61 bytes into the window.
        while (e - p >= 65) {
            std::uint64_t commas = 0, blanks = 0, digits = 0;
            for (int i = 0; i < 4; ++i) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
                const int shift = 16 * i;
                commas |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma))))
                          << shift;
                blanks |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank))))
                          << shift;
                const __m128i digit =
                    _mm_and_si128(_mm_cmpgt_epi8(v, belowZero), _mm_cmplt_epi8(v, aboveNine));
                digits |= std::uint64_t(unsigned(_mm_movemask_epi8(digit))) << shift;
            }
            // Commas whose next byte is still in the window.
            commas &= (std::uint64_t(1) << 63) - 1;
            unsigned start = 0;
            while (commas != 0) {
                const unsigned c = unsigned(__builtin_ctzll(commas));
                commas &= commas - 1;
                const unsigned length = c - start;
                const std::uint64_t run = (std::uint64_t(1) << length) - 1;
                if (length == 0 || length > 3 || ((digits >> start) & run) != run ||
                    (length > 1 && p[start] == '0'))
                    return p + start;
                std::uint32_t w;
                std::memcpy(&w, p + start, 4);
                const std::uint32_t keep = (1u << (8 * length)) - 1;
                const std::uint32_t u = ((w & keep) - (0x30303030u & keep)) << (8 * (3 - length));
                const unsigned value = (u & 0xffu) * 100 + ((u >> 8) & 0xffu) * 10 + (u >> 16);
                if (value > 255)
                    return p + start;
                chunk[k++] = static_cast<unsigned char>(value);
                ++count;
                if (k >= chunkBytes - 2) {
                    out.insert(out.end(), chunk, chunk + k);
                    k = 0;
                }
                start = c + 1 + unsigned((blanks >> (c + 1)) & 1);
            }
            if (start == 0)
                break; // no whole value in the window
            p += start;
        }
        return p;
    }
#endif

    // A decimal, 0x or 0b number of at most `limit`, perhaps with C's suffixes u, l and ll
    // (0x3cu); false with the error otherwise.
    bool number(std::int64_t limit, std::int64_t* value, ParseError* error)
    {
        const int startColumn = column();
        std::int64_t v = 0;
        bool any = false;
        if (peek() == '0' && (peekAt(1) == 'b' || peekAt(1) == 'B')) {
            at += 2;
            for (; at < end && (*at == '0' || *at == '1'); ++at) {
                any = true;
                v = v * 2 + (*at - '0');
                if (v > limit)
                    return fail(error, line, startColumn, outOfRange(limit));
            }
        } else if (peek() == '0' && (peekAt(1) == 'x' || peekAt(1) == 'X')) {
            at += 2;
            for (; at < end; ++at) {
                const int d = hex_digit(*at);
                if (d < 0)
                    break;
                any = true;
                v = v * 16 + d;
                if (v > limit)
                    return fail(error, line, startColumn, outOfRange(limit));
            }
        } else {
            if (peek() == '0' && peekAt(1) >= '0' && peekAt(1) <= '9')
                return fail(error, line, startColumn,
                            "octal numbers are not read; write it in decimal");
            for (; at < end && *at >= '0' && *at <= '9'; ++at) {
                any = true;
                v = v * 10 + (*at - '0');
                if (v > limit)
                    return fail(error, line, startColumn, outOfRange(limit));
            }
        }
        if (!any)
            return fail(error, line, startColumn, "a number was expected");
        skipSuffix();
        if (at < end && (identChar(*at) || *at == '.'))
            return fail(error, line, column(), "unexpected character after a number");
        *value = v;
        return true;
    }

    // An integer suffix of C after a number: u or U, l or L or ll or LL, in either order.
    void skipSuffix()
    {
        const auto unsignedMark = [this] {
            if (at < end && (*at == 'u' || *at == 'U')) {
                ++at;
                return true;
            }
            return false;
        };
        const bool marked = unsignedMark();
        if (at < end && (*at == 'l' || *at == 'L')) {
            const char l = *at++;
            if (at < end && *at == l)
                ++at;
            if (!marked)
                unsignedMark();
        }
    }

    // Consumes the character c after any space, or fails saying what was expected.
    bool expect(char c, ParseError* error)
    {
        if (!skipSpace(error))
            return false;
        if (peek() != c)
            return failHere(error, std::string("'") + c + "' was expected");
        ++at;
        return true;
    }

    bool failHere(ParseError* error, const std::string& message)
    {
        if (atEnd())
            return fail(error, line, column(), message + " before the end of the text");
        return fail(error, line, column(), message);
    }

    static bool fail(ParseError* error, int line, int column, const std::string& message)
    {
        error->line = line;
        error->column = column;
        error->message = message;
        return false;
    }

    static std::string outOfRange(std::int64_t limit)
    {
        return "value out of range (0 to " + std::to_string(limit) + ")";
    }

    int column() const
    {
        return int(at - lineStart) + 1;
    }
    void advance()
    {
        ++at;
    }

    // The rest of the current line, the line feed left in place.
    std::string_view restOfLine()
    {
        const char* start = at;
        while (at < end && *at != '\n')
            ++at;
        return std::string_view(start, std::size_t(at - start));
    }

    int line = 1;

  private:
    const char* at;
    const char* end;
    const char* lineStart;
};

// After an item of a brace list: a ',' leads to the next item, a '}' ends the list.
inline bool readSeparator(Reader& reader, bool* ended, ParseError* error)
{
    if (!reader.skipSpace(error))
        return false;
    *ended = reader.peek() == '}';
    if (*ended || reader.peek() == ',') {
        reader.advance();
        return true;
    }
    return reader.failHere(error, "',' or '}' was expected");
}

// Reads "{ v, v, ... }" (a trailing comma allowed) onto out; the opening brace is next.
bool readValues(Reader& reader, bool words, std::vector<Bytes>& out, int* count, ParseError* error,
                std::size_t expected = 0)
{
    if (!reader.expect('{', error))
        return false;
    if (expected > out.size())
        out.reserve(expected);
    const std::int64_t limit = words ? 65535 : 255;
    int n = 0;
    for (;;) {
        if (!reader.skipSpace(error))
            return false;
        if (reader.peek() == '}' && n > 0) {
            reader.advance();
            break;
        }
        reader.quickValues(limit, words, out, n);
        if (!reader.skipSpace(error))
            return false;
        if (reader.peek() == '}' && n > 0) {
            reader.advance();
            break;
        }
        std::int64_t value = 0;
        if (!reader.number(limit, &value, error))
            return false;
        if (words)
            out.push_back(Bytes(value >> 8));
        out.push_back(Bytes(value));
        ++n;
        bool ended = false;
        if (!readSeparator(reader, &ended, error))
            return false;
        if (ended)
            break;
    }
    *count = n;
    return true;
}

// Reads a one- or two-level initialiser into the array.
bool readInitializer(Reader& reader, ParsedArray& array, bool twoLevels, std::size_t expected,
                     ParseError* error)
{
    if (!twoLevels)
        return readValues(reader, array.words, array.bytes, &array.values, error, expected);
    if (!reader.expect('{', error))
        return false;
    int rows = 0;
    for (;;) {
        if (!reader.skipSpace(error))
            return false;
        if (reader.peek() == '}' && rows > 0) {
            reader.advance();
            break;
        }
        const int line = reader.line, column = reader.column();
        int n = 0;
        if (!readValues(reader, array.words, array.bytes, &n, error, expected))
            return false;
        if (rows > 0 && n != array.values)
            return Reader::fail(error, line, column,
                                "row " + std::to_string(rows) + " holds " + std::to_string(n) +
                                    " values, the rows before it " + std::to_string(array.values));
        array.values = n;
        ++rows;
        bool ended = false;
        if (!readSeparator(reader, &ended, error))
            return false;
        if (ended)
            break;
    }
    array.rows = rows;
    return true;
}

// Reads "[N]" or "[]" after the name; size -1 for an empty one.
bool readBound(Reader& reader, std::int64_t* size, ParseError* error)
{
    if (!reader.expect('[', error) || !reader.skipSpace(error))
        return false;
    *size = -1;
    if (reader.peek() != ']' && !reader.number(INT32_MAX, size, error))
        return false;
    return reader.expect(']', error);
}

// A declared size for a message: empty when it was left out.
std::string bound(std::int64_t size)
{
    return size < 0 ? std::string() : std::to_string(size);
}

bool asciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A whole word as a C integer: decimal, 0x hexadecimal or 0 octal, with a sign, read up to
// a NUL byte; false when no digit comes, something else follows, or it does not fit.
bool wholeNumber(const std::string& word, std::int64_t* value)
{
    const char* start = word.c_str();
    char* stop = nullptr;
    errno = 0;
    const long long v = std::strtoll(start, &stop, 0);
    if (stop == start || errno == ERANGE)
        return false;
    while (asciiSpace(*stop))
        ++stop;
    if (*stop != '\0')
        return false;
    *value = v;
    return true;
}

// Skips the space and the words that may stand after the type or after the sizes
// ("uint8_t PROGMEM name[]", "name[] PROGMEM = ", "char const name[]").
bool skipQualifiers(Reader& reader, ParseError* error)
{
    for (;;) {
        if (!reader.skipSpace(error))
            return false;
        Reader ahead = reader;
        const std::string_view w = ahead.word();
        if (w != "PROGMEM" && w != "const")
            return true;
        reader = ahead;
    }
}

bool readDeclaration(Reader& reader, ParsedText* parsed, ParseError* error)
{
    ParsedArray array;
    bool typed = false;
    for (;;) {
        if (!reader.skipSpace(error))
            return false;
        const int column = reader.column();
        const std::string_view w = reader.word();
        // PROGMEM: the Arduino converters' mark of data kept in flash.
        if (w == "static" || w == "const" || w == "PROGMEM")
            continue;
        if (w == "unsigned") {
            if (!reader.skipSpace(error))
                return false;
            const std::string_view type = reader.word();
            if (type != "char" && type != "short")
                return reader.failHere(error, "'char' or 'short' was expected");
            array.words = type == "short";
        } else if (w == "char" || w == "uint8_t") {
            array.words = false;
        } else if (w == "uint16_t") {
            array.words = true;
        } else if (w.empty()) {
            return reader.failHere(error, "a declaration was expected");
        } else if (!typed) {
            return Reader::fail(error, reader.line, column,
                                "'" + std::string(w) +
                                    "' is not a type of pixel data (unsigned char, "
                                    "unsigned short)");
        }
        typed = true;
        break;
    }
    if (!skipQualifiers(reader, error))
        return false;
    const std::string_view name = reader.word();
    if (name.empty())
        return reader.failHere(error, "the array's name was expected");
    array.name = std::string(name);
    const int boundLine = reader.line;
    if (!reader.skipSpace(error))
        return false;
    const int boundColumn = reader.column();
    std::int64_t first = -1, second = -1;
    if (!readBound(reader, &first, error) || !reader.skipSpace(error))
        return false;
    const bool twoLevels = reader.peek() == '[';
    if (twoLevels && !readBound(reader, &second, error))
        return false;
    // Room for the values the sizes promise, within reason: a wrong size only costs time.
    const std::int64_t promised = (first > 0 ? first : 0) *
                                  (twoLevels ? (second > 0 ? second : 0) : 1) *
                                  (array.words ? 2 : 1);
    const std::size_t expected =
        std::size_t(std::min<std::int64_t>(promised, std::int64_t(1) << 26));
    if (!skipQualifiers(reader, error) || !reader.expect('=', error) ||
        !readInitializer(reader, array, twoLevels, expected, error) || !reader.expect(';', error))
        return false;
    const std::int64_t rows = twoLevels ? array.rows : array.values;
    const std::int64_t values = twoLevels ? array.values : -1;
    if ((first >= 0 && first != rows) || (second >= 0 && second != values))
        return Reader::fail(
            error, boundLine, boundColumn,
            "the array is declared with " +
                (twoLevels ? "[" + bound(first) + "][" + bound(second) + "]"
                           : "[" + std::to_string(first) + "]") +
                " but holds " +
                (twoLevels ? std::to_string(rows) + " rows of " + std::to_string(values) + " values"
                           : std::to_string(rows) + " values"));
    parsed->arrays.push_back(std::move(array));
    return true;
}

bool readDirective(Reader& reader, ParsedText* parsed, ParseError* error)
{
    reader.advance(); // '#'
    std::string_view line = reader.restOfLine();
    for (const char* comment : {"/*", "//"})
        line = line.substr(0, line.find(comment));
    // The words of the line, split at ASCII white space.
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (parts.size() < 4) {
        while (i < line.size() && asciiSpace(line[i]))
            ++i;
        if (i == line.size())
            break;
        const std::size_t start = i;
        while (i < line.size() && !asciiSpace(line[i]))
            ++i;
        parts.emplace_back(line.substr(start, i - start));
    }
    std::int64_t value = 0;
    if (parts.size() == 3 && parts[0] == "define" && wholeNumber(parts[2], &value))
        parsed->defines.emplace_back(std::move(parts[1]), value);
    // Other directives (include guards, pragmas) say nothing about the pixels.
    (void)error;
    return true;
}

// The arrays of a text by name, the first of each name, so that grouping a text of many
// arrays stays linear.
class ArrayIndex
{
  public:
    explicit ArrayIndex(const std::vector<ParsedArray>& arrays)
    {
        byName.reserve(arrays.size());
        for (std::size_t i = 0; i < arrays.size(); ++i)
            byName.emplace(arrays[i].name, int(i));
    }
    int find(const std::string& name) const
    {
        const auto found = byName.find(name);
        return found == byName.end() ? -1 : found->second;
    }

  private:
    std::unordered_map<std::string, int> byName;
};

bool endsWith(const std::string& name, std::string_view suffix, std::string* base)
{
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    *base = name.substr(0, name.size() - suffix.size());
    return true;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether a define's name is the wanted one with case folded as Unicode's simple folding
// does: ASCII letters, and the two signs outside ASCII that fold into it, KELVIN SIGN to 'k'
// and LONG S to 's'. The wanted name is ASCII.
bool sameFolded(std::string_view name, std::string_view wanted)
{
    std::size_t i = 0;
    for (const char w : wanted) {
        if (i == name.size())
            return false;
        const char lower = asciiLower(w);
        if (asciiLower(name[i]) == lower) {
            ++i;
        } else if (lower == 'k' && name.compare(i, 3, "\xe2\x84\xaa") == 0) {
            i += 3;
        } else if (lower == 's' && name.compare(i, 2, "\xc5\xbf") == 0) {
            i += 2;
        } else {
            return false;
        }
    }
    return i == name.size();
}

} // namespace

bool parse_declarations(std::string_view text, ParsedText* parsed, ParseError* error,
                        bool plainWords)
{
    *parsed = ParsedText();
    *error = ParseError();
    Reader reader(text);
    if (!reader.skipSpace(error))
        return false;
    if (reader.peek() == '{') {
        ParsedArray array;
        array.words = plainWords;
        if (!readValues(reader, plainWords, array.bytes, &array.values, error) ||
            !reader.skipSpace(error))
            return false;
        if (reader.peek() == ';')
            reader.advance();
        if (!reader.skipSpace(error))
            return false;
        if (!reader.atEnd())
            return reader.failHere(error, "the text goes on after the brace list");
        parsed->arrays.push_back(std::move(array));
        return true;
    }
    for (;;) {
        if (!reader.skipSpace(error))
            return false;
        if (reader.atEnd())
            break;
        if (reader.peek() == '#') {
            if (!readDirective(reader, parsed, error))
                return false;
        } else if (!readDeclaration(reader, parsed, error)) {
            return false;
        }
    }
    if (parsed->arrays.empty())
        return Reader::fail(error, reader.line, reader.column(), "the text holds no array");
    return true;
}

std::int64_t size_constant(const ParsedDefines& defines, std::string_view name,
                           std::string_view suffix)
{
    // An XBM file names its array NAME_bits and its sizes NAME_width and NAME_height.
    std::string base;
    const std::string full(name);
    const std::string names[] = {full, endsWith(full, "_bits", &base) ? base : std::string()};
    for (const std::string& n : names) {
        if (n.empty())
            continue;
        const std::string wanted = n + '_' + std::string(suffix);
        for (const auto& define : defines)
            if (sameFolded(define.first, wanted))
                return define.second;
    }
    return -1;
}

PictureArrays picture_arrays(const std::vector<ParsedArray>& arrays)
{
    PictureArrays found;
    const ArrayIndex index(arrays);
    bool named = false;
    std::string base;
    for (const ParsedArray& array : arrays) {
        if (endsWith(array.name, "_mask", &base) || endsWith(array.name, "_light", &base) ||
            endsWith(array.name, "_dark", &base)) {
            if (!named && index.find(base) < 0) {
                found.name = base; // no picture of its own: a gray or masked picture
                named = true;
            }
            continue;
        }
        if (!named) {
            found.name = array.name; // empty for a plain brace list
            named = true;
        }
    }
    if (!named)
        return found;
    found.picture = index.find(found.name);
    found.mask = index.find(found.name + "_mask");
    found.light = index.find(found.name + "_light");
    found.dark = index.find(found.name + "_dark");
    if (found.light < 0 || found.dark < 0)
        found.light = found.dark = -1;
    if (found.picture < 0 && found.dark < 0) {
        // A mask or one gray plane alone is still a one-bit picture: read the first array.
        PictureArrays alone;
        alone.picture = 0;
        alone.name = arrays.front().name;
        return alone;
    }
    return found;
}

std::vector<DecodedPicture> decode_pictures(const ParsedText& parsed,
                                            const DecodeSettings& settings, std::string* problem)
{
    const PictureArrays group = picture_arrays(parsed.arrays);
    const auto at = [&](int i) { return i < 0 ? nullptr : &parsed.arrays[std::size_t(i)]; };
    const ParsedArray* main = at(group.picture >= 0 ? group.picture : group.dark);
    const ParsedArray* light = at(group.light);
    const ParsedArray* mask = at(group.mask);
    if (main == nullptr) {
        *problem = "The text holds no picture (an array NAME, or NAME_light and NAME_dark).";
        return {};
    }
    const std::int64_t width =
        settings.width > 0 ? settings.width : size_constant(parsed.defines, group.name, "width");
    const std::int64_t height =
        settings.height > 0 ? settings.height : size_constant(parsed.defines, group.name, "height");
    // Each size is checked before the product, which a constant near 2^63 would overflow.
    if (width <= 0 || height <= 0 || width > largest_picture || height > largest_picture ||
        width * height > largest_picture) {
        *problem = width <= 0 || height <= 0 ? "The picture's size is not known: give it as WxH."
                                             : "The picture's size is too large.";
        return {};
    }
    const Layout layout =
        settings.layoutGiven ? settings.layout : (main->words ? Layout::Ml16 : Layout::Ml);
    const std::int64_t needed = layout_size(layout, int(width), int(height));
    const ParsedArray* all[] = {main, light, mask};
    for (const ParsedArray* array : all) {
        if (array == nullptr)
            continue;
        if (array->rowBytes() != needed || array->rowCount() != main->rowCount()) {
            *problem = (array->name.empty() ? std::string("The list") : array->name) + " holds " +
                       std::to_string(array->rowBytes()) + " bytes a picture, but a " +
                       std::to_string(width) + " x " + std::to_string(height) + " picture in the " +
                       layout_name(layout) + " layout takes " + std::to_string(needed) + ".";
            return {};
        }
    }
    std::vector<DecodedPicture> frames;
    frames.reserve(std::size_t(main->rowCount()));
    for (int i = 0; i < main->rowCount(); ++i) {
        DecodedPicture frame;
        frame.polarity = settings.polarity;
        frame.invert = settings.invert;
        unpack_plane(main->row(i), needed, int(width), int(height), layout, &frame.dark);
        if (light) {
            frame.light.emplace();
            unpack_plane(light->row(i), needed, int(width), int(height), layout, &*frame.light);
        }
        if (mask) {
            frame.mask.emplace();
            unpack_plane(mask->row(i), needed, int(width), int(height), layout, &*frame.mask);
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

} // namespace core
