/*
 * Writes C initialisers of bytes to a sink piece by piece, through one reused buffer. Both public
 * functions refuse empty data before the sink sees anything, send the opening text themselves and
 * leave the values and the closing text to writeValuePieces. A false from the sink ends the work
 * at once.
 */
#include "textcore.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace textcore;

const Digits Digits::table;

namespace {

// The values of the initialiser and then tail, handed to write in pieces of about 64 KiB.
bool writeValuePieces(const unsigned char* data, int size, bool spaces, bool wrap, const char* tail,
                      std::size_t tail_size, const TextSink& write)
{
    // Values a piece: at most five characters each, so a piece stays near 64 KiB.
    constexpr int block = 12 * 1024;
    const std::size_t room = std::size_t(initializerBound(block) + slack) + tail_size;
    const std::unique_ptr<char, decltype(&std::free)> buffer(static_cast<char*>(std::malloc(room)),
                                                             &std::free);
    if (buffer == nullptr)
        return false;
    const DecimalBytes values{data};
    // Starts at 2 for the "{ " already sent, and is carried from piece to piece so that lines
    // break where a single run would break them.
    int line = 2;
    for (int from = 0; from < size; from += block) {
        const int to = int(std::min<std::int64_t>(std::int64_t(from) + block, size));
        char* out = writeValueRange(buffer.get(), values, from, to, size, spaces, wrap, &line);
        // 12289 values make one piece of 12288, each with its comma, then one of the last value,
        // without a comma, and the tail.
        if (to == size)
            out = put(out, tail, tail_size);
        if (!write(buffer.get(), std::size_t(out - buffer.get())))
            return false;
    }
    return true;
}

} // namespace

bool write_byte_declaration(const unsigned char* data, int size, bool spaces, bool wrap,
                            const char* name, std::size_t name_size, const TextSink& write)
{
    if (data == nullptr || size < 1)
        return false;
    char bounds[32];
    // At most 17 characters, with a ten-digit size, so bounds holds it whole.
    const int bounds_size = std::snprintf(bounds, sizeof bounds, "[%d] = { ", size);
    if (!write(byte_array_type, sizeof byte_array_type - 1) || !write(name, name_size) ||
        !write(bounds, std::size_t(bounds_size)))
        return false;
    return writeValuePieces(data, size, spaces, wrap, " };\n", 4, write);
}

bool write_initializer(const unsigned char* data, int size, bool spaces, bool wrap,
                       const TextSink& write)
{
    if (data == nullptr || size < 1)
        return false;
    return write("{ ", 2) && writeValuePieces(data, size, spaces, wrap, " }", 2, write);
}
