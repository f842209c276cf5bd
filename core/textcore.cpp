#include "textcore.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace textcore;

const Digits Digits::table;

bool write_byte_declaration(const unsigned char* data, int size, bool spaces, bool wrap,
                            const char* name, std::size_t name_size, const TextSink& write)
{
    if (data == nullptr || size < 1)
        return false;
    char bounds[32];
    const int bounds_size = std::snprintf(bounds, sizeof bounds, "[%d] = { ", size);
    if (!write(byte_array_type, sizeof byte_array_type - 1) || !write(name, name_size) ||
        !write(bounds, std::size_t(bounds_size)))
        return false;
    // Values a piece: at most five characters each, so a piece stays near 64 KiB.
    constexpr int block = 12 * 1024;
    const std::size_t room = std::size_t(initializerBound(block) + slack + 4);
    const std::unique_ptr<char, decltype(&std::free)> buffer(static_cast<char*>(std::malloc(room)),
                                                             &std::free);
    if (buffer == nullptr)
        return false;
    const DecimalBytes values{data};
    int line = 2;
    for (int from = 0; from < size; from += block) {
        const int to = int(std::min<std::int64_t>(std::int64_t(from) + block, size));
        char* out = writeValueRange(buffer.get(), values, from, to, size, spaces, wrap, &line);
        if (to == size)
            out = put(out, " };\n", 4);
        if (!write(buffer.get(), std::size_t(out - buffer.get())))
            return false;
    }
    return true;
}
