#ifndef BDF_H
#define BDF_H

#include "fonts.h"

#include <string>
#include <vector>

// A BDF font (Glyph Bitmap Distribution Format) as read: the properties a one-bit font
// needs and every encoded glyph's box and bitmap.
struct BdfGlyph
{
    std::string name;                                    // STARTCHAR's
    int line = 0;                                        // of STARTCHAR
    long code = -1;                                      // ENCODING, -1 when unencoded
    int advance = 0;                                     // DWIDTH's x
    int width = 0, height = 0, xOffset = 0, yOffset = 0; // BBX
    std::vector<unsigned char> bits;                     // width x height, 1 = ink
};

struct BdfFont
{
    int ascent = 0;
    int descent = 0;
    std::vector<BdfGlyph> glyphs;
};

// True for a text that starts as a BDF font does.
bool looks_like_bdf(const char* data, std::size_t size);

// Reads a BDF font; false with error "FILE:LINE: what" for a truncated file, a bad number,
// a BITMAP row too short or a glyph without ENCODING.
bool read_bdf(const char* data, std::size_t size, const std::string& file, BdfFont* bdf,
              std::string* error);

// The font of the charset's glyphs (every encoded glyph in code point order when charset is
// null), each in a cell as tall as ascent plus descent and as wide as its advance, at its
// box's offset. Ink outside the cell is clipped, with a warning naming the glyph. A missing
// glyph is an error naming it, or a warning when skipMissing.
bool font_from_bdf(const BdfFont& bdf, const std::vector<char32_t>* charset, bool skipMissing,
                   const FontOptions& options, Font* font, std::vector<std::string>* warnings,
                   std::string* error);

#endif
