/*
 * Rasterises the chosen characters of an outline font to one-bit glyphs with FreeType, collects
 * them as a BdfFont in memory and leaves cell placement to font_from_bdf. Control runs straight
 * down: start the library, open the face, set the size, then load and copy one glyph at a time. A
 * failure at any step fills error and returns false, and the two small owner structs release the
 * FreeType handles on every way out.
 */
#include "truetype.h"

#include "bdf.h"
#include "charset.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace {

struct Library
{
    FT_Library library = nullptr;
    ~Library()
    {
        if (library)
            FT_Done_FreeType(library);
    }
};

struct Face
{
    // Must be destroyed before the Library it came from, since FT_Done_FreeType also frees the
    // faces still open; declaring it after the Library ensures that.
    FT_Face face = nullptr;
    ~Face()
    {
        if (face)
            FT_Done_Face(face);
    }
};

// 26.6 fixed point to whole pixels, rounded up.
long ceilPixels(FT_Pos value)
{
    // 64 units make a pixel: 64 gives 1, 65 gives 2.
    return (value + 63) >> 6;
}

} // namespace

bool font_from_truetype(const std::string& file, int pixelSize,
                        const std::vector<char32_t>* charset, bool skipMissing,
                        const FontOptions& options, Font* font, std::vector<std::string>* warnings,
                        std::string* error)
{
    if (pixelSize < 1 || pixelSize > 255) {
        *error = "the pixel size must be from 1 to 255";
        return false;
    }
    Library library;
    if (FT_Init_FreeType(&library.library) != 0) {
        *error = "FreeType cannot start";
        return false;
    }
    Face face;
    if (FT_New_Face(library.library, file.c_str(), 0, &face.face) != 0) {
        *error = file + ": not a font FreeType reads";
        return false;
    }
    // A width of 0 tells FreeType to use the height for both.
    if (FT_Set_Pixel_Sizes(face.face, 0, FT_UInt(pixelSize)) != 0) {
        *error = file + ": cannot be drawn at " + std::to_string(pixelSize) + " pixels";
        return false;
    }
    std::vector<char32_t> print;
    if (charset == nullptr) {
        std::string ignored;
        parse_charset("print", &print, &ignored);
        charset = &print;
    }
    // The glyphs as a BDF font would give them, so that both are placed by one rule.
    BdfFont bdf;
    bdf.ascent = int(ceilPixels(face.face->size->metrics.ascender));
    // FreeType's descender is negative below the baseline, so it is negated before rounding: -130
    // becomes 130, then 3 pixels.
    bdf.descent = int(ceilPixels(-face.face->size->metrics.descender));
    for (const char32_t code : *charset) {
        const FT_UInt index = FT_Get_Char_Index(face.face, FT_ULong(code));
        if (index == 0)
            continue; // left for font_from_bdf to name as missing
        if (FT_Load_Glyph(face.face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0 ||
            face.face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
            *error = file + ": glyph " + describe_code_point(code) + " cannot be drawn";
            return false;
        }
        // The face has one slot, which the next FT_Load_Glyph overwrites, so the bits are copied
        // out here.
        const FT_GlyphSlot slot = face.face->glyph;
        BdfGlyph glyph;
        glyph.name = describe_code_point(code);
        glyph.code = long(code);
        // Rounds to the nearest pixel: 95 gives 1, 96 gives 2.
        glyph.advance = int((slot->advance.x + 32) >> 6);
        glyph.width = int(slot->bitmap.width);
        glyph.height = int(slot->bitmap.rows);
        glyph.xOffset = slot->bitmap_left;
        // bitmap_top measures from the baseline up to the top row, while yOffset is that of the
        // bottom edge: top 7 with height 9 gives -2.
        glyph.yOffset = slot->bitmap_top - glyph.height;
        glyph.bits.resize(std::size_t(glyph.width) * glyph.height);
        for (int y = 0; y < glyph.height; ++y) {
            // Rows are pitch bytes apart, which may exceed the width in bytes; in a row the
            // leftmost pixel is the high bit, so x = 10 is bit 5 of byte 1.
            const unsigned char* row = slot->bitmap.buffer + std::ptrdiff_t(y) * slot->bitmap.pitch;
            for (int x = 0; x < glyph.width; ++x)
                glyph.bits[std::size_t(y) * glyph.width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
        bdf.glyphs.push_back(std::move(glyph));
    }
    return font_from_bdf(bdf, charset, skipMissing, options, font, warnings, error);
}
