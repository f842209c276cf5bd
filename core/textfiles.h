#ifndef TEXTFILES_H
#define TEXTFILES_H

#include <cstdint>
#include <string>

// The most bytes read from a text that is parsed whole (a manifest, a declaration text, a
// Tiled map or tileset): far above any real one, and a bound on what a device without end,
// such as /dev/zero, can cost.
constexpr std::int64_t largest_text = std::int64_t(64) << 20;

enum class TextRead
{
    Read,
    TooLarge,  // over largest_text bytes
    Unreadable // cannot be opened or read
};

// Reads all of the file at path ("-" being standard input when dashIsInput is set). A
// regular file over largest_text bytes is refused before anything is read; any other file
// is read up to largest_text + 1 bytes at most, and refused when it holds more. Anything
// but Read comes with the problem, without the file's name: "is larger than 64 MB", or
// why it cannot be read.
TextRead read_text_file(const std::string& path, std::string* bytes, std::string* problem,
                        bool dashIsInput = false);

// Why the file at path cannot be opened for reading, in the system's words ("No such file
// or directory", "Permission denied"; a folder is "file to open is a directory"), or empty
// when it can. Nothing is read, and a FIFO or device is not opened. Standard input ("-") is
// no path and gives empty.
std::string opening_problem(const std::string& path);

#endif // TEXTFILES_H
