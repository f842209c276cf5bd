/*
 * Holds the malloc'd buffers of a picture read straight from a PNG file; each read frees the
 * previous ones first, so a record obtained earlier must not be used after it.
 */
#include "PngImage.h"

#include "pngfile.h"

#include <QFile>

#include <cstdlib>

PngImage::~PngImage()
{
    clear();
}

void PngImage::clear()
{
    std::free(made.data);
    std::free(other.data);
    made = Image{0, nullptr};
    other = Image{0, nullptr};
    size = PngSize{0, 0};
}

bool PngImage::read(const QString& path, bool variant)
{
    clear();
    Image ml{0, nullptr};
    Image bits{0, nullptr};
    if (encode_png_file(QFile::encodeName(path).constData(), &ml, variant ? &bits : nullptr,
                        &size) != 0)
        return false;
    if (variant) {
        made = bits;
        // Kept only so that clear can free it.
        other = ml;
    } else {
        made = ml;
    }
    return true;
}
