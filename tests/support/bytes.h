#ifndef TESTS_BYTES_H
#define TESTS_BYTES_H

// Bytes for the tests: arrays written value by value, fixture files, and PNG files put
// together chunk by chunk or written by Qt.

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <libdeflate.h>

#include <initializer_list>

// The bytes of the values, in order.
inline QByteArray bytesFrom(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values)
        bytes.append(char(value));
    return bytes;
}

// Writes a fixture file, making its folder; a fixture that cannot be written ends the test
// program.
inline void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The CRC-32 of a PNG chunk (type and body), as the format defines it.
inline quint32 crc32(const QByteArray& bytes)
{
    return quint32(libdeflate_crc32(0, bytes.constData(), std::size_t(bytes.size())));
}

inline void appendBe32(QByteArray& out, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char(v >> shift));
}

// A whole PNG chunk: length, type, body and CRC.
inline QByteArray chunk(const char* type, const QByteArray& body)
{
    QByteArray out;
    appendBe32(out, quint32(body.size()));
    const QByteArray typed = QByteArray(type, 4) + body;
    out += typed;
    appendBe32(out, crc32(typed));
    return out;
}

// The picture as Qt writes it to a PNG file.
inline QByteArray qtPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

#endif // TESTS_BYTES_H
