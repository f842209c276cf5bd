/*
 * Wraps each QImage in a temporary QImageView and calls the function of the same name that takes a
 * view; the argument's type picks that overload and keeps a function from calling itself. A view
 * lasts for one call, so rows it has converted for their alpha are not kept for the next. Return
 * codes and output pointers pass through untouched, while the declaration functions convert only
 * names and text.
 */
#include "qtpictures.h"

int encode_image(QImage image, Image* ml, Image* variant)
{
    // Taking image by value costs little, as copies of a QImage share their pixels until one is
    // changed.
    return encode_image(QImageView(image), ml, variant);
}

int encode_set(QImage image, int w, int h, BorderKind borders, Set* ml, Set* variant)
{
    return encode_set(QImageView(image), w, h, borders, ml, variant);
}

int encode_map(QImage image, Set* tileset, Map* map)
{
    return encode_map(QImageView(image), tileset, map);
}

unsigned char* mlbits::encode(const QImage& image)
{
    // The array is passed on just as the inner encode returns it; nothing here frees it or keeps a
    // pointer to it.
    return encode(QImageView(image));
}

BitPlane one_bit_plane(const QImage& image, const OneBitRules& rules)
{
    return one_bit_plane(QImageView(image), rules);
}

BitPlane mask_plane(const QImage& image, MaskPolarity polarity)
{
    return mask_plane(QImageView(image), polarity);
}

GrayPlanes gray_planes(const QImage& image, bool invert, bool transparentClear)
{
    return gray_planes(QImageView(image), invert, transparentClear);
}

void threshold_rows(const QImage& image, int threshold, unsigned char* out, int stride)
{
    threshold_rows(QImageView(image), threshold, out, stride);
}

BitPlane tuned_plane(const QImage& image, const PictureRules& rules, BitPlane* mask)
{
    // mask goes on as it is, including the null that the header gives by default.
    return tuned_plane(QImageView(image), rules, mask);
}

TunedImage tuned_image(const QImage& image, const PictureRules& rules)
{
    return tuned_image(QImageView(image), rules);
}

int tuned_set(const QImage& image, int w, int h, BorderKind borders, const PictureRules& rules,
              Set* ml, Set* mask)
{
    return tuned_set(QImageView(image), w, h, borders, rules, ml, mask);
}

QString tuned_image_declaration(const TunedImage& image, int spaces, int wrap, const QString& name)
{
    // The name goes out as UTF-8 and the whole text is read back as UTF-8, so a name with letters
    // beyond ASCII survives.
    return QString::fromStdString(
        core::tuned_image_declaration(image, spaces, wrap, name.toStdString()));
}

QString tuned_set_declaration(const Set& ml, const Set* mask, const QString& name)
{
    return QString::fromStdString(core::tuned_set_declaration(ml, mask, name.toStdString()));
}

int match_map(QImage image, const Set* tileset, bool flips, Map* map, CellMatches* matches)
{
    return match_map(QImageView(image), tileset, flips, map, matches);
}

int tiles_from_level(QImage level, int w, int h, bool flips, Set* tiles, CellMatches* matches)
{
    return tiles_from_level(QImageView(level), w, h, flips, tiles, matches);
}
