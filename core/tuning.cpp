#include "tuning.h"

#include "declarations.h"
#include "generating.h"
#include "layouts.h"

QImage plane_picture(const BitPlane& plane)
{
    return picture_from_planes(plane, nullptr, nullptr, MaskPolarity::And, false);
}

OneBitRules one_bit_rules(const PictureRules& rules)
{
    OneBitRules bits;
    bits.threshold = rules.threshold;
    bits.invert = rules.invert;
    bits.dither = rules.dither;
    bits.transparentClear = rules.mask;
    return bits;
}

BitPlane tuned_plane(const QImage& image, const PictureRules& rules, BitPlane* mask)
{
    if (mask)
        *mask = rules.mask ? mask_plane(image, rules.polarity) : BitPlane();
    return one_bit_plane(image, one_bit_rules(rules));
}

TunedImage tuned_image(const QImage& image, const PictureRules& rules)
{
    TunedImage tuned;
    BitPlane mask;
    const BitPlane plane = tuned_plane(image, rules, &mask);
    tuned.width = plane.width;
    tuned.height = plane.height;
    tuned.ml = pack_plane(plane, Layout::Ml);
    tuned.hasMask = rules.mask;
    if (rules.mask)
        tuned.mask = pack_mask(mask, Layout::Ml, rules.polarity);
    return tuned;
}

QString tuned_image_declaration(const TunedImage& image, int spaces, int wrap, const QString& name)
{
    ArrayFormat format;
    format.spaces = spaces != 0;
    format.wrap = wrap != 0;
    QString text = array_declaration(image.ml.data(), int(image.ml.size()), name, format);
    if (image.hasMask && !text.isEmpty())
        text += array_declaration(image.mask.data(), int(image.mask.size()),
                                  name + QStringLiteral("_mask"), format);
    return text;
}

int tuned_set(const QImage& image, int w, int h, BorderKind borders, const PictureRules& rules,
              Set* ml, Set* mask)
{
    BitPlane maskBits;
    const BitPlane plane = tuned_plane(image, rules, &maskBits);
    Set variant = {};
    int code = encode_set(plane_picture(plane), w, h, borders, ml, &variant);
    release_set(&variant);
    if (code != 0 || !rules.mask || !mask)
        return code;
    Set maskVariant = {};
    code = encode_set(plane_picture(maskBits), w, h, borders, mask, &maskVariant);
    release_set(&maskVariant);
    if (code != 0) {
        release_set(ml);
        return code;
    }
    // The elements are cut from a plane, whose padding is 0; the AND mask's is 1.
    if (rules.polarity == MaskPolarity::And)
        for (int i = 0; i < mask->count; ++i)
            if (mask->elements[i])
                fill_padding(mask->elements[i], mask->width, mask->height, Layout::Ml);
    return code;
}

QString tuned_set_declaration(const Set& ml, const Set* mask, const QString& name)
{
    QString text = set_declaration(ml, name);
    if (mask && mask->elements && !text.isEmpty())
        text += set_declaration(*mask, name + QStringLiteral("_mask"));
    return text;
}
