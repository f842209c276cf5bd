// bitloom-convert, without Qt: the image command on one PNG file, written to standard
// output, is converted here; every other request goes, with its arguments untouched, to
// the picture reader (see handoff.h). The text is the same either way.
#include "allocation.h"
#include "fullwrite.h"
#include "handoff.h"
#include "pngfile.h"
#include "textcore.h"
#include "writeerror.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

// What the stage takes: "image [--variant] [--no-spaces] [--wrap] PICTURE", each option at
// most once, the picture last and not starting with '-'.
struct Plain
{
    bool variant = false;
    bool spaces = true;
    bool wrap = false;
    const char* picture = nullptr;
};

bool parsePlain(int argc, char* argv[], Plain* plain)
{
    if (argc < 3 || std::strcmp(argv[1], "image") != 0 || argv[argc - 1][0] == '-')
        return false;
    for (int i = 2; i < argc - 1; ++i) {
        bool* flag = nullptr;
        bool value = true;
        if (std::strcmp(argv[i], "--variant") == 0) {
            flag = &plain->variant;
        } else if (std::strcmp(argv[i], "--wrap") == 0) {
            flag = &plain->wrap;
        } else if (std::strcmp(argv[i], "--no-spaces") == 0) {
            flag = &plain->spaces;
            value = false;
        } else {
            return false;
        }
        if (*flag == value)
            return false; // given twice
        *flag = value;
    }
    plain->picture = argv[argc - 1];
    return true;
}

// Standard output, written in full (waited on when it is in non-blocking mode). Counts what
// went out, so that a failure after a part can be told from one before anything.
struct Output
{
    std::size_t written = 0;

    bool put(const char* data, std::size_t size)
    {
        return write_fully(STDOUT_FILENO, data, size, &written) == 0;
    }
};

// The PNG road's records of the picture, or false when it does not take the file (not a
// regular file, no PNG signature, or anything the road leaves to the general way).
bool encodePicture(const Plain& plain, Image* made, Image* other)
{
    Image ml{0, nullptr};
    Image bits{0, nullptr};
    if (encode_png_file(plain.picture, &ml, plain.variant ? &bits : nullptr, nullptr) != 0)
        return false;
    *made = plain.variant ? bits : ml;
    *other = plain.variant ? ml : Image{0, nullptr};
    return true;
}

// Becomes the picture reader with the arguments as they came; says so when it cannot.
int handOn(char* argv[])
{
    char problem[4200];
    hand_on(argv, problem, sizeof problem);
    std::fprintf(stderr, "bitloom-convert: %s\n", problem);
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    Plain plain;
    Image made{0, nullptr};
    Image other{0, nullptr};
    if (!parsePlain(argc, argv, &plain) || !encodePicture(plain, &made, &other))
        return handOn(argv);
    Output output;
    const bool written = write_byte_declaration(
        made.data, made.size, plain.spaces, plain.wrap, "image", 5,
        [&output](const char* data, std::size_t size) { return output.put(data, size); });
    std::free(made.data);
    std::free(other.data);
    if (written)
        return 0;
    // Nothing out yet: the picture reader tries again and reports what it meets.
    if (output.written == 0)
        return handOn(argv);
    std::fprintf(stderr, "bitloom-convert: %s\n", standard_output_write_error);
    return 1;
}
