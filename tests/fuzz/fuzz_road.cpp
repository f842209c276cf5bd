// libFuzzer target for the road of a dropped picture: the bytes are loaded as the window
// and bitloom-convert load a file (format detection and the checks of every format, and
// the PNG road, whose records must then be encode_image's of Qt's picture), as --frames
// loads an animation, or as the window loads image data of a type, then go
// through encode_image, encode_set (element size, layout and pixel format from the input's
// first bytes, see RoadInput.h), encode_map against the tileset cut from the same picture,
// and generate and the declarations (as text and as
// bytes) of every result. Besides crashes and sanitizer reports it checks what the records
// and texts must be: the return codes, the sizes, every byte against a slow pixel-by-pixel
// reading of the picture, and that each text parses back to the bytes it was made from.
// A broken rule prints what broke and aborts, so libFuzzer keeps the input.

#include "RoadInput.h"
#include "allocation.h"
#include "encoding.h"
#include "generating.h"
#include "guard.h"
#include "loading.h"
#include "pngroad.h"
#include "qttext.h"
#include "qtpictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Largest picture decoded, in pixels. Bigger ones are turned away before decoding (by the
// size in their header) or right after it, so that the fuzzer spends its time on the
// encoders and not on huge decodes, and one-pixel elements of a whole picture stay fast.
constexpr std::int64_t maximumPixels = 512 * 512;

// Flag pairs (spaces, wrap) every byte run is written with: off, on as 1, on as a check
// state of 2, on as other non-zero values.
constexpr int flagPairs[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}, {-1, INT_MIN}};

[[noreturn]] __attribute__((format(printf, 1, 2))) void broken(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::fputs("broken invariant: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
    std::abort();
}

// Dark (1) or light (0) of every pixel, read the slow way the encoders must agree with:
// QImage::pixel, a QColor of it, red + green + blue at most 383.
struct Pixels
{
    int width = 0;
    int height = 0;
    Bytes dark;

    explicit Pixels(const QImage& image) : width(image.width()), height(image.height())
    {
        dark.resize(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const QColor colour(image.pixel(x, y));
                dark[std::size_t(y) * width + x] =
                    colour.red() + colour.green() + colour.blue() <= 383 ? 1 : 0;
            }
        }
    }

    // The w x h rectangle at (left, top) in the ML layout: rows padded to whole bytes,
    // leftmost pixel in bit 7.
    Bytes ml(int left, int top, int w, int h) const
    {
        const std::size_t rowBytes = (std::size_t(w) + 7) / 8;
        Bytes bytes(rowBytes * std::size_t(h), 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (dark[std::size_t(top + y) * width + left + x])
                    bytes[y * rowBytes + x / 8] |= (unsigned char)(0x80 >> (x % 8));
            }
        }
        return bytes;
    }

    // The same rectangle as one stream of bits, rows not padded.
    Bytes variant(int left, int top, int w, int h) const
    {
        Bytes bytes((std::size_t(w) * std::size_t(h) + 7) / 8, 0);
        std::size_t bit = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x, ++bit) {
                if (dark[std::size_t(top + y) * width + left + x])
                    bytes[bit / 8] |= (unsigned char)(0x80 >> (bit % 8));
            }
        }
        return bytes;
    }
};

bool sameBytes(const unsigned char* data, const Bytes& expected)
{
    return expected.empty() || std::memcmp(data, expected.data(), expected.size()) == 0;
}

// Copies the text into out as ASCII; false, with out empty, when it holds any other
// character. The buffer is reused so that thousands of elements do not each allocate.
bool ascii(const QString& text, std::string& out)
{
    out.resize(std::size_t(text.size()));
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c == 0 || c > 127) {
            out.clear();
            return false;
        }
        out[std::size_t(i)] = char(c);
    }
    return true;
}

bool sameValues(const Bytes& values, const unsigned char* data, int size)
{
    return values.size() == std::size_t(size) &&
           std::memcmp(values.data(), data, std::size_t(size)) == 0;
}

// Reads an initialiser as generate writes it, from text[at] on, and moves at past it:
// "{ ", every value in plain decimal (0 to 255, no leading zero), a comma after all but
// the last, then a line feed if wrap is on and the line, counted from the brace, holds 75
// characters or more, else a blank if spaces is on, else nothing; " }" after the last
// value. Returns null, or what broke the format.
const char* parseInitializer(const std::string& text, std::size_t& at, bool spaces, bool wrap,
                             Bytes& values)
{
    values.clear();
    if (text.compare(at, 2, "{ ") != 0)
        return "no \"{ \" at the start";
    std::size_t lineStart = at;
    at += 2;
    for (;;) {
        const std::size_t first = at;
        unsigned value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - first < 4)
            value = value * 10 + unsigned(text[at++] - '0');
        const std::size_t digits = at - first;
        if (digits == 0)
            return "a value is missing";
        if (digits > 3 || value > 255)
            return "a value above 255";
        if (digits > 1 && text[first] == '0')
            return "a value with a leading zero";
        values.push_back((unsigned char)value);
        if (at < text.size() && text[at] == ',') {
            ++at;
            const bool lineFull = at - lineStart >= 75;
            if (wrap && lineFull) {
                if (at >= text.size() || text[at] != '\n')
                    return "no line feed after a comma that ends a line of 75 or more";
                lineStart = ++at;
            } else if (spaces) {
                if (at >= text.size() || text[at] != ' ')
                    return "no blank after a comma";
                ++at;
            }
            continue;
        }
        if (text.compare(at, 2, " }") != 0)
            return "the last value is not followed by \" }\"";
        at += 2;
        return nullptr;
    }
}

bool takeText(const std::string& text, std::size_t& at, const std::string& part)
{
    if (text.compare(at, part.size(), part) != 0)
        return false;
    at += part.size();
    return true;
}

// The declaration as bytes, for files, must be the very text of the clipboard's.
void checkSameBytes(const QByteArray& bytes, const std::string& text, const char* what)
{
    if (bytes.size() != int(text.size()) ||
        std::memcmp(bytes.constData(), text.data(), text.size()) != 0)
        broken("the bytes of %s's declaration differ from its text", what);
}

void reportText(const char* what, const std::string& text, const char* problem)
{
    std::fprintf(stderr, "%s:\n%.*s%s\n", what, int(std::min<std::size_t>(text.size(), 2000)),
                 text.c_str(), text.size() > 2000 ? "..." : "");
    broken("%s: %s", what, problem);
}

// Every flag pair must give a text that parses back to the same bytes.
void checkGenerate(const unsigned char* data, int size, const char* what)
{
    static std::string text;
    static Bytes values;
    for (const auto& flags : flagPairs) {
        if (!ascii(generate(data, size, flags[0], flags[1]), text))
            broken("generate of %s (flags %d, %d) holds a character other than ASCII", what,
                   flags[0], flags[1]);
        std::size_t at = 0;
        if (const char* problem = parseInitializer(text, at, flags[0] != 0, flags[1] != 0, values))
            reportText(what, text, problem);
        if (at != text.size())
            reportText(what, text, "text after the closing brace");
        if (!sameValues(values, data, size))
            reportText(what, text, "the values differ from the bytes");
    }
}

// "static const unsigned char image[size] = ", the initialiser, ";\n".
void checkImageDeclaration(const Image& image, const char* what)
{
    std::string text;
    Bytes values;
    for (const auto& flags : flagPairs) {
        const bool ok = ascii(image_declaration(image, flags[0], flags[1]), text);
        checkSameBytes(image_declaration_bytes(image, flags[0], flags[1]), text, what);
        if (image.data == nullptr) {
            if (!ok || !text.empty())
                broken("image_declaration of %s without bytes is not empty", what);
            continue;
        }
        std::size_t at = 0;
        if (!ok ||
            !takeText(text, at,
                      "static const unsigned char image[" + std::to_string(image.size) + "] = "))
            reportText(what, text, "not the image declaration's head");
        if (const char* problem = parseInitializer(text, at, flags[0] != 0, flags[1] != 0, values))
            reportText(what, text, problem);
        if (!takeText(text, at, ";\n") || at != text.size())
            reportText(what, text, "not \";\\n\" after the initialiser");
        if (!sameValues(values, image.data, image.size))
            reportText(what, text, "the values differ from the bytes");
    }
}

// "static const unsigned char set[count][size] = {\n", per element a tab, the initialiser
// with spaces and without wrap and ",\n", then "};\n".
void checkSetDeclaration(const Set& set, const char* what)
{
    std::string text;
    const bool ok = ascii(set_declaration(set), text);
    checkSameBytes(set_declaration_bytes(set), text, what);
    if (set.elements == nullptr) {
        if (!ok || !text.empty())
            broken("set_declaration of %s without elements is not empty", what);
        return;
    }
    std::size_t at = 0;
    if (!ok || !takeText(text, at,
                         "static const unsigned char set[" + std::to_string(set.count) + "][" +
                             std::to_string(set.size) + "] = {\n"))
        reportText(what, text, "not the set declaration's head");
    Bytes values;
    for (int i = 0; i < set.count; ++i) {
        if (!takeText(text, at, "\t"))
            reportText(what, text, "an element row does not start with a tab");
        if (const char* problem = parseInitializer(text, at, true, false, values))
            reportText(what, text, problem);
        if (!takeText(text, at, ",\n"))
            reportText(what, text, "an element row does not end in \",\\n\"");
        if (!sameValues(values, set.elements[i], set.size))
            reportText(what, text, "an element row differs from the element's bytes");
    }
    if (!takeText(text, at, "};\n") || at != text.size())
        reportText(what, text, "not \"};\\n\" after the last element");
}

// "static const unsigned char map[count] = ", the initialiser with spaces, ";\n".
void checkMapDeclaration(const Map& map)
{
    std::string text;
    const bool ok = ascii(map_declaration(map), text);
    checkSameBytes(map_declaration_bytes(map), text, "the map");
    if (map.data == nullptr) {
        if (!ok || !text.empty())
            broken("map_declaration of a map without indices is not empty");
        return;
    }
    std::size_t at = 0;
    if (!ok ||
        !takeText(text, at, "static const unsigned char map[" + std::to_string(map.count) + "] = "))
        reportText("map", text, "not the map declaration's head");
    Bytes values;
    if (const char* problem = parseInitializer(text, at, true, false, values))
        reportText("map", text, problem);
    if (!takeText(text, at, ";\n") || at != text.size())
        reportText("map", text, "not \";\\n\" after the initialiser");
    if (!sameValues(values, map.data, map.count))
        reportText("map", text, "the values differ from the indices");
}

// Tells whether the allocation made to fail fell inside one encoder call.
class FailureWatch
{
  public:
    explicit FailureWatch(long failing) : failing(failing) {}

    void start() { before = allocation::count(); }
    bool failedSinceStart() const
    {
        return failing != 0 && before < failing && allocation::count() >= failing;
    }

  private:
    long failing;
    long before = 0;
};

bool zeroed(const Image& image)
{
    return image.size == 0 && image.data == nullptr;
}

bool zeroed(const Set& set)
{
    return set.count == 0 && set.width == 0 && set.height == 0 && set.size == 0 &&
           set.elements == nullptr;
}

bool zeroed(const Map& map)
{
    return map.count == 0 && map.width == 0 && map.height == 0 && map.data == nullptr;
}

void checkImage(int code, bool failed, const Pixels& pixels, const Image& ml, const Image& variant)
{
    const std::int64_t W = pixels.width;
    const std::int64_t H = pixels.height;
    if (code != 0 && code != 1 && code != -1)
        broken("encode_image returned %d", code);
    if (W == 0 || H == 0) {
        if (code != 1 || !zeroed(ml) || !zeroed(variant))
            broken("encode_image of a %lld x %lld picture: %d, records not left zeroed",
                   (long long)W, (long long)H, code);
        return;
    }
    const std::int64_t mlSize = H * ((W + 7) / 8);
    const std::int64_t variantSize = (W * H + 7) / 8;
    if (failed != (code == -1))
        broken("encode_image returned %d %s an allocation failed", code,
               failed ? "although" : "but no");
    if (ml.size != mlSize || variant.size != variantSize)
        broken("encode_image of %lld x %lld: sizes %d and %d, not %lld and %lld", (long long)W,
               (long long)H, ml.size, variant.size, (long long)mlSize, (long long)variantSize);
    if (code == -1) {
        if (ml.data != nullptr || variant.data != nullptr)
            broken("encode_image returned -1 with a buffer left in a record");
        return;
    }
    if (ml.data == nullptr)
        broken("encode_image returned 0 without ML bytes");
    if (!sameBytes(ml.data, pixels.ml(0, 0, pixels.width, pixels.height)))
        broken("encode_image's ML bytes differ from the pixels of the %lld x %lld picture",
               (long long)W, (long long)H);
    if (variant.data != nullptr &&
        !sameBytes(variant.data, pixels.variant(0, 0, pixels.width, pixels.height)))
        broken("encode_image's variant bytes differ from the pixels' bit stream");
}

// Columns, rows and the place of element 0 and of its neighbours under a layout.
struct Grid
{
    std::int64_t columns = 0;
    std::int64_t rows = 0;
    int origin = 0;
    int pitchX = 0;
    int pitchY = 0;
};

Grid tilesetGrid(int W, int H, int w, int h, int layout)
{
    Grid grid;
    if (w < 1 || h < 1)
        return grid;
    switch (layout) {
    case NoBorders:
        grid = {W / w, H / h, 0, w, h};
        break;
    case Separation:
        grid = {(std::int64_t(W) + 1) / (std::int64_t(w) + 1),
                (std::int64_t(H) + 1) / (std::int64_t(h) + 1), 0, w + 1, h + 1};
        break;
    default:
        grid = {(std::int64_t(W) - 1) / (std::int64_t(w) + 1),
                (std::int64_t(H) - 1) / (std::int64_t(h) + 1), 1, w + 1, h + 1};
        break;
    }
    return grid;
}

void checkSetFields(const Set& set, std::int64_t count, int w, int h, std::int64_t size,
                    const char* what)
{
    if (set.count != count || set.width != w || set.height != h || set.size != size)
        broken("%s set: count %d, %d x %d, size %d instead of %lld, %d x %d, %lld", what, set.count,
               set.width, set.height, set.size, (long long)count, w, h, (long long)size);
}

void checkSet(int code, bool failed, const Pixels& pixels, const RoadInput& input, const Set& ml,
              const Set& variant)
{
    const int w = input.width;
    const int h = input.height;
    if (code != 0 && code != 1 && code != -1)
        broken("encode_set returned %d", code);
    const Grid grid = tilesetGrid(pixels.width, pixels.height, w, h, input.layout);
    if (grid.columns <= 0 || grid.rows <= 0) {
        if (code != 1 || !zeroed(ml) || !zeroed(variant))
            broken("encode_set of %d x %d into %d x %d (layout %d): %d, records not left zeroed",
                   pixels.width, pixels.height, w, h, input.layout, code);
        return;
    }
    if (failed != (code == -1))
        broken("encode_set returned %d %s an allocation failed", code,
               failed ? "although" : "but no");
    const std::int64_t count = grid.columns * grid.rows;
    checkSetFields(ml, count, w, h, std::int64_t(h) * ((w + 7) / 8), "ML");
    checkSetFields(variant, count, w, h, (std::int64_t(w) * h + 7) / 8, "variant");
    if (code == -1) {
        if (ml.elements != nullptr || variant.elements != nullptr)
            broken("encode_set returned -1 with an element table left in a record");
        return;
    }
    if (ml.elements == nullptr)
        broken("encode_set returned 0 without an element table");
    for (std::int64_t r = 0; r < grid.rows; ++r) {
        for (std::int64_t c = 0; c < grid.columns; ++c) {
            const std::int64_t i = r * grid.columns + c;
            const int left = int(grid.origin + c * grid.pitchX);
            const int top = int(grid.origin + r * grid.pitchY);
            if (ml.elements[i] == nullptr)
                broken("encode_set returned 0 with element %lld null", (long long)i);
            if (!sameBytes(ml.elements[i], pixels.ml(left, top, w, h)))
                broken("ML element %lld (at %d, %d, %d x %d, layout %d) differs from the pixels",
                       (long long)i, left, top, w, h, input.layout);
            if (variant.elements == nullptr)
                continue;
            if (variant.elements[i] == nullptr)
                broken("variant element %lld is null in a table", (long long)i);
            if (!sameBytes(variant.elements[i], pixels.variant(left, top, w, h)))
                broken("variant element %lld differs from the pixels' bit stream", (long long)i);
        }
    }
}

void checkMap(int code, bool failed, const Pixels& pixels, const Set& tileset, const Map& map)
{
    const int w = tileset.width;
    const int h = tileset.height;
    if (code != 0 && code != 1 && code != 2 && code != -1)
        broken("encode_map returned %d", code);
    const std::int64_t columns = pixels.width / w;
    const std::int64_t rows = pixels.height / h;
    if (columns == 0 || rows == 0) {
        if (code != 1 || !zeroed(map))
            broken("encode_map of %d x %d into %d x %d cells: %d, record not left zeroed",
                   pixels.width, pixels.height, w, h, code);
        return;
    }
    if (failed != (code == -1))
        broken("encode_map returned %d %s an allocation failed", code,
               failed ? "although" : "but no");
    if (map.width != columns || map.height != rows || map.count != columns * rows)
        broken("map of %d x %d cells with count %d, not %lld x %lld", map.width, map.height,
               map.count, (long long)columns, (long long)rows);
    if (code == -1) {
        if (map.data != nullptr)
            broken("encode_map returned -1 with an index buffer left in the record");
        return;
    }
    if (map.data == nullptr)
        broken("encode_map returned %d without an index buffer", code);

    // The lowest index of every distinct element.
    std::unordered_map<std::string, int> firstIndex;
    for (int i = 0; i < tileset.count; ++i) {
        const char* bytes = reinterpret_cast<const char*>(tileset.elements[i]);
        firstIndex.emplace(std::string(bytes, std::size_t(tileset.size)), i);
    }
    bool unmatched = false;
    for (std::int64_t r = 0; r < rows; ++r) {
        for (std::int64_t c = 0; c < columns; ++c) {
            const Bytes cell = pixels.ml(int(c * w), int(r * h), w, h);
            const auto found = firstIndex.find(std::string(cell.begin(), cell.end()));
            const int expected = found == firstIndex.end() ? 255 : found->second & 0xff;
            unmatched = unmatched || found == firstIndex.end();
            const int actual = map.data[r * columns + c];
            if (actual != expected)
                broken("map cell (%lld, %lld) holds %d, not %d", (long long)r, (long long)c, actual,
                       expected);
        }
    }
    if (code != (unmatched ? 2 : 0))
        broken("encode_map returned %d although %s cell went unmatched", code,
               unmatched ? "a" : "no");
}

void road(const QImage& image, const RoadInput& input)
{
    const Pixels pixels(image);
    FailureWatch watch(input.failure);
    allocation::failAt(input.failure);

    OwnedRecord<Image> ml, variant;
    watch.start();
    const int imageCode = encode_image(image, &ml, &variant);
    checkImage(imageCode, watch.failedSinceStart(), pixels, ml, variant);

    OwnedRecord<Set> mlSet, variantSet;
    watch.start();
    const int setCode = encode_set(image, input.width, input.height,
                                   static_cast<BorderKind>(input.layout), &mlSet, &variantSet);
    checkSet(setCode, watch.failedSinceStart(), pixels, input, mlSet, variantSet);

    // A tileset that encode_set made with 0 is the only kind the Map page hands over.
    OwnedRecord<Map> map;
    int mapCode = 1;
    if (setCode == 0) {
        watch.start();
        mapCode = encode_map(image, &mlSet, &map);
        checkMap(mapCode, watch.failedSinceStart(), pixels, mlSet, map);
    }
    allocation::failAt(0);

    // The texts, made only of records with bytes, as the copy slots do.
    if (ml.data != nullptr)
        checkGenerate(ml.data, ml.size, "the ML image");
    if (variant.data != nullptr)
        checkGenerate(variant.data, variant.size, "the variant image");
    checkImageDeclaration(ml, "the ML image");
    checkImageDeclaration(variant, "the variant image");
    for (const Set* set : {&mlSet, &variantSet}) {
        if (set->elements == nullptr)
            continue;
        for (int i = 0; i < set->count; ++i)
            checkGenerate(set->elements[i], set->size, "a set element");
    }
    checkSetDeclaration(mlSet, "the ML set");
    checkSetDeclaration(variantSet, "the variant set");
    if (map.data != nullptr)
        checkGenerate(map.data, map.count, "the map");
    checkMapDeclaration(map);
}

std::int64_t pixels(const QSize& size)
{
    return size.isValid() ? std::int64_t(size.width()) * size.height() : 0;
}

// The frames of an animation as --frames loads them, and what holds of any list: loaded
// exactly when there is a frame, no frame null, no more than asked for, all of them
// together within the size limit.
QImage decodeFrames(QBuffer* buffer)
{
    constexpr int limit = 8;
    LoadOutcome outcome = LoadOutcome::Unreadable;
    const QVector<QImage> frames = load_frames(buffer, QByteArray(), limit, &outcome);
    if ((outcome == LoadOutcome::Loaded) == frames.isEmpty() || frames.size() > limit)
        broken("load_frames gave %d frames with outcome %d", int(frames.size()), int(outcome));
    std::int64_t all = 0;
    for (const QImage& frame : frames) {
        if (frame.isNull())
            broken("load_frames gave a null frame");
        all += pixels(frame.size());
    }
    if (all > largest_picture)
        broken("load_frames gave %lld pixels in all", (long long)all);
    return frames.isEmpty() ? QImage() : frames.first();
}

// Decodes the picture as Bitloom loads one, through every check of the loader, by the way
// in the input names: a file, the frames of a file, or image data of a type as the window
// takes it from another application. Refuses one over maximumPixels: by the size its
// header declares (a GIF's by the edges of all its frames), then by the size it was
// decoded to.
bool decode(const QByteArray& bytes, const RoadInput& input, QImage& image)
{
    const int data = input.way - RoadInput::FirstData;
    const QByteArray suffix = data >= 0 ? QByteArray(RoadInput::dataSuffixes[data]) : QByteArray();
    if (pixels(claimed_size(bytes, suffix)) > maximumPixels ||
        pixels(gif_canvas(bytes)) > maximumPixels)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LoadOutcome outcome = LoadOutcome::Unreadable;
    if (input.way == RoadInput::Frames)
        image = decodeFrames(&buffer);
    else
        image = load_picture(&buffer, suffix, &outcome);
    return pixels(image.size()) <= maximumPixels;
}

// The PNG road on the same bytes: a file it takes, Qt's reader must have read, and its
// records must be those encode_image makes of Qt's picture.
void comparePngRoad(const QByteArray& bytes, const QImage& loaded)
{
    OwnedRecord<Image> ml, variant;
    PngSize size{0, 0};
    const int code = encode_png(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                std::size_t(bytes.size()), &ml, &variant, &size);
    if (code == 1)
        return;
    if (code != 0)
        broken("encode_png returned %d on a picture of at most %lld pixels", code,
               (long long)maximumPixels);
    if (loaded.isNull())
        broken("the PNG road took a file that Qt's reader refuses");
    if (size.width != loaded.width() || size.height != loaded.height())
        broken("the PNG road read %d x %d, Qt %d x %d", size.width, size.height, loaded.width(),
               loaded.height());
    OwnedRecord<Image> generalMl, generalVariant;
    if (encode_image(loaded, &generalMl, &generalVariant) != 0)
        broken("encode_image failed on a picture the PNG road took");
    if (ml.size != generalMl.size || std::memcmp(ml.data, generalMl.data, std::size_t(ml.size)))
        broken("the PNG road's ML bytes differ from encode_image's");
    if (variant.size != generalVariant.size ||
        std::memcmp(variant.data, generalVariant.data, std::size_t(variant.size)))
        broken("the PNG road's variant bytes differ from encode_image's");
}

// The decoders' complaints about broken files are expected here by the thousand.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < RoadInput::headerSize || size - RoadInput::headerSize > INT_MAX)
        return -1;
    const RoadInput input = RoadInput::read(data);
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data) + RoadInput::headerSize,
                                int(size - RoadInput::headerSize));
    QImage image;
    if (!decode(bytes, input, image))
        return -1;
    // The PNG road takes files only, named as they are.
    if (input.way == RoadInput::File)
        comparePngRoad(bytes, image);
    // A failed load is a null picture, which still goes down the road: the empty cases.
    if (input.format != QImage::Format_Invalid && !image.isNull())
        image = image.convertToFormat(input.format);
    road(image, input);
    return 0;
}
