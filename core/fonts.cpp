/*
 * Turns pictures of characters into one-bit fonts, and draws UTF-8 text in such a font on a bit
 * plane. Sheets and block pictures take the same path: checkOptions tests the request, gridOf
 * finds the cells, a RowJudge turns pixel rows into ink, and cutGlyphs collects the glyphs,
 * trimming them when asked. The two judges hide whether pixels come as channel sums or as RGBA
 * rows, so the cutting code is shared. For a folder, list_block_files sorts the files, and the
 * caller must load their pictures before calling font_from_blocks.
 */
#include "fonts.h"

#include "charset.h"
#include "hexdigits.h"
#include "reporter.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_map>

namespace {

// The gint shades from a pixel's channel sum: greys 0..43 are black and 216..255 white.
constexpr int gint_black_sum = 3 * 43;
constexpr int gint_white_sum = 3 * 216;
// Bounds the cell sides, the padding and the space width. A cell of 4096 x 4096 has 16,777,216
// pixels, so an int index such as y * W + x within one cell cannot overflow.
constexpr int largest_glyph_side = 4096;

// Where the cells of a picture lie. columns and rows stay 0 when the layout is impossible or not
// one cell fits; that is the sign of failure the callers look at.
struct Grid
{
    int columns = 0;
    int rows = 0;
    // Pixels before the first cell, the same across and down: 1 when a line runs around the sheet,
    // otherwise 0.
    int origin = 0;
    // Step from one cell's left edge to the next: the glyph columns, the padding on both sides and
    // the separating line, if there is one.
    int pitchX = 0;
    int pitchY = 0;
};

Grid gridOf(int width, int height, const SheetLayout& layout)
{
    Grid grid;
    // Computed in 64 bits because sheet_cell_count and sheet_cell_origin come here without
    // checkOptions, so a huge padding must not overflow before the range test.
    const std::int64_t w = std::int64_t(layout.cellWidth) + 2 * std::int64_t(layout.padding);
    const std::int64_t h = std::int64_t(layout.cellHeight) + 2 * std::int64_t(layout.padding);
    if (layout.cellWidth < 1 || layout.cellHeight < 1 || layout.padding < 0)
        return grid;
    std::int64_t W = width, H = height;
    int border = 0;
    switch (layout.borders) {
    // The last cell has no line after it; one pixel is added so that each cell can be counted with
    // a line. Three cells of 8 take 26 columns: (26 + 1) / 9 = 3.
    case SheetBorders::separation:
        border = 1;
        W += 1;
        H += 1;
        break;
    // Here n cells have n + 1 lines. Setting the first line aside leaves one line for each cell:
    // three cells of 8 take 28 columns, and (28 - 1) / 9 = 3.
    case SheetBorders::full:
        border = 1;
        grid.origin = 1;
        W -= 1;
        H -= 1;
        break;
    case SheetBorders::none:
        break;
    }
    const std::int64_t pitchX = w + border, pitchY = h + border;
    // Returning here leaves the counts at 0. The upper bound also keeps both pitches small enough
    // for the conversions to int below.
    if (W < pitchX || H < pitchY || pitchX > largest_glyph_side * 3 ||
        pitchY > largest_glyph_side * 3)
        return grid;
    // The division rounds down, so leftover pixels at the right and bottom edges are ignored.
    grid.columns = int(W / pitchX);
    grid.rows = int(H / pitchY);
    grid.pitchX = int(pitchX);
    grid.pitchY = int(pitchY);
    return grid;
}

// A picture judged a row at a time: ink (1) and whether each pixel counts for trimming (a
// column is empty when no pixel of it counts); counts is null when no glyph is trimmed.
class RowJudge
{
  public:
    // font_from_blocks owns its judges through RowJudge pointers, so deleting them needs a virtual
    // destructor.
    virtual ~RowJudge() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // y is a row of the whole picture, and the arrays need room for width() entries. Padding and
    // border pixels are judged too; cutGlyphs picks the glyph columns out afterwards.
    virtual void judge(int y, unsigned char* ink, unsigned char* counts) = 0;
};

// A view's cells: Bitloom's threshold, or the gint shades as far as a sum tells them.
class CellJudge final : public RowJudge
{
  public:
    // The view is kept by reference, so it must outlive the judge.
    CellJudge(const PictureView& view, const FontOptions& options)
        : view_(view), gint_(options.ink == InkRule::gint), threshold_(options.threshold),
          row_(std::size_t(view.width()))
    {
    }
    int width() const override { return view_.width(); }
    int height() const override { return view_.height(); }
    void judge(int y, unsigned char* ink, unsigned char* counts) override
    {
        view_.cells(y, row_.data());
        const std::uint16_t* cells = row_.data();
        const std::size_t width = row_.size();
        // An opaque cell whose sum is at most the limit is ink: one comparison with the
        // opaque bit set in the limit.
        const unsigned limit = unsigned(gint_ ? gint_black_sum : threshold_) | picture_opaque;
        for (std::size_t x = 0; x < width; ++x) {
            const unsigned cell = cells[x];
            // With the gint limit, grey 43 sums to 129 and is ink, while grey 44 sums to 132 and
            // is not.
            ink[x] = (cell & picture_opaque) != 0 && cell <= limit;
        }
        if (counts == nullptr)
            return;
        for (std::size_t x = 0; x < width; ++x) {
            const unsigned cell = cells[x];
            // Under the gint rule a transparent pixel counts although it is not ink, so it keeps
            // its column from being trimmed. Grey 215 sums to 645 and counts; grey 216 reaches 648
            // and does not.
            counts[x] = gint_ ? (cell & picture_opaque) == 0 ||
                                    int(cell & picture_sum_bits) < gint_white_sum
                              : ink[x];
        }
    }

  private:
    const PictureView& view_;
    bool gint_;
    int threshold_;
    std::vector<std::uint16_t> row_;
};

// RGBA rows through the gint converter's own shades: black is ink, all but white counts.
class ShadeJudge final : public RowJudge
{
  public:
    explicit ShadeJudge(const GintPictureView& view)
        : view_(view), buffer_(std::size_t(view.width()) * 4)
    {
    }
    int width() const override { return view_.width(); }
    int height() const override { return view_.height(); }
    void judge(int y, unsigned char* ink, unsigned char* counts) override
    {
        // The pixels are read through the pointer that row returns, which need not be assumed to
        // be buffer_.
        const std::uint8_t* p = view_.row(y, buffer_.data());
        for (int x = 0; x < view_.width(); ++x, p += 4) {
            const GintShade shade = gint_shade(p[0], p[1], p[2], p[3]);
            ink[x] = shade == GintShade::Black;
            if (counts != nullptr)
                counts[x] = shade != GintShade::White;
        }
    }

  private:
    const GintPictureView& view_;
    std::vector<std::uint8_t> buffer_;
};

// Runs before any glyph is cut, so the later code can rely on cell sides from 1 to 4096. It does
// not touch the font, which therefore keeps its old content when the options are refused.
bool checkOptions(const SheetLayout& layout, const FontOptions& options, std::string* error)
{
    if (layout.cellWidth < 1 || layout.cellHeight < 1 || layout.cellWidth > largest_glyph_side ||
        layout.cellHeight > largest_glyph_side) {
        *error = "the cell size must be from 1x1 to 4096x4096";
        return false;
    }
    if (layout.padding < 0 || layout.padding > largest_glyph_side) {
        *error = "the padding must be from 0 to 4096";
        return false;
    }
    // -1 passes because it asks for the default width, which trimGlyph chooses.
    if (options.spaceWidth > largest_glyph_side || options.spaceWidth < -1) {
        *error = "the space width must be from 0 to 4096";
        return false;
    }
    // A negative baseline passes as well; startFont then takes the whole cell height as the
    // ascent.
    if (options.baseline > layout.cellHeight) {
        *error = "the baseline must be within the cell's height";
        return false;
    }
    return true;
}

// Trims a glyph of W x H cells to the columns where some pixel counts; a glyph without
// any keeps the space width.
void trimGlyph(const unsigned char* counts, int W, int H, const FontOptions& options, Glyph* glyph)
{
    auto used = [&](int x) {
        for (int y = 0; y < H; ++y)
            if (counts[y * W + x])
                return true;
        return false;
    };
    // Both scans run inwards from the edges, so empty columns between two strokes are kept. If
    // columns 2 to 4 count in a cell of 8, from ends at 2 and to at 5, giving width 3.
    int from = 0;
    while (from < W && !used(from))
        ++from;
    int to = W;
    // Stopping at from makes a glyph in which nothing counts end with from == to.
    while (to > from && !used(to - 1))
        --to;
    if (from == to) {
        // No ink: a space. The gint rule keeps the rightmost column as the fxSDK does;
        // Bitloom's is a third of the cell.
        const int space = options.spaceWidth >= 0        ? options.spaceWidth
                          : options.ink == InkRule::gint ? 1
                                                         : (W + 2) / 3;
        // The space may be 0 columns or wider than the cell, so a blank of its own size replaces
        // the old ink. Bitloom's default rounds up: a cell of 8 gives (8 + 2) / 3 = 3.
        glyph->width = space;
        glyph->ink.assign(std::size_t(space) * H, 0);
        return;
    }
    // The kept columns moved left row by row, in place: a row never lands past its source.
    const int w = to - from;
    unsigned char* ink = glyph->ink.data();
    // With W = 8, from = 2 and w = 3, row 1 moves from index 10 to index 3. The rows must go from
    // top to bottom, or one could overwrite a row not yet moved.
    for (int y = 0; y < H; ++y)
        std::copy(ink + y * W + from, ink + y * W + to, ink + y * w);
    glyph->width = w;
    glyph->ink.resize(std::size_t(w) * H);
}

// Cuts cells first .. first + count - 1 of a sheet into glyphs for codes.
void cutGlyphs(RowJudge& sheet, const Grid& grid, const SheetLayout& layout,
               const FontOptions& options, const char32_t* codes, int count,
               std::vector<Glyph>* glyphs)
{
    const int W = layout.cellWidth, H = layout.cellHeight;
    const bool trimmed = options.proportional;
    std::vector<unsigned char> rowInk(std::size_t(sheet.width())), rowCounts;
    if (trimmed)
        rowCounts.resize(rowInk.size());
    // One band of cells at a time, each row of the sheet read once and copied straight
    // into its glyphs.
    std::vector<unsigned char> counted;
    // grid.columns must be above 0 whenever count is, or start would never advance. Both callers
    // ensure it by checking the number of cells first.
    for (int start = 0; start < count; start += grid.columns) {
        // The last band may be partly used: 30 codes on 16 columns give bands of 16 and 14.
        const int band = std::min(grid.columns, count - start);
        const int bandRow = start / grid.columns;
        const int top = grid.origin + bandRow * grid.pitchY + layout.padding;
        // Successive block pictures append to the same list, so the band's glyphs begin where the
        // list ends now.
        const std::size_t first = glyphs->size();
        // The whole band is added before any ink is written, so no push_back can move the glyphs
        // while rows are being copied into them.
        for (int c = 0; c < band; ++c) {
            Glyph glyph;
            glyph.code = codes[start + c];
            glyph.width = W;
            glyph.ink.resize(std::size_t(W) * H);
            glyphs->push_back(std::move(glyph));
        }
        // counted is stored glyph after glyph, whereas a sheet row crosses all cells of the band.
        // trimGlyph thus gets one plain W x H block, and it can run only once all H rows are in.
        if (trimmed)
            counted.assign(std::size_t(band) * W * H, 0);
        for (int y = 0; y < H; ++y) {
            sheet.judge(top + y, rowInk.data(), trimmed ? rowCounts.data() : nullptr);
            for (int c = 0; c < band; ++c) {
                const std::size_t left =
                    std::size_t(grid.origin + c * grid.pitchX + layout.padding);
                std::copy_n(&rowInk[left], W, (*glyphs)[first + c].ink.data() + y * W);
                if (trimmed)
                    std::copy_n(&rowCounts[left], W, &counted[(std::size_t(c) * H + y) * W]);
            }
        }
        if (trimmed)
            for (int c = 0; c < band; ++c)
                trimGlyph(&counted[std::size_t(c) * H * W], W, H, options, &(*glyphs)[first + c]);
    }
}

// Discards what the font held. Given widths mark it proportional even when the option is off.
void startFont(const SheetLayout& layout, const FontOptions& options, Font* font)
{
    *font = Font();
    font->height = layout.cellHeight;
    font->ascent = options.baseline >= 0 ? options.baseline : layout.cellHeight;
    font->spacing = options.spacing;
    font->lineHeight = options.lineHeight >= 0 ? options.lineHeight : layout.cellHeight;
    font->proportional = options.proportional || !options.widths.empty();
}

} // namespace

int sheet_cell_count(int width, int height, const SheetLayout& layout)
{
    const Grid grid = gridOf(width, height, layout);
    return grid.columns * grid.rows;
}

void sheet_cell_origin(int width, int height, const SheetLayout& layout, int index, int* x, int* y)
{
    const Grid grid = gridOf(width, height, layout);
    // Avoids dividing by 0 when no cell fits. With 10 columns, cells of 8, padding 1 and full
    // borders, the pitch is 11, so index 12 is column 2 of row 1 and starts at x = 1 + 22 + 1 =
    // 24, y = 1 + 11 + 1 = 13.
    const int c = grid.columns > 0 ? index % grid.columns : 0;
    const int r = grid.columns > 0 ? index / grid.columns : 0;
    *x = grid.origin + c * grid.pitchX + layout.padding;
    *y = grid.origin + r * grid.pitchY + layout.padding;
}

namespace {

// Every failure is found before startFont, so a false return leaves the font as it was.
bool fontFromSheet(RowJudge& sheet, const std::vector<char32_t>& charset, const SheetLayout& layout,
                   const FontOptions& options, Font* font, std::string* error)
{
    if (!checkOptions(layout, options, error))
        return false;
    const Grid grid = gridOf(sheet.width(), sheet.height(), layout);
    const std::int64_t cells = std::int64_t(grid.columns) * grid.rows;
    // When this holds, cells is a valid index into charset and names the first character left
    // without a cell.
    if (cells < std::int64_t(charset.size())) {
        *error = "the sheet holds " + std::to_string(cells) + " cells of " +
                 std::to_string(layout.cellWidth) + "x" + std::to_string(layout.cellHeight) +
                 ", the charset needs " + std::to_string(charset.size()) + " (from " +
                 describe_code_point(charset[std::size_t(cells)]) + " on)";
        return false;
    }
    const std::vector<int>& widths = options.widths;
    if (!widths.empty() && widths.size() != charset.size()) {
        *error = std::to_string(widths.size()) + " widths for the " +
                 std::to_string(charset.size()) + " glyphs of the charset";
        return false;
    }
    for (std::size_t i = 0; i < widths.size(); ++i)
        if (widths[i] > layout.cellWidth) {
            *error = "the width of " + describe_code_point(charset[i]) + ", " +
                     std::to_string(widths[i]) + ", is past the cell's " +
                     std::to_string(layout.cellWidth);
            return false;
        }
    startFont(layout, options, font);
    font->glyphs.reserve(charset.size());
    // Given widths keep each cell's left columns, untrimmed.
    FontOptions cut = options;
    cut.proportional = options.proportional && widths.empty();
    cutGlyphs(sheet, grid, layout, cut, charset.data(), int(charset.size()), &font->glyphs);
    const int H = layout.cellHeight;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        Glyph& glyph = font->glyphs[i];
        // Nothing was trimmed in this case, so W is still the full cell width that the widths were
        // checked against.
        const int W = glyph.width, w = widths[i];
        unsigned char* ink = glyph.ink.data();
        for (int y = 0; y < H; ++y)
            std::copy(ink + y * W, ink + y * W + w, ink + y * w);
        glyph.width = w;
        glyph.ink.resize(std::size_t(w) * H);
    }
    return true;
}

} // namespace

bool font_from_sheet(const PictureView& sheet, const std::vector<char32_t>& charset,
                     const SheetLayout& layout, const FontOptions& options, Font* font,
                     std::string* error)
{
    CellJudge judge(sheet, options);
    return fontFromSheet(judge, charset, layout, options, font, error);
}

bool font_from_sheet(const GintPictureView& sheet, const std::vector<char32_t>& charset,
                     const SheetLayout& layout, const FontOptions& options, Font* font,
                     std::string* error)
{
    ShadeJudge judge(sheet);
    FontOptions gint = options;
    // ShadeJudge applies the gint shades whatever the options say; this setting makes trimGlyph
    // use the gint default for blanks, 1 column.
    gint.ink = InkRule::gint;
    return fontFromSheet(judge, charset, layout, gint, font, error);
}

bool block_file_start(const std::string& fileName, char32_t* first)
{
    std::size_t i = 0;
    if (fileName.compare(0, 2, "U+") == 0)
        i = 2;
    char32_t value = 0;
    const std::size_t digits = i;
    for (; i < fileName.size() && std::isxdigit(static_cast<unsigned char>(fileName[i])); ++i) {
        const char c = fileName[i];
        const int d = hex_digit(c);
        value = value << 4 | char32_t(d);
        // Tested after each digit so the shift cannot overflow: a value of at most 0x10ffff
        // becomes at most 0x10ffffff, which fits in 32 bits.
        if (value > 0x10ffff)
            return false;
    }
    // At least one digit is required, with a dot right after the digits. "3b1.png" builds 0x3,
    // 0x3b, 0x3b1 and passes; what follows the dot is not examined.
    if (i == digits || i >= fileName.size() || fileName[i] != '.')
        return false;
    *first = value;
    return true;
}

bool list_block_files(const std::string& folder, std::vector<BlockPicture>* blocks,
                      std::string* error)
{
    namespace fs = std::filesystem;
    std::error_code failure;
    fs::directory_iterator it(fs::path(folder), failure);
    if (failure) {
        *error = folder + ": " + failure.message();
        return false;
    }
    // Cleared once the folder has opened, so a folder that cannot be opened leaves the caller's
    // list alone.
    blocks->clear();
    for (; it != fs::directory_iterator(); it.increment(failure)) {
        if (failure) {
            *error = folder + ": " + failure.message();
            return false;
        }
        BlockPicture block;
        if (!block_file_start(it->path().filename().string(), &block.first))
            continue;
        block.file = it->path().string();
        blocks->push_back(block);
    }
    // A directory is listed in no set order, but font_from_blocks needs rising code points. Names
    // such as "41.png" and "U+0041.png" give the same start and both stay in the list;
    // font_from_blocks refuses the second.
    std::sort(blocks->begin(), blocks->end(),
              [](const BlockPicture& a, const BlockPicture& b) { return a.first < b.first; });
    if (blocks->empty()) {
        *error = folder + ": no block picture (named by its first code point, as 41.png or "
                          "U+03B1.png)";
        return false;
    }
    return true;
}

bool font_from_blocks(const std::vector<BlockPicture>& blocks, const SheetLayout& layout,
                      const FontOptions& options, Font* font, std::string* error)
{
    if (!checkOptions(layout, options, error))
        return false;
    // From here on the font is being filled, so a later failure leaves it with the glyphs of the
    // blocks already cut.
    startFont(layout, options, font);
    std::int64_t next = 0; // first code point a block may start at
    FontOptions judged = options;
    for (const BlockPicture& block : blocks) {
        std::unique_ptr<RowJudge> judge;
        if (block.gintPicture != nullptr) {
            judge = std::make_unique<ShadeJudge>(*block.gintPicture);
            judged.ink = InkRule::gint;
        } else {
            // Without a gintPicture, picture must be set: it is dereferenced here, and
            // list_block_files leaves both null.
            judge = std::make_unique<CellJudge>(*block.picture, options);
        }
        const RowJudge& picture = *judge;
        const Grid grid = gridOf(picture.width(), picture.height(), layout);
        const int cells = grid.columns * grid.rows;
        if (cells == 0) {
            *error = block.file + ": not one cell of " + std::to_string(layout.cellWidth) + "x" +
                     std::to_string(layout.cellHeight) + " fits";
            return false;
        }
        // Gaps between blocks are fine, overlaps are not. A block of 26 cells from 0x41 sets next
        // to 0x5b, so one starting at 0x61 passes and one at 0x50 is refused.
        if (std::int64_t(block.first) < next) {
            *error = block.file + ": starts at " + describe_code_point(block.first) +
                     ", inside the block before it";
            return false;
        }
        // The sum is one past the last code point, so exactly 0x110000 is allowed: that block ends
        // at U+10FFFF.
        if (std::int64_t(block.first) + cells > 0x110000) {
            *error = block.file + ": runs past U+10FFFF";
            return false;
        }
        std::vector<char32_t> codes(static_cast<std::size_t>(cells));
        for (int i = 0; i < cells; ++i)
            codes[std::size_t(i)] = block.first + char32_t(i);
        cutGlyphs(*judge, grid, layout, judged, codes.data(), cells, &font->glyphs);
        next = std::int64_t(block.first) + cells;
    }
    return true;
}

BitPlane draw_font_text(const Font& font, const std::string& text, int width,
                        std::vector<char32_t>* missing)
{
    std::unordered_map<char32_t, int> index;
    // emplace keeps the first entry, so when a code occurs twice the earlier glyph is drawn.
    for (std::size_t g = 0; g < font.glyphs.size(); ++g)
        index.emplace(font.glyphs[g].code, int(g));
    // The glyphs of each line of the text, a blank as -1 and a line feed as -2.
    std::vector<int> glyphs;
    for (std::size_t at = 0; at < text.size();) {
        bool valid = false;
        const std::size_t size = utf8_character(text, at, &valid);
        char32_t code = 0xfffd;
        if (valid) {
            const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
            // Joins the payload bits of the bytes. For CE B1, 0x0e << 6 is 0x380, and adding 0x31
            // gives 0x3b1. Bytes that are not valid UTF-8 stay U+FFFD and are looked up like any
            // other character.
            code = size == 1   ? byte(at)
                   : size == 2 ? (byte(at) & 0x1fu) << 6 | (byte(at + 1) & 0x3fu)
                   : size == 3 ? (byte(at) & 0x0fu) << 12 | (byte(at + 1) & 0x3fu) << 6 |
                                     (byte(at + 2) & 0x3fu)
                               : (byte(at) & 0x07u) << 18 | (byte(at + 1) & 0x3fu) << 12 |
                                     (byte(at + 2) & 0x3fu) << 6 | (byte(at + 3) & 0x3fu);
        }
        at += size;
        const auto found = index.find(code);
        // A line feed is tested first, so it breaks the line even if the font has a glyph for it.
        // A blank with glyph 5 is stored as -8, and -3 - (-8) gives 5 back.
        if (code == '\n')
            glyphs.push_back(-2);
        else if (found != index.end())
            glyphs.push_back(code == ' ' ? -1 - 2 - found->second : found->second);
        else if (std::find(missing->begin(), missing->end(), code) == missing->end())
            missing->push_back(code);
    }
    // -3 - g stands for a blank drawn with glyph g; a blank without a glyph is not drawn.
    const int spacing = font.spacing;
    const auto widthOf = [&](int g) { return font.glyphs[std::size_t(g)].width; };
    struct Placed
    {
        int glyph, x, line;
    };
    std::vector<Placed> placed;
    int pen = 0, line = 0, right = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const int g = glyphs[i];
        if (g == -2) {
            pen = 0;
            ++line;
            continue;
        }
        if (g <= -3) { // a blank: not drawn past the line's end, where the line breaks
            const int blank = -3 - g;
            if (pen + widthOf(blank) <= width)
                placed.push_back({blank, pen, line});
            // The pen moves on even when the blank was not placed, so the next word finds itself
            // past the end and wraps. Blanks do not raise right, so trailing ones do not widen the
            // plane.
            pen += widthOf(blank) + spacing;
            continue;
        }
        // At a word's start: the whole word on the next line when it passes the end here.
        if (i == 0 || glyphs[i - 1] < 0) {
            // The word's width has spacing between its glyphs but none after the last. Three
            // glyphs of 5 with spacing 1 make 17; at pen 18 and width 30 that reaches 35, so the
            // word moves down.
            int word = 0;
            for (std::size_t j = i; j < glyphs.size() && glyphs[j] >= 0; ++j)
                word += widthOf(glyphs[j]) + (j > i ? spacing : 0);
            if (pen > 0 && pen + word > width) {
                pen = 0;
                ++line;
            }
        }
        // Breaks a word wider than the line between glyphs. The pen > 0 test lets a glyph wider
        // than the whole line be placed at its start instead of moving down again; the plane then
        // cuts it off.
        if (pen > 0 && pen + widthOf(g) > width) {
            pen = 0;
            ++line;
        }
        placed.push_back({g, pen, line});
        right = std::max(right, std::min(width, pen + widthOf(g)));
        pen += widthOf(g) + spacing;
    }
    const int lineHeight = font.lineHeight > 0 ? font.lineHeight : font.height;
    const std::int64_t rows = std::int64_t(line) * lineHeight + font.height;
    // Text without drawn glyphs still gets a plane at least one pixel wide and high. Rows past
    // 4096 are dropped, which the bounds in the loops below take care of.
    BitPlane plane(std::max(right, 1), int(std::clamp<std::int64_t>(rows, 1, 4096)));
    for (const Placed& p : placed) {
        const Glyph& glyph = font.glyphs[std::size_t(p.glyph)];
        const std::int64_t top = std::int64_t(p.line) * lineHeight;
        // Bits are set and never cleared, so glyphs merge where lines overlap because lineHeight
        // is less than height.
        for (int y = 0; y < font.height && top + y < plane.height; ++y)
            for (int x = 0; x < glyph.width && p.x + x < plane.width; ++x)
                if (glyph.ink[std::size_t(y) * glyph.width + x])
                    plane.setBit(p.x + x, int(top + y), true);
    }
    return plane;
}
