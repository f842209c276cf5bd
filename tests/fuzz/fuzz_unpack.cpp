// libFuzzer target for the unpack header, the one decoder of packed assets. The first byte
// picks the road:
//   0 mod 3  a stream into plain memory of exactly the size the next two bytes give
//   1 mod 3  a stream into a 128 x 64 VRAM, at the rectangle the next four bytes give
//   2 mod 3  the rest as an asset's bytes, packed both ways and unpacked again
// A damaged stream must give 0 and never write outside its room nor read past its bytes
// (the sanitizers see both: every buffer is exactly as long as it is said to be); a stream
// that unpacks must unpack the same without its size bound, and what is packed must come
// back byte for byte. A broken rule prints what broke and aborts, so libFuzzer keeps the input.
#include "compress.h"

#define BITLOOM_UNPACK_IMPLEMENTATION
#include "bitloom/unpack.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

// The stream in a buffer of its own length, so that a read past it is caught.
std::unique_ptr<unsigned char[]> exactCopy(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<unsigned char[]> copy(new unsigned char[std::max<std::size_t>(size, 1)]);
    std::copy(data, data + size, copy.get());
    return copy;
}

void plain(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    const std::size_t room = std::size_t(data[0]) | std::size_t(data[1]) << 8;
    data += 2;
    size -= 2;
    const auto stream = exactCopy(data, size);
    std::unique_ptr<unsigned char[]> out(new unsigned char[std::max<std::size_t>(room, 1)]);
    const std::size_t n = bitloom_unpack_bounded(stream.get(), size, out.get(), room);
    if (n > room)
        broken("more bytes than the room");
    if (n == 0)
        return;
    std::vector<unsigned char> first(out.get(), out.get() + n);
    // Whole, the stream bounds its own reading.
    if (bitloom_unpack(stream.get(), out.get(), room) != n ||
        !std::equal(first.begin(), first.end(), out.get()))
        broken("unpacked otherwise without the size bound");
}

void vram(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return;
    const int x = data[0] % 136, y = data[1] % 72, width = data[2] % 136, height = data[3] % 72;
    data += 4;
    size -= 4;
    const auto stream = exactCopy(data, size);
    std::vector<unsigned char> screen(1024, 0x5A);
    const std::size_t n =
        bitloom_unpack_vram_bounded(stream.get(), size, screen.data(), x, y, width, height);
    const bool fits = x % 8 == 0 && width > 0 && height > 0 && x + width <= 128 && y + height <= 64;
    const int rowBytes = (width + 7) / 8;
    if (n != 0 && (!fits || n != std::size_t(rowBytes * height)))
        broken("unpacked into a rectangle that does not fit");
    for (int row = 0; row < 64; ++row)
        for (int col = 0; col < 16; ++col) {
            const bool inside =
                fits && row >= y && row < y + height && col >= x / 8 && col < x / 8 + rowBytes;
            if (!inside && screen[std::size_t(row * 16 + col)] != 0x5A)
                broken("wrote outside the rectangle");
        }
}

void roundTrip(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    for (Compression method : {Compression::Rle, Compression::Lzss, Compression::Auto}) {
        const auto packed = pack(method, data, size);
        if (!packed) {
            if (method != Compression::Auto)
                broken("a method that did not pack");
            if (std::min(packRle(data, size).size(), packLzss(data, size).size()) < size)
                broken("auto kept the raw bytes though a stream was smaller");
            continue;
        }
        if (method == Compression::Auto && packed->bytes.size() >= size)
            broken("auto kept a stream no smaller than the raw bytes");
        const auto stream = exactCopy(packed->bytes.data(), packed->bytes.size());
        std::unique_ptr<unsigned char[]> out(new unsigned char[size]);
        if (bitloom_unpack_bounded(stream.get(), packed->bytes.size(), out.get(), size) != size ||
            !std::equal(data, data + size, out.get()))
            broken("packed bytes did not come back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 1 << 13)
        return -1;
    switch (data[0] % 3) {
    case 0:
        plain(data + 1, size - 1);
        break;
    case 1:
        vram(data + 1, size - 1);
        break;
    default:
        roundTrip(data + 1, size - 1);
        break;
    }
    return 0;
}
