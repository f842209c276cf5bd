#include "matching.h"

#include "allocation.h"
#include "mlbits.h"

#include <QRandomGenerator>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using Bytes = unsigned char;

// ---- orientations ---------------------------------------------------------------------

struct BitReversal
{
    Bytes of[256];

    BitReversal()
    {
        for (int b = 0; b < 256; ++b) {
            unsigned r = 0;
            for (int k = 0; k < 8; ++k)
                r |= ((unsigned(b) >> k) & 1u) << (7 - k);
            of[b] = Bytes(r);
        }
    }
};

const BitReversal bitReversal;

// Mirrors every row of an ML element left-right, in place.
void mirrorColumns(Bytes* element, int w, int h)
{
    const int rowBytes = (w + 7) / 8;
    const int shift = rowBytes * 8 - w; // padding bits, which land in front after reversal
    for (int y = 0; y < h; ++y) {
        Bytes* row = element + std::size_t(y) * std::size_t(rowBytes);
        for (int a = 0, b = rowBytes - 1; a <= b; ++a, --b) {
            const Bytes left = bitReversal.of[row[a]];
            row[a] = bitReversal.of[row[b]];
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

// out(x, y) = in(y, x) for an 8 x 8 ML element: row 0 in the high byte, column 0 in each
// byte's high bit, three rounds of swapping bit blocks across the diagonal.
void transpose8(const Bytes* in, Bytes* out)
{
    std::uint64_t x = 0;
    for (int y = 0; y < 8; ++y)
        x = (x << 8) | in[y];
    x = (x & 0xaa55aa55aa55aa55ull) | ((x & 0x00aa00aa00aa00aaull) << 7) |
        ((x >> 7) & 0x00aa00aa00aa00aaull);
    x = (x & 0xcccc3333cccc3333ull) | ((x & 0x0000cccc0000ccccull) << 14) |
        ((x >> 14) & 0x0000cccc0000ccccull);
    x = (x & 0xf0f0f0f00f0f0f0full) | ((x & 0x00000000f0f0f0f0ull) << 28) |
        ((x >> 28) & 0x00000000f0f0f0f0ull);
    for (int y = 7; y >= 0; --y, x >>= 8)
        out[y] = Bytes(x);
}

// out(x, y) = in(y, x) for an n x n ML element.
void transpose(const Bytes* in, int n, Bytes* out)
{
    if (n == 8) {
        transpose8(in, out);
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
        QRandomGenerator* random = QRandomGenerator::system();
        return HashKey{random->generate64(), random->generate64()};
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

// ---- the table ------------------------------------------------------------------------

// Distinct element bytes, each with the lowest (index, orientation) that gives it, in an
// open-addressing table keyed by the seeded hash.
class ElementTable
{
  public:
    struct Key
    {
        std::uint64_t hash;
        std::int32_t element;
        std::int32_t flips;
        // followed by the key's bytes
    };

    explicit ElementTable(std::size_t size)
        : size(size), stride(sizeof(Key) + (size + 7) / 8 * 8), key(hashKey())
    {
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

    // The key of these bytes (whose hash is given): the one already there, which (element,
    // flips) takes over when lower, or a new one. *added tells which. Null when a buffer
    // cannot be allocated.
    const Key* add(const Bytes* bytes, std::uint64_t hash, int element, int flips, bool* added)
    {
        std::uint64_t at = hash & mask;
        for (; buckets[at] != 0; at = (at + 1) & mask) {
            if (holds(buckets[at], bytes, hash)) {
                // The lowest (index, orientation) keeps the bytes, whatever the order of adding.
                Key* k = keyAt(buckets[at]);
                if (element < k->element || (element == k->element && flips < k->flips)) {
                    k->element = element;
                    k->flips = flips;
                }
                *added = false;
                return k;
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
        Key* k = reinterpret_cast<Key*>(keys + count * stride);
        k->hash = hash;
        k->element = element;
        k->flips = flips;
        std::memcpy(keys + count * stride + sizeof(Key), bytes, size);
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
    Key* keyAt(std::uint64_t bucket) const
    {
        return reinterpret_cast<Key*>(keys + ((bucket & 0xffffffffu) - 1) * stride);
    }
    static const Bytes* bytesOf(const Key* k) { return reinterpret_cast<const Bytes*>(k + 1); }
    bool holds(std::uint64_t bucket, const Bytes* bytes, std::uint64_t hash) const
    {
        return (bucket >> 32) == (hash >> 32) && same(bytesOf(keyAt(bucket)), bytes);
    }

    // memcmp, without a call for the common elements of up to 8 bytes.
    bool same(const Bytes* a, const Bytes* b) const
    {
        if (size > 8)
            return std::memcmp(a, b, size) == 0;
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a, size);
        std::memcpy(&y, b, size);
        return x == y;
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

    const std::size_t size;   // bytes of one element
    const std::size_t stride; // bytes of one key with its header
    const HashKey& key;
    std::uint64_t* buckets = nullptr;
    std::uint64_t mask = 0;
    Bytes* keys = nullptr;
    std::size_t count = 0;
    std::size_t keyCapacity = 0;
};

// Orientations a w x h element has: all eight when square, else the mirrors only.
int orientationCount(int w, int h)
{
    return w == h ? 8 : 4;
}

// Writes the element in each of its orientations, FlipBit set f at out + f x size.
void orientAll(const Bytes* element, int w, int h, int orientations, Bytes* out)
{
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

// Adds an element in each of its orientations after the exact one (the exact one is in
// already); scratch holds eight elements. False when a buffer cannot be allocated.
bool addOrientations(ElementTable& table, const Bytes* element, int index, int w, int h,
                     Bytes* scratch)
{
    const std::size_t size = std::size_t(h) * std::size_t((w + 7) / 8);
    const int orientations = orientationCount(w, h);
    orientAll(element, w, h, orientations, scratch);
    std::uint64_t hashes[8];
    for (int flips = 1; flips < orientations; ++flips) {
        hashes[flips] = table.hashOf(scratch + std::size_t(flips) * size);
        table.prefetch(hashes[flips]);
    }
    bool added = false;
    for (int flips = 1; flips < orientations; ++flips) {
        if (table.add(scratch + std::size_t(flips) * size, hashes[flips], index, flips, &added) ==
            nullptr)
            return false;
    }
    return true;
}

// Elements added together, so that the buckets of their keys load at the same time.
constexpr int chunk = 64;

// Every element in the table, with its orientations when flips; false when a buffer cannot
// be allocated. scratch holds chunk x 8 elements.
bool addTileset(ElementTable& table, const Set* tileset, bool flips, Bytes* scratch)
{
    const int w = tileset->width;
    const int h = tileset->height;
    const std::size_t size = std::size_t(tileset->size);
    const int orientations = flips ? orientationCount(w, h) : 1;
    // Room for every orientation of up to a million distinct ones; beyond that (or where
    // they repeat) the table grows as it fills.
    if (!table.reserve(std::min<std::size_t>(
            std::size_t(tileset->count) * std::size_t(orientations), 1u << 20)))
        return false;
    std::uint64_t hashes[chunk * 8];
    int firsts[chunk];
    for (int start = 0; start < tileset->count; start += chunk) {
        const int n = std::min(chunk, tileset->count - start);
        for (int k = 0; k < n; ++k) {
            hashes[k] = table.hashOf(tileset->elements[start + k]);
            table.prefetch(hashes[k]);
        }
        int kinds = 0;
        for (int k = 0; k < n; ++k) {
            bool added = false;
            if (!table.add(tileset->elements[start + k], hashes[k], start + k, 0, &added))
                return false;
            // An element seen before, as it is or turned, brings no orientation that the
            // earlier one did not.
            if (added)
                firsts[kinds++] = start + k;
        }
        if (orientations == 1)
            continue;
        // Orientation f of the j-th new element of the chunk is scratch element 8j + f. The
        // lowest (index, orientation) keeps its bytes whatever the order of adding, so the
        // exact elements of a chunk may go in before the orientations of the ones before.
        for (int j = 0; j < kinds; ++j) {
            Bytes* eight = scratch + std::size_t(j) * 8 * size;
            orientAll(tileset->elements[firsts[j]], w, h, orientations, eight);
            for (int f = 1; f < orientations; ++f) {
                hashes[j * 8 + f] = table.hashOf(eight + std::size_t(f) * size);
                table.prefetch(hashes[j * 8 + f]);
            }
        }
        for (int j = 0; j < kinds; ++j) {
            const Bytes* eight = scratch + std::size_t(j) * 8 * size;
            for (int f = 1; f < orientations; ++f) {
                bool added = false;
                if (!table.add(eight + std::size_t(f) * size, hashes[j * 8 + f], firsts[j], f,
                               &added))
                    return false;
            }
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
int cellGrid(const QImage& image, int w, int h, CellGrid* grid)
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
    Bytes* picture = nullptr;        // the whole picture in ML
    Bytes* band = nullptr;           // one band of cells
    std::uint64_t* hashes = nullptr; // the hash of each cell of the band
    Bytes* scratch = nullptr;        // one element in each of its orientations

    Workspace(const QImage& image, const CellGrid& grid)
    {
        const std::size_t columns = std::size_t(grid.columns);
        band = static_cast<Bytes*>(allocation::raw(columns * grid.size));
        hashes = static_cast<std::uint64_t*>(allocation::raw(columns * sizeof(std::uint64_t)));
        scratch = static_cast<Bytes*>(allocation::raw(std::size_t(chunk) * 8 * grid.size));
        picture = mlbits::encode(image);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    ~Workspace()
    {
        std::free(picture);
        std::free(band);
        std::free(hashes);
        std::free(scratch);
    }

    bool ready() const { return picture && band && hashes && scratch; }

    // Cuts band r and hashes its cells, loading the buckets where their look-ups begin.
    void cut(const ElementTable& table, const QImage& image, const CellGrid& grid, int w, int h,
             std::int64_t r)
    {
        mlbits::cutCells(picture, image.width(), int(r * h), int(grid.columns), w, h, band);
        for (std::int64_t c = 0; c < grid.columns; ++c) {
            hashes[c] = table.hashOf(cell(grid, c));
            table.prefetch(hashes[c]);
        }
        for (std::int64_t c = 0; c < grid.columns; ++c)
            table.prefetchKey(hashes[c]);
    }

    const Bytes* cell(const CellGrid& grid, std::int64_t c) const
    {
        return band + std::size_t(c) * grid.size;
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

int match_map(QImage image, const Set* tileset, bool flips, Map* map, CellMatches* matches)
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
    Workspace work(image, grid);
    ElementTable table(grid.size);
    // A tileset whose element size differs from the cell's holds nothing a cell can equal.
    const bool comparable = std::size_t(tileset->size) == grid.size && tileset->count > 0;
    const bool built =
        work.ready() && (!comparable || addTileset(table, tileset, flips, work.scratch));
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
            work.cut(table, image, grid, w, h, r);
        for (std::int64_t c = 0; c < grid.columns; ++c) {
            const std::size_t at = std::size_t(r * grid.columns + c);
            const ElementTable::Key* found =
                comparable ? table.find(work.cell(grid, c), work.hashes[c]) : nullptr;
            if (found == nullptr)
                ++unmatched;
            if (map != nullptr)
                map->data[at] = Bytes(found == nullptr ? 255 : found->element & 0xff);
            if (matches != nullptr) {
                matches->indices[at] = found == nullptr ? -1 : found->element;
                if (flips)
                    matches->flips[at] = Bytes(found == nullptr ? 0 : found->flips);
            }
        }
    }
    if (matches != nullptr)
        matches->unmatched = int(unmatched);
    return unmatched > 0 ? 2 : 0;
}

int tiles_from_level(QImage level, int w, int h, bool flips, Set* tiles, CellMatches* matches)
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
    Workspace work(level, grid);
    ElementTable table(grid.size);
    bool ok = block && indices && (!flips || orientations) && work.ready() &&
              table.reserve(std::min<std::size_t>(count, 1u << 16));

    int elements = 0;
    for (std::int64_t r = 0; ok && r < grid.rows; ++r) {
        work.cut(table, level, grid, w, h, r);
        for (std::int64_t c = 0; ok && c < grid.columns; ++c) {
            const Bytes* cell = work.cell(grid, c);
            const std::size_t at = std::size_t(r * grid.columns + c);
            bool added = false;
            const ElementTable::Key* key = table.add(cell, work.hashes[c], elements, 0, &added);
            if (key == nullptr) {
                ok = false;
                break;
            }
            indices[at] = key->element;
            if (flips)
                orientations[at] = Bytes(key->flips);
            if (!added)
                continue;
            std::memcpy(block + std::size_t(elements) * grid.size, cell, grid.size);
            if (flips)
                ok = addOrientations(table, cell, elements, w, h, work.scratch);
            ++elements;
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
