#ifndef HELPTEXT_H
#define HELPTEXT_H

#include "options.h"

#include <string>
#include <string_view>
#include <vector>

// The texts that bitloom-convert prints on standard output for --help and --version, made from
// the option and command tables, and the hint under a usage error.

// "--help" without a command: every command's usage line, what each does, the exit statuses.
std::string general_help();
// "COMMAND --help": its usage line, what it does, each option and its argument.
std::string command_help(const CommandRow& command);
// "bitloom-convert VERSION\n".
std::string version_text();
// Where the help is: of the command, or the general one for an empty command.
std::string usage_hint(std::string_view command);
// "image, set, ... or preview": the commands, for messages.
std::string command_list();

// Words laid out in lines of at most 79 characters, the first after first, the others after
// indent spaces; the text ends with a newline.
std::string wrap_words(const std::vector<std::string>& words, const std::string& first, int indent);

#endif // HELPTEXT_H
