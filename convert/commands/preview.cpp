// preview: the one-bit picture (or with --target gint, the gint image on the mono or the gray
// screen) as the calculator shows it, cut to its 128 x 64 screen, drawn in the terminal in
// half blocks (scaled down to fit a narrow terminal) or written as a PNG; with a tileset, a
// map picture drawn as the level its indices make; or a text drawn in a font.
#include "commands.h"

#include "charset.h"
#include "encoding.h"
#include "font.h"
#include "gintrequest.h"
#include "matching.h"
#include "outcomes.h"
#include "output.h"
#include "pixels.h"
#include "pngwrite.h"
#include "records.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int screen_width = 128;
constexpr int screen_height = 64;

// The plane in UTF-8 half blocks, two pixel rows a line: U+2580 for a blocked top pixel,
// U+2584 for a blocked bottom one, U+2588 for both, a space for neither; the blocked pixels
// are the set ones, or the clear ones when clearBlocked. Each line is as wide as the plane
// and ends in a line feed; the bottom half of an odd last row is never blocked.
std::string halfBlocks(const BitPlane& plane, bool clearBlocked)
{
    // The three blocks in UTF-8, by (top, bottom).
    static const char* const cells[] = {" ", "\xe2\x96\x84", "\xe2\x96\x80", "\xe2\x96\x88"};
    std::string text;
    text.reserve(std::size_t((plane.height + 1) / 2) * std::size_t(plane.width * 3 + 1));
    for (int y = 0; y < plane.height; y += 2) {
        for (int x = 0; x < plane.width; ++x) {
            const bool top = plane.bit(x, y) != clearBlocked;
            const bool bottom = y + 1 < plane.height && plane.bit(x, y + 1) != clearBlocked;
            text += cells[(top ? 2 : 0) + (bottom ? 1 : 0)];
        }
        text += '\n';
    }
    return text;
}

// The width x height of the plane from (left, top), within the plane; the bits beyond the
// cut edge stay clear, as in every plane.
BitPlane cut(const BitPlane& plane, int left, int top, int width, int height)
{
    BitPlane out(std::min(width, plane.width - left), std::min(height, plane.height - top));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            if (plane.bit(left + x, top + y))
                out.setBit(x, y, true);
    return out;
}

// Each square of factor x factor pixels as one, set when any of its pixels is, so that thin
// lines stay.
BitPlane shrunk(const BitPlane& plane, int factor)
{
    BitPlane out((plane.width + factor - 1) / factor, (plane.height + factor - 1) / factor);
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
            if (plane.bit(x, y))
                out.setBit(x / factor, y / factor, true);
    return out;
}

// The terminal's width in columns: COLUMNS when it is a number, else the size of the
// terminal on standard output; 0 when neither tells.
int terminalColumns()
{
    if (const char* columns = std::getenv("COLUMNS")) {
        char* end = nullptr;
        const long n = std::strtol(columns, &end, 10);
        if (end != columns && *end == '\0' && n > 0 && n < 100000)
            return int(n);
    }
    struct winsize size;
    if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
        size.ws_col > 0)
        return size.ws_col;
    return 0;
}

// Whether COLORFGBG ("15;0", the foreground then the background colour, as rxvt and Konsole
// set it) tells of a dark background: colours 0 to 6 and 8 are the dark ones.
bool darkBackground()
{
    const char* colours = std::getenv("COLORFGBG");
    if (colours == nullptr)
        return false;
    const char* last = std::strrchr(colours, ';');
    const char* background = last ? last + 1 : colours;
    char* end = nullptr;
    const long colour = std::strtol(background, &end, 10);
    if (end == background || *end != '\0')
        return false;
    return (colour >= 0 && colour <= 6) || colour == 8;
}

// The map picture drawn as its level: its cells matched against the elements of the tileset
// as the map command matches them, each drawn with the element found. False with the
// message (and whether the tileset is at fault) when there is no level.
bool levelOf(const Request& request, const PictureView& map, const PictureView& tileset,
             BitPlane* level, int* unmatched, std::string* message, bool* tilesetAtFault)
{
    const ConvertSettings& settings = request.settings;
    OwnedRecord<Set> tiles;
    int code =
        encode_set(tileset, settings.width, settings.height, settings.borders, &tiles, nullptr);
    if (code != 0) {
        *message = core::encoding_message(Kind::Set, code);
        *tilesetAtFault = true;
        return false;
    }
    OwnedRecord<CellMatches> matches;
    code = match_map(map, &tiles, false, nullptr, &matches);
    if (code != 0 && code != 2) {
        *message = core::encoding_message(Kind::Map, code);
        return false;
    }
    *unmatched = matches.unmatched;
    *level = draw_level(tiles, matches.indices, nullptr, matches.columns, matches.rows);
    return true;
}

// Each pixel a square of scale x scale pixels.
BitPlane scaled(const BitPlane& plane, int scale)
{
    if (scale == 1)
        return plane;
    BitPlane out(plane.width * scale, plane.height * scale);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            if (plane.bit(x / scale, y / scale))
                out.setBit(x, y, true);
    return out;
}

// The plane shown, the screen's part of it from request.atX, atY: told when it is cut. False
// (told) when that place is outside the plane.
bool onScreen(const Request& request, BitPlane* plane, const std::string& what, Reporter& reporter)
{
    const bool moved = request.atX != 0 || request.atY != 0;
    if (moved && (request.atX >= plane->width || request.atY >= plane->height)) {
        reporter.error("--at " + std::to_string(request.atX) + ',' + std::to_string(request.atY) +
                       " is outside the " + std::to_string(plane->width) + " x " +
                       std::to_string(plane->height) + " pixels of " + what);
        return false;
    }
    const bool large = plane->width > screen_width || plane->height > screen_height;
    if (large)
        reporter.note(
            what + " is " + std::to_string(plane->width) + " x " + std::to_string(plane->height) +
            " pixels; shown cut to the screen's " + std::to_string(screen_width) + " x " +
            std::to_string(screen_height) +
            (moved ? " from " + std::to_string(request.atX) + ',' + std::to_string(request.atY)
                   : std::string()));
    if (large || moved)
        *plane = cut(*plane, request.atX, request.atY, screen_width, screen_height);
    return true;
}

int showPlane(const Request& request, BitPlane plane, Reporter& reporter)
{
    std::string bytes;
    if (request.output.empty()) {
        // Halved, then quartered, while the lines are wider than the terminal.
        const int columns = terminalColumns();
        int factor = 1;
        while (columns > 0 && factor < 4 && (plane.width + factor - 1) / factor > columns)
            factor *= 2;
        if (factor > 1) {
            reporter.note("shown at 1/" + std::to_string(factor) + " of its size to fit " +
                          std::to_string(columns) + " columns: a character stands for " +
                          std::to_string(factor) + " x " + std::to_string(2 * factor) +
                          " pixels, blocked when any of them is");
            plane = shrunk(plane, factor);
        }
        // Blocks take the terminal's foreground colour: bright on a dark background.
        bytes = halfBlocks(plane, request.light != darkBackground());
    } else {
        bytes = write_png(scaled(plane, std::max(1, request.scale)));
    }
    std::string problem;
    if (write_output(bytes, request.output, &problem, request.sync) == WriteOutcome::Failed) {
        reporter.error(problem);
        return exit_failed;
    }
    return exit_ok;
}

// The gray screen in the terminal, a pixel a character and a row a line: U+2588 black,
// U+2593 dark, U+2591 light, a space for white.
std::string shadeCharacters(const std::vector<GintShade>& screen, int width, int height)
{
    static const char* const cells[] = {"\xe2\x96\x88", "\xe2\x96\x93", "\xe2\x96\x91", " "};
    std::string text;
    text.reserve(std::size_t(height) * std::size_t(width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            text += cells[int(screen[std::size_t(y) * std::size_t(width) + std::size_t(x)])];
        text += '\n';
    }
    return text;
}

// The gint image of the picture drawn at the top left of a white calculator screen, as gint
// draws it: transparent pixels leave the screen white; on the mono screen a gray image is
// not drawn at all and a mono image is black and white; on the gray engine's screen every
// shade shows.
int previewGint(const Request& request, const PictureSource& pictures, Reporter& reporter)
{
    const std::string& path = request.picture;
    std::string problem;
    int pictureWidth = 0, pictureHeight = 0;
    if (pictures.headerSize(path, &pictureWidth, &pictureHeight))
        problem = gint_size_problem(pictureWidth, pictureHeight);
    if (!problem.empty()) {
        reporter.error(display_name(path) + ": " + problem);
        return exit_failed;
    }
    std::vector<std::unique_ptr<GintPictureView>> views;
    switch (pictures.readColours(path, false, &views, &problem)) {
    case SourceAnswer::Declined:
        return exit_declined;
    case SourceAnswer::Failed:
        reporter.error(display_name(path) + ": " + problem);
        return exit_failed;
    case SourceAnswer::Loaded:
        break;
    }
    ConvertSettings settings = request.settings;
    settings.kind = Kind::Image;
    settings.frames = false;
    std::vector<GintImage> images;
    if (!gint_request_images(settings, {views.front().get()}, &images, &problem)) {
        reporter.error(display_name(path) + ": " + problem);
        return exit_failed;
    }
    const GintImage& image = images.front();
    const bool gray = settings.gint.screen == GintScreen::Own
                          ? gint_profile_gray(image.profile)
                          : settings.gint.screen == GintScreen::Gray;
    if (!gray && gint_profile_gray(image.profile))
        reporter.note(display_name(path) + ": a " + gint_profile_name(image.profile) +
                      " image is drawn only by the gray engine; the mono screen stays white");
    if (image.width > screen_width || image.height > screen_height)
        reporter.note(display_name(path) + " is " + std::to_string(image.width) + " x " +
                      std::to_string(image.height) + " pixels; shown cut to the screen's " +
                      std::to_string(screen_width) + " x " + std::to_string(screen_height));
    const int width = std::min(image.width, screen_width);
    const int height = std::min(image.height, screen_height);
    const std::vector<GintShade> shades = gint_shades(image);
    const bool drawn = gray || !gint_profile_gray(image.profile);
    std::vector<GintShade> screen(std::size_t(width) * std::size_t(height), GintShade::White);
    for (int y = 0; drawn && y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const GintShade shade = shades[std::size_t(y) * std::size_t(image.width) + x];
            if (shade != GintShade::Transparent)
                screen[std::size_t(y) * std::size_t(width) + std::size_t(x)] = shade;
        }

    const int scale = std::max(1, request.scale);
    std::string bytes;
    if (gray && request.output.empty()) {
        bytes = shadeCharacters(screen, width, height);
    } else if (gray) {
        std::vector<std::uint32_t> argb;
        argb.reserve(std::size_t(width) * std::size_t(height) * std::size_t(scale * scale));
        for (int y = 0; y < height * scale; ++y)
            for (int x = 0; x < width * scale; ++x) {
                const GintColour c = gint_colour(
                    screen[std::size_t(y / scale) * std::size_t(width) + std::size_t(x / scale)]);
                argb.push_back(0xff000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 |
                               c.b);
            }
        bytes = write_png_rgba(argb, width * scale, height * scale);
    } else {
        BitPlane plane(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (screen[std::size_t(y) * std::size_t(width) + std::size_t(x)] ==
                    GintShade::Black)
                    plane.setBit(x, y, true);
        bytes = request.output.empty() ? halfBlocks(plane, false) : write_png(scaled(plane, scale));
    }
    if (write_output(bytes, request.output, &problem, request.sync) == WriteOutcome::Failed) {
        reporter.error(problem);
        return exit_failed;
    }
    return exit_ok;
}

// The text drawn in the font, as the calculator's drawing code draws it.
int previewText(const Request& request, const PictureSource& pictures, Reporter& reporter,
                TrueTypeRenderer truetype)
{
    Request reading = request;
    reading.picture = request.font.font;
    if (!is_standard_output(request.output) &&
        overwritten_input({request.output}, {reading.picture}) == 0) {
        reporter.error(request.output + ": is also an input; not overwritten");
        return exit_failed;
    }
    const LoadedFont loaded = load_font(reading, pictures, truetype);
    if (loaded.status != exit_ok) {
        if (loaded.status == exit_failed)
            reporter.error(loaded.error);
        return loaded.status;
    }
    for (const std::string& warning : loaded.warnings)
        reporter.warning(warning);
    std::vector<char32_t> missing;
    BitPlane plane = draw_font_text(loaded.font, request.font.text, screen_width, &missing);
    if (!missing.empty()) {
        std::string listed;
        for (const char32_t code : missing)
            listed += (listed.empty() ? "" : ", ") + describe_code_point(code);
        reporter.warning(display_name(reading.picture) + ": no glyph for " + listed + "; left out");
    }
    if (!onScreen(request, &plane, "the text", reporter))
        return exit_failed;
    return showPlane(request, std::move(plane), reporter);
}

} // namespace

int run_preview(const Request& request, const PictureSource& pictures, Reporter& reporter,
                TrueTypeRenderer truetype)
{
    if (!request.font.font.empty())
        return previewText(request, pictures, reporter, truetype);
    const std::string& path = request.picture;
    if (!is_standard_output(request.output) && overwritten_input({request.output}, {path}) == 0) {
        reporter.error(request.output + ": is also an input; not overwritten");
        return exit_failed;
    }
    if (request.settings.target == Target::Gint)
        return previewGint(request, pictures, reporter);
    std::unique_ptr<PictureView> picture, tileset;
    std::string problem;
    for (const std::string* file : {&path, &request.tileset}) {
        if (file->empty())
            continue;
        switch (pictures.read(*file, file == &path ? &picture : &tileset, &problem)) {
        case SourceAnswer::Declined:
            return exit_declined;
        case SourceAnswer::Failed:
            reporter.error(display_name(*file) + ": " + problem);
            return exit_failed;
        case SourceAnswer::Loaded:
            break;
        }
    }
    const PictureRules& given = request.settings.rules;
    OneBitRules rules;
    rules.threshold = given.threshold;
    rules.invert = given.invert;
    rules.dither = given.dither;
    rules.transparentClear = given.mask;

    BitPlane plane;
    if (tileset) {
        int unmatched = 0;
        bool tilesetAtFault = false;
        if (!levelOf(request, *picture, *tileset, &plane, &unmatched, &problem, &tilesetAtFault)) {
            reporter.error(display_name(tilesetAtFault ? request.tileset : path) + ": " + problem);
            return exit_failed;
        }
        if (unmatched > 0)
            reporter.note(display_name(path) + ": " + core::encoding_message(Kind::Map, 2) + " " +
                          std::to_string(unmatched) + (unmatched == 1 ? " cell" : " cells") +
                          " matched no element and show clear");
    } else {
        // The rules see the whole picture, so that dithering is the same as in the arrays.
        plane = one_bit_plane(*picture, rules);
    }
    if (!onScreen(request, &plane, display_name(path), reporter))
        return exit_failed;
    return showPlane(request, std::move(plane), reporter);
}
