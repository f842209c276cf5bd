/*
 * Reads the text of a BDF bitmap font into glyphs, then lays those glyphs into cells of equal
 * height to make a Font. read_bdf takes the header line by line and hands each STARTCHAR to
 * readGlyph, which in turn hands the rows after BITMAP to readBitmap; all three draw lines from
 * the one Reader, so each goes on where the last stopped. The first error ends the reading, with
 * the file name and a line number in its message. font_from_bdf then picks the wanted code points,
 * places each bitmap by the font's ascent and clips what falls outside.
 */
#include "bdf.h"

#include "charset.h"
#include "hexdigits.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

// Bounds a glyph's width and height, so its bits take at most 1024 x 1024 bytes. Some error
// messages spell out 1024 and must change along with it.
constexpr int largest_side = 1024;

// The lines of a text, one at a time, with their numbers.
class Lines
{
  public:
    Lines(const char* data, std::size_t size) : data_(data), size_(size) {}
    // Gives the line without its line feed or a carriage return before it. A last line without a
    // line feed still counts, while a line feed at the very end adds no empty line.
    bool next(std::string* line)
    {
        if (at_ >= size_)
            return false;
        const void* found = std::memchr(data_ + at_, '\n', size_ - at_);
        const std::size_t end =
            found ? std::size_t(static_cast<const char*>(found) - data_) : size_;
        std::size_t stop = end;
        // The test against at_ keeps an empty line from looking at the byte before its own start.
        if (stop > at_ && data_[stop - 1] == '\r')
            --stop;
        line->assign(data_ + at_, stop - at_);
        at_ = end + 1;
        ++number_;
        return true;
    }
    // The number of the line last given, counted from 1; 0 before the first call to next.
    int number() const { return number_; }

  private:
    const char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    int number_ = 0;
};

// The words of a line, into a vector kept from line to line so that reading a font
// allocates nothing a line.
const std::vector<std::string>& words(const std::string& line, std::vector<std::string>* kept)
{
    // The result is *kept itself, so the next call with the same vector overwrites it. read_bdf
    // therefore keeps one vector for its own lines and another for those of the glyphs.
    std::vector<std::string>& out = *kept;
    out.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            out.emplace_back(line, start, i - start);
    }
    return out;
}

// Takes a whole decimal number within low..high and leaves *value alone otherwise.
bool number(const std::string& text, long low, long high, long* value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // errno catches a number too large for long. The test of *end refuses "12x", and also "-",
    // where strtol finds no digits and leaves end at the start.
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// The state shared by the reading functions. It refers to the caller's file name and error string,
// which must outlive it.
struct Reader
{
    const std::string& file;
    Lines lines;
    std::string* error;

    // Returns false each time, so that a caller can report and give up in one statement.
    bool fail(int line, const std::string& what)
    {
        *error = file + ":" + std::to_string(line) + ": " + what;
        return false;
    }
    // The numbers after a keyword: count of them, each within bounds.
    bool numbers(const std::vector<std::string>& w, std::size_t count, long* out)
    {
        // w[0] is the keyword, so count numbers need count + 1 words; words beyond those are
        // ignored. After a failure out may be partly filled.
        if (w.size() < count + 1)
            return fail(lines.number(), w[0] + " needs " + std::to_string(count) + " numbers");
        for (std::size_t i = 0; i < count; ++i)
            if (!number(w[i + 1], -largest_side * 4L, largest_side * 4L, &out[i]))
                return fail(lines.number(),
                            w[0] + ": \"" + w[i + 1] + "\" is not a number in range");
        return true;
    }
};

} // namespace

bool looks_like_bdf(const char* data, std::size_t size)
{
    // A quick look at the first nine bytes; read_bdf itself asks for STARTFONT as a whole word.
    return size >= 9 && std::memcmp(data, "STARTFONT", 9) == 0;
}

namespace {

// The rows of a glyph's BITMAP, glyph->height of them after the BITMAP line, into its bits.
bool readBitmap(Reader& reader, BdfGlyph* glyph)
{
    // Rows are padded to whole bytes, two digits each: a width of 9 needs (9 + 7) / 8 * 2 = 4
    // digits, and a width of 0 needs none.
    const int digits = (glyph->width + 7) / 8 * 2;
    glyph->bits.assign(std::size_t(glyph->width) * glyph->height, 0);
    std::string line;
    for (int y = 0; y < glyph->height; ++y) {
        if (!reader.lines.next(&line))
            return reader.fail(reader.lines.number(),
                               "truncated: glyph \"" + glyph->name + "\" has " + std::to_string(y) +
                                   " of its " + std::to_string(glyph->height) + " BITMAP rows");
        std::string row = line;
        row.erase(std::remove(row.begin(), row.end(), ' '), row.end());
        // Looked for before the digits are counted, so that too few rows get a message of their
        // own.
        if (row == "ENDCHAR")
            return reader.fail(reader.lines.number(),
                               "glyph \"" + glyph->name + "\" has " + std::to_string(y) +
                                   " BITMAP rows, its BBX " + std::to_string(glyph->height));
        // A longer row is accepted and its extra digits are ignored.
        if (int(row.size()) < digits)
            return reader.fail(reader.lines.number(), "BITMAP row of glyph \"" + glyph->name +
                                                          "\" has " + std::to_string(row.size()) +
                                                          " hex digits, its width needs " +
                                                          std::to_string(digits));
        // Checks the digits first, so that the unpacking below works on values from 0 to 15.
        for (int i = 0; i < digits; ++i)
            if (hex_digit(row[std::size_t(i)]) < 0)
                return reader.fail(reader.lines.number(), "BITMAP row of glyph \"" + glyph->name +
                                                              "\" is not hexadecimal");
        for (int x = 0; x < glyph->width; ++x) {
            // Four pixels a digit, the leftmost in the highest bit. For x = 5 that is digit 1
            // shifted right by 2; the row "A0" at width 3 gives 1, 0, 1.
            const int d = hex_digit(row[std::size_t(x / 4)]);
            glyph->bits[std::size_t(y) * glyph->width + x] = (d >> (3 - x % 4)) & 1;
        }
    }
    return true;
}

// What the font's header gives every glyph that does not say otherwise.
struct GlyphDefaults
{
    // In the order of the keyword's numbers: width, height, x offset, y offset.
    long box[4] = {0, 0, 0, 0}; // FONTBOUNDINGBOX
    bool haveBox = false;
    long advance = -1; // the font's DWIDTH; -1 for none
};

// One glyph, from the line after its STARTCHAR to its ENDCHAR, into *glyph (whose name
// and line are set). The words vector is kept from line to line.
bool readGlyph(Reader& reader, const GlyphDefaults& font, std::vector<std::string>* kept,
               BdfGlyph* glyph)
{
    // A font box stands in for a missing BBX, so haveBbx may start out true.
    bool haveEncoding = false, haveBbx = font.haveBox, haveBitmap = false;
    // The advance falls back from the font's DWIDTH to the width of its box, then to 0; a DWIDTH
    // in the glyph replaces it below.
    glyph->advance = int(font.advance >= 0 ? font.advance : font.haveBox ? font.box[0] : 0);
    if (font.haveBox) {
        glyph->width = int(font.box[0]);
        glyph->height = int(font.box[1]);
        glyph->xOffset = int(font.box[2]);
        glyph->yOffset = int(font.box[3]);
    }
    std::string line;
    long v[4] = {0, 0, 0, 0};
    bool done = false;
    while (!done) {
        if (!reader.lines.next(&line))
            return reader.fail(reader.lines.number(),
                               "truncated: glyph \"" + glyph->name + "\" has no ENDCHAR");
        const std::vector<std::string>& g = words(line, kept);
        if (g.empty())
            continue;
        if (g[0] == "ENCODING") {
            if (!reader.numbers(g, 1, v))
                return false;
            // A negative encoding marks a glyph without a code; it is still read and checked in
            // full, then dropped by read_bdf.
            glyph->code = v[0] < 0 ? -1 : v[0];
            // After -1 a second number may give the code instead: "ENCODING -1 300" gives 300.
            if (g.size() > 2 && v[0] == -1 && number(g[2], 0, 0x10ffff, &v[1]))
                glyph->code = v[1];
            if (glyph->code > 0x10ffff)
                return reader.fail(reader.lines.number(), "ENCODING past U+10FFFF");
            haveEncoding = true;
        } else if (g[0] == "DWIDTH") {
            // Just the first number, the horizontal advance, is used.
            if (!reader.numbers(g, 1, v))
                return false;
            if (v[0] < 0 || v[0] > largest_side)
                return reader.fail(reader.lines.number(), "DWIDTH must be from 0 to 1024");
            glyph->advance = int(v[0]);
        } else if (g[0] == "BBX") {
            // The bits are already laid out by the old width and height; a new size would make
            // every later index into them wrong.
            if (haveBitmap)
                return reader.fail(reader.lines.number(), "BBX after the BITMAP");
            if (!reader.numbers(g, 4, v))
                return false;
            if (v[0] < 0 || v[1] < 0 || v[0] > largest_side || v[1] > largest_side)
                return reader.fail(reader.lines.number(), "BBX size must be from 0 to 1024");
            glyph->width = int(v[0]);
            glyph->height = int(v[1]);
            glyph->xOffset = int(v[2]);
            glyph->yOffset = int(v[3]);
            haveBbx = true;
        } else if (g[0] == "BITMAP") {
            if (haveBitmap)
                return reader.fail(reader.lines.number(),
                                   "glyph \"" + glyph->name + "\" has two BITMAPs");
            haveBitmap = true;
            // ENCODING has to come before BITMAP. What is missing is reported at the glyph's
            // STARTCHAR line, as no single later line is at fault.
            if (!haveEncoding)
                return reader.fail(glyph->line, "glyph \"" + glyph->name + "\" has no ENCODING");
            if (!haveBbx)
                return reader.fail(glyph->line, "glyph \"" + glyph->name + "\" has no BBX");
            if (!readBitmap(reader, glyph))
                return false;
        } else if (g[0] == "ENDCHAR") {
            // Lines with other keywords fall through this chain unread, and so do bitmap rows
            // beyond the glyph's height.
            done = true;
        } else if (g[0] == "STARTCHAR" || g[0] == "ENDFONT") {
            // Stops at the start of the next glyph, which would otherwise be read into this one.
            return reader.fail(reader.lines.number(),
                               "glyph \"" + glyph->name + "\" has no ENDCHAR");
        }
    }
    // Reached without an encoding when the glyph has no BITMAP either, since BITMAP checks for it
    // above.
    if (!haveEncoding)
        return reader.fail(glyph->line, "glyph \"" + glyph->name + "\" has no ENCODING");
    if (!haveBitmap)
        return reader.fail(glyph->line, "glyph \"" + glyph->name + "\" has no BITMAP");
    return true;
}

} // namespace

bool read_bdf(const char* data, std::size_t size, const std::string& file, BdfFont* bdf,
              std::string* error)
{
    Reader reader{file, Lines(data, size), error};
    *bdf = BdfFont();
    std::string line;
    std::vector<std::string> lineWords, glyphWords;
    if (!reader.lines.next(&line) || words(line, &lineWords).empty() || lineWords[0] != "STARTFONT")
        return reader.fail(1, "not a BDF font (no STARTFONT)");
    GlyphDefaults font;
    // Another name for font.box, so it shows the numbers once the FONTBOUNDINGBOX line has been
    // read.
    const long* box = font.box;
    bool haveAscent = false, haveDescent = false;
    bool ended = false;
    while (!ended && reader.lines.next(&line)) {
        const std::vector<std::string>& w = words(line, &lineWords);
        if (w.empty())
            continue;
        long v[4] = {0, 0, 0, 0};
        if (w[0] == "FONTBOUNDINGBOX") {
            if (!reader.numbers(w, 4, font.box))
                return false;
            if (box[0] < 0 || box[1] < 0 || box[0] > largest_side || box[1] > largest_side)
                return reader.fail(reader.lines.number(),
                                   "FONTBOUNDINGBOX size must be from 0 to 1024");
            font.haveBox = true;
        } else if (w[0] == "FONT_ASCENT" || w[0] == "FONT_DESCENT") {
            if (!reader.numbers(w, 1, v))
                return false;
            if (v[0] < 0 || v[0] > largest_side)
                return reader.fail(reader.lines.number(), w[0] + " must be from 0 to 1024");
            (w[0] == "FONT_ASCENT" ? bdf->ascent : bdf->descent) = int(v[0]);
            (w[0] == "FONT_ASCENT" ? haveAscent : haveDescent) = true;
        } else if (w[0] == "DWIDTH") {
            if (!reader.numbers(w, 1, v))
                return false;
            if (v[0] < 0 || v[0] > largest_side)
                return reader.fail(reader.lines.number(), "DWIDTH must be from 0 to 1024");
            // Applies to the glyphs that follow, because readGlyph copies the defaults when it
            // starts.
            font.advance = v[0];
        } else if (w[0] == "ENDFONT") {
            ended = true;
        } else if (w[0] == "STARTCHAR") {
            BdfGlyph glyph;
            glyph.line = reader.lines.number();
            // The name is the rest of the line from the second word on, so "STARTCHAR left arrow"
            // gives "left arrow". In "STARTCHAR A" the search from 9 passes over the A inside the
            // keyword.
            glyph.name = w.size() > 1 ? line.substr(line.find(w[1], w[0].size())) : std::string();
            if (!readGlyph(reader, font, &glyphWords, &glyph))
                return false;
            // Glyphs without a code end here, so font_from_bdf sees no negative codes from this
            // reader.
            if (glyph.code >= 0)
                bdf->glyphs.push_back(std::move(glyph));
        }
    }
    // The loop also ends when the lines run out. Text after ENDFONT is not looked at.
    if (!ended)
        return reader.fail(reader.lines.number(), "truncated: no ENDFONT");
    // Done after the loop, so the order of the header lines does not matter. A box 16 high with y
    // offset -4 gives ascent 12 and descent 4. The flags tell a stated 0 from a missing value, and
    // each of the two falls back by itself.
    if (!haveAscent)
        bdf->ascent = font.haveBox ? int(std::max(0L, box[1] + box[3])) : 0;
    if (!haveDescent)
        bdf->descent = font.haveBox ? int(std::max(0L, -box[3])) : 0;
    // Guarantees font_from_bdf a height of at least 1 for a font read here.
    if (bdf->ascent + bdf->descent < 1)
        return reader.fail(reader.lines.number(),
                           "the font has no height (FONT_ASCENT, FONT_DESCENT)");
    return true;
}

bool font_from_bdf(const BdfFont& bdf, const std::vector<char32_t>* charset, bool skipMissing,
                   const FontOptions& options, Font* font, std::vector<std::string>* warnings,
                   std::string* error)
{
    // emplace keeps the first glyph when two share a code. The pointers lead into bdf.glyphs,
    // which stays unchanged during the call.
    std::unordered_map<long, const BdfGlyph*> byCode;
    for (const BdfGlyph& glyph : bdf.glyphs)
        byCode.emplace(glyph.code, &glyph);
    std::vector<char32_t> codes;
    if (charset != nullptr) {
        // A given charset sets the order of the glyphs and keeps its repeats; without one, the
        // font's own codes are used in rising order, each once.
        codes = *charset;
    } else {
        for (const BdfGlyph& glyph : bdf.glyphs)
            codes.push_back(char32_t(glyph.code));
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    }
    *font = Font();
    font->height = bdf.ascent + bdf.descent;
    font->ascent = bdf.ascent;
    font->spacing = options.spacing;
    // A negative lineHeight in the options means the font's own height.
    font->lineHeight = options.lineHeight >= 0 ? options.lineHeight : font->height;
    const int H = font->height;
    // Every glyph is held as a byte a pixel: a bound well past any real font's size.
    constexpr std::int64_t largest_font_pixels = std::int64_t(1) << 26;
    std::int64_t pixels = 0;
    for (const char32_t code : codes) {
        const auto found = byCode.find(long(code));
        if (found == byCode.end()) {
            const std::string what = "the font has no glyph for " + describe_code_point(code);
            if (!skipMissing) {
                *error = what;
                return false;
            }
            warnings->push_back(what + ", left out");
            continue;
        }
        const BdfGlyph& source = *found->second;
        // Counted before the ink is allocated, so the limit also bounds the memory taken. Glyphs
        // of 16 x 16 add 256 each, which allows 262144 of them.
        pixels += std::int64_t(source.advance) * H;
        if (pixels > largest_font_pixels) {
            *error = "the font's glyphs take more than 64 Mi pixels";
            return false;
        }
        Glyph glyph;
        glyph.code = code;
        glyph.width = source.advance;
        glyph.ink.assign(std::size_t(glyph.width) * H, 0);
        // The cell row where the bitmap's first row goes. With ascent 12, y offset -2 and height
        // 10 it is 12 - 8 = 4, so the bitmap fills rows 4 to 13. It is negative for a glyph that
        // rises above the ascent.
        const int top = bdf.ascent - (source.yOffset + source.height);
        bool clipped = false;
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x) {
                // Blank pixels are passed over before the bounds test, so a glyph whose box sticks
                // out but whose ink fits gives no warning.
                if (!source.bits[std::size_t(y) * source.width + x])
                    continue;
                const int cx = source.xOffset + x, cy = top + y;
                if (cx < 0 || cx >= glyph.width || cy < 0 || cy >= H) {
                    clipped = true;
                    continue;
                }
                glyph.ink[std::size_t(cy) * glyph.width + cx] = 1;
            }
        // One warning a glyph, however many pixels were lost. Warnings are added to what the
        // vector already holds.
        if (clipped)
            warnings->push_back("glyph \"" + source.name + "\" (" + describe_code_point(code) +
                                "): ink outside its cell is clipped");
        font->glyphs.push_back(std::move(glyph));
    }
    // Happens when every wanted glyph was left out, or when none was wanted to begin with.
    if (font->glyphs.empty()) {
        *error = "the font has none of the charset's glyphs";
        return false;
    }
    // Comparing each width with the first is enough: if all equal it, the font has one fixed
    // width. A font of one glyph counts as fixed.
    font->proportional = std::any_of(font->glyphs.begin(), font->glyphs.end(), [&](const Glyph& g) {
        return g.width != font->glyphs[0].width;
    });
    return true;
}
