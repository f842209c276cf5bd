#include "generating.h"

#include "encoding.h"
#include "textcore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

using namespace textcore;

// Longest text made here: a QString of it must still fit. Longer texts are refused
// rather than overflowing.
constexpr std::int64_t maximumText = (INT32_MAX / 2) - 64;

// The text types written: a QString of QChar or a QByteArray of char (ASCII, the name
// in UTF-8).
template <typename Text> struct Writing;
template <> struct Writing<QString>
{
    using Char = QChar;
    static QString from(const QString& text) { return text; }
};
template <> struct Writing<QByteArray>
{
    using Char = char;
    static QByteArray from(const QString& text) { return text.toUtf8(); }
};

// A text of room characters to write into, or an empty one when room is too much.
template <typename Text> Text reserve(std::int64_t room)
{
    if (room > maximumText)
        return Text();
    return Text(int(room + slack), Qt::Uninitialized);
}

template <typename Text, typename Char> void finish(Text& text, const Char* end)
{
    text.truncate(int(end - text.constData()));
}

// The declaration's start up to its initialiser. The name is joined on, not filled in by
// arg(), so that a "%1" inside it stays as it is.
template <typename Text> Text head(const QString& name, const QString& bounds)
{
    return Writing<Text>::from(QLatin1String(byte_array_type) + name + bounds);
}

template <typename Text>
Text imageDeclaration(const Image& image, int spaces, int wrap, const QString& name)
{
    if (image.data == nullptr || image.size < 1)
        return Text();
    const Text start = head<Text>(name, QStringLiteral("[%1] = ").arg(image.size));
    Text text = reserve<Text>(start.size() + initializerBound(image.size) + 2);
    if (text.isEmpty())
        return text;
    auto* out = put(text.data(), start);
    out = writeInitializer(out, image.data, image.size, spaces != 0, wrap != 0);
    finish(text, put(out, ";\n", 2));
    return text;
}

template <typename Text> Text setDeclaration(const Set& set, const QString& name)
{
    if (set.elements == nullptr || set.count < 1 || set.size < 1)
        return Text();
    const Text start =
        head<Text>(name, QStringLiteral("[%1][%2] = {\n").arg(set.count).arg(set.size));
    Text text = reserve<Text>(start.size() +
                              std::int64_t(set.count) * (1 + initializerBound(set.size) + 2) + 3);
    if (text.isEmpty())
        return text;
    auto* out = put(text.data(), start);
    for (int i = 0; i < set.count; ++i) {
        *out++ = typename Writing<Text>::Char('\t');
        out = writeInitializer(out, set.elements[i], set.size, true, false);
        out = put(out, ",\n", 2);
    }
    finish(text, put(out, "};\n", 3));
    return text;
}

template <typename Text> Text mapDeclaration(const Map& map, const QString& name)
{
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
    if (format.words)
        return writeValues(out, Words{data, format.hex}, size / 2, format.spaces, format.wrap);
    if (format.hex)
        return writeValues(out, HexBytes{data}, size, format.spaces, format.wrap);
    return writeValues(out, DecimalBytes{data}, size, format.spaces, format.wrap);
}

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

QString typeName(const ArrayFormat& format)
{
    return format.words ? QStringLiteral("static const unsigned short ")
                        : QString(QLatin1String(byte_array_type));
}

// The start text, the initialiser and ";\n".
template <typename Text>
Text arrayText(const QString& start, const unsigned char* data, int size, const ArrayFormat& format)
{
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
    return arrayText<Text>(typeName(format) + name + QStringLiteral("[%1] = ").arg(values), data,
                           size, format);
}

template <typename Text>
Text rowsDeclaration(const unsigned char* const* rows, int count, int size, const QString& name,
                     const ArrayFormat& format)
{
    if (rows == nullptr || count < 1 || !writable(size, format))
        return Text();
    for (int i = 0; i < count; ++i)
        if (rows[i] == nullptr)
            return Text();
    const int values = format.words ? size / 2 : size;
    const Text start = Writing<Text>::from(typeName(format) + name +
                                           QStringLiteral("[%1][%2] = {\n").arg(count).arg(values));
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
    const QByteArray text = name.toUtf8();
    return write_byte_declaration(image.data, image.size, spaces != 0, wrap != 0, text.constData(),
                                  std::size_t(text.size()), write);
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
    ArrayFormat format;
    format.hex = true;
    format.wrap = true;
    // XBM readers want the array neither const nor sized.
    QByteArray array = arrayText<QByteArray>(QStringLiteral("static unsigned char ") + name +
                                                 QStringLiteral("_bits[] = "),
                                             data, size, format);
    if (array.isEmpty())
        return array;
    // ImageMagick reads the values only from the line after the opening brace, as X11's
    // own bitmap files have them.
    const int brace = array.indexOf("= { ");
    array.replace(brace, 4, "= {\n");
    const QByteArray n = name.toUtf8();
    return "#define " + n + "_width " + QByteArray::number(width) + "\n#define " + n + "_height " +
           QByteArray::number(height) + "\n" + array;
}
