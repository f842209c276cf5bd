/*
 * Holds the tables that tie the names users write to enum values, and the helpers that join names
 * into text for messages and help. The templates in nametables.h search the rows in order and copy
 * their names into an array for the two joining functions here. Row order therefore shows in the
 * messages, and name_of falls back on the first row. Each size must agree with its extern
 * declaration.
 */
#include "nametables.h"

#include "names.h"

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

// The rows hold single bits. A combined mask such as PictureCommands equals no row, so name_of
// would give "image" for it.
const NameRow<CommandBit> command_names[9] = {
    {"image", ImageCommand},   {"set", SetCommand},         {"map", MapCommand},
    {"tiles", TilesCommand},   {"tiled", TiledCommand},     {"manifest", ManifestCommand},
    {"decode", DecodeCommand}, {"preview", PreviewCommand}, {"font", FontCommand},
};

const NameRow<Target> target_names[3] = {
    {"ml", Target::Ml},
    {"gint", Target::Gint},
    {"gfx", Target::Gfx},
};

const NameRow<Target> picture_target_names[2] = {
    {"ml", Target::Ml},
    {"gint", Target::Gint},
};

const NameRow<GintProfile> gint_profile_names[4] = {
    {"mono", GintProfile::Mono},
    {"mono_alpha", GintProfile::MonoAlpha},
    {"gray", GintProfile::Gray},
    {"gray_alpha", GintProfile::GrayAlpha},
};

const NameRow<GintStruct> gint_struct_names[2] = {
    {"pointer", GintStruct::Pointer},
    {"inline", GintStruct::Inline},
};

std::string choice_list(const char* const* names, std::size_t count)
{
    // The last name is joined with "or": two names give "a or b", one stands alone and a count of
    // 0 gives an empty string.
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
    // The copy is needed because a string_view does not convert to std::string implicitly and need
    // not end in the NUL that strcmp relies on.
    return is_c_keyword(std::string(name));
}

std::string array_name_problem(std::string_view name)
{
    return c_name_problem(std::string(name));
}
