/*
 * Converts a one-bit plane to the bytes of a chosen layout and back. The plane already keeps its
 * rows as ml does, so ml is a plain copy and the other layouts rearrange those bytes; pages also
 * needs 8 x 8 blocks transposed. Both directions take the byte count from layout_size, which must
 * stay in step with the loops here. Masks are packed like pictures, then have their padding set
 * when the polarity asks for it.
 */
#include "layouts.h"

#include "bitstreams.h"

#include <cstdint>
#include <cstring>

namespace {

using Bytes = unsigned char;

// Transposes an 8 x 8 bit matrix held one row a byte, row 0 in the top byte and column 0
// in each byte's top bit (Hacker's Delight, transpose8).
inline std::uint64_t transpose8(std::uint64_t x)
{
    // Three rounds of exchanges across the diagonal: single bits, then 2 x 2 blocks, then 4 x 4.
    // Row 0, column 1 is bit 62 and its mirror image is bit 55, hence the first shift of 7. Doing
    // it twice restores the matrix, so packing and unpacking share it.
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    return x ^ t ^ (t << 28);
}

void packPages(const BitPlane& plane, Bytes* out)
{
    const int W = plane.width, H = plane.height;
    const int pages = (H + 7) / 8;
    for (int p = 0; p < pages; ++p) {
        Bytes* page = out + std::size_t(p) * W;
        // A last page may be short: with H = 10, page 1 has 2 rows, and bits 2 to 7 of its bytes
        // stay 0.
        const int rows = H - 8 * p < 8 ? H - 8 * p : 8;
        for (int k = 0; k < plane.stride; ++k) {
            // Row 8p + 7 in the top byte, so that after the transpose each column's byte
            // holds the page's top row in bit 0.
            std::uint64_t x = 0;
            for (int r = 0; r < rows; ++r)
                x |= std::uint64_t(plane.row(8 * p + r)[k]) << (8 * r);
            x = transpose8(x);
            // Stops at the picture's edge: with W = 10 the second block writes 2 columns, as an
            // eighth would land in the next page or past the buffer.
            const int columns = W - 8 * k < 8 ? W - 8 * k : 8;
            for (int j = 0; j < columns; ++j)
                page[8 * k + j] = Bytes(x >> (56 - 8 * j));
        }
    }
}

void unpackPages(const Bytes* data, BitPlane& plane)
{
    const int W = plane.width, H = plane.height;
    const int pages = (H + 7) / 8;
    const Bytes lastMask = Bytes(W % 8 == 0 ? 0xff : 0xff << (8 - W % 8));
    for (int p = 0; p < pages; ++p) {
        const Bytes* page = data + std::size_t(p) * W;
        const int rows = H - 8 * p < 8 ? H - 8 * p : 8;
        for (int k = 0; k < plane.stride; ++k) {
            std::uint64_t x = 0;
            const int columns = W - 8 * k < 8 ? W - 8 * k : 8;
            for (int j = 0; j < columns; ++j)
                x |= std::uint64_t(page[8 * k + j]) << (56 - 8 * j);
            x = transpose8(x);
            // Only rows inside the picture are stored, which drops the padding bits of a short
            // last page.
            for (int r = 0; r < rows; ++r)
                plane.row(8 * p + r)[k] = Bytes(x >> (8 * r));
        }
        if (W % 8 != 0)
            for (int r = 0; r < rows; ++r)
                plane.row(8 * p + r)[plane.stride - 1] &= lastMask;
    }
}

} // namespace

std::vector<unsigned char> pack_plane(const BitPlane& plane, Layout layout)
{
    const std::int64_t size = layout_size(layout, plane.width, plane.height);
    std::vector<Bytes> out(size > 0 ? std::size_t(size) : 0, 0);
    if (size <= 0)
        return out;
    const int W = plane.width, H = plane.height, stride = plane.stride;
    switch (layout) {
    case Layout::Ml:
        std::memcpy(out.data(), plane.bits.data(), out.size());
        break;
    case Layout::Variant:
        // Rows of whole bytes have no padding, so the bit stream is the same as the plane's bytes.
        if (W % 8 == 0)
            std::memcpy(out.data(), plane.bits.data(), out.size());
        else
            bitstreams::packVariant(plane.bits.data(), W, H, stride, out.data(), out.size());
        break;
    case Layout::Ml16: {
        const std::size_t rowBytes = std::size_t((W + 15) / 16) * 2;
        // Copies stride bytes and leaves the rest of the word at the 0 it was created with: W = 20
        // gives 3 bytes copied in a row of 4.
        for (int y = 0; y < H; ++y)
            std::memcpy(out.data() + std::size_t(y) * rowBytes, plane.row(y), std::size_t(stride));
        break;
    }
    case Layout::Xbm: {
        const Bytes* in = plane.bits.data();
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = bitstreams::reversed_bytes.of[in[i]];
        break;
    }
    case Layout::Pages:
        packPages(plane, out.data());
        break;
    }
    return out;
}

void fill_padding(unsigned char* data, int width, int height, Layout layout)
{
    if (width <= 0 || height <= 0)
        return;
    const int W = width, H = height, stride = (W + 7) / 8;
    switch (layout) {
    case Layout::Ml:
    case Layout::Xbm:
        // Bits are ORed in, so the pixels keep their values. For W = 10 the last byte holds 2
        // pixels, and pad is 0x3f in ml and 0xfc in xbm.
        if (W % 8 != 0) {
            // The pixels of the last byte from its top bit (ml) or from bit 0 (xbm).
            const Bytes pad =
                layout == Layout::Ml ? Bytes(0xff >> (W % 8)) : Bytes(0xff << (W % 8));
            for (int y = 0; y < H; ++y)
                data[std::size_t(y) * stride + std::size_t(stride - 1)] |= pad;
        }
        break;
    case Layout::Variant: {
        // The pixels used in the last byte, 0 meaning a full one. A 10 x 3 picture has 30 bits, so
        // rest is 6 and the last byte gets 0x03.
        const int rest = int((std::uint64_t(W) * std::uint64_t(H)) % 8);
        if (rest != 0)
            data[std::size_t(layout_size(layout, W, H)) - 1] |= Bytes(0xff >> rest);
        break;
    }
    case Layout::Ml16: {
        // A row's last word: the rest of the byte of the last pixel, then a whole byte when
        // the pixels end in the word's high byte.
        const std::size_t rowBytes = std::size_t((W + 15) / 16) * 2;
        // For W = 20 the loop starts at byte 2, which gets 0x0f, and byte 3 gets 0xff. For W = 16
        // it has nothing to do.
        for (int y = 0; y < H; ++y) {
            Bytes* row = data + std::size_t(y) * rowBytes;
            for (std::size_t k = std::size_t(W / 8); k < rowBytes; ++k)
                row[k] |= int(8 * k) < W ? Bytes(0xff >> (W % 8)) : Bytes(0xff);
        }
        break;
    }
    case Layout::Pages:
        if (H % 8 != 0) {
            // The rows of the last page below the picture, the top row being bit 0.
            Bytes* page = data + std::size_t((H + 7) / 8 - 1) * std::size_t(W);
            const Bytes pad = Bytes(0xff << (H % 8));
            for (int x = 0; x < W; ++x)
                page[x] |= pad;
        }
        break;
    }
}

std::vector<unsigned char> pack_mask(const BitPlane& mask, Layout layout, MaskPolarity polarity)
{
    std::vector<Bytes> out = pack_plane(mask, layout);
    // An empty mask has no last byte to fill. In the other polarity the bytes stay as pack_plane
    // made them.
    if (polarity == MaskPolarity::And && !out.empty())
        fill_padding(out.data(), mask.width, mask.height, layout);
    return out;
}

bool unpack_plane(const unsigned char* data, std::int64_t size, int width, int height,
                  Layout layout, BitPlane* plane)
{
    *plane = BitPlane();
    // Negative sizes are refused separately because layout_size gives -1 for them, which a size of
    // -1 would match.
    if (width < 0 || height < 0 || size != layout_size(layout, width, height))
        return false;
    BitPlane result(width, height);
    // An empty picture succeeds without data being read, and the plane still receives its width
    // and height.
    if (size == 0) {
        *plane = std::move(result);
        return true;
    }
    const int W = width, H = height, stride = result.stride;
    const Bytes lastMask = Bytes(W % 8 == 0 ? 0xff : 0xff << (8 - W % 8));
    switch (layout) {
    case Layout::Ml:
        std::memcpy(result.bits.data(), data, result.bits.size());
        break;
    case Layout::Variant:
        // Row y starts at bit y * W of the stream, usually inside a byte: for W = 10, row 2 starts
        // at bit 20. The product is 64-bit because it can exceed an int.
        for (int y = 0; y < H; ++y)
            bitstreams::extractBits(data, std::size_t(size), std::uint64_t(y) * std::uint64_t(W), W,
                                    result.row(y));
        break;
    case Layout::Ml16: {
        const std::size_t rowBytes = std::size_t((W + 15) / 16) * 2;
        for (int y = 0; y < H; ++y)
            std::memcpy(result.row(y), data + std::size_t(y) * rowBytes, std::size_t(stride));
        break;
    }
    case Layout::Xbm:
        for (std::size_t i = 0; i < result.bits.size(); ++i)
            result.bits[i] = bitstreams::reversed_bytes.of[data[i]];
        break;
    case Layout::Pages:
        unpackPages(data, result);
        break;
    }
    // Clears what the source had past the right edge; for W = 10 lastMask is 0xc0. It must follow
    // the xbm reversal, which brings the leftmost pixel to the top bit. unpackPages has already
    // done this for pages.
    if (W % 8 != 0 && layout != Layout::Pages)
        for (int y = 0; y < H; ++y)
            result.row(y)[stride - 1] &= lastMask;
    *plane = std::move(result);
    return true;
}
