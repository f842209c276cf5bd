/*
 * Turns a picture into one-bit data under a PictureRules, and that data into C declaration text.
 * Both tuned_image, which packs the whole picture, and tuned_set, which cuts it into elements,
 * take their bits and mask from tuned_plane, so the two read the rules alike. The functions in
 * core then write those records as text, the picture first and its mask after it. Nothing is kept
 * between calls.
 */
#include "tuning.h"

#include "generating.h"
#include "layouts.h"

OneBitRules one_bit_rules(const PictureRules& rules)
{
    OneBitRules bits;
    bits.threshold = rules.threshold;
    bits.invert = rules.invert;
    bits.dither = rules.dither;
    bits.transparentClear = rules.mask;
    return bits;
}

BitPlane tuned_plane(const PictureView& image, const PictureRules& rules, BitPlane* mask)
{
    // Without rules.mask the caller's plane is overwritten with an empty one, so no earlier mask
    // stays in it.
    if (mask)
        *mask = rules.mask ? mask_plane(image, rules.polarity) : BitPlane();
    return one_bit_plane(image, one_bit_rules(rules));
}

TunedImage tuned_image(const PictureView& image, const PictureRules& rules)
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

int tuned_set(const PictureView& image, int w, int h, BorderKind borders, const PictureRules& rules,
              Set* ml, Set* mask)
{
    BitPlane maskBits;
    const BitPlane plane = tuned_plane(image, rules, &maskBits);
    // encode_set also fills a variant set, which has no use here and is released whatever the
    // code.
    Set variant = {};
    int code = encode_set(PlaneView(plane), w, h, borders, ml, &variant);
    release_set(&variant);
    if (code != 0 || !rules.mask || !mask)
        return code;
    Set maskVariant = {};
    code = encode_set(PlaneView(maskBits), w, h, borders, mask, &maskVariant);
    release_set(&maskVariant);
    // A failed mask releases the finished picture set too, so the caller does not get a picture
    // without its mask.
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

namespace core {

std::string tuned_image_declaration(const TunedImage& image, int spaces, int wrap,
                                    std::string_view name)
{
    ArrayFormat format;
    format.spaces = spaces != 0;
    format.wrap = wrap != 0;
    std::string text = array_declaration(image.ml.data(), int(image.ml.size()), name, format);
    if (image.hasMask && !text.empty())
        text += array_declaration(image.mask.data(), int(image.mask.size()),
                                  std::string(name) + "_mask", format);
    return text;
}

std::string tuned_set_declaration(const Set& ml, const Set* mask, std::string_view name)
{
    // An empty picture text stays empty: a mask is not declared alone.
    std::string text = set_declaration(ml, name);
    if (mask && mask->elements && !text.empty())
        text += set_declaration(*mask, std::string(name) + "_mask");
    return text;
}

} // namespace core
