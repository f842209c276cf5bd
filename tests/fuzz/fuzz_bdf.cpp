// libFuzzer target for the BDF reader: any text is read; a font it accepts becomes a font
// model whose glyphs must each hold width x height ink values, and whose three C texts are
// written and read back by the font text reader to the same texts. What is refused must say
// where, as "FILE:LINE: ", with a line inside the text. The text itself is also read as a
// font's C text, which must refuse or read without breaking.
// A broken rule prints what broke and aborts, so libFuzzer keeps the input.

#include "bdf.h"
#include "fontreading.h"
#include "fonttext.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return -1;
    const char* text = reinterpret_cast<const char*>(data);
    {
        ReadFont read;
        std::string problem;
        int line = 0;
        if (read_font_text(text, size, std::string(), &read, &problem, &line))
            for (const Glyph& glyph : read.font.glyphs)
                if (glyph.ink.size() != std::size_t(glyph.width) * std::size_t(read.font.height))
                    broken("a glyph read from a text is not its cell");
    }
    BdfFont bdf;
    std::string error;
    if (!read_bdf(text, size, "f.bdf", &bdf, &error)) {
        if (error.compare(0, 6, "f.bdf:") != 0)
            broken("an error without its file");
        const long line = std::strtol(error.c_str() + 6, nullptr, 10);
        const long lines = long(std::count(text, text + size, '\n')) + 1;
        if (line < 1 || line > lines)
            broken("an error line outside the text");
        return 0;
    }
    for (const BdfGlyph& glyph : bdf.glyphs)
        if (glyph.bits.size() != std::size_t(glyph.width) * std::size_t(glyph.height))
            broken("a BDF glyph's bitmap is not its box");
    Font font;
    std::vector<std::string> warnings;
    if (!font_from_bdf(bdf, nullptr, false, FontOptions(), &font, &warnings, &error))
        return 0;
    for (const Glyph& glyph : font.glyphs)
        if (glyph.ink.size() != std::size_t(glyph.width) * std::size_t(font.height))
            broken("a glyph's ink is not its cell");
    std::string written;
    const TextSink sink = [&](const char* data, std::size_t n) {
        written.append(data, n);
        return true;
    };
    for (const FontTarget target : {FontTarget::ml, FontTarget::gint, FontTarget::gfx}) {
        // A GFX font spans first to last: past a few thousand code points only its refusal
        // is of interest, and the text would take the fuzzer's time.
        if (target == FontTarget::gfx && !font.glyphs.empty() &&
            font.glyphs.back().code - font.glyphs.front().code > 4096)
            continue;
        FontTextOptions options;
        options.name = "f";
        options.target = target;
        written.clear();
        if (!write_font_text(font, options, sink, &error))
            continue;
        if (written.empty())
            broken("a font text without text");
        // Read back and written again: the same text.
        ReadFont read;
        int line = 0;
        if (!read_font_text(written.data(), written.size(), std::string(), &read, &error, &line))
            broken("a written font text is not read back");
        const std::string first = written;
        written.clear();
        if (!write_font_text(read.font, read.text, sink, &error) || written != first)
            broken("a font text read back is written otherwise");
    }
    return 0;
}
