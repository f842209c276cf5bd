/*
 * Builds the help, version and hint texts as strings and leaves the printing to the caller. Usage
 * lines and option lists come from the command_rows and option_rows tables, where an option
 * belongs to a command when its takenBy mask holds the command's bit. Text taken from the tables
 * is broken into lines by wrap_words, which gets a lead text and an indent for the lines that
 * follow; the constant blocks are appended as they stand and must keep their own line breaks.
 */
#include "helptext.h"

#include <algorithm>

#ifndef BITLOOM_VERSION
#error "BITLOOM_VERSION names the version that --version prints"
#endif

namespace {

const char exitStatusHelp[] =
    "Exit status: 0 on success; 1 when a conversion fails or a manifest is wrong\n"
    "(nothing is written); 2 for a map with cells that match no tile (written all the\n"
    "same; 0 with --accept-unmatched); 64 for bad usage.\n";

const char manifestHelp[] =
    "\n"
    "  # assets.yaml: paths and patterns are taken from the manifest's folder\n"
    "  assets:\n"
    "    - file: sprites/*.png      # kind: image is the default\n"
    "    - file: tiles.png\n"
    "      kind: set\n"
    "      size: 8x8\n"
    "    - file: level.png\n"
    "      kind: map\n"
    "      tileset: tiles.png\n"
    "      size: 8x8\n"
    "      accept-unmatched: true\n"
    "\n"
    "The keys of an entry are file, kind and the long options of its kind's command\n"
    "(a flag takes true or false). Names come from the file names unless name says.\n";

// The command list in here is written by hand: a new row in command_rows brings its usage line
// into the general help, but its summary line has to be added to this text.
const char commandSummary[] =
    "\n"
    "Writes the C array declaration that Bitloom puts on the clipboard for a picture,\n"
    "to standard output or to FILE. PICTURE - reads standard input. Several pictures\n"
    "are named after their files (player-run.png gives player_run).\n"
    "\n"
    "  image     one picture, one byte array\n"
    "  set       a tileset cut into elements, one array row per element\n"
    "  map       a map picture cut into cells, one element index per cell\n"
    "  tiles     a level picture's distinct cells as a tileset, and its map\n"
    "  tiled     a map saved by Tiled, one index array per layer\n"
    "  manifest  every picture a manifest file lists, each with its kind and options\n"
    "  decode    a declaration back to a PNG picture\n"
    "  preview   a picture as the calculator shows it, in the terminal or as a PNG\n"
    "  font      a glyph sheet, BDF or TrueType font as the tables that draw text\n"
    "\n"
    "Run \"bitloom-convert COMMAND --help\" for the options of a command.\n";

// The widest option column of a command's help.
constexpr std::size_t widestColumn = 36;

// The words of text between single blanks; two blanks in a row make an empty word.
std::vector<std::string> wordsOf(const std::string& text)
{
    // The empty words matter: "a  b" becomes "a", "" and "b", and wrap_words, which puts one blank
    // before each word within a line, restores both blanks.
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t blank; (blank = text.find(' ', start)) != std::string::npos; start = blank + 1)
        words.push_back(text.substr(start, blank - start));
    words.push_back(text.substr(start));
    return words;
}

// The usage line of a command: its required options, then the others in brackets.
std::string usageLine(const CommandRow& command, const std::string& first)
{
    std::vector<std::string> words;
    // Two passes over the same table, so that required options come first whatever their order in
    // it.
    for (int required = 1; required >= 0; --required) {
        for (std::size_t i = 0; i < option_count; ++i) {
            const OptionRow& option = option_rows[i];
            // An option without apply stays out of the usage line, though command_help still lists
            // it. Both sides of the comparison are made bool because the mask yields the command's
            // bit, such as 4, and not 1.
            if (!(option.takenBy & command.bit) || !option.apply ||
                bool(option.requiredBy & command.bit) != bool(required))
                continue;
            // Option and value are joined into one word, so that a line break cannot part them.
            std::string word = option_spelling(option);
            if (option.value)
                word.append(" ").append(option.value);
            words.push_back(required ? word : '[' + word + ']');
        }
    }
    words.push_back(command.argument);
    // The indent equals the lead's length, which lines up wrapped options under the first one.
    return wrap_words(words, first, int(first.size()));
}

// "  -o, --output <FILE>": an option's column in a command's help.
std::string columnOf(const OptionRow& option)
{
    std::string column = "  ";
    if (option.shortName != 0)
        column.append("-").append(1, option.shortName).append(", ");
    column.append("--").append(option.longName);
    if (option.value)
        column.append(" <").append(option.value).append(">");
    return column;
}

} // namespace

std::string wrap_words(const std::vector<std::string>& words, const std::string& first, int indent)
{
    std::string text = first;
    // Only what follows the lead's last line break counts towards the column; command_help passes
    // leads that hold a break and then the indent.
    const std::size_t lineStart = first.rfind('\n');
    std::size_t column =
        lineStart == std::string::npos ? first.size() : first.size() - lineStart - 1;
    bool atStart = true;
    for (const std::string& word : words) {
        // Lines end at column 79 at the latest: from column 70 a word of 8 still fits and one of 9
        // wraps. A word at the start of a line is never wrapped, so one too long for any line
        // overflows rather than leaving an empty line before it. No blank is added after the lead
        // either, so the lead must end with its own.
        if (!atStart && column + 1 + word.size() > 79) {
            text.append("\n").append(std::size_t(indent), ' ');
            column = std::size_t(indent);
            atStart = true;
        }
        if (!atStart) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
        atStart = false;
    }
    return text + '\n';
}

std::string command_list()
{
    const char* names[std::size(command_names)];
    for (std::size_t i = 0; i < std::size(command_names); ++i)
        names[i] = command_names[i].name;
    return choice_list(names, std::size(command_names));
}

std::string general_help()
{
    std::string text;
    bool first = true;
    for (const CommandRow& command : command_rows) {
        // Both leads are six characters wide, so the program's name lines up on all usage lines.
        std::string lead = first ? "Usage:" : "      ";
        std::string name = command_name(command);
        // Pads short names, "set" to "set  ", so that options start in one column for names of up
        // to five letters; longer names push theirs to the right.
        if (name.size() < 5)
            name.resize(5, ' ');
        lead.append(" bitloom-convert ").append(name).append(" ");
        text += usageLine(command, lead);
        first = false;
    }
    return text + commandSummary + exitStatusHelp;
}

std::string command_help(const CommandRow& command)
{
    const bool manifest = command.bit == ManifestCommand;
    std::string text =
        usageLine(command, std::string("Usage: bitloom-convert ") + command_name(command) + ' ');
    text += wrap_words(wordsOf(command.description), std::string(), 0);
    if (manifest)
        text += manifestHelp;
    text += "\nOptions:\n";

    std::vector<std::string> columns;
    std::vector<const char*> helps;
    std::size_t width = 0;
    for (std::size_t i = 0; i < option_count; ++i) {
        const OptionRow& option = option_rows[i];
        if (!(option.takenBy & command.bit))
            continue;
        columns.push_back(columnOf(option));
        // A long list of values gets a line of its own rather than widening every row.
        if (columns.back().size() <= widestColumn)
            width = std::max(width, columns.back().size());
        // Pushed for each entry of columns, long ones included, as the two lists are read by the
        // same index below.
        helps.push_back(option.help);
    }
    const std::string argument = std::string("  ") + command.argument;
    // The argument shares the options' column and always counts towards its width. The 2 is the
    // gap before the help text.
    width = std::max(width, argument.size()) + 2;
    const auto row = [width](const std::string& column, const char* help) {
        std::string first = column;
        // With a width of 22, a column of 20 characters fits and gets two blanks. One of 40 keeps
        // its line, and its help starts on the next, indented by 22.
        if (first.size() + 2 > width)
            first.append("\n").append(width, ' ');
        else
            first.append(width - first.size(), ' ');
        return wrap_words(wordsOf(help), first, int(width));
    };
    for (std::size_t i = 0; i < columns.size(); ++i)
        text += row(columns[i], helps[i]);
    text += "\nArguments:\n";
    text += row(argument, command.argumentHelp);
    return text + '\n' + exitStatusHelp;
}

std::string version_text()
{
    return std::string("bitloom-convert ") + BITLOOM_VERSION + '\n';
}

std::string usage_hint(std::string_view command)
{
    // An empty command points to the general help, for when no command is known.
    if (command.empty())
        return "Try \"bitloom-convert --help\".";
    std::string hint("Try \"bitloom-convert ");
    return hint.append(command).append(" --help\".");
}
