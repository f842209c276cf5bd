#ifndef PNGCONVERT_H
#define PNGCONVERT_H

#include <string>

// The image command on the PNG road, as bitloom-convert answers it without its picture
// reader. Kept apart from the option table: core/encoding.h's records and core/choices.h
// spell the same enums for now, so no file includes both.

// What the road needs of a request that png_road_runs.
struct PngRequest
{
    std::string picture;
    std::string name; // empty for "image"
    bool variant = false;
    bool spaces = true;
    bool wrap = false;
    std::string output; // empty or "-" for standard output
    bool sync = false;
};

// Whether output, not standard output, is the same file as picture (the picture reader
// refuses that with its message).
bool overwrites_picture(const PngRequest& request);

// Converts the picture and writes its text. Returns false, having read no FIFO or device and
// written nothing, when the road does not take the file (not a regular file, no PNG, or one
// that the road leaves to Qt's reader); else true with the exit status in *status, the
// message of a failed write told on standard error.
bool convert_on_png_road(const PngRequest& request, int* status);

#endif // PNGCONVERT_H
