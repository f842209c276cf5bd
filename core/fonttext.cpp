/*
 * Turns a Font into C source text for one of three display libraries and streams it to a TextSink.
 * write_font_text wraps the sink in a Text and runs the writer for the chosen target. Each writer
 * first packs the glyph ink into vectors and checks that the values fit the target's fields, and
 * only then emits its declarations, so a font that is refused leaves the sink untouched. A sink
 * failure does not stop a writer: Text remembers it, drops the later output, and write_font_text
 * looks at it once at the end. Glyph ink is read as height rows of width entries, non-zero meaning
 * a set pixel.
 */
#include "fonttext.h"

#include "charset.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

// Numbers of any width for the text writer: decimal, or hexadecimal of a fixed digit count.
struct Numbers
{
    // Borrowed, not owned: the vector behind it must stay alive and unchanged while the values are
    // written.
    const std::uint32_t* data;
    int hexDigits; // 0 for decimal
    // Both 4294967295 and 0xffffffff take ten characters, and the comma makes eleven. The buffer
    // in Text::values is sized through this type, so hexDigits above 8 would break the bound.
    static constexpr int widest = 11;

    // Returns the position after the value, while putComma and putLast return the number of
    // characters written.
    template <typename Char> Char* put(Char* out, int i) const
    {
        const std::uint32_t v = data[i];
        if (hexDigits > 0)
            return textcore::HexBytes::putHex(out, v, hexDigits);
        return textcore::putDecimal(out, v);
    }
    template <typename Char> int putComma(Char* out, int i) const
    {
        Char* end = put(out, i);
        *end++ = Char(',');
        return int(end - out);
    }
    template <typename Char> int putLast(Char* out, int i) const { return int(put(out, i) - out); }
};

// A piece of text built and handed on.
class Text
{
  public:
    // Keeps a reference to the sink, so the sink must outlive this object.
    explicit Text(const TextSink& write) : write_(write) {}
    Text& operator<<(const std::string& s)
    {
        // Once the sink has returned false, the short circuit keeps it from being called again, so
        // nothing follows a gap in the text.
        ok_ = ok_ && write_(s.data(), s.size());
        return *this;
    }
    Text& operator<<(long v) { return *this << std::to_string(v); }
    // "{ v, v, ... }" of count values (wrapped at 75 columns).
    void values(const std::vector<std::uint32_t>& v, int hexDigits)
    {
        // C before C23 has no empty initialiser, so an empty vector still yields one zero.
        if (v.empty()) {
            *this << "{ 0 }";
            return;
        }
        // The writer does not check for room, so the buffer is allocated for the longest possible
        // text up front and only the part actually used is handed on.
        const std::size_t room =
            std::size_t(textcore::valuesBound<Numbers>(std::int64_t(v.size())) + textcore::slack);
        std::unique_ptr<char[]> buffer(new char[room]);
        char* end = textcore::writeValues(buffer.get(), Numbers{v.data(), hexDigits}, int(v.size()),
                                          true, true);
        ok_ = ok_ && write_(buffer.get(), std::size_t(end - buffer.get()));
    }
    // Emits a whole declaration with type, name, bounds and semicolon, unlike values, which emits
    // only the initialiser and leaves the rest to the caller.
    void bytes(const std::vector<unsigned char>& data, const std::string& name)
    {
        // An array of length zero is not valid C, so empty data becomes one zero byte.
        if (data.empty()) {
            *this << byte_array_type << name << "[1] = { 0 };\n";
            return;
        }
        ok_ = ok_ && write_byte_declaration(data.data(), int(data.size()), true, true, name.data(),
                                            name.size(), write_);
    }
    bool ok() const { return ok_; }

  private:
    const TextSink& write_;
    bool ok_ = true;
};

// digits is a minimum: 0x41 with 4 gives "0x0041", while 0x1f600 with 4 keeps all five digits. The
// buffer has ample space for the widths of up to 8 used here.
std::string hex(std::uint32_t v, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", digits, unsigned(v));
    return text;
}

// A C string literal of UTF-8 text, bytes past ASCII and quotes escaped.
std::string literal(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        // char may be signed, which would make bytes from 0x80 up negative and give wrong octal
        // digits.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7f) {
            // An octal escape ends after three digits, so a digit that follows in the text is not
            // drawn into it, as it would be with a hexadecimal escape. The UTF-8 bytes 0xc3 0xa9
            // become \303\251.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\%03o", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Emits size macros, the code point ranges, and per-glyph widths, offsets and bitmaps. The
// per-glyph arrays follow the order of font.glyphs, which is also the order font_ranges walks, so
// the counts of the earlier ranges add up to a glyph's index.
bool writeMl(const Font& font, const FontTextOptions& o, Text& t, std::string* error)
{
    (void)error;
    const auto ranges = font_ranges(font);
    std::vector<unsigned char> bits, widths;
    std::vector<std::uint32_t> offsets, rangeValues;
    const int H = font.height;
    for (const Glyph& g : font.glyphs) {
        // Taken before the resize, this is the glyph's first byte in bits. A glyph of width 0 adds
        // no bytes and shares its offset with the next one.
        offsets.push_back(std::uint32_t(bits.size()));
        widths.push_back((unsigned char)g.width);
        const int w = g.width;
        // Each row starts on a new byte. At width 10 the stride is 2, and the pixel at x = 9 is
        // bit 0x40 of the row's second byte.
        const int stride = (w + 7) / 8;
        const std::size_t start = bits.size();
        bits.resize(start + std::size_t(stride) * H, 0);
        // Eight pixels a byte, from locals: the glyph's ink and the bits never alias.
        const unsigned char* ink = g.ink.data();
        // Must be taken after the resize, which can move the vector's storage.
        unsigned char* row = bits.data() + start;
        for (int y = 0; y < H; ++y, ink += w, row += stride)
            for (int x = 0; x < w; x += 8) {
                unsigned byte = 0;
                // The last byte of a row may cover fewer than eight pixels; its remaining low bits
                // stay 0.
                const int end = std::min(8, w - x);
                for (int i = 0; i < end; ++i)
                    byte |= unsigned(ink[x + i] != 0) << (7 - i);
                row[x / 8] = (unsigned char)byte;
            }
    }
    // The widths were already narrowed to one byte above, where 256 would have become 0. This
    // check comes before the first output, so such a value is never emitted.
    for (const Glyph& g : font.glyphs)
        if (g.width > 255) {
            *error = "glyph " + describe_code_point(g.code) + " is wider than 255 pixels";
            return false;
        }
    const std::string& n = o.name;
    t << "#define " << n << "_HEIGHT " << long(font.height) << "\n";
    t << "#define " << n << "_COUNT " << long(font.glyphs.size()) << "\n";
    t << "#define " << n << "_SPACING " << long(font.spacing) << "\n";
    t << "#define " << n << "_RANGES " << long(ranges.size()) << "\n";
    // unsigned long has at least 32 bits in C, which code points past U+FFFF need.
    t << "static const unsigned long " << n << "_ranges[" << long(ranges.size()) << "][2] = {\n";
    for (const auto& r : ranges)
        t << "\t{ " << hex(r.first, 4) << ", " << long(r.second) << " },\n";
    t << "};\n";
    t.bytes(widths, n + "_width");
    // No offset exceeds bits.size(), so up to 65535 bytes the 16-bit type holds them all.
    t << "static const unsigned " << (bits.size() > 65535 ? "long " : "short ") << n << "_offset["
      << long(offsets.size()) << "] = ";
    t.values(offsets, 0);
    t << ";\n";
    t.bytes(bits, n + "_bits");
    return true;
}

// Emits a font_t and the arrays it points to. Glyph bits go into 32-bit words, highest bit first,
// with no padding between rows, and each glyph starts on a new word.
bool writeGint(const Font& font, const FontTextOptions& o, Text& t, std::string* error)
{
    const auto ranges = font_ranges(font);
    const int H = font.height;
    for (const Glyph& g : font.glyphs)
        if (g.width < 1 || g.width > 32) {
            *error = "glyph " + describe_code_point(g.code) + " is " + std::to_string(g.width) +
                     " pixels wide; gint draws glyphs 1 to 32 pixels wide";
            return false;
        }
    for (const auto& r : ranges)
        if (r.second > 4095 || r.first > 0xfffff) {
            *error = "the block from " + describe_code_point(r.first) +
                     " does not fit gint's block word (start below U+100000, at most 4095 glyphs)";
            return false;
        }
    // A negative option selects the default. With that default a line height of 255 gives a
    // distance of 256, which the check below refuses.
    const int lineDistance = o.lineDistance >= 0 ? o.lineDistance : font.lineHeight + 1;
    if (H > 255 || font.lineHeight > 255 || ranges.size() > 255 || font.spacing > 255 ||
        font.spacing < 0 || lineDistance > 255) {
        *error = "gint keeps the height, line height, block count, spacing and line distance "
                 "in one byte each (0 to 255)";
        return false;
    }
    std::vector<std::uint32_t> blocks, words, index;
    std::vector<std::uint32_t> widths;
    // The upper 20 bits hold the first code point and the lower 12 the count, which is where the
    // limits above come from. A run of 95 glyphs from 0x20 gives 0x0002005f.
    for (const auto& r : ranges)
        blocks.push_back(std::uint32_t(r.first) << 12 | std::uint32_t(r.second));
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const Glyph& g = font.glyphs[i];
        // Only every eighth glyph gets an index entry, the word where its data begins. The glyphs
        // between are reached by adding up the sizes that follow from the widths.
        if (i % 8 == 0)
            index.push_back(std::uint32_t(words.size()));
        widths.push_back(std::uint32_t(g.width));
        const std::size_t first = words.size();
        const std::size_t bitCount = std::size_t(g.width) * H;
        // Rounds up to whole words: a 5 by 7 glyph has 35 bits and takes 2 words, with pixel 33 at
        // 0x40000000 of the second.
        words.resize(first + (bitCount + 31) / 32, 0);
        for (std::size_t b = 0; b < bitCount; ++b)
            if (g.ink[b])
                words[first + b / 32] |= 0x80000000u >> (b % 32);
    }
    // Index entries are 16 bits wide. A font that is not proportional is written without an index,
    // so the limit does not apply to it.
    if (words.size() > 65535 && font.proportional) {
        *error = "the glyphs take more than 65,535 words, past gint's glyph index";
        return false;
    }
    const std::string& n = o.name;
    if (o.include)
        t << "#include <gint/display.h>\n";
    if (!o.title.empty())
        t << "static const char " << n << "_title[] = " << literal(o.title) << ";\n";
    t << "static const uint32_t " << n << "_blocks[" << long(blocks.size()) << "] = ";
    t.values(blocks, 8);
    // With no glyph words the array is declared with one element, matching the "{ 0 }" that values
    // writes for an empty vector.
    t << ";\nstatic const uint32_t " << n << "_glyphs["
      << long(std::max<std::size_t>(words.size(), 1)) << "] = ";
    t.values(words, 8);
    t << ";\n";
    if (font.proportional) {
        t << "static const uint16_t " << n << "_index[" << long(index.size()) << "] = ";
        t.values(index, 0);
        t << ";\nstatic const uint8_t " << n << "_width[" << long(widths.size()) << "] = ";
        t.values(widths, 0);
        t << ";\n";
    }
    t << "const font_t " << n << " = {\n";
    t << "\t.name = " << (o.title.empty() ? std::string("NULL") : n + "_title") << ",\n";
    // Members left out of a designated initialiser are zero, so flags are written only when set.
    if (o.flags & gint_flag_bold)
        t << "\t.bold = 1,\n";
    if (o.flags & gint_flag_italic)
        t << "\t.italic = 1,\n";
    if (o.flags & gint_flag_serif)
        t << "\t.serif = 1,\n";
    if (o.flags & gint_flag_mono)
        t << "\t.mono = 1,\n";
    t << "\t.prop = " << long(font.proportional ? 1 : 0) << ",\n";
    t << "\t.line_height = " << long(font.lineHeight) << ", .data_height = " << long(H) << ",\n";
    t << "\t.block_count = " << long(blocks.size())
      << ", .glyph_count = " << long(font.glyphs.size()) << ",\n";
    t << "\t.char_spacing = " << long(font.spacing) << ",\n";
    // Written only for the Pointer generation, whose structure has this member.
    if (o.generation == GintStruct::Pointer)
        t << "\t.line_distance = " << long(lineDistance) << ",\n";
    t << "\t.blocks = (void *)" << n << "_blocks,\n";
    t << "\t.data = (uint32_t *)" << n << "_glyphs,\n";
    if (font.proportional) {
        t << "\t.glyph_index = (uint16_t *)" << n << "_index,\n";
        t << "\t.glyph_width = (uint8_t *)" << n << "_width,\n";
    } else {
        // The first glyph's width stands for all of them, so a font not marked proportional must
        // have equal widths. The storage size is the same rounding up to words as in the packing
        // loop.
        const int width = font.glyphs.empty() ? 0 : font.glyphs[0].width;
        t << "\t.width = " << long(width) << ", .storage_size = " << long((width * H + 31) / 32)
          << ",\n";
    }
    t << "};\n";
    return true;
}

// Emits a GFXfont whose glyph table has one entry for every code from the lowest to the highest.
// Each bitmap is cropped to the ink, and offsets place it relative to the cursor and baseline.
bool writeGfx(const Font& font, const FontTextOptions& o, Text& t, std::string* error)
{
    // Sorts pointers, so the font keeps its own order and no glyph is copied. The lowest and
    // highest codes are then at the two ends.
    std::vector<const Glyph*> sorted;
    for (const Glyph& g : font.glyphs)
        sorted.push_back(&g);
    std::sort(sorted.begin(), sorted.end(),
              [](const Glyph* a, const Glyph* b) { return a->code < b->code; });
    if (sorted.empty() || sorted.back()->code > 0xffff || font.lineHeight > 255) {
        *error = "GFX fonts hold code points up to U+FFFF and a line height up to 255";
        return false;
    }
    const char32_t first = sorted.front()->code, last = sorted.back()->code;
    std::vector<unsigned char> bitmap;
    struct Entry
    {
        std::uint32_t offset;
        int width, height, advance, xOffset, yOffset;
    };
    // Codes without a glyph keep this zero entry, with no size and no advance. Codes 0x41 and 0x44
    // alone give four entries, the middle two empty.
    std::vector<Entry> entries(std::size_t(last - first + 1), Entry{0, 0, 0, 0, 0, 0});
    const int H = font.height;
    for (const Glyph* g : sorted) {
        // The box starts inside out, so the first ink pixel sets all four edges, and right stays
        // -1 for a blank glyph. Such a glyph adds no bitmap bytes but keeps its advance.
        int left = g->width, right = -1, top = H, bottom = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < g->width; ++x)
                if (g->ink[std::size_t(y) * g->width + x]) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        Entry e{std::uint32_t(bitmap.size()), 0, 0, g->width + font.spacing, 0, 0};
        if (right >= 0) {
            e.width = right - left + 1;
            e.height = bottom - top + 1;
            e.xOffset = left;
            // Counts from the baseline, negative above it: a top row of 2 with an ascent of 9
            // gives -7.
            e.yOffset = top - font.ascent;
            // The bit counter runs on across rows, so only the glyph's end is padded to a byte. A
            // 3 by 7 box has 21 bits and takes 3 bytes.
            std::size_t bit = 0;
            bitmap.resize(bitmap.size() + (std::size_t(e.width) * e.height + 7) / 8, 0);
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x, ++bit)
                    if (g->ink[std::size_t(y) * g->width + x])
                        bitmap[e.offset + bit / 8] |= (unsigned char)(0x80 >> (bit % 8));
        }
        if (e.width > 255 || e.height > 255 || e.advance > 255 || e.xOffset > 127 ||
            e.yOffset < -128 || e.yOffset > 127 || e.offset > 65535) {
            *error = "glyph " + describe_code_point(g->code) +
                     " does not fit GFX's fields (sizes to 255, offsets -128 to 127, bitmap "
                     "offsets to 65,535)";
            return false;
        }
        entries[g->code - first] = e;
    }
    const std::string& n = o.name;
    if (o.include)
        t << "#include <Adafruit_GFX.h>\n";
    t << "const uint8_t " << n << "_bitmaps[] PROGMEM = ";
    // Widened only because Text::values takes 32-bit values; two hex digits still suffice for
    // each.
    std::vector<std::uint32_t> values(bitmap.begin(), bitmap.end());
    t.values(values, 2);
    t << ";\nconst GFXglyph " << n << "_glyphs[] PROGMEM = {\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        t << "\t{ " << long(e.offset) << ", " << long(e.width) << ", " << long(e.height) << ", "
          << long(e.advance) << ", " << long(e.xOffset) << ", " << long(e.yOffset) << " }, /* "
          << describe_code_point(first + char32_t(i)).substr(0, 6) << " */\n";
    }
    t << "};\nconst GFXfont " << n << " PROGMEM = { (uint8_t *)" << n << "_bitmaps, (GFXglyph *)"
      << n << "_glyphs, " << hex(first, 4) << ", " << hex(last, 4) << ", " << long(font.lineHeight)
      << " };\n";
    return true;
}

} // namespace

// A run grows only when a glyph's code directly follows the run's last one, so a gap, a step back
// or a repeated code starts a new run. Codes 0x41, 0x42, 0x43, 0x61 give (0x41, 3) and (0x61, 1).
std::vector<std::pair<char32_t, int>> font_ranges(const Font& font)
{
    std::vector<std::pair<char32_t, int>> ranges;
    for (const Glyph& g : font.glyphs) {
        if (!ranges.empty() && ranges.back().first + char32_t(ranges.back().second) == g.code)
            ++ranges.back().second;
        else
            ranges.emplace_back(g.code, 1);
    }
    return ranges;
}

// Must be kept in step with the writers above. For gint the list also has the title, index and
// width names, which writeGint defines only for some fonts.
std::vector<std::string> font_text_names(const FontTextOptions& options)
{
    const std::string& n = options.name;
    switch (options.target) {
    case FontTarget::ml:
        return {n + "_HEIGHT", n + "_COUNT", n + "_SPACING", n + "_RANGES",
                n + "_ranges", n + "_width", n + "_offset",  n + "_bits"};
    case FontTarget::gint:
        return {n, n + "_title", n + "_blocks", n + "_glyphs", n + "_index", n + "_width"};
    case FontTarget::gfx:
        break;
    }
    return {n, n + "_bitmaps", n + "_glyphs"};
}

// error must point to a string, because every failure is stored through it without a test.
bool write_font_text(const Font& font, const FontTextOptions& options, const TextSink& write,
                     std::string* error)
{
    Text text(write);
    bool ok = false;
    switch (options.target) {
    case FontTarget::ml:
        ok = writeMl(font, options, text, error);
        break;
    case FontTarget::gint:
        ok = writeGint(font, options, text, error);
        break;
    case FontTarget::gfx:
        ok = writeGfx(font, options, text, error);
        break;
    }
    // A writer's true says only that the font fits the target. Sink failures are recorded in text,
    // and a writer's own message is left as it is.
    if (ok && !text.ok()) {
        *error = "the text could not be written";
        return false;
    }
    return ok;
}
