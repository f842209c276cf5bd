#ifndef GINT_H
#define GINT_H

#include "gintchoices.h"
#include "textcore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// gint's fx-9860G images (bopti_image_t): the header word, the four profiles, the layers
// interleaved word by word with rows padded to 32 bits, the C text of both generations of
// the structure, and the way back from that text to shades.

// A picture as the gint encoder reads it: rows top first, four bytes a pixel, the three
// colour channels then alpha, 8 bits each, alpha not premultiplied (255 everywhere for a
// picture without alpha). The colour channels may come in any order, since the shade is
// symmetric in them: RGBA8 rows serve, and so do the rows of a 32-bit picture stored
// B, G, R, A (QImage's ARGB32 on a little-endian machine) without a copy. One virtual call
// a row, never one a pixel.
class GintPictureView
{
  public:
    virtual ~GintPictureView() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Row y, 4 * width() bytes: the view's own memory, or buffer (that many bytes) filled.
    virtual const std::uint8_t* row(int y, std::uint8_t* buffer) const = 0;
};

// A picture held as its RGBA8 bytes, and the view over it.
struct Rgba8Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // height rows of 4 * width bytes
};

class Rgba8Cells final : public GintPictureView
{
  public:
    explicit Rgba8Cells(const Rgba8Picture& picture) : picture_(picture) {}
    int width() const override { return picture_.width; }
    int height() const override { return picture_.height; }
    const std::uint8_t* row(int y, std::uint8_t* buffer) const override;

  private:
    const Rgba8Picture& picture_;
};

// The same view owning its picture: what a reader hands on.
class Rgba8View final : public GintPictureView
{
  public:
    explicit Rgba8View(Rgba8Picture picture) : picture_(std::move(picture)), cells_(picture_) {}
    Rgba8View(const Rgba8View&) = delete; // cells_ reads this view's own picture
    Rgba8View& operator=(const Rgba8View&) = delete;
    int width() const override { return picture_.width; }
    int height() const override { return picture_.height; }
    const std::uint8_t* row(int y, std::uint8_t* buffer) const override
    {
        return cells_.row(y, buffer);
    }

  private:
    Rgba8Picture picture_;
    Rgba8Cells cells_;
};

// The five values a pixel can take. The four shades are numbered as gray_shade numbers
// them (0 black ... 3 white).
enum class GintShade : std::uint8_t
{
    Black = 0,
    Dark = 1,
    Light = 2,
    White = 3,
    Transparent = 4,
};

// "black", "dark gray", "light gray", "white", "transparent".
const char* gint_shade_name(GintShade shade);

// The shade gint's converter gives a colour: transparent for alpha below 128; otherwise,
// with each channel rounded down to a multiple of 4, the nearest of black, dark (85),
// light (170) and white by squared distance. The four shades lie on the grey diagonal, so
// the nearest one depends only on the sum s of the rounded channels: black to 127, dark
// to 382, light to 637, white above (greys 0-43, 44-127, 128-215, 216-255).
inline GintShade gint_shade(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    if (a < 128)
        return GintShade::Transparent;
    const int s = (r & 0xfc) + (g & 0xfc) + (b & 0xfc);
    return GintShade((s > 127) + (s > 382) + (s > 637));
}

// The colour decode gives each shade: 0, 85, 170 and 255 opaque, transparent white.
struct GintColour
{
    std::uint8_t r, g, b, a;
};
GintColour gint_colour(GintShade shade);

// "mono", "mono_alpha", "gray", "gray_alpha", and back (false for any other name).
const char* gint_profile_name(GintProfile profile);
bool gint_profile_from_name(const std::string& name, GintProfile* profile);

inline bool gint_profile_gray(GintProfile profile)
{
    return profile == GintProfile::Gray || profile == GintProfile::GrayAlpha;
}
inline bool gint_profile_alpha(GintProfile profile)
{
    return profile == GintProfile::MonoAlpha || profile == GintProfile::GrayAlpha;
}
inline int gint_layer_count(GintProfile profile)
{
    return profile == GintProfile::Mono ? 1 : profile == GintProfile::GrayAlpha ? 3 : 2;
}
// Whether the profile can hold the shade.
bool gint_profile_holds(GintProfile profile, GintShade shade);

// The header's 12-bit fields.
constexpr int gint_largest_side = 4095;

// One encoded image: the header fields and the pixel data, every layer's word of a row's
// word column after one another, rows of ceil(width / 32) words, bits past the right
// edge 0 in every layer.
struct GintImage
{
    GintProfile profile = GintProfile::Mono;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> data;
};

// The header word: bit 31 gray, bits 27-24 profile, 23-12 width, 11-0 height.
std::uint32_t gint_header(GintProfile profile, int width, int height);
// Bytes of the pixel data: 4 * ceil(width / 32) * height * layers.
std::int64_t gint_data_size(GintProfile profile, int width, int height);

// Why a picture is not encoded.
struct GintProblem
{
    enum Kind
    {
        None,
        Empty,           // no pixels
        TooLarge,        // width or height over 4095
        ProfileTooSmall, // the forced profile cannot hold the pixel at x, y
        NoMemory,
    };
    Kind kind = None;
    int x = 0, y = 0; // ProfileTooSmall: the first pixel (row by row) not held
    GintShade shade = GintShade::Black;
    GintProfile profile = GintProfile::Mono;
    int width = 0, height = 0; // the picture's size

    // The message, without the picture's name: "is 5000 x 10 pixels, more than gint's
    // 4095 x 4095", "has dark gray at x 3, y 0, which the profile mono cannot hold".
    std::string message() const;
};

// Encodes the picture with the forced profile, or the smallest that holds it (gray when a
// dark or light pixel exists, else mono; _alpha when a transparent one exists). Returns
// false with the problem filled in, the image left as it was.
bool gint_encode(const GintPictureView& picture, std::optional<GintProfile> forced,
                 GintImage* image, GintProblem* problem);

// A one-bit picture under Bitloom's own rules, rows in the ML layout (stride bytes a row,
// the leftmost pixel in bit 7; a BitPlane's bits): black where a bit is 1. With an opaque
// plane (1 where the pixel is drawn, a mask of the opaque polarity) the pixels whose bit
// is 0 are transparent and the profile mono_alpha, else mono; a forced profile replaces
// that choice and is checked as gint_encode checks it.
struct GintOneBit
{
    int width = 0;
    int height = 0;
    const unsigned char* black = nullptr;
    int blackStride = 0;
    const unsigned char* opaque = nullptr; // null: every pixel opaque
    int opaqueStride = 0;
};
bool gint_encode_one_bit(const GintOneBit& planes, std::optional<GintProfile> forced,
                         GintImage* image, GintProblem* problem);

// The shades of an encoded image, row by row; empty when the data has not the size the
// header fields give. A pixel whose opaque bit is 0 is transparent whatever its other bits.
std::vector<GintShade> gint_shades(const GintImage& image);

// ---- C text --------------------------------------------------------------------------

// "pointer", "inline", and back.
const char* gint_struct_name(GintStruct generation);
bool gint_struct_from_name(const std::string& name, GintStruct* generation);

// The line that opens gint text: the header that declares bopti_image_t.
extern const char gint_include_line[];

struct GintTextOptions
{
    GintStruct generation = GintStruct::Pointer;
    bool include = true;         // start with "#include <gint/display.h>"
    std::string count = "COUNT"; // a set's "#define NAME_COUNT n"; FRAMES for frames
};

// Writes the text of one image (a set when count > 1 and setName is given: NAME_0 ...
// NAME_{count-1}, then "#define NAME_COUNT count" (options.count) and the array of pointers to
// them) to write in pieces of about 64 KiB. names[i] is the C name of images[i]. Returns false when
// write stops it, count is below 1 or an image has no data.
bool write_gint_text(const GintImage* images, const std::string* names, int count,
                     const std::string* setName, const GintTextOptions& options,
                     const TextSink& write);

// The same text as one string (empty when write_gint_text fails).
std::string gint_text(const GintImage& image, const std::string& name,
                      const GintTextOptions& options = GintTextOptions());
std::string gint_set_text(const std::vector<GintImage>& images, const std::string& name,
                          const GintTextOptions& options = GintTextOptions());

// ---- the way back --------------------------------------------------------------------

struct GintParsedImage
{
    std::string name;
    GintImage image;
    GintStruct generation = GintStruct::Pointer;
};

// An array of pointers to images: "const bopti_image_t *const NAME[N] = { &A, &B };".
struct GintParsedSet
{
    std::string name;
    std::vector<std::string> members;
};

struct GintParsed
{
    std::vector<GintParsedImage> images; // in the order of the text
    std::vector<GintParsedSet> sets;
};

// Where and why the text is not gint image text. Line and column from 1, the column in
// bytes.
struct GintParseError
{
    int line = 0;
    int column = 0;
    std::string message;
};

// Reads the gint text of either generation as write_gint_text writes it, or as written by
// hand in the same forms: comments and preprocessor lines are skipped; the declarations
// are byte arrays ("[static] const uint8_t|unsigned char NAME[N] [__attribute__((...))] =
// { values };"), images ("[const] bopti_image_t NAME = { .gray = G, .profile = P, .width =
// W, .height = H, .data = { values } | [(uint8_t *)] NAME_data };", fields in any order)
// and arrays of pointers to images. Checks that the gray field fits the profile, the sizes
// are 1 to 4095 and the data has the size the fields give. Returns false with the error
// filled in otherwise.
bool parse_gint_text(const char* text, std::size_t size, GintParsed* parsed, GintParseError* error);

#endif // GINT_H
