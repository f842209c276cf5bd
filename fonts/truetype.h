#ifndef TRUETYPE_H
#define TRUETYPE_H

#include "fonts.h"

#include <string>
#include <vector>

// A TrueType or OpenType font rendered in monochrome at pixelSize pixels (FreeType's
// FT_LOAD_TARGET_MONO), then placed as a BDF font's glyphs are: cells as tall as the
// ascent plus the descent, as wide as each glyph's rounded advance. charset picks the glyphs
// (print when null); a missing one is an error naming it, or a warning when skipMissing.
// False with error "FILE: what" for a file FreeType cannot read.
bool font_from_truetype(const std::string& file, int pixelSize,
                        const std::vector<char32_t>* charset, bool skipMissing,
                        const FontOptions& options, Font* font, std::vector<std::string>* warnings,
                        std::string* error);

#endif
