#ifndef CONVERTER_H
#define CONVERTER_H

#include "encoding.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QVector>

// Turns loaded pictures into the declaration text that the window puts on the clipboard
// for the same picture and settings. Reading and writing files is left to the caller.
class Converter
{
  public:
    enum Kind
    {
        ImageKind,
        SetKind,
        MapKind
    };

    struct Settings
    {
        Kind kind = ImageKind;
        QString name;         // C identifier of the array; empty for image, set or map
        bool variant = false; // image and set: the variant record instead of the ML one
        bool spaces = true;   // image only; sets and maps always have spaces
        bool wrap = false;    // image only; sets and maps never wrap
        int width = 0;        // set and map: element size in pixels
        int height = 0;
        BorderKind borders = FullBorders; // set and map: layout of the tileset picture
    };

    explicit Converter(const Settings& settings);

    // Converts the picture (for a map, against the tileset cut from tileset). Returns
    // 0 on success, 1 on failure with message() telling why, and 2 for a map with cells
    // that match no element, whose text() is complete all the same.
    int convert(const QImage& picture, const QImage& tileset = QImage());

    // The same for an image whose record of the kind asked for (ML or variant) is already
    // made, from a picture of the given size.
    int convertImage(const Image& record, int width, int height);

    // The declaration, ASCII only; empty after a failure.
    const QByteArray& text() const { return declaration; }
    // The window's message for the last failure or warning; empty after a success.
    const QString& message() const { return problem; }
    // Whether message() is about the tileset rather than the picture.
    bool tilesetAtFault() const { return tilesetFailed; }

    // The sizes of the last array made: an image's width and height in pixels, a set's
    // element width, height and count, a map's columns, rows and cells.
    struct Shape
    {
        int width = 0;
        int height = 0;
        int count = 0;
    };
    const Shape& shape() const { return made; }

    // Cells of the last map that match no element, and the first limit of them, row by
    // row (x the column, y the row).
    int unmatchedCount() const { return missing.size(); }
    QVector<QPoint> unmatchedCells(int limit) const;

  private:
    int fail(int code, Kind kind);
    QString arrayName() const;

    Settings settings;
    QByteArray declaration;
    QString problem;
    bool tilesetFailed = false;
    Shape made;

    QVector<QPoint> missing; // the last map's cells that match no element, row by row
};

#endif // CONVERTER_H
