// bitloom_unpack against zlib on 128 x 64 screens in ML bytes: title screens (pictures of
// images/ drawn large on a frame, with text), threshold photos and Bayer-dithered photos (the
// photo-like pictures of docs/ brought down to the screen). For each screen: the size of the
// LZSS and run-length streams against deflate at level 9 (the raw stream, and zlib's with its
// header and checksum), then the time to unpack every screen against zlib's inflate of the
// same screens (one z_stream reset between screens, as a game would keep it). The rounds
// alternate and the fastest of each is kept; last, the time --compress auto spends packing
// a screen. Prints the ratios and the core count.
//   compress_vs_zlib [SOURCE_DIR]
#include "compress.h"
#include "layouts.h"
#include "pixels.h"
#include "qtpictures.h"

#define BITLOOM_UNPACK_IMPLEMENTATION
#include "bitloom/unpack.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

namespace {

// One test picture: the label printed in the size table, and its packed pixels, which both the
// size loop and the packing timer in main read.
struct Screen
{
    std::string name;
    std::vector<unsigned char> ml; // 1024 bytes
};

// Reduces the picture to one bit a pixel under the given dither, then packs that plane eight
// pixels to a byte, so a 128 x 64 picture gives 8192 / 8 = 1024 bytes.
std::vector<unsigned char> mlBytes(const QImage& picture, Dither dither)
{
    OneBitRules rules;
    rules.dither = dither;
    return pack_plane(one_bit_plane(picture, rules), Layout::Ml);
}

QImage titleScreen(const QImage& art, const char* title, int scale)
{
    QImage screen(128, 64, QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter p(&screen);
    p.setPen(Qt::black);
    // With a one-pixel pen the outline covers one pixel more than the width and height given:
    // columns 1 to 126 and rows 1 to 62, which leaves a one-pixel white margin on all four sides.
    p.drawRect(1, 1, 125, 61);
    // Centred on row 32: art 16 pixels high at scale 2 is drawn 32 high from row 16.
    p.drawImage(
        QRect(4, 64 / 2 - art.height() * scale / 2, art.width() * scale, art.height() * scale),
        art);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    font.setBold(true);
    // Smoothed glyphs would have grey edges, and the cut to one bit would then decide their shape.
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    // The text gets what the art leaves free: art 32 wide at scale 2 ends at column 68, so the
    // text box is 56 wide and ends at column 124.
    p.drawText(QRect(4 + art.width() * scale, 8, 120 - art.width() * scale, 48),
               Qt::AlignCenter | Qt::TextWordWrap, QString::fromLatin1(title));
    return screen;
}

// Builds at most 16 screens: four titles, and four photos under each of three rules. A picture
// that does not load is skipped, so the count depends on the source directory, and main has to
// handle an empty list.
std::vector<Screen> screens(const QString& source)
{
    std::vector<Screen> out;
    const struct
    {
        const char* file;
        const char* title;
        int scale;
    } titles[] = {{"images/image.png", "PRESS EXE", 2},
                  {"images/set.png", "BITLOOM QUEST", 2},
                  {"images/map.png", "LEVEL 1", 1},
                  {"images/tiles1.png", "GAME OVER", 2}};
    for (const auto& t : titles) {
        const QImage art(source + QLatin1Char('/') + QLatin1String(t.file));
        if (art.isNull())
            continue;
        out.push_back({std::string("title ") + t.file,
                       mlBytes(titleScreen(art, t.title, t.scale), Dither::None)});
    }
    const char* photos[] = {"docs/dither-original.png", "docs/screenshot.png",
                            "docs/image-page.png", "docs/preview-image.png"};
    const struct
    {
        const char* name;
        Dither dither;
    } rules[] = {
        {"threshold", Dither::None}, {"bayer4", Dither::Bayer4}, {"bayer8", Dither::Bayer8}};
    for (const auto& rule : rules)
        for (const char* file : photos) {
            const QImage photo(source + QLatin1Char('/') + QLatin1String(file));
            if (photo.isNull())
                continue;
            // Stretched to exactly the screen's size, since the timing buffers hold 1024 bytes.
            // The shrinking comes before mlBytes because scaling a dithered picture would blur its
            // dots into greys.
            const QImage small =
                photo.convertToFormat(QImage::Format_RGB32)
                    .scaled(128, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            out.push_back({std::string(rule.name) + " " + file, mlBytes(small, rule.dither)});
        }
    return out;
}

// Compresses in one call. A windowBits of -15 gives the bare deflate stream; 15 wraps the same
// data in zlib's two-byte header and four-byte checksum.
std::vector<unsigned char> deflated(const std::vector<unsigned char>& data, int windowBits)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so the single Z_FINISH call has room to end the
    // stream; total_out then trims the vector to what was written.
    std::vector<unsigned char> out(deflateBound(&z, data.size()));
    z.next_in = const_cast<unsigned char*>(data.data());
    z.avail_in = unsigned(data.size());
    z.next_out = out.data();
    z.avail_out = unsigned(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, which picks its platform plugin when constructed. The
    // offscreen default lets fonts be drawn without a display, and a platform already set is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QString source = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const std::vector<Screen> all = screens(source);
    if (all.empty()) {
        std::fprintf(stderr, "compress_vs_zlib: no pictures under %s\n", qPrintable(source));
        return 1;
    }

    // Filled in the same screen order and kept, so that the timed loops only unpack.
    std::vector<std::vector<unsigned char>> lzss, zlibStreams;
    std::printf("%-36s %5s %5s %5s %5s %6s %6s\n", "screen (1024 bytes)", "lzss", "rle", "defl",
                "zlib", "l/defl", "l/zlib");
    double worst = 0;
    bool sameBytes = true;
    for (const Screen& s : all) {
        const auto l = packLzss(s.ml.data(), s.ml.size());
        const auto r = packRle(s.ml.data(), s.ml.size());
        const auto raw = deflated(s.ml, -15);
        const auto z = deflated(s.ml, 15);
        std::vector<unsigned char> back(s.ml.size());
        // Once one screen fails, the && skips the remaining round trips and the flag stays false
        // until the exit status is chosen.
        sameBytes = sameBytes &&
                    bitloom_unpack(l.data(), back.data(), back.size()) == back.size() &&
                    back == s.ml;
        // Measured against the raw stream, so zlib's wrapper does not flatter LZSS: 500 bytes
        // against 400 is 1.25.
        const double ratio = double(l.size()) / double(raw.size());
        worst = std::max(worst, ratio);
        std::printf("%-36s %5zu %5zu %5zu %5zu %6.2f %6.2f\n", s.name.c_str(), l.size(), r.size(),
                    raw.size(), z.size(), ratio, double(l.size()) / double(z.size()));
        lzss.push_back(l);
        zlibStreams.push_back(z);
    }
    std::printf("largest LZSS / raw deflate -9: %.2fx (wanted at most 1.25x)\n", worst);

    const int rounds = 15, repeats = 2000;
    std::vector<unsigned char> out(1024);
    double bestUnpack = 1e9, bestInflate = 1e9;
    z_stream z{};
    // Expects the zlib wrapper, which is why the streams kept above are those made with windowBits
    // 15.
    inflateInit(&z);
    // Gathers results from the timed loops and is printed at the end, so the compiler cannot drop
    // the work as unused.
    unsigned long check = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < repeats; ++k)
            for (const auto& l : lzss)
                check += bitloom_unpack(l.data(), out.data(), out.size()) + out[k & 1023];
        bestUnpack = std::min(bestUnpack, seconds(start));
        start = std::chrono::steady_clock::now();
        for (int k = 0; k < repeats; ++k)
            for (const auto& s : zlibStreams) {
                // Reset keeps the allocated state, so no round pays for setting it up. The
                // pointers and counts must be set again for each screen because inflate advances
                // them.
                inflateReset(&z);
                z.next_in = const_cast<unsigned char*>(s.data());
                z.avail_in = unsigned(s.size());
                z.next_out = out.data();
                z.avail_out = unsigned(out.size());
                // The output room fits a whole screen, so one Z_FINISH call can reach the end of
                // the stream. The time includes inflate's check of the Adler-32 checksum.
                check += inflate(&z, Z_FINISH) == Z_STREAM_END ? 1024 : 0;
                // The mask keeps the index inside the 1024-byte buffer: k = 1999 reads byte 975.
                check += out[k & 1023];
            }
        bestInflate = std::min(bestInflate, seconds(start));
    }
    inflateEnd(&z);
    // What --compress auto adds to a conversion: both encoders on every screen.
    double bestPack = 1e9;
    for (int round = 0; round < 20; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (const Screen& s : all)
            check += pack(Compression::Auto, s.ml.data(), s.ml.size())->bytes.size();
        bestPack = std::min(bestPack, seconds(start));
    }
    // bestPack covers all screens: 320 us over 16 screens is 20 us each, and 50 of them take 1.00
    // ms.
    std::printf("auto packing %.1f us a screen (%.2f ms for 50 screens)\n",
                bestPack / double(all.size()) * 1e6, bestPack / double(all.size()) * 50e3);
    // Screens unpacked in one round: 2000 passes over 16 screens are 32000, so a best round of
    // 0.032 s is 1000 ns a screen.
    const double per = double(repeats) * double(lzss.size());
    std::printf("unpack %.0f ns a screen, inflate %.0f ns: inflate / unpack %.2fx (wanted at "
                "least 1x)\n",
                bestUnpack / per * 1e9, bestInflate / per * 1e9, bestInflate / bestUnpack);
    std::printf("%u cores, zlib %s, %d rounds of %d passes, fastest kept (check %lu)\n",
                std::thread::hardware_concurrency(), zlibVersion(), rounds, repeats, check);
    // Tested last so that the figures are printed even on a mismatch. Only this check decides the
    // status here; the wanted ratios are just printed.
    if (!sameBytes) {
        std::fprintf(stderr, "compress_vs_zlib: a screen did not unpack to its bytes\n");
        return 1;
    }
    return 0;
}
