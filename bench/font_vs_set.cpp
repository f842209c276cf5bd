// The font command against set on the same sheet, in one process: a 256-glyph sheet of
// 8 x 8 cells, a 95-glyph BDF font of 8 x 8 glyphs and DejaVu Sans at 12 pixels, each from
// the file to the written header, against set cutting the same sheet into the same cells
// and writing its header. The rounds alternate and the fastest of each is kept. Prints the
// ratios and the core count. In-process, without the programs' start; bench/fonts.sh times
// the same through whole bitloom-convert processes.
//   font_vs_set [ROUNDS]
#include "encoding.h"
#include "font.h"
#include "generating.h"
#include "optionparser.h"
#include "output.h"
#include "pngfile.h"
#include "truetype.h"

#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

const char dejavu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The PNG road's pictures, as bitloom-convert reads them.
class PngSource final : public PictureSource
{
  public:
    SourceAnswer read(const std::string& path, std::unique_ptr<PictureView>* picture,
                      std::string* message) const override
    {
        Picture cells;
        if (png_file_cells(path.c_str(), &cells) != 0) {
            *message = "No image could be loaded.";
            return SourceAnswer::Failed;
        }
        *picture = std::make_unique<HeldPicture>(std::move(cells));
        return SourceAnswer::Loaded;
    }
    SourceAnswer readFrames(const std::string& path,
                            std::vector<std::unique_ptr<PictureView>>* frames,
                            std::string* message) const override
    {
        frames->resize(1);
        return read(path, &frames->front(), message);
    }
};

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// set --size 8x8 --borders none SHEET -o OUT, as the command does it: the cells read on the
// PNG road, cut, and the declaration written.
void runSet(const std::string& sheet, const std::string& out)
{
    Picture cells;
    Set ml, variant;
    if (png_file_cells(sheet.c_str(), &cells) != 0 ||
        encode_set(PictureCells(cells), 8, 8, NoBorders, &ml, &variant) != 0) {
        std::fprintf(stderr, "set failed\n");
        std::exit(1);
    }
    std::string problem;
    if (write_output(core::set_declaration(ml), out, &problem) == WriteOutcome::Failed) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::exit(1);
    }
}

Request requestOf(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{"bitloom-convert", "font"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const ParsedArguments parsed = parse_arguments(words);
    if (parsed.result != Parsed::Convert) {
        std::fprintf(stderr, "%s\n", parsed.text.c_str());
        std::exit(1);
    }
    return parsed.request;
}

void runFont(const Request& request)
{
    static const PngSource source;
    Reporter reporter;
    if (run_font(request, source, reporter, font_from_truetype) != exit_ok) {
        reporter.flush();
        std::exit(1);
    }
}

// 95 glyphs of 8 x 8 with random ink, U+0020 to U+007E.
std::string bdfText(QRandomGenerator& random)
{
    std::string text = "STARTFONT 2.1\nFONT -bench-8x8\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 "
                       "-1\nSTARTPROPERTIES 2\nFONT_ASCENT 7\nFONT_DESCENT 1\nENDPROPERTIES\n"
                       "CHARS 95\n";
    char line[64];
    for (int code = 0x20; code < 0x7f; ++code) {
        std::snprintf(line, sizeof line, "STARTCHAR c%d\nENCODING %d\n", code, code);
        text += line;
        text += "DWIDTH 8 0\nBBX 8 8 0 -1\nBITMAP\n";
        for (int row = 0; row < 8; ++row) {
            std::snprintf(line, sizeof line, "%02X\n", unsigned(random.bounded(256)));
            text += line;
        }
        text += "ENDCHAR\n";
    }
    return text + "ENDFONT\n";
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const std::string root = dir.path().toStdString() + '/';
    const std::string sheet = root + "sheet.png", bdf = root + "font.bdf";
    QRandomGenerator random(8);
    QImage image(128, 128, QImage::Format_RGB32);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            image.setPixel(x, y, random.bounded(2) ? 0xff000000u : 0xffffffffu);
    if (!image.save(QString::fromStdString(sheet)))
        return 1;
    std::string problem;
    if (write_output(bdfText(random), bdf, &problem) == WriteOutcome::Failed)
        return 1;

    // Each to a header of its own: after the first round each finds its header already
    // holding its text and leaves it, so that the rounds time the work and not the disk.
    const std::string out = root + "set.h";
    const Request sheetFont = requestOf({"--size", "8x8", "--borders", "none", "--charset",
                                         "256chars", "-o", root + "sheet.h", sheet});
    const Request bdfFont = requestOf({"-o", root + "bdf.h", bdf});
    const Request trueType = requestOf({"--pixel-size", "12", "-o", root + "ttf.h", dejavu});

    double set = 1e9, fromSheet = 1e9, fromBdf = 1e9, fromTrueType = 1e9;
    for (int round = 0; round < rounds; ++round) {
        set = std::min(set, seconds([&] { runSet(sheet, out); }));
        fromSheet = std::min(fromSheet, seconds([&] { runFont(sheetFont); }));
        fromBdf = std::min(fromBdf, seconds([&] { runFont(bdfFont); }));
        fromTrueType = std::min(fromTrueType, seconds([&] { runFont(trueType); }));
    }
    std::printf("cores: %u, rounds: %d, in-process, fastest round of each\n",
                std::thread::hardware_concurrency(), rounds);
    std::printf("set --size 8x8, 256 cells:   %8.1f us\n", set * 1e6);
    std::printf("font, 256-glyph 8x8 sheet:   %8.1f us  %.2fx set\n", fromSheet * 1e6,
                fromSheet / set);
    std::printf("font, 95-glyph BDF:          %8.1f us  %.2fx set\n", fromBdf * 1e6, fromBdf / set);
    std::printf("font, DejaVu Sans at 12 px:  %8.1f us  %.2fx set\n", fromTrueType * 1e6,
                fromTrueType / set);
    return 0;
}
