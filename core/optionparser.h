#ifndef OPTIONPARSER_H
#define OPTIONPARSER_H

#include "options.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The argument walker of bitloom-convert. It reads arguments as Qt's QCommandLineParser read
// them in its compacted short options mode, so that every usage error keeps its text:
// "--name=x", "--name x", "-ox", "-o=x" and "-o x" give values; "--" ends the options and "-"
// is a picture; options may come before, between and after the others; names are case-
// sensitive and never abbreviated; a value given twice keeps the last.

// What one walk over the arguments found, knowing the options of some commands.
struct OptionScan
{
    std::vector<std::string> positional;          // in the order given
    std::vector<std::vector<std::string>> values; // per row of option_rows, in the order given
    std::vector<bool> found;                      // per row of option_rows
    std::vector<std::string> unknown;             // names of no option, in the order met
    std::string problem; // the last "Missing value ..." or "Unexpected ..."
    bool failed = false;

    bool isSet(const OptionRow& option) const;
    // The option's last value; empty when none.
    std::string value(const OptionRow& option) const;
    // The error as the user reads it: the last value problem, else the unknown options.
    std::string errorText() const;
};

// Walks arguments (the program's name not among them) with the options that commands
// (CommandBit) take.
OptionScan scan_options(const std::vector<std::string>& arguments, unsigned commands);

enum class Parsed
{
    Convert,   // the arguments ask for a conversion: see the request
    PrintText, // --help or --version: print the text to standard output, exit 0
    BadUsage,  // the text says what is wrong, the hint where the help is; exit 64
};

struct ParsedArguments
{
    Parsed result = Parsed::BadUsage;
    std::string text; // the help or version after PrintText, the refusal after BadUsage
    std::string hint; // after BadUsage: "Try \"bitloom-convert [COMMAND] --help\"."
    Request request;  // after Convert
};

// Reads the arguments, the program's name first. Never exits, never prints.
ParsedArguments parse_arguments(const std::vector<std::string>& arguments);
ParsedArguments parse_arguments(int argc, const char* const* argv);

// Answers a parse that asks for no conversion, as both programs do: the help or version on
// standard output (exit 0, or 1 when it cannot be written), a refusal and its hint on
// standard error (exit 64). False for a conversion, which is left to the caller.
bool answer_parse(const ParsedArguments& parsed, int* status);

#endif // OPTIONPARSER_H
