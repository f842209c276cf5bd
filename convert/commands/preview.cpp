// preview: the one-bit picture (or with --target gint, the gint image on the mono or the gray
// screen) as the calculator shows it, cut to its 128 x 64 screen, drawn in the terminal or
// written as a PNG; or a text drawn in a font.
#include "commands.h"

#include "charset.h"
#include "font.h"
#include "gintrequest.h"
#include "output.h"
#include "pixels.h"
#include "pngwrite.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int screen_width = 128;
constexpr int screen_height = 64;

// The plane in UTF-8 half blocks, two pixel rows a line: U+2580 for a set top pixel, U+2584
// for a set bottom one, U+2588 for both, a space for neither. Each line is as wide as the
// plane and ends in a line feed; the bottom half of an odd last row is clear.
std::string halfBlocks(const BitPlane& plane)
{
    // The three blocks in UTF-8, by (top, bottom).
    static const char* const cells[] = {" ", "\xe2\x96\x84", "\xe2\x96\x80", "\xe2\x96\x88"};
    std::string text;
    text.reserve(std::size_t((plane.height + 1) / 2) * std::size_t(plane.width * 3 + 1));
    for (int y = 0; y < plane.height; y += 2) {
        for (int x = 0; x < plane.width; ++x) {
            const bool top = plane.bit(x, y);
            const bool bottom = y + 1 < plane.height && plane.bit(x, y + 1);
            text += cells[(top ? 2 : 0) + (bottom ? 1 : 0)];
        }
        text += '\n';
    }
    return text;
}

// The plane cut to the screen; the bits beyond the cut edge stay clear, as in every plane.
BitPlane cutToScreen(const BitPlane& plane)
{
    BitPlane cut(std::min(plane.width, screen_width), std::min(plane.height, screen_height));
    for (int y = 0; y < cut.height; ++y)
        std::copy(plane.row(y), plane.row(y) + cut.stride, cut.row(y));
    if (cut.width % 8 != 0)
        for (int y = 0; y < cut.height; ++y)
            cut.row(y)[cut.stride - 1] &= static_cast<unsigned char>(0xff00u >> (cut.width % 8));
    return cut;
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

// The plane shown, the screen's part of it: told when it is cut.
BitPlane onScreen(BitPlane plane, const std::string& what, Reporter& reporter)
{
    if (plane.width > screen_width || plane.height > screen_height) {
        reporter.note(what + " is " + std::to_string(plane.width) + " x " +
                      std::to_string(plane.height) + " pixels; shown cut to the screen's " +
                      std::to_string(screen_width) + " x " + std::to_string(screen_height));
        plane = cutToScreen(plane);
    }
    return plane;
}

int showPlane(const Request& request, const BitPlane& plane, Reporter& reporter)
{
    std::string problem;
    const std::string bytes = request.output.empty()
                                  ? halfBlocks(plane)
                                  : write_png(scaled(plane, std::max(1, request.scale)));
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
        bytes = request.output.empty() ? halfBlocks(plane) : write_png(scaled(plane, scale));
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
    const BitPlane plane = draw_font_text(loaded.font, request.font.text, screen_width, &missing);
    if (!missing.empty()) {
        std::string listed;
        for (const char32_t code : missing)
            listed += (listed.empty() ? "" : ", ") + describe_code_point(code);
        reporter.warning(display_name(reading.picture) + ": no glyph for " + listed + "; left out");
    }
    return showPlane(request, onScreen(plane, "the text", reporter), reporter);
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
    std::unique_ptr<PictureView> picture;
    std::string problem;
    switch (pictures.read(path, &picture, &problem)) {
    case SourceAnswer::Declined:
        return exit_declined;
    case SourceAnswer::Failed:
        reporter.error(display_name(path) + ": " + problem);
        return exit_failed;
    case SourceAnswer::Loaded:
        break;
    }
    const PictureRules& given = request.settings.rules;
    OneBitRules rules;
    rules.threshold = given.threshold;
    rules.invert = given.invert;
    rules.dither = given.dither;
    rules.transparentClear = given.mask;

    // The rules see the whole picture, so that dithering is the same as in the arrays.
    return showPlane(
        request, onScreen(one_bit_plane(*picture, rules), display_name(path), reporter), reporter);
}
