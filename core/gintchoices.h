#ifndef GINTCHOICES_H
#define GINTCHOICES_H

#include <optional>

// The C text a conversion writes, and gint's own choices for it.

// Whose text: MonochromeLib's byte arrays (the default), gint's structures, or (fonts only)
// Adafruit GFX's.
enum class Target
{
    Ml,
    Gint,
    Gfx,
};

// gint's image profiles, by the number the header word holds.
enum class GintProfile
{
    Mono = 0,      // layers: black
    MonoAlpha = 1, // opaque, black
    Gray = 2,      // light, dark
    GrayAlpha = 3, // opaque, light, dark
};

// The two generations of gint's structures.
enum class GintStruct
{
    Pointer, // gint 2.11 and later: the header, then a pointer to NAME_data
    Inline,  // gint 2.10 and before: the header, then the data itself
};

// The calculator screen a preview draws a gint image on: the one its profile is drawn on
// (gray for the gray profiles), the mono screen, or the gray engine's four shades.
enum class GintScreen
{
    Own,
    Mono,
    Gray,
};

// What --profile, --gint-struct, --no-include and --screen ask for.
struct GintChoices
{
    std::optional<GintProfile> profile; // forced; none: the smallest that holds the picture
    GintStruct generation = GintStruct::Pointer;
    bool include = true;                 // start with "#include <gint/display.h>"
    GintScreen screen = GintScreen::Own; // preview
};

#endif // GINTCHOICES_H
