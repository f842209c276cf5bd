#ifndef FONTTEXT_H
#define FONTTEXT_H

#include "fonts.h"
#include "textcore.h"

#include <string>

enum class FontTarget
{
    ml,   // MonochromeLib sprites with ranges, widths and offsets
    gint, // a gint font_t
    gfx,  // an Adafruit GFX GFXfont
};

// The two generations of gint's font_t: byte 13 is zero up to 2.10 and line_distance from
// 2.11 on.
enum class GintGeneration
{
    upTo210,
    from211,
};

struct FontTextOptions
{
    std::string name; // the C name
    FontTarget target = FontTarget::ml;
    GintGeneration generation = GintGeneration::from211;
    std::string title;     // gint: the font's name, none when empty
    unsigned flags = 0;    // gint: bit 3 bold, 2 italic, 1 serif, 0 mono
    int lineDistance = -1; // gint 2.11: -1 for the line height + 1
};

// gint's flag bits as the options hold them.
constexpr unsigned gint_flag_bold = 8, gint_flag_italic = 4, gint_flag_serif = 2,
                   gint_flag_mono = 1;

// Runs of consecutive code points in the glyphs' order: first code point and count.
std::vector<std::pair<char32_t, int>> font_ranges(const Font& font);

// Writes the font's C text to write. False with error when the target cannot hold the font
// (a gint glyph wider than 32 or a field past its bits, a GFX glyph past its byte fields).
bool write_font_text(const Font& font, const FontTextOptions& options, const TextSink& write,
                     std::string* error);

#endif
