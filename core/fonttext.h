#ifndef FONTTEXT_H
#define FONTTEXT_H

#include "fonts.h"
#include "gint.h"
#include "textcore.h"

#include <string>

enum class FontTarget
{
    ml,   // MonochromeLib sprites with ranges, widths and offsets
    gint, // a gint font_t
    gfx,  // an Adafruit GFX GFXfont
};

struct FontTextOptions
{
    std::string name; // the C name
    FontTarget target = FontTarget::ml;
    // gint's font_t as images have it: Pointer (2.11 on) has line_distance in byte 13,
    // Inline (2.10 and before) a zero there.
    GintStruct generation = GintStruct::Pointer;
    bool include = true;   // start with gint's or Adafruit GFX's header
    std::string title;     // gint: the font's name, none when empty
    unsigned flags = 0;    // gint: bit 3 bold, 2 italic, 1 serif, 0 mono
    int lineDistance = -1; // gint 2.11: -1 for the line height + 1
};

// gint's flag bits as the options hold them.
constexpr unsigned gint_flag_bold = 8, gint_flag_italic = 4, gint_flag_serif = 2,
                   gint_flag_mono = 1;

// Runs of consecutive code points in the glyphs' order: first code point and count.
std::vector<std::pair<char32_t, int>> font_ranges(const Font& font);

// Every identifier the font's text defines for its target, by the options' name.
std::vector<std::string> font_text_names(const FontTextOptions& options);

// Writes the font's C text to write. False with error when the target cannot hold the font
// (a gint glyph wider than 32 or a field past its bits, a GFX glyph past its byte fields).
bool write_font_text(const Font& font, const FontTextOptions& options, const TextSink& write,
                     std::string* error);

#endif
