#ifndef NAMES_H
#define NAMES_H

#include <string>

// Names are UTF-8 bytes; only ASCII letters, digits and _ make up a C name.

// Whether name is a keyword of C (up to C23) or asm, a keyword of GNU C's default modes.
bool is_c_keyword(const std::string& name);

// What is wrong with name as the name of an array, or an empty string: not a C identifier
// or a keyword, or a name that compilers reserve (main, names beginning with __ or _ and a
// capital).
std::string c_name_problem(const std::string& name);

// The array name a picture file gives: its file name without folder and last extension,
// each run of characters other than ASCII letters, digits and _ made one _
// ("player-run.png" gives player_run); "asset_" before a name that does not begin with a
// letter, and "_" after a keyword or a reserved name, so that the result is always
// accepted by c_name_problem.
std::string name_from_file(const std::string& path);

// The prefix of an array's constants and header guard: the name in capitals (ASCII letters
// only, as a C name has no others).
std::string constant_prefix(const std::string& name);

#endif // NAMES_H
