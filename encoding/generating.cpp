#include "generating.h"

#include "encoding.h"

#include <cstdint>
#include <cstring>

namespace {

// The decimal text of every byte value followed by a comma, as four UTF-16 units that
// are copied in one go; the value itself is length - 1 units long.
struct Digits
{
    QChar text[256][4];
    int length[256];

    Digits()
    {
        for (int value = 0; value < 256; ++value) {
            int n = 0;
            if (value >= 100)
                text[value][n++] = QLatin1Char(char('0' + value / 100));
            if (value >= 10)
                text[value][n++] = QLatin1Char(char('0' + value / 10 % 10));
            text[value][n++] = QLatin1Char(char('0' + value % 10));
            text[value][n++] = QLatin1Char(',');
            length[value] = n;
            while (n < 4)
                text[value][n++] = QLatin1Char(' ');
        }
    }
};

const Digits digits;

// Longest text of one initialiser of n values: "{ ", three digits, a comma and one
// separator per value, " }".
std::int64_t initializerBound(std::int64_t n)
{
    return 4 + 5 * n;
}

// Room for the four-unit stores past the end of the text.
constexpr std::int64_t slack = 4;

// Longest string a QString can hold here; longer texts are refused rather than overflowing.
constexpr std::int64_t maximumText = (INT32_MAX / 2) - 64;

inline QChar* put(QChar* out, const char* text, int n)
{
    for (int i = 0; i < n; ++i)
        *out++ = QLatin1Char(text[i]);
    return out;
}

// Writes the value and its comma. Always stores four units, so the buffer keeps three
// units of slack after the last value's place.
inline QChar* putValueComma(QChar* out, unsigned char value)
{
    std::memcpy(out, digits.text[value], sizeof digits.text[value]);
    return out + digits.length[value];
}

inline QChar* putValue(QChar* out, unsigned char value)
{
    std::memcpy(out, digits.text[value], sizeof digits.text[value]);
    return out + digits.length[value] - 1;
}

// Writes the initialiser of size (at least 1) bytes at out and returns its end. A line
// feed replaces the blank once the line, counted from "{ ", holds 75 characters or more.
QChar* writeInitializer(QChar* out, const unsigned char* data, int size, bool spaces, bool wrap)
{
    out = put(out, "{ ", 2);
    int line = 2;
    for (int i = 0; i < size - 1; ++i) {
        out = putValueComma(out, data[i]);
        line += digits.length[data[i]];
        if (wrap && line >= 75) {
            *out++ = QLatin1Char('\n');
            line = 0;
        } else if (spaces) {
            *out++ = QLatin1Char(' ');
            ++line;
        }
    }
    out = putValue(out, data[size - 1]);
    return put(out, " }", 2);
}

// A string of room characters to write into; shrunk to what was written by finish().
QString reserve(std::int64_t room)
{
    return QString(int(room + slack), Qt::Uninitialized);
}

void finish(QString& text, const QChar* end)
{
    text.truncate(int(end - text.constData()));
}

} // namespace

QString generate(const unsigned char* data, int size, int spaces, int wrap)
{
    if (data == nullptr || size < 1 || initializerBound(size) > maximumText)
        return QString();
    QString text = reserve(initializerBound(size));
    QChar* end = writeInitializer(text.data(), data, size, spaces != 0, wrap != 0);
    finish(text, end);
    return text;
}

QString image_declaration(const Image& image, int spaces, int wrap, const QString& name)
{
    if (image.data == nullptr || image.size < 1)
        return QString();
    // The multi-argument arg() keeps a "%1" inside the name from being filled in.
    const QString head = QStringLiteral("static const unsigned char %1[%2] = ")
                             .arg(name, QString::number(image.size));
    const std::int64_t room = head.size() + initializerBound(image.size) + 2;
    if (room > maximumText)
        return QString();
    QString text = reserve(room);
    QChar* out = text.data();
    for (QChar c : head)
        *out++ = c;
    out = writeInitializer(out, image.data, image.size, spaces != 0, wrap != 0);
    out = put(out, ";\n", 2);
    finish(text, out);
    return text;
}

QString set_declaration(const Set& set, const QString& name)
{
    if (set.elements == nullptr || set.count < 1 || set.size < 1)
        return QString();
    // The multi-argument arg() keeps a "%1" inside the name from being filled in.
    const QString head = QStringLiteral("static const unsigned char %1[%2][%3] = {\n")
                             .arg(name, QString::number(set.count), QString::number(set.size));
    const std::int64_t room =
        head.size() + std::int64_t(set.count) * (1 + initializerBound(set.size) + 2) + 3;
    if (room > maximumText)
        return QString();
    QString text = reserve(room);
    QChar* out = text.data();
    for (QChar c : head)
        *out++ = c;
    for (int i = 0; i < set.count; ++i) {
        *out++ = QLatin1Char('\t');
        out = writeInitializer(out, set.elements[i], set.size, true, false);
        out = put(out, ",\n", 2);
    }
    out = put(out, "};\n", 3);
    finish(text, out);
    return text;
}

QString map_declaration(const Map& map, const QString& name)
{
    const std::int64_t n = std::int64_t(map.width) * map.height;
    if (map.data == nullptr || n < 1 || n > map.count)
        return QString();
    // The multi-argument arg() keeps a "%1" inside the name from being filled in.
    const QString head = QStringLiteral("static const unsigned char %1[%2] = ")
                             .arg(name, QString::number(map.count));
    const std::int64_t room = head.size() + initializerBound(n) + 2;
    if (room > maximumText)
        return QString();
    QString text = reserve(room);
    QChar* out = text.data();
    for (QChar c : head)
        *out++ = c;
    out = writeInitializer(out, map.data, int(n), true, false);
    out = put(out, ";\n", 2);
    finish(text, out);
    return text;
}
