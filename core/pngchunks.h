#ifndef PNGCHUNKS_H
#define PNGCHUNKS_H

#include <cstddef>
#include <cstdint>

// The chunks of a PNG file held in memory, walked in order from the signature on. Every
// reader and rewriter of PNG chunks goes through for_each_chunk; checksums are CRC-32 as
// libdeflate computes them.

// One chunk: its length and type as stored, its body, and its offset in the file.
struct PngChunk
{
    std::uint32_t length;
    std::uint32_t type;
    const unsigned char* body;
    std::size_t at;
};

constexpr std::uint32_t png_chunk_type(const char (&name)[5])
{
    return std::uint32_t((unsigned char)name[0]) << 24 |
           std::uint32_t((unsigned char)name[1]) << 16 |
           std::uint32_t((unsigned char)name[2]) << 8 | std::uint32_t((unsigned char)name[3]);
}

inline std::uint32_t png_be32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

inline unsigned png_be16(const unsigned char* p)
{
    return unsigned(p[0]) << 8 | p[1];
}

// Whether the data starts with the eight bytes of the PNG signature.
bool has_png_signature(const unsigned char* data, std::size_t size);

// The CRC-32 of size bytes.
std::uint32_t png_crc(const unsigned char* data, std::size_t size);

// Whether the checksum after the chunk is that of its type and body.
bool png_chunk_intact(const PngChunk& chunk);

// Gives the chunk at data + chunk.at another type and writes its checksum anew.
void retype_png_chunk(unsigned char* data, const PngChunk& chunk, const char (&type)[5]);

enum class PngWalk
{
    Ended,   // the IEND chunk was visited
    Stopped, // the visitor returned false
    Cut,     // the data ended, or a length ran past it or past 2^31 - 1, before an IEND
};

// Calls visit(const PngChunk&) for each chunk after the signature (which is not checked)
// until the visitor returns false, IEND has been visited, or the next chunk does not fit.
template <typename Visit>
PngWalk for_each_chunk(const unsigned char* data, std::size_t size, Visit&& visit)
{
    constexpr std::uint32_t iend = png_chunk_type("IEND");
    for (std::size_t at = 8; size >= 8 && size - at >= 12;) {
        const PngChunk chunk{png_be32(data + at), png_be32(data + at + 4), data + at + 8, at};
        if (chunk.length > 0x7fffffffu || size - at - 12 < chunk.length)
            return PngWalk::Cut;
        if (!visit(chunk))
            return PngWalk::Stopped;
        if (chunk.type == iend)
            return PngWalk::Ended;
        at += 12 + std::size_t(chunk.length);
    }
    return PngWalk::Cut;
}

#endif // PNGCHUNKS_H
