#ifndef DEPFILE_H
#define DEPFILE_H

#include <string>
#include <vector>

// The text of a Make or Ninja depfile: one rule, "targets: inputs", an input a line. Every
// path is escaped as both tools read depfiles (a blank, # and : after a backslash, $ doubled,
// a leading ~ behind ./), so that no name can end a path, start a comment or a recipe, or
// name a variable; inputs named twice are listed once. A path that one of the tools cannot
// read back as the same name (a control character, one of "&'*;<>?^`| that Ninja takes as
// the end of a path, a backslash before a blank, # or : or at the end, % in a target, which
// Make would take for a pattern) is refused: the text is empty and *problem is
// "path: why". Paths are the bytes of the file names.
std::string depfile_text(const std::vector<std::string>& targets,
                         const std::vector<std::string>& inputs, std::string* problem = nullptr);

#endif // DEPFILE_H
