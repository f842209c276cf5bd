#include "pixels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using Bytes = unsigned char;

constexpr int whiteSum = 765;

// Calls perRow(y, sumAt) for every row, where sumAt(x) is the sum of pixel x of that
// row, read from the view's cells one row at a time.
template <typename PerRow> void forEachRow(const PictureView& image, PerRow&& perRow)
{
    const int height = image.height();
    std::vector<std::uint16_t> row(std::size_t(image.width()));
    std::uint16_t* cells = row.data();
    for (int y = 0; y < height; ++y) {
        image.cells(y, cells);
        perRow(y, [cells](int x) { return unsigned(cells[x] & picture_sum_bits); });
    }
}

// Whether each pixel of the picture is opaque (alpha 128 or more), as a plane with 1 for
// opaque. Pictures without alpha are opaque everywhere.
BitPlane opaquePlane(const PictureView& image)
{
    BitPlane plane(image.width(), image.height());
    if (!image.hasAlpha()) {
        std::fill(plane.bits.begin(), plane.bits.end(), Bytes(0xff));
        if (plane.width % 8 != 0)
            for (int y = 0; y < plane.height; ++y)
                plane.row(y)[plane.stride - 1] = Bytes(0xff << (8 - plane.width % 8));
        return plane;
    }
    std::vector<std::uint16_t> row(std::size_t(plane.width));
    const std::uint16_t* cells = row.data();
    for (int y = 0; y < plane.height; ++y) {
        image.cells(y, row.data());
        pack_row(plane.width, plane.row(y),
                 [cells](int x) { return (cells[x] & picture_opaque) != 0 ? 1u : 0u; });
    }
    return plane;
}

void invertPlane(BitPlane& plane)
{
    const Bytes lastMask = Bytes(plane.width % 8 == 0 ? 0xff : 0xff << (8 - plane.width % 8));
    for (int y = 0; y < plane.height; ++y) {
        Bytes* row = plane.row(y);
        for (int k = 0; k < plane.stride; ++k)
            row[k] = Bytes(~row[k]);
        row[plane.stride - 1] &= lastMask;
    }
}

void clearWhereTransparent(BitPlane& plane, const BitPlane& opaque)
{
    for (std::size_t i = 0; i < plane.bits.size(); ++i)
        plane.bits[i] &= opaque.bits[i];
}

// The Bayer matrix of side n (4 or 8), row by row: built from the 2 x 2 one by
// M(2k) = [[4M, 4M + 2], [4M + 3, 4M + 1]].
std::vector<int> bayerMatrix(int n)
{
    std::vector<int> m{0, 2, 3, 1};
    for (int side = 2; side < n; side *= 2) {
        std::vector<int> next(std::size_t(4 * side * side));
        const int add[2][2] = {{0, 2}, {3, 1}};
        for (int y = 0; y < 2 * side; ++y)
            for (int x = 0; x < 2 * side; ++x)
                next[std::size_t(y * 2 * side + x)] =
                    4 * m[std::size_t((y % side) * side + x % side)] + add[y / side][x / side];
        m.swap(next);
    }
    return m;
}

// Ordered dithering: pixel (x, y) is dark when s <= threshold - 383 + level, where level =
// (2m + 1) x 765 / (2 n^2) for the matrix entry m at (x mod n, y mod n). At the default
// threshold a flat gray of s is then dark at about (765 - s) / 765 of the pixels.
__attribute__((flatten)) void orderedRows(const PictureView& image, int n, const OneBitRules& rules,
                                          const BitPlane* opaque, BitPlane& plane)
{
    const std::vector<int> m = bayerMatrix(n);
    std::vector<int> limit(m.size());
    for (std::size_t i = 0; i < m.size(); ++i)
        limit[i] = rules.threshold - default_threshold + (2 * m[i] + 1) * whiteSum / (2 * n * n);
    const int mask = n - 1;
    forEachRow(image, [&](int y, auto sumAt) {
        const int* limits = limit.data() + std::size_t((y & mask) * n);
        const Bytes* opaqueRow = opaque ? opaque->row(y) : nullptr;
        if (opaqueRow == nullptr) {
            pack_row(plane.width, plane.row(y),
                     [&](int x) { return unsigned(int(sumAt(x)) <= limits[x & mask]); });
            return;
        }
        pack_row(plane.width, plane.row(y), [&](int x) {
            const bool opaque = (opaqueRow[x >> 3] >> (7 - (x & 7))) & 1;
            const int s = opaque ? int(sumAt(x)) : whiteSum;
            return unsigned(s <= limits[x & mask]);
        });
    });
}

// Error diffusion in integer arithmetic. Each pixel's value is its sum plus the error
// carried to it, kept in 16ths and rounded to the nearest unit (halves up); the pixel is
// dark when the value is at most the threshold, and the difference between the value and
// 0 (dark) or 765 (light) goes on to the neighbours not yet visited, rows left to right.
// Error that would fall outside the picture is dropped.
__attribute__((flatten)) void diffusionRows(const PictureView& image, bool atkinson,
                                            const OneBitRules& rules, const BitPlane* opaque,
                                            BitPlane& plane)
{
    const int width = plane.width;
    const int pad = 2;
    // Errors of this row and the next two, each with two cells of margin on both sides.
    std::vector<int> rows[3];
    for (auto& row : rows)
        row.assign(std::size_t(width + 2 * pad), 0);
    std::vector<std::uint16_t> cellRow(static_cast<std::size_t>(width));
    const int threshold = rules.threshold;
    // Transparent pixels count as white; a picture without alpha has none.
    const std::uint16_t white = std::uint16_t(whiteSum);
    const bool clear = opaque != nullptr && image.hasAlpha();
    for (int y = 0; y < plane.height; ++y) {
        image.cells(y, cellRow.data());
        std::uint16_t* s = cellRow.data();
        if (clear) {
            for (int x = 0; x < width; ++x)
                s[x] =
                    (s[x] & picture_opaque) != 0 ? std::uint16_t(s[x] & picture_sum_bits) : white;
        } else {
            for (int x = 0; x < width; ++x)
                s[x] = std::uint16_t(s[x] & picture_sum_bits);
        }
        int* here = rows[0].data() + pad;
        int* below = rows[1].data() + pad;
        int* twoBelow = rows[2].data() + pad;
        if (atkinson) {
            pack_row(width, plane.row(y), [&](int x) {
                const int value = s[x] + ((here[x] + 8) >> 4);
                const bool dark = value <= threshold;
                const int e = 2 * (value - (dark ? 0 : whiteSum)); // 1/8 in 16ths
                here[x + 1] += e;
                here[x + 2] += e;
                below[x - 1] += e;
                below[x] += e;
                below[x + 1] += e;
                twoBelow[x] += e;
                return dark ? 1u : 0u;
            });
        } else {
            pack_row(width, plane.row(y), [&](int x) {
                const int value = s[x] + ((here[x] + 8) >> 4);
                const bool dark = value <= threshold;
                const int e = value - (dark ? 0 : whiteSum);
                here[x + 1] += 7 * e;
                below[x - 1] += 3 * e;
                below[x] += 5 * e;
                below[x + 1] += e;
                return dark ? 1u : 0u;
            });
        }
        // The row below becomes this row; this row, cleared, the one two below.
        std::swap(rows[0], rows[1]);
        std::swap(rows[1], rows[2]);
        std::fill(rows[2].begin(), rows[2].end(), 0);
    }
}

} // namespace

BitPlane::BitPlane(int w, int h)
    : width(w > 0 ? w : 0), height(h > 0 ? h : 0), stride((width + 7) / 8),
      bits(std::size_t(height) * std::size_t(stride), 0)
{
}

__attribute__((flatten)) void threshold_rows(const PictureView& image, int threshold,
                                             unsigned char* out, int stride)
{
    if (stride <= 0 || image.height() <= 0)
        return;
    if (threshold < 0) {
        std::memset(out, 0, std::size_t(image.height()) * std::size_t(stride));
        return;
    }
    if (image.thresholdRows(threshold, out, stride))
        return;
    const unsigned limit = unsigned(threshold);
    const int width = image.width();
    forEachRow(image, [&](int y, auto sumAt) {
        pack_row(width, out + std::size_t(y) * stride,
                 [&](int x) { return unsigned(sumAt(x) <= limit); });
    });
}

void PlaneView::cells(int y, std::uint16_t* out) const
{
    const Bytes* row = plane_.row(y);
    for (int x = 0; x < plane_.width; ++x)
        out[x] =
            std::uint16_t(picture_opaque | (((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : whiteSum));
}

bool PlaneView::thresholdRows(int threshold, unsigned char* out, int stride) const
{
    // Dark pixels have the sum 0 and light ones 765.
    const bool lightIsDark = threshold >= whiteSum;
    const bool darkIsDark = threshold >= 0;
    const std::size_t copied = std::size_t(std::min(stride, plane_.stride));
    const Bytes lastMask = Bytes(plane_.width % 8 == 0 ? 0xff : 0xff << (8 - plane_.width % 8));
    for (int y = 0; y < plane_.height; ++y) {
        Bytes* row = out + std::size_t(y) * std::size_t(stride);
        std::memset(row, 0, std::size_t(stride));
        if (lightIsDark) {
            std::memset(row, 0xff, copied);
            if (copied == std::size_t(plane_.stride) && copied > 0)
                row[copied - 1] &= lastMask;
        } else if (darkIsDark) {
            std::memcpy(row, plane_.row(y), copied);
        }
    }
    return true;
}

BitPlane one_bit_plane(const PictureView& image, const OneBitRules& rules)
{
    BitPlane plane(image.width(), image.height());
    if (plane.width <= 0 || plane.height <= 0)
        return plane;
    BitPlane opaque;
    if (rules.transparentClear)
        opaque = opaquePlane(image);
    const BitPlane* opaqueOrNull = rules.transparentClear ? &opaque : nullptr;
    switch (rules.dither) {
    case Dither::FloydSteinberg:
    case Dither::Atkinson:
        diffusionRows(image, rules.dither == Dither::Atkinson, rules, opaqueOrNull, plane);
        break;
    case Dither::Bayer4:
    case Dither::Bayer8:
        orderedRows(image, rules.dither == Dither::Bayer4 ? 4 : 8, rules, opaqueOrNull, plane);
        break;
    case Dither::None:
    default:
        threshold_rows(image, rules.threshold, plane.bits.data(), plane.stride);
        break;
    }
    if (rules.invert)
        invertPlane(plane);
    if (rules.transparentClear)
        clearWhereTransparent(plane, opaque);
    return plane;
}

BitPlane mask_plane(const PictureView& image, MaskPolarity polarity)
{
    if (image.width() <= 0 || image.height() <= 0)
        return BitPlane(image.width(), image.height());
    BitPlane plane = opaquePlane(image);
    if (polarity == MaskPolarity::And)
        invertPlane(plane);
    return plane;
}

__attribute__((flatten)) GrayPlanes gray_planes(const PictureView& image, bool invert,
                                                bool transparentClear)
{
    GrayPlanes planes;
    planes.dark = BitPlane(image.width(), image.height());
    planes.light = BitPlane(image.width(), image.height());
    if (planes.dark.width <= 0 || planes.dark.height <= 0)
        return planes;
    threshold_rows(image, default_threshold, planes.dark.bits.data(), planes.dark.stride);
    // Light plane: black (s <= 191) and light gray (384..575).
    const int width = image.width();
    forEachRow(image, [&](int y, auto sumAt) {
        pack_row(width, planes.light.row(y), [&](int x) {
            const unsigned s = sumAt(x);
            return unsigned(s <= 191u) | unsigned(s - 384u <= 191u);
        });
    });
    if (invert) {
        invertPlane(planes.dark);
        invertPlane(planes.light);
    }
    if (transparentClear) {
        const BitPlane opaque = opaquePlane(image);
        clearWhereTransparent(planes.dark, opaque);
        clearWhereTransparent(planes.light, opaque);
    }
    return planes;
}

std::uint32_t gray_colour(int shade)
{
    const std::uint32_t v = shade <= 0 ? 0u : shade >= 3 ? 255u : std::uint32_t(shade) * 85u;
    return 0xff000000u | (v << 16) | (v << 8) | v;
}

void planes_argb(const BitPlane& dark, const BitPlane* light, const BitPlane* mask,
                 MaskPolarity polarity, bool invert, std::vector<std::uint32_t>* out)
{
    const bool transparentBit = polarity == MaskPolarity::And;
    out->reserve(out->size() + std::size_t(dark.width) * std::size_t(dark.height));
    for (int y = 0; y < dark.height; ++y)
        for (int x = 0; x < dark.width; ++x) {
            if (mask != nullptr && mask->bit(x, y) == transparentBit) {
                out->push_back(0x00ffffffu);
                continue;
            }
            const bool d = dark.bit(x, y) != invert;
            if (light == nullptr)
                out->push_back(d ? 0xff000000u : 0xffffffffu);
            else
                out->push_back(gray_colour(gray_shade(light->bit(x, y) != invert, d)));
        }
}
