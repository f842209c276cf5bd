#ifndef PNGIMAGE_H
#define PNGIMAGE_H

#include "encoding.h"
#include "pngroad.h"

#include <QString>

// The record of an image command read from a PNG file by the PNG road, with no picture in
// between: the bytes that loading the file with QImage and encoding it give.
class PngImage
{
  public:
    PngImage() = default;
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    ~PngImage();

    // Reads the regular file at path and makes its ML record, or its variant record for
    // variant. False when the road does not take it (not a regular file, not a PNG, or a
    // PNG that the general road must read) or a buffer cannot be allocated: then load the
    // file the general way, which gives the outcome Qt gives.
    bool read(const QString& path, bool variant);

    const Image& record() const { return made; }
    int width() const { return size.width; }
    int height() const { return size.height; }

  private:
    void clear();

    Image made{0, nullptr};
    Image other{0, nullptr}; // the ML record from which a variant record was made
    PngSize size{0, 0};
};

#endif // PNGIMAGE_H
