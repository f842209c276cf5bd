#ifndef TILEDLAYERS_H
#define TILEDLAYERS_H

// Tile layers in the encodings Tiled reads besides CSV, made by the tests themselves:
// Tiled's command line keeps a map's layer format and cannot choose one, so a test
// re-encodes a map's layers and then has Tiled save it.
#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

#include <zlib.h>
#include <zstd.h>

inline QByteArray littleEndian(const std::vector<quint32>& gids)
{
    QByteArray bytes;
    for (quint32 gid : gids) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char((gid >> shift) & 0xff);
    }
    return bytes;
}

// The bytes as a zlib stream, or a gzip one.
inline QByteArray deflated(const QByteArray& raw, bool gzip)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8,
                 Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(raw.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
    stream.avail_in = uInt(raw.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// The bytes as one zstd frame.
inline QByteArray zstdCompressed(const QByteArray& raw)
{
    QByteArray out(int(ZSTD_compressBound(size_t(raw.size()))), '\0');
    const size_t size =
        ZSTD_compress(out.data(), size_t(out.size()), raw.constData(), size_t(raw.size()), 19);
    out.resize(ZSTD_isError(size) ? 0 : int(size));
    return out;
}

// The text of a base64 layer ("zstd", "zlib", "gzip" or "" for none), as Tiled lays it out.
inline QByteArray base64Layer(const std::vector<quint32>& gids, const QString& compression)
{
    QByteArray raw = littleEndian(gids);
    if (compression == QLatin1String("zstd"))
        raw = zstdCompressed(raw);
    else if (!compression.isEmpty())
        raw = deflated(raw, compression == QLatin1String("gzip"));
    return "\n   " + raw.toBase64() + "\n  ";
}

// A TMX with every CSV layer written as base64, compressed as asked; empty when it has none.
inline QByteArray base64Layers(const QByteArray& tmx, const QString& compression)
{
    const QRegularExpression csv(QStringLiteral("<data encoding=\"csv\">([^<]*)</data>"));
    QString text = QString::fromUtf8(tmx);
    QString attributes = QStringLiteral("encoding=\"base64\"");
    if (!compression.isEmpty())
        attributes += QStringLiteral(" compression=\"%1\"").arg(compression);
    bool any = false;
    for (QRegularExpressionMatch match = csv.match(text); match.hasMatch();
         match = csv.match(text)) {
        std::vector<quint32> gids;
        for (const QString& token : match.captured(1).split(QLatin1Char(','))) {
            if (!token.trimmed().isEmpty())
                gids.push_back(token.trimmed().toUInt());
        }
        text.replace(match.capturedStart(), match.capturedLength(),
                     QStringLiteral("<data %1>%2</data>")
                         .arg(attributes, QString::fromLatin1(base64Layer(gids, compression))));
        any = true;
    }
    return any ? text.toUtf8() : QByteArray();
}

#endif // TILEDLAYERS_H
