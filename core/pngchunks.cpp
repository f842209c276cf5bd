/*
 * Checks the PNG signature and verifies or rewrites chunk checksums in memory, relying on
 * for_each_chunk having bounds-checked each chunk, since the chunk functions test no lengths
 * themselves.
 */
#include "pngchunks.h"

#include <libdeflate.h>

#include <cstring>

bool has_png_signature(const unsigned char* data, std::size_t size)
{
    static const unsigned char signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    return data != nullptr && size >= 8 && std::memcmp(data, signature, 8) == 0;
}

std::uint32_t png_crc(const unsigned char* data, std::size_t size)
{
    return std::uint32_t(libdeflate_crc32(0, data, size));
}

bool png_chunk_intact(const PngChunk& chunk)
{
    // The four type bytes sit just before the body and are summed with it; the length field is
    // not.
    return png_crc(chunk.body - 4, std::size_t(chunk.length) + 4) ==
           png_be32(chunk.body + chunk.length);
}

void retype_png_chunk(unsigned char* data, const PngChunk& chunk, const char (&type)[5])
{
    unsigned char* typed = data + chunk.at + 4;
    std::memcpy(typed, type, 4);
    // Summed after the copy, so that the checksum covers the new type.
    const std::uint32_t crc = png_crc(typed, std::size_t(chunk.length) + 4);
    unsigned char* sum = typed + 4 + chunk.length;
    for (int i = 0; i < 4; ++i)
        sum[i] = (unsigned char)(crc >> (24 - 8 * i));
}
