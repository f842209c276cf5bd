#ifndef REPORTER_H
#define REPORTER_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// bitloom-convert's exit statuses.
enum ExitStatus : int
{
    exit_ok = 0,
    exit_failed = 1,    // a conversion failed or a manifest is wrong: nothing written
    exit_unmatched = 2, // a map with cells that match no tile, written all the same
    exit_usage = 64,    // bad usage (BSD's EX_USAGE)
};

// The message of a failed write to standard output, after the program's prefix.
constexpr char standard_output_write_error[] = "standard output: write error";

// The bytes of the character at text[at] as a UTF-8 reader that replaces what is broken takes
// them: a whole valid sequence (*valid true), or one byte of a broken one (*valid false).
std::size_t utf8_character(std::string_view text, std::size_t at, bool* valid);
// Text as the user is shown it: valid UTF-8, each broken byte replaced by U+FFFD. Arguments
// and file names are kept as their bytes; only what is told about them is made so.
std::string shown_text(std::string_view text);

// What bitloom-convert tells on standard error: its lines, kept in the order they are told and
// written together by flush(), after whatever went to standard output.
class Reporter
{
  public:
    static constexpr const char* prefix = "bitloom-convert: ";

    // "bitloom-convert: TEXT": an error, or a warning about something written all the same.
    void error(std::string_view text);
    void warning(std::string_view text) { error(text); }
    // The same at a place of a file: "bitloom-convert: FILE:LINE:COL: TEXT" (see place()).
    void errorAt(std::string_view file, int line, int column, std::string_view text);
    // "bitloom-convert: note: TEXT".
    void note(std::string_view text);
    // A line as it is: the hint under a usage error, the cells listed under a map's warning.
    void plain(std::string_view text);

    // "FILE: " when line is below 1, "FILE:LINE: " when column is, else "FILE:LINE:COL: ".
    static std::string place(std::string_view file, int line, int column = 0);

    const std::vector<std::string>& lines() const { return told; }
    // Writes every line told as shown_text, each with a newline, and forgets them. False when
    // the stream took not all of them.
    bool flush(std::FILE* to = stderr);

  private:
    std::vector<std::string> told;
};

#endif // REPORTER_H
