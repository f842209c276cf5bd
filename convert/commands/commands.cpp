/*
 * Dispatches a request to its runner by exact command name and hands that runner's exit status
 * back unchanged.
 */
#include "commands.h"

#include "font.h"

int run_request(const Request& request, const PictureSource& pictures, Reporter& reporter,
                TrueTypeRenderer truetype)
{
    const std::string& command = request.command;
    if (command == "decode")
        return run_decode(request, pictures, reporter);
    if (command == "preview")
        return run_preview(request, pictures, reporter, truetype);
    if (command == "tiles")
        return run_tiles(request, pictures, reporter);
    // Without a renderer a TrueType font is declined, to the program that links FreeType.
    if (command == "font")
        return run_font(request, pictures, reporter, truetype);
    if (command == "tiled")
        return exit_declined;
    // Any name not matched above ends here without an error, so a new command needs its own test
    // before this line.
    return run_conversion(request, pictures, reporter, truetype);
}
