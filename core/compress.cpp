#include "compress.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr std::uint8_t rleMethod = 1;
constexpr std::uint8_t lzssMethod = 2;
// Sizes are written in at most four 7-bit groups.
constexpr std::size_t sizeLimit = std::size_t(1) << 28;

constexpr std::size_t shortestMatch = 3;
constexpr unsigned fewestDistanceBits = 7;
constexpr unsigned mostDistanceBits = 14;
// The one-byte match: 1 to 16 bytes back (a byte, or a row of a 128-pixel screen), 2 to 9
// bytes long.
constexpr std::size_t nearestReach = 16;
constexpr std::size_t shortestNear = 2;
constexpr std::size_t longestNear = 9;
constexpr unsigned distanceChoices = mostDistanceBits - fewestDistanceBits + 1;
// Candidates tried at each position, nearest first.
constexpr unsigned chainLimit = 64;
// After a match this long, the next position takes the same match one shorter instead of
// searching, and the parse weighs only the whole match and the longest without the extra
// byte: a white screen would otherwise compare every byte against every earlier one. With
// both, and the chain above instead of 512, the bench's screens pack over 20 times faster
// in streams 1% larger.
constexpr std::size_t niceLength = 16;

void putSize(std::vector<std::uint8_t>& out, std::size_t value)
{
    while (value >= 0x80) {
        out.push_back(std::uint8_t(value | 0x80));
        value >>= 7;
    }
    out.push_back(std::uint8_t(value));
}

std::vector<std::uint8_t> framed(std::uint8_t method, std::size_t size,
                                 const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> out;
    out.reserve(data.size() + 9);
    out.push_back(method);
    putSize(out, size);
    putSize(out, data.size());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The longest repeat of each position within each window of 2^bits bytes, with the nearest
// distance that gives it.
struct Matches
{
    std::size_t size = 0;
    std::vector<std::uint16_t> length; // [choice * size + position], 0 where none
    std::vector<std::uint16_t> distance;
};

std::size_t longestLength(unsigned distanceBits)
{
    return shortestMatch + ((std::size_t(1) << (15 - distanceBits)) - 1) + 255;
}

Matches findMatches(const std::uint8_t* data, std::size_t size, unsigned choices)
{
    Matches m;
    m.size = size;
    m.length.assign(std::size_t(choices) * size, 0);
    m.distance.assign(std::size_t(choices) * size, 0);
    const std::size_t cap = longestLength(fewestDistanceBits);
    const std::size_t farthest = std::size_t(1) << (fewestDistanceBits + choices - 1);
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    // A table of heads about twice the data, so that a sprite does not clear 512 KiB.
    unsigned hashBits = 10;
    while (hashBits < 16 && (std::size_t(1) << hashBits) < 2 * size)
        ++hashBits;
    std::vector<std::size_t> head(std::size_t(1) << hashBits, none);
    std::vector<std::size_t> previous(size, none);
    auto hash = [data, hashBits](std::size_t i) {
        const std::uint32_t v = std::uint32_t(data[i]) | std::uint32_t(data[i + 1]) << 8 |
                                std::uint32_t(data[i + 2]) << 16;
        return (v * 2654435761u) >> (32 - hashBits);
    };
    std::array<std::size_t, distanceChoices> length{};
    std::array<std::size_t, distanceChoices> distance{};
    for (std::size_t i = 0; i + shortestMatch <= size; ++i) {
        const std::uint32_t h = hash(i);
        std::array<std::size_t, distanceChoices> bestLength{};
        std::array<std::size_t, distanceChoices> bestDistance{};
        const std::size_t room = std::min(cap, size - i);
        const bool inherit = length[0] > niceLength;
        if (inherit)
            for (unsigned c = 0; c < choices; ++c) {
                bestLength[c] = std::min(length[c] - 1, room);
                bestDistance[c] = distance[c];
            }
        unsigned tried = 0;
        // Candidates come nearest first: one counts only where it is longer than all before.
        std::size_t longestYet = shortestMatch - 1;
        for (std::size_t j = inherit ? none : head[h];
             j != none && i - j <= farthest && tried < chainLimit; j = previous[j], ++tried) {
            if (data[j + longestYet] != data[i + longestYet])
                continue;
            std::size_t n = 0;
            while (n < room && data[j + n] == data[i + n])
                ++n;
            if (n <= longestYet)
                continue;
            longestYet = n;
            const std::size_t d = i - j;
            unsigned choice = 0;
            while ((std::size_t(1) << (fewestDistanceBits + choice)) < d)
                ++choice;
            if (n > bestLength[choice]) {
                bestLength[choice] = n;
                bestDistance[choice] = d;
            }
            if (n == room)
                break;
        }
        previous[i] = head[h];
        head[h] = i;
        // A wider window sees every nearer repeat too.
        std::size_t longest = 0, at = 0;
        for (unsigned c = 0; c < choices; ++c) {
            if (bestLength[c] > longest) {
                longest = bestLength[c];
                at = bestDistance[c];
            }
            length[c] = longest;
            distance[c] = at;
            const std::size_t capped = std::min(longest, longestLength(fewestDistanceBits + c));
            m.length[c * size + i] = std::uint16_t(capped);
            m.distance[c * size + i] = std::uint16_t(at);
        }
    }
    return m;
}

// The longest repeat of each position 1 to 16 bytes back, up to 9 bytes, with its distance.
void findNearMatches(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* length,
                     std::vector<std::uint8_t>* distance)
{
    length->assign(size, 0);
    distance->assign(size, 0);
    for (std::size_t i = 1; i < size; ++i) {
        const std::size_t room = std::min(longestNear, size - i);
        for (std::size_t d = 1; d <= std::min(nearestReach, i); ++d) {
            const std::size_t yet = (*length)[i];
            if (data[i - d + yet] != data[i + yet])
                continue;
            std::size_t n = 0;
            while (n < room && data[i - d + n] == data[i + n])
                ++n;
            if (n > (*length)[i]) {
                (*length)[i] = std::uint8_t(n);
                (*distance)[i] = std::uint8_t(d);
                if (n == room)
                    break;
            }
        }
    }
}

// The parse of least size for one window, from the end back: a byte costs 9 bits, a near
// match 9, a match 17, or 25 with its extra length byte.
std::vector<std::uint8_t> lzssData(const std::uint8_t* data, const Matches& m,
                                   const std::vector<std::uint8_t>& nearLength,
                                   const std::vector<std::uint8_t>& nearDistance, unsigned choice)
{
    const std::size_t size = m.size;
    const unsigned distanceBits = fewestDistanceBits + choice;
    const std::size_t longValue = (std::size_t(1) << (15 - distanceBits)) - 1;
    const std::uint16_t* lengths = m.length.data() + std::size_t(choice) * size;
    const std::uint16_t* distances = m.distance.data() + std::size_t(choice) * size;
    std::vector<std::size_t> cost(size + 1, 0);
    std::vector<std::uint16_t> step(size, 0); // 0: one byte as it is
    std::vector<std::uint8_t> near(size, 0);
    for (std::size_t i = size; i-- > 0;) {
        std::size_t best = 9 + cost[i + 1];
        std::uint16_t taken = 0;
        bool takenNear = false;
        for (std::size_t n = shortestNear; n <= nearLength[i]; ++n)
            if (9 + cost[i + n] <= best) {
                best = 9 + cost[i + n];
                taken = std::uint16_t(n);
                takenNear = true;
            }
        const auto consider = [&](std::size_t n) {
            const std::size_t c = (n - shortestMatch >= longValue ? 25 : 17) + cost[i + n];
            if (c < best) {
                best = c;
                taken = std::uint16_t(n);
                takenNear = false;
            }
        };
        // Every length of a match up to niceLength; of a longer one only the whole and the
        // longest without the extra byte. A far match no longer than a near one costs more.
        const std::size_t longest = lengths[i];
        if (longest <= niceLength) {
            for (std::size_t n = std::max<std::size_t>(shortestMatch, nearLength[i] + 1);
                 n <= longest; ++n)
                consider(n);
        } else {
            consider(std::max(niceLength, std::min(longest, shortestMatch + longValue - 1)));
            consider(longest);
        }
        cost[i] = best;
        step[i] = taken;
        near[i] = takenNear;
    }

    std::vector<std::uint8_t> out;
    out.reserve(cost[0] / 8 + 2);
    std::size_t flagAt = 0;
    unsigned items = 8;
    for (std::size_t i = 0; i < size;) {
        if (items == 8) {
            flagAt = out.size();
            out.push_back(0);
            items = 0;
        }
        const std::size_t n = step[i];
        if (n == 0) {
            out.push_back(data[i]);
            ++i;
        } else if (near[i]) {
            out[flagAt] |= std::uint8_t(1u << items);
            out.push_back(std::uint8_t((n - shortestNear) << 4 | (nearDistance[i] - 1u)));
            i += n;
        } else {
            out[flagAt] |= std::uint8_t(1u << items);
            const std::size_t value = n - shortestMatch;
            const std::size_t word =
                (std::min(value, longValue) << distanceBits) | (std::size_t(distances[i]) - 1);
            out.push_back(std::uint8_t(0x80 | word >> 8));
            out.push_back(std::uint8_t(word));
            if (value >= longValue)
                out.push_back(std::uint8_t(value - longValue));
            i += n;
        }
        ++items;
    }
    return out;
}

} // namespace

std::optional<Compression> compressionNamed(std::string_view name)
{
    if (name == "rle")
        return Compression::Rle;
    if (name == "lzss")
        return Compression::Lzss;
    if (name == "auto")
        return Compression::Auto;
    return std::nullopt;
}

const char* compressionName(Compression compression)
{
    switch (compression) {
    case Compression::Rle:
        return "rle";
    case Compression::Lzss:
        return "lzss";
    case Compression::Auto:
        break;
    }
    return "auto";
}

std::vector<std::uint8_t> packRle(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> out;
    out.reserve(size + size / 128 + 1);
    std::size_t literalsFrom = 0;
    auto flushLiterals = [&](std::size_t to) {
        while (literalsFrom < to) {
            const std::size_t n = std::min<std::size_t>(128, to - literalsFrom);
            out.push_back(std::uint8_t(n - 1));
            out.insert(out.end(), data + literalsFrom, data + literalsFrom + n);
            literalsFrom += n;
        }
    };
    for (std::size_t i = 0; i < size;) {
        std::size_t run = 1;
        while (i + run < size && run < 130 && data[i + run] == data[i])
            ++run;
        if (run < 3) {
            i += run;
            continue;
        }
        flushLiterals(i);
        out.push_back(std::uint8_t(run + 125));
        out.push_back(data[i]);
        i += run;
        literalsFrom = i;
    }
    flushLiterals(size);
    return framed(rleMethod, size, out);
}

std::vector<std::uint8_t> packLzss(const std::uint8_t* data, std::size_t size)
{
    // Windows wider than twice the data find nothing more.
    unsigned choices = 1;
    while (choices < distanceChoices &&
           (std::size_t(1) << (fewestDistanceBits + choices - 1)) < size)
        ++choices;
    const Matches m = findMatches(data, size, choices);
    std::vector<std::uint8_t> nearLength, nearDistance;
    findNearMatches(data, size, &nearLength, &nearDistance);
    std::vector<std::uint8_t> best;
    unsigned bestChoice = 0;
    for (unsigned c = 0; c < choices; ++c) {
        // A wider window that finds no longer match anywhere only shortens the lengths.
        if (c > 0 && std::equal(m.length.begin() + std::ptrdiff_t(c * size),
                                m.length.begin() + std::ptrdiff_t((c + 1) * size),
                                m.length.begin() + std::ptrdiff_t((c - 1) * size)))
            continue;
        std::vector<std::uint8_t> d = lzssData(data, m, nearLength, nearDistance, c);
        if (c == 0 || d.size() < best.size()) {
            best = std::move(d);
            bestChoice = c;
        }
    }
    return framed(std::uint8_t(lzssMethod | bestChoice << 4), size, best);
}

std::optional<Packed> pack(Compression compression, const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size >= sizeLimit)
        return std::nullopt;
    if (compression == Compression::Rle)
        return Packed{Compression::Rle, packRle(data, size)};
    if (compression == Compression::Lzss)
        return Packed{Compression::Lzss, packLzss(data, size)};
    Packed rle{Compression::Rle, packRle(data, size)};
    Packed lzss{Compression::Lzss, packLzss(data, size)};
    Packed& smaller = lzss.bytes.size() < rle.bytes.size() ? lzss : rle;
    if (smaller.bytes.size() >= size)
        return std::nullopt;
    return std::move(smaller);
}
