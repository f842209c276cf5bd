/*
 * Turns a written list of characters into an ordered vector of code points, and turns single code
 * points back into text. parse_charset cuts the list at its commas and strips a leading '~', and
 * partRuns reads each part as one or more runs of consecutive code points. Runs to keep and runs
 * to leave out are gathered separately, and the subtraction waits until the whole list is read.
 * The helpers return false on bad input, and partRuns words the error that parse_charset prefixes.
 * utf8_of and describe_code_point work apart from the parser and share no state with it.
 */
#include "charset.h"

#include "hexdigits.h"
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace {

constexpr char32_t last_code_point = 0x10ffff;

// Half open: the run covers first up to, but not including, first + count. That end is at most
// 0x110000, so the loop in parse_charset cannot wrap.
struct Run
{
    char32_t first;
    char32_t count;
};

// The named sets, in the order their runs are listed.
bool namedRuns(const std::string& name, std::vector<Run>* runs)
{
    if (name == "numeric")
        *runs = {{0x30, 10}};
    else if (name == "upper")
        *runs = {{0x41, 26}};
    else if (name == "alpha")
        *runs = {{0x41, 26}, {0x61, 26}};
    else if (name == "alnum")
        *runs = {{0x41, 26}, {0x61, 26}, {0x30, 10}};
    else if (name == "print")
        *runs = {{0x20, 95}};
    else if (name == "ascii")
        *runs = {{0x00, 128}};
    else if (name == "256chars")
        *runs = {{0x00, 256}};
    else
        return false;
    return true;
}

// Decodes one UTF-8 character making up all of text.
bool singleUtf8(const std::string& text, char32_t* code)
{
    if (text.empty())
        return false;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    int length;
    char32_t value;
    if (s[0] < 0x80) {
        length = 1;
        value = s[0];
    } else if ((s[0] & 0xe0) == 0xc0) {
        length = 2;
        value = s[0] & 0x1f;
    } else if ((s[0] & 0xf0) == 0xe0) {
        length = 3;
        value = s[0] & 0x0f;
    } else if ((s[0] & 0xf8) == 0xf0) {
        length = 4;
        value = s[0] & 0x07;
    } else {
        return false;
    }
    // Equality does two jobs: it keeps the reads of s[i] below inside the text, and it refuses a
    // second character between the quotes.
    if (int(text.size()) != length)
        return false;
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xc0) != 0x80)
            return false;
        // Each following byte adds six bits: for C3 A9, 0x03 becomes 0xC0, then 0xE9.
        value = value << 6 | (s[i] & 0x3f);
    }
    // Indexed by length, the least value that needs that many bytes. C1 81 would decode to 0x41,
    // below 0x80, so this overlong form is refused.
    static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > last_code_point || (value >= 0xd800 && value <= 0xdfff))
        return false;
    *code = value;
    return true;
}

// U+XXXX, 0xXX or a quoted character.
bool codePoint(const std::string& text, char32_t* code)
{
    // At least three bytes, so that a lone quote is not taken as both the opening and the closing
    // one.
    if (text.size() >= 3 && text.front() == '\'' && text.back() == '\'')
        return singleUtf8(text.substr(1, text.size() - 2), code);
    std::string digits;
    if (text.size() > 2 && (text.compare(0, 2, "U+") == 0 || text.compare(0, 2, "u+") == 0 ||
                            text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0))
        digits = text.substr(2);
    else
        return false;
    // Eight hex digits fill the 32 bits of value; a ninth would shift the first one out before the
    // range check.
    if (digits.empty() || digits.size() > 8)
        return false;
    char32_t value = 0;
    for (const char c : digits) {
        const int d = hex_digit(c);
        if (d < 0)
            return false;
        value = value << 4 | char32_t(d);
    }
    if (value > last_code_point)
        return false;
    *code = value;
    return true;
}

// Where a range's '-' is: not inside quotes, not the first character.
std::size_t rangeDash(const std::string& part)
{
    // In '-'-'/' the dash at index 1 is quoted and skipped, so the one at index 3 splits the
    // range.
    bool quoted = false;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] == '\'')
            quoted = !quoted;
        else if (part[i] == '-' && !quoted && i > 0)
            return i;
    }
    return std::string::npos;
}

bool partRuns(const std::string& part, std::vector<Run>* runs, std::string* error)
{
    if (part.empty()) {
        *error = "an empty part (two commas, or a comma at an end)";
        return false;
    }
    if (namedRuns(part, runs))
        return true;
    const std::size_t dash = rangeDash(part);
    char32_t first, last;
    if (dash == std::string::npos) {
        if (!codePoint(part, &first)) {
            *error = "\"" + part +
                     "\" is neither a name (numeric, upper, alpha, alnum, print, ascii, "
                     "256chars) nor a code point (U+00E9, 0xE9, 'A')";
            return false;
        }
        *runs = {{first, 1}};
        return true;
    }
    const std::string from = part.substr(0, dash), to = part.substr(dash + 1);
    if (!codePoint(from, &first) || !codePoint(to, &last)) {
        *error = "\"" + part + "\": a range is two code points (U+00E9, 0xE9, 'A') joined by '-'";
        return false;
    }
    // Also keeps the unsigned count below from wrapping. U+00E0-U+00FF gives 0xFF - 0xE0 + 1 = 32,
    // and equal ends give 1.
    if (last < first) {
        *error = "\"" + part + "\": the range ends before it starts";
        return false;
    }
    *runs = {{first, last - first + 1}};
    return true;
}

} // namespace

bool parse_charset(const std::string& listed, std::vector<char32_t>* codes, std::string* error)
{
    std::vector<char32_t> kept;
    // seen drops repeats while kept holds the order, which a hash set would lose.
    std::unordered_set<char32_t> seen, left_out;
    std::size_t start = 0;
    while (true) {
        // Commas inside quotes belong to the character: ',' is a code point.
        std::size_t end = start;
        bool quoted = false;
        while (end < listed.size() && (quoted || listed[end] != ',')) {
            if (listed[end] == '\'')
                quoted = !quoted;
            ++end;
        }
        std::string part = listed.substr(start, end - start);
        // A quoted '~' starts with its quote, so it stays an ordinary character.
        const bool exclude = !part.empty() && part[0] == '~';
        if (exclude)
            part.erase(0, 1);
        std::vector<Run> runs;
        if (!partRuns(part, &runs, error)) {
            *error = "bad charset: " + *error;
            return false;
        }
        for (const Run& run : runs)
            for (char32_t c = run.first; c < run.first + run.count; ++c) {
                if (exclude)
                    left_out.insert(c);
                else if (seen.insert(c).second)
                    kept.push_back(c);
            }
        if (end >= listed.size())
            break;
        // After a final comma start equals the size, so the next pass reads an empty part, which
        // partRuns refuses.
        start = end + 1;
    }
    // The caller's vector is untouched until every part has parsed.
    codes->clear();
    for (const char32_t c : kept)
        if (left_out.count(c) == 0)
            codes->push_back(c);
    // Reached when exclusions cover everything kept, as in 'A',~upper.
    if (codes->empty()) {
        *error = "bad charset: \"" + listed + "\" leaves no character";
        return false;
    }
    return true;
}

// The lead byte carries the length and top bits, each later byte six more: U+20AC becomes E2 82
// AC. Code point 0 gives a string of one zero byte, not an empty one.
std::string utf8_of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        if (c >= 0xd800 && c <= 0xdfff)
            return out;
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else if (c <= last_code_point) {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
    return out;
}

std::string describe_code_point(char32_t code)
{
    // Room for the longest result: "U+", eight hex digits and the terminator take 11 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(code));
    std::string out = text;
    // Controls, surrogates and values past Unicode have no picture to show.
    const bool prints = code >= 0x20 && !(code >= 0x7f && code < 0xa0) &&
                        !(code >= 0xd800 && code <= 0xdfff) && code <= last_code_point;
    if (prints)
        out += " '" + utf8_of(code) + "'";
    return out;
}
