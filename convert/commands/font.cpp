#include "font.h"

#include "bdf.h"
#include "charset.h"
#include "depfile.h"
#include "fonttext.h"
#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first bytes of the font files FreeType reads: TrueType (version 1.0 or Apple's
// "true"), OpenType with CFF outlines, collections, Type 1 in an sfnt, WOFF and WOFF2.
bool looksLikeTrueType(const char* data, std::size_t size)
{
    static const char* const tags[] = {
        "\x00\x01\x00\x00", "true", "OTTO", "ttcf", "typ1", "wOFF", "wOF2"};
    if (size < 4)
        return false;
    for (const char* tag : tags)
        if (std::memcmp(data, tag, 4) == 0)
            return true;
    return false;
}

// The whole of a regular file; false with *problem "FILE: cause".
bool readWhole(const std::string& path, std::string* bytes, std::string* problem)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *problem = path + ": " + std::strerror(errno);
        return false;
    }
    bytes->clear();
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    const int cause = errno;
    std::fclose(file);
    if (failed) {
        *problem = path + ": " + std::strerror(cause);
        return false;
    }
    return true;
}

SheetBorders sheetBorders(BorderKind borders)
{
    switch (borders) {
    case NoBorders:
        return SheetBorders::none;
    case Separation:
        return SheetBorders::separation;
    case FullBorders:
        break;
    }
    return SheetBorders::full;
}

// What the font command needs for a run: the request's choices in the font model's terms.
struct FontRun
{
    const Request& request;
    const PictureSource& pictures;
    Reporter& reporter;
    std::string file; // the input as messages name it
    FontOptions options;
    SheetLayout layout;
    std::vector<std::string> inputs; // every file read, for the depfile
    std::vector<std::string> warnings;

    bool fail(const std::string& text)
    {
        reporter.error(text);
        return false;
    }
    // The same as the command's exit status.
    int failed(const std::string& text)
    {
        fail(text);
        return exit_failed;
    }
    // "FILE: text", unless the text names its own place already.
    int failedAt(const std::string& text)
    {
        return failed(text.compare(0, file.size() + 1, file + ":") == 0 ? text
                                                                        : file + ": " + text);
    }

    // The charset the request lists, or the default one (null: the input's own glyphs).
    bool charset(std::vector<char32_t>* codes, bool* given, const char* fallback)
    {
        std::string listed = request.font.charset;
        *given = !listed.empty();
        if (listed.empty() && fallback == nullptr)
            return true;
        if (listed.empty())
            listed = fallback;
        std::string error;
        if (!parse_charset(listed, codes, &error))
            return fail("--charset \"" + listed + "\": " + error);
        return true;
    }

    bool needSize()
    {
        if (layout.cellWidth > 0)
            return true;
        return fail(file + ": a glyph sheet is cut into cells: it needs --size WxH");
    }

    // Reads one picture through the source; Declined is passed on.
    SourceAnswer picture(const std::string& path, std::unique_ptr<PictureView>* view)
    {
        std::string message;
        const SourceAnswer answer = pictures.read(path, view, &message);
        if (answer == SourceAnswer::Failed)
            fail(path + ": " + message);
        if (answer == SourceAnswer::Loaded)
            inputs.push_back(path);
        return answer;
    }
};

int fromSheet(FontRun& run, Font* font)
{
    std::vector<char32_t> codes;
    bool given = false;
    if (!run.needSize() || !run.charset(&codes, &given, "print"))
        return exit_failed;
    std::unique_ptr<PictureView> sheet;
    const SourceAnswer answer = run.picture(run.request.picture, &sheet);
    if (answer != SourceAnswer::Loaded)
        return answer == SourceAnswer::Declined ? exit_declined : exit_failed;
    std::string error;
    if (!font_from_sheet(*sheet, codes, run.layout, run.options, font, &error))
        return run.failedAt(error);
    return exit_ok;
}

int fromBlocks(FontRun& run, Font* font)
{
    if (!run.request.font.charset.empty())
        return run.failed(run.file + ": the files of a folder name their code points: no "
                                     "--charset");
    if (!run.needSize())
        return exit_failed;
    std::vector<BlockPicture> blocks;
    std::string error;
    if (!list_block_files(run.request.picture, &blocks, &error))
        return run.failed(error);
    std::vector<std::unique_ptr<PictureView>> views(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const SourceAnswer answer = run.picture(blocks[i].file, &views[i]);
        if (answer != SourceAnswer::Loaded)
            return answer == SourceAnswer::Declined ? exit_declined : exit_failed;
        blocks[i].picture = views[i].get();
    }
    if (!font_from_blocks(blocks, run.layout, run.options, font, &error))
        return run.failed(error);
    return exit_ok;
}

int fromBdf(FontRun& run, Font* font)
{
    std::vector<char32_t> codes;
    bool given = false;
    if (!run.charset(&codes, &given, nullptr))
        return exit_failed;
    std::string bytes, error;
    if (!readWhole(run.request.picture, &bytes, &error))
        return run.failed(error);
    run.inputs.push_back(run.request.picture);
    BdfFont bdf;
    if (!read_bdf(bytes.data(), bytes.size(), run.file, &bdf, &error))
        return run.failedAt(error);
    std::vector<std::string> warnings;
    if (!font_from_bdf(bdf, given ? &codes : nullptr, run.request.font.skipMissing, run.options,
                       font, &warnings, &error))
        return run.failedAt(error);
    for (const std::string& warning : warnings)
        run.warnings.push_back(run.file + ": " + warning);
    return exit_ok;
}

int fromTrueType(FontRun& run, TrueTypeRenderer truetype, Font* font)
{
    if (truetype == nullptr)
        return exit_declined;
    if (run.request.font.pixelSize < 1)
        return run.failed(run.file + ": a TrueType or OpenType font is drawn at a size: it "
                                     "needs --pixel-size N");
    std::vector<char32_t> codes;
    bool given = false;
    if (!run.charset(&codes, &given, "print"))
        return exit_failed;
    std::vector<std::string> warnings;
    std::string error;
    if (!truetype(run.request.picture, run.request.font.pixelSize, &codes,
                  run.request.font.skipMissing, run.options, font, &warnings, &error))
        return run.failedAt(error);
    run.inputs.push_back(run.request.picture);
    for (const std::string& warning : warnings)
        run.warnings.push_back(run.file + ": " + warning);
    return exit_ok;
}

} // namespace

FontInput font_input_kind(const std::string& path, std::string* problem)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        *problem = path + ": " + std::strerror(errno);
        return FontInput::unread;
    }
    if (S_ISDIR(info.st_mode))
        return FontInput::blocks;
    if (!S_ISREG(info.st_mode))
        return FontInput::sheet;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        *problem = path + ": " + std::strerror(errno);
        return FontInput::unread;
    }
    char head[16];
    const ssize_t got = ::read(descriptor, head, sizeof head);
    const int cause = errno;
    ::close(descriptor);
    if (got < 0) {
        *problem = path + ": " + std::strerror(cause);
        return FontInput::unread;
    }
    if (looks_like_bdf(head, std::size_t(got)))
        return FontInput::bdf;
    if (looksLikeTrueType(head, std::size_t(got)))
        return FontInput::truetype;
    return FontInput::sheet;
}

int run_font(const Request& request, const PictureSource& pictures, Reporter& reporter,
             TrueTypeRenderer truetype)
{
    const ConvertSettings& settings = request.settings;
    const FontSettings& wanted = request.font;
    FontRun run{request, pictures, reporter, display_name(request.picture), {}, {}, {}, {}};
    run.options.ink = wanted.target == FontTarget::gint ? InkRule::gint : InkRule::bitloom;
    run.options.threshold = settings.rules.threshold;
    run.options.proportional = wanted.proportional;
    run.options.spaceWidth = wanted.spaceWidth;
    run.options.spacing = wanted.spacing;
    run.options.lineHeight = wanted.lineHeight;
    run.options.baseline = wanted.baseline;
    run.layout.cellWidth = settings.width;
    run.layout.cellHeight = settings.height;
    run.layout.borders = sheetBorders(settings.borders);
    run.layout.padding = wanted.padding;

    std::string problem;
    const FontInput kind = font_input_kind(request.picture, &problem);
    if (kind == FontInput::truetype && truetype == nullptr)
        return exit_declined; // before anything is read or written
    Font font;
    int status = exit_failed;
    switch (kind) {
    case FontInput::unread:
        reporter.error(problem);
        return exit_failed;
    case FontInput::sheet:
        status = fromSheet(run, &font);
        break;
    case FontInput::blocks:
        status = fromBlocks(run, &font);
        break;
    case FontInput::bdf:
        status = fromBdf(run, &font);
        break;
    case FontInput::truetype:
        status = fromTrueType(run, truetype, &font);
        break;
    }
    if (status != exit_ok)
        return status;

    FontTextOptions text;
    text.name = settings.name.empty() ? std::string("font") : settings.name;
    text.target = wanted.target;
    text.generation = wanted.generation;
    text.title = wanted.title;
    text.flags = wanted.flags;
    std::string declaration, error;
    // Room for the text at once: about five characters a byte of bits, and a line a glyph.
    std::size_t room = 4096;
    for (const Glyph& glyph : font.glyphs)
        room += std::size_t(glyph.width + 7) / 8 * std::size_t(font.height) * 5 + 24;
    declaration.reserve(room);
    const TextSink append = [&declaration](const char* data, std::size_t size) {
        declaration.append(data, size);
        return true;
    };
    if (!write_font_text(font, text, append, &error)) {
        reporter.error(run.file + ": " + error);
        return exit_failed;
    }

    std::vector<OutputText> outputs{{request.output, text_source(declaration)}};
    if (!request.depfile.empty()) {
        const std::string rule = depfile_text({request.output}, run.inputs, &problem);
        if (rule.empty()) {
            reporter.error(problem);
            return exit_failed;
        }
        outputs.push_back({request.depfile, text_source(rule)});
    }
    std::vector<std::string> written;
    for (const OutputText& output : outputs)
        written.push_back(output.path);
    problem = output_clash(written, run.inputs);
    if (!problem.empty()) {
        reporter.error(problem);
        return exit_failed;
    }
    for (const std::string& warning : run.warnings)
        reporter.warning(warning);
    // One output alone needs none of the care that keeps two together.
    const WriteOutcome outcome =
        outputs.size() == 1 ? write_output(declaration, request.output, &problem, request.sync)
                            : write_outputs(outputs, &problem, request.sync);
    if (outcome == WriteOutcome::Failed) {
        reporter.error(problem);
        return exit_failed;
    }
    return exit_ok;
}
