#include "gint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>

void Rgba8Cells::rgba(int y, std::uint8_t* out) const
{
    const std::size_t row = 4 * std::size_t(picture_.width);
    const std::uint8_t* at = picture_.pixels.data() + std::size_t(y) * row;
    std::copy(at, at + row, out);
}

const char* gint_shade_name(GintShade shade)
{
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
    if (shade == GintShade::Transparent)
        return {255, 255, 255, 0};
    const std::uint8_t v = level[int(shade)];
    return {v, v, v, 255};
}

namespace {

const char* const profile_names[4] = {"mono", "mono_alpha", "gray", "gray_alpha"};

} // namespace

const char* gint_profile_name(GintProfile profile)
{
    return profile_names[int(profile)];
}

bool gint_profile_from_name(const std::string& name, GintProfile* profile)
{
    for (int i = 0; i < 4; ++i)
        if (name == profile_names[i]) {
            *profile = GintProfile(i);
            return true;
        }
    return false;
}

bool gint_profile_holds(GintProfile profile, GintShade shade)
{
    if (shade == GintShade::Transparent)
        return gint_profile_alpha(profile);
    if (shade == GintShade::Dark || shade == GintShade::Light)
        return gint_profile_gray(profile);
    return true;
}

std::uint32_t gint_header(GintProfile profile, int width, int height)
{
    return (gint_profile_gray(profile) ? 0x80000000u : 0u) | std::uint32_t(profile) << 24 |
           (std::uint32_t(width) & 0xfff) << 12 | (std::uint32_t(height) & 0xfff);
}

std::int64_t gint_data_size(GintProfile profile, int width, int height)
{
    return 4 * std::int64_t((width + 31) / 32) * height * gint_layer_count(profile);
}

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
// dark), then narrowed to the chosen profile; black is where light and dark are both set.
struct Layers
{
    int width = 0, height = 0, columns = 0;
    std::vector<std::uint32_t> words; // (y * columns + c) * 3 + layer
    // The first pixel, row by row, of a gray shade and of a transparent one; y -1 for none.
    int grayX = 0, grayY = -1, clearX = 0, clearY = -1;
    GintShade grayShade = GintShade::Dark;
};

bool startLayers(int width, int height, Layers* layers, GintProblem* problem)
{
    problem->width = width;
    problem->height = height;
    if (width < 1 || height < 1) {
        problem->kind = GintProblem::Empty;
        return false;
    }
    if (width > gint_largest_side || height > gint_largest_side) {
        problem->kind = GintProblem::TooLarge;
        return false;
    }
    layers->width = width;
    layers->height = height;
    layers->columns = (width + 31) / 32;
    try {
        layers->words.resize(std::size_t(layers->columns) * std::size_t(height) * 3);
    } catch (const std::bad_alloc&) {
        problem->kind = GintProblem::NoMemory;
        return false;
    }
    return true;
}

// The first pixel, row by row, that the profile cannot hold; false when there is none.
bool firstNotHeld(const Layers& layers, GintProfile profile, int* x, int* y, GintShade* shade)
{
    const bool gray = !gint_profile_gray(profile) && layers.grayY >= 0;
    const bool clear = !gint_profile_alpha(profile) && layers.clearY >= 0;
    if (!gray && !clear)
        return false;
    const bool grayFirst =
        gray && (!clear || layers.grayY < layers.clearY ||
                 (layers.grayY == layers.clearY && layers.grayX < layers.clearX));
    *x = grayFirst ? layers.grayX : layers.clearX;
    *y = grayFirst ? layers.grayY : layers.clearY;
    *shade = grayFirst ? layers.grayShade : GintShade::Transparent;
    return true;
}

void putWord(std::uint8_t* out, std::uint32_t word)
{
    out[0] = std::uint8_t(word >> 24);
    out[1] = std::uint8_t(word >> 16);
    out[2] = std::uint8_t(word >> 8);
    out[3] = std::uint8_t(word);
}

// Chooses or checks the profile and writes the chosen layers, word by word.
bool finishLayers(const Layers& layers, std::optional<GintProfile> forced, GintProfile chosen,
                  GintImage* image, GintProblem* problem)
{
    const GintProfile profile = forced ? *forced : chosen;
    GintProblem held;
    if (firstNotHeld(layers, profile, &held.x, &held.y, &held.shade)) {
        problem->kind = GintProblem::ProfileTooSmall;
        problem->x = held.x;
        problem->y = held.y;
        problem->shade = held.shade;
        problem->profile = profile;
        return false;
    }
    std::vector<std::uint8_t> data;
    try {
        data.resize(std::size_t(gint_data_size(profile, layers.width, layers.height)));
    } catch (const std::bad_alloc&) {
        problem->kind = GintProblem::NoMemory;
        return false;
    }
    std::uint8_t* out = data.data();
    const std::uint32_t* in = layers.words.data();
    const std::uint32_t* end = in + layers.words.size();
    switch (profile) {
    case GintProfile::Mono:
        for (; in != end; in += 3, out += 4)
            putWord(out, in[1] & in[2]);
        break;
    case GintProfile::MonoAlpha:
        for (; in != end; in += 3, out += 8) {
            putWord(out, in[0]);
            putWord(out + 4, in[1] & in[2]);
        }
        break;
    case GintProfile::Gray:
        for (; in != end; in += 3, out += 8) {
            putWord(out, in[1]);
            putWord(out + 4, in[2]);
        }
        break;
    case GintProfile::GrayAlpha:
        for (; in != end; in += 3, out += 12) {
            putWord(out, in[0]);
            putWord(out + 4, in[1]);
            putWord(out + 8, in[2]);
        }
        break;
    }
    image->profile = profile;
    image->width = layers.width;
    image->height = layers.height;
    image->data = std::move(data);
    return true;
}

GintProfile smallestProfile(const Layers& layers)
{
    return GintProfile((layers.grayY >= 0 ? 2 : 0) + (layers.clearY >= 0 ? 1 : 0));
}

// Bits of each shade code (the shade, 4 for transparent): opaque 4, light 2, dark 1.
constexpr std::uint8_t shade_bits[5] = {7, 5, 6, 4, 0};

} // namespace

bool gint_encode(const GintPictureView& picture, std::optional<GintProfile> forced,
                 GintImage* image, GintProblem* problem)
{
    Layers layers;
    if (!startLayers(picture.width(), picture.height(), &layers, problem))
        return false;
    const int width = layers.width;
    std::vector<std::uint8_t> row(4 * std::size_t(width));
    std::uint32_t* words = layers.words.data();
    for (int y = 0; y < layers.height; ++y) {
        picture.rgba(y, row.data());
        const std::uint8_t* p = row.data();
        for (int c = 0; c < layers.columns; ++c, words += 3) {
            const int n = std::min(32, width - 32 * c);
            std::uint32_t opaque = 0, light = 0, dark = 0;
            // Whether a shade of this word is gray or transparent, to find the first one
            // only in the rare word that has it.
            unsigned seen = 0;
            for (int i = 0; i < n; ++i, p += 4) {
                const GintShade shade = gint_shade(p[0], p[1], p[2], p[3]);
                const unsigned bits = shade_bits[int(shade)];
                opaque = opaque << 1 | bits >> 2;
                light = light << 1 | (bits >> 1 & 1);
                dark = dark << 1 | (bits & 1);
                seen |= 1u << int(shade);
            }
            const int shift = 32 - n;
            words[0] = opaque << shift;
            words[1] = light << shift;
            words[2] = dark << shift;
            const bool grayHere = (seen & 6) != 0 && layers.grayY < 0;
            const bool clearHere = (seen & 16) != 0 && layers.clearY < 0;
            if (grayHere || clearHere) {
                const std::uint8_t* q = p - 4 * n;
                for (int i = 0; i < n; ++i, q += 4) {
                    const GintShade shade = gint_shade(q[0], q[1], q[2], q[3]);
                    if (grayHere && layers.grayY < 0 &&
                        (shade == GintShade::Dark || shade == GintShade::Light)) {
                        layers.grayX = 32 * c + i;
                        layers.grayY = y;
                        layers.grayShade = shade;
                    }
                    if (clearHere && layers.clearY < 0 && shade == GintShade::Transparent) {
                        layers.clearX = 32 * c + i;
                        layers.clearY = y;
                    }
                }
            }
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
    for (int i = 0; i < 4; ++i)
        word = word << 8 | (at + i < bytes ? row[at + i] : 0u);
    return word;
}

} // namespace

bool gint_encode_one_bit(const GintOneBit& planes, std::optional<GintProfile> forced,
                         GintImage* image, GintProblem* problem)
{
    Layers layers;
    if (!startLayers(planes.width, planes.height, &layers, problem))
        return false;
    const int bytes = (planes.width + 7) / 8;
    std::uint32_t* words = layers.words.data();
    for (int y = 0; y < layers.height; ++y) {
        const unsigned char* black = planes.black + std::size_t(y) * std::size_t(planes.blackStride);
        const unsigned char* opaqueRow =
            planes.opaque ? planes.opaque + std::size_t(y) * std::size_t(planes.opaqueStride)
                          : nullptr;
        for (int c = 0; c < layers.columns; ++c, words += 3) {
            const int n = std::min(32, planes.width - 32 * c);
            const std::uint32_t inside = n == 32 ? ~0u : ~0u << (32 - n);
            const std::uint32_t opaque =
                opaqueRow ? rowWord(opaqueRow, bytes, 32 * c) & inside : inside;
            const std::uint32_t set = rowWord(black, bytes, 32 * c) & opaque;
            words[0] = opaque;
            words[1] = set;
            words[2] = set;
            const std::uint32_t clear = ~opaque & inside;
            if (clear != 0 && layers.clearY < 0) {
                int i = 0;
                while (!(clear & (0x80000000u >> i)))
                    ++i;
                layers.clearX = 32 * c + i;
                layers.clearY = y;
            }
        }
    }
    const GintProfile chosen = planes.opaque ? GintProfile::MonoAlpha : GintProfile::Mono;
    return finishLayers(layers, forced, chosen, image, problem);
}

std::vector<GintShade> gint_shades(const GintImage& image)
{
    std::vector<GintShade> shades;
    if (image.width < 1 || image.height < 1 ||
        std::int64_t(image.data.size()) !=
            gint_data_size(image.profile, image.width, image.height))
        return shades;
    const int layers = gint_layer_count(image.profile);
    const int columns = (image.width + 31) / 32;
    shades.resize(std::size_t(image.width) * std::size_t(image.height));
    const std::uint8_t* data = image.data.data();
    auto word = [&](int y, int c, int layer) {
        const std::uint8_t* at = data + 4 * ((std::size_t(y) * columns + c) * layers + layer);
        return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 |
               std::uint32_t(at[2]) << 8 | at[3];
    };
    const bool alpha = gint_profile_alpha(image.profile);
    const bool gray = gint_profile_gray(image.profile);
    GintShade* out = shades.data();
    for (int y = 0; y < image.height; ++y)
        for (int c = 0; c < columns; ++c) {
            const std::uint32_t opaque = alpha ? word(y, c, 0) : ~0u;
            const std::uint32_t first = word(y, c, alpha ? 1 : 0);
            const std::uint32_t second = gray ? word(y, c, alpha ? 2 : 1) : first;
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
    return generation == GintStruct::Inline ? "inline" : "pointer";
}

bool gint_struct_from_name(const std::string& name, GintStruct* generation)
{
    if (name == "pointer")
        *generation = GintStruct::Pointer;
    else if (name == "inline")
        *generation = GintStruct::Inline;
    else
        return false;
    return true;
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
    for (int from = 0; from < size;) {
        char* out = buffer.data();
        for (int line = 0; line < lines_a_piece && from < size; ++line) {
            out = textcore::put(out, indent, indentSize);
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

bool write_gint_text(const GintImage* images, const std::string* names, int count,
                     const std::string* setName, const GintTextOptions& options,
                     const TextSink& write)
{
    if (images == nullptr || names == nullptr || count < 1)
        return false;
    for (int i = 0; i < count; ++i)
        if (images[i].data.empty())
            return false;
    if (options.include && !writeText("#include <gint/display.h>\n\n", write))
        return false;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !writeText("\n", write))
            return false;
        if (!writeImage(images[i], names[i], options.generation, write))
            return false;
    }
    if (setName == nullptr)
        return true;
    const std::string n = std::to_string(count);
    std::string pointers = "\n#define " + *setName + "_COUNT " + n + "\nconst bopti_image_t *const " +
                           *setName + "[" + n + "] = {\n";
    for (int i = 0; i < count; ++i)
        pointers += "\t&" + names[i] + ",\n";
    return writeText(pointers + "};\n", write);
}

namespace {

std::string collect(const GintImage* images, const std::string* names, int count,
                    const std::string* setName, const GintTextOptions& options)
{
    std::string text;
    const bool written =
        write_gint_text(images, names, count, setName, options, [&](const char* data, std::size_t n) {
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
    for (std::size_t i = 0; i < images.size(); ++i)
        names.push_back(name + "_" + std::to_string(i));
    return collect(images.data(), names.data(), int(images.size()), &name, options);
}
