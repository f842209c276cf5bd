#ifndef TEXTCORE_H
#define TEXTCORE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>

// The writer of C initialisers and declarations, "{ 0, 255, 16 }", in plain C++ over bytes:
// the window's texts (generating.h) and the command line's first stage both write through
// it, into char buffers; a QString is made of the finished bytes.

// Takes the next piece of a text; returns false to stop the writing.
using TextSink = std::function<bool(const char* data, std::size_t size)>;

// The type at the start of every byte array's declaration.
constexpr char byte_array_type[] = "static const unsigned char ";

// Writes "static const unsigned char NAME[size] = { ... };\n" to write in pieces of about
// 64 KiB, so that a large text is never held whole, name being name_size bytes. A non-zero
// spaces puts a blank after each comma; a non-zero wrap breaks the line, in place of that
// blank, once it holds 75 characters or more. Returns false when write stops it, a buffer
// cannot be allocated or there are no bytes (size below 1).
bool write_byte_declaration(const unsigned char* data, int size, bool spaces, bool wrap,
                            const char* name, std::size_t name_size, const TextSink& write);

// Writes "{ ... }", the initialiser alone, to write in the same pieces. Returns false when
// write stops it, a buffer cannot be allocated or there are no bytes.
bool write_initializer(const unsigned char* data, int size, bool spaces, bool wrap,
                       const TextSink& write);

namespace textcore {

// The decimal text of every byte value followed by a comma, four characters copied in
// one go; the value itself is length - 1 characters long.
struct Digits
{
    char text[256][4];
    int length[256];

    Digits()
    {
        for (int value = 0; value < 256; ++value) {
            int n = 0;
            if (value >= 100)
                text[value][n++] = char('0' + value / 100);
            if (value >= 10)
                text[value][n++] = char('0' + value / 10 % 10);
            text[value][n++] = char('0' + value % 10);
            text[value][n++] = ',';
            length[value] = n;
            while (n < 4)
                text[value][n++] = ' ';
        }
    }

    static const Digits table;
};

// Longest text of one initialiser of n values: "{ ", three digits, a comma and one
// separator per value, " }".
inline std::int64_t initializerBound(std::int64_t n)
{
    return 4 + 5 * n;
}

// Room for the four-character stores past the end of the text.
constexpr std::int64_t slack = 4;

inline char* put(char* out, const char* text, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = text[i];
    return out + n;
}

// Writes the value and its comma. Always stores four characters, so the buffer keeps
// three characters of slack after the last value's place.
inline char* putValueComma(char* out, unsigned char value)
{
    std::memcpy(out, Digits::table.text[value], 4);
    return out + Digits::table.length[value];
}

inline char* putValue(char* out, unsigned char value)
{
    std::memcpy(out, Digits::table.text[value], 4);
    return out + Digits::table.length[value] - 1;
}

// The values of an initialiser, each written with its comma by putComma (returning the
// characters written) or alone by putLast. Stores may run up to slack characters past the
// value's end.
struct DecimalBytes
{
    const unsigned char* data;
    static constexpr int widest = 4; // "255,"

    int putComma(char* out, int i) const { return int(putValueComma(out, data[i]) - out); }
    int putLast(char* out, int i) const { return int(putValue(out, data[i]) - out); }
};

// "0x3c", two lowercase hexadecimal digits a byte.
struct HexBytes
{
    const unsigned char* data;
    static constexpr int widest = 5; // "0xff,"

    static char* putHex(char* out, unsigned value, int digits)
    {
        static const char hex[] = "0123456789abcdef";
        *out++ = '0';
        *out++ = 'x';
        for (int d = digits - 1; d >= 0; --d)
            *out++ = hex[(value >> (4 * d)) & 15];
        return out;
    }
    int putComma(char* out, int i) const
    {
        char* end = putHex(out, data[i], 2);
        *end++ = ',';
        return int(end - out);
    }
    int putLast(char* out, int i) const { return int(putHex(out, data[i], 2) - out); }
};

// v in decimal at out, without a sign or leading zeros; returns the end.
template <typename Char> Char* putDecimal(Char* out, std::uint32_t v)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        *out++ = Char(digits[--n]);
    return out;
}

// 16-bit words, two bytes each with the high one first, in decimal or as "0x3c00".
struct Words
{
    const unsigned char* data;
    bool hex;
    static constexpr int widest = 7; // "0xffff," or "65535,"

    unsigned value(int i) const { return unsigned(data[2 * i]) << 8 | data[2 * i + 1]; }
    char* put(char* out, int i) const
    {
        const unsigned v = value(i);
        return hex ? HexBytes::putHex(out, v, 4) : putDecimal(out, v);
    }
    int putComma(char* out, int i) const
    {
        char* end = put(out, i);
        *end++ = ',';
        return int(end - out);
    }
    int putLast(char* out, int i) const { return int(put(out, i) - out); }
};

// Longest text of one initialiser of n values of the given kind.
template <typename Values> std::int64_t valuesBound(std::int64_t n)
{
    return 4 + (Values::widest + 1) * n;
}

// Writes the initialiser of count (at least 1) values at out and returns its end. A line
// feed replaces the blank once the line, counted from "{ ", holds 75 characters or more.
// Writes the values from up to to of an initialiser of count values, line the characters of
// the current line so far; the last of all is written without its comma.
// Every byte value with its comma and, for spaced, a blank, as eight chars stored in one go
// (the text itself is length long), for bytes written without wrapping.
template <bool spaced> struct Separated
{
    char text[256][8];
    unsigned char length[256];

    Separated()
    {
        // Made here, not from Digits: the order of the two tables' making is not fixed.
        for (int value = 0; value < 256; ++value) {
            std::memset(text[value], ' ', 8);
            int n = 0;
            if (value >= 100)
                text[value][n++] = char('0' + value / 100);
            if (value >= 10)
                text[value][n++] = char('0' + value / 10 % 10);
            text[value][n++] = char('0' + value % 10);
            text[value][n++] = ',';
            length[value] = (unsigned char)(n + (spaced ? 1 : 0));
        }
    }

    static const Separated table;
};

template <bool spaced> const Separated<spaced> Separated<spaced>::table;

// The values from up to to, each with its comma and, for spaced, a blank; no line breaks.
// Stores run up to three characters past the text's end, within the slack.
template <bool spaced> char* writeSeparated(char* out, const unsigned char* data, int from, int to)
{
    const Separated<spaced>& table = Separated<spaced>::table;
    for (int i = from; i < to; ++i) {
        std::memcpy(out, table.text[data[i]], 8);
        out += table.length[data[i]];
    }
    return out;
}

template <typename Values>
char* writeValueRange(char* out, const Values& values, int from, int to, int count, bool spaces,
                      bool wrap, int* line)
{
    const int commas = std::min(to, count - 1);
    // Bytes go the tables' way, eight characters stored at once: without wrapping the
    // line's length does not matter.
    if constexpr (std::is_same<Values, DecimalBytes>::value) {
        if (!wrap && from < commas) {
            out = spaces ? writeSeparated<true>(out, values.data, from, commas)
                         : writeSeparated<false>(out, values.data, from, commas);
            from = commas;
        }
        // With wrapping, the same tables; a line feed takes the blank's place.
        if (wrap && from < commas) {
            if (spaces) {
                const Separated<true>& table = Separated<true>::table;
                for (int i = from; i < commas; ++i) {
                    const unsigned char v = values.data[i];
                    std::memcpy(out, table.text[v], 8);
                    out += table.length[v];
                    *line += table.length[v] - 1;
                    if (*line >= 75) {
                        out[-1] = '\n';
                        *line = 0;
                    } else {
                        ++*line;
                    }
                }
            } else {
                const Separated<false>& table = Separated<false>::table;
                for (int i = from; i < commas; ++i) {
                    const unsigned char v = values.data[i];
                    std::memcpy(out, table.text[v], 8);
                    out += table.length[v];
                    *line += table.length[v];
                    if (*line >= 75) {
                        *out++ = '\n';
                        *line = 0;
                    }
                }
            }
            from = commas;
        }
    }
    for (int i = from; i < commas; ++i) {
        const int n = values.putComma(out, i);
        out += n;
        *line += n;
        if (wrap && *line >= 75) {
            *out++ = '\n';
            *line = 0;
        } else if (spaces) {
            *out++ = ' ';
            ++*line;
        }
    }
    if (to == count)
        out += values.putLast(out, count - 1);
    return out;
}

template <typename Values>
char* writeValues(char* out, const Values& values, int count, bool spaces, bool wrap)
{
    out = put(out, "{ ", 2);
    int line = 2;
    out = writeValueRange(out, values, 0, count, count, spaces, wrap, &line);
    return put(out, " }", 2);
}

inline char* writeInitializer(char* out, const unsigned char* data, int size, bool spaces,
                              bool wrap)
{
    return writeValues(out, DecimalBytes{data}, size, spaces, wrap);
}

} // namespace textcore

#endif // TEXTCORE_H
