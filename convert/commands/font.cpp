/*
 * Turns a font input (a glyph sheet, a folder of glyph pictures, BDF, TrueType or OpenType, or a
 * font's C text) into one font model and writes that model as C text. font_input_kind picks the
 * reader from the kind of file and its content, and load_font runs the matching reader. The
 * readers share one FontRun, which carries the options in and gathers the error, the warnings and
 * the input paths in the LoadedFont. run_font then makes the text, checks the output paths against
 * the inputs and writes last, so a failure before that leaves the outputs untouched.
 */
#include "font.h"

#include "bdf.h"
#include "charset.h"
#include "depfile.h"
#include "fontreading.h"
#include "fonttext.h"
#include "output.h"

#include <algorithm>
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
    // The first tag holds zero bytes, so the tags are compared as four raw bytes; a string
    // comparison would stop at its first byte.
    static const char* const tags[] = {
        "\x00\x01\x00\x00", "true", "OTTO", "ttcf", "typ1", "wOFF", "wOF2"};
    // memcmp below reads four bytes, which a shorter head does not have.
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
    // fread gives 0 both at the end of the file and on an error; ferror after the loop tells the
    // two apart.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    // Kept before fclose, which may change errno.
    const int cause = errno;
    std::fclose(file);
    if (failed) {
        *problem = path + ": " + std::strerror(cause);
        return false;
    }
    return true;
}

// The picture commands' border kind in the font model's terms. There is no default case, so a
// compiler that checks switches can point out a new BorderKind; FullBorders leaves the switch so
// that the function ends in a return.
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

// What loading a font needs: the request's choices in the font model's terms.
struct FontRun
{
    // The three references are borrowed from load_font, whose locals and arguments outlive the
    // run.
    const Request& request;
    const PictureSource& pictures;
    LoadedFont& loaded;
    std::string file; // the input as messages name it
    FontOptions options;
    SheetLayout layout;

    // Gives false in every case, so a check can record its message and stop in one statement:
    // return fail(...).
    bool fail(const std::string& text)
    {
        loaded.error = text;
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
        // A text shorter than the prefix compares unequal and so gets it. With the file a.bdf,
        // "a.bdf:12: bad line" stays as it is and "no glyphs" becomes "a.bdf: no glyphs".
        return failed(text.compare(0, file.size() + 1, file + ":") == 0 ? text
                                                                        : file + ": " + text);
    }

    // The charset the request lists, or the default one (null: the input's own glyphs).
    bool charset(std::vector<char32_t>* codes, bool* given, const char* fallback)
    {
        // With nothing listed and no fallback the answer is true and codes is left as it was, so
        // callers that pass null must look at given before they use codes. With a fallback, given
        // is still false while codes is filled.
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

    // Given widths are a sheet's alone.
    bool noWidths()
    {
        if (options.widths.empty())
            return true;
        return fail(file + ": --widths gives the glyph widths of a glyph sheet");
    }

    // Reads one picture through the source; Declined is passed on.
    SourceAnswer picture(const std::string& path, std::unique_ptr<PictureView>* view)
    {
        std::string message;
        // Failed leaves its message in loaded.error; Declined leaves none, and the caller turns it
        // into exit_declined. Only a picture that was loaded joins the inputs, which later feed
        // the dependency rule and the check for overwritten files.
        const SourceAnswer answer = pictures.read(path, view, &message);
        if (answer == SourceAnswer::Failed)
            fail(path + ": " + message);
        if (answer == SourceAnswer::Loaded)
            loaded.inputs.push_back(path);
        return answer;
    }

    void warn(const std::vector<std::string>& warnings)
    {
        for (const std::string& warning : warnings)
            loaded.warnings.push_back(file + ": " + warning);
    }
};

// Size and charset are checked before the picture is read, so a wrong request fails without
// decoding anything. The codes, "print" unless listed, are handed to font_from_sheet along with
// the cell layout.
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

// One picture a glyph: the folder is listed first, then each file is read through the source, and
// the first one that does not load ends the run.
int fromBlocks(FontRun& run, Font* font)
{
    if (!run.request.font.charset.empty())
        return run.failed(run.file + ": the files of a folder name their code points: no "
                                     "--charset");
    if (!run.needSize() || !run.noWidths())
        return exit_failed;
    std::vector<BlockPicture> blocks;
    std::string error;
    if (!list_block_files(run.request.picture, &blocks, &error))
        return run.failed(error);
    // Owns the pictures while blocks holds plain pointers to them, so it has to live until
    // font_from_blocks has returned.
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
    if (!run.noWidths() || !run.charset(&codes, &given, nullptr))
        return exit_failed;
    std::string bytes, error;
    if (!readWhole(run.request.picture, &bytes, &error))
        return run.failed(error);
    // Recorded as soon as the bytes are read, ahead of parsing.
    run.loaded.inputs.push_back(run.request.picture);
    BdfFont bdf;
    if (!read_bdf(bytes.data(), bytes.size(), run.file, &bdf, &error))
        return run.failedAt(error);
    std::vector<std::string> warnings;
    // A null charset, passed when the request lists none, keeps it apart from an empty list of
    // codes.
    if (!font_from_bdf(bdf, given ? &codes : nullptr, run.request.font.skipMissing, run.options,
                       font, &warnings, &error))
        return run.failedAt(error);
    run.warn(warnings);
    return exit_ok;
}

// The renderer is passed in and may be null, when the status is exit_declined. It is given the
// path rather than bytes, so the file joins the inputs here only after it has succeeded.
int fromTrueType(FontRun& run, TrueTypeRenderer truetype, Font* font)
{
    if (truetype == nullptr)
        return exit_declined;
    if (run.request.font.pixelSize < 1)
        return run.failed(run.file + ": a TrueType or OpenType font is drawn at a size: it "
                                     "needs --pixel-size N");
    std::vector<char32_t> codes;
    bool given = false;
    if (!run.noWidths() || !run.charset(&codes, &given, "print"))
        return exit_failed;
    std::vector<std::string> warnings;
    std::string error;
    if (!truetype(run.request.picture, run.request.font.pixelSize, &codes,
                  run.request.font.skipMissing, run.options, font, &warnings, &error))
        return run.failedAt(error);
    run.loaded.inputs.push_back(run.request.picture);
    run.warn(warnings);
    return exit_ok;
}

// A font's C text: its glyphs as written, the charset picking among them.
int fromText(FontRun& run, Font* font)
{
    std::vector<char32_t> codes;
    bool given = false;
    if (!run.noWidths() || !run.charset(&codes, &given, nullptr))
        return exit_failed;
    std::string bytes, error;
    if (!readWhole(run.request.picture, &bytes, &error))
        return run.failed(error);
    run.loaded.inputs.push_back(run.request.picture);
    ReadFont read;
    int line = 0;
    if (!read_font_text(bytes.data(), bytes.size(), std::string(), &read, &error, &line))
        return run.failed(font_text_error(run.file, error, line));
    // The options the text was written with go back beside the font; font_declaration takes its
    // own from the request instead.
    run.loaded.written = read.text;
    *font = std::move(read.font);
    if (!given)
        return exit_ok;
    // Filled in the charset's order, not the text's: a font of A, B, C with the charset C,A ends
    // as C, A.
    std::vector<Glyph> picked;
    for (const char32_t code : codes) {
        const auto found = std::find_if(font->glyphs.begin(), font->glyphs.end(),
                                        [code](const Glyph& g) { return g.code == code; });
        if (found != font->glyphs.end()) {
            // Copied, not moved, so the font's own glyph stays whole if the same code comes up
            // again.
            picked.push_back(*found);
            continue;
        }
        const std::string missing = "the font has no glyph for " + describe_code_point(code);
        if (!run.request.font.skipMissing)
            return run.failed(run.file + ": " + missing);
        run.loaded.warnings.push_back(run.file + ": " + missing + ", left out");
    }
    font->glyphs = std::move(picked);
    return exit_ok;
}

} // namespace

// Tells the input's kind by what it is, not by its file extension. A directory is blocks; a
// regular file is tried as BDF, then TrueType, then font text; whatever matches none is a sheet,
// left to the picture source to read or refuse.
FontInput font_input_kind(const std::string& path, std::string* problem)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        *problem = path + ": " + std::strerror(errno);
        return FontInput::unread;
    }
    if (S_ISDIR(info.st_mode))
        return FontInput::blocks;
    // A pipe or device is not opened here: bytes taken from a pipe to look at its head would be
    // lost to the reader that follows.
    if (!S_ISREG(info.st_mode))
        return FontInput::sheet;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        *problem = path + ": " + std::strerror(errno);
        return FontInput::unread;
    }
    char head[16];
    // May be fewer than 16 bytes, and 0 for an empty file, so each test below is given the count.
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
    // A text is read whole to be told from a picture (XBM and XPM are C text too).
    if (std::memchr(head, 0, std::size_t(got)) == nullptr && info.st_size < (64 << 20)) {
        // Reached only when the head has no zero byte and the file is under 64 << 20 = 67108864
        // bytes, which bounds what is held in memory. If this read fails, problem is set but the
        // kind is still sheet; load_font looks at problem for unread alone.
        std::string bytes;
        if (readWhole(path, &bytes, problem) && looks_like_font_text(bytes.data(), bytes.size()))
            return FontInput::text;
    }
    return FontInput::sheet;
}

// Puts the request into a FontRun, finds the input's kind and runs its reader. The reader's exit
// status goes into loaded.status; loaded.error has a message when that is exit_failed.
LoadedFont load_font(const Request& request, const PictureSource& pictures,
                     TrueTypeRenderer truetype)
{
    const ConvertSettings& settings = request.settings;
    const FontSettings& wanted = request.font;
    LoadedFont loaded;
    // Filled by position, so the values must follow the order of FontRun's fields; the two empty
    // braces are the options and the layout, set below.
    FontRun run{request, pictures, loaded, display_name(request.picture), {}, {}};
    // Ink is judged by the target's rule, so the same sheet may give other glyphs for gint.
    run.options.ink = wanted.target == FontTarget::gint ? InkRule::gint : InkRule::bitloom;
    run.options.threshold = settings.rules.threshold;
    run.options.proportional = wanted.proportional;
    run.options.spaceWidth = wanted.spaceWidth;
    run.options.widths = wanted.widths;
    run.options.spacing = wanted.spacing;
    run.options.lineHeight = wanted.lineHeight;
    run.options.baseline = wanted.baseline;
    run.layout.cellWidth = settings.width;
    run.layout.cellHeight = settings.height;
    run.layout.borders = sheetBorders(settings.borders);
    run.layout.padding = wanted.padding;

    std::string problem;
    const FontInput kind = font_input_kind(request.picture, &problem);
    if (kind == FontInput::truetype && truetype == nullptr) {
        loaded.status = exit_declined; // before anything is read
        return loaded;
    }
    switch (kind) {
    case FontInput::unread:
        loaded.error = problem;
        loaded.status = exit_failed;
        break;
    case FontInput::sheet:
        loaded.status = fromSheet(run, &loaded.font);
        break;
    case FontInput::blocks:
        loaded.status = fromBlocks(run, &loaded.font);
        break;
    case FontInput::bdf:
        loaded.status = fromBdf(run, &loaded.font);
        break;
    case FontInput::truetype:
        loaded.status = fromTrueType(run, truetype, &loaded.font);
        break;
    case FontInput::text:
        loaded.status = fromText(run, &loaded.font);
        break;
    }
    return loaded;
}

// The font as C text in declaration, whose former content is dropped. Name, target and flags come
// from the request, with "font" as the name when none is given.
bool font_declaration(const Font& font, const Request& request, std::string* declaration,
                      std::string* error)
{
    const FontSettings& wanted = request.font;
    FontTextOptions text;
    text.name = request.settings.name.empty() ? std::string("font") : request.settings.name;
    text.target = wanted.target;
    text.generation = wanted.generation;
    text.title = wanted.title;
    text.flags = wanted.flags;
    // Room for the text at once: about five characters a byte of bits, and a line a glyph.
    std::size_t room = 4096;
    // Rows are rounded up to whole bytes: a glyph 10 wide in a font 16 high takes 2 * 16 = 32
    // bytes, so 32 * 5 + 24 = 184 characters. This is only a reservation; the string still grows
    // if the text is longer.
    for (const Glyph& glyph : font.glyphs)
        room += std::size_t(glyph.width + 7) / 8 * std::size_t(font.height) * 5 + 24;
    declaration->clear();
    declaration->reserve(room);
    const TextSink append = [declaration](const char* data, std::size_t size) {
        declaration->append(data, size);
        return true;
    };
    return write_font_text(font, text, append, error);
}

int run_font(const Request& request, const PictureSource& pictures, Reporter& reporter,
             TrueTypeRenderer truetype)
{
    LoadedFont loaded = load_font(request, pictures, truetype);
    if (loaded.status != exit_ok) {
        // exit_declined goes back without a message, for the caller to deal with.
        if (loaded.status == exit_failed)
            reporter.error(loaded.error);
        return loaded.status;
    }
    std::string declaration, error, problem;
    if (!font_declaration(loaded.font, request, &declaration, &error)) {
        reporter.error(display_name(request.picture) + ": " + error);
        return exit_failed;
    }

    std::vector<OutputText> outputs{{request.output, text_source(declaration)}};
    if (!request.depfile.empty()) {
        // An empty rule means failure, with the cause in problem.
        const std::string rule = depfile_text({request.output}, loaded.inputs, &problem);
        if (rule.empty()) {
            reporter.error(problem);
            return exit_failed;
        }
        outputs.push_back({request.depfile, text_source(rule)});
    }
    std::vector<std::string> written;
    for (const OutputText& output : outputs)
        written.push_back(output.path);
    // Checked over all the outputs together and before any is written, since writing over an input
    // would destroy the source of the font.
    problem = output_clash(written, loaded.inputs);
    if (!problem.empty()) {
        reporter.error(problem);
        return exit_failed;
    }
    // Told only once the checks have passed, so a run that fails earlier shows its error alone.
    for (const std::string& warning : loaded.warnings)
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
