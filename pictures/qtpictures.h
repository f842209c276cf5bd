#ifndef QTPICTURES_H
#define QTPICTURES_H

// The rules and encoders of core for a QImage, each read through a QImageView; the meaning
// and return codes are those of the core functions of the same names.

#include "encoding.h"
#include "matching.h"
#include "mlbits.h"
#include "pixels.h"
#include "planeimages.h"
#include "qimageview.h"
#include "tuning.h"

#include <QImage>
#include <QString>

int encode_image(QImage image, Image* ml, Image* variant);
int encode_set(QImage image, int w, int h, BorderKind borders, Set* ml, Set* variant);
int encode_map(QImage image, Set* tileset, Map* map);

namespace mlbits {
unsigned char* encode(const QImage& image);
} // namespace mlbits

BitPlane one_bit_plane(const QImage& image, const OneBitRules& rules = OneBitRules());
BitPlane mask_plane(const QImage& image, MaskPolarity polarity = MaskPolarity::And);
GrayPlanes gray_planes(const QImage& image, bool invert = false, bool transparentClear = false);
void threshold_rows(const QImage& image, int threshold, unsigned char* out, int stride);

BitPlane tuned_plane(const QImage& image, const PictureRules& rules, BitPlane* mask = nullptr);
TunedImage tuned_image(const QImage& image, const PictureRules& rules);
int tuned_set(const QImage& image, int w, int h, BorderKind borders, const PictureRules& rules,
              Set* ml, Set* mask);

// The declaration(s) of a tuned image with the Image page's spaces and wrap: NAME, then
// NAME_mask when it has a mask. Empty for a picture without pixels.
QString tuned_image_declaration(const TunedImage& image, int spaces, int wrap,
                                const QString& name = QStringLiteral("image"));

// The set's declaration, and then its mask's as NAME_mask when mask holds elements.
QString tuned_set_declaration(const Set& ml, const Set* mask,
                              const QString& name = QStringLiteral("set"));

int match_map(QImage image, const Set* tileset, bool flips, Map* map, CellMatches* matches);
int tiles_from_level(QImage level, int w, int h, bool flips, Set* tiles, CellMatches* matches);

#endif // QTPICTURES_H
