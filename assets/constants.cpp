/*
 * Writes the sizes of generated arrays as #define lines. Each kind of array only picks its
 * suffixes and values; size_constants builds the text for them all, so the line format is set in
 * one place.
 */
#include "constants.h"

#include "names.h"

std::string size_constants(const std::string& name, std::initializer_list<SizeConstant> constants)
{
    const std::string prefix = "#define " + constant_prefix(name) + '_';
    std::string text;
    for (const SizeConstant& constant : constants)
        text += prefix + constant.suffix + ' ' + std::to_string(constant.value) + '\n';
    return text;
}

std::string image_constants(const std::string& name, int width, int height)
{
    return size_constants(name, {{"WIDTH", width}, {"HEIGHT", height}});
}

std::string set_constants(const std::string& name, int width, int height, int count)
{
    return size_constants(name, {{"WIDTH", width}, {"HEIGHT", height}, {"COUNT", count}});
}

std::string map_constants(const std::string& name, int columns, int rows)
{
    return size_constants(name, {{"WIDTH", columns}, {"HEIGHT", rows}});
}

std::string frames_constant(const std::string& name, int frames)
{
    return size_constants(name, {{"FRAMES", frames}});
}

std::string pages_constant(const std::string& name, int height)
{
    // Rounds up to whole pages: 64 rows give 71 / 8 = 8, and 65 give 9. Widening before the
    // addition keeps a height near the int limit from overflowing.
    return size_constants(name, {{"PAGES", (static_cast<long long>(height) + 7) / 8}});
}
