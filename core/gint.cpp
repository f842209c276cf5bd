/*
 * Turns pictures into gint's word-interleaved image data, turns that data back into shades, and
 * writes it as C text. Both encoders take the same path: startLayers checks the size and
 * allocates, putColumn stores one word column after another from the top row down, and
 * finishLayers settles the profile and packs the result. The Layers they pass along holds three
 * words a column whatever the profile will be, together with the first gray and first transparent
 * pixel, so the profile can be chosen or checked without a second pass. The text functions all go
 * through write_gint_text, which hands pieces to a sink that can stop the writing by returning
 * false.
 */
#include "gint.h"

#include "nametables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

// The buffer stays unused, as the pixels already lie in memory in the layout asked for. The
// pointer is good only while the picture lives and its vector is not resized.
const std::uint8_t* Rgba8Cells::row(int y, std::uint8_t*) const
{
    return picture_.pixels.data() + std::size_t(y) * 4 * std::size_t(picture_.width);
}

const char* gint_shade_name(GintShade shade)
{
    // Transparent, and a value outside the enum, leave the switch and reach the last return.
    switch (shade) {
    case GintShade::Black:
        return "black";
    case GintShade::Dark:
        return "dark gray";
    case GintShade::Light:
        return "light gray";
    case GintShade::White:
        return "white";
    case GintShade::Transparent:
        break;
    }
    return "transparent";
}

GintColour gint_colour(GintShade shade)
{
    static const std::uint8_t level[4] = {0, 85, 170, 255};
    // This test has to come before the table lookup: Transparent is 4, one past the last level.
    if (shade == GintShade::Transparent)
        return {255, 255, 255, 0};
    const std::uint8_t v = level[int(shade)];
    return {v, v, v, 255};
}

const char* gint_profile_name(GintProfile profile)
{
    return name_of(gint_profile_names, profile);
}

bool gint_profile_from_name(const std::string& name, GintProfile* profile)
{
    return value_named(gint_profile_names, name, profile);
}

bool gint_profile_holds(GintProfile profile, GintShade shade)
{
    // Transparency needs an opaque layer and the two middle shades need separate light and dark
    // layers; black and white fit in all four profiles.
    if (shade == GintShade::Transparent)
        return gint_profile_alpha(profile);
    if (shade == GintShade::Dark || shade == GintShade::Light)
        return gint_profile_gray(profile);
    return true;
}

// A gray_alpha image of 128 x 64 gives 0x80000000 | 3 << 24 | 128 << 12 | 64 = 0x83080040. The
// masks keep an oversized side out of the neighbouring fields, but such a side loses its upper
// bits: 4096 would be stored as 0.
std::uint32_t gint_header(GintProfile profile, int width, int height)
{
    return (gint_profile_gray(profile) ? 0x80000000u : 0u) | std::uint32_t(profile) << 24 |
           (std::uint32_t(width) & 0xfff) << 12 | (std::uint32_t(height) & 0xfff);
}

// A gray image of 33 x 2 has (33 + 31) / 32 = 2 words a row and layer, so 4 * 2 * 2 * 2 = 32
// bytes. The cast widens the product to 64 bits before the height is multiplied in.
std::int64_t gint_data_size(GintProfile profile, int width, int height)
{
    return 4 * std::int64_t((width + 31) / 32) * height * gint_layer_count(profile);
}

// Reads only the fields that belong to the kind: the size for TooLarge, and the shade, position
// and profile for ProfileTooSmall. None gives an empty string.
std::string GintProblem::message() const
{
    char text[160];
    switch (kind) {
    case None:
        return std::string();
    case Empty:
        return "has no pixels";
    case TooLarge:
        std::snprintf(text, sizeof text, "is %d x %d pixels, more than gint's %d x %d", width,
                      height, gint_largest_side, gint_largest_side);
        return text;
    case ProfileTooSmall:
        std::snprintf(text, sizeof text, "has %s at x %d, y %d, which the profile %s cannot hold",
                      gint_shade_name(shade), x, y, gint_profile_name(profile));
        return text;
    case NoMemory:
        break;
    }
    return "cannot be encoded: out of memory";
}

namespace {

// Every image is first built as gray_alpha (three words a word column: opaque, light,
// dark), then narrowed in place to the chosen profile; black is where light and dark are
// both set.
struct Layers
{
    // columns counts the 32-pixel words a row takes in one layer, the last one possibly padded.
    int width = 0, height = 0, columns = 0;
    std::vector<std::uint8_t> data; // gray_alpha's bytes
    // The first pixel, row by row, of a gray shade and of a transparent one; y -1 for none.
    int grayX = 0, grayY = -1, clearX = 0, clearY = -1;
    // Has a meaning only once grayY is 0 or more.
    GintShade grayShade = GintShade::Dark;
};

// Must come first in an encoder, since the later steps rely on its limits and on the buffer it
// sizes. The picture's size goes into the problem before the checks, so it is there for the
// message; kind is written only on failure.
bool startLayers(int width, int height, Layers* layers, GintProblem* problem)
{
    problem->width = width;
    problem->height = height;
    if (width < 1 || height < 1) {
        problem->kind = GintProblem::Empty;
        return false;
    }
    // Checked before the allocation, which bounds the buffer at 4 * 128 * 4095 * 3 bytes, a little
    // over 6 MB.
    if (width > gint_largest_side || height > gint_largest_side) {
        problem->kind = GintProblem::TooLarge;
        return false;
    }
    layers->width = width;
    layers->height = height;
    layers->columns = (width + 31) / 32;
    try {
        layers->data.resize(std::size_t(gint_data_size(GintProfile::GrayAlpha, width, height)));
    } catch (const std::bad_alloc&) {
        problem->kind = GintProblem::NoMemory;
        return false;
    }
    return true;
}

// The first pixel, row by row, that the profile cannot hold; false when there is none.
bool firstNotHeld(const Layers& layers, GintProfile profile, int* x, int* y, GintShade* shade)
{
    // A gray or transparent pixel matters only if the profile has no place for it; with both flags
    // false the picture fits. A y of -1 means that no such pixel was seen.
    const bool gray = !gint_profile_gray(profile) && layers.grayY >= 0;
    const bool clear = !gint_profile_alpha(profile) && layers.clearY >= 0;
    if (!gray && !clear)
        return false;
    // The earlier of the two in reading order is reported. For mono with a gray pixel at x 5, y 2
    // and a transparent one at x 3, y 2, the rows tie and 5 < 3 fails, so the transparent one is
    // named.
    const bool grayFirst =
        gray && (!clear || layers.grayY < layers.clearY ||
                 (layers.grayY == layers.clearY && layers.grayX < layers.clearX));
    *x = grayFirst ? layers.grayX : layers.clearX;
    *y = grayFirst ? layers.grayY : layers.clearY;
    *shade = grayFirst ? layers.grayShade : GintShade::Transparent;
    return true;
}

// The high byte goes first whatever the machine's byte order, so the leftmost pixel, bit 31 of the
// word, ends up in bit 7 of the first byte.
void putWord(std::uint8_t* out, std::uint32_t word)
{
    out[0] = std::uint8_t(word >> 24);
    out[1] = std::uint8_t(word >> 16);
    out[2] = std::uint8_t(word >> 8);
    out[3] = std::uint8_t(word);
}

// Stores the three words of a word column, and notes the first gray and transparent
// pixels among them; inside has a bit set for each pixel within the width.
void putColumn(Layers* layers, std::uint8_t* out, int y, int c, const std::uint32_t words[3],
               std::uint32_t inside)
{
    putWord(out, words[0]);
    putWord(out + 4, words[1]);
    putWord(out + 8, words[2]);
    // Light and dark are both set for black and both clear for white or transparent, so a bit
    // where they differ is a gray pixel.
    const std::uint32_t gray = words[1] ^ words[2];
    // Only the first find is kept, which is the first in reading order because the encoders call
    // this row by row and left to right. The test for 0 is also needed because __builtin_clz is
    // undefined for it.
    if (gray != 0 && layers->grayY < 0) {
        // Bit 31 is the leftmost pixel, so the count of leading zeros is the pixel's place in the
        // column: 0x10000000 in column 1 gives 3, thus x = 32 + 3 = 35.
        const int i = __builtin_clz(gray);
        layers->grayX = 32 * c + i;
        layers->grayY = y;
        layers->grayShade = words[1] & (0x80000000u >> i) ? GintShade::Light : GintShade::Dark;
    }
    // Padding bits are 0 in the opaque word as well; without the mask they would pass for
    // transparent pixels beyond the right edge.
    const std::uint32_t clear = ~words[0] & inside;
    if (clear != 0 && layers->clearY < 0) {
        layers->clearX = 32 * c + __builtin_clz(clear);
        layers->clearY = y;
    }
}

// Chooses or checks the profile and narrows the layers to it: each word column's words
// move down to the column's place in the profile, never past words not yet read.
bool finishLayers(Layers& layers, std::optional<GintProfile> forced, GintProfile chosen,
                  GintImage* image, GintProblem* problem)
{
    // A forced profile wins even if a smaller one would do; it is refused only when it cannot hold
    // some pixel.
    const GintProfile profile = forced ? *forced : chosen;
    // A scratch problem takes the position, so the caller's is touched only when there is a
    // failure to report.
    GintProblem held;
    if (firstNotHeld(layers, profile, &held.x, &held.y, &held.shade)) {
        problem->kind = GintProblem::ProfileTooSmall;
        problem->x = held.x;
        problem->y = held.y;
        problem->shade = held.shade;
        problem->profile = profile;
        return false;
    }
    const std::size_t size = std::size_t(gint_data_size(profile, layers.width, layers.height));
    std::uint8_t* data = layers.data.data();
    // A gray_alpha word column is 12 bytes, so this is the number of word columns in the whole
    // image.
    const std::size_t words = layers.data.size() / 12;
    for (std::size_t i = 0; profile != GintProfile::GrayAlpha && i < words; ++i) {
        std::uint8_t column[12];
        // Source and target can overlap: with two layers, column 1 is read from bytes 12 to 23 and
        // written to bytes 8 to 15. Working from a copy makes the order of the byte writes below
        // irrelevant.
        std::memcpy(column, data + 12 * i, 12);
        std::uint8_t* out = data + 4 * std::size_t(gint_layer_count(profile)) * i;
        for (int b = 0; b < 4; ++b) {
            // By now firstNotHeld has ruled out gray pixels for the mono profiles, so the AND of
            // light and dark loses nothing.
            const std::uint8_t black = column[4 + b] & column[8 + b];
            if (profile == GintProfile::Mono) {
                out[b] = black;
            } else if (profile == GintProfile::MonoAlpha) {
                out[b] = column[b];
                out[4 + b] = black;
            } else {
                // Gray drops the opaque word, which is all ones within the width because
                // transparent pixels were ruled out above.
                out[b] = column[4 + b];
                out[4 + b] = column[8 + b];
            }
        }
    }
    // The narrowed size is never larger than the gray_alpha one, so this only cuts off the
    // leftover tail.
    layers.data.resize(size);
    if (profile != GintProfile::GrayAlpha)
        layers.data.shrink_to_fit();
    // The image is written only here, after the last check, which is how a failed encode leaves it
    // as it was.
    image->profile = profile;
    image->width = layers.width;
    image->height = layers.height;
    image->data = std::move(layers.data);
    return true;
}

// Must run after the last putColumn, when both first pixels are settled. The sum relies on
// GintProfile's numbering: 2 for gray plus 1 for alpha, so a picture with both gets 3, GrayAlpha.
GintProfile smallestProfile(const Layers& layers)
{
    return GintProfile((layers.grayY >= 0 ? 2 : 0) + (layers.clearY >= 0 ? 1 : 0));
}

// The layers' bits of an opaque pixel by t, the sum of its channels divided by 4 (0 to
// 189; gint_shade's bounds 127, 382 and 637 are t 31, 95 and 159): opaque in bit 16, light
// in bit 8, dark in bit 0. Eight of them shifted in one after another leave each layer's
// eight bits in a byte of its own.
struct LayerCodes
{
    // Each channel divided by 4 is at most 63, so t runs from 0 to 3 * 63 = 189.
    std::uint32_t code[190];
    LayerCodes()
    {
        for (int t = 0; t < 190; ++t) {
            // Black sets both bits, dark gray only dark, light gray only light and white neither.
            // A grey of 128 has t = 3 * 32 = 96, just past dark's bound, and becomes light gray.
            // These bounds must change together with those in gint_shade.
            const bool light = t <= 31 || (t > 95 && t <= 159);
            const bool dark = t <= 95;
            code[t] = 1u << 16 | std::uint32_t(light) << 8 | std::uint32_t(dark);
        }
    }
};

// Filled once during static initialisation and only read after that.
const LayerCodes layer_codes;

inline std::uint32_t layerCode(const std::uint8_t* p)
{
    // Alpha of 128 or more makes p[3] >> 7 equal to 1, and its unsigned negation a mask of all
    // ones; below that the mask is 0. A transparent pixel therefore sets no bit in any layer,
    // whatever its colour, and no branch is taken per pixel.
    return layer_codes.code[(p[0] >> 2) + (p[1] >> 2) + (p[2] >> 2)] & -std::uint32_t(p[3] >> 7);
}

} // namespace

// Packs each row's pixels into an opaque, a light and a dark word per column and leaves the
// profile to finishLayers. The pixel pointer p and the output pointer both just run on, p within a
// row and out through the whole image.
bool gint_encode(const GintPictureView& picture, std::optional<GintProfile> forced,
                 GintImage* image, GintProblem* problem)
{
    Layers layers;
    if (!startLayers(picture.width(), picture.height(), &layers, problem))
        return false;
    const int width = layers.width;
    // Room for a view that has to build its rows; a view with rows of its own may return a pointer
    // elsewhere, so only p is read.
    std::vector<std::uint8_t> buffer(4 * std::size_t(width));
    std::uint8_t* out = layers.data.data();
    for (int y = 0; y < layers.height; ++y) {
        const std::uint8_t* p = picture.row(y, buffer.data());
        for (int c = 0; c < layers.columns; ++c, out += 12) {
            // The last column may be partial: a width of 70 gives columns of 32, 32 and 6 pixels.
            const int n = std::min(32, width - 32 * c);
            std::uint32_t opaque = 0, light = 0, dark = 0;
            int i = 0;
            for (; i + 8 <= n; i += 8, p += 32) {
                std::uint32_t eight = 0;
                for (int k = 0; k < 8; ++k)
                    eight = eight << 1 | layerCode(p + 4 * k);
                // After eight shifts the opaque bits fill bits 16 to 23 with nothing above them,
                // so they need no mask, unlike the light and dark bytes.
                opaque = opaque << 8 | eight >> 16;
                light = light << 8 | (eight >> 8 & 0xff);
                dark = dark << 8 | (eight & 0xff);
            }
            // Takes the up to seven pixels left over when the column is not a multiple of 8 wide.
            for (; i < n; ++i, p += 4) {
                const std::uint32_t code = layerCode(p);
                opaque = opaque << 1 | code >> 16;
                light = light << 1 | (code >> 8 & 1);
                dark = dark << 1 | (code & 1);
            }
            // Moves a partial column to the left end of its word and leaves zeros in the padding:
            // 6 pixels are shifted by 26. As n is 1 to 32, the shift stays within 0 to 31.
            const int shift = 32 - n;
            const std::uint32_t words[3] = {opaque << shift, light << shift, dark << shift};
            putColumn(&layers, out, y, c, words, ~0u << shift);
        }
    }
    return finishLayers(layers, forced, smallestProfile(layers), image, problem);
}

namespace {

// The 32 bits of an ML row from pixel x (a multiple of 32), the bytes past the row 0.
std::uint32_t rowWord(const unsigned char* row, int bytes, int x)
{
    const int at = x / 8;
    std::uint32_t word = 0;
    // For a row 40 pixels wide, 5 bytes, the word at x = 32 takes byte 4 and fills the other three
    // with zeros instead of reading beyond the row.
    for (int i = 0; i < 4; ++i)
        word = word << 8 | (at + i < bytes ? row[at + i] : 0u);
    return word;
}

} // namespace

// Writes the same bits as light and as dark, which is black in the gray_alpha layers, so no gray
// pixel can turn up and the common finish works unchanged.
bool gint_encode_one_bit(const GintOneBit& planes, std::optional<GintProfile> forced,
                         GintImage* image, GintProblem* problem)
{
    Layers layers;
    if (!startLayers(planes.width, planes.height, &layers, problem))
        return false;
    const int bytes = (planes.width + 7) / 8;
    std::uint8_t* out = layers.data.data();
    for (int y = 0; y < layers.height; ++y) {
        const unsigned char* black =
            planes.black + std::size_t(y) * std::size_t(planes.blackStride);
        const unsigned char* opaqueRow =
            planes.opaque ? planes.opaque + std::size_t(y) * std::size_t(planes.opaqueStride)
                          : nullptr;
        for (int c = 0; c < layers.columns; ++c, out += 12) {
            const int n = std::min(32, planes.width - 32 * c);
            const std::uint32_t inside = n == 32 ? ~0u : ~0u << (32 - n);
            // Masking with inside clears whatever the plane holds in its padding bits.
            const std::uint32_t opaque =
                opaqueRow ? rowWord(opaqueRow, bytes, 32 * c) & inside : inside;
            // A black bit under a transparent pixel is dropped here, so both light and dark are 0
            // wherever opaque is.
            const std::uint32_t set = rowWord(black, bytes, 32 * c) & opaque;
            const std::uint32_t words[3] = {opaque, set, set};
            putColumn(&layers, out, y, c, words, inside);
        }
    }
    // Depends on whether a plane was given, not on its bits: a plane that is opaque throughout
    // still gives mono_alpha.
    const GintProfile chosen = planes.opaque ? GintProfile::MonoAlpha : GintProfile::Mono;
    return finishLayers(layers, forced, chosen, image, problem);
}

std::vector<GintShade> gint_shades(const GintImage& image)
{
    std::vector<GintShade> shades;
    // The size check is what keeps the lookups below inside the data, since the profile and sides
    // are plain fields that anyone can set.
    if (image.width < 1 || image.height < 1 ||
        std::int64_t(image.data.size()) != gint_data_size(image.profile, image.width, image.height))
        return shades;
    const int layers = gint_layer_count(image.profile);
    const int columns = (image.width + 31) / 32;
    shades.resize(std::size_t(image.width) * std::size_t(image.height));
    const std::uint8_t* data = image.data.data();
    // Layers are interleaved by word, so the index counts word columns first, then layers within
    // the column; the bytes are joined high byte first, the reverse of putWord.
    auto word = [&](int y, int c, int layer) {
        const std::uint8_t* at = data + 4 * ((std::size_t(y) * columns + c) * layers + layer);
        return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 |
               at[3];
    };
    const bool alpha = gint_profile_alpha(image.profile);
    const bool gray = gint_profile_gray(image.profile);
    GintShade* out = shades.data();
    for (int y = 0; y < image.height; ++y)
        for (int c = 0; c < columns; ++c) {
            const std::uint32_t opaque = alpha ? word(y, c, 0) : ~0u;
            const std::uint32_t first = word(y, c, alpha ? 1 : 0);
            // A mono profile has one black layer, used here for both: a set bit gives 0 + 0,
            // black, and a clear one 1 + 2, white. With two layers, light alone gives 0 + 2, light
            // gray.
            const std::uint32_t second = gray ? word(y, c, alpha ? 2 : 1) : first;
            // Leaves out the padding pixels, so out advances by exactly the width in a row.
            const int n = std::min(32, image.width - 32 * c);
            for (int i = 0; i < n; ++i) {
                const std::uint32_t bit = 0x80000000u >> i;
                if (!(opaque & bit))
                    *out++ = GintShade::Transparent;
                else
                    *out++ = GintShade((first & bit ? 0 : 1) + (second & bit ? 0 : 2));
            }
        }
    return shades;
}

// ---- C text --------------------------------------------------------------------------

const char* gint_struct_name(GintStruct generation)
{
    return name_of(gint_struct_names, generation);
}

bool gint_struct_from_name(const std::string& name, GintStruct* generation)
{
    return value_named(gint_struct_names, name, generation);
}

namespace {

// Values a line of data, as gint's own examples have them.
constexpr int values_per_line = 12;

// The data's lines, "<indent>0xf7, 0x80, ...,\n", handed to write in pieces of about
// 64 KiB; the numbers are the text writer's.
bool writeData(const std::vector<std::uint8_t>& data, const char* indent, const TextSink& write)
{
    constexpr int lines_a_piece = 1024;
    const std::size_t indentSize = std::strlen(indent);
    const std::size_t lineRoom =
        indentSize + std::size_t(values_per_line) * (textcore::HexBytes::widest + 1) + 1;
    std::vector<char> buffer(lines_a_piece * lineRoom + textcore::slack);
    const textcore::HexBytes values{data.data()};
    const int size = int(data.size());
    // The inner loop advances from; each round of this one fills the buffer again and hands over
    // at most 1024 lines of 12 values. Empty data writes nothing and succeeds.
    for (int from = 0; from < size;) {
        char* out = buffer.data();
        for (int line = 0; line < lines_a_piece && from < size; ++line) {
            out = textcore::put(out, indent, indentSize);
            // The last line may be short: 30 bytes come out as lines of 12, 12 and 6.
            const int to = std::min(size, from + values_per_line);
            for (int i = from; i < to; ++i) {
                out += values.putComma(out, i);
                *out++ = i + 1 < to ? ' ' : '\n';
            }
            from = to;
        }
        if (!write(buffer.data(), std::size_t(out - buffer.data())))
            return false;
    }
    return true;
}

bool writeText(const std::string& text, const TextSink& write)
{
    return write(text.data(), text.size());
}

std::string fieldsLine(const GintImage& image)
{
    char text[96];
    std::snprintf(text, sizeof text, "\t.gray = %d, .profile = %d, .width = %d, .height = %d,\n",
                  gint_profile_gray(image.profile) ? 1 : 0, int(image.profile), image.width,
                  image.height);
    return text;
}

// The inline form puts the bytes within the structure; the pointer form writes a NAME_data array
// first, because the structure refers to it. The && chains stop at the first piece the sink
// refuses.
bool writeImage(const GintImage& image, const std::string& name, GintStruct generation,
                const TextSink& write)
{
    if (generation == GintStruct::Inline)
        return writeText("const bopti_image_t " + name + " = {\n" + fieldsLine(image) +
                             "\t.data = {\n",
                         write) &&
               writeData(image.data, "\t\t", write) && writeText("\t},\n};\n", write);
    return writeText("static const uint8_t " + name + "_data[" + std::to_string(image.data.size()) +
                         "] __attribute__((aligned(4))) = {\n",
                     write) &&
           writeData(image.data, "\t", write) &&
           writeText("};\nconst bopti_image_t " + name + " = {\n" + fieldsLine(image) +
                         "\t.data = (uint8_t *)" + name + "_data,\n};\n",
                     write);
}

} // namespace

const char gint_include_line[] = "#include <gint/display.h>\n";

bool write_gint_text(const GintImage* images, const std::string* names, int count,
                     const std::string* setName, const GintTextOptions& options,
                     const TextSink& write)
{
    if (images == nullptr || names == nullptr || count < 1)
        return false;
    // All images are checked before the first write, so an empty one leaves no half-written text
    // in the sink.
    for (int i = 0; i < count; ++i)
        if (images[i].data.empty())
            return false;
    if (options.include && !writeText(std::string(gint_include_line) + "\n", write))
        return false;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !writeText("\n", write))
            return false;
        if (!writeImage(images[i], names[i], options.generation, write))
            return false;
    }
    // Without a set name the text ends after the images, even when there are several.
    if (setName == nullptr)
        return true;
    const std::string n = std::to_string(count);
    // The array takes the images' addresses, so it follows their definitions. For a set named walk
    // with two images and the default options this gives "#define walk_COUNT 2" and walk[2]
    // pointing to the names passed in.
    std::string pointers = "\n#define " + *setName + "_" + options.count + " " + n +
                           "\nconst bopti_image_t *const " + *setName + "[" + n + "] = {\n";
    for (int i = 0; i < count; ++i)
        pointers += "\t&" + names[i] + ",\n";
    return writeText(pointers + "};\n", write);
}

namespace {

std::string collect(const GintImage* images, const std::string* names, int count,
                    const std::string* setName, const GintTextOptions& options)
{
    std::string text;
    // This sink never refuses, so a false result can only come from the argument checks.
    const bool written = write_gint_text(images, names, count, setName, options,
                                         [&](const char* data, std::size_t n) {
                                             text.append(data, n);
                                             return true;
                                         });
    return written ? text : std::string();
}

} // namespace

std::string gint_text(const GintImage& image, const std::string& name,
                      const GintTextOptions& options)
{
    return collect(&image, &name, 1, nullptr, options);
}

std::string gint_set_text(const std::vector<GintImage>& images, const std::string& name,
                          const GintTextOptions& options)
{
    std::vector<std::string> names;
    // An empty vector leaves names empty and the count 0, which write_gint_text refuses, so the
    // result is an empty string.
    for (std::size_t i = 0; i < images.size(); ++i)
        names.push_back(name + "_" + std::to_string(i));
    return collect(images.data(), names.data(), int(images.size()), &name, options);
}
