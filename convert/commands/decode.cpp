// decode: a declaration (any layout, or a plain brace list with --size) back to a PNG
// picture, the mask and gray planes composed back, several frames or elements one under the
// other.
#include "commands.h"

#include "declarations.h"
#include "output.h"
#include "pngwrite.h"
#include "sizelimits.h"
#include "textfiles.h"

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

// Only the arrays of the picture named: NAME and its mask or gray planes. False when none is.
bool keepPicture(const std::string& name, core::ParsedText* parsed)
{
    std::vector<core::ParsedArray> kept;
    for (core::ParsedArray& array : parsed->arrays) {
        if (array.name.compare(0, name.size(), name) != 0)
            continue;
        const std::string suffix = array.name.substr(name.size());
        if (suffix.empty() || suffix == "_mask" || suffix == "_light" || suffix == "_dark")
            kept.push_back(std::move(array));
    }
    if (kept.empty())
        return false;
    parsed->arrays = std::move(kept);
    return true;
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

} // namespace

int run_decode(const Request& request, Reporter& reporter)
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

    const ConvertSettings& settings = request.settings;
    const Layout layout = settings.chosenLayout();
    core::ParsedText parsed;
    core::ParseError wrong;
    if (!core::parse_declarations(text, &parsed, &wrong,
                                  settings.layoutGiven && layout_words(layout)))
        return fail(reporter, shown + ':' + std::to_string(wrong.line) + ':' +
                                  std::to_string(wrong.column) + ": " + wrong.message);
    if (!settings.name.empty() && !keepPicture(settings.name, &parsed))
        return fail(reporter, shown + ": the text holds no picture " + settings.name);

    DecodeSettings decoding;
    decoding.width = settings.width;
    decoding.height = settings.height;
    decoding.layout = layout;
    decoding.layoutGiven = settings.layoutGiven;
    decoding.polarity = settings.rules.polarity;
    decoding.invert = settings.rules.invert;
    const std::vector<DecodedPicture> frames = core::decode_pictures(parsed, decoding, &problem);
    if (frames.empty())
        return fail(reporter, shown + ": " + problem);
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
