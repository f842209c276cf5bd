/*
 * Lets the tileset functions of levels/ take a QImage or QString and give back a QImage,
 * converting only at the edges.
 */
#include "qtlevels.h"

int encode_tiled_set(const QImage& picture, const Tileset& tileset, Set* ml, Set* variant)
{
    // The view's type selects the overload that takes a view, not this function again, and the
    // temporary lasts until the call returns.
    return encode_tiled_set(QImageView(picture), tileset, ml, variant);
}

QImage tileset_picture(const unsigned char* const* elements, int count, int width, int height,
                       BorderKind borders)
{
    return plane_picture(tileset_plane(elements, count, width, height, borders));
}

QImage tileset_picture(const Set& set, BorderKind borders)
{
    return plane_picture(tileset_plane(set, borders));
}

Tileset picture_tileset(const QString& image, int count, int width, int height, BorderKind borders)
{
    return picture_tileset(image.toStdString(), count, width, height, borders);
}
