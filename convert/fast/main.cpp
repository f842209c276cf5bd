// bitloom-convert, without Qt. It reads the arguments with the option table, prints the help,
// the version and every usage error itself, and converts the image command on one PNG file
// that the PNG road takes, with the options the road takes (the array's name, the text's
// form, -o, -j and --sync). Every other request goes, with its arguments untouched and before
// anything is read or written, to the picture reader (see handoff.h). The text is the same
// either way.
#include "fullwrite.h"
#include "handoff.h"
#include "optionparser.h"
#include "options.h"
#include "pngconvert.h"
#include "reporter.h"

#include <cstdio>

#include <unistd.h>

namespace {

// Becomes the picture reader with the arguments as they came; says so when it cannot.
int handOn(char* argv[])
{
    char problem[4200];
    hand_on(argv, problem, sizeof problem);
    // The path as its bytes, as before the arguments were read.
    std::fprintf(stderr, "%s%s\n", Reporter::prefix, problem);
    return exit_failed;
}

// What the PNG road needs of the request.
PngRequest forPngRoad(const Request& request)
{
    PngRequest png;
    png.picture = request.picture;
    png.name = request.settings.name;
    png.variant = request.settings.variant;
    png.spaces = request.settings.form.spaces;
    png.wrap = request.settings.form.wrap;
    png.output = request.output;
    png.sync = request.sync;
    return png;
}

} // namespace

int main(int argc, char* argv[])
{
    const ParsedArguments parsed = parse_arguments(argc, argv);
    switch (parsed.result) {
    case Parsed::PrintText:
        // Waited on when standard output is in non-blocking mode.
        return write_fully(STDOUT_FILENO, parsed.text.data(), parsed.text.size()) == 0
                   ? exit_ok
                   : exit_failed;
    case Parsed::BadUsage: {
        Reporter reporter;
        reporter.error(parsed.text);
        reporter.plain(parsed.hint);
        reporter.flush();
        return exit_usage;
    }
    case Parsed::Convert:
        break;
    }
    // The road's request, with an output that is not its input; else the picture reader's.
    if (png_road_runs(parsed.request)) {
        const PngRequest png = forPngRoad(parsed.request);
        int status = exit_failed;
        if (!overwrites_picture(png) && convert_on_png_road(png, &status))
            return status;
    }
    return handOn(argv);
}
