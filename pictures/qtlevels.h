#ifndef QTLEVELS_H
#define QTLEVELS_H

// The tileset pictures of levels/ for a QImage: the meaning and return codes are those of
// the functions of levels/ they wrap.

#include "qtpictures.h"
#include "tiledset.h"
#include "tilemap.h"
#include "tilesetpicture.h"

#include <QString>

int encode_tiled_set(const QImage& picture, const Tileset& tileset, Set* ml, Set* variant);

// tileset_plane as a black-and-white picture (plane_picture); null where the plane is empty.
QImage tileset_picture(const unsigned char* const* elements, int count, int width, int height,
                       BorderKind borders);
QImage tileset_picture(const Set& set, BorderKind borders);

// picture_tileset with the picture's path in a QString.
Tileset picture_tileset(const QString& image, int count, int width, int height, BorderKind borders);

#endif // QTLEVELS_H
