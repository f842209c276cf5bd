#ifndef OPTIONS_H
#define OPTIONS_H

#include "nametables.h"
#include "settings.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The options of bitloom-convert as one table: how each is spelt, which commands take it,
// how it sets a Request and how the window spells it. The usage lines, the help, the
// manifest's keys, the argument walker and the window's "Copy command" are all made from it.

// Where an option acts.
enum class Scope
{
    Meta,    // --help, --version: no conversion at all
    Run,     // the whole run (outputs, threads); no key of a manifest's entries
    Picture, // one picture's conversion; also a key of a manifest's entries
};

struct OptionRow
{
    char shortName;       // 'o', or 0 for none
    const char* longName; // "output"
    const char* value;    // the value's name in the help ("FILE"); null for a flag
    const char* help;     // what it does, for --help
    unsigned takenBy;     // the commands (CommandBit) that accept it
    unsigned requiredBy;  // the commands that refuse to run without it
    Scope scope;
    // Whether the PNG road's own reader can still make the text of a picture given this
    // option (see png_road_takes); false for the options of the run and the Meta ones.
    bool pngRoad;
    // Stores the value (empty for a flag) in the request; returns what is wrong with it, or
    // an empty string. Null for the Meta options.
    std::string (*apply)(std::string_view value, Request* request);
    // Whether the window's "Copy command" spells the option for the settings, with its value
    // (left empty for a flag); null for an option the window never spells.
    bool (*spell)(const ConvertSettings& settings, std::string* value);
};

// Every option of every command, in the help's order.
extern const OptionRow option_rows[];
extern const std::size_t option_count;

// One command: what it takes after its options, and its help.
struct CommandRow
{
    CommandBit bit;           // its name is name_of(command_names, bit)
    Kind kind;                // the kind of record it makes
    const char* argument;     // "PICTURE...", "MANIFEST", ...
    const char* argumentHelp; // the help's line of that argument
    const char* description;  // the first lines of its help
};

// The commands, in the help's order (that of command_names).
extern const CommandRow command_rows[9];

// The command named name, or null.
const CommandRow* find_command_row(std::string_view name);
const char* command_name(const CommandRow& command);

// The option of that long name, or null.
const OptionRow* find_option(std::string_view longName);

// "--size" or "-o": how the usage lines and messages spell an option (the short name when
// there is one).
std::string option_spelling(const OptionRow& option);

// An integer as Qt's QString::toInt reads it in base 10: blanks around it are skipped, a
// sign (+, - or U+2212) may lead, and the value must fit an int. False, with *value 0, for
// anything else.
bool read_qt_int(std::string_view text, int* value);

// What is wrong with the options of an image or set taken together (--variant with
// another --layout, --gray with --threshold or --dither, --mask-polarity without --mask,
// gint's options without --target gint, and --target gint with an option of the ML text's
// layout or form: --variant, --layout, --gray, --mask-polarity, --no-spaces, --wrap);
// empty when nothing.
std::string conflict_of(const Request& request);
// What is wrong with a map's index settings (an empty value out of range), or empty.
std::string index_problem(const ConvertSettings& settings);
// What is wrong with a command's request once every option is applied (the refusals of
// options taken together, and of outputs that cannot be), or empty.
std::string request_problem(const CommandRow& command, const Request& request);

// A manifest's entries take the options of their kind's command by their long names, less
// those of the whole run. Applies one key as its option would be applied; a flag's value is
// true or false. Returns what is wrong, or an empty string.
std::string apply_key(Kind kind, std::string_view key, std::string_view value, Request* request);
// The same for an entry of kind font, whose keys are the font command's options.
std::string apply_font_key(std::string_view key, std::string_view value, Request* request);
// The first key that an entry of the kind needs and given lacks; empty when none.
std::string missing_key(Kind kind, const std::vector<std::string>& given);
// The same for an entry that runs a command of its own (tiles, tiled), with its options.
std::string apply_key(const CommandRow& command, std::string_view key, std::string_view value,
                      Request* request);
std::string missing_key(const CommandRow& command, const std::vector<std::string>& given);

// Whether the PNG road can make the text of the request's picture: an image (of the image
// command or a manifest's entry) given no option of a picture but those the road takes.
bool png_road_takes(const Request& request);

// One option of the window's "Copy command": its long name and its value, empty for a flag.
struct SpeltOption
{
    std::string name;
    std::string value;
};

// The options that the settings need for a picture of the kind (Image or Set; the settings'
// kind is ignored), in the window's fixed order. A name is spelt unless it is the kind's.
std::vector<SpeltOption> command_options(Kind kind, const ConvertSettings& settings);

// A word as a POSIX shell reads it back: as it is when it holds only letters, digits and
// _@%+=:,./- (and is not empty), else in single quotes.
std::string shell_word(std::string_view word);

// The words of the window's "Copy command": "bitloom-convert", the command, the source and
// the options of command_options, each value quoted with shell_word.
std::vector<std::string> command_words(Kind kind, std::string_view source,
                                       const ConvertSettings& settings);

#endif // OPTIONS_H
