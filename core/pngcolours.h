#ifndef PNGCOLOURS_H
#define PNGCOLOURS_H

#include "gint.h"

#include <cstddef>
#include <memory>

// The PNG road's decode (pngroad.h) giving each pixel's colour, for gint's images, whose
// shades the sum of the channels does not tell (rgb(43, 43, 47) is black). It takes the
// files that png_cells takes, and gives the colours that loading the file through Qt's
// reader (load_picture) and converting it to ARGB32 give: 16-bit samples rounded to 8 bits,
// a palette's alpha from its tRNS chunk, a transparent gray as Qt's colour table makes it
// (transparent black from 2 bits on, the colour kept at 1 and 16 bits), a colour key's
// pixels transparent with their colour kept, interlaced or not. The rows are RGBA8.

// Decodes the PNG at data (size bytes) into picture. Returns 0 on success, 1 when the
// road does not take the file (picture untouched; load it the general way) and -1 when a
// buffer cannot be allocated.
int png_colours(const unsigned char* data, std::size_t size, Rgba8Picture* picture);

// The same colours as a view, with the same answers. A PNG without a palette or gray
// samples of 8 bits and fewer, and not interlaced, is held as its inflated scan lines,
// each unfiltered and converted when it is first asked for: no second copy of the
// picture, and the rows of an 8-bit RGBA PNG are the scan lines themselves. The others
// are decoded whole by png_colours. The view is read from one thread at a time.
int png_colour_view(const unsigned char* data, std::size_t size,
                    std::unique_ptr<GintPictureView>* view);

// png_colour_view on the regular file at path (read as PngFile reads it); 1 also when the
// file is not read.
int png_file_colour_view(const char* path, std::unique_ptr<GintPictureView>* view);

#endif // PNGCOLOURS_H
