#ifndef QTDECLARATIONS_H
#define QTDECLARATIONS_H

#include "declarations.h"
#include "planeimages.h"
#include "qttext.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>

#include <utility>
#include <vector>

// Qt faces of the reader of declarations (declarations.h): the same reading, with names
// and messages as QString and the decoded frames as QImages (planeimages.h).

// One array of the text.
struct ParsedArray
{
    QString name;       // empty for a plain brace list
    bool words = false; // declared unsigned short (or uint16_t)
    int rows = 0;       // first size of a two-dimensional array, else 0
    int values = 0;     // values in each row (of the whole array when one-dimensional)
    std::vector<unsigned char> bytes; // every value in order, a word as two bytes, high first

    // Bytes of one row (frame, element); the whole array when one-dimensional.
    int rowBytes() const { return values * (words ? 2 : 1); }
    int rowCount() const { return rows > 0 ? rows : 1; }
    const unsigned char* row(int i) const { return bytes.data() + std::size_t(i) * rowBytes(); }
};

struct ParsedText
{
    std::vector<ParsedArray> arrays;
    std::vector<std::pair<QString, qint64>> defines; // "#define NAME NUMBER", in order
};

struct ParseError
{
    int line = 0;
    int column = 0;
    QString message;
};

// core::parse_declarations on the text's bytes.
bool parse_declarations(const QByteArray& text, ParsedText* parsed, ParseError* error,
                        bool plainWords = false);

// core::size_constant on the text's defines.
qint64 size_constant(const ParsedText& parsed, const QString& name, const QString& suffix);

// core::picture_arrays, as pointers into the text. Null where absent.
struct PictureArrays
{
    const ParsedArray* picture = nullptr;
    const ParsedArray* mask = nullptr;
    const ParsedArray* light = nullptr;
    const ParsedArray* dark = nullptr;
    QString name; // NAME, without the suffixes
};
PictureArrays picture_arrays(const ParsedText& parsed);

// core::decode_pictures, each frame made a picture by picture_from_planes. The arrays' bytes are
// copied once for the reading.
QVector<QImage> decode_pictures(const ParsedText& parsed, const DecodeSettings& settings,
                                QString* problem);

#endif // QTDECLARATIONS_H
