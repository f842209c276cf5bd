#ifndef NAMETABLES_H
#define NAMETABLES_H

#include "choices.h"

#include <cstddef>
#include <string>
#include <string_view>

// The names that the command line, the manifest and the window's "Copy command" give to
// values, as {name, value} rows in the order every message lists them. Messages are made from
// the rows, so that a new value is one new row.
template <typename Value> struct NameRow
{
    const char* name;
    Value value;
};

// The commands of bitloom-convert, as bits of an option's takenBy and requiredBy.
enum CommandBit : unsigned
{
    ImageCommand = 1,
    SetCommand = 2,
    MapCommand = 4,
    AnyCommand = ImageCommand | SetCommand | MapCommand,
    ManifestCommand = 8,
    TilesCommand = 16,
    TiledCommand = 32,
    LevelCommands = TilesCommand | TiledCommand,
    DecodeCommand = 64,
    PreviewCommand = 128,
    FontCommand = 256,
    PictureCommands = ImageCommand | SetCommand, // the one-bit rules and layouts
    EveryCommand =
        AnyCommand | ManifestCommand | LevelCommands | DecodeCommand | PreviewCommand | FontCommand,
};

extern const NameRow<Kind> kind_names[3];             // image, set, map
extern const NameRow<BorderKind> border_names[3];     // none, separation, full
extern const NameRow<Layout> layout_names[5];         // ml, variant, ml16, xbm, pages
extern const NameRow<Dither> dither_names[4];         // floyd-steinberg ... bayer8
extern const NameRow<MaskPolarity> polarity_names[2]; // and, opaque
extern const NameRow<CommandBit> command_names[9];    // image ... font
extern const NameRow<Target> target_names[3];         // ml, gint, gfx
// The targets of images and sets: ml and gint (gfx writes only fonts).
extern const NameRow<Target> picture_target_names[2];
extern const NameRow<GintProfile> gint_profile_names[4]; // mono ... gray_alpha
extern const NameRow<GintStruct> gint_struct_names[2];   // pointer, inline

// The value that name names; false, leaving *value alone, for a name of no row.
template <typename Value, std::size_t N>
bool value_named(const NameRow<Value> (&rows)[N], std::string_view name, Value* value)
{
    for (const NameRow<Value>& row : rows)
        if (name == row.name) {
            *value = row.value;
            return true;
        }
    return false;
}

// The name of value; the first row's for a value of no row.
template <typename Value, std::size_t N>
const char* name_of(const NameRow<Value> (&rows)[N], Value value)
{
    for (const NameRow<Value>& row : rows)
        if (row.value == value)
            return row.name;
    return rows[0].name;
}

// "a, b or c" from names, as the messages list choices.
std::string choice_list(const char* const* names, std::size_t count);
// "a|b|c", as the help names an option's value.
std::string value_spelling(const char* const* names, std::size_t count);

// The same for the names of a table.
template <typename Value, std::size_t N> std::string choice_list(const NameRow<Value> (&rows)[N])
{
    const char* names[N];
    for (std::size_t i = 0; i < N; ++i)
        names[i] = rows[i].name;
    return choice_list(names, N);
}
template <typename Value, std::size_t N> std::string value_spelling(const NameRow<Value> (&rows)[N])
{
    const char* names[N];
    for (std::size_t i = 0; i < N; ++i)
        names[i] = rows[i].name;
    return value_spelling(names, N);
}

// `OPTION "VALUE": expected a, b or c`, the refusal of a name of no row.
template <typename Value, std::size_t N>
std::string unexpected_name(std::string_view option, std::string_view value,
                            const NameRow<Value> (&rows)[N])
{
    std::string text;
    text.append(option).append(" \"").append(value).append("\": expected ");
    return text + choice_list(rows);
}

// Whether name is a keyword of C (up to C23) or asm, a keyword of GNU C's default modes.
bool c_keyword(std::string_view name);

// What is wrong with name as the name of an array, or an empty string: not a C identifier
// or a keyword, or a name that compilers reserve (main, names beginning with __ or _ and a
// capital).
std::string array_name_problem(std::string_view name);

#endif // NAMETABLES_H
