#ifndef FONT_H
#define FONT_H

#include "commands.h"
#include "fonts.h"

#include <string>
#include <vector>

// The kinds of input the font command reads, told by what the path is.
enum class FontInput
{
    sheet,    // a picture of glyph cells, read through the picture source
    blocks,   // a folder of block pictures, each read through the picture source
    bdf,      // a BDF font, by its first line
    truetype, // a TrueType, OpenType or WOFF font, by its first four bytes
    text,     // a font's C text, as the font command writes it for any target
    unread,   // a path that cannot be read: *problem says why
};

// What the font command takes path for. A FIFO or device is left to the picture source
// unopened, so that nothing is read that cannot be read again.
FontInput font_input_kind(const std::string& path, std::string* problem);

// A font read from the request's input (request.picture) with its font options: a sheet or
// block pictures through the picture source, a BDF font, a TrueType font through truetype,
// or a font's C text (its own target, name, title and flags in *written when not null).
struct LoadedFont
{
    int status = exit_failed; // exit_ok, exit_failed (error says why) or exit_declined
    Font font;
    FontTextOptions written;           // of a C text: what it was written with
    std::vector<std::string> inputs;   // every file read, for the depfile
    std::vector<std::string> warnings; // glyphs left out, ink clipped: "FILE: what"
    std::string error;                 // "FILE: what", or an option's refusal
};
LoadedFont load_font(const Request& request, const PictureSource& pictures,
                     TrueTypeRenderer truetype);

// The C text of the font for the request's target and name (font when none).
bool font_declaration(const Font& font, const Request& request, std::string* text,
                      std::string* error);

// font: one font converted and written to -o (standard output by default), with the
// depfile. Warnings (glyphs left out, ink clipped) are told and the text written all the
// same; any error writes nothing and returns exit_failed. exit_declined when the picture
// source declines a picture, or for a TrueType font when truetype is null: nothing has been
// written then.
int run_font(const Request& request, const PictureSource& pictures, Reporter& reporter,
             TrueTypeRenderer truetype = nullptr);

#endif // FONT_H
