#include "commands.h"

int run_request(const Request& request, const PictureSource& pictures, Reporter& reporter)
{
    const std::string& command = request.command;
    if (command == "image" || command == "set" || command == "map" || command == "manifest")
        return run_conversion(request, pictures, reporter);
    // decode, preview and tiles are still the picture reader's own, as tiled is.
    return exit_declined;
}
