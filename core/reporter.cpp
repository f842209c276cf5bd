#include "reporter.h"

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
        line += '\n';
        written = std::fwrite(line.data(), 1, line.size(), to) == line.size() && written;
    }
    told.clear();
    return std::fflush(to) == 0 && written;
}
