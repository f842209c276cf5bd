#ifndef MLBITS_H
#define MLBITS_H

#include "picture.h"

// The two ML-layout building blocks that the matcher shares with the encoders. They are
// defined in encoding.cpp, beside the encoders that use them.
namespace mlbits {

// The picture in the ML layout, height x ((width + 7) / 8) bytes, or null when the buffer
// cannot be allocated. The caller owns the buffer and frees it with free().
unsigned char* encode(const PictureView& image);

// Cuts one band of `columns` cells of w x h pixels, edge to edge from x = 0 and with their
// top row at `top`, out of an ML picture `pictureWidth` pixels wide. The cells go to out one
// after another, each h rows of (w + 7) / 8 bytes.
void cutCells(const unsigned char* picture, int pictureWidth, int top, int columns, int w, int h,
              unsigned char* out);

} // namespace mlbits

#endif // MLBITS_H
