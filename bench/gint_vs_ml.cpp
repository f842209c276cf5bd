// gint's encoding of the largest picture its header holds, a 4095 x 4095 gray_alpha one,
// against the ML layout packing of the same picture: as four shades and a mask (--gray
// --mask, the same information in ML planes) and as the plain one-bit array (--layout ml).
// Each is timed from the decoded picture to the whole text, and to the bytes alone; the
// rounds alternate and the fastest of each is kept. Then the same picture as a PNG file's
// bytes on the PNG road, as a command reads it: its colours and the request's gint text
// (gint_request_images, write_gint_request_text) against its one-bit rows and the ML text,
// both texts handed on in pieces as a command writes them. Prints the ratios and the
// core count.
#include "encoding.h"
#include "gint.h"
#include "gintrequest.h"
#include "layouts.h"
#include "pixels.h"
#include "pngcolours.h"
#include "pngroad.h"
#include "qtpictures.h"
#include "textcore.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#if Q_BYTE_ORDER != Q_LITTLE_ENDIAN
#error "QImageRows reads ARGB32 rows as B, G, R, A"
#endif

namespace {

// The rows of a 32-bit QImage as they are stored (B, G, R, A on this little-endian
// machine), which the gint encoder reads without a copy.
class QImageRows final : public GintPictureView
{
  public:
    explicit QImageRows(const QImage& image) : image_(image) {}
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    const std::uint8_t* row(int y, std::uint8_t*) const override { return image_.constScanLine(y); }

  private:
    const QImage& image_;
};

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::size_t textBytes = 0;
const TextSink counted = [](const char*, std::size_t n) {
    textBytes += n;
    return true;
};

void byteText(const std::vector<unsigned char>& bytes, const char* name)
{
    write_byte_declaration(bytes.data(), int(bytes.size()), true, false, name,
                           std::char_traits<char>::length(name), counted);
}

} // namespace

int main()
{
    constexpr int side = 4095;
    QImage picture(side, side, QImage::Format_ARGB32);
    QRandomGenerator random(4095);
    static const QRgb shades[5] = {qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170),
                                   qRgb(255, 255, 255), qRgba(255, 255, 255, 0)};
    for (int y = 0; y < side; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < side; ++x)
            row[x] = shades[random.bounded(5)];
    }

    std::size_t gintText = 0, grayText = 0, mlText = 0;
    auto gint = [&](bool text) {
        GintImage image;
        GintProblem problem;
        if (!gint_encode(QImageRows(picture), std::nullopt, &image, &problem) ||
            image.profile != GintProfile::GrayAlpha) {
            std::fprintf(stderr, "gint: not encoded as gray_alpha\n");
            std::exit(1);
        }
        if (text) {
            textBytes = 0;
            const std::string name = "picture";
            write_gint_text(&image, &name, 1, nullptr, GintTextOptions(), counted);
            gintText = textBytes;
        }
    };
    auto grayMask = [&](bool text) {
        const GrayPlanes planes = gray_planes(picture, false, true);
        const BitPlane mask = mask_plane(picture);
        const auto light = pack_plane(planes.light, Layout::Ml);
        const auto dark = pack_plane(planes.dark, Layout::Ml);
        const auto packedMask = pack_mask(mask, Layout::Ml, MaskPolarity::And);
        if (text) {
            textBytes = 0;
            byteText(light, "picture_light");
            byteText(dark, "picture_dark");
            byteText(packedMask, "picture_mask");
            grayText = textBytes;
        }
    };
    auto ml = [&](bool text) {
        OwnedRecord<Image> image;
        if (encode_image(picture, &image, nullptr) != 0) {
            std::fprintf(stderr, "ml: not encoded\n");
            std::exit(1);
        }
        if (text) {
            textBytes = 0;
            write_byte_declaration(image.data, image.size, true, false, "picture", 7, counted);
            mlText = textBytes;
        }
    };

    constexpr int rounds = 5;
    double best[2][3];
    for (auto& row : best)
        std::fill(row, row + 3, 1e9);
    for (int round = 0; round < rounds; ++round)
        for (int text = 0; text < 2; ++text) {
            best[text][0] = std::min(best[text][0], seconds([&] { gint(text); }));
            best[text][1] = std::min(best[text][1], seconds([&] { grayMask(text); }));
            best[text][2] = std::min(best[text][2], seconds([&] { ml(text); }));
        }

    std::printf("gint vs ML on a %d x %d gray_alpha picture (fastest of %d alternating rounds, "
                "%u cores)\n",
                side, side, rounds, std::thread::hardware_concurrency());
    std::printf("%-28s %10s %10s %10s\n", "", "gint", "ML gray+mask", "ML one-bit");
    std::printf("%-28s %9.1fms %9.1fms %9.1fms\n", "bytes only", 1e3 * best[0][0], 1e3 * best[0][1],
                1e3 * best[0][2]);
    std::printf("%-28s %9.1fms %9.1fms %9.1fms\n", "bytes and text", 1e3 * best[1][0],
                1e3 * best[1][1], 1e3 * best[1][2]);
    std::printf("%-28s %9.1fMB %9.1fMB %9.1fMB\n", "text", gintText / 1e6, grayText / 1e6,
                mlText / 1e6);
    std::printf("ratio gint / ML gray+mask: bytes %.2fx, with text %.2fx (target at most 1.3x)\n",
                best[0][0] / best[0][1], best[1][0] / best[1][1]);
    std::printf("ratio gint / ML one-bit:   bytes %.2fx, with text %.2fx\n",
                best[0][0] / best[0][2], best[1][0] / best[1][2]);

    // From the PNG file's bytes to the text, on the PNG road.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) {
        std::fprintf(stderr, "the picture could not be written as PNG\n");
        return 1;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(png.constData());
    const std::size_t size = std::size_t(png.size());
    std::size_t roadGintText = 0, roadMlText = 0;
    auto roadGint = [&] {
        std::unique_ptr<GintPictureView> view;
        if (png_colour_view(data, size, &view) != 0) {
            std::fprintf(stderr, "road: colours not decoded\n");
            std::exit(1);
        }
        ConvertSettings settings;
        settings.target = Target::Gint;
        std::vector<GintImage> images;
        std::string problem;
        if (!gint_request_images(settings, {view.get()}, &images, &problem)) {
            std::fprintf(stderr, "road: %s\n", problem.c_str());
            std::exit(1);
        }
        textBytes = 0;
        write_gint_request_text(settings, images, "picture", counted);
        roadGintText = textBytes;
    };
    auto roadMl = [&] {
        OwnedRecord<Image> image;
        if (encode_png(data, size, &image, nullptr, nullptr) != 0) {
            std::fprintf(stderr, "road: one-bit rows not decoded\n");
            std::exit(1);
        }
        textBytes = 0;
        write_byte_declaration(image.data, image.size, true, false, "picture", 7, counted);
        roadMlText = textBytes;
    };
    double road[2] = {1e9, 1e9};
    for (int round = 0; round < rounds; ++round) {
        road[0] = std::min(road[0], seconds(roadGint));
        road[1] = std::min(road[1], seconds(roadMl));
    }
    std::printf("PNG road, %.1f MB file to text: gint %.1fms (%.1f MB), ML one-bit %.1fms "
                "(%.1f MB): %.2fx\n",
                png.size() / 1e6, 1e3 * road[0], roadGintText / 1e6, 1e3 * road[1],
                roadMlText / 1e6, road[0] / road[1]);
    return 0;
}
