#ifndef COMMANDS_H
#define COMMANDS_H

#include "picturesource.h"
#include "reporter.h"
#include "settings.h"

// The commands of bitloom-convert, on core alone. Each runs a request that the option table
// made, tells its messages to the reporter and returns the exit status (reporter.h), or
// exit_declined when the picture source declined a picture: then nothing has been written
// and the caller hands the whole request to the picture reader.
constexpr int exit_declined = -1;

// image, set, map and manifest: the pictures converted on a pool of threads and written,
// one header for all or one a picture, with the depfile.
int run_conversion(const Request& request, const PictureSource& pictures, Reporter& reporter);
// decode: a declaration back to a PNG picture.
int run_decode(const Request& request, Reporter& reporter);
// preview: the one-bit picture as the calculator shows it, in the terminal or as a PNG.
int run_preview(const Request& request, const PictureSource& pictures, Reporter& reporter);
// tiles: a level picture cut into its distinct cells, a tileset picture and a map.
int run_tiles(const Request& request, const PictureSource& pictures, Reporter& reporter);

// The request's command, whichever it is; exit_declined for tiled, which reads Tiled's XML
// and JSON through Qt, in the picture reader only (convert/qt/tiled.h).
int run_request(const Request& request, const PictureSource& pictures, Reporter& reporter);

#endif // COMMANDS_H
