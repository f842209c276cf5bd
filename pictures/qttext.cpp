/*
 * Gives the C text made by core as QString or QByteArray. Where a declaration may be large and its
 * name is ASCII, collected streams the pieces into one QString reserved from an upper bound.
 * Otherwise core builds the whole std::string, which is then converted by ascii, string or bytes.
 * The name decides the way, because the stream is read as Latin-1, which would spoil a UTF-8 name.
 */
#include "qttext.h"

#include "encoding.h"

namespace {

// The initialisers and messages are ASCII only: Latin-1 is the quicker way in, about
// twice as fast as UTF-8 on a page's megabytes of text.
QString ascii(const std::string& text)
{
    return QString::fromLatin1(text.data(), int(text.size()));
}

bool isAscii(const QString& text)
{
    // Testing single UTF-16 units is enough, since both halves of a surrogate pair are far above
    // 0x80. An empty name counts as ASCII.
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// A declaration is ASCII apart from its name, which comes back in UTF-8.
QString string(const std::string& text, const QString& name)
{
    // The test is on the name, not on the much longer text. Read as Latin-1, the two UTF-8 bytes
    // of "é" would become two characters.
    return isAscii(name) ? ascii(text) : QString::fromUtf8(text.data(), int(text.size()));
}

// The text that write hands on in pieces, gathered into a string of room characters made
// once: the window's large texts are never held as bytes beside the string, whose fresh
// pages cost more than the writing (twice the page's time on a 4096 x 4096 picture).
// Empty when room is over the largest text or the writing fails.
template <typename Write> QString collected(std::int64_t room, Write write)
{
    // The comparison is made in 64 bits, before room is narrowed to int for reserve.
    if (room > core::largest_text)
        return QString();
    QString text;
    text.reserve(int(room));
    // The sink accepts every piece, so a false result comes from the writer itself.
    const bool written = write([&](const char* data, std::size_t size) {
        text.append(QLatin1String(data, int(size)));
        return true;
    });
    // A writer that fails may have appended a part already, so the text is dropped rather than
    // returned cut short.
    return written ? text : QString();
}

QByteArray bytes(const std::string& text)
{
    // The copy is made by length and owns its data, so it outlives text, which is a temporary in
    // the callers below.
    return QByteArray(text.data(), int(text.size()));
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

QString generate(const unsigned char* data, int size, int spaces, int wrap)
{
    // The reservation depends on size alone, so one bound serves every choice of spaces and wrap.
    return collected(textcore::initializerBound(size), [&](const TextSink& write) {
        return write_initializer(data, size, spaces != 0, wrap != 0, write);
    });
}

QString image_declaration(const Image& image, int spaces, int wrap, const QString& name)
{
    // A name beyond ASCII cannot go through collected, which takes each piece as Latin-1, so the
    // whole text is built first and read as UTF-8.
    if (!isAscii(name))
        return string(core::image_declaration(image, spaces, wrap, utf8(name)), name);
    const std::string n = utf8(name);
    // The bound is the name, 32 characters for the text around it, and the initialiser's own
    // bound: a name of 5 characters adds 37. A bound that fell short would cost a reallocation,
    // not text.
    return collected(std::int64_t(n.size()) + 32 + textcore::initializerBound(image.size),
                     [&](const TextSink& write) {
                         return core::write_image_declaration(image, spaces, wrap, n, write);
                     });
}

QString set_declaration(const Set& set, const QString& name)
{
    if (!isAscii(name))
        return string(core::set_declaration(set, utf8(name)), name);
    const std::string n = utf8(name);
    // Each element adds its initialiser's bound and 3 characters more. With the name "set" and 10
    // elements of bound b the room is 3 + 48 + 10 * (b + 3). The count is widened to 64 bits
    // first, so that the product does not overflow int.
    return collected(
        std::int64_t(n.size()) + 48 +
            std::int64_t(set.count) * (1 + textcore::initializerBound(set.size) + 2),
        [&](const TextSink& write) { return core::write_set_declaration(set, n, write); });
}

QString map_declaration(const Map& map, const QString& name)
{
    // The map's bounds are its count, which its cells fill but for a damaged record.
    if (!isAscii(name) || std::int64_t(map.width) * map.height != map.count)
        return string(core::map_declaration(map, utf8(name)), name);
    // A 16 x 8 map gets here when its count is 128; with a count of 100 it has gone to
    // core::map_declaration above. The product is taken in 64 bits, so that two large sides do not
    // overflow int before the comparison.
    const std::string n = utf8(name);
    return collected(std::int64_t(n.size()) + 32 + textcore::initializerBound(map.count),
                     [&](const TextSink& write) {
                         return write_byte_declaration(map.data, map.count, true, false, n.data(),
                                                       n.size(), write);
                     });
}

QByteArray image_declaration_bytes(const Image& image, int spaces, int wrap, const QString& name)
{
    // Core's text already has its name in UTF-8, so the byte versions copy it without decoding and
    // need no test of the name.
    return bytes(core::image_declaration(image, spaces, wrap, utf8(name)));
}

QByteArray set_declaration_bytes(const Set& set, const QString& name)
{
    return bytes(core::set_declaration(set, utf8(name)));
}

QByteArray map_declaration_bytes(const Map& map, const QString& name)
{
    return bytes(core::map_declaration(map, utf8(name)));
}

bool write_image_declaration(const Image& image, int spaces, int wrap, const QString& name,
                             const TextSink& write)
{
    // The pieces go straight to the caller's sink; no text is gathered here, and the result is
    // core's.
    return core::write_image_declaration(image, spaces, wrap, utf8(name), write);
}

QString initializer(const unsigned char* data, int size, const ArrayFormat& format)
{
    return ascii(core::initializer(data, size, format));
}

QString array_declaration(const unsigned char* data, int size, const QString& name,
                          const ArrayFormat& format)
{
    // The name is used twice: in UTF-8 for core to write, and as the QString that decides how the
    // finished text is decoded.
    return string(core::array_declaration(data, size, utf8(name), format), name);
}

QByteArray array_declaration_bytes(const unsigned char* data, int size, const QString& name,
                                   const ArrayFormat& format)
{
    return bytes(core::array_declaration(data, size, utf8(name), format));
}

QString rows_declaration(const unsigned char* const* rows, int count, int size, const QString& name,
                         const ArrayFormat& format)
{
    return string(core::rows_declaration(rows, count, size, utf8(name), format), name);
}

QByteArray rows_declaration_bytes(const unsigned char* const* rows, int count, int size,
                                  const QString& name, const ArrayFormat& format)
{
    return bytes(core::rows_declaration(rows, count, size, utf8(name), format));
}

QByteArray xbm_file_bytes(const unsigned char* data, int size, int width, int height,
                          const QString& name)
{
    return bytes(core::xbm_file(data, size, width, height, utf8(name)));
}

QByteArray index_declaration_bytes(const int* indices, int count, const QString& name,
                                   const IndexFormat& format)
{
    return bytes(core::index_declaration(indices, count, utf8(name), format));
}

QString index_wrap_warning(int elements, const IndexFormat& format)
{
    return ascii(core::index_wrap_warning(elements, format));
}

QString encoding_message(Kind kind, int code)
{
    // The messages carry no name from the caller, so they take the quicker Latin-1 way without a
    // test.
    return ascii(core::encoding_message(kind, code));
}

QString loading_message(LoadOutcome outcome)
{
    return ascii(core::loading_message(outcome));
}

QString too_large_message()
{
    return ascii(core::too_large_message());
}

QString alloc_failure_message()
{
    return ascii(core::alloc_failure_message());
}

QString element_size_message()
{
    return ascii(core::element_size_message());
}

QString layout_name(Layout layout)
{
    return QString::fromLatin1(core::layout_name(layout));
}

bool layout_from_name(const QString& name, Layout* layout)
{
    // This function sets nothing in layout itself, so test the result before using it.
    return core::layout_from_name(name.toStdString(), layout);
}
