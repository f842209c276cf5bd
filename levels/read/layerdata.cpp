/*
 * Turns the text of a tile layer into one 32-bit id per map cell and refuses text that does not
 * match the cell count. decode_layer_data picks the way by encoding: CSV goes straight to a parser
 * that tracks its line, while base64 is decoded, decompressed where needed into a buffer of cells
 * x 4 bytes, and joined into ids. Both decompressors keep the rule that success means the buffer
 * is filled to its last byte. csv_line_of_cell maps a cell number back to its line in the same CSV
 * text.
 */
#include "layerdata.h"

#include <QByteArray>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

namespace {

// Takes one id per pass: count check, digits, space, then the end or a comma. Ids are stored as
// read, with any flag bits still in them. On failure gids may hold the ids taken so far.
bool decodeCsv(const QString& text, qint64 cells, std::vector<quint32>* gids, QString* message,
               int* line)
{
    gids->clear();
    gids->reserve(size_t(cells));
    int currentLine = 0;
    const QChar* at = text.constData();
    const QChar* const end = at + text.size();
    // Whitespace around the whole text and around each id is allowed, as Tiled writes it.
    auto skipSpace = [&]() {
        while (at != end && at->isSpace()) {
            if (*at == QLatin1Char('\n'))
                ++currentLine;
            ++at;
        }
    };
    skipSpace();
    if (at == end) {
        *message = QStringLiteral("the CSV layer data is empty");
        *line = 0;
        return false;
    }
    while (true) {
        // Checked before the id is parsed, so gids never outgrows its reserved size. A comma after
        // the last cell ends here too: "1,2," for 2 cells is reported as too many ids, not as an
        // empty one.
        if (qint64(gids->size()) == cells) {
            *message = QStringLiteral("the CSV layer data holds more than the %1 cells of the map")
                           .arg(cells);
            *line = currentLine;
            return false;
        }
        quint64 value = 0;
        const QChar* digits = at;
        while (at != end && at->unicode() >= '0' && at->unicode() <= '9') {
            value = value * 10 + (at->unicode() - '0');
            // Stopping at the first value over 32 bits keeps the 64-bit sum from wrapping, however
            // many digits follow. 4294967296 stops at its last digit.
            if (value > 0xffffffffu)
                break;
            ++at;
        }
        // No digit was taken at a sign, a letter, a second comma or the end of the text. The token
        // shown is cut at 12 characters and at the next comma, so "1,,2" leaves it empty and gets
        // the message for an empty id.
        if (at == digits || value > 0xffffffffu) {
            const QString token = QString(digits, int(std::min<qint64>(end - digits, 12)))
                                      .section(QLatin1Char(','), 0, 0)
                                      .trimmed();
            *message = token.isEmpty() ? QStringLiteral("the CSV layer data has an empty id")
                                       : QStringLiteral("the CSV layer data has '%1' where a "
                                                        "tile id belongs")
                                             .arg(token);
            *line = currentLine;
            return false;
        }
        gids->push_back(quint32(value));
        skipSpace();
        if (at == end)
            break;
        if (*at != QLatin1Char(',')) {
            *message = QStringLiteral("the CSV layer data has '%1' where a comma belongs")
                           .arg(QString(*at));
            *line = currentLine;
            return false;
        }
        ++at;
        skipSpace();
    }
    // The loop has refused any surplus, so only a shortfall gets here, such as "1,2" for 3 cells.
    // No single line is at fault, and the first is reported.
    if (qint64(gids->size()) != cells) {
        *message = QStringLiteral("the CSV layer data holds %1 ids for the %2 cells of the map")
                       .arg(gids->size())
                       .arg(cells);
        *line = 0;
        return false;
    }
    return true;
}

// Inflates zlib (windowBits 15) or gzip (15 + 16) data into exactly out->size() bytes.
// With zlib's streaming inflate, not libdeflate: only it tells a stream cut short (every byte
// taken, no end reached) from a corrupt one, and the messages say which.
bool inflateExactly(const QByteArray& in, int windowBits, QByteArray* out, QString* message)
{
    // The zeroed fields include the allocator pointers, which inflateInit2 reads; null makes zlib
    // use its own allocator.
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) {
        *message = QStringLiteral("the decompressor cannot start");
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    stream.avail_in = uInt(in.size());
    stream.next_out = reinterpret_cast<Bytef*>(out->data());
    stream.avail_out = uInt(out->size());
    // Z_FINISH asks for the whole stream in one call. Z_BUF_ERROR then means that the output is
    // full or that the input ran out, and avail_out tells which.
    int result = inflate(&stream, Z_FINISH);
    if (result == Z_BUF_ERROR && stream.avail_out == 0) {
        // The output is full: the stream must end here, with no byte more to give.
        unsigned char extra;
        // One byte of spare room lets zlib go on to the end of the stream. If the byte is written,
        // there is too much data; if it stays free, the input ran out. A stream that ends just
        // after writing it has a total_out one too high and fails the size check below.
        stream.next_out = &extra;
        stream.avail_out = 1;
        result = inflate(&stream, Z_FINISH);
        if (result != Z_STREAM_END) {
            inflateEnd(&stream);
            *message = result == Z_OK || result == Z_BUF_ERROR
                           ? (stream.avail_out == 0
                                  ? QStringLiteral("the compressed layer data holds more than "
                                                   "the cells of the map")
                                  : QStringLiteral("the compressed layer data is truncated"))
                           : QStringLiteral("the compressed layer data is corrupt");
            return false;
        }
    }
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    if (result == Z_STREAM_END) {
        if (produced != uLong(out->size())) {
            *message = QStringLiteral("the compressed layer data holds %1 bytes for the %2 of "
                                      "the map's cells")
                           .arg(produced)
                           .arg(out->size());
            return false;
        }
        return true;
    }
    if (result == Z_BUF_ERROR)
        *message = QStringLiteral("the compressed layer data is truncated");
    else
        *message = QStringLiteral("the compressed layer data is corrupt");
    return false;
}

// Decompresses a zstd frame (as Tiled writes it) into exactly out->size() bytes.
bool unzstdExactly(const QByteArray& in, QByteArray* out, QString* message)
{
    // The result is a byte count or an error code in the same size_t, so it must pass ZSTD_isError
    // before it is used as a size.
    const size_t produced =
        ZSTD_decompress(out->data(), size_t(out->size()), in.constData(), size_t(in.size()));
    if (ZSTD_isError(produced)) {
        switch (ZSTD_getErrorCode(produced)) {
        case ZSTD_error_dstSize_tooSmall:
            *message =
                QStringLiteral("the compressed layer data holds more than the cells of the map");
            break;
        case ZSTD_error_srcSize_wrong:
            *message = QStringLiteral("the compressed layer data is truncated");
            break;
        default:
            *message = QStringLiteral("the compressed layer data is corrupt (%1)")
                           .arg(QLatin1String(ZSTD_getErrorName(produced)));
            break;
        }
        return false;
    }
    // A frame that is too short decompresses without an error, so the sizes are compared here: for
    // 3 cells, 8 bytes are refused where 12 are needed.
    if (produced != size_t(out->size())) {
        *message = QStringLiteral("the compressed layer data holds %1 bytes for the %2 of the "
                                  "map's cells")
                       .arg(produced)
                       .arg(out->size());
        return false;
    }
    return true;
}

} // namespace

bool decode_layer_data(const QString& text, const QString& encoding, const QString& compression,
                       qint64 cells, std::vector<quint32>* gids, QString* message, int* line)
{
    *line = -1;
    if (encoding == QLatin1String("csv")) {
        if (!compression.isEmpty()) {
            *message = QStringLiteral("compressed CSV layer data is not a Tiled format");
            return false;
        }
        return decodeCsv(text, cells, gids, message, line);
    }
    if (encoding != QLatin1String("base64")) {
        *message = encoding.isEmpty()
                       ? QStringLiteral("layer data as XML tile elements is not supported; "
                                        "save the map with CSV or Base64 layer format")
                       : QStringLiteral("the layer encoding '%1' is not supported").arg(encoding);
        return false;
    }
    // 0 means that zlib is not used, which is uncompressed data unless zstd is set. Adding 16 to
    // the window bits makes zlib expect a gzip wrapper.
    int windowBits = 0;
    const bool zstd = compression == QLatin1String("zstd");
    if (compression == QLatin1String("zlib"))
        windowBits = 15;
    else if (compression == QLatin1String("gzip"))
        windowBits = 15 + 16;
    else if (!compression.isEmpty() && !zstd) {
        *message = QStringLiteral("%1-compressed layers are not supported; save the map with "
                                  "zstd, zlib, gzip or no compression")
                       .arg(compression);
        return false;
    }

    // The line breaks and indentation around the data have to go first, because
    // AbortOnBase64DecodingErrors rejects characters outside the base64 alphabet.
    QByteArray encoded = text.toLatin1();
    encoded.replace(' ', QByteArray())
        .replace('\n', QByteArray())
        .replace('\r', QByteArray())
        .replace('\t', QByteArray());
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        *message = QStringLiteral("the layer data is not valid base64");
        return false;
    }

    QByteArray bytes;
    if (zstd) {
        // Can stay uninitialized because unzstdExactly succeeds only when it has written every
        // byte.
        bytes = QByteArray(int(cells * 4), Qt::Uninitialized);
        if (!unzstdExactly(decoded.decoded, &bytes, message))
            return false;
    } else if (windowBits == 0) {
        bytes = decoded.decoded;
    } else {
        bytes = QByteArray(int(cells * 4), Qt::Uninitialized);
        if (!inflateExactly(decoded.decoded, windowBits, &bytes, message))
            return false;
    }
    // The decompressors have already ensured this size. For uncompressed data this is the only
    // check that keeps the loop below within bytes.
    if (qint64(bytes.size()) != cells * 4) {
        *message = QStringLiteral("the layer data holds %1 bytes for the %2 of the map's cells")
                       .arg(bytes.size())
                       .arg(cells * 4);
        return false;
    }
    gids->resize(size_t(cells));
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(bytes.constData());
    // Joining the bytes by hand gives the same ids on any host byte order: 01 00 00 80 becomes
    // 0x80000001. The casts come before the shifts, since a high byte of 0x80 or more shifted as
    // int would reach the sign bit.
    for (qint64 i = 0; i < cells; ++i, raw += 4)
        (*gids)[size_t(i)] =
            quint32(raw[0]) | quint32(raw[1]) << 8 | quint32(raw[2]) << 16 | quint32(raw[3]) << 24;
    return true;
}

int csv_line_of_cell(const QString& text, qint64 cell)
{
    int line = 0;
    qint64 commas = 0;
    bool inId = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            ++line;
        else if (c == QLatin1Char(','))
            ++commas;
        else if (!c.isSpace() && commas == cell)
            inId = true;
        if (inId)
            return line;
    }
    return line;
}
