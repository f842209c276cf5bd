#ifndef PLANEIMAGES_H
#define PLANEIMAGES_H

#include "pixels.h"

#include <QImage>

// A black-and-white Format_Mono picture (index 0 white, 1 black) whose dark pixels are the
// set bits of the plane: encode_set cuts exactly these bits back out of it. Null for an
// empty plane or one too large for a QImage.
QImage plane_picture(const BitPlane& plane);

// One picture from its planes: dark (the picture, or the gray dark plane), light (the gray
// light plane, or null) and mask (or null), all of the same size. Invert reads a set bit
// of the picture planes as light. Dark pixels are black, light ones white, gray planes
// four shades (0, 85, 170, 255) and, with a mask, transparent pixels transparent white. A
// plain one-bit picture comes as Format_Mono, the others as Format_ARGB32.
QImage picture_from_planes(const BitPlane& dark, const BitPlane* light, const BitPlane* mask,
                           MaskPolarity polarity, bool invert);

#endif // PLANEIMAGES_H
