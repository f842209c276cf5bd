// bitloom-convert, without Qt. It reads the arguments with the option table, prints the help,
// the version and every usage error itself, and runs every command (image, set, map,
// manifest, tiles, decode, preview and font, with every option) on PNG files that the PNG
// road reads. Every other request (a picture in another format or on standard input, a PNG
// the road leaves to Qt, frames, a TrueType font, and tiled) goes, with its arguments
// untouched and before anything is written or any input is read that cannot be read again,
// to the picture reader (see handoff.h). The text is the same either way.
#include "commands.h"
#include "handoff.h"
#include "optionparser.h"
#include "pngsource.h"
#include "reporter.h"

#include <cstdio>

#include <sys/stat.h>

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

// A manifest that is no regular file (standard input, a FIFO, a device) is read once, by
// the picture reader: its pictures may need it.
bool readsManifest(const Request& request)
{
    struct stat info;
    return request.manifest.empty() ||
           (::stat(request.manifest.c_str(), &info) == 0 && S_ISREG(info.st_mode));
}

} // namespace

int main(int argc, char* argv[])
{
    const ParsedArguments parsed = parse_arguments(argc, argv);
    int answered = exit_ok;
    if (answer_parse(parsed, &answered))
        return answered;
    if (!readsManifest(parsed.request))
        return handOn(argv);
    const PngPictureSource pictures;
    Reporter reporter;
    const int status = run_request(parsed.request, pictures, reporter);
    if (status == exit_declined)
        return handOn(argv);
    reporter.flush();
    return status;
}
