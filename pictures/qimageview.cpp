#include "qimageview.h"

#include <QRgb>
#include <QVector>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

using Bytes = unsigned char;

inline unsigned rgbSum(QRgb rgb)
{
    return ((rgb >> 16) & 0xffu) + ((rgb >> 8) & 0xffu) + (rgb & 0xffu);
}

// The sum of every colour index, as QImage::pixel reports it: the table's colour, or 0
// (black) for an index outside the table.
void indexSums(const QImage& image, unsigned* sum)
{
    const QVector<QRgb> table = image.colorTable();
    for (int i = 0; i < 256; ++i)
        sum[i] = i < table.size() ? rgbSum(table[i]) : 0u;
}

// Calls perRow(y, sumAt) for every row from first to last (exclusive), where sumAt(x) is
// the sum of pixel x of that row. Scan lines are read directly for the common formats; the
// others go through QImage::pixel, so that every format gives the sums QImage::pixel gives.
// sums holds indexSums of a picture with a colour table.
template <typename PerRow>
void forEachRow(const QImage& image, const unsigned* sums, int first, int last, PerRow&& perRow)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: {
        const bool lsbFirst = image.format() == QImage::Format_MonoLSB;
        for (int y = first; y < last; ++y) {
            const Bytes* line = image.constScanLine(y);
            perRow(y, [&](int x) {
                const unsigned byte = line[x >> 3];
                return sums[lsbFirst ? (byte >> (x & 7)) & 1 : (byte >> (7 - (x & 7))) & 1];
            });
        }
        return;
    }
    case QImage::Format_Indexed8: {
        for (int y = first; y < last; ++y) {
            const Bytes* line = image.constScanLine(y);
            perRow(y, [&](int x) { return sums[line[x]]; });
        }
        return;
    }
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // QImage::pixel hands these out as stored, premultiplied ones included.
        for (int y = first; y < last; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            perRow(y, [&](int x) { return rgbSum(line[x]); });
        }
        return;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888: {
        // Red, green and blue are three bytes of each pixel, in some order.
        const int step = image.depth() / 8;
        for (int y = first; y < last; ++y) {
            const Bytes* line = image.constScanLine(y);
            perRow(y, [&](int x) {
                const Bytes* p = line + std::size_t(x) * step;
                return unsigned(p[0]) + p[1] + p[2];
            });
        }
        return;
    }
    case QImage::Format_Grayscale8:
        for (int y = first; y < last; ++y) {
            const Bytes* line = image.constScanLine(y);
            perRow(y, [&](int x) { return 3u * line[x]; });
        }
        return;
    default:
        for (int y = first; y < last; ++y)
            perRow(y, [&](int x) { return rgbSum(image.pixel(x, y)); });
        return;
    }
}

// One-bit rows are translated a byte at a time through a table of what each source byte
// becomes, then the bits beyond the right edge are cleared.
void thresholdOneBitRows(const QImage& image, const unsigned* sums, unsigned threshold, Bytes* out,
                         int stride)
{
    const bool lsbFirst = image.format() == QImage::Format_MonoLSB;
    Bytes translate[256];
    for (int source = 0; source < 256; ++source) {
        unsigned byte = 0;
        for (int b = 0; b < 8; ++b) {
            const int index = lsbFirst ? (source >> b) & 1 : (source >> (7 - b)) & 1;
            byte = (byte << 1) | (sums[index] <= threshold ? 1u : 0u);
        }
        translate[source] = Bytes(byte);
    }
    const int width = image.width();
    const Bytes lastMask = Bytes(width % 8 == 0 ? 0xff : 0xff << (8 - width % 8));
    for (int y = 0; y < image.height(); ++y) {
        const Bytes* line = image.constScanLine(y);
        Bytes* row = out + std::size_t(y) * stride;
        for (int k = 0; k < stride; ++k)
            row[k] = translate[line[k]];
        row[stride - 1] &= lastMask;
    }
}

} // namespace

QImageView::QImageView(const QImage& image) : image_(image)
{
    const QImage::Format format = image.format();
    if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
        format == QImage::Format_Indexed8)
        indexSums(image, sums_);
}

void QImageView::cells(int y, std::uint16_t* out) const
{
    const int width = image_.width();
    const bool alpha = image_.hasAlphaChannel();
    const unsigned opaque = alpha ? 0u : picture_opaque;
    forEachRow(image_, sums_, y, y + 1, [&](int, auto sumAt) {
        for (int x = 0; x < width; ++x)
            out[x] = std::uint16_t(sumAt(x) | opaque);
    });
    if (!alpha)
        return;
    // Premultiplying leaves alpha as it is, so both 32-bit forms are read as stored. Other
    // formats are converted a band of rows at a time, which keeps the copy small.
    const QImage::Format format = image_.format();
    const QRgb* line = nullptr;
    if (format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied) {
        line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
    } else {
        if (argb_.isNull() || y < bandTop_ || y >= bandTop_ + argb_.height()) {
            constexpr int bandRows = 64;
            bandTop_ = y - y % bandRows;
            argb_ = image_.copy(0, bandTop_, width, std::min(bandRows, image_.height() - bandTop_))
                        .convertToFormat(QImage::Format_ARGB32);
        }
        line = reinterpret_cast<const QRgb*>(argb_.constScanLine(y - bandTop_));
    }
    for (int x = 0; x < width; ++x)
        if (qAlpha(line[x]) >= 128)
            out[x] |= picture_opaque;
}

// Flattened, so that the reading of every format and the packing make one loop each.
__attribute__((flatten)) bool QImageView::thresholdRows(int threshold, unsigned char* out,
                                                        int stride) const
{
    const QImage& image = image_;
    if (stride <= 0 || image.height() <= 0)
        return true;
    if (threshold < 0) {
        std::memset(out, 0, std::size_t(image.height()) * std::size_t(stride));
        return true;
    }
    const unsigned limit = unsigned(threshold);
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        thresholdOneBitRows(image, sums_, limit, out, stride);
        return true;
    }
    const int width = image.width();
    if (image.format() == QImage::Format_Indexed8) {
        // The bit of every index, looked up as it is.
        Bytes dark[256];
        for (int i = 0; i < 256; ++i)
            dark[i] = Bytes(sums_[i] <= limit);
        for (int y = 0; y < image.height(); ++y) {
            const Bytes* line = image.constScanLine(y);
            pack_row(width, out + std::size_t(y) * stride,
                     [&](int x) { return unsigned(dark[line[x]]); });
        }
        return true;
    }
    forEachRow(image, sums_, 0, image.height(), [&](int y, auto sumAt) {
        pack_row(width, out + std::size_t(y) * stride,
                 [&](int x) { return unsigned(sumAt(x) <= limit); });
    });
    return true;
}
