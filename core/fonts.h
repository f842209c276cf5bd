#ifndef FONTS_H
#define FONTS_H

#include "gint.h"
#include "picture.h"
#include "pixels.h"

#include <string>
#include <vector>

// A one-bit font as every target writes it: glyphs of one height, each as wide as its
// advance, with its ink as one byte a pixel.
struct Glyph
{
    char32_t code = 0;
    int width = 0;                  // columns, the advance without the spacing
    std::vector<unsigned char> ink; // width x height, row by row, 1 = ink
};

struct Font
{
    int height = 0;     // rows of every glyph
    int ascent = 0;     // rows above the baseline
    int spacing = 1;    // columns the drawing code adds between glyphs
    int lineHeight = 0; // rows from one line's top to the next
    bool proportional = false;
    std::vector<Glyph> glyphs; // in the charset's order
};

// Which pixels are ink. Bitloom's rule: opaque and red + green + blue at most the
// threshold. The gint rule: what the fxSDK's converter classifies as black (gint_shade), and
// for trimming a column counts as empty only when every pixel is white. Exact from RGBA rows
// (a GintPictureView); a PictureView carries only the sum of a pixel's channels, which
// decides the shades exactly for greys, while a coloured pixel whose channels sum to
// 128..136 (or 638..647) may be judged otherwise, the converter rounding each channel first.
enum class InkRule
{
    bitloom,
    gint,
};

enum class SheetBorders
{
    none,       // cells edge to edge
    separation, // a one-pixel line between neighbours
    full,       // a one-pixel line between neighbours and around the sheet
};

// How a sheet is cut: cells of cellWidth x cellHeight glyph pixels, each with padding
// pixels on every side that are not part of the glyph, read row by row.
struct SheetLayout
{
    int cellWidth = 0;
    int cellHeight = 0;
    SheetBorders borders = SheetBorders::none;
    int padding = 0;
};

struct FontOptions
{
    InkRule ink = InkRule::bitloom;
    int threshold = 383;
    bool proportional = false;
    int spaceWidth = -1; // width of a proportional glyph without ink; -1 for the default
    // A sheet's glyph widths in the charset's order, each the left columns of its cell (a
    // proportional font, nothing trimmed); empty for none.
    std::vector<int> widths;
    int spacing = 1;
    int lineHeight = -1; // -1: the glyph height
    int baseline = -1;   // rows of a sheet cell above the baseline; -1: the whole cell
};

// The cells a sheet of width x height pixels holds under layout (0 when none fits), and
// where the glyph of cell index starts.
int sheet_cell_count(int width, int height, const SheetLayout& layout);
void sheet_cell_origin(int width, int height, const SheetLayout& layout, int index, int* x, int* y);

// A font from a sheet whose cells hold the charset's glyphs in order. Cells past the
// charset are not read. False with error when the layout or options are impossible or the
// sheet has too few cells. From RGBA rows the ink is always the gint rule's, exactly.
bool font_from_sheet(const PictureView& sheet, const std::vector<char32_t>& charset,
                     const SheetLayout& layout, const FontOptions& options, Font* font,
                     std::string* error);
bool font_from_sheet(const GintPictureView& sheet, const std::vector<char32_t>& charset,
                     const SheetLayout& layout, const FontOptions& options, Font* font,
                     std::string* error);

// A folder of block pictures: each a sheet of consecutive code points from first.
struct BlockPicture
{
    char32_t first = 0;
    std::string file;
    const PictureView* picture = nullptr;
    const GintPictureView* gintPicture = nullptr; // read in its place, by the gint rule
};

// The first code point a block picture's file name gives: an optional "U+", hex digits,
// then a dot ("41.png", "U+03B1.png"); false for any other name.
bool block_file_start(const std::string& fileName, char32_t* first);

// The block pictures of a folder, sorted by first code point, pictures left null for the
// caller to load. False with error when the folder cannot be read or holds none.
bool list_block_files(const std::string& folder, std::vector<BlockPicture>* blocks,
                      std::string* error);

// A font from block pictures (sorted by first code point): every cell of each is a glyph.
bool font_from_blocks(const std::vector<BlockPicture>& blocks, const SheetLayout& layout,
                      const FontOptions& options, Font* font, std::string* error);

// The text (UTF-8) drawn in the font as the calculator's drawing code draws it: each glyph
// ored at the pen, the pen moving on by its width and the spacing. A line feed starts a new
// line, lineHeight rows down, and so does a word (or, in a word wider than a line, a glyph)
// that would pass width columns; the blanks where a line is broken are not drawn. The plane
// is as wide as the widest line and as tall as the lines. A character without a glyph is
// left out and listed in missing, once, in the order met.
BitPlane draw_font_text(const Font& font, const std::string& text, int width,
                        std::vector<char32_t>* missing);

#endif
