// decode: a declaration (any layout, or a plain brace list with --size) or gint's image text
// back to a PNG picture, the mask and gray planes composed back, several frames or elements
// one under the other; a font's text (any target) back to a sheet of its glyphs; a map's
// indices, with its tileset, back to the level they make.
#include "commands.h"

#include "charset.h"
#include "declarations.h"
#include "encoding.h"
#include "fontreading.h"
#include "gint.h"
#include "matching.h"
#include "outcomes.h"
#include "output.h"
#include "pngwrite.h"
#include "records.h"
#include "sizelimits.h"
#include "textfiles.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

int fail(Reporter& reporter, const std::string& text)
{
    reporter.error(text);
    return exit_failed;
}

// Only the arrays of the picture named: NAME and its mask or gray planes, or with flips the
// map NAME and its NAME_flips. False when none is.
bool keepPicture(const std::string& name, core::ParsedText* parsed, bool flips)
{
    std::vector<core::ParsedArray> kept;
    for (core::ParsedArray& array : parsed->arrays) {
        if (array.name.compare(0, name.size(), name) != 0)
            continue;
        const std::string suffix = array.name.substr(name.size());
        if (suffix.empty() || suffix == "_mask" || suffix == "_light" || suffix == "_dark" ||
            (flips && suffix == "_flips"))
            kept.push_back(std::move(array));
    }
    if (kept.empty())
        return false;
    parsed->arrays = std::move(kept);
    return true;
}

// The names --name takes in the text, in order, each once: the arrays' names less the mask
// and gray suffixes; "a plain brace list" for the unnamed one.
std::string pictureNames(const core::ParsedText& parsed)
{
    std::vector<std::string> names;
    for (const core::ParsedArray& array : parsed.arrays) {
        std::string name = array.name;
        for (const char* suffix : {"_mask", "_light", "_dark"}) {
            const std::size_t length = std::strlen(suffix);
            if (name.size() > length && name.compare(name.size() - length, length, suffix) == 0) {
                name.resize(name.size() - length);
                break;
            }
        }
        if (name.empty())
            name = "a plain brace list";
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

const core::ParsedArray* arrayNamed(const core::ParsedText& parsed, const std::string& name)
{
    for (const core::ParsedArray& array : parsed.arrays)
        if (array.name == name)
            return &array;
    return nullptr;
}

// Whether the text holds NAME_flips or NAME_tiles, which only a map has beside it.
bool besideMapArrays(const core::ParsedText& parsed, const std::string& name)
{
    return arrayNamed(parsed, name + "_flips") || arrayNamed(parsed, name + "_tiles");
}

// Whether the text's picture is rather a map of element indices, as the map, tiles and tiled
// commands write them: one value a cell, with NAME_flips or NAME_tiles beside it (in the
// text or, when --name left them out, in the whole text: siblings), constants that count
// cells rather than pixels, or the map command's own name.
bool looksLikeMap(const core::ParsedText& parsed, const core::ParsedArray& array, bool siblings)
{
    if (array.rows > 0 || array.name.empty())
        return false;
    if (siblings || besideMapArrays(parsed, array.name))
        return true;
    const std::int64_t width = core::size_constant(parsed.defines, array.name, "width");
    const std::int64_t height = core::size_constant(parsed.defines, array.name, "height");
    if (width > 1 && height > 0 && width <= largest_picture && height <= largest_picture &&
        width * height == array.values)
        return true;
    return array.name == "map" && !array.words;
}

// The map's indices drawn with the elements of the tileset picture, cut as the map command
// cuts it: the level as a PNG. Each cell's value names its element; NAME_flips, when the text
// holds it, turns each element as the map's flips say.
int decodeLevel(const Request& request, const core::ParsedText& parsed,
                const PictureSource& pictures, Reporter& reporter, const std::string& shown)
{
    const core::PictureArrays group = core::picture_arrays(parsed.arrays);
    if (group.picture < 0)
        return fail(reporter, shown + ": the text holds no map");
    const core::ParsedArray& map = parsed.arrays[std::size_t(group.picture)];
    const std::string label = map.name.empty() ? std::string("The list") : map.name;
    if (map.rows > 0)
        return fail(reporter, shown + ": " + label +
                                  " is a two-dimensional array, not a map; give --name of the "
                                  "map");
    const std::int64_t cells = map.values;
    std::int64_t columns = request.columns;
    if (columns == 0)
        columns = core::size_constant(parsed.defines, map.name, "width");
    if (columns <= 0)
        return fail(reporter,
                    shown + ": the width of " + label + " in cells is not known: give --columns N");
    const std::int64_t height = core::size_constant(parsed.defines, map.name, "height");
    if (cells % columns != 0 || (request.columns == 0 && height > 0 && columns * height != cells))
        return fail(reporter, shown + ": " + label + " holds " + std::to_string(cells) +
                                  " cells, which make no rows of " + std::to_string(columns));
    const std::int64_t rows = cells / columns;

    std::unique_ptr<PictureView> tileset;
    std::string problem;
    switch (pictures.read(request.tileset, &tileset, &problem)) {
    case SourceAnswer::Declined:
        return exit_declined;
    case SourceAnswer::Failed:
        return fail(reporter, display_name(request.tileset) + ": " + problem);
    case SourceAnswer::Loaded:
        break;
    }
    const ConvertSettings& settings = request.settings;
    OwnedRecord<Set> tiles;
    const int code =
        encode_set(*tileset, settings.width, settings.height, settings.borders, &tiles, nullptr);
    if (code != 0)
        return fail(reporter,
                    display_name(request.tileset) + ": " + core::encoding_message(Kind::Set, code));
    if (columns * tiles.width > largest_picture || rows * tiles.height > largest_picture ||
        columns * tiles.width * rows * tiles.height > largest_picture)
        return fail(reporter, shown + ": the level of " + std::to_string(columns) + " x " +
                                  std::to_string(rows) + " cells of " +
                                  std::to_string(tiles.width) + " x " +
                                  std::to_string(tiles.height) + " is too large.");

    std::vector<int> indices(static_cast<std::size_t>(cells));
    int missing = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = map.words ? (map.bytes[2 * i] << 8) | map.bytes[2 * i + 1] : map.bytes[i];
        if (indices[i] >= tiles.count)
            ++missing;
    }
    const core::ParsedArray* flips = arrayNamed(parsed, map.name + "_flips");
    if (flips && (flips->rows > 0 || flips->words || flips->values != cells))
        return fail(reporter, shown + ": " + flips->name + " holds " +
                                  std::to_string(flips->rowBytes() * flips->rowCount()) +
                                  " bytes, not one for each of the " + std::to_string(cells) +
                                  " cells");
    if (missing > 0)
        reporter.note(shown + ": " + std::to_string(missing) +
                      (missing == 1 ? " cell names" : " cells name") + " no element of the " +
                      std::to_string(tiles.count) + " of " + display_name(request.tileset) +
                      " and " + (missing == 1 ? "is" : "are") + " left clear");
    const BitPlane level = draw_level(tiles, indices.data(), flips ? flips->bytes.data() : nullptr,
                                      int(columns), int(rows));
    if (write_output(write_png(level), request.output, &problem, request.sync) ==
        WriteOutcome::Failed)
        return fail(reporter, problem);
    return exit_ok;
}

// The PNG of the frames one under the other. A frame of one plane alone is one-bit, black on
// white (white on black inverted); with a gray plane or a mask the pixels are ARGB: four
// shades, and transparent white where the mask lets the background show.
std::string framesPng(const std::vector<DecodedPicture>& frames)
{
    const DecodedPicture& first = frames.front();
    const int width = first.dark.width;
    const int height = first.dark.height * int(frames.size());
    if (!first.light && !first.mask) {
        BitPlane all(width, height);
        std::size_t at = 0;
        for (const DecodedPicture& frame : frames) {
            std::memcpy(all.bits.data() + at, frame.dark.bits.data(), frame.dark.bits.size());
            at += frame.dark.bits.size();
        }
        return write_png(all, first.invert);
    }
    std::vector<std::uint32_t> argb;
    for (const DecodedPicture& frame : frames)
        planes_argb(frame.dark, frame.light ? &*frame.light : nullptr,
                    frame.mask ? &*frame.mask : nullptr, frame.polarity, frame.invert, &argb);
    return write_png_rgba(argb, width, height);
}

// The font as a sheet: one cell a glyph, as wide as the widest and as tall as the font, 16
// a row, ink black on white, each glyph at its cell's left.
BitPlane fontSheet(const Font& font, int cellWidth)
{
    const int count = int(font.glyphs.size());
    const int columns = std::min(count, 16), rows = (count + 15) / 16;
    BitPlane sheet(columns * cellWidth, rows * font.height);
    for (int g = 0; g < count; ++g) {
        const Glyph& glyph = font.glyphs[std::size_t(g)];
        const int left = g % 16 * cellWidth, top = g / 16 * font.height;
        for (int y = 0; y < font.height; ++y)
            for (int x = 0; x < glyph.width; ++x)
                if (glyph.ink[std::size_t(y) * glyph.width + x])
                    sheet.setBit(left + x, top + y, true);
    }
    return sheet;
}

// A word as a shell reads it back: as it is when it holds nothing the shell treats
// specially, else in single quotes, a quote inside written as '\''.
std::string shellWord(const std::string& word)
{
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::strchr("_./,+:=-@%", c) != nullptr;
    });
    if (plain)
        return word;
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The font command that reads the sheet back to the same text: its cells, its charset in
// the glyphs' order, the widths when they differ or the font is proportional, and what the
// text holds beside the glyphs.
std::string readBack(const ReadFont& read, int cellWidth, const std::string& sheet)
{
    const Font& font = read.font;
    const FontTextOptions& text = read.text;
    std::string charset;
    for (const auto& range : font_ranges(font)) {
        const auto code = [](char32_t c) {
            char spelt[16];
            std::snprintf(spelt, sizeof spelt, "U+%04X", unsigned(c));
            return std::string(spelt);
        };
        charset += (charset.empty() ? "" : ",") + code(range.first);
        if (range.second > 1)
            charset += "-" + code(range.first + char32_t(range.second - 1));
    }
    std::string words = "bitloom-convert font " + shellWord(sheet) + " --size " +
                        std::to_string(cellWidth) + "x" + std::to_string(font.height) +
                        " --borders none --charset " + charset;
    const bool varied = std::any_of(font.glyphs.begin(), font.glyphs.end(),
                                    [cellWidth](const Glyph& g) { return g.width != cellWidth; });
    if (font.proportional || varied) {
        words += " --widths ";
        for (std::size_t g = 0; g < font.glyphs.size(); ++g)
            words += (g > 0 ? "," : "") + std::to_string(font.glyphs[g].width);
    }
    if (font.spacing != 1)
        words += " --spacing " + std::to_string(font.spacing);
    if (font.ascent != font.height)
        words += " --baseline " + std::to_string(font.ascent);
    if (font.lineHeight != font.height)
        words += " --line-height " + std::to_string(font.lineHeight);
    if (text.target == FontTarget::gint)
        words += " --target gint";
    if (text.target == FontTarget::gfx)
        words += " --target gfx";
    if (text.target == FontTarget::gint && text.generation == GintStruct::Inline)
        words += " --gint-struct inline";
    if (!text.title.empty())
        words += " --title " + shellWord(text.title);
    if (text.flags != 0) {
        std::string flags;
        for (const auto& flag :
             {std::make_pair(gint_flag_bold, "bold"), std::make_pair(gint_flag_italic, "italic"),
              std::make_pair(gint_flag_serif, "serif"), std::make_pair(gint_flag_mono, "mono")})
            if (text.flags & flag.first)
                flags += (flags.empty() ? "" : ",") + std::string(flag.second);
        words += " --flags " + flags;
    }
    if (text.name != "font")
        words += " --name " + text.name;
    return words;
}

// A font's text as a sheet; false, told, when the text holds no font.
bool decodeFont(const Request& request, const std::string& text, Reporter& reporter,
                std::string* problem, bool* failed)
{
    ReadFont read;
    int line = 0;
    if (!read_font_text(text.data(), text.size(), request.settings.name, &read, problem, &line)) {
        *problem = font_text_error(display_name(request.picture), *problem, line);
        return false;
    }
    *failed = true;
    const std::string shown = display_name(request.picture);
    const Font& font = read.font;
    if (font.glyphs.empty()) {
        reporter.error(shown + ": the font " + read.text.name + " holds no glyph");
        return true;
    }
    int cellWidth = 1;
    for (const Glyph& glyph : font.glyphs)
        cellWidth = std::max(cellWidth, glyph.width);
    if (std::int64_t(cellWidth) * std::min<std::size_t>(font.glyphs.size(), 16) * font.height *
            std::int64_t((font.glyphs.size() + 15) / 16) >
        largest_picture) {
        reporter.error(shown + ": the font's sheet would be too large");
        return true;
    }
    std::string written;
    if (write_output(write_png(fontSheet(font, cellWidth)), request.output, &written,
                     request.sync) == WriteOutcome::Failed) {
        reporter.error(written);
        return true;
    }
    const std::string sheet =
        is_standard_output(request.output) ? std::string("SHEET") : request.output;
    reporter.note(shown + ": " + std::to_string(font.glyphs.size()) +
                  " glyphs; read back with: " + readBack(read, cellWidth, sheet));
    *failed = false;
    return true;
}

// Whether the text is gint's: it names gint's image structure.
bool isGintText(const std::string& text)
{
    return text.find("bopti_image_t") != std::string::npos;
}

// The images of gint text to decode: the picture named (an image, or a set's members), or
// without a name the one picture of the text (a set, or an image of no set). Empty, with the
// problem told, when there is no such picture or several.
std::vector<const GintImage*> gintPicture(const GintParsed& parsed, const std::string& name,
                                          std::string* problem)
{
    std::vector<const GintImage*> images;
    const auto imageNamed = [&](const std::string& wanted) -> const GintImage* {
        for (const GintParsedImage& image : parsed.images)
            if (image.name == wanted)
                return &image.image;
        return nullptr;
    };
    const auto members = [&](const GintParsedSet& set) {
        for (const std::string& member : set.members)
            images.push_back(imageNamed(member));
    };
    if (!name.empty()) {
        for (const GintParsedSet& set : parsed.sets)
            if (set.name == name) {
                members(set);
                return images;
            }
        if (const GintImage* image = imageNamed(name))
            images.push_back(image);
        else
            *problem = "the text holds no picture " + name;
        return images;
    }
    // The pictures: the sets, and the images that are in none.
    std::vector<std::string> pictures;
    std::vector<std::string> inSets;
    for (const GintParsedSet& set : parsed.sets) {
        pictures.push_back(set.name);
        inSets.insert(inSets.end(), set.members.begin(), set.members.end());
    }
    for (const GintParsedImage& image : parsed.images)
        if (std::find(inSets.begin(), inSets.end(), image.name) == inSets.end())
            pictures.push_back(image.name);
    if (pictures.size() == 1)
        return gintPicture(parsed, pictures.front(), problem);
    *problem = "the text holds " + std::to_string(pictures.size()) + " pictures (";
    for (std::size_t i = 0; i < pictures.size(); ++i)
        *problem += (i ? ", " : "") + pictures[i];
    *problem += "): name one with --name";
    return images;
}

// gint text back to a PNG: the shades as 0, 85, 170 and 255 grey, transparent pixels
// transparent white; a set's elements one under the other.
int decodeGint(const Request& request, const std::string& text, const std::string& shown,
               Reporter& reporter)
{
    // gint's text holds its own sizes and shades.
    for (const char* option : {"size", "layout", "mask-polarity", "invert"})
        if (std::find(request.given.begin(), request.given.end(), option) != request.given.end()) {
            reporter.error(shown + ": gint text has its own size, layout and shades: no --" +
                           option);
            return exit_usage;
        }
    GintParsed parsed;
    GintParseError wrong;
    if (!parse_gint_text(text.data(), text.size(), &parsed, &wrong))
        return fail(reporter, shown + ':' + std::to_string(wrong.line) + ':' +
                                  std::to_string(wrong.column) + ": " + wrong.message);
    std::string problem;
    const std::vector<const GintImage*> images =
        gintPicture(parsed, request.settings.name, &problem);
    if (images.empty())
        return fail(reporter, shown + ": " + problem);
    const int width = images.front()->width;
    std::int64_t height = 0;
    for (const GintImage* image : images) {
        if (image->width != width)
            return fail(reporter, shown + ": the images are of different widths");
        height += image->height;
    }
    if (height * width > largest_picture)
        return fail(reporter, shown + ": " + std::to_string(images.size()) + " pictures of " +
                                  std::to_string(width) + " pixels across are too large together.");
    std::uint32_t argb[5];
    for (int s = 0; s < 5; ++s) {
        const GintColour c = gint_colour(GintShade(s));
        argb[s] =
            std::uint32_t(c.a) << 24 | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
    }
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t(height) * std::size_t(width));
    for (const GintImage* image : images)
        for (const GintShade shade : gint_shades(*image))
            pixels.push_back(argb[int(shade)]);
    const std::string png = write_png_rgba(pixels, width, int(height));
    if (write_output(png, request.output, &problem, request.sync) == WriteOutcome::Failed)
        return fail(reporter, problem);
    return exit_ok;
}

} // namespace

int run_decode(const Request& request, const PictureSource& pictures, Reporter& reporter)
{
    const std::string& file = request.picture;
    const std::string& output = request.output;
    if (output.empty() && ::isatty(STDOUT_FILENO)) {
        reporter.error("a PNG is no text for a terminal: give -o FILE");
        return exit_usage;
    }
    if (!is_standard_output(output) && overwritten_input({output}, {file}) == 0)
        return fail(reporter, output + ": is also an input; not overwritten");

    const std::string shown = display_name(file);
    std::string text;
    std::string problem;
    if (read_text_file(file, &text, &problem, true) != TextRead::Read)
        return fail(reporter, shown + ": " + problem);

    // A font's text, by its tables' names, is read as a font.
    std::string fontProblem;
    bool fontFailed = false;
    if (looks_like_font_text(text.data(), text.size()) &&
        decodeFont(request, text, reporter, &fontProblem, &fontFailed))
        return fontFailed ? exit_failed : exit_ok;

    if (isGintText(text))
        return decodeGint(request, text, shown, reporter);

    const ConvertSettings& settings = request.settings;
    const Layout layout = settings.chosenLayout();
    core::ParsedText parsed;
    core::ParseError wrong;
    if (!core::parse_declarations(text, &parsed, &wrong,
                                  settings.layoutGiven && layout_words(layout)))
        return fail(reporter, fontProblem.empty()
                                  ? shown + ':' + std::to_string(wrong.line) + ':' +
                                        std::to_string(wrong.column) + ": " + wrong.message
                                  : fontProblem);
    const bool siblings = !settings.name.empty() && besideMapArrays(parsed, settings.name);
    if (!settings.name.empty()) {
        const std::string present = pictureNames(parsed);
        if (!keepPicture(settings.name, &parsed, !request.tileset.empty()))
            return fail(reporter, shown + ": the text holds no picture " + settings.name +
                                      "; it holds " + present);
    }

    if (!request.tileset.empty())
        return decodeLevel(request, parsed, pictures, reporter, shown);

    DecodeSettings decoding;
    decoding.width = settings.width;
    decoding.height = settings.height;
    decoding.layout = layout;
    decoding.layoutGiven = settings.layoutGiven;
    decoding.polarity = settings.rules.polarity;
    decoding.invert = settings.rules.invert;
    const std::vector<DecodedPicture> frames = core::decode_pictures(parsed, decoding, &problem);
    if (frames.empty()) {
        const core::PictureArrays group = core::picture_arrays(parsed.arrays);
        if (group.picture >= 0 &&
            looksLikeMap(parsed, parsed.arrays[std::size_t(group.picture)], siblings))
            return fail(reporter,
                        shown + ": " + parsed.arrays[std::size_t(group.picture)].name +
                            " is a map of " +
                            std::to_string(parsed.arrays[std::size_t(group.picture)].values) +
                            " element indices, not a picture: give --tileset PICTURE "
                            "and --size WxH, its elements' size, to draw its level");
        return fail(reporter, shown + ": " + problem);
    }
    const BitPlane& first = frames.front().dark;
    if (frames.size() > 1 &&
        std::int64_t(first.height) * std::int64_t(frames.size()) * first.width > largest_picture)
        return fail(reporter, shown + ": " + std::to_string(frames.size()) + " pictures of " +
                                  std::to_string(first.width) + " x " +
                                  std::to_string(first.height) + " are too large together.");

    const std::string png = framesPng(frames);
    if (write_output(png, output, &problem, request.sync) == WriteOutcome::Failed)
        return fail(reporter, problem);
    return exit_ok;
}
