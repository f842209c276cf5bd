#ifndef BITSTREAMS_H
#define BITSTREAMS_H

// Bit copying between rows of whole bytes and continuous bit streams, MSB first; shared by
// the encoders and the layouts. Internal to the encoding library.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bitstreams {

using Bytes = unsigned char;

// Every byte with its bits in the opposite order, made when the program is compiled.
struct ReversedBytes
{
    Bytes of[256] = {};
    constexpr ReversedBytes()
    {
        for (int v = 0; v < 256; ++v) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                r |= ((v >> b) & 1) << (7 - b);
            of[v] = Bytes(r);
        }
    }
};
inline constexpr ReversedBytes reversed_bytes{};

// Bytes that nbits bits fill, without the overflow of (nbits + 7) / 8 near INT_MAX.
inline int bytesFor(int nbits)
{
    return (nbits >> 3) + ((nbits & 7) != 0 ? 1 : 0);
}

// memcpy for the few bytes of an element row or an element, where a call costs more
// than the copy.
inline void copySmall(Bytes* dst, const Bytes* src, std::size_t n)
{
    for (; n >= 8; n -= 8, dst += 8, src += 8)
        std::memcpy(dst, src, 8);
    if (n >= 4) {
        std::memcpy(dst, src, 4);
        n -= 4, dst += 4, src += 4;
    }
    switch (n) {
    case 3:
        dst[2] = src[2];
        [[fallthrough]];
    case 2:
        dst[1] = src[1];
        [[fallthrough]];
    case 1:
        dst[0] = src[0];
        break;
    default:
        break;
    }
}

// Copies nbits bits starting at bit position `from` of src (srcBytes long) into dst, left
// aligned: (nbits + 7) / 8 bytes, the bits after the last one 0.
inline void extractBits(const Bytes* src, std::size_t srcBytes, std::uint64_t from, int nbits,
                        Bytes* dst)
{
    const std::size_t first = std::size_t(from >> 3);
    const int shift = int(from & 7);
    const int count = bytesFor(nbits);
    if (shift == 0) {
        copySmall(dst, src + first, std::size_t(count));
    } else {
        for (int k = 0; k < count; ++k) {
            const std::size_t at = first + std::size_t(k);
            const unsigned high = unsigned(src[at]) << shift;
            const unsigned low = at + 1 < srcBytes ? unsigned(src[at + 1]) >> (8 - shift) : 0u;
            dst[k] = Bytes(high | low);
        }
    }
    if (nbits % 8 != 0)
        dst[count - 1] &= Bytes(0xff << (8 - nbits % 8));
}

// ORs the nbits left-aligned bits of src (whose bits after the last one are 0) into the
// zeroed stream dst (dstBytes long) at bit position `at`.
inline void appendBits(Bytes* dst, std::size_t dstBytes, std::uint64_t at, const Bytes* src,
                       int nbits)
{
    const std::size_t first = std::size_t(at >> 3);
    const int shift = int(at & 7);
    const int count = bytesFor(nbits);
    if (shift == 0) {
        for (int k = 0; k < count; ++k)
            dst[first + std::size_t(k)] |= src[k];
        return;
    }
    for (int k = 0; k < count; ++k) {
        const std::size_t pos = first + std::size_t(k);
        dst[pos] |= Bytes(src[k] >> shift);
        if (pos + 1 < dstBytes)
            dst[pos + 1] |= Bytes(src[k] << (8 - shift));
    }
}

// Repacks ML rows (rows x rowBytes, width bits used in each) as one continuous stream.
inline void packVariant(const Bytes* ml, int width, int rows, int rowBytes, Bytes* variant,
                        std::size_t variantBytes)
{
    std::uint64_t at = 0;
    for (int y = 0; y < rows; ++y) {
        appendBits(variant, variantBytes, at, ml + std::size_t(y) * rowBytes, width);
        at += std::uint64_t(width);
    }
}

} // namespace bitstreams

#endif // BITSTREAMS_H
