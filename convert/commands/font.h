#ifndef FONT_H
#define FONT_H

#include "commands.h"
#include "fonts.h"

#include <string>
#include <vector>

// Draws a TrueType or OpenType font into the font model, as fonts/truetype's
// font_from_truetype does. Only the program that links FreeType has one.
using TrueTypeRenderer = bool (*)(const std::string& file, int pixelSize,
                                  const std::vector<char32_t>* charset, bool skipMissing,
                                  const FontOptions& options, Font* font,
                                  std::vector<std::string>* warnings, std::string* error);

// The kinds of input the font command reads, told by what the path is.
enum class FontInput
{
    sheet,    // a picture of glyph cells, read through the picture source
    blocks,   // a folder of block pictures, each read through the picture source
    bdf,      // a BDF font, by its first line
    truetype, // a TrueType, OpenType or WOFF font, by its first four bytes
    unread,   // a path that cannot be read: *problem says why
};

// What the font command takes path for. A FIFO or device is left to the picture source
// unopened, so that nothing is read that cannot be read again.
FontInput font_input_kind(const std::string& path, std::string* problem);

// font: one font converted and written to -o (standard output by default), with the
// depfile. Warnings (glyphs left out, ink clipped) are told and the text written all the
// same; any error writes nothing and returns exit_failed. exit_declined when the picture
// source declines a picture, or for a TrueType font when truetype is null: nothing has been
// written then.
int run_font(const Request& request, const PictureSource& pictures, Reporter& reporter,
             TrueTypeRenderer truetype = nullptr);

#endif // FONT_H
