#ifndef COMPRESS_H
#define COMPRESS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Packing of an asset's bytes for bitloom_unpack (include/bitloom/unpack.h, the one
// decoder, which describes the stream): run lengths, or LZSS with a parse of least size.

enum class Compression
{
    Rle,
    Lzss,
    Auto, // the smaller of the two, and only where it is smaller than the bytes themselves
};

// The names on the command line and in manifests: rle, lzss, auto; nothing for another.
std::optional<Compression> compressionNamed(std::string_view name);
const char* compressionName(Compression compression);

// The packed stream of size bytes at data (size at least 1) by one method.
std::vector<std::uint8_t> packRle(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> packLzss(const std::uint8_t* data, std::size_t size);

struct Packed
{
    Compression method = Compression::Rle; // Rle or Lzss, never Auto
    std::vector<std::uint8_t> bytes;
};

// The stream that compression chooses: Rle and Lzss always pack; Auto gives the smaller of
// both, and nothing where neither is smaller than size (the bytes stay as they are). Nothing
// for no bytes either.
std::optional<Packed> pack(Compression compression, const std::uint8_t* data, std::size_t size);

#endif // COMPRESS_H
