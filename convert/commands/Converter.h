#ifndef CONVERTER_H
#define CONVERTER_H

#include "encoding.h"
#include "layouts.h"
#include "pixels.h"
#include "qttext.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QVector>

#include <vector>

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

        // Image and set: the rules and layouts beside the window's. With all of them at
        // their defaults the text is the window's.
        Layout layout = Layout::Ml; // variant above, when set, wins
        bool mask = false;          // a NAME_mask array after the picture's
        MaskPolarity polarity = MaskPolarity::And;
        bool gray = false; // NAME_light and NAME_dark in place of NAME
        int threshold = default_threshold;
        bool invert = false;
        Dither dither = Dither::None;
        bool hex = false;
        bool frames = false; // image: every frame of the file, one array row each

        // The layout the bytes are written in.
        Layout chosenLayout() const { return variant ? Layout::Variant : layout; }
        // Whether any option beyond the window's is set.
        bool extended() const;
        // Map only; with their defaults the text is the window's.
        bool flips = false; // match flipped elements too; NAME_flips after the map
        int indexBytes = 1; // 1: unsigned char indices, 2: unsigned short
        int empty = -1;     // value of an unmatched cell; -1 for 255 (65535 with two bytes)
    };

    // What is wrong with a map's index settings (an empty value out of range), or an
    // empty string.
    static QString indexProblem(const Settings& settings);

    explicit Converter(const Settings& settings);

    // Converts the picture (for a map, against the tileset cut from tileset). Returns
    // 0 on success, 1 on failure with message() telling why, and 2 for a map with cells
    // that match no element, whose text() is complete all the same.
    int convert(const QImage& picture, const QImage& tileset = QImage());
    // Converts the frames of an animated picture into one array of frames (an image
    // whose settings ask for frames), returning as convert does.
    int convertFrames(const QVector<QImage>& frames);

    // The same for an image whose record of the kind asked for (ML or variant) is already
    // made, from a picture of the given size.
    int convertImage(const Image& record, int width, int height);

    // The declaration, ASCII only; empty after a failure.
    const QByteArray& text() const { return declaration; }
    // The window's message for the last failure or warning; empty after a success.
    const QString& message() const { return problem; }
    // Whether message() is about the tileset rather than the picture.
    bool tilesetAtFault() const { return tilesetFailed; }

    // The sizes of the last array made: an image's width and height in pixels (and the
    // number of frames), a set's element width, height and count, a map's columns, rows
    // and cells.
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

    // A warning of the last array that was written all the same (a map's indices wrap, an
    // ml16 picture is not 16 x 16); empty when none.
    const QString& warning() const { return caution; }

    // Keeps every cell's full index (-1 for none) and flip byte of the maps converted from
    // now on, for cells().
    void keepCells() { keeping = true; }
    struct Cells
    {
        std::vector<int> indices;
        std::vector<unsigned char> flips; // empty without flips
        int elements = 0;                 // elements of the tileset
    };
    const Cells& cells() const { return kept; }

  private:
    // Clears what the last conversion left: text, messages, cells and shape.
    void forget();
    int fail(int code, Kind kind);
    int convertPlanes(const QVector<QImage>& pictures);
    int convertSetPlanes(const QImage& picture);
    QString arrayName() const;

    Settings settings;
    QByteArray declaration;
    QString problem;
    bool tilesetFailed = false;
    Shape made;

    QVector<QPoint> missing; // the last map's cells that match no element, row by row
    QString caution;
    bool keeping = false;
    Cells kept;
};

#endif // CONVERTER_H
