/*
 * Collects messages as raw bytes in told and makes them valid UTF-8 only when they are written.
 * error and note add the program's prefix, errorAt puts a place before the text and goes through
 * error, and plain adds nothing. flush then passes each line through shown_text, which steps along
 * it with utf8_character, and empties the list.
 */
#include "reporter.h"

// at must be below text.size(), since the lead byte is read unchecked.
std::size_t utf8_character(std::string_view text, std::size_t at, bool* valid)
{
    *valid = false;
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    if (lead < 0x80) {
        *valid = true;
        return 1;
    }
    // 0x80 to 0xc1 start nothing or only overlong forms; past 0xf4 lies beyond U+10FFFF.
    if (lead < 0xc2 || lead > 0xf4)
        return 1;
    const std::size_t size = lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    if (at + size > text.size())
        return 1;
    // The lead's low bits come first, then six from each following byte: e2 82 ac gives 2, 0x82,
    // then 0x20ac.
    unsigned code = lead & (size == 2 ? 0x1fu : size == 3 ? 0x0fu : 0x07u);
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 1;
        code = code << 6 | (byte(at + i) & 0x3f);
    }
    // A code below least took more bytes than it needs, as e0 80 80 does for 0.
    const unsigned least = size == 2 ? 0x80 : size == 3 ? 0x800 : 0x10000;
    if (code < least || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
        return 1;
    *valid = true;
    return size;
}

std::string shown_text(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        bool valid = false;
        const std::size_t size = utf8_character(text, at, &valid);
        if (valid)
            shown.append(text.substr(at, size));
        else
            shown.append("\xef\xbf\xbd");
        at += size;
    }
    return shown;
}

void Reporter::error(std::string_view text)
{
    std::string line(prefix);
    told.push_back(line.append(text));
}

void Reporter::errorAt(std::string_view file, int line, int column, std::string_view text)
{
    error(place(file, line, column).append(text));
}

void Reporter::note(std::string_view text)
{
    std::string line(prefix);
    told.push_back(line.append("note: ").append(text));
}

void Reporter::plain(std::string_view text)
{
    told.emplace_back(text);
}

std::string Reporter::place(std::string_view file, int line, int column)
{
    // Each number is appended as it is: a % in the file name is no placeholder.
    std::string text(file);
    if (line >= 1) {
        text.append(":").append(std::to_string(line));
        if (column >= 1)
            text.append(":").append(std::to_string(column));
    }
    return text.append(": ");
}

bool Reporter::flush(std::FILE* to)
{
    bool written = true;
    for (std::string& line : told) {
        line = shown_text(line) + '\n';
        // The write stands before written in the test, so lines after a failed one are still tried
        // and the failure is kept.
        written = std::fwrite(line.data(), 1, line.size(), to) == line.size() && written;
    }
    told.clear();
    return std::fflush(to) == 0 && written;
}
