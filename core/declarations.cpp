#include "declarations.h"

#include "loading.h"

#include <QColor>
#include <QHash>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Bytes = unsigned char;

// A reading position in the text, with the line and the start of the line for messages.
class Reader
{
  public:
    explicit Reader(const QByteArray& text)
        : at(text.constData()), end(text.constData() + text.size()), lineStart(at)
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
                        return fail(error, startLine, startColumn,
                                    QStringLiteral("comment is not closed"));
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
    QByteArray word()
    {
        const char* start = at;
        if (at < end && identStart(*at))
            while (at < end && identChar(*at))
                ++at;
        return QByteArray(start, int(at - start));
    }

    // The values gathered before they are appended to the array's bytes.
    static constexpr int chunkBytes = 4096;

    // Reads the common run of "value," (each perhaps followed by one blank): decimal or 0x
    // values of a few digits within limit, until anything else comes, which the careful path
    // then reads. Values go to out (words as two bytes, high first); n counts them. Kept in
    // locals, so that the stores of bytes cannot make the compiler reload the position.
    void quickValues(qint64 limit, bool words, std::vector<unsigned char>& out, int& n)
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
            qint64 v = 0;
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
                    const char c = *q;
                    if (c >= '0' && c <= '9')
                        v = v * 16 + (c - '0');
                    else if (c >= 'a' && c <= 'f')
                        v = v * 16 + (c - 'a' + 10);
                    else if (c >= 'A' && c <= 'F')
                        v = v * 16 + (c - 'A' + 10);
                    else
                        break;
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

    // A decimal or 0x number of at most `limit`; false with the error otherwise.
    bool number(qint64 limit, qint64* value, ParseError* error)
    {
        const int startColumn = column();
        qint64 v = 0;
        bool any = false;
        if (peek() == '0' && (peekAt(1) == 'x' || peekAt(1) == 'X')) {
            at += 2;
            for (; at < end; ++at) {
                const char c = *at;
                int d;
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (c >= 'a' && c <= 'f')
                    d = c - 'a' + 10;
                else if (c >= 'A' && c <= 'F')
                    d = c - 'A' + 10;
                else
                    break;
                any = true;
                v = v * 16 + d;
                if (v > limit)
                    return fail(error, line, startColumn, outOfRange(limit));
            }
        } else {
            if (peek() == '0' && peekAt(1) >= '0' && peekAt(1) <= '9')
                return fail(error, line, startColumn,
                            QStringLiteral("octal numbers are not read; write it in decimal"));
            for (; at < end && *at >= '0' && *at <= '9'; ++at) {
                any = true;
                v = v * 10 + (*at - '0');
                if (v > limit)
                    return fail(error, line, startColumn, outOfRange(limit));
            }
        }
        if (!any)
            return fail(error, line, startColumn, QStringLiteral("a number was expected"));
        if (at < end && (identChar(*at) || *at == '.'))
            return fail(error, line, column(),
                        QStringLiteral("unexpected character after a number"));
        *value = v;
        return true;
    }

    // Consumes the character c after any space, or fails saying what was expected.
    bool expect(char c, ParseError* error)
    {
        if (!skipSpace(error))
            return false;
        if (peek() != c)
            return failHere(error, QStringLiteral("'%1' was expected").arg(QLatin1Char(c)));
        ++at;
        return true;
    }

    bool failHere(ParseError* error, const QString& message)
    {
        if (atEnd())
            return fail(error, line, column(),
                        message + QStringLiteral(" before the end of the text"));
        return fail(error, line, column(), message);
    }

    static bool fail(ParseError* error, int line, int column, const QString& message)
    {
        error->line = line;
        error->column = column;
        error->message = message;
        return false;
    }

    static QString outOfRange(qint64 limit)
    {
        return QStringLiteral("value out of range (0 to %1)").arg(limit);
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
    QByteArray restOfLine()
    {
        const char* start = at;
        while (at < end && *at != '\n')
            ++at;
        return QByteArray(start, int(at - start));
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
    return reader.failHere(error, QStringLiteral("',' or '}' was expected"));
}

// Reads "{ v, v, ... }" (a trailing comma allowed) onto out; the opening brace is next.
bool readValues(Reader& reader, bool words, std::vector<Bytes>& out, int* count, ParseError* error,
                std::size_t expected = 0)
{
    if (!reader.expect('{', error))
        return false;
    if (expected > out.size())
        out.reserve(expected);
    const qint64 limit = words ? 65535 : 255;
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
        qint64 value = 0;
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
                                QStringLiteral("row %1 holds %2 values, the rows before it %3")
                                    .arg(rows)
                                    .arg(n)
                                    .arg(array.values));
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
bool readBound(Reader& reader, qint64* size, ParseError* error)
{
    if (!reader.expect('[', error) || !reader.skipSpace(error))
        return false;
    *size = -1;
    if (reader.peek() != ']' && !reader.number(INT32_MAX, size, error))
        return false;
    return reader.expect(']', error);
}

bool readDeclaration(Reader& reader, ParsedText* parsed, ParseError* error)
{
    ParsedArray array;
    bool typed = false;
    for (;;) {
        if (!reader.skipSpace(error))
            return false;
        const int column = reader.column();
        const QByteArray w = reader.word();
        if (w == "static" || w == "const")
            continue;
        if (w == "unsigned") {
            if (!reader.skipSpace(error))
                return false;
            const QByteArray type = reader.word();
            if (type != "char" && type != "short")
                return reader.failHere(error, QStringLiteral("'char' or 'short' was expected"));
            array.words = type == "short";
        } else if (w == "char" || w == "uint8_t") {
            array.words = false;
        } else if (w == "uint16_t") {
            array.words = true;
        } else if (w.isEmpty()) {
            return reader.failHere(error, QStringLiteral("a declaration was expected"));
        } else if (!typed) {
            return Reader::fail(error, reader.line, column,
                                QStringLiteral("'%1' is not a type of pixel data (unsigned char, "
                                               "unsigned short)")
                                    .arg(QString::fromUtf8(w)));
        }
        typed = true;
        break;
    }
    if (!reader.skipSpace(error))
        return false;
    const QByteArray name = reader.word();
    if (name.isEmpty())
        return reader.failHere(error, QStringLiteral("the array's name was expected"));
    array.name = QString::fromUtf8(name);
    const int boundLine = reader.line;
    if (!reader.skipSpace(error))
        return false;
    const int boundColumn = reader.column();
    qint64 first = -1, second = -1;
    if (!readBound(reader, &first, error) || !reader.skipSpace(error))
        return false;
    const bool twoLevels = reader.peek() == '[';
    if (twoLevels && !readBound(reader, &second, error))
        return false;
    // Room for the values the sizes promise, within reason: a wrong size only costs time.
    const qint64 promised = (first > 0 ? first : 0) * (twoLevels ? (second > 0 ? second : 0) : 1) *
                            (array.words ? 2 : 1);
    const std::size_t expected = std::size_t(qMin<qint64>(promised, qint64(1) << 26));
    if (!reader.expect('=', error) || !readInitializer(reader, array, twoLevels, expected, error) ||
        !reader.expect(';', error))
        return false;
    const qint64 rows = twoLevels ? array.rows : array.values;
    const qint64 values = twoLevels ? array.values : -1;
    if ((first >= 0 && first != rows) || (second >= 0 && second != values))
        return Reader::fail(
            error, boundLine, boundColumn,
            QStringLiteral("the array is declared with %1 but holds %2")
                .arg(twoLevels ? QStringLiteral("[%1][%2]")
                                     .arg(first < 0 ? QString() : QString::number(first))
                                     .arg(second < 0 ? QString() : QString::number(second))
                               : QStringLiteral("[%1]").arg(first))
                .arg(twoLevels ? QStringLiteral("%1 rows of %2 values").arg(rows).arg(values)
                               : QStringLiteral("%1 values").arg(rows)));
    parsed->arrays.push_back(std::move(array));
    return true;
}

bool readDirective(Reader& reader, ParsedText* parsed, ParseError* error)
{
    reader.advance(); // '#'
    QByteArray line = reader.restOfLine();
    for (const char* comment : {"/*", "//"}) {
        const int at = line.indexOf(comment);
        if (at >= 0)
            line.truncate(at);
    }
    line = line.simplified();
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() == 3 && parts[0] == "define") {
        bool ok = false;
        const qint64 value = parts[2].toLongLong(&ok, 0);
        if (ok)
            parsed->defines.emplace_back(QString::fromUtf8(parts[1]), value);
    }
    // Other directives (include guards, pragmas) say nothing about the pixels.
    (void)error;
    return true;
}

// Two planes' bits to one picture, per pixel.
template <typename ColourAt> QImage argbPicture(int width, int height, ColourAt colourAt)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = colourAt(x, y);
    }
    return image;
}

// The arrays of a text by name, the first of each name, so that grouping a text of many
// arrays stays linear.
class ArrayIndex
{
  public:
    explicit ArrayIndex(const ParsedText& parsed)
    {
        byName.reserve(int(parsed.arrays.size()));
        for (const ParsedArray& array : parsed.arrays)
            if (!byName.contains(array.name))
                byName.insert(array.name, &array);
    }
    const ParsedArray* find(const QString& name) const { return byName.value(name, nullptr); }

  private:
    QHash<QString, const ParsedArray*> byName;
};

bool endsWith(const QString& name, const char* suffix, QString* base)
{
    const QLatin1String s(suffix);
    if (!name.endsWith(s) || name.size() == s.size())
        return false;
    *base = name.left(name.size() - s.size());
    return true;
}

} // namespace

bool parse_declarations(const QByteArray& text, ParsedText* parsed, ParseError* error,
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
            return reader.failHere(error, QStringLiteral("the text goes on after the brace list"));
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
        return Reader::fail(error, reader.line, reader.column(),
                            QStringLiteral("the text holds no array"));
    return true;
}

qint64 size_constant(const ParsedText& parsed, const QString& name, const QString& suffix)
{
    // An XBM file names its array NAME_bits and its sizes NAME_width and NAME_height.
    QString base;
    const QString names[] = {name, endsWith(name, "_bits", &base) ? base : QString()};
    for (const QString& n : names) {
        if (n.isEmpty())
            continue;
        const QString wanted = n + QLatin1Char('_') + suffix;
        for (const auto& define : parsed.defines)
            if (define.first.compare(wanted, Qt::CaseInsensitive) == 0)
                return define.second;
    }
    return -1;
}

PictureArrays picture_arrays(const ParsedText& parsed)
{
    PictureArrays found;
    const ArrayIndex index(parsed);
    bool named = false;
    QString base;
    for (const ParsedArray& array : parsed.arrays) {
        if (endsWith(array.name, "_mask", &base) || endsWith(array.name, "_light", &base) ||
            endsWith(array.name, "_dark", &base)) {
            if (!named && index.find(base) == nullptr) {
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
    found.mask = index.find(found.name + QStringLiteral("_mask"));
    found.light = index.find(found.name + QStringLiteral("_light"));
    found.dark = index.find(found.name + QStringLiteral("_dark"));
    if (found.light == nullptr || found.dark == nullptr)
        found.light = found.dark = nullptr;
    if (found.picture == nullptr && found.dark == nullptr) {
        // A mask or one gray plane alone is still a one-bit picture: read the first array.
        PictureArrays alone;
        alone.picture = &parsed.arrays.front();
        alone.name = alone.picture->name;
        return alone;
    }
    return found;
}

QImage picture_from_planes(const BitPlane& dark, const BitPlane* light, const BitPlane* mask,
                           MaskPolarity polarity, bool invert)
{
    const int W = dark.width, H = dark.height;
    if (light == nullptr && mask == nullptr) {
        // The plane's bits are already Format_Mono's, with index 1 dark.
        QImage image(W, H, QImage::Format_Mono);
        const QRgb set = invert ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        const QRgb clear = invert ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        image.setColorTable({clear, set});
        for (int y = 0; y < H; ++y)
            std::memcpy(image.scanLine(y), dark.row(y), std::size_t(dark.stride));
        return image;
    }
    const bool transparentBit = polarity == MaskPolarity::And;
    return argbPicture(W, H, [&](int x, int y) {
        if (mask != nullptr && mask->bit(x, y) == transparentBit)
            return qRgba(255, 255, 255, 0);
        const bool d = dark.bit(x, y) != invert;
        if (light == nullptr)
            return d ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        return gray_colour(gray_shade(light->bit(x, y) != invert, d));
    });
}

QVector<QImage> decode_pictures(const ParsedText& parsed, const DecodeSettings& settings,
                                QString* problem)
{
    const PictureArrays arrays = picture_arrays(parsed);
    const ParsedArray* main = arrays.picture ? arrays.picture : arrays.dark;
    if (main == nullptr) {
        *problem = QStringLiteral("The text holds no picture (an array NAME, or NAME_light and "
                                  "NAME_dark).");
        return {};
    }
    const qint64 width = settings.width > 0
                             ? settings.width
                             : size_constant(parsed, arrays.name, QStringLiteral("width"));
    const qint64 height = settings.height > 0
                              ? settings.height
                              : size_constant(parsed, arrays.name, QStringLiteral("height"));
    // Each size is checked before the product, which a constant near 2^63 would overflow.
    if (width <= 0 || height <= 0 || width > largest_picture || height > largest_picture ||
        width * height > largest_picture) {
        *problem = width <= 0 || height <= 0
                       ? QStringLiteral("The picture's size is not known: give it as WxH.")
                       : QStringLiteral("The picture's size is too large.");
        return {};
    }
    const Layout layout =
        settings.layoutGiven ? settings.layout : (main->words ? Layout::Ml16 : Layout::Ml);
    const qint64 needed = layout_size(layout, int(width), int(height));
    const ParsedArray* all[] = {main, arrays.light, arrays.mask};
    for (const ParsedArray* array : all) {
        if (array == nullptr)
            continue;
        if (array->rowBytes() != needed || array->rowCount() != main->rowCount()) {
            *problem = QStringLiteral("%1 holds %2 bytes a picture, but a %3 x %4 picture in the "
                                      "%5 layout takes %6.")
                           .arg(array->name.isEmpty() ? QStringLiteral("The list") : array->name)
                           .arg(array->rowBytes())
                           .arg(width)
                           .arg(height)
                           .arg(layout_name(layout))
                           .arg(needed);
            return {};
        }
    }
    QVector<QImage> frames;
    for (int i = 0; i < main->rowCount(); ++i) {
        BitPlane dark, light, mask;
        unpack_plane(main->row(i), needed, int(width), int(height), layout, &dark);
        if (arrays.light)
            unpack_plane(arrays.light->row(i), needed, int(width), int(height), layout, &light);
        if (arrays.mask)
            unpack_plane(arrays.mask->row(i), needed, int(width), int(height), layout, &mask);
        frames.append(picture_from_planes(dark, arrays.light ? &light : nullptr,
                                          arrays.mask ? &mask : nullptr, settings.polarity,
                                          settings.invert));
    }
    return frames;
}
