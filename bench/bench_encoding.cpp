// Times each encoder against a literal reference written the slow, obvious way, in one
// run, and prints the ratios that matter at the end.
#include "qtdeclarations.h"
#include "encoding.h"
#include "generating.h"
#include "layouts.h"
#include "matching.h"
#include "pixels.h"
#include "pngroad.h"
#include "qttext.h"
#include "qtpictures.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A multiple of 8, so that 8 x 8 cells cover the picture without a rest: 512 x 512, or 262,144
// cells. A one-bit row is then 512 bytes.
constexpr int side = 4096;

// ---- literal references -------------------------------------------------------------

unsigned char* referenceMl(const QImage& image)
{
    // Each row begins on a new byte: a width of 10 takes 2 bytes, the last 6 bits of which are
    // padding. The caller frees the result.
    const int W = image.width(), H = image.height(), rowBytes = (W + 7) / 8;
    unsigned char* out = static_cast<unsigned char*>(std::calloc(size_t(H) * rowBytes, 1));
    unsigned char* at = out;
    unsigned accumulator = 0;
    for (int y = 0; y < H; ++y) {
        // x runs on over the padding, to 15 for a width of 10, so that the last byte of the row is
        // shifted into place and stored too; its extra bits stay 0.
        for (int x = 0; x < 8 * rowBytes; ++x) {
            accumulator <<= 1;
            if (x < W) {
                const QColor colour(image.pixel(x, y));
                // Dark means at most half of the full sum 765: 128 + 128 + 127 = 383 sets the bit,
                // 3 x 128 = 384 does not. QColor made from a QRgb ignores alpha, so a transparent
                // pixel counts by its colour.
                if (colour.red() + colour.green() + colour.blue() <= 383)
                    accumulator |= 1;
            }
            // The first pixel has been shifted furthest by now, so the leftmost pixel of each
            // eight ends in the highest bit.
            if (x % 8 == 7) {
                *at++ = static_cast<unsigned char>(accumulator);
                accumulator = 0;
            }
        }
    }
    return out;
}

// The variant stream made bit by bit from the ML rows.
unsigned char* referenceVariant(const unsigned char* ml, int W, int H)
{
    // Only the rows that are read have padding. The stream written has none: 10 x 3 pixels take 30
    // bits, so 4 bytes, against 6 in the ML rows.
    const int rowBytes = (W + 7) / 8;
    unsigned char* out = static_cast<unsigned char*>(std::calloc((size_t(W) * H + 7) / 8, 1));
    // Counts on from one row to the next. With a width of 10, pixel (0, 1) is bit 10, which is
    // mask 0x20 of byte 1. Only ones are written, so the zeros from calloc are needed.
    size_t bit = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x, ++bit)
            if (ml[y * rowBytes + x / 8] & (0x80 >> (x % 8)))
                out[bit / 8] |= 0x80 >> (bit % 8);
    return out;
}

// The variant is made from the ML bytes, so ml has to be filled first. Only size and data are set;
// both buffers are released with freeImage.
void referenceImage(const QImage& image, Image* ml, Image* variant)
{
    ml->size = image.height() * ((image.width() + 7) / 8);
    ml->data = referenceMl(image);
    variant->size = (image.width() * image.height() + 7) / 8;
    variant->data = referenceVariant(ml->data, image.width(), image.height());
}

// Cuts the picture into w x h elements, row by row from the top left, and encodes each alone.
// Division drops columns and rows that do not fill an element. Each element has its own
// allocation, so these sets go to freeSetElements.
void referenceSet(const QImage& image, int w, int h, Set* ml, Set* variant)
{
    const int columns = image.width() / w, rows = image.height() / h;
    ml->count = variant->count = columns * rows;
    ml->size = h * ((w + 7) / 8);
    variant->size = (w * h + 7) / 8;
    ml->elements = static_cast<unsigned char**>(std::calloc(size_t(ml->count), sizeof(void*)));
    variant->elements = static_cast<unsigned char**>(std::calloc(size_t(ml->count), sizeof(void*)));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // A deep copy for each element, 262,144 of them for the 8 x 8 benchmark, is part of
            // the slow way being timed.
            const QImage element = image.copy(QRect(c * w, r * h, w, h));
            ml->elements[r * columns + c] = referenceMl(element);
            variant->elements[r * columns + c] =
                referenceVariant(ml->elements[r * columns + c], w, h);
        }
}

// Looks each cell up by comparing it with the elements one after another, so its time grows with
// cells times elements. The tileset must hold ML rows of the cell's size, since whole elements are
// compared by memcmp.
void referenceMap(const QImage& image, const Set* tileset, Map* map)
{
    const int w = tileset->width, h = tileset->height;
    map->width = image.width() / w;
    map->height = image.height() / h;
    map->count = map->width * map->height;
    map->data = static_cast<unsigned char*>(std::malloc(size_t(map->count)));
    for (int r = 0; r < map->height; ++r)
        for (int c = 0; c < map->width; ++c) {
            unsigned char* cell = referenceMl(image.copy(QRect(c * w, r * h, w, h)));
            // 255 marks a cell without a match. An index has to fit the same byte, which is why
            // main runs this reference with 16 elements and not with 65,536.
            unsigned char value = 255;
            for (int i = 0; i < tileset->count; ++i)
                if (std::memcmp(cell, tileset->elements[i], size_t(tileset->size)) == 0) {
                    value = static_cast<unsigned char>(i);
                    // The first of several equal elements wins.
                    break;
                }
            map->data[r * map->width + c] = value;
            std::free(cell);
        }
}

// Bytes 1, 2, 3 without spaces or wrap give { 1,2,3 }. The last byte is written after the loop,
// because no comma follows it; size must therefore be at least 1.
QString referenceGenerate(const unsigned char* data, int size, int spaces, int wrap)
{
    QString text = QStringLiteral("{ ");
    for (int i = 0; i < size - 1; ++i) {
        text += QStringLiteral("%1,").arg(qlonglong(data[i]), 0, 10, QLatin1Char(' '));
        // A line is broken once it holds 75 characters. On the first line lastIndexOf returns -1,
        // which yields the same limit. A break takes the place of the space that would follow the
        // comma.
        if (wrap && text.length() - text.lastIndexOf(QLatin1Char('\n')) > 75)
            text += QLatin1Char('\n');
        else if (spaces)
            text += QLatin1Char(' ');
    }
    text += QStringLiteral("%1 }").arg(qlonglong(data[size - 1]), 0, 10, QLatin1Char(' '));
    return text;
}

// Used for the results of the encoder and of the reference alike, so both must come from malloc or
// calloc. Clearing the record leaves no pointer to the freed bytes.
void freeImage(Image& image)
{
    std::free(image.data);
    image = {};
}

// Frees only the table of pointers. The element bytes have to be freed before, since the table is
// the one way to reach them.
void freeSet(Set& set)
{
    // The encoder keeps all element bytes in one block behind element 0; the reference
    // allocates each element on its own.
    std::free(set.elements);
    set = {};
}

// Meant for sets from referenceSet. In an encoder's set only element 0 begins an allocation, and
// freeing the others would corrupt the heap. The loop comes first because freeSet clears count.
void freeSetElements(Set& set)
{
    for (int i = 0; i < set.count; ++i)
        std::free(set.elements[i]);
    freeSet(set);
}

// ---- fixtures -----------------------------------------------------------------------

QImage noisePicture(QImage::Format format)
{
    // The fixed seed gives the same picture in each run, so times stay comparable.
    QRandomGenerator random(4096);
    QImage image(side, side, format);
    if (format == QImage::Format_Indexed8) {
        QVector<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table << random.generate();
        // Every byte value can turn up as a pixel, so the table needs all 256 colours.
        image.setColorTable(table);
    } else if (format == QImage::Format_Mono) {
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    }
    for (int y = 0; y < side; ++y) {
        // QImage aligns rows to 4 bytes, so a row can be filled a word at a time whatever the
        // format: 4,096 words for RGB32, 1,024 for Indexed8, 128 for Mono. For ARGB32 this makes
        // alpha random as well.
        quint32* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int i = 0; i < image.bytesPerLine() / 4; ++i)
            line[i] = random.generate();
    }
    return image;
}

// Element i of the n-element tileset: 8 x 8 pixels whose rows spell i in binary.
void drawElement(QImage& image, int left, int top, int i)
{
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The 64 pixels read 32 bits twice, so rows 4 to 7 repeat rows 0 to 3.
            const int bit = (y * 8 + x) % 32;
            // Multiplying by an odd number modulo 2^32 maps different i to different words, so no
            // two elements look alike. Element 0 is all light; element 1 has the low byte 0xB1, so
            // its first row is dark at x = 0, 4, 5 and 7.
            const bool dark = ((unsigned(i) * 2654435761u) >> bit) & 1;
            image.setPixel(left + x, top + y, dark ? 0xff000000 : 0xffffffff);
        }
}

QImage tilesetPicture(int n)
{
    // Elements lie 256 to a row, and the number of rows is rounded up: 65,536 elements fill 256
    // rows, while 16 leave 240 cells of their single row white, equal to element 0.
    const int columns = 256;
    QImage image(columns * 8, (n + columns - 1) / columns * 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int i = 0; i < n; ++i)
        drawElement(image, i % columns * 8, i / columns * 8, i);
    return image;
}

// Every cell is one of the first n elements, so a map over tilesetPicture(n) has no gaps and the
// benchmarks time successful lookups. Seeding with n keeps the map the same from run to run.
QImage mapPicture(int n)
{
    QRandomGenerator random(n);
    QImage image(side, side, QImage::Format_RGB32);
    for (int r = 0; r < side / 8; ++r)
        for (int c = 0; c < side / 8; ++c)
            drawElement(image, c * 8, r * 8, int(random.bounded(quint32(n))));
    return image;
}

// Inverse of the shift-xor x ^ (x >> s).
std::uint64_t unshiftRight(std::uint64_t y, int s)
{
    // The top s bits of y are already those of x, and each round makes s more bits right. With s =
    // 29 that is 29, then 58, then all 64. s must lie between 1 and 63.
    std::uint64_t x = y;
    for (int k = 0; k < 64 / s + 1; ++k)
        x = y ^ (x >> s);
    return x;
}

std::uint64_t inverseOf(std::uint64_t odd)
{
    // Newton's iteration modulo 2^64. An odd number is its own inverse modulo 8, so 3 bits are
    // right at the start, and each round doubles them: 6, 12, 24, 48, then more than 64. For 3,
    // one round gives 3 * (2 - 9) = -21, and 3 * -21 = -63 is 1 modulo 64. An even number has no
    // inverse.
    std::uint64_t inverse = odd;
    for (int k = 0; k < 6; ++k)
        inverse *= 2 - odd * inverse;
    return inverse;
}

// Elements of 8 x 8 (8 bytes) that the fixed multiply-xorshift hash the matcher once used
// sent all to multiples of 2^40, so to one bucket of any table; or random distinct ones.
std::vector<std::uint64_t> eightByteElements(int n, bool colliding)
{
    std::vector<std::uint64_t> elements;
    QRandomGenerator random(n);
    for (int i = 0; i < n; ++i) {
        if (!colliding) {
            elements.push_back(random.generate64());
            continue;
        }
        // Starts from the wanted hash value and undoes the hash from its last step to its first:
        // shift-xor by 29, multiplication, shift-xor by 32, multiplication, xor. Each step can be
        // reversed, so different i give different elements. With 65,536 elements the largest value
        // is 2^16 << 40 = 2^56, which still fits.
        std::uint64_t x = unshiftRight(std::uint64_t(i + 1) << 40, 29);
        x *= inverseOf(0xc4ceb9fe1a85ec53ull);
        x = unshiftRight(x, 32);
        x *= inverseOf(0xff51afd7ed558ccdull);
        elements.push_back(x ^ 0x9e3779b97f4a7c15ull ^ 8u);
    }
    return elements;
}

// Draws the 8 bytes of an element, byte y its row y, at (left, top).
void drawBytes(QImage& image, int left, int top, std::uint64_t element)
{
    // Copying takes the bytes in memory order, and the highest bit of each goes to the left.
    // Packing the picture into ML rows therefore gives back the same 8 bytes, which the colliding
    // elements depend on: any other order would change their hashes.
    unsigned char bytes[8];
    std::memcpy(bytes, &element, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(left + x, top + y, (bytes[y] & (0x80 >> x)) ? 0xff000000 : 0xffffffff);
}

QImage bytesTileset(const std::vector<std::uint64_t>& elements)
{
    // The same grid as in tilesetPicture; the 65,536 elements used here fill 2,048 x 2,048 pixels
    // exactly.
    const int columns = 256, n = int(elements.size());
    QImage image(columns * 8, (n + columns - 1) / columns * 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int i = 0; i < n; ++i)
        drawBytes(image, i % columns * 8, i / columns * 8, elements[size_t(i)]);
    return image;
}

QImage bytesMap(const std::vector<std::uint64_t>& elements)
{
    // Cells are drawn from the given elements alone, so each has a match, and the colliding and
    // the random map differ only in which bytes are looked up. elements must not be empty.
    QRandomGenerator random(1);
    QImage image(side, side, QImage::Format_RGB32);
    for (int r = 0; r < side / 8; ++r)
        for (int c = 0; c < side / 8; ++c)
            drawBytes(image, c * 8, r * 8, elements[random.bounded(quint32(elements.size()))]);
    return image;
}

std::vector<unsigned char> noiseBytes(size_t n)
{
    // Values from 0 to 255 mix numbers of one, two and three digits, so the length of the text
    // varies as it would for real data.
    QRandomGenerator random(2000000);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(random.bounded(256));
    return bytes;
}

// ---- benchmarks ---------------------------------------------------------------------

void encodeImage(benchmark::State& state, QImage::Format format, bool reference)
{
    // Made before the loop, so that only encoding and the release of its results are timed.
    const QImage image = noisePicture(format);
    for (auto _ : state) {
        Image ml{}, variant{};
        if (reference)
            referenceImage(image, &ml, &variant);
        else
            encode_image(image, &ml, &variant);
        // Keeps the compiler from dropping work whose result is not used otherwise.
        benchmark::DoNotOptimize(ml.data);
        freeImage(ml);
        freeImage(variant);
    }
}

void encodeSet(benchmark::State& state, bool reference)
{
    const QImage image = noisePicture(QImage::Format_RGB32);
    for (auto _ : state) {
        Set ml{}, variant{};
        if (reference) {
            referenceSet(image, 8, 8, &ml, &variant);
            // The two kinds of set are released differently, and both releases fall into the
            // measured time. The reference pays for one free per element, the encoder for one
            // block per set.
            freeSetElements(ml);
            freeSetElements(variant);
        } else {
            encode_set(image, 8, 8, NoBorders, &ml, &variant);
            // Has to come before freeSet, which frees the table that holds this pointer.
            std::free(ml.elements[0]);
            std::free(variant.elements[0]);
            freeSet(ml);
            freeSet(variant);
        }
    }
}

// The tileset is encoded once, outside the timing, and by the encoder in both cases, so that
// reference and encoder search the same elements.
void encodeMap(benchmark::State& state, int elements, bool reference)
{
    Set tileset{}, variant{};
    encode_set(tilesetPicture(elements), 8, 8, NoBorders, &tileset, &variant);
    const QImage image = mapPicture(elements);
    for (auto _ : state) {
        Map map{};
        if (reference)
            referenceMap(image, &tileset, &map);
        else
            encode_map(image, &tileset, &map);
        benchmark::DoNotOptimize(map.data);
        std::free(map.data);
    }
}

void matchMap(benchmark::State& state, int elements, bool flips)
{
    Set tileset{}, variant{};
    encode_set(tilesetPicture(elements), 8, 8, NoBorders, &tileset, &variant);
    const QImage image = mapPicture(elements);
    for (auto _ : state) {
        OwnedRecord<CellMatches> matches;
        // No map is asked for, only the matches, so this time covers less output than that of
        // listGaps, which asks for both.
        match_map(image, &tileset, flips, nullptr, &matches);
        benchmark::DoNotOptimize(matches.indices);
    }
    release_set(&tileset);
}

void matchEightByteElements(benchmark::State& state, bool colliding)
{
    // Both settings use the same number of elements and cells. A lookup that relied on one fixed
    // hash would be far slower with the colliding ones, and the ratio printed at the end shows
    // whether that happens.
    const std::vector<std::uint64_t> elements = eightByteElements(65536, colliding);
    Set tileset{}, variant{};
    encode_set(bytesTileset(elements), 8, 8, NoBorders, &tileset, &variant);
    const QImage image = bytesMap(elements);
    for (auto _ : state) {
        OwnedRecord<Map> map;
        encode_map(image, &tileset, &map);
        benchmark::DoNotOptimize(map.data);
    }
    release_set(&tileset);
}

// The gap listing's worst case: 2,048 x 2,048 light one-pixel elements and a dark 64 x 64
// map, every cell a gap.
void listGaps(benchmark::State& state)
{
    QImage set(2048, 2048, QImage::Format_RGB32);
    set.fill(Qt::white);
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::black);
    Set tileset{}, variant{};
    // One pixel an element makes 4,194,304 of them, all alike and light, so none of the 4,096
    // black cells can match.
    encode_set(set, 1, 1, NoBorders, &tileset, &variant);
    for (auto _ : state) {
        OwnedRecord<CellMatches> matches;
        OwnedRecord<Map> map;
        match_map(image, &tileset, false, &map, &matches);
        benchmark::DoNotOptimize(matches.unmatched);
    }
    release_set(&tileset);
}

void generateText(benchmark::State& state, int spaces, int wrap, bool reference)
{
    const std::vector<unsigned char> bytes = noiseBytes(2000000);
    for (auto _ : state) {
        // Both branches get the same bytes and flags, so the ratio compares nothing but the way
        // the text is built.
        QString text = reference ? referenceGenerate(bytes.data(), int(bytes.size()), spaces, wrap)
                                 : generate(bytes.data(), int(bytes.size()), spaces, wrap);
        benchmark::DoNotOptimize(text.constData());
    }
}

// A photo-like 24-bit picture: soft gradients in every channel with some noise.
QImage photoPicture()
{
    QRandomGenerator random(24);
    QImage image(side, side, QImage::Format_RGB888);
    for (int y = 0; y < side; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < side; ++x) {
            // One noise value serves all three channels of a pixel, so it changes brightness more
            // than hue.
            const int noise = int(random.bounded(32));
            // The mask lets the sum wrap: at x = 4095 the gradient is 254, and with noise 31 the
            // 285 becomes 29. Near the bright end the picture therefore has some hard jumps
            // besides its soft slopes.
            line[3 * x] = uchar((x * 255 / side + noise) & 0xff);
            line[3 * x + 1] = uchar((y * 255 / side + noise) & 0xff);
            line[3 * x + 2] = uchar(((x + y) * 127 / side + noise) & 0xff);
        }
    }
    return image;
}

QString photoPath()
{
    // The initialiser of a static runs once, at the first call, so the costly picture is drawn and
    // saved a single time however often the benchmarks are entered. Callers ask for the path
    // before their loops, which keeps this out of the times.
    static const QString path = [] {
        const QString p = QDir::temp().filePath(QStringLiteral("bitloom-bench-photo.png"));
        photoPicture().save(p);
        return p;
    }();
    return path;
}

// The one-bit rules and a layout, from the picture to the packed bytes.
void encodeLayout(benchmark::State& state, Layout layout)
{
    const QImage image = noisePicture(QImage::Format_RGB32);
    for (auto _ : state) {
        // Times both steps together, reducing the picture to one bit and packing it, so that the
        // result can be set against encode_ml, which also starts from the picture.
        const std::vector<unsigned char> bytes = pack_plane(one_bit_plane(image), layout);
        benchmark::DoNotOptimize(bytes.data());
    }
}

void loadPhoto(benchmark::State& state)
{
    const QString path = photoPath();
    for (auto _ : state) {
        // A new image each time, so that every pass reads and decodes the file. This time is the
        // yardstick for the dithers.
        QImage image;
        image.load(path);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void ditherPhoto(benchmark::State& state, Dither dither)
{
    QImage image;
    // Decoded before the loop: only the reduction to one bit is measured.
    image.load(photoPath());
    OneBitRules rules;
    rules.dither = dither;
    for (auto _ : state) {
        const BitPlane plane = one_bit_plane(image, rules);
        benchmark::DoNotOptimize(plane.bits.data());
    }
}

// Writing a declaration from the picture: rules, layout, text.
void writeDeclaration(benchmark::State& state, Layout layout)
{
    const QImage image = noisePicture(QImage::Format_RGB32);
    ArrayFormat format;
    // The text has to group the bytes into words as the layout packed them; the functions below
    // set the same field for the same reason.
    format.words = layout_words(layout);
    for (auto _ : state) {
        const std::vector<unsigned char> bytes = pack_plane(one_bit_plane(image), layout);
        const QByteArray text = array_declaration_bytes(bytes.data(), int(bytes.size()),
                                                        QStringLiteral("image"), format);
        benchmark::DoNotOptimize(text.constData());
    }
}

// Only the text of the packed bytes.
void writeText(benchmark::State& state, Layout layout)
{
    // Packed outside the loop, unlike in writeDeclaration, so the difference between the two times
    // is the cost of reducing and packing the picture.
    const std::vector<unsigned char> bytes =
        pack_plane(one_bit_plane(noisePicture(QImage::Format_RGB32)), layout);
    ArrayFormat format;
    format.words = layout_words(layout);
    for (auto _ : state) {
        const QByteArray text = array_declaration_bytes(bytes.data(), int(bytes.size()),
                                                        QStringLiteral("image"), format);
        benchmark::DoNotOptimize(text.constData());
    }
}

// Only the parsing of that declaration.
void parseDeclaration(benchmark::State& state, Layout layout)
{
    const std::vector<unsigned char> bytes =
        pack_plane(one_bit_plane(noisePicture(QImage::Format_RGB32)), layout);
    ArrayFormat format;
    format.words = layout_words(layout);
    const QByteArray text =
        array_declaration_bytes(bytes.data(), int(bytes.size()), QStringLiteral("image"), format);
    for (auto _ : state) {
        // Fresh records for each pass, so that no arrays from the pass before are left in them.
        ParsedText parsed;
        ParseError error;
        parse_declarations(text, &parsed, &error);
        benchmark::DoNotOptimize(parsed.arrays.data());
    }
}

// Reading that declaration back into a picture.
void decodeDeclaration(benchmark::State& state, Layout layout)
{
    const std::vector<unsigned char> bytes =
        pack_plane(one_bit_plane(noisePicture(QImage::Format_RGB32)), layout);
    ArrayFormat format;
    format.words = layout_words(layout);
    const QByteArray text =
        array_declaration_bytes(bytes.data(), int(bytes.size()), QStringLiteral("image"), format);
    DecodeSettings settings;
    // The text comes from bytes alone, so the size and layout they were packed with are given here
    // by hand and must agree with the picture above.
    settings.width = side;
    settings.height = side;
    settings.layout = layout;
    settings.layoutGiven = true;
    for (auto _ : state) {
        ParsedText parsed;
        ParseError error;
        QString problem;
        // Parsing is part of the measured time, as it is for anyone reading a declaration from its
        // text.
        if (!parse_declarations(text, &parsed, &error)) {
            // Marks the run as failed. The loop must then be left at once, which the library asks
            // for in a range-based for.
            state.SkipWithError("the declaration does not parse");
            break;
        }
        const QVector<QImage> pictures = decode_pictures(parsed, settings, &problem);
        benchmark::DoNotOptimize(pictures.constData());
    }
}

// A 4096 x 4096 PNG of blobs of 8 x 8 pixels, which compresses like real art: one bit a
// pixel, or 24-bit colour as many editors save black and white.
QByteArray blobPng(bool oneBit)
{
    QRandomGenerator random(8);
    QImage small(side / 8, side / 8, QImage::Format_RGB32);
    // Two colours with the sums 610 and 150, well to either side of the middle, so each blob is
    // clearly light or dark by the reference's rule.
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            small.setPixel(x, y, random.bounded(2) ? qRgb(230, 200, 180) : qRgb(40, 20, 90));
    // scaled uses the nearest pixel by default, so each small pixel becomes an 8 x 8 block with
    // sharp edges. Threshold dithering keeps the blocks solid in the one-bit picture; a diffusing
    // dither would scatter dots and spoil the compression.
    const QImage picture = small.scaled(side, side)
                               .convertToFormat(oneBit ? QImage::Format_Mono : QImage::Format_RGB32,
                                                Qt::ThresholdDither);
    QByteArray bytes;
    // Written to memory, so that neither way of decoding touches the disk.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The PNG road against the general one: QImage's loading from the same bytes, then
// encode_image. Both make the ML and the variant bytes.
void decodePng(benchmark::State& state, bool oneBit, bool general)
{
    const QByteArray file = blobPng(oneBit);
    for (auto _ : state) {
        Image ml{}, variant{};
        if (general) {
            // Decoding to a QImage is timed along with encoding, because encode_png also starts
            // from the compressed bytes.
            QImage image;
            image.loadFromData(file, "PNG");
            encode_image(image, &ml, &variant);
        } else {
            encode_png(reinterpret_cast<const unsigned char*>(file.constData()),
                       std::size_t(file.size()), &ml, &variant, nullptr);
        }
        benchmark::DoNotOptimize(ml.data);
        freeImage(ml);
        freeImage(variant);
    }
}

// Keeps every run's time so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    // Keyed by the full benchmark name, which printRatio looks up. A name reported again keeps its
    // last time.
    std::map<std::string, double> seconds;

    // Stores the times first, then lets the base class print its usual table. The adjusted time is
    // in the benchmark's own unit, so the division holds only while every benchmark is registered
    // in milliseconds.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3; // ms -> s
        ConsoleReporter::ReportRuns(runs);
    }
};

// Divides the time of slow by that of fast and says whether the target is met. The two names are
// just numerator and denominator: with atMost the ratio is a cost that should stay low, such as a
// dither against loading, otherwise a gain that should be high. A missed target is only printed
// and does not change the exit code.
void printRatio(const RatioReporter& reporter, const char* what, const std::string& slow,
                const std::string& fast, double target, bool atMost)
{
    const auto s = reporter.seconds.find(slow), f = reporter.seconds.find(fast);
    // A command-line filter may leave one of the two out; its ratio is then skipped without a
    // message.
    if (s == reporter.seconds.end() || f == reporter.seconds.end())
        return;
    const double ratio = s->second / f->second;
    const bool met = atMost ? ratio <= target : ratio >= target;
    std::printf("%-52s %8.2fx  (target %s %.1fx: %s)\n", what, ratio, atMost ? "<=" : ">=", target,
                met ? "met" : "MISSED");
}

} // namespace

// Registers the benchmarks, runs them and prints the ratios. The two halves are tied together by
// names alone: a benchmark renamed in one half and not in the other makes its ratio vanish from
// the output.
int main(int argc, char** argv)
{
    // Walked through twice, for registering and for the ratios, so a format added here appears in
    // both.
    const struct
    {
        const char* name;
        QImage::Format format;
    } formats[] = {{"RGB32", QImage::Format_RGB32},
                   {"ARGB32", QImage::Format_ARGB32},
                   {"Indexed8", QImage::Format_Indexed8},
                   {"Mono", QImage::Format_Mono}};
    for (const auto& f : formats) {
        benchmark::RegisterBenchmark((std::string("encode_ml/") + f.name).c_str(), encodeImage,
                                     f.format, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("encode_ml/reference/") + f.name).c_str(),
                                     encodeImage, f.format, true)
            ->Unit(benchmark::kMillisecond);
    }
    for (bool oneBit : {true, false}) {
        const std::string kind = oneBit ? "1-bit" : "24-bit";
        benchmark::RegisterBenchmark(("encode_png/" + kind).c_str(), decodePng, oneBit, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("encode_png/general/" + kind).c_str(), decodePng, oneBit,
                                     true)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("encode_set/8x8", encodeSet, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("encode_set/reference/8x8", encodeSet, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("encode_map/16", encodeMap, 16, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("encode_map/65536", encodeMap, 65536, false)
        ->Unit(benchmark::kMillisecond);
    // The reference runs with 16 elements only; 65,536 are judged against the encoder's own time
    // for 16 instead.
    benchmark::RegisterBenchmark("encode_map/reference/16", encodeMap, 16, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("match_map/65536", matchMap, 65536, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("match_map/flips/65536", matchMap, 65536, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("encode_map/random8byte/65536", matchEightByteElements, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("encode_map/colliding8byte/65536", matchEightByteElements, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("match_map/gaps/1px", listGaps)->Unit(benchmark::kMillisecond);
    for (int spaces = 0; spaces < 2; ++spaces)
        for (int wrap = 0; wrap < 2; ++wrap) {
            // Yields names such as spaces0_wrap1, the four of which are spelled out again where
            // the ratios are printed.
            const std::string flags =
                std::string("spaces") + char('0' + spaces) + "_wrap" + char('0' + wrap);
            benchmark::RegisterBenchmark(("generate/" + flags).c_str(), generateText, spaces, wrap,
                                         false)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("generate/reference/" + flags).c_str(), generateText,
                                         spaces, wrap, true)
                ->Unit(benchmark::kMillisecond);
        }

    // Also used again below, where each layout is compared with encode_ml on the same RGB32 noise.
    const Layout layouts[] = {Layout::Ml, Layout::Variant, Layout::Ml16, Layout::Xbm,
                              Layout::Pages};
    for (Layout layout : layouts) {
        const std::string name = layout_name(layout).toStdString();
        benchmark::RegisterBenchmark(("layout/" + name).c_str(), encodeLayout, layout)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("load/photo_png", loadPhoto)->Unit(benchmark::kMillisecond);
    const struct
    {
        const char* name;
        Dither dither;
    } dithers[] = {{"floyd-steinberg", Dither::FloydSteinberg},
                   {"atkinson", Dither::Atkinson},
                   {"bayer4", Dither::Bayer4},
                   {"bayer8", Dither::Bayer8}};
    for (const auto& d : dithers)
        benchmark::RegisterBenchmark((std::string("dither/") + d.name).c_str(), ditherPhoto,
                                     d.dither)
            ->Unit(benchmark::kMillisecond);
    for (Layout layout : {Layout::Ml, Layout::Ml16, Layout::Pages}) {
        const std::string name = layout_name(layout).toStdString();
        benchmark::RegisterBenchmark(("declaration/write/" + name).c_str(), writeDeclaration,
                                     layout)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("declaration/text/" + name).c_str(), writeText, layout)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("declaration/parse/" + name).c_str(), parseDeclaration,
                                     layout)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("declaration/decode/" + name).c_str(), decodeDeclaration,
                                     layout)
            ->Unit(benchmark::kMillisecond);
    }

    // Takes the library's own options, such as a filter, out of the arguments, so it must come
    // before the run.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // Passing the reporter is what fills its times; the ratios below can only be printed after
    // this call.
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nRatios (reference time / encoder time unless noted):\n");
    // RGB32 has to beat the reference five times over; for the other formats it is enough not to
    // be slower.
    for (const auto& f : formats)
        printRatio(reporter, (std::string("encode_ml ") + f.name + " vs reference").c_str(),
                   std::string("encode_ml/reference/") + f.name, std::string("encode_ml/") + f.name,
                   std::string(f.name) == "RGB32" ? 5.0 : 1.0, false);
    for (const char* kind : {"1-bit", "24-bit"})
        printRatio(
            reporter,
            (std::string("encode_png ") + kind + " PNG vs QImage load + encode_image").c_str(),
            std::string("encode_png/general/") + kind, std::string("encode_png/") + kind, 1.0,
            false);
    printRatio(reporter, "encode_set 8x8 vs reference", "encode_set/reference/8x8",
               "encode_set/8x8", 1.0, false);
    printRatio(reporter, "encode_map 16 elements vs reference", "encode_map/reference/16",
               "encode_map/16", 1.0, false);
    // 4,096 times as many elements may at most double the time, which a search through the
    // elements one by one could not achieve.
    printRatio(reporter, "encode_map 65536 elements / 16 elements (time)", "encode_map/65536",
               "encode_map/16", 2.0, true);
    printRatio(reporter, "match_map with flips / without, 65536 elements (time)",
               "match_map/flips/65536", "match_map/65536", 2.0, true);
    // The limit of 1.2 leaves room for noise while still showing any real slowdown from colliding
    // elements.
    printRatio(reporter, "encode_map colliding / random 8-byte elements (time)",
               "encode_map/colliding8byte/65536", "encode_map/random8byte/65536", 1.2, true);
    for (const char* flags : {"spaces0_wrap0", "spaces0_wrap1", "spaces1_wrap0", "spaces1_wrap1"})
        printRatio(reporter, (std::string("generate ") + flags + " vs reference").c_str(),
                   std::string("generate/reference/") + flags, std::string("generate/") + flags,
                   10.0, false);
    for (Layout layout : layouts) {
        const std::string name = layout_name(layout).toStdString();
        printRatio(reporter, ("layout " + name + " / encode_ml RGB32 (time)").c_str(),
                   "layout/" + name, "encode_ml/RGB32", 1.5, true);
    }
    // Each dither may take at most half as long as loading the same picture from its PNG.
    for (const auto& d : dithers)
        printRatio(reporter, (std::string(d.name) + " / QImage::load of the PNG (time)").c_str(),
                   std::string("dither/") + d.name, "load/photo_png", 0.5, true);
    for (Layout layout : {Layout::Ml, Layout::Ml16, Layout::Pages}) {
        const std::string name = layout_name(layout).toStdString();
        // Decoding is held to two limits: the whole way from picture to text, and the stricter one
        // of writing the text alone.
        printRatio(reporter, ("decode " + name + " / writing it from the picture (time)").c_str(),
                   "declaration/decode/" + name, "declaration/write/" + name, 1.0, true);
        printRatio(reporter, ("decode " + name + " / writing its text alone (time)").c_str(),
                   "declaration/decode/" + name, "declaration/text/" + name, 1.0, true);
    }
    benchmark::Shutdown();
    return 0;
}
