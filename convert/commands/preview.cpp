// preview: the one-bit picture as the calculator shows it, cut to its 128 x 64 screen, drawn
// in the terminal in half blocks or written as a PNG; or a text drawn in a font.
#include "commands.h"

#include "charset.h"
#include "font.h"

#include "output.h"
#include "pixels.h"
#include "pngwrite.h"

#include <algorithm>
#include <string>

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
