#ifndef GINTREQUEST_H
#define GINTREQUEST_H

#include "gint.h"
#include "picture.h"
#include "settings.h"

#include <string>
#include <vector>

// The gint text of one picture of a request (--target gint): what a command calls once it
// holds the picture's colours.

// A GintPictureView as the one-bit rules read it: each cell red + green + blue, opaque where
// alpha is at least 128, as a picture's cells are made from the same colours. It says it has
// alpha: for a picture opaque everywhere the rules then read the same opaque cells.
class GintCellsView final : public PictureView
{
  public:
    explicit GintCellsView(const GintPictureView& colours);
    int width() const override { return colours_.width(); }
    int height() const override { return colours_.height(); }
    bool hasAlpha() const override { return true; }
    void cells(int y, std::uint16_t* out) const override;

  private:
    const GintPictureView& colours_;
    mutable std::vector<std::uint8_t> row_;
};

// A rectangle of another view (an element of a tileset), read from one thread at a time.
class GintCroppedView final : public GintPictureView
{
  public:
    GintCroppedView(const GintPictureView& whole, int x, int y, int width, int height);
    int width() const override { return width_; }
    int height() const override { return height_; }
    const std::uint8_t* row(int y, std::uint8_t* buffer) const override;

  private:
    const GintPictureView& whole_;
    int x_, y_, width_, height_;
    mutable std::vector<std::uint8_t> row_;
};

// Whether the settings ask for Bitloom's one-bit rules (--threshold, --invert, --dither or
// --mask) rather than the colours gint's converter classifies.
bool gint_one_bit(const ConvertSettings& settings);

// Why an image (or frames) of width x height pixels is refused before it is read: "The
// picture is 5000 x 10 pixels, more than gint's 4095 x 4095."; empty when gint holds it.
std::string gint_size_problem(int width, int height);

struct GintDeclaration
{
    std::string text;    // the C text; empty when the picture is refused
    std::string problem; // why it is refused: a sentence that the caller puts after the file
    int width = 0;       // an image's (a set's element's) size
    int height = 0;
    int count = 0; // a set's elements or the frames; 1 for one image
};

// The images that settings ask for (target gint):
// - kind Image: pictures holds the picture, or with settings.frames its frames (of one
//   size);
// - kind Set: pictures holds the tileset, cut by settings.width, height and borders as
//   encode_set cuts it.
// Each has the forced profile or the smallest that holds it. Refused, with the problem told:
// no pixels ("Empty image.", "Empty set."), an element size below 1, frames of different
// sizes, an image over 4095 pixels either way, a shade the forced profile cannot hold
// ("Element 3 has dark gray at x 1, y 0, which the profile mono cannot hold.").
bool gint_request_images(const ConvertSettings& settings,
                         const std::vector<const GintPictureView*>& pictures,
                         std::vector<GintImage>* images, std::string* problem);

// Writes their text, named name, to write: one image, or (a set, or frames) NAME_0 ...
// with NAME_COUNT (NAME_FRAMES) and NAME pointing at them, in the generation settings.gint
// asks for, with or without the include. False when write stops it or there is no image.
bool write_gint_request_text(const ConvertSettings& settings, const std::vector<GintImage>& images,
                             const std::string& name, const TextSink& write);

// Both at once, the text as one string.
GintDeclaration gint_declaration(const ConvertSettings& settings,
                                 const std::vector<const GintPictureView*>& pictures,
                                 const std::string& name);

#endif // GINTREQUEST_H
