#include "matching.h"

#include "allocation.h"
#include "bitstreams.h"
#include "mlbits.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using Bytes = unsigned char;

// ---- orientations ---------------------------------------------------------------------

// Mirrors every row of an ML element left-right, in place.
void mirrorColumns(Bytes* element, int w, int h)
{
    const int rowBytes = (w + 7) / 8;
    const int shift = rowBytes * 8 - w; // padding bits, which land in front after reversal
    for (int y = 0; y < h; ++y) {
        Bytes* row = element + std::size_t(y) * std::size_t(rowBytes);
        for (int a = 0, b = rowBytes - 1; a <= b; ++a, --b) {
            const Bytes left = bitstreams::reversed_bytes.of[row[a]];
            row[a] = bitstreams::reversed_bytes.of[row[b]];
            row[b] = left;
        }
        if (shift == 0)
            continue;
        for (int k = 0; k < rowBytes; ++k) {
            const unsigned next = k + 1 < rowBytes ? row[k + 1] : 0u;
            row[k] = Bytes((unsigned(row[k]) << shift) | (next >> (8 - shift)));
        }
    }
}

// Mirrors an ML element top-bottom, in place.
void mirrorRows(Bytes* element, int w, int h)
{
    const std::size_t rowBytes = std::size_t(w + 7) / 8;
    for (int a = 0, b = h - 1; a < b; ++a, --b) {
        Bytes* top = element + std::size_t(a) * rowBytes;
        Bytes* bottom = element + std::size_t(b) * rowBytes;
        for (std::size_t k = 0; k < rowBytes; ++k) {
            const Bytes t = top[k];
            top[k] = bottom[k];
            bottom[k] = t;
        }
    }
}

// The 8 bytes of an 8 x 8 ML element as a word, row 0 in the high byte, so that the numeric
// order of words is the byte order of memcmp; and back.
inline std::uint64_t wordOf(const Bytes* p)
{
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    return __builtin_bswap64(x);
}

inline void putWord(std::uint64_t x, Bytes* p)
{
    x = __builtin_bswap64(x);
    std::memcpy(p, &x, 8);
}

// An 8 x 8 element word transposed: three rounds of swapping bit blocks across the diagonal.
inline std::uint64_t transposed8(std::uint64_t x)
{
    x = (x & 0xaa55aa55aa55aa55ull) | ((x & 0x00aa00aa00aa00aaull) << 7) |
        ((x >> 7) & 0x00aa00aa00aa00aaull);
    x = (x & 0xcccc3333cccc3333ull) | ((x & 0x0000cccc0000ccccull) << 14) |
        ((x >> 14) & 0x0000cccc0000ccccull);
    return (x & 0xf0f0f0f00f0f0f0full) | ((x & 0x00000000f0f0f0f0ull) << 28) |
           ((x >> 28) & 0x00000000f0f0f0f0ull);
}

// Each row of an 8 x 8 element word mirrored left-right: the bits of every byte reversed.
inline std::uint64_t mirrored8(std::uint64_t v)
{
    v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
    v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    return ((v >> 4) & 0x0f0f0f0f0f0f0f0full) | ((v & 0x0f0f0f0f0f0f0f0full) << 4);
}

// out(x, y) = in(y, x) for an n x n ML element.
void transpose(const Bytes* in, int n, Bytes* out)
{
    if (n == 8) {
        putWord(transposed8(wordOf(in)), out);
        return;
    }
    const std::size_t rowBytes = std::size_t(n + 7) / 8;
    std::memset(out, 0, std::size_t(n) * rowBytes);
    for (int y = 0; y < n; ++y) {
        const Bytes* row = in + std::size_t(y) * rowBytes;
        const Bytes bit = Bytes(0x80u >> (y % 8));
        for (int x = 0; x < n; ++x) {
            if (row[x / 8] & (0x80u >> (x % 8)))
                out[std::size_t(x) * rowBytes + std::size_t(y / 8)] |= bit;
        }
    }
}

// ---- seeded hashing -------------------------------------------------------------------

// SipHash-1-3 under a key drawn once per process from the system's random source: without
// the key nobody can make elements whose hashes collide, so a crafted tileset costs what a
// random one does. (Qt 5's qHashBits is CRC32 where the CPU has it, whose collisions do not
// depend on the seed.)
struct HashKey
{
    std::uint64_t k0;
    std::uint64_t k1;
};

const HashKey& hashKey()
{
    static const HashKey key = [] {
        // getrandom blocks only until the system's pool is first seeded; a short read or
        // an interrupted call is taken up again.
        std::uint64_t words[2] = {0, 0};
        unsigned char* bytes = reinterpret_cast<unsigned char*>(words);
        std::size_t got = 0;
        while (got < sizeof words) {
            const ssize_t n = getrandom(bytes + got, sizeof words - got, 0);
            if (n > 0)
                got += std::size_t(n);
            else if (n < 0 && errno != EINTR)
                break;
        }
        return HashKey{words[0], words[1]};
    }();
    return key;
}

inline std::uint64_t rotate(std::uint64_t x, int b)
{
    return (x << b) | (x >> (64 - b));
}

struct SipState
{
    std::uint64_t v0, v1, v2, v3;

    inline void round()
    {
        v0 += v1;
        v1 = rotate(v1, 13);
        v1 ^= v0;
        v0 = rotate(v0, 32);
        v2 += v3;
        v3 = rotate(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotate(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotate(v1, 17);
        v1 ^= v2;
        v2 = rotate(v2, 32);
    }

    inline void absorb(std::uint64_t m)
    {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

std::uint64_t keyedHash(const HashKey& key, const Bytes* p, std::size_t n)
{
    SipState s{key.k0 ^ 0x736f6d6570736575ull, key.k1 ^ 0x646f72616e646f6dull,
               key.k0 ^ 0x6c7967656e657261ull, key.k1 ^ 0x7465646279746573ull};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t m;
        std::memcpy(&m, p + i, 8);
        s.absorb(m);
    }
    std::uint64_t last = std::uint64_t(n & 0xff) << 56;
    for (std::size_t k = 0; i + k < n; ++k)
        last |= std::uint64_t(p[i + k]) << (8 * k);
    s.absorb(last);
    s.v2 ^= 0xff;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// ---- orientations of whole elements ---------------------------------------------------

// All eight orientations of an 8 x 8 element at once, in registers.
void orientAll8(const Bytes* element, Bytes* out)
{
    const std::uint64_t x = wordOf(element);
    const std::uint64_t t = transposed8(x);
    const std::uint64_t words[8] = {
        x, mirrored8(x), __builtin_bswap64(x), __builtin_bswap64(mirrored8(x)),
        t, mirrored8(t), __builtin_bswap64(t), __builtin_bswap64(mirrored8(t))};
    for (int f = 0; f < 8; ++f)
        putWord(words[f], out + f * 8);
}

// Writes the element in each of its orientations, FlipBit set f at out + f x size.
void orientAll(const Bytes* element, int w, int h, int orientations, Bytes* out)
{
    if (w == 8 && h == 8 && orientations == 8) {
        orientAll8(element, out);
        return;
    }
    const std::size_t size = std::size_t(h) * std::size_t((w + 7) / 8);
    const auto at = [&](int flips) { return out + std::size_t(flips) * size; };
    std::memcpy(at(0), element, size);
    if (orientations == 8)
        transpose(element, w, at(Transposed));
    for (int base = 0; base < orientations; base += Transposed) {
        std::memcpy(at(base | MirroredLeftRight), at(base), size);
        mirrorColumns(at(base | MirroredLeftRight), w, h);
        std::memcpy(at(base | MirroredTopBottom), at(base), size);
        mirrorRows(at(base | MirroredTopBottom), w, h);
        std::memcpy(at(base | 3), at(base | MirroredLeftRight), size);
        mirrorRows(at(base | 3), w, h);
    }
}

// memcmp order and equality, without a call for elements of up to 8 bytes.
inline std::uint64_t bigEndian(const Bytes* p, std::size_t n)
{
    if (n == 8)
        return wordOf(p);
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < n; ++k)
        v = (v << 8) | p[k];
    return v << (8 * (8 - n) & 63);
}

inline bool before(const Bytes* a, const Bytes* b, std::size_t size)
{
    if (size <= 8)
        return bigEndian(a, size) < bigEndian(b, size);
    return std::memcmp(a, b, size) < 0;
}

inline bool same(const Bytes* a, const Bytes* b, std::size_t size)
{
    if (size <= 8)
        return bigEndian(a, size) == bigEndian(b, size);
    return std::memcmp(a, b, size) == 0;
}

// The orientation that undoes f: mirrors undo themselves, and undoing a transposition
// followed by mirrors is the same mirrors the other way round, then the transposition, which
// is the transposition followed by the mirrors swapped.
inline int inverse(int f)
{
    if (!(f & Transposed))
        return f;
    return Transposed | ((f & MirroredLeftRight) << 1) | ((f & MirroredTopBottom) >> 1);
}

// What the matcher compares: with flips, every element and cell stands for all its
// orientations through its canonical form, the least of them in memcmp order, so that one
// look-up finds a cell whatever its orientation.
struct Orientations
{
    int w;
    int h;
    std::size_t size; // bytes of one element
    int count;        // orientations tried: 1 without flips, 8 for squares, else 4

    Orientations(int w, int h, bool flips)
        : w(w), h(h), size(std::size_t(h) * std::size_t((w + 7) / 8)), count(!flips   ? 1
                                                                             : w == h ? 8
                                                                                      : 4)
    {
    }

    // The canonical form of bytes; turned (count x size) receives all the orientations.
    const Bytes* canonical(const Bytes* bytes, Bytes* turned) const
    {
        if (count == 1)
            return bytes;
        orientAll(bytes, w, h, count, turned);
        const Bytes* least = turned;
        for (int f = 1; f < count; ++f) {
            if (before(turned + std::size_t(f) * size, least, size))
                least = turned + std::size_t(f) * size;
        }
        return least;
    }

    // The lowest FlipBit set that turns element into the cell whose orientations are in
    // turned; the two share their canonical form.
    int flipsFrom(const Bytes* turned, const Bytes* element) const
    {
        int lowest = 0;
        if (count == 1)
            return lowest;
        lowest = 8;
        for (int g = 0; g < count; ++g) {
            // The cell turned by g is the element, so the element turned back is the cell.
            if (same(turned + std::size_t(g) * size, element, size))
                lowest = std::min(lowest, inverse(g));
        }
        return lowest;
    }
};

// ---- the table ------------------------------------------------------------------------

// Distinct keys (element bytes, or canonical forms with flips), each with the lowest index
// that gives it, in an open-addressing table keyed by the seeded hash. Keys go in by rising
// index, so the first to claim some bytes keeps them.
class ElementTable
{
  public:
    struct Key
    {
        std::uint64_t hash;
        std::int64_t element;
        // followed by the key's bytes and, with flips, the element's own
    };

    // Keys of `size` bytes; with flips each keeps a copy of its element's bytes beside it,
    // so that finding the orientation of a match reads nothing else.
    ElementTable(std::size_t size, bool flips)
        : size(size), stride(sizeof(Key) + (size + 7) / 8 * 8 * (flips ? 2 : 1)), flips(flips),
          key(hashKey())
    {
    }

    // The bytes of the element that the key stands for.
    const Bytes* elementOf(const Key* k) const
    {
        return bytesOf(k) + (flips ? (size + 7) / 8 * 8 : 0);
    }
    ElementTable(const ElementTable&) = delete;
    ElementTable& operator=(const ElementTable&) = delete;
    ~ElementTable()
    {
        std::free(buckets);
        std::free(keys);
    }

    // Room for `expected` keys before the first growth. False when it cannot be allocated.
    bool reserve(std::size_t expected)
    {
        std::size_t capacity = 16;
        while (capacity < expected * 2)
            capacity <<= 1;
        return growBuckets(capacity) && growKeys(capacity / 2);
    }

    std::uint64_t hashOf(const Bytes* bytes) const { return keyedHash(key, bytes, size); }

    // Starts loading the bucket where a look-up of this hash begins.
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(buckets + (hash & mask)); }

    // Starts loading the key that the look-up of this hash most likely ends at.
    void prefetchKey(std::uint64_t hash) const
    {
        const std::uint64_t bucket = buckets[hash & mask];
        if (bucket != 0 && (bucket >> 32) == (hash >> 32))
            __builtin_prefetch(keyAt(bucket));
    }

    // The key of these bytes (whose hash is given): the one already there, or a new one for
    // element, whose bytes are given. *added tells which. Null when a buffer cannot be
    // allocated.
    const Key* add(const Bytes* bytes, std::uint64_t hash, int element, const Bytes* elementBytes,
                   bool* added)
    {
        std::uint64_t at = hash & mask;
        for (; buckets[at] != 0; at = (at + 1) & mask) {
            if (holds(buckets[at], bytes, hash)) {
                *added = false;
                return keyAt(buckets[at]);
            }
        }
        *added = true;
        if (count + 1 >= std::uint64_t(UINT32_MAX))
            return nullptr;
        if ((count + 1) * 2 > mask + 1) {
            if (!growBuckets((mask + 1) * 2))
                return nullptr;
            at = hash & mask;
            while (buckets[at] != 0)
                at = (at + 1) & mask;
        }
        if (count == keyCapacity && !growKeys(keyCapacity * 2))
            return nullptr;
        Bytes* record = keys + count * stride;
        Key* k = reinterpret_cast<Key*>(record);
        k->hash = hash;
        k->element = element;
        std::memcpy(record + sizeof(Key), bytes, size);
        if (flips)
            std::memcpy(record + sizeof(Key) + (size + 7) / 8 * 8, elementBytes, size);
        buckets[at] = bucketOf(hash, ++count);
        return k;
    }

    // The key equal to these bytes (whose hash is given), or null.
    const Key* find(const Bytes* bytes, std::uint64_t hash) const
    {
        for (std::uint64_t at = hash & mask; buckets[at] != 0; at = (at + 1) & mask) {
            if (holds(buckets[at], bytes, hash))
                return keyAt(buckets[at]);
        }
        return nullptr;
    }

  private:
    // A bucket holds the high half of its key's hash and the key's number from 1; 0 is empty.
    static std::uint64_t bucketOf(std::uint64_t hash, std::uint64_t number)
    {
        return (hash & 0xffffffff00000000ull) | number;
    }
    const Key* keyAt(std::uint64_t bucket) const
    {
        return reinterpret_cast<const Key*>(keys + ((bucket & 0xffffffffu) - 1) * stride);
    }
    static const Bytes* bytesOf(const Key* k) { return reinterpret_cast<const Bytes*>(k + 1); }
    bool holds(std::uint64_t bucket, const Bytes* bytes, std::uint64_t hash) const
    {
        return (bucket >> 32) == (hash >> 32) && same(bytesOf(keyAt(bucket)), bytes, size);
    }

    bool growBuckets(std::size_t capacity)
    {
        auto* grown =
            static_cast<std::uint64_t*>(allocation::zeroed(capacity, sizeof(std::uint64_t)));
        if (grown == nullptr)
            return false;
        std::free(buckets);
        buckets = grown;
        mask = capacity - 1;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t hash = reinterpret_cast<const Key*>(keys + i * stride)->hash;
            std::uint64_t at = hash & mask;
            while (buckets[at] != 0)
                at = (at + 1) & mask;
            buckets[at] = bucketOf(hash, i + 1);
        }
        return true;
    }

    bool growKeys(std::size_t capacity)
    {
        Bytes* grown = static_cast<Bytes*>(allocation::raw(capacity * stride));
        if (grown == nullptr)
            return false;
        if (count > 0)
            std::memcpy(grown, keys, count * stride);
        std::free(keys);
        keys = grown;
        keyCapacity = capacity;
        return true;
    }

    const std::size_t size;   // bytes of one key
    const std::size_t stride; // bytes of one key with its header
    const bool flips;
    const HashKey& key;
    std::uint64_t* buckets = nullptr;
    std::uint64_t mask = 0;
    Bytes* keys = nullptr;
    std::size_t count = 0;
    std::size_t keyCapacity = 0;
};

// Elements added together, so that the buckets of their keys load at the same time.
constexpr int chunk = 64;

// Every element in the table under its key; false when a buffer cannot be allocated.
// scratch holds chunk x 8 elements (null without flips).
bool addTileset(ElementTable& table, const Set* tileset, const Orientations& turns, Bytes* scratch)
{
    // Room for every element, up to a million; beyond that the table grows as it fills.
    if (!table.reserve(std::min<std::size_t>(std::size_t(tileset->count), 1u << 20)))
        return false;
    std::uint64_t hashes[chunk];
    const Bytes* keys[chunk];
    for (int start = 0; start < tileset->count; start += chunk) {
        const int n = std::min(chunk, tileset->count - start);
        for (int k = 0; k < n; ++k) {
            Bytes* turned = scratch ? scratch + std::size_t(k) * 8 * turns.size : nullptr;
            keys[k] = turns.canonical(tileset->elements[start + k], turned);
            hashes[k] = table.hashOf(keys[k]);
            table.prefetch(hashes[k]);
        }
        for (int k = 0; k < n; ++k) {
            bool added = false;
            if (!table.add(keys[k], hashes[k], start + k, tileset->elements[start + k], &added))
                return false;
        }
    }
    return true;
}

// The cell grid of a picture: columns x rows cells of w x h, each size bytes in ML.
struct CellGrid
{
    std::int64_t columns;
    std::int64_t rows;
    std::int64_t count;
    std::size_t size;
};

// 1 when no whole cell fits, -1 when a count does not fit in an int, else 0.
int cellGrid(const PictureView& image, int w, int h, CellGrid* grid)
{
    if (w < 1 || h < 1)
        return 1;
    grid->columns = image.width() / w;
    grid->rows = image.height() / h;
    if (grid->columns == 0 || grid->rows == 0)
        return 1;
    grid->count = grid->columns * grid->rows;
    const std::int64_t size = std::int64_t(h) * ((std::int64_t(w) + 7) / 8);
    if (grid->count > INT_MAX || size > INT_MAX)
        return -1;
    grid->size = std::size_t(size);
    return 0;
}

// The buffers that cutting and looking up one band of cells needs, and the picture.
struct Workspace
{
    const CellGrid& grid;
    const Orientations& turns;
    Bytes* picture = nullptr;        // the whole picture in ML
    Bytes* band = nullptr;           // one band of cells
    Bytes* turned = nullptr;         // with flips, every orientation of each cell of the band
    const Bytes** keys = nullptr;    // the key of each cell of the band
    std::uint64_t* hashes = nullptr; // the hash of each key

    Workspace(const PictureView& image, const CellGrid& grid, const Orientations& turns)
        : grid(grid), turns(turns)
    {
        const std::size_t columns = std::size_t(grid.columns);
        band = static_cast<Bytes*>(allocation::raw(columns * grid.size));
        // The tileset's elements pass through here too, a chunk at a time.
        if (turns.count > 1)
            turned = static_cast<Bytes*>(
                allocation::raw(std::max<std::size_t>(columns, chunk) * 8 * grid.size));
        keys = static_cast<const Bytes**>(allocation::raw(columns * sizeof(Bytes*)));
        hashes = static_cast<std::uint64_t*>(allocation::raw(columns * sizeof(std::uint64_t)));
        picture = mlbits::encode(image);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    ~Workspace()
    {
        std::free(picture);
        std::free(band);
        std::free(turned);
        std::free(keys);
        std::free(hashes);
    }

    bool ready() const { return picture && band && (turned || turns.count == 1) && keys && hashes; }

    // Cuts band r and works out the key and hash of each cell, loading the buckets and keys
    // where their look-ups will end.
    void cut(const ElementTable& table, int pictureWidth, std::int64_t r)
    {
        mlbits::cutCells(picture, pictureWidth, int(r * turns.h), int(grid.columns), turns.w,
                         turns.h, band);
        for (std::int64_t c = 0; c < grid.columns; ++c) {
            keys[c] = turns.canonical(cell(c), turnsOf(c));
            hashes[c] = table.hashOf(keys[c]);
            table.prefetch(hashes[c]);
        }
        for (std::int64_t c = 0; c < grid.columns; ++c)
            table.prefetchKey(hashes[c]);
    }

    const Bytes* cell(std::int64_t c) const { return band + std::size_t(c) * grid.size; }
    Bytes* turnsOf(std::int64_t c) const
    {
        return turned ? turned + std::size_t(c) * 8 * grid.size : nullptr;
    }
};

} // namespace

void orient_element(const unsigned char* element, int w, int h, int flips, unsigned char* out)
{
    const std::size_t size = std::size_t(h) * std::size_t((w + 7) / 8);
    if ((flips & Transposed) && w == h)
        transpose(element, w, out);
    else
        std::memcpy(out, element, size);
    if (flips & MirroredLeftRight)
        mirrorColumns(out, w, h);
    if (flips & MirroredTopBottom)
        mirrorRows(out, w, h);
}

int match_map(const PictureView& image, const Set* tileset, bool flips, Map* map,
              CellMatches* matches)
{
    const int w = tileset->width;
    const int h = tileset->height;
    CellGrid grid{};
    const int code = cellGrid(image, w, h, &grid);
    if (code != 0)
        return code;
    const std::size_t count = std::size_t(grid.count);

    if (map != nullptr) {
        map->width = int(grid.columns);
        map->height = int(grid.rows);
        map->count = int(grid.count);
        map->data = static_cast<Bytes*>(allocation::raw(count));
    }
    if (matches != nullptr) {
        matches->columns = int(grid.columns);
        matches->rows = int(grid.rows);
        matches->count = int(grid.count);
        matches->unmatched = 0;
        matches->indices = static_cast<int*>(allocation::raw(count * sizeof(int)));
        matches->flips = flips ? static_cast<Bytes*>(allocation::zeroed(count, 1)) : nullptr;
    }
    const Orientations turns(w, h, flips);
    Workspace work(image, grid, turns);
    ElementTable table(grid.size, flips);
    // A tileset whose element size differs from the cell's holds nothing a cell can equal.
    const bool comparable = std::size_t(tileset->size) == grid.size && tileset->count > 0;
    const bool built =
        work.ready() && (!comparable || addTileset(table, tileset, turns, work.turned));
    const bool mapReady = map == nullptr || map->data != nullptr;
    const bool matchesReady = matches == nullptr || (matches->indices != nullptr &&
                                                     (!flips || matches->flips != nullptr));
    if (!built || !mapReady || !matchesReady) {
        if (map != nullptr) {
            std::free(map->data);
            map->data = nullptr;
        }
        if (matches != nullptr) {
            std::free(matches->indices);
            std::free(matches->flips);
            matches->indices = nullptr;
            matches->flips = nullptr;
        }
        return -1;
    }

    std::int64_t unmatched = 0;
    for (std::int64_t r = 0; r < grid.rows; ++r) {
        if (comparable)
            work.cut(table, image.width(), r);
        for (std::int64_t c = 0; c < grid.columns; ++c) {
            const std::size_t at = std::size_t(r * grid.columns + c);
            const ElementTable::Key* found =
                comparable ? table.find(work.keys[c], work.hashes[c]) : nullptr;
            const int element = found == nullptr ? -1 : int(found->element);
            if (found == nullptr)
                ++unmatched;
            if (map != nullptr)
                map->data[at] = Bytes(found == nullptr ? 255 : element & 0xff);
            if (matches != nullptr) {
                matches->indices[at] = element;
                if (flips && found != nullptr)
                    matches->flips[at] =
                        Bytes(turns.flipsFrom(work.turnsOf(c), table.elementOf(found)));
            }
        }
    }
    if (matches != nullptr)
        matches->unmatched = int(unmatched);
    return unmatched > 0 ? 2 : 0;
}

int tiles_from_level(const PictureView& level, int w, int h, bool flips, Set* tiles,
                     CellMatches* matches)
{
    CellGrid grid{};
    const int code = cellGrid(level, w, h, &grid);
    if (code != 0)
        return code;
    const std::size_t count = std::size_t(grid.count);

    // Room for one element per cell, the most a level can have.
    Bytes* block = static_cast<Bytes*>(allocation::raw(count * grid.size));
    int* indices = static_cast<int*>(allocation::raw(count * sizeof(int)));
    Bytes* orientations = flips ? static_cast<Bytes*>(allocation::zeroed(count, 1)) : nullptr;
    const Orientations turns(w, h, flips);
    Workspace work(level, grid, turns);
    ElementTable table(grid.size, flips);
    bool ok = block && indices && (!flips || orientations) && work.ready() &&
              table.reserve(std::min<std::size_t>(count, 1u << 16));

    int elements = 0;
    for (std::int64_t r = 0; ok && r < grid.rows; ++r) {
        work.cut(table, level.width(), r);
        for (std::int64_t c = 0; c < grid.columns; ++c) {
            const std::size_t at = std::size_t(r * grid.columns + c);
            bool added = false;
            const ElementTable::Key* key =
                table.add(work.keys[c], work.hashes[c], elements, work.cell(c), &added);
            if (key == nullptr) {
                ok = false;
                break;
            }
            const int element = int(key->element);
            indices[at] = element;
            if (added) {
                // The first cell of its kind is the element, as it appears.
                std::memcpy(block + std::size_t(elements) * grid.size, work.cell(c), grid.size);
                ++elements;
            } else if (flips) {
                orientations[at] = Bytes(turns.flipsFrom(work.turnsOf(c), table.elementOf(key)));
            }
        }
    }
    Bytes** pointers =
        ok ? static_cast<Bytes**>(allocation::zeroed(std::size_t(elements), sizeof(Bytes*)))
           : nullptr;
    if (pointers == nullptr) {
        std::free(block);
        std::free(indices);
        std::free(orientations);
        return -1;
    }
    for (int i = 0; i < elements; ++i)
        pointers[i] = block + std::size_t(i) * grid.size;

    tiles->count = elements;
    tiles->width = w;
    tiles->height = h;
    tiles->size = int(grid.size);
    tiles->elements = pointers;
    matches->count = int(grid.count);
    matches->columns = int(grid.columns);
    matches->rows = int(grid.rows);
    matches->unmatched = 0;
    matches->indices = indices;
    matches->flips = orientations;
    return 0;
}

void release_matches(CellMatches* matches)
{
    std::free(matches->indices);
    std::free(matches->flips);
    *matches = CellMatches{};
}

BitPlane draw_level(const Set& tiles, const int* indices, const unsigned char* flips, int columns,
                    int rows)
{
    const int w = tiles.width;
    const int h = tiles.height;
    if (w < 1 || h < 1 || columns < 1 || rows < 1 || tiles.elements == nullptr)
        return BitPlane();
    BitPlane level(columns * w, rows * h);
    const int rowBytes = (w + 7) / 8;
    const unsigned char lastByte = static_cast<unsigned char>(0xff00u >> (((w - 1) & 7) + 1));
    std::vector<unsigned char> turned(std::size_t(tiles.size));
    for (int cell = 0; cell < columns * rows; ++cell) {
        const int index = indices[cell];
        if (index < 0 || index >= tiles.count || tiles.elements[index] == nullptr)
            continue;
        const unsigned char* element = tiles.elements[index];
        if (flips != nullptr && flips[cell] != 0) {
            orient_element(element, w, h, flips[cell], turned.data());
            element = turned.data();
        }
        const int left = (cell % columns) * w;
        const int top = (cell / columns) * h;
        // Each byte of the element's rows ORed in at its bit offset, over two bytes of the
        // level's row when the cell does not start on a whole byte.
        for (int y = 0; y < h; ++y) {
            unsigned char* out = level.row(top + y);
            const unsigned char* in = element + std::size_t(y) * rowBytes;
            for (int k = 0; k < rowBytes; ++k) {
                const unsigned b = k + 1 == rowBytes ? unsigned(in[k] & lastByte) : in[k];
                const int at = left + 8 * k;
                out[at >> 3] |= static_cast<unsigned char>(b >> (at & 7));
                if ((at & 7) != 0 && (at >> 3) + 1 < level.stride)
                    out[(at >> 3) + 1] |= static_cast<unsigned char>(b << (8 - (at & 7)));
            }
        }
    }
    return level;
}
