#ifndef CHARSET_H
#define CHARSET_H

#include <string>
#include <vector>

// The characters a font holds, from a list such as
// "print,U+00E0-U+00FF,0x2190-0x2193,U+20AC,~U+0040": parts separated by commas, each a name
// (numeric, upper, alpha, alnum, print, ascii, 256chars), one code point (U+00E9, 0xE9 or a
// quoted character 'A' in UTF-8), or a range of two code points joined by '-'. A part
// starting with '~' leaves its characters out of the whole list, wherever it stands. The
// list keeps the order of the parts; a code point named twice stays at its first place.

// Fills codes and returns true, or returns false with error naming the bad part.
bool parse_charset(const std::string& listed, std::vector<char32_t>* codes, std::string* error);

// "U+00E9 'é'", or "U+000A" alone for a character that does not print.
std::string describe_code_point(char32_t code);

// The UTF-8 bytes of code (nothing for a surrogate or a value past U+10FFFF).
std::string utf8_of(char32_t code);

#endif
