#ifndef PLANEIMAGES_H
#define PLANEIMAGES_H

#include "pixels.h"

#include <QImage>

// A black-and-white Format_Mono picture (index 0 white, 1 black) whose dark pixels are the
// set bits of the plane: encode_set cuts exactly these bits back out of it. Null for an
// empty plane or one too large for a QImage.
QImage plane_picture(const BitPlane& plane);

#endif // PLANEIMAGES_H
