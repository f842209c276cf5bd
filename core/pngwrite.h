#ifndef PNGWRITE_H
#define PNGWRITE_H

#include "pixels.h"

#include <cstdint>
#include <string>
#include <vector>

// PNG files of the pictures that decode, preview -o and tiles --tileset-out write, byte for
// byte as Qt's PNG writer (QImageWriter, through the same libpng) writes the QImage they
// stand for: no gamma, colour space or text chunks; a pHYs chunk of dotsPerMeter (3937, 100
// dpi, QImage's default without a screen) in both directions; libpng's default compression
// (zlib level 6, its window shrunk to the data) and filters.

// The dots per metre of a QImage made without a screen of its own.
constexpr int png_dots_per_metre = 3937;

// A one-bit picture as Format_Mono writes it: 1-bit palette, index 0 white and index 1
// black (swapped with invert), the plane's bits as the indices. Bits beyond the width in a
// row's last byte are written as the plane holds them, as Qt writes its scanlines.
std::string write_png(const BitPlane& plane, bool invert = false,
                      int dotsPerMetre = png_dots_per_metre);

// A picture of 0xAARRGGBB pixels, width x height row by row, as Format_ARGB32 writes it:
// 8-bit RGBA, whatever the alpha values.
std::string write_png_rgba(const std::vector<std::uint32_t>& argb, int width, int height,
                           int dotsPerMetre = png_dots_per_metre);

#endif // PNGWRITE_H
