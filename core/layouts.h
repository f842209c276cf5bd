#ifndef LAYOUTS_H
#define LAYOUTS_H

#include "pixels.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The byte layouts a one-bit picture of W x H pixels is written in. A set bit is a set
// bit of the plane (a dark pixel unless inverted).
enum class Layout
{
    Ml,      // rows top first, (W + 7) / 8 bytes each, leftmost pixel in bit 7
    Variant, // the bits of all rows as one stream, MSB first, rows not padded
    Ml16,    // rows of (W + 15) / 16 16-bit words, leftmost pixel in bit 15 of the first
    Xbm,     // rows top first, (W + 7) / 8 bytes each, leftmost pixel in bit 0
    Pages,   // (H + 7) / 8 pages top first, W bytes each, one a column left to right;
             // each byte holds 8 rows, the top one in bit 0
};

// The layout's name as the command line spells it ("ml", "variant", "ml16", "xbm",
// "pages"), and back; false for a name that is none of them. pictures/qttext.h has them
// with QString.
namespace core {
const char* layout_name(Layout layout);
bool layout_from_name(std::string_view name, Layout* layout);
} // namespace core

// Whether the layout's values are 16-bit words. Packed bytes hold each word as two bytes,
// the high one first, so the bytes of ml16 are those of ml with rows padded to even lengths.
inline bool layout_words(Layout layout)
{
    return layout == Layout::Ml16;
}

// Bytes a W x H picture takes in the layout (twice the word count for ml16); 0 for an empty
// size and -1 for a negative one.
std::int64_t layout_size(Layout layout, int width, int height);

// The plane's bytes in the layout, layout_size of them; every padding bit 0.
std::vector<unsigned char> pack_plane(const BitPlane& plane, Layout layout);

// Sets to 1 every padding bit of the bytes of a W x H picture in the layout: the bits past
// the right edge of each row (ml, ml16, xbm), past the last pixel (variant's last byte) or
// below the bottom row (pages' last page).
void fill_padding(unsigned char* data, int width, int height, Layout layout);

// A mask's bytes in the layout: pack_plane's, with every padding bit 1 in the AND polarity,
// so that a routine that ANDs whole bytes or words into the screen (as MonochromeLib's do)
// keeps the background beside the sprite. The opaque polarity keeps the padding 0.
std::vector<unsigned char> pack_mask(const BitPlane& mask, Layout layout, MaskPolarity polarity);

// The W x H plane that the bytes hold in the layout. Returns false, leaving the plane
// empty, when size is not layout_size(layout, width, height); bits in the padding of the
// layout are ignored.
bool unpack_plane(const unsigned char* data, std::int64_t size, int width, int height,
                  Layout layout, BitPlane* plane);

#endif // LAYOUTS_H
