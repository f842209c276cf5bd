#include "generating.h"

#include "encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// The decimal text of every byte value followed by a comma, four characters copied in
// one go; the value itself is length - 1 characters long. Char is char for bytes and
// QChar for strings.
template <typename Char> struct Digits
{
    Char text[256][4];
    int length[256];

    Digits()
    {
        for (int value = 0; value < 256; ++value) {
            int n = 0;
            if (value >= 100)
                text[value][n++] = Char(char('0' + value / 100));
            if (value >= 10)
                text[value][n++] = Char(char('0' + value / 10 % 10));
            text[value][n++] = Char(char('0' + value % 10));
            text[value][n++] = Char(',');
            length[value] = n;
            while (n < 4)
                text[value][n++] = Char(' ');
        }
    }

    static const Digits table;
};

template <typename Char> const Digits<Char> Digits<Char>::table;

// Longest text of one initialiser of n values: "{ ", three digits, a comma and one
// separator per value, " }".
std::int64_t initializerBound(std::int64_t n)
{
    return 4 + 5 * n;
}

// Room for the four-character stores past the end of the text.
constexpr std::int64_t slack = 4;

// Longest text made here: a QString of it must still fit. Longer texts are refused
// rather than overflowing.
constexpr std::int64_t maximumText = (INT32_MAX / 2) - 64;

template <typename Char> inline Char* put(Char* out, const char* text, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = Char(text[i]);
    return out + n;
}

template <typename Char, typename Text> inline Char* put(Char* out, const Text& text)
{
    std::memcpy(out, text.constData(), std::size_t(text.size()) * sizeof(Char));
    return out + text.size();
}

// Writes the value and its comma. Always stores four characters, so the buffer keeps
// three characters of slack after the last value's place.
template <typename Char> inline Char* putValueComma(Char* out, unsigned char value)
{
    std::memcpy(out, Digits<Char>::table.text[value], 4 * sizeof(Char));
    return out + Digits<Char>::table.length[value];
}

template <typename Char> inline Char* putValue(Char* out, unsigned char value)
{
    std::memcpy(out, Digits<Char>::table.text[value], 4 * sizeof(Char));
    return out + Digits<Char>::table.length[value] - 1;
}

// The values of an initialiser, each written with its comma by putComma (returning the
// characters written) or alone by putLast. Stores may run up to slack characters past the
// value's end.
struct DecimalBytes
{
    const unsigned char* data;
    static constexpr int widest = 4; // "255,"

    template <typename Char> int putComma(Char* out, int i) const
    {
        return int(putValueComma(out, data[i]) - out);
    }
    template <typename Char> int putLast(Char* out, int i) const
    {
        return int(putValue(out, data[i]) - out);
    }
};

// "0x3c", two lowercase hexadecimal digits a byte.
struct HexBytes
{
    const unsigned char* data;
    static constexpr int widest = 5; // "0xff,"

    template <typename Char> static Char* putHex(Char* out, unsigned value, int digits)
    {
        static const char hex[] = "0123456789abcdef";
        *out++ = Char('0');
        *out++ = Char('x');
        for (int d = digits - 1; d >= 0; --d)
            *out++ = Char(hex[(value >> (4 * d)) & 15]);
        return out;
    }
    template <typename Char> int putComma(Char* out, int i) const
    {
        Char* end = putHex(out, data[i], 2);
        *end++ = Char(',');
        return int(end - out);
    }
    template <typename Char> int putLast(Char* out, int i) const
    {
        return int(putHex(out, data[i], 2) - out);
    }
};

// 16-bit words, two bytes each with the high one first, in decimal or as "0x3c00".
struct Words
{
    const unsigned char* data;
    bool hex;
    static constexpr int widest = 7; // "0xffff," or "65535,"

    unsigned value(int i) const { return unsigned(data[2 * i]) << 8 | data[2 * i + 1]; }
    template <typename Char> Char* put(Char* out, int i) const
    {
        const unsigned v = value(i);
        if (hex)
            return HexBytes::putHex(out, v, 4);
        char digits[5];
        int n = 0;
        unsigned rest = v;
        do {
            digits[n++] = char('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        while (n > 0)
            *out++ = Char(digits[--n]);
        return out;
    }
    template <typename Char> int putComma(Char* out, int i) const
    {
        Char* end = put(out, i);
        *end++ = Char(',');
        return int(end - out);
    }
    template <typename Char> int putLast(Char* out, int i) const { return int(put(out, i) - out); }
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

template <typename Char, typename Values>
Char* writeValueRange(Char* out, const Values& values, int from, int to, int count, bool spaces,
                      bool wrap, int* line)
{
    const int commas = std::min(to, count - 1);
    // Without wrapping the line's length does not matter: bytes go the table's way.
    if constexpr (std::is_same<Char, char>::value && std::is_same<Values, DecimalBytes>::value) {
        if (!wrap && from < commas) {
            out = spaces ? writeSeparated<true>(out, values.data, from, commas)
                         : writeSeparated<false>(out, values.data, from, commas);
            from = commas;
        }
    }
    for (int i = from; i < commas; ++i) {
        const int n = values.putComma(out, i);
        out += n;
        *line += n;
        if (wrap && *line >= 75) {
            *out++ = Char('\n');
            *line = 0;
        } else if (spaces) {
            *out++ = Char(' ');
            ++*line;
        }
    }
    if (to == count)
        out += values.putLast(out, count - 1);
    return out;
}

template <typename Char, typename Values>
Char* writeValues(Char* out, const Values& values, int count, bool spaces, bool wrap)
{
    out = put(out, "{ ", 2);
    int line = 2;
    out = writeValueRange(out, values, 0, count, count, spaces, wrap, &line);
    return put(out, " }", 2);
}

template <typename Char>
Char* writeInitializer(Char* out, const unsigned char* data, int size, bool spaces, bool wrap)
{
    return writeValues(out, DecimalBytes{data}, size, spaces, wrap);
}

// The text types written: a QString of QChar or a QByteArray of char (ASCII, the name
// in UTF-8).
template <typename Text> struct Writing;
template <> struct Writing<QString>
{
    using Char = QChar;
    static QString from(const QString& text) { return text; }
};
// UTF-8 can need more bytes than the name has characters, so room must be computed from the
// converted text, not from the QString.
template <> struct Writing<QByteArray>
{
    using Char = char;
    static QByteArray from(const QString& text) { return text.toUtf8(); }
};

// A text of room characters to write into, or an empty one when room is too much.
template <typename Text> Text reserve(std::int64_t room)
{
    // Callers read the empty result as a refusal and return it unchanged, so a text that is too
    // long looks the same as a record without bytes.
    if (room > maximumText)
        return Text();
    // The contents are uninitialised: whatever is not written has to be cut off by finish before
    // the text is returned. The limit keeps the conversion to int lossless.
    return Text(int(room + slack), Qt::Uninitialized);
}

// end must point into the buffer of this same text, just past the last character written; the
// distance from its start is the real length.
template <typename Text, typename Char> void finish(Text& text, const Char* end)
{
    text.truncate(int(end - text.constData()));
}

// The declaration's start up to its initialiser. The name is joined on, not filled in by
// arg(), so that a "%1" inside it stays as it is.
template <typename Text> Text head(const QString& name, const QString& bounds)
{
    return Writing<Text>::from(QStringLiteral("static const unsigned char ") + name + bounds);
}

template <typename Text>
Text imageDeclaration(const Image& image, int spaces, int wrap, const QString& name)
{
    if (image.data == nullptr || image.size < 1)
        return Text();
    const Text start = head<Text>(name, QStringLiteral("[%1] = ").arg(image.size));
    // The 2 is for the closing ";\n"; the terms are summed in 64 bits, so a huge size reaches the
    // limit check in reserve without wrapping.
    Text text = reserve<Text>(start.size() + initializerBound(image.size) + 2);
    if (text.isEmpty())
        return text;
    auto* out = put(text.data(), start);
    out = writeInitializer(out, image.data, image.size, spaces != 0, wrap != 0);
    finish(text, put(out, ";\n", 2));
    return text;
}

// Only the table pointer is checked here, not each element, so all count pointers must be set, as
// encode_set leaves them on success.
template <typename Text> Text setDeclaration(const Set& set, const QString& name)
{
    if (set.elements == nullptr || set.count < 1 || set.size < 1)
        return Text();
    const Text start =
        head<Text>(name, QStringLiteral("[%1][%2] = {\n").arg(set.count).arg(set.size));
    // Each element costs a tab, its initialiser and ",\n" (1 + bound + 2), and the closing "};\n"
    // costs 3. Widening count first keeps the product from overflowing an int.
    Text text = reserve<Text>(start.size() +
                              std::int64_t(set.count) * (1 + initializerBound(set.size) + 2) + 3);
    if (text.isEmpty())
        return text;
    auto* out = put(text.data(), start);
    for (int i = 0; i < set.count; ++i) {
        *out++ = typename Writing<Text>::Char('\t');
        out = writeInitializer(out, set.elements[i], set.size, true, false);
        // The last element gets its comma too, which C allows in an initialiser list, so no row
        // needs special treatment.
        out = put(out, ",\n", 2);
    }
    finish(text, put(out, "};\n", 3));
    return text;
}

template <typename Text> Text mapDeclaration(const Map& map, const QString& name)
{
    // The product of two ints is taken in 64 bits. Refusing more cells than count keeps the
    // reading inside data and makes the later cast to int lossless.
    const std::int64_t n = std::int64_t(map.width) * map.height;
    if (map.data == nullptr || n < 1 || n > map.count)
        return Text();
    const Text start = head<Text>(name, QStringLiteral("[%1] = ").arg(map.count));
    Text text = reserve<Text>(start.size() + initializerBound(n) + 2);
    if (text.isEmpty())
        return text;
    auto* out = put(text.data(), start);
    out = writeInitializer(out, map.data, int(n), true, false);
    finish(text, put(out, ";\n", 2));
    return text;
}

// Writes the initialiser of size bytes under the format: bytes or words, decimal or hex.
template <typename Char>
Char* writeFormatted(Char* out, const unsigned char* data, int size, const ArrayFormat& format)
{
    // Words are tested first because they carry their own hex choice; the byte count is halved to
    // a value count, so 32 bytes give 16 values.
    if (format.words)
        return writeValues(out, Words{data, format.hex}, size / 2, format.spaces, format.wrap);
    if (format.hex)
        return writeValues(out, HexBytes{data}, size, format.spaces, format.wrap);
    return writeValues(out, DecimalBytes{data}, size, format.spaces, format.wrap);
}

// Must choose the same value type as writeFormatted for the same format, otherwise the reserved
// room does not belong to what is written.
std::int64_t formattedBound(int size, const ArrayFormat& format)
{
    if (format.words)
        return valuesBound<Words>(size / 2);
    return format.hex ? valuesBound<HexBytes>(size) : valuesBound<DecimalBytes>(size);
}

// A size the format can write: at least one value, and whole words.
bool writable(int size, const ArrayFormat& format)
{
    // For words, 2 and 4 bytes pass while 1 and 3 are refused; for bytes, anything from 1 up
    // passes.
    return size >= (format.words ? 2 : 1) && (!format.words || size % 2 == 0);
}

QString typeName(const ArrayFormat& format)
{
    return format.words ? QStringLiteral("static const unsigned short ")
                        : QStringLiteral("static const unsigned char ");
}

// The start text, the initialiser and ";\n".
template <typename Text>
Text arrayText(const QString& start, const unsigned char* data, int size, const ArrayFormat& format)
{
    // Tested before the bound is computed, since halving an odd byte count for words would
    // silently drop the last byte.
    if (data == nullptr || !writable(size, format))
        return Text();
    const Text head = Writing<Text>::from(start);
    Text text = reserve<Text>(head.size() + formattedBound(size, format) + 2);
    if (text.isEmpty())
        return text;
    auto* out = put(text.data(), head);
    out = writeFormatted(out, data, size, format);
    finish(text, put(out, ";\n", 2));
    return text;
}

template <typename Text>
Text arrayDeclaration(const unsigned char* data, int size, const QString& name,
                      const ArrayFormat& format)
{
    const int values = format.words ? size / 2 : size;
    // arg() binds to the bounds literal alone, so a "%1" in the name survives. The bound counts
    // values, not bytes: 32 bytes as words are declared as [16].
    return arrayText<Text>(typeName(format) + name + QStringLiteral("[%1] = ").arg(values), data,
                           size, format);
}

template <typename Text>
Text rowsDeclaration(const unsigned char* const* rows, int count, int size, const QString& name,
                     const ArrayFormat& format)
{
    if (rows == nullptr || count < 1 || !writable(size, format))
        return Text();
    // All rows are checked before anything is reserved, so a missing row yields an empty text,
    // never a partial one.
    for (int i = 0; i < count; ++i)
        if (rows[i] == nullptr)
            return Text();
    const int values = format.words ? size / 2 : size;
    const Text start = Writing<Text>::from(typeName(format) + name +
                                           QStringLiteral("[%1][%2] = {\n").arg(count).arg(values));
    // Same sum as in setDeclaration, with the bound of the chosen format for each row.
    Text text = reserve<Text>(start.size() +
                              std::int64_t(count) * (1 + formattedBound(size, format) + 2) + 3);
    if (text.isEmpty())
        return text;
    auto* out = put(text.data(), start);
    for (int i = 0; i < count; ++i) {
        *out++ = typename Writing<Text>::Char('\t');
        out = writeFormatted(out, rows[i], size, format);
        out = put(out, ",\n", 2);
    }
    finish(text, put(out, "};\n", 3));
    return text;
}

} // namespace

QString generate(const unsigned char* data, int size, int spaces, int wrap)
{
    if (data == nullptr || size < 1)
        return QString();
    QString text = reserve<QString>(initializerBound(size));
    if (text.isEmpty())
        return text;
    finish(text, writeInitializer(text.data(), data, size, spaces != 0, wrap != 0));
    return text;
}

QString image_declaration(const Image& image, int spaces, int wrap, const QString& name)
{
    return imageDeclaration<QString>(image, spaces, wrap, name);
}

QString set_declaration(const Set& set, const QString& name)
{
    return setDeclaration<QString>(set, name);
}

QString map_declaration(const Map& map, const QString& name)
{
    return mapDeclaration<QString>(map, name);
}

QByteArray image_declaration_bytes(const Image& image, int spaces, int wrap, const QString& name)
{
    return imageDeclaration<QByteArray>(image, spaces, wrap, name);
}

QByteArray set_declaration_bytes(const Set& set, const QString& name)
{
    return setDeclaration<QByteArray>(set, name);
}

QByteArray map_declaration_bytes(const Map& map, const QString& name)
{
    return mapDeclaration<QByteArray>(map, name);
}

bool write_image_declaration(const Image& image, int spaces, int wrap, const QString& name,
                             const TextSink& write)
{
    if (image.data == nullptr || image.size < 1)
        return false;
    // Values a piece: at most five characters each, so a piece stays near 64 KiB.
    constexpr int block = 12 * 1024;
    const QByteArray start = head<QByteArray>(name, QStringLiteral("[%1] = { ").arg(image.size));
    if (!write(start.constData(), std::size_t(start.size())))
        return false;
    QByteArray buffer(int(initializerBound(block) + slack + 4), Qt::Uninitialized);
    const DecimalBytes values{image.data};
    int line = 2;
    for (int from = 0; from < image.size; from += block) {
        const int to = int(std::min<std::int64_t>(std::int64_t(from) + block, image.size));
        char* out = writeValueRange(buffer.data(), values, from, to, image.size, spaces != 0,
                                    wrap != 0, &line);
        if (to == image.size)
            out = put(out, " };\n", 4);
        if (!write(buffer.constData(), std::size_t(out - buffer.constData())))
            return false;
    }
    return true;
}

QString initializer(const unsigned char* data, int size, const ArrayFormat& format)
{
    if (data == nullptr || !writable(size, format))
        return QString();
    QString text = reserve<QString>(formattedBound(size, format));
    if (text.isEmpty())
        return text;
    finish(text, writeFormatted(text.data(), data, size, format));
    return text;
}

QString array_declaration(const unsigned char* data, int size, const QString& name,
                          const ArrayFormat& format)
{
    return arrayDeclaration<QString>(data, size, name, format);
}

QByteArray array_declaration_bytes(const unsigned char* data, int size, const QString& name,
                                   const ArrayFormat& format)
{
    return arrayDeclaration<QByteArray>(data, size, name, format);
}

QString rows_declaration(const unsigned char* const* rows, int count, int size, const QString& name,
                         const ArrayFormat& format)
{
    return rowsDeclaration<QString>(rows, count, size, name, format);
}

QByteArray rows_declaration_bytes(const unsigned char* const* rows, int count, int size,
                                  const QString& name, const ArrayFormat& format)
{
    return rowsDeclaration<QByteArray>(rows, count, size, name, format);
}

QByteArray xbm_file_bytes(const unsigned char* data, int size, int width, int height,
                          const QString& name)
{
    // words keeps its default of false, so the values are written as single bytes; the data must
    // already be in the xbm layout, since nothing is reordered here.
    ArrayFormat format;
    format.hex = true;
    format.wrap = true;
    // XBM readers want the array neither const nor sized.
    QByteArray array = arrayText<QByteArray>(QStringLiteral("static unsigned char ") + name +
                                                 QStringLiteral("_bits[] = "),
                                             data, size, format);
    // Leaves before the search below, which needs a brace to find; a lone pair of #define lines is
    // never returned.
    if (array.isEmpty())
        return array;
    // ImageMagick reads the values only from the line after the opening brace, as X11's
    // own bitmap files have them.
    const int brace = array.indexOf("= { ");
    // Four characters replace four: only the blank after the brace becomes a line feed, so the
    // rest of the array text stays where it is.
    array.replace(brace, 4, "= {\n");
    const QByteArray n = name.toUtf8();
    // The sizes are written as given, without being compared with size. A picture "icon" of 16 x 8
    // starts with "#define icon_width 16" and "#define icon_height 8".
    return "#define " + n + "_width " + QByteArray::number(width) + "\n#define " + n + "_height " +
           QByteArray::number(height) + "\n" + array;
}
