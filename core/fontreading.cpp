/*
 * Turns the C source of a bitmap font back into glyphs that hold one ink byte per pixel. A Reader
 * first flattens the whole text into a Text: the numeric defines, and the declarations with their
 * initializers as flat lists of items. read_font_text then picks a declaration by its type word
 * and hands it to readGint or readGfx, or falls back to readMl for a set of tables that share a
 * name prefix. These look up the arrays they need by name in the finished Text, so the order of
 * arrays in the source does not matter. They fill the caller's ReadFont as they go, so after a
 * failure it may be partly filled.
 */
#include "fontreading.h"

#include "charset.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

namespace {

// The number of code points up to U+10FFFF. Ranges may repeat or overlap and each still pass its
// own check, so the sum of their counts is held to this as well.
constexpr std::size_t largest_glyph_count = 0x110000;
// The most ink cells (one byte each) a font read from a text may hold: glyphs may share
// their bits, so a small text could otherwise ask for any amount.
constexpr std::int64_t largest_ink = std::int64_t(64) << 20;

// Adds one glyph to the running total and tells whether the limit is passed; exactly 64 Mi still
// fits. Callers ask before they allocate the glyph's ink, and raise negative widths to 0 so that
// the total cannot shrink.
bool tooMuchInk(std::int64_t* total, std::int64_t width, std::int64_t height)
{
    *total += width * height;
    return *total > largest_ink;
}

// One value of an initializer: a number, a name (a pointer cast to an array, NULL), or a
// string literal; with the field it is given to, for designated ones.
struct Item
{
    enum Kind
    {
        Number,
        Name,
        String,
    };
    Kind kind = Number;
    // Set for a Number only; a Name or String leaves it 0 and uses text instead.
    std::int64_t number = 0;
    std::string text;
    // Empty for a positional value. Values in nested braces carry the field of the enclosing
    // designator unless they have their own.
    std::string field;
};

// A declaration with an initializer: its type's words, its name, its values flattened.
struct Declaration
{
    // For "static const font_t f" the words are static, const and font_t, and the name is f.
    std::vector<std::string> type;
    std::string name;
    std::vector<Item> items;
    // The line of the '=', which error messages point at.
    int line = 0;
};

// What the Reader gathers and the font readers search; declarations stay in the order of the text.
struct Text
{
    // A name defined twice keeps its last value.
    std::map<std::string, std::int64_t> defines;
    std::vector<Declaration> declarations;
};

// A reader of the C that the font texts are made of: comments, preprocessor lines (of which
// "#define NAME NUMBER" is kept), declarations with brace initializers, casts, designated
// fields, string literals and numbers with their suffixes.
class Reader
{
  public:
    // Keeps pointers into the caller's buffer, which must outlive the reader. The end is explicit,
    // so no closing NUL is needed.
    Reader(const char* data, std::size_t size) : at_(data), end_(data + size) {}

    // Collects words until a '=' shows that they were a declaration, then lets value() flatten the
    // initializer. Anything that reaches ';' without a '=' is dropped. On false, error is set and
    // line() tells where reading stopped.
    bool read(Text* text, std::string* error)
    {
        Declaration current;
        bool named = false;
        while (skip()) {
            if (*at_ == '#') {
                directive(text);
                continue;
            }
            if (*at_ == ';') {
                ++at_;
                // Forgets the words of something like "extern const font_t f;", which would
                // otherwise end up in the type of the next declaration.
                current = Declaration();
                named = false;
                continue;
            }
            if (*at_ == '=') {
                ++at_;
                current.line = line_;
                if (!skip())
                    return fail(error, "the text ends in a declaration");
                if (!value(&current, std::string(), 0, error))
                    return false;
                // An initializer with no word before its '=' is parsed to get past it, but not
                // kept.
                if (!current.name.empty())
                    text->declarations.push_back(std::move(current));
                current = Declaration();
                named = false;
                continue;
            }
            // The size is skipped unread, so a macro name in "x[COUNT]" cannot take the place of
            // x.
            if (*at_ == '[') {
                named = true; // the name is the word before the first size
                while (at_ < end_ && *at_ != ']')
                    ++at_;
                if (at_ < end_)
                    ++at_;
                continue;
            }
            if (isWordStart(*at_)) {
                const std::string w = word();
                // Each new word moves the previous candidate into the type, so the last word
                // before '[' or '=' ends up as the name. PROGMEM is left out because it may stand
                // right after the name and would replace it.
                if (w != "PROGMEM" && !named) {
                    if (!current.name.empty())
                        current.type.push_back(current.name);
                    current.name = w;
                }
                continue;
            }
            ++at_; // any other punctuation of a declaration: '*', '(', ')'
        }
        return true;
    }

    // Counted from 1; after a failed read it is the line where reading stopped.
    int line() const { return line_; }

  private:
    static bool isWordStart(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    static bool isWord(char c) { return isWordStart(c) || (c >= '0' && c <= '9'); }

    // Returns false in all cases, so that a caller can report and leave in one statement.
    bool fail(std::string* error, const std::string& what) const
    {
        *error = what;
        return false;
    }

    // Skips blanks and comments; false at the end.
    bool skip()
    {
        // When this returns true, at_ is before end_ and *at_ may be read; the parsing methods
        // rely on that.
        while (at_ < end_) {
            const char c = *at_;
            if (c == '\n') {
                ++line_;
                ++at_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++at_;
            } else if (c == '/' && at_ + 1 < end_ && at_[1] == '*') {
                at_ += 2;
                while (at_ + 1 < end_ && !(at_[0] == '*' && at_[1] == '/')) {
                    line_ += *at_ == '\n';
                    ++at_;
                }
                // An unclosed comment stops with at most one character left, and the min keeps at_
                // from passing end_.
                at_ = std::min(at_ + 2, end_);
            } else if (c == '/' && at_ + 1 < end_ && at_[1] == '/') {
                // The newline itself is left to the outer loop, which counts it.
                while (at_ < end_ && *at_ != '\n')
                    ++at_;
            } else {
                return true;
            }
        }
        return false;
    }

    // Expects at_ on a word's first character; anywhere else the result is empty.
    std::string word()
    {
        const char* start = at_;
        while (at_ < end_ && isWord(*at_))
            ++at_;
        return std::string(start, at_);
    }

    // A preprocessor line: "#define NAME NUMBER" is kept, the rest skipped.
    void directive(Text* text)
    {
        // The newline stays unread so that skip() counts it.
        const char* start = at_;
        while (at_ < end_ && *at_ != '\n')
            ++at_;
        const std::string line(start, at_);
        const std::size_t define = line.find("define");
        if (define == std::string::npos)
            return;
        // The 6 is the length of "define". If nothing follows it, i is npos and the search from
        // there finds nothing either; the test below covers both.
        std::size_t i = line.find_first_not_of(" \t", define + 6);
        const std::size_t nameEnd = line.find_first_of(" \t", i);
        if (i == std::string::npos || nameEnd == std::string::npos)
            return;
        const std::string name = line.substr(i, nameEnd - i);
        i = line.find_first_not_of(" \t", nameEnd);
        std::int64_t value = 0;
        // number() must use up the rest of the line, so a macro that stands for an expression is
        // ignored rather than reported.
        if (i != std::string::npos && number(line.c_str() + i, line.c_str() + line.size(), &value))
            text->defines[name] = value;
    }

    // A decimal or 0x number with its suffixes, the whole of [from, to) but for blanks.
    static bool number(const char* from, const char* to, std::int64_t* value)
    {
        // "0x1Fu" gives 31 and "-12" gives -12, while "12ab" fails because characters remain after
        // the digits. The result is written only on success.
        const char* p = from;
        bool negative = false;
        if (p < to && *p == '-') {
            negative = true;
            ++p;
        }
        int base = 10;
        // At least one character must follow the prefix; a bare "0x" is read as a decimal 0 with
        // an x left over, and fails.
        if (to - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            base = 16;
            p += 2;
        }
        std::uint64_t v = 0;
        const char* digits = p;
        for (; p < to; ++p) {
            const char c = *p;
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (base == 16 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'))
                d = (c | 0x20) - 'a' + 10;
            if (d < 0)
                break;
            v = v * std::uint64_t(base) + std::uint64_t(d);
            // Checked after each digit, so v stays within 32 bits before the next multiplication
            // and cannot wrap. Callers can then add two such values in 64 bits without overflow.
            if (v > 0xffffffffull)
                return false;
        }
        // Refuses an empty text, a lone sign and a suffix without digits.
        if (p == digits)
            return false;
        while (p < to && (*p == 'u' || *p == 'U' || *p == 'l' || *p == 'L'))
            ++p;
        while (p < to && (*p == ' ' || *p == '\t' || *p == '\r'))
            ++p;
        if (p != to)
            return false;
        *value = negative ? -std::int64_t(v) : std::int64_t(v);
        return true;
    }

    // One value or a brace list of them, given to field.
    bool value(Declaration* declaration, const std::string& field, int depth, std::string* error)
    {
        // The outermost value has depth 0 and one at depth 9 fails. This bounds the recursion, so
        // a long run of opening braces cannot exhaust the stack.
        if (depth > 8)
            return fail(error, "braces nested too deep");
        // Nested lists are flattened: "{{1, 2}, {3, 4}}" appends the four items 1, 2, 3, 4.
        // Expects skip() to have just returned true.
        if (*at_ == '{') {
            ++at_;
            for (;;) {
                if (!skip())
                    return fail(error, "the text ends inside braces");
                // Tested before each value, which admits both an empty list and a comma after the
                // last value.
                if (*at_ == '}') {
                    ++at_;
                    return true;
                }
                std::string named;
                if (*at_ == '.') {
                    ++at_;
                    if (!skip() || !isWordStart(*at_))
                        return fail(error, "expected a field's name after '.'");
                    named = word();
                    if (!skip() || *at_ != '=')
                        return fail(error, "expected '=' after ." + named);
                    ++at_;
                    if (!skip())
                        return fail(error, "the text ends inside braces");
                }
                // Passing the field down gives both values of ".data = {1, 2}" the field data.
                if (!value(declaration, named.empty() ? field : named, depth + 1, error))
                    return false;
                if (!skip())
                    return fail(error, "the text ends inside braces");
                if (*at_ == ',')
                    ++at_;
                else if (*at_ != '}')
                    return fail(error, std::string("unexpected '") + *at_ + "' in a list");
            }
        }
        Item item;
        item.field = field;
        // A cast: "(uint8_t *)name"; skipped.
        if (*at_ == '(') {
            while (at_ < end_ && *at_ != ')')
                ++at_;
            if (at_ == end_)
                return fail(error, "the text ends in a cast");
            ++at_;
            if (!skip())
                return fail(error, "the text ends after a cast");
        }
        if (*at_ == '"') {
            item.kind = Item::String;
            ++at_;
            while (at_ < end_ && *at_ != '"') {
                char c = *at_++;
                // An escaped character other than an octal digit or n stands for itself, which
                // covers the quote and the backslash.
                if (c == '\\' && at_ < end_) {
                    c = *at_++;
                    if (c >= '0' && c <= '7') {
                        // Up to three octal digits in all: for "\101" v goes 1, 8, 65, the letter
                        // A.
                        int v = c - '0';
                        for (int i = 0; i < 2 && at_ < end_ && *at_ >= '0' && *at_ <= '7'; ++i)
                            v = v * 8 + (*at_++ - '0');
                        c = char(v);
                    } else if (c == 'n') {
                        c = '\n';
                    }
                }
                item.text += c;
            }
            if (at_ == end_)
                return fail(error, "the text ends in a string");
            ++at_;
        } else if (isWordStart(*at_)) {
            // Kept as a name and not resolved here, because the array it refers to may not have
            // been read yet.
            item.kind = Item::Name;
            item.text = word();
        } else {
            // Takes the sign and all word characters as one token, so that the message can quote a
            // malformed number whole.
            const char* start = at_;
            if (*at_ == '-' || *at_ == '+')
                ++at_;
            while (at_ < end_ && isWord(*at_))
                ++at_;
            // number() knows only the minus sign, so a plus is stepped over first. A character
            // that starts no value leaves an empty token, which fails too.
            if (!number(*start == '+' ? start + 1 : start, at_, &item.number))
                return fail(error, "\"" + std::string(start, at_) + "\" is not a number");
        }
        declaration->items.push_back(std::move(item));
        return true;
    }

    // Never moves past end_; only at_ and line_ change while reading.
    const char* at_;
    const char* end_;
    int line_ = 1;
};

// Compares whole words, so a type whose name merely contains the wanted one does not match.
bool hasType(const Declaration& d, const char* type)
{
    return std::find(d.type.begin(), d.type.end(), type) != d.type.end();
}

// The first declaration of that name, or null. The pointer leads into text.declarations and holds
// only while that vector is unchanged.
const Declaration* findArray(const Text& text, const std::string& name)
{
    for (const Declaration& d : text.declarations)
        if (d.name == name)
            return &d;
    return nullptr;
}

// Accepts the null that findArray returns for an unknown name, so the two can be chained. One item
// that is not a number fails the whole array; an empty list succeeds.
bool numbers(const Declaration* d, std::vector<std::int64_t>* values)
{
    values->clear();
    if (d == nullptr)
        return false;
    for (const Item& item : d->items) {
        if (item.kind != Item::Number)
            return false;
        values->push_back(item.number);
    }
    return true;
}

// The font's name of an ml text: the prefix of a NAME_ranges array with its tables beside.
std::string mlName(const Text& text, const std::string& wanted)
{
    // The 7 is the length of "_ranges", and something must precede it: "f8_ranges" gives "f8".
    // Missing width or offset tables are not looked at here; readMl reports them by name.
    for (const Declaration& d : text.declarations) {
        const std::size_t n = d.name.size();
        if (n <= 7 || d.name.compare(n - 7, 7, "_ranges") != 0)
            continue;
        const std::string name = d.name.substr(0, n - 7);
        if ((wanted.empty() || wanted == name) && findArray(text, name + "_bits") &&
            text.defines.count(name + "_HEIGHT"))
            return name;
    }
    return std::string();
}

bool fail(std::string* error, const std::string& what)
{
    *error = what;
    return false;
}

// Expects a name returned by mlName, which has made sure that the _HEIGHT define exists; the at()
// below would throw without it. The ranges list the code points in glyph order, and the widths and
// offsets run parallel to that list.
bool readMl(const Text& text, const std::string& name, ReadFont* read, std::string* error)
{
    std::vector<std::int64_t> ranges, widths, offsets, bits;
    if (!numbers(findArray(text, name + "_ranges"), &ranges) ||
        !numbers(findArray(text, name + "_width"), &widths) ||
        !numbers(findArray(text, name + "_offset"), &offsets) ||
        !numbers(findArray(text, name + "_bits"), &bits))
        return fail(error, name + ": the ranges, widths, offsets and bits must be arrays of "
                                  "numbers");
    Font& font = read->font;
    const std::int64_t height = text.defines.at(name + "_HEIGHT");
    const auto spacing = text.defines.find(name + "_SPACING");
    if (height < 1 || height > 4096)
        return fail(error, name + "_HEIGHT must be from 1 to 4096");
    font.height = int(height);
    // None of the values read here gives an ascent or a line height, so both take the glyph
    // height.
    font.ascent = font.height;
    font.lineHeight = font.height;
    font.spacing =
        spacing == text.defines.end() ? 1 : int(std::clamp<std::int64_t>(spacing->second, 0, 255));
    if (ranges.size() % 2 != 0)
        return fail(error, name + "_ranges: expected pairs of first code point and count");
    std::vector<char32_t> codes;
    // The pair 32, 95 stands for the code points 32 to 126. A range may end exactly at 0x110000,
    // as its last code point is then U+10FFFF.
    for (std::size_t r = 0; r < ranges.size(); r += 2) {
        if (ranges[r] < 0 || ranges[r + 1] < 0 || ranges[r] + ranges[r + 1] > 0x110000 ||
            codes.size() + std::size_t(ranges[r + 1]) > largest_glyph_count)
            return fail(error, name + "_ranges: a range runs past U+10FFFF");
        for (std::int64_t i = 0; i < ranges[r + 1]; ++i)
            codes.push_back(char32_t(ranges[r] + i));
    }
    // An empty font's tables still hold one value each, as C has no empty arrays.
    if (codes.empty()) {
        widths.clear();
        offsets.clear();
    }
    // From here on one index g serves codes, widths and offsets alike.
    if (widths.size() != codes.size() || offsets.size() != codes.size())
        return fail(error, name + ": " + std::to_string(codes.size()) + " glyphs in the ranges, " +
                               std::to_string(widths.size()) + " widths and " +
                               std::to_string(offsets.size()) + " offsets");
    const std::size_t H = std::size_t(font.height);
    bool same = true;
    std::int64_t ink = 0;
    for (std::size_t g = 0; g < codes.size(); ++g) {
        const std::int64_t w = widths[g];
        if (tooMuchInk(&ink, std::max<std::int64_t>(w, 0), font.height))
            return fail(error, name + ": the glyphs hold more than 64 Mi pixels");
        // Rows are padded to whole bytes: a width of 9 takes 2. For a negative width the value is
        // meaningless, but the w < 0 test below comes first and ends the check before it is used.
        const std::size_t stride = std::size_t(w + 7) / 8;
        if (w < 0 || w > 255 || offsets[g] < 0 ||
            std::size_t(offsets[g]) + stride * H > bits.size())
            return fail(error,
                        name + ": glyph " + describe_code_point(codes[g]) + " runs past the bits");
        Glyph glyph;
        glyph.code = codes[g];
        glyph.width = int(w);
        glyph.ink.resize(std::size_t(w) * H);
        // The leftmost pixel is the highest bit. With a stride of 2, pixel x = 9 of row y = 1 is
        // in byte 2 + 1 = 3 after the offset, shifted right by 7 - 1 = 6.
        for (std::size_t y = 0; y < H; ++y)
            for (std::size_t x = 0; x < std::size_t(w); ++x)
                glyph.ink[y * std::size_t(w) + x] =
                    (bits[std::size_t(offsets[g]) + y * stride + x / 8] >> (7 - x % 8)) & 1;
        // One width that differs from the first makes the font proportional; a font without glyphs
        // counts as fixed.
        same = same && w == widths[0];
        font.glyphs.push_back(std::move(glyph));
    }
    font.proportional = !same;
    read->text.target = FontTarget::ml;
    return true;
}

// The first value given to that field, or null; for a field with a brace list that is only the
// list's first value.
const Item* field(const Declaration& d, const char* name)
{
    for (const Item& item : d.items)
        if (item.field == name)
            return &item;
    return nullptr;
}

// A field that holds a name or a string counts as absent and gives the fallback.
std::int64_t fieldNumber(const Declaration& d, const char* name, std::int64_t otherwise)
{
    const Item* item = field(d, name);
    return item != nullptr && item->kind == Item::Number ? item->number : otherwise;
}

// Works from designated fields: blocks gives the code points, data the name of the array of 32-bit
// words with the pixels. Within a glyph the rows follow each other without padding, highest bit
// first.
bool readGint(const Text& text, const Declaration& d, ReadFont* read, std::string* error)
{
    const std::string& name = d.name;
    const Item* blocksAt = field(d, "blocks");
    const Item* dataAt = field(d, "data");
    if (blocksAt == nullptr || dataAt == nullptr || blocksAt->kind != Item::Name ||
        dataAt->kind != Item::Name)
        return fail(error, name + ": a font_t needs .blocks and .data");
    std::vector<std::int64_t> blocks, words, widths;
    if (!numbers(findArray(text, blocksAt->text), &blocks) ||
        !numbers(findArray(text, dataAt->text), &words))
        return fail(error, name + ": its blocks and glyphs must be arrays of numbers");
    Font& font = read->font;
    font.proportional = fieldNumber(d, "prop", 0) != 0;
    // A missing height becomes 0 and is refused by the range check.
    const std::int64_t height = fieldNumber(d, "data_height", 0);
    if (height < 1 || height > 255)
        return fail(error, name + ": .data_height must be from 1 to 255");
    font.height = int(height);
    font.ascent = font.height;
    font.lineHeight = int(std::clamp<std::int64_t>(fieldNumber(d, "line_height", height), 0, 255));
    font.spacing = int(std::clamp<std::int64_t>(fieldNumber(d, "char_spacing", 1), 0, 255));
    // -1 marks the field as absent, which skips the comparison with the blocks.
    const std::int64_t count = fieldNumber(d, "glyph_count", -1);
    std::vector<char32_t> codes;
    // The low 12 bits are the number of code points and the rest is the first one: 0x2005f is 0x5f
    // = 95 code points from 0x20 = 32.
    for (const std::int64_t block : blocks) {
        if ((block >> 12) + (block & 0xfff) > 0x110000 ||
            codes.size() + std::size_t(block & 0xfff) > largest_glyph_count)
            return fail(error, name + ": a block runs past U+10FFFF");
        for (std::int64_t i = 0; i < (block & 0xfff); ++i)
            codes.push_back(char32_t((block >> 12) + i));
    }
    if (count >= 0 && std::size_t(count) != codes.size())
        return fail(error, name + ": .glyph_count is " + std::to_string(count) +
                               ", the blocks hold " + std::to_string(codes.size()));
    if (font.proportional) {
        const Item* widthAt = field(d, "glyph_width");
        if (widthAt == nullptr || widthAt->kind != Item::Name ||
            !numbers(findArray(text, widthAt->text), &widths) || widths.size() != codes.size())
            return fail(error, name + ": a proportional font_t needs a width a glyph");
    } else {
        // A fixed font has one width for all glyphs. If the field is missing it is 0, and the loop
        // below refuses the first glyph.
        widths.assign(codes.size(), fieldNumber(d, "width", 0));
    }
    std::size_t word = 0;
    const std::size_t H = std::size_t(font.height);
    std::int64_t ink = 0;
    for (std::size_t g = 0; g < codes.size(); ++g) {
        const std::int64_t w = widths[g];
        // Runs before the width is checked, hence the clamp to the range that can pass.
        if (tooMuchInk(&ink, std::clamp<std::int64_t>(w, 0, 32), font.height))
            return fail(error, name + ": the glyphs hold more than 64 Mi pixels");
        if (w < 1 || w > 32)
            return fail(error, name + ": glyph " + describe_code_point(codes[g]) +
                                   " is not 1 to 32 pixels wide");
        const std::size_t bitCount = std::size_t(w) * H;
        // Proportional glyphs lie one after another, each starting on a new word, so their place
        // comes from the running word; fixed ones lie storage_size words apart.
        const std::size_t first =
            font.proportional ? word : g * std::size_t(fieldNumber(d, "storage_size", 0));
        // Rounds up to whole words: 5 x 7 pixels are 35 bits and take 2 words.
        if (first + (bitCount + 31) / 32 > words.size())
            return fail(error, name + ": glyph " + describe_code_point(codes[g]) +
                                   " runs past the glyph data");
        Glyph glyph;
        glyph.code = codes[g];
        glyph.width = int(w);
        glyph.ink.resize(bitCount);
        // Neither side pads its rows, so bit b is simply ink cell b. Bit 33 is in the second word,
        // shifted right by 31 - 1 = 30.
        for (std::size_t b = 0; b < bitCount; ++b)
            glyph.ink[b] = (std::uint32_t(words[first + b / 32]) >> (31 - b % 32)) & 1;
        word = first + (bitCount + 31) / 32;
        font.glyphs.push_back(std::move(glyph));
    }
    FontTextOptions& o = read->text;
    o.target = FontTarget::gint;
    // The presence of line_distance alone tells the two struct forms apart; its value is not used.
    o.generation = field(d, "line_distance") != nullptr ? GintStruct::Pointer : GintStruct::Inline;
    // The title is reached through the name of another declaration whose first value is a string.
    // If that fails, the title stays unset and the font is still read.
    const Item* title = field(d, "name");
    if (title != nullptr && title->kind == Item::Name && title->text != "NULL") {
        const Declaration* t = findArray(text, title->text);
        if (t != nullptr && !t->items.empty() && t->items[0].kind == Item::String)
            o.title = t->items[0].text;
    }
    o.flags = (fieldNumber(d, "bold", 0) ? gint_flag_bold : 0) |
              (fieldNumber(d, "italic", 0) ? gint_flag_italic : 0) |
              (fieldNumber(d, "serif", 0) ? gint_flag_serif : 0) |
              (fieldNumber(d, "mono", 0) ? gint_flag_mono : 0);
    return true;
}

// Expects the five values in their fixed order. Each glyph has six numbers: bitmap offset, width,
// height, advance, x offset, and the top row relative to the baseline, negative above it.
bool readGfx(const Text& text, const Declaration& d, ReadFont* read, std::string* error)
{
    const std::string& name = d.name;
    if (d.items.size() != 5 || d.items[0].kind != Item::Name || d.items[1].kind != Item::Name ||
        d.items[2].kind != Item::Number || d.items[3].kind != Item::Number ||
        d.items[4].kind != Item::Number)
        return fail(error, name + ": a GFXfont is { bitmap, glyphs, first, last, yAdvance }");
    std::vector<std::int64_t> bitmap, entries;
    if (!numbers(findArray(text, d.items[0].text), &bitmap) ||
        !numbers(findArray(text, d.items[1].text), &entries))
        return fail(error, name + ": its bitmaps and glyphs must be arrays of numbers");
    const std::int64_t first = d.items[2].number, last = d.items[3].number;
    if (first < 0 || last < first || last > 0xffff ||
        entries.size() != std::size_t(last - first + 1) * 6)
        return fail(error, name + ": expected 6 numbers for each glyph from first to last");
    // The cell: from the highest ink above the baseline to the lowest below it.
    std::int64_t above = 0, below = 0;
    // A glyph 7 high with its top at -5 reaches 5 above the baseline and 2 below. Glyphs without
    // pixels are passed over so that they do not stretch the cell.
    for (std::size_t i = 0; i < entries.size(); i += 6)
        if (entries[i + 1] > 0 && entries[i + 2] > 0) {
            above = std::max(above, -entries[i + 5]);
            below = std::max(below, entries[i + 5] + entries[i + 2]);
        }
    Font& font = read->font;
    // The limit of 4096 bounds the ink per glyph. A glyph with pixels beyond the limited cell is
    // refused in the loop below.
    font.ascent = int(std::min<std::int64_t>(above, 4096));
    // At least 1, so that a font with no ink at all still has a valid height.
    font.height = std::max(1, int(std::min<std::int64_t>(above + below, 4096)));
    font.lineHeight = int(std::clamp<std::int64_t>(d.items[4].number, 0, 255));
    font.spacing = 1;
    font.proportional = true;
    std::int64_t ink = 0;
    for (std::size_t i = 0; i < entries.size(); i += 6) {
        const std::int64_t* e = &entries[i];
        const char32_t code = char32_t(first + std::int64_t(i / 6));
        if (std::all_of(e, e + 6, [](std::int64_t v) { return v == 0; }))
            continue; // a gap between code points
        const std::int64_t w = e[1], h = e[2], xOffset = e[4], top = e[5] + font.ascent;
        // The order matters: by the time w * h is formed, w is known to be at most 255 and h at
        // most the cell's height, so the product stays small.
        if (w < 0 || h < 0 || e[3] < 0 || xOffset < 0 || xOffset + w > 255 || top < 0 ||
            top + h > font.height || e[0] < 0 ||
            std::size_t(e[0]) + std::size_t(w * h + 7) / 8 > bitmap.size())
            return fail(error, name + ": glyph " + describe_code_point(code) +
                                   " lies outside its bitmap or its cell");
        Glyph glyph;
        glyph.code = code;
        // The advance includes the one column of spacing set above, so it is taken off: an advance
        // of 6 gives a width of 5. Ink that reaches further right widens the glyph instead of
        // being cut.
        glyph.width = int(std::min<std::int64_t>(std::max(e[3] - 1, xOffset + w), 255));
        if (tooMuchInk(&ink, glyph.width, font.height))
            return fail(error, name + ": the glyphs hold more than 64 Mi pixels");
        // Starts blank because the bitmap covers only its own box within the cell.
        glyph.ink.assign(std::size_t(glyph.width) * std::size_t(font.height), 0);
        // Runs on from row to row, as bitmap rows are not padded: at w = 5 the second row starts
        // at bit 5 of the first byte.
        std::size_t bit = 0;
        for (std::int64_t y = 0; y < h; ++y)
            for (std::int64_t x = 0; x < w; ++x, ++bit)
                if ((bitmap[std::size_t(e[0]) + bit / 8] >> (7 - bit % 8)) & 1)
                    glyph.ink[std::size_t(top + y) * std::size_t(glyph.width) +
                              std::size_t(xOffset + x)] = 1;
        font.glyphs.push_back(std::move(glyph));
    }
    read->text.target = FontTarget::gfx;
    return true;
}

} // namespace

// A quick guess from markers near the start; a text that passes can still fail in read_font_text.
// A marker beyond the first 1 MiB is not seen.
bool looks_like_font_text(const char* data, std::size_t size)
{
    // Text only: no NUL among the first bytes.
    if (std::memchr(data, 0, std::min<std::size_t>(size, 4096)) != nullptr)
        return false;
    const std::string head(data, std::min<std::size_t>(size, 1 << 20));
    return head.find("_ranges[") != std::string::npos ||
           head.find("font_t ") != std::string::npos || head.find("GFXfont ") != std::string::npos;
}

// An empty name takes the first font found. The line is where parsing stopped if the text cannot
// be parsed, 0 if no font is found, and otherwise that of the chosen declaration, also on success.
bool read_font_text(const char* data, std::size_t size, const std::string& name, ReadFont* read,
                    std::string* error, int* line)
{
    *read = ReadFont();
    Text text;
    Reader reader(data, size);
    if (!reader.read(&text, error)) {
        *line = reader.line();
        return false;
    }
    // Goes in text order and stops at the first declaration of a known font type, even if its
    // decoding fails. Such a declaration therefore wins over ml tables that stand earlier in the
    // text.
    for (const Declaration& d : text.declarations) {
        if (!name.empty() && d.name != name)
            continue;
        read->text.name = d.name;
        *line = d.line;
        if (hasType(d, "font_t"))
            return readGint(text, d, read, error);
        if (hasType(d, "GFXfont"))
            return readGfx(text, d, read, error);
    }
    // Ml tables are sought by prefix: for the name "f" the loop above does not match "f_ranges",
    // but mlName does.
    const std::string ml = mlName(text, name);
    if (!ml.empty()) {
        read->text.name = ml;
        *line = findArray(text, ml + "_ranges")->line;
        return readMl(text, ml, read, error);
    }
    *line = 0;
    return fail(error, name.empty() ? std::string("the text holds no font (ml tables, a gint "
                                                  "font_t or a GFXfont)")
                                    : "the text holds no font " + name);
}

std::string font_text_error(const std::string& file, const std::string& error, int line)
{
    return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + error;
}
