/*
 * Decides whether a string can serve as a C array name and derives such a name from a file path.
 * c_name_problem tests the characters and the keyword table first, then the reserved forms.
 * name_from_file builds its candidate and passes it through that same check last, to settle a
 * clash. No call changes shared state, so the functions can be used in any order.
 */
#include "names.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Comparing ranges directly keeps the result independent of the locale, and a byte of a multibyte
// UTF-8 character is no letter even where char is signed.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool is_c_keyword(const std::string& name)
{
    // In the order of strcmp, for a binary search.
    static const char* const keywords[] = {
        "_Alignas",
        "_Alignof",
        "_Atomic",
        "_BitInt",
        "_Bool",
        "_Complex",
        "_Decimal128",
        "_Decimal32",
        "_Decimal64",
        "_Generic",
        "_Imaginary",
        "_Noreturn",
        "_Static_assert",
        "_Thread_local",
        "alignas",
        "alignof",
        "asm",
        "auto",
        "bool",
        "break",
        "case",
        "char",
        "const",
        "constexpr",
        "continue",
        "default",
        "do",
        "double",
        "else",
        "enum",
        "extern",
        "false",
        "float",
        "for",
        "goto",
        "if",
        "inline",
        "int",
        "long",
        "nullptr",
        "register",
        "restrict",
        "return",
        "short",
        "signed",
        "sizeof",
        "static",
        "static_assert",
        "struct",
        "switch",
        "thread_local",
        "true",
        "typedef",
        "typeof",
        "typeof_unqual",
        "union",
        "unsigned",
        "void",
        "volatile",
        "while",
    };
    // strcmp stops at the first NUL, so "int", a NUL and more text would match int; the find call
    // turns such a name down. A new keyword must go in at its strcmp place, or the search can miss
    // entries.
    return std::binary_search(std::begin(keywords), std::end(keywords), name.c_str(),
                              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; }) &&
           name.find('\0') == std::string::npos;
}

std::string c_name_problem(const std::string& name)
{
    const bool identifier = !name.empty() && (isLetter(name[0]) || name[0] == '_') &&
                            std::all_of(name.begin(), name.end(), [](char c) {
                                return isLetter(c) || isDigit(c) || c == '_';
                            });
    if (!identifier || is_c_keyword(name))
        return "not a C identifier, or a C keyword";
    // Names that begin with two underscores or one and a capital belong to the compiler and
    // its library, and an array called main clashes with the program's entry point.
    const bool reserved = name.size() >= 2 && name[0] == '_' &&
                          (name[1] == '_' || (name[1] >= 'A' && name[1] <= 'Z'));
    // A lone _ and _x pass, while _X and __x are refused.
    if (name == "main" || reserved)
        return "reserved in C (main, and names beginning with __ or _ and a capital)";
    return std::string();
}

std::string name_from_file(const std::string& path)
{
    // The file name without its last extension, as QFileInfo::completeBaseName has it.
    const std::size_t slash = path.rfind('/');
    // Cutting the folder off first keeps a dot in its name from passing for the extension:
    // "v1.2/hero" gives hero.
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    const std::string base = dot == std::string::npos ? file : file.substr(0, dot);
    std::string name;
    name.reserve(base.size());
    for (const char c : base) {
        if (isLetter(c) || isDigit(c) || c == '_')
            name += c;
        else if (name.empty() || name.back() != '_')
            name += '_';
    }
    // ".png" leaves an empty base and becomes asset_, and "2hero.png" becomes asset_2hero. A
    // leading _ gets the prefix too, which rules out the reserved underscore forms.
    if (name.empty() || !isLetter(name[0]))
        name.insert(0, "asset_");
    // What can still be refused here is a keyword or main, and no keyword ends in _, so int_
    // passes.
    if (!c_name_problem(name).empty())
        name += '_';
    return name;
}

std::string constant_prefix(const std::string& name)
{
    std::string prefix = name;
    for (char& c : prefix)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return prefix;
}
