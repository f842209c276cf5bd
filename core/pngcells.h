#ifndef PNGCELLS_H
#define PNGCELLS_H

#include "picture.h"

#include <cstddef>

// The PNG road's decode (pngroad.h) giving the picture's cells instead of one-bit rows,
// for the rules that read more than "dark or light": threshold, dither, mask and gray.
// It takes the files the road takes, and gives the cells that loading the file through
// Qt's reader (load_picture) and reading its pixels give: 16-bit samples rounded to 8
// bits, a palette's alpha from its tRNS chunk, a transparent gray as Qt's colour table
// makes it (transparent black from 2 bits on, the colour kept at 1 and 16 bits), a
// colour key's pixels transparent with their colour kept, interlaced or not.

// Decodes the PNG at data (size bytes) into picture. Returns 0 on success, 1 when the
// road does not take the file (picture untouched; load it the general way) and -1 when a
// buffer cannot be allocated.
int png_cells(const unsigned char* data, std::size_t size, Picture* picture);

#endif // PNGCELLS_H
