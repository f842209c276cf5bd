#ifndef PNGROAD_H
#define PNGROAD_H

#include "encoding.h"

#include <cstddef>

// A PNG file held whole in memory, decoded straight into the one-bit layouts: each scan
// line is inflated (libdeflate), unfiltered and judged pixel by pixel into the ML rows,
// with no picture in between. The bytes are those that loading the file (load_picture) and
// calling encode_image give, for every kind of PNG this road takes: every colour type and
// bit depth, with or without transparency, interlaced or not. A file that Qt's reader
// would read differently or refuse, or that is damaged or unusual in any way (a bad CRC,
// too little or too much image data, chunks out of order, more than a few thousand
// chunks, a palette index past the palette, a size over largest_picture), is not taken:
// the caller then loads it the general way, which gives the outcome Qt gives.

// The size of the picture a PNG road made.
struct PngSize
{
    int width;
    int height;
};

// Decodes the PNG at data (size bytes) into its ML record and, when variant is not null,
// its variant record (both zeroed on entry), and stores its size when size_out is not null.
// Returns 0 on success, 1 when this road does not take the file (records untouched; take
// the general road) and -1 when a buffer cannot be allocated (pointers left null).
int encode_png(const unsigned char* data, std::size_t size, Image* ml, Image* variant,
               PngSize* size_out);

// The transparent colour of a 16-bit truecolour PNG: red, green and blue as stored.
struct PngColourKey
{
    unsigned red;
    unsigned green;
    unsigned blue;
};

// The colour key of a 16-bit truecolour PNG: the first tRNS chunk before the image data
// whose length and checksum libpng accepts. False for any other PNG or when there is none.
bool png_colour_key(const unsigned char* data, std::size_t size, PngColourKey* key);

// Renames every tRNS chunk of a PNG to a private ancillary type that readers skip, with
// its checksum made anew, so that a reader decodes the file as opaque (with the kept key
// gone, libpng would take a later one).
void hide_png_colour_key(unsigned char* data, std::size_t size);

#endif // PNGROAD_H
