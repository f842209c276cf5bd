#ifndef TUNING_H
#define TUNING_H

#include "encoding.h"
#include "pixels.h"

#include <string>
#include <string_view>
#include <vector>

// A picture turned into declarations under one-bit rules other than the window's: the
// threshold, invert and dither of OneBitRules, and a mask declared right after the picture
// as NAME_mask in the same layout. With the default rules and no mask, every text here is
// the window's own.
struct PictureRules
{
    int threshold = default_threshold;
    bool invert = false;
    Dither dither = Dither::None;
    bool mask = false; // with a mask, transparent pixels are light in the picture itself
    MaskPolarity polarity = MaskPolarity::And;
    bool gray = false; // two planes, light and dark, in place of one

    bool isDefault() const
    {
        return threshold == default_threshold && !invert && dither == Dither::None && !mask &&
               !gray;
    }
};

// The rules of the picture's own bits (transparentClear follows mask).
OneBitRules one_bit_rules(const PictureRules& rules);

// The picture's ML bits under the rules, and its mask (when rules.mask) into mask.
BitPlane tuned_plane(const PictureView& image, const PictureRules& rules, BitPlane* mask = nullptr);

// An image's ML bytes under the rules, and its mask's in the same layout when asked (as
// pack_mask gives them).
struct TunedImage
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> ml;
    bool hasMask = false;
    std::vector<unsigned char> mask;
};
TunedImage tuned_image(const PictureView& image, const PictureRules& rules);

// Cuts the picture under the rules into elements as encode_set does (ml zeroed on entry),
// and its mask into mask (zeroed on entry) when rules.mask and mask is not null, its
// padding bits as pack_mask sets them. Returns encode_set's code.
int tuned_set(const PictureView& image, int w, int h, BorderKind borders, const PictureRules& rules,
              Set* ml, Set* mask);

// The texts of tuned records, as std strings (UTF-8); QString faces of the same names
// outside the namespace are in pictures/qtpictures.h.
namespace core {

// The declaration(s) of a tuned image with the Image page's spaces and wrap: NAME, then
// NAME_mask when it has a mask. Empty for a picture without pixels.
std::string tuned_image_declaration(const TunedImage& image, int spaces, int wrap,
                                    std::string_view name = "image");

// The set's declaration, and then its mask's as NAME_mask when mask holds elements.
std::string tuned_set_declaration(const Set& ml, const Set* mask, std::string_view name = "set");

} // namespace core

#endif // TUNING_H
