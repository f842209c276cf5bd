/*
 * Composes the frames of a GIF into full RGBA pictures, turns such a picture into cells, and lists
 * the files of a sequence in name order. read_gif_frames() checks the signature and hands over to
 * readFrames(), which walks the blocks with one Reader; each helper has to leave that Reader just
 * past its own data, or the next block is not found. One canvas is carried from frame to frame,
 * and a frame's disposal decides what the next one draws on.
 */
#include "animation.h"

#include "sizelimits.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include <glob.h>

namespace {

// The bytes of the file, read forward; reading past the end gives zeros and sets ended.
struct Reader
{
    const unsigned char* data;
    std::size_t size;
    std::size_t at = 0;
    // Set by a read beyond the last byte, not by reading the last byte itself.
    bool ended = false;

    unsigned byte()
    {
        if (at >= size) {
            ended = true;
            return 0;
        }
        return data[at++];
    }
    unsigned word()
    {
        // The low byte is read in a statement of its own, because C++ does not fix which operand
        // of | is evaluated first. The bytes 0x40 0x01 give 0x0140, which is 320.
        const unsigned low = byte();
        return low | byte() << 8;
    }
    void skip(std::size_t count)
    {
        // Compares with the bytes that remain, since at + count could overflow.
        if (count > size - std::min(at, size)) {
            ended = true;
            at = size;
            return;
        }
        at += count;
    }
    // Skips a run of sub-blocks up to its terminator.
    void skipBlocks()
    {
        for (unsigned length = byte(); length != 0 && !ended; length = byte())
            skip(length);
    }
};

struct Palette
{
    unsigned char rgb[256 * 3] = {};
    // With 0, no index is inside the palette and every index drawn comes out black.
    int count = 0;
};

void readPalette(Reader& reader, int count, Palette* palette)
{
    palette->count = count;
    for (int i = 0; i < count * 3; ++i)
        palette->rgb[i] = static_cast<unsigned char>(reader.byte());
}

// The graphic control of the next frame.
struct Control
{
    int disposal = 0;
    // Indices run from 0 to 255, so -1 matches none of them.
    int transparent = -1;
    int delay = 0; // hundredths of a second
};

// The LZW codes of one frame's sub-blocks turned into palette indices, at most out.size().
// Returns how many indices were decoded: fewer when the data ends or breaks early.
std::size_t decodeIndices(Reader& reader, int minimum, std::vector<unsigned char>& out)
{
    const std::size_t wanted = out.size();
    std::size_t made = 0;
    // Codes start one bit wider than minimum, so 11 gives the widest codes the tables hold, 12
    // bits. The sub-blocks are skipped even when the value is refused, which lets the next frame
    // be found.
    if (minimum < 1 || minimum > 11) {
        reader.skipBlocks();
        return 0;
    }
    // The tables are not cleared between frames: a code above next ends the decoding, so entries
    // left from before are not reached. Each thread has its own tables.
    static thread_local std::uint16_t prefix[4096];
    static thread_local unsigned char suffix[4096];
    static thread_local unsigned char stack[4097];
    const int clear = 1 << minimum;
    const int end = clear + 1;
    int codeSize = minimum + 1;
    int next = clear + 2;
    int previous = -1;
    unsigned char first = 0;
    for (int i = 0; i < clear; ++i) {
        prefix[i] = 0;
        suffix[i] = static_cast<unsigned char>(i);
    }
    std::uint32_t bits = 0;
    int held = 0;
    bool done = false;
    for (unsigned block = reader.byte(); block != 0 && !reader.ended; block = reader.byte()) {
        for (unsigned b = 0; b < block; ++b) {
            const unsigned value = reader.byte();
            // Once decoding is over the remaining bytes are still read, so that the reader ends up
            // behind the terminator.
            if (done)
                continue;
            // Fewer than codeSize bits are left from before, so at most 11 + 8 = 19 bits are in
            // use here.
            bits |= std::uint32_t(value) << held;
            held += 8;
            while (held >= codeSize && !done) {
                // The lowest bits come first: with 3-bit codes the byte 0x8c gives 4 (the clear
                // code for a minimum of 2), then 1, and two bits stay held for the next byte.
                const int code = int(bits & ((1u << codeSize) - 1));
                bits >>= codeSize;
                held -= codeSize;
                if (code == clear) {
                    codeSize = minimum + 1;
                    next = clear + 2;
                    previous = -1;
                    continue;
                }
                // Besides the end code, a code not defined yet stops the frame. The code equal to
                // next is allowed only after a previous string, from which it can be built.
                if (code == end || code > next || (code == next && previous < 0)) {
                    done = true;
                    break;
                }
                int at = code;
                int count = 0;
                if (code == next) {
                    // The code being defined: the previous string and its own first index.
                    stack[count++] = first;
                    at = previous;
                }
                // Follows the string from its last index to its first. A prefix is smaller than
                // the code it belongs to, so the walk ends and the stack cannot overflow; taking
                // the stack from its top restores the order.
                while (at >= clear) {
                    stack[count++] = suffix[at];
                    at = prefix[at];
                }
                stack[count++] = static_cast<unsigned char>(at);
                first = static_cast<unsigned char>(at);
                while (count > 0 && made < wanted)
                    out[made++] = stack[--count];
                // The first code after a clear has no previous string and defines nothing. A full
                // table is used unchanged until the next clear code.
                if (previous >= 0 && next < 4096) {
                    prefix[next] = static_cast<std::uint16_t>(previous);
                    suffix[next] = first;
                    ++next;
                    // With a minimum of 2, codes have 3 bits until next reaches 8 and 4 bits from
                    // then on; they stop growing at 12.
                    if (next == 1 << codeSize && codeSize < 12)
                        ++codeSize;
                }
                previous = code;
                if (made == wanted)
                    done = true;
            }
        }
    }
    return made;
}

// The rows of an interlaced frame in the order they are stored: every 8th from 0, every 8th
// from 4, every 4th from 2, every 2nd from 1.
std::vector<int> storedRows(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(std::size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    // A height of 10 gives rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass])
            rows.push_back(y);
    return rows;
}

// Returns 0 with at least one frame, 1 when there is none or the canvas has no size, and 2 when
// the pixels exceed most. Data that stops early still yields the frames made before it.
int readFrames(const unsigned char* data, std::size_t size, int limit, GifFrames* gif,
               std::int64_t most)
{
    Reader reader{data, size};
    reader.skip(6);
    const int screenWidth = int(reader.word());
    const int screenHeight = int(reader.word());
    const unsigned flags = reader.byte();
    reader.skip(2); // the background index and the aspect: the canvas starts transparent
    Palette global;
    // The low three bits give the number of colours: 0 means 2 and 7 means 256, which just fills
    // Palette::rgb.
    if (flags & 0x80)
        readPalette(reader, 2 << (flags & 7), &global);
    if (reader.ended)
        return 1;

    std::vector<std::uint8_t> canvas;
    std::vector<std::uint8_t> saved;
    std::vector<unsigned char> indices;
    std::int64_t pixels = 0;
    Control control;
    while (int(gif->frames.size()) < limit) {
        const unsigned introducer = reader.byte();
        if (reader.ended || introducer == 0x3b)
            break;
        if (introducer == 0x21) {
            const unsigned label = reader.byte();
            if (label == 0xf9) {
                const unsigned length = reader.byte();
                const unsigned packed = reader.byte();
                control.delay = int(reader.word());
                const unsigned transparent = reader.byte();
                if (length > 4)
                    reader.skip(length - 4);
                // A packed byte of 0x09 gives disposal 2 and, through its lowest bit, a
                // transparent index that counts.
                control.disposal = int(packed >> 2 & 7);
                control.transparent = (packed & 1) ? int(transparent) : -1;
            }
            // For a graphic control this takes the terminator; for any other extension it passes
            // over the whole content.
            reader.skipBlocks();
            continue;
        }
        if (introducer != 0x2c)
            break; // no block starts so: the rest is not read
        const int left = int(reader.word());
        const int top = int(reader.word());
        const int width = int(reader.word());
        const int height = int(reader.word());
        const unsigned imageFlags = reader.byte();
        Palette local;
        if (imageFlags & 0x80)
            readPalette(reader, 2 << (imageFlags & 7), &local);
        const Palette& palette = (imageFlags & 0x80) ? local : global;
        const int minimum = int(reader.byte());
        if (reader.ended)
            break;

        // The canvas is sized once, by the first frame, and its area is checked before the memory
        // is taken. Later frames are clipped to it.
        if (gif->frames.empty()) {
            // A screen of no size takes the first frame's extent, as players do.
            gif->width = screenWidth > 0 ? screenWidth : left + width;
            gif->height = screenHeight > 0 ? screenHeight : top + height;
            if (gif->width < 1 || gif->height < 1)
                return 1;
            if (std::int64_t(gif->width) * gif->height > most)
                return 2;
            canvas.assign(std::size_t(gif->width) * std::size_t(gif->height) * 4, 0);
        }
        // Every frame stores a full canvas, so the budget counts canvas areas: with 100 by 100
        // pixels and most at 25000, the third frame brings the sum to 30000 and the whole read is
        // refused.
        pixels += std::int64_t(gif->width) * gif->height;
        if (pixels > most)
            return 2;

        // A frame larger than the budget is refused before its indices take memory.
        if (std::int64_t(width) * height > most)
            return 2;
        indices.assign(std::size_t(width) * std::size_t(height), 0);
        const std::size_t decoded = decodeIndices(reader, minimum, indices);
        // Saved before the frame is drawn, so that disposal 3 can bring this state back.
        if (control.disposal == 3)
            saved = canvas;
        // Draws the indices decoded, row by row in stored order, clipped to the canvas.
        const std::vector<int> rows = storedRows(height, (imageFlags & 0x40) != 0);
        // Pixels that were not decoded keep what the canvas showed. A frame of width 0 decodes
        // nothing, so the divisions by width are not reached.
        for (std::size_t i = 0; i < decoded; ++i) {
            const int index = indices[i];
            if (index == control.transparent)
                continue;
            const int x = left + int(i % std::size_t(width));
            const int y = top + rows[i / std::size_t(width)];
            if (x >= gif->width || y >= gif->height)
                continue;
            std::uint8_t* pixel =
                canvas.data() + (std::size_t(y) * std::size_t(gif->width) + std::size_t(x)) * 4;
            if (index < palette.count) {
                std::memcpy(pixel, palette.rgb + index * 3, 3);
            } else {
                pixel[0] = pixel[1] = pixel[2] = 0; // an index past the palette: black
            }
            pixel[3] = 255;
        }
        Rgba8Picture frame;
        frame.width = gif->width;
        frame.height = gif->height;
        // Copied before the disposal below, which affects only what the next frame starts from.
        frame.pixels = canvas;
        gif->frames.push_back(std::move(frame));
        // From hundredths of a second to milliseconds: 7 becomes 70, and 0 stays 0.
        gif->durations.push_back(control.delay * 10);

        // Clears only the frame's own rectangle, cut to the canvas, back to transparent. Values
        // other than 2 and 3 leave the drawing in place.
        if (control.disposal == 2) {
            const int right = std::min(gif->width, left + width);
            const int bottom = std::min(gif->height, top + height);
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    std::memset(canvas.data() +
                                    (std::size_t(y) * std::size_t(gif->width) + std::size_t(x)) * 4,
                                0, 4);
        } else if (control.disposal == 3) {
            canvas.swap(saved);
        }
        // A graphic control holds for one frame; the next starts from the defaults unless it
        // brings its own.
        control = Control();
    }
    return gif->frames.empty() ? 1 : 0;
}

} // namespace

bool is_gif(const unsigned char* data, std::size_t size)
{
    return size >= 6 &&
           (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

// Returns the codes of readFrames(), 1 as well for data without a GIF signature, and 3 when memory
// runs out. *gif is emptied first and is empty again after any code but 0.
int read_gif_frames(const unsigned char* data, std::size_t size, int limit, GifFrames* gif,
                    std::int64_t most)
{
    *gif = GifFrames();
    if (!is_gif(data, size))
        return 1;
    try {
        const int code = readFrames(data, size, limit, gif, most);
        if (code != 0)
            *gif = GifFrames();
        return code;
    } catch (const std::bad_alloc&) {
        *gif = GifFrames();
        return 3;
    }
}

Picture cells_of_rgba8(const Rgba8Picture& picture)
{
    Picture cells;
    cells.width = picture.width;
    cells.height = picture.height;
    const std::size_t count = std::size_t(picture.width) * std::size_t(picture.height);
    cells.cells.resize(count);
    const std::uint8_t* pixel = picture.pixels.data();
    for (std::size_t i = 0; i < count; ++i, pixel += 4) {
        // Alpha 128 and above makes the cell opaque, yet any alpha below 255 sets hasAlpha: a
        // pixel with alpha 200 does both.
        const bool opaque = pixel[3] >= 128;
        cells.hasAlpha = cells.hasAlpha || pixel[3] != 255;
        // The channel sum is at most 765 and takes the ten low bits, so picture_opaque has to lie
        // above them.
        cells.cells[i] = static_cast<std::uint16_t>((pixel[0] + pixel[1] + pixel[2]) |
                                                    (opaque ? picture_opaque : 0));
    }
    return cells;
}

bool is_sequence_pattern(const std::string& path)
{
    // Only '*' makes a pattern; a name with just '?' or '[' is taken as a plain file.
    return path.find('*') != std::string::npos;
}

namespace {

// a before b in name order, digit runs compared by their values.
bool beforeInNameOrder(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool digitB = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (digitA && digitB) {
            std::size_t endA = i, endB = j;
            while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA])))
                ++endA;
            while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB])))
                ++endB;
            // Leading zeros do not count; the longer run of digits is the larger number.
            std::size_t startA = i, startB = j;
            // Stops before the last digit, so that 000 keeps one digit and counts as 0.
            while (startA + 1 < endA && a[startA] == '0')
                ++startA;
            while (startB + 1 < endB && b[startB] == '0')
                ++startB;
            // Lengths are compared before digits, which needs no conversion that a long run could
            // overflow: walk-2 comes before walk-10 because one digit is fewer than two.
            if (endA - startA != endB - startB)
                return endA - startA < endB - startB;
            const int order = a.compare(startA, endA - startA, b, startB, endB - startB);
            if (order != 0)
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // One name has run out, and the one with less left comes first: walk before walk-1.
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b; // equal as numbers (walk-01, walk-1): the plain order decides
}

} // namespace

// When nothing matches or glob() fails the list is empty, which sequence_problem() reports as no
// matching file.
std::vector<std::string> sequence_files(const std::string& pattern)
{
    std::vector<std::string> files;
    glob_t found;
    if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i)
            files.emplace_back(found.gl_pathv[i]);
    }
    ::globfree(&found);
    // glob() sorts by plain text, which would put walk-10 before walk-2, so the files are sorted
    // again by number.
    std::stable_sort(files.begin(), files.end(), beforeInNameOrder);
    return files;
}

// An empty text means that the number of files is acceptable, from 1 up to most_frames.
std::string sequence_problem(std::size_t files)
{
    if (files == 0)
        return "No file matches the pattern.";
    if (files > std::size_t(most_frames))
        return std::to_string(files) + " files: at most " + std::to_string(most_frames) +
               " frames are read.";
    return std::string();
}
