#ifndef CHOICES_H
#define CHOICES_H

// The values that the options choose among, with no Qt: the kinds of record, the layouts of a
// tileset picture, the byte layouts, the dithers and the mask polarities, and the one-bit
// rules they make up. The enumerators are those the encoders use, in the same order, so that
// a value passes between the two unchanged.

// What a conversion makes: one picture, a set of elements or a map of element indices.
enum class Kind
{
    Image,
    Set,
    Map,
};

// Layouts of a tileset picture; also the ids of the Set page's radio buttons.
enum BorderKind
{
    NoBorders = 0,   // elements edge to edge
    Separation = 1,  // a one-pixel line between neighbours
    FullBorders = 2, // a one-pixel line between neighbours and around the outside
};

// The byte layouts a one-bit picture is written in.
enum class Layout
{
    Ml,      // rows top first, (W + 7) / 8 bytes each, leftmost pixel in bit 7
    Variant, // the bits of all rows as one stream, MSB first, rows not padded
    Ml16,    // rows of 16-bit words, leftmost pixel in bit 15
    Xbm,     // rows of bytes, leftmost pixel in bit 0
    Pages,   // a byte a column of 8 rows, top row in bit 0
};

enum class Dither
{
    None,
    FloydSteinberg,
    Atkinson,
    Bayer4,
    Bayer8,
};

// Which pixels a mask sets.
enum class MaskPolarity
{
    And,    // 1 where the background shows (AND drawing)
    Opaque, // 1 where the picture is opaque
};

constexpr int default_threshold = 383;

// How a picture becomes one bit a pixel; with every field at its default, the window's way.
struct OneBitRules
{
    int threshold = default_threshold; // dark when red + green + blue <= threshold (0 to 765)
    bool invert = false;
    Dither dither = Dither::None;
    bool mask = false; // a mask array too; transparent pixels are clear in the picture
    MaskPolarity polarity = MaskPolarity::And;
    bool gray = false; // two planes, light and dark, in place of one

    bool isDefault() const
    {
        return threshold == default_threshold && !invert && dither == Dither::None && !mask &&
               polarity == MaskPolarity::And && !gray;
    }
};

#endif // CHOICES_H
