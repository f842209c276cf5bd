/*
 * Reduces a picture to one bit per pixel, cuts it to the screen size and shows it either as
 * half-block text, when no output is named, or as an enlarged PNG. Both forms are first built as
 * bytes in memory and then go through the same write at the end. Failures, and the note about a
 * cut picture, are collected as lines for the caller to print.
 */
#include "Preview.h"

#include "qtdeclarations.h"
#include "qtoutput.h"
#include "read.h"
#include "output.h"
#include "qtpictures.h"
#include "read.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>

Preview::Preview(const CommandLine::Request& request) : request(request) {}

QByteArray Preview::halfBlocks(const BitPlane& plane)
{
    // The three blocks in UTF-8, by (top, bottom).
    static const char* const cells[] = {" ", "\xe2\x96\x84", "\xe2\x96\x80", "\xe2\x96\x88"};
    QByteArray text;
    // Room for the worst case, three bytes a cell and a line feed, with the line count rounded up
    // for an odd height: 128 x 64 reserves 32 * 385 = 12320 bytes.
    text.reserve(((plane.height + 1) / 2) * (plane.width * 3 + 1));
    for (int y = 0; y < plane.height; y += 2) {
        for (int x = 0; x < plane.width; ++x) {
            const bool top = plane.bit(x, y);
            // The height test comes first so that no row below an odd last one is read.
            const bool bottom = y + 1 < plane.height && plane.bit(x, y + 1);
            // The top pixel counts 2 and the bottom one 1, so a set top over a clear bottom picks
            // entry 2, the upper half block.
            text += cells[(top ? 2 : 0) + (bottom ? 1 : 0)];
        }
        text += '\n';
    }
    return text;
}

int Preview::run()
{
    const QString& path = request.picture;
    if (!is_standard_output(request.output) && overwritten_input({request.output}, {path}) == 0) {
        lines << QStringLiteral("bitloom-convert: %1: is also an input; not overwritten")
                     .arg(request.output);
        return CommandLine::conversionFailed;
    }
    QString problem;
    const QImage picture = read_picture(path, &problem);
    if (picture.isNull()) {
        lines << QStringLiteral("bitloom-convert: %1: %2").arg(display_name(path), problem);
        return CommandLine::conversionFailed;
    }
    const Converter::Settings& settings = request.settings;
    OneBitRules rules;
    rules.threshold = settings.threshold;
    rules.invert = settings.invert;
    rules.dither = settings.dither;
    // The mask setting only steers this rule here; no mask plane is made or drawn.
    rules.transparentClear = settings.mask;

    // The rules see the whole picture, so that dithering is the same as in the arrays.
    BitPlane plane = one_bit_plane(picture, rules);
    if (plane.width > screenWidth || plane.height > screenHeight) {
        lines << QStringLiteral("bitloom-convert: note: %1 is %2 x %3 pixels; shown cut to "
                                "the screen's %4 x %5")
                     .arg(display_name(path))
                     .arg(plane.width)
                     .arg(plane.height)
                     .arg(screenWidth)
                     .arg(screenHeight);
        // Each side is cut on its own: 200 x 40 becomes 128 x 40.
        BitPlane cut(std::min(plane.width, screenWidth), std::min(plane.height, screenHeight));
        // The cut starts at column 0, so rows are copied byte for byte with no shifting.
        for (int y = 0; y < cut.height; ++y)
            std::copy(plane.row(y), plane.row(y) + cut.stride, cut.row(y));
        // The bits beyond the cut edge stay clear, as in every plane.
        if (cut.width % 8 != 0)
            for (int y = 0; y < cut.height; ++y)
                cut.row(y)[cut.stride - 1] &=
                    static_cast<unsigned char>(0xff00u >> (cut.width % 8));
        plane = cut;
    }

    QByteArray bytes;
    if (request.output.isEmpty()) {
        bytes = halfBlocks(plane);
    } else {
        // A scale below 1 counts as 1. The fast transformation repeats pixels without blending, so
        // the enlarged picture stays strictly two-coloured.
        const int scale = std::max(1, request.scale);
        const QImage shown = picture_from_planes(plane, nullptr, nullptr, MaskPolarity::And, false)
                                 .scaled(plane.width * scale, plane.height * scale,
                                         Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(shown)) {
            lines << QStringLiteral("bitloom-convert: %1: %2")
                         .arg(request.output, writer.errorString());
            return CommandLine::conversionFailed;
        }
    }
    if (write_output(bytes, request.output, &problem, request.sync) == WriteOutcome::Failed) {
        lines << QStringLiteral("bitloom-convert: %1").arg(problem);
        return CommandLine::conversionFailed;
    }
    return 0;
}
