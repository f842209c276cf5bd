#ifndef FONTREADING_H
#define FONTREADING_H

#include "fonttext.h"

#include <string>

// The way back from a font's C text to the font model: reads what write_font_text writes for
// each target (and the same written by hand): MonochromeLib's tables, gint's font_t with its
// arrays, or an Adafruit GFX GFXfont with its glyphs and bitmaps.
struct ReadFont
{
    Font font;
    FontTextOptions text; // the target, the name and, for gint, the title, flags and generation
};

// True for a text that holds a font of some target: the font's tables by their names.
bool looks_like_font_text(const char* data, std::size_t size);

// Reads the font named name (the first font of the text when name is empty). A GFX font
// keeps no spacing and no cell: each glyph is as wide as its advance less one column, and
// the cell runs from the highest ink to the lowest, the baseline where the offsets put it.
// False with error and its line (0 when it has none) for a text that is not the C these
// texts are made of, holds no such font, or tables that do not fit together.
bool read_font_text(const char* data, std::size_t size, const std::string& name, ReadFont* read,
                    std::string* error, int* line);

// "FILE:LINE: what", or "FILE: what" without a line: an error of read_font_text told.
std::string font_text_error(const std::string& file, const std::string& error, int line);

#endif
