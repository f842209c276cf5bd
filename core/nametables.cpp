#include "nametables.h"

#include <algorithm>
#include <iterator>

const NameRow<Kind> kind_names[3] = {
    {"image", Kind::Image},
    {"set", Kind::Set},
    {"map", Kind::Map},
};

const NameRow<BorderKind> border_names[3] = {
    {"none", NoBorders},
    {"separation", Separation},
    {"full", FullBorders},
};

const NameRow<Layout> layout_names[5] = {
    {"ml", Layout::Ml},   {"variant", Layout::Variant}, {"ml16", Layout::Ml16},
    {"xbm", Layout::Xbm}, {"pages", Layout::Pages},
};

const NameRow<Dither> dither_names[4] = {
    {"floyd-steinberg", Dither::FloydSteinberg},
    {"atkinson", Dither::Atkinson},
    {"bayer4", Dither::Bayer4},
    {"bayer8", Dither::Bayer8},
};

const NameRow<MaskPolarity> polarity_names[2] = {
    {"and", MaskPolarity::And},
    {"opaque", MaskPolarity::Opaque},
};

const NameRow<CommandBit> command_names[8] = {
    {"image", ImageCommand},   {"set", SetCommand},         {"map", MapCommand},
    {"tiles", TilesCommand},   {"tiled", TiledCommand},     {"manifest", ManifestCommand},
    {"decode", DecodeCommand}, {"preview", PreviewCommand},
};

std::string choice_list(const char* const* names, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += i + 1 == count ? " or " : ", ";
        text += names[i];
    }
    return text;
}

std::string value_spelling(const char* const* names, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += '|';
        text += names[i];
    }
    return text;
}

bool c_keyword(std::string_view name)
{
    // Sorted, for the binary search.
    static const std::string_view keywords[] = {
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
    return std::binary_search(std::begin(keywords), std::end(keywords), name);
}

std::string array_name_problem(std::string_view name)
{
    const auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    const bool identifier = !name.empty() && letter(name[0]) &&
                            std::all_of(name.begin(), name.end(), [&letter](char c) {
                                return letter(c) || (c >= '0' && c <= '9');
                            });
    if (!identifier || c_keyword(name))
        return "not a C identifier, or a C keyword";
    // Names that begin with two underscores or one and a capital belong to the compiler and
    // its library, and an array called main clashes with the program's entry point.
    if (name == "main" || (name.size() >= 2 && name[0] == '_' &&
                           (name[1] == '_' || (name[1] >= 'A' && name[1] <= 'Z'))))
        return "reserved in C (main, and names beginning with __ or _ and a capital)";
    return std::string();
}
