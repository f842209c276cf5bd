#include "guard.h"

#include "loading.h"
#include "pngchunks.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

quint32 be16(const uchar* p)
{
    return quint32(p[0]) << 8 | p[1];
}

quint32 be32(const uchar* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

quint32 le16(const uchar* p)
{
    return quint32(p[1]) << 8 | p[0];
}

quint32 le32(const uchar* p)
{
    return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}

// Whether a picture of width x height pixels may be decoded; sides up to 2^64 - 1.
bool fits(quint64 width, quint64 height)
{
    const quint64 largest = quint64(largest_picture);
    return width <= largest && height <= largest && width * height <= largest;
}

QSize clamped_size(quint64 width, quint64 height)
{
    const quint64 most = quint64(std::numeric_limits<int>::max());
    return QSize(int(std::min(width, most)), int(std::min(height, most)));
}

const uchar png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool is_png(const uchar* data, qint64 size)
{
    return size >= 8 && std::memcmp(data, png_signature, 8) == 0;
}

// The IHDR size of a PNG stream; invalid when the stream does not start with one.
QSize png_size(const uchar* data, qint64 size)
{
    if (!is_png(data, size) || size < 8 + 8 + 8 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return QSize();
    return clamped_size(be32(data + 16), be32(data + 20));
}

// Renames the text chunks of a PNG stream, and every colour profile after the first, to
// a private ancillary type that the reader skips unread instead of inflating and keeping
// it: each compressed text may inflate to megabytes. Their checksums are made anew.
void hide_png_text(uchar* data, qint64 size)
{
    bool profile = false;
    for_each_chunk(data, std::size_t(size), [&](const PngChunk& chunk) {
        const uchar* type = chunk.body - 4;
        const bool text = std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 ||
                          std::memcmp(type, "iTXt", 4) == 0;
        const bool second_profile =
            std::memcmp(type, "iCCP", 4) == 0 && std::exchange(profile, true);
        if (text || second_profile)
            retype_png_chunk(data, chunk, "blSk");
        return true;
    });
}

// The scans of a JPEG stream up to its end marker, and its frame's size.
struct JpegScans
{
    int scans = 0;
    quint64 width = 0;
    quint64 height = 0;
};

bool is_frame_marker(uchar marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Walks the markers as the decoder meets them: segments are skipped by their length, and
// between them (in entropy-coded data) every 0xff not followed by 0x00 or a restart
// marker starts the next marker.
bool walk_jpeg(const uchar* data, qint64 size, JpegScans* found)
{
    if (size < 4 || data[0] != 0xff || data[1] != 0xd8)
        return false;
    qint64 at = 2;
    while (at < size) {
        const uchar* next =
            static_cast<const uchar*>(std::memchr(data + at, 0xff, size_t(size - at)));
        if (!next)
            return true;
        at = next - data;
        while (at < size && data[at] == 0xff)
            ++at;
        if (at >= size)
            return true;
        const uchar marker = data[at++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            continue;
        if (marker == 0xd9)
            return true;
        if (at + 2 > size)
            return true;
        const qint64 length = be16(data + at);
        if (length < 2)
            return false;
        if (marker == 0xda)
            ++found->scans;
        else if (is_frame_marker(marker) && length >= 7 && at + 7 <= size) {
            found->height = be16(data + at + 3);
            found->width = be16(data + at + 5);
        }
        at += length;
    }
    return true;
}

// The scan-pixels a progressive decode may cost for a picture of this many pixels: the
// decoder passes over the whole picture once per scan.
quint64 jpeg_work_allowed(quint64 pixels)
{
    const quint64 scans = std::clamp<quint64>(
        pixels == 0 ? quint64(largest_jpeg_scans)
                    : quint64(jpeg_scans_at_largest) * quint64(largest_picture) / pixels,
        quint64(jpeg_scans_at_largest), quint64(largest_jpeg_scans));
    return scans * std::max<quint64>(pixels, 1);
}

GuardVerdict guard_jpeg(const QByteArray& bytes)
{
    JpegScans found;
    walk_jpeg(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), &found);
    if (!fits(found.width, found.height))
        return GuardVerdict::TooLarge;
    const quint64 pixels = found.width * found.height;
    return quint64(found.scans) * pixels <= jpeg_work_allowed(pixels) ? GuardVerdict::Pass
                                                                      : GuardVerdict::Unreadable;
}

// Every picture of an icon's directory is checked, the one decoded and the others.
// A PNG entry is sized from its own header, not from the directory, which says at most
// 256 x 256. A bitmap entry the reader sizes from the directory, so it is small anyway.
GuardVerdict guard_icon(QByteArray* bytes)
{
    uchar* data = reinterpret_cast<uchar*>(bytes->data());
    const qint64 size = bytes->size();
    if (size < 6)
        return GuardVerdict::Pass;
    const qint64 count = le16(data + 4);
    for (qint64 i = 0; i < count && 6 + 16 * (i + 1) <= size; ++i) {
        const uchar* entry = data + 6 + 16 * i;
        const qint64 length = le32(entry + 8);
        const qint64 offset = le32(entry + 12);
        if (offset >= size)
            continue;
        const qint64 available = std::min(length, size - offset);
        if (!is_png(data + offset, available))
            continue;
        const QSize inside = png_size(data + offset, available);
        if (inside.isValid() && !picture_size_allowed(inside))
            return GuardVerdict::TooLarge;
        // Only the first picture is decoded; walking only its chunks keeps the work linear
        // however the entries overlap.
        if (i == 0)
            hide_png_text(data + offset, available);
    }
    return GuardVerdict::Pass;
}

// Reads the first directory of a TIFF file (classic or BigTIFF, either byte order),
// which is the one the reader decodes.
class TiffDirectory
{
  public:
    TiffDirectory(const uchar* data, qint64 size) : data(data), size(size)
    {
        if (size < 8 || !(std::memcmp(data, "II", 2) == 0 || std::memcmp(data, "MM", 2) == 0))
            return;
        little = data[0] == 'I';
        const quint64 version = number(2, 2);
        if (version == 43) {
            big = true;
            if (number(4, 2) != 8)
                return;
            first = number(8, 8);
        } else if (version == 42) {
            first = number(4, 4);
        } else {
            return;
        }
        const int count_size = big ? 8 : 2;
        if (!inside(first, count_size))
            return;
        entries = number(qint64(first), count_size);
        const quint64 entry_size = big ? 20 : 12;
        if (entries > quint64(size) / entry_size ||
            !inside(first + count_size, entries * entry_size))
            return;
        valid = true;
    }

    bool isValid() const { return valid; }

    // Where the values of a tag lie, their count and the size of one; false when the
    // tag is missing or its values lie outside the file.
    bool find(quint16 tag, qint64* at, quint64* count, int* value_size) const
    {
        const int count_size = big ? 8 : 2;
        const qint64 entry_size = big ? 20 : 12;
        for (quint64 i = 0; i < entries; ++i) {
            const qint64 entry = qint64(first) + count_size + qint64(i) * entry_size;
            if (number(entry, 2) != tag)
                continue;
            *value_size = type_size(int(number(entry + 2, 2)));
            *count = number(entry + 4, big ? 8 : 4);
            if (*value_size == 0 || *count > quint64(size))
                return false;
            const quint64 bytes = *count * quint64(*value_size);
            const int inline_size = big ? 8 : 4;
            const qint64 field = entry + (big ? 12 : 8);
            *at = bytes <= quint64(inline_size) ? field : qint64(number(field, inline_size));
            return inside(quint64(*at), bytes);
        }
        return false;
    }

    // The index-th value of a tag, or the given default when the tag is missing.
    quint64 value(quint16 tag, quint64 index, quint64 missing) const
    {
        qint64 at = 0;
        quint64 count = 0;
        int value_size = 0;
        if (!find(tag, &at, &count, &value_size) || index >= count)
            return missing;
        return value_at(at, index, value_size);
    }

    // The index-th of the values found at at, each of value_size bytes.
    quint64 value_at(qint64 at, quint64 index, int value_size) const
    {
        return number(at + qint64(index) * value_size, value_size);
    }

  private:
    static int type_size(int type)
    {
        switch (type) {
        case 1:
        case 2:
        case 6:
        case 7:
            return 1;
        case 3:
        case 8:
            return 2;
        case 4:
        case 9:
        case 11:
        case 13:
            return 4;
        case 5:
        case 10:
        case 12:
        case 16:
        case 17:
        case 18:
            return 8;
        default:
            return 0;
        }
    }

    bool inside(quint64 at, quint64 length) const
    {
        return at <= quint64(size) && length <= quint64(size) - at;
    }

    quint64 number(qint64 at, int length) const
    {
        if (at < 0 || !inside(quint64(at), quint64(length)))
            return 0;
        quint64 value = 0;
        for (int i = 0; i < length; ++i) {
            const uchar byte = data[at + (little ? length - 1 - i : i)];
            value = value << 8 | byte;
        }
        return value;
    }

    const uchar* data;
    qint64 size;
    bool little = true;
    bool big = false;
    bool valid = false;
    quint64 first = 0;
    quint64 entries = 0;
};

quint64 rounded_up(quint64 value, quint64 step)
{
    return (value + step - 1) / step * step;
}

// The reader allocates one tile or strip whole and decodes each into it, so these are
// bounded by the picture: a tile may reach past the picture's edge, but by no more than
// its rounding to 16 or a common tile of 1024 x 1024 pixels. Every strip or tile must lie
// inside the file, and JPEG-coded ones may take no more scans than a JPEG file.
GuardVerdict guard_tiff(const QByteArray& bytes)
{
    const uchar* data = reinterpret_cast<const uchar*>(bytes.constData());
    const TiffDirectory directory(data, bytes.size());
    if (!directory.isValid())
        return GuardVerdict::Pass;
    const quint64 width = directory.value(256, 0, 0);
    const quint64 height = directory.value(257, 0, 0);
    if (!fits(width, height))
        return GuardVerdict::TooLarge;
    // A picture without pixels is the reader's to refuse; nothing below may divide by it.
    if (width == 0 || height == 0)
        return GuardVerdict::Pass;
    const quint64 samples = directory.value(277, 0, 1);
    const quint64 depth = directory.value(258, 0, 1);
    if (samples == 0 || samples > 16 || depth > 64 || samples * depth > 128)
        return GuardVerdict::Unreadable;
    const quint64 compression = directory.value(259, 0, 1);
    // Old-style JPEG coding, long deprecated, whose decoder guesses at missing tables.
    if (compression == 6)
        return GuardVerdict::Unreadable;
    const quint64 planes = directory.value(284, 0, 1) == 2 ? samples : 1;

    quint16 offsets_tag = 273;
    quint16 counts_tag = 279;
    quint64 part_width = width;
    quint64 part_height = std::min(directory.value(278, 0, height), height);
    quint64 parts = 0;
    if (directory.value(322, 0, 0) != 0 || directory.value(323, 0, 0) != 0) {
        offsets_tag = 324;
        counts_tag = 325;
        part_width = directory.value(322, 0, 0);
        part_height = directory.value(323, 0, 0);
        if (part_width == 0 || part_height == 0)
            return GuardVerdict::Unreadable;
        const quint64 area =
            std::max<quint64>(rounded_up(width, 16) * rounded_up(height, 16), quint64(1024) * 1024);
        if (part_width > area || part_height > area || part_width * part_height > area)
            return GuardVerdict::Unreadable;
        parts =
            ((width + part_width - 1) / part_width) * ((height + part_height - 1) / part_height);
    } else {
        // The reader takes no rows per strip as one strip of the whole picture.
        if (part_height == 0)
            part_height = height;
        parts = (height + part_height - 1) / part_height;
    }
    parts *= planes;

    qint64 offsets_at = 0;
    qint64 counts_at = 0;
    quint64 offsets = 0;
    quint64 counts = 0;
    int offset_size = 0;
    int count_size = 0;
    if (!directory.find(offsets_tag, &offsets_at, &offsets, &offset_size) ||
        !directory.find(counts_tag, &counts_at, &counts, &count_size))
        return GuardVerdict::Pass;
    const quint64 checked = std::min({offsets, counts, parts});
    const quint64 part_pixels = part_width * part_height;
    quint64 work = 0;
    quint64 walked = 0;
    for (quint64 i = 0; i < checked; ++i) {
        const quint64 at = directory.value_at(offsets_at, i, offset_size);
        const quint64 length = directory.value_at(counts_at, i, count_size);
        if (at > quint64(bytes.size()) || length > quint64(bytes.size()) - at)
            return GuardVerdict::Unreadable;
        if (compression == 7) {
            // JPEG-coded parts that overlap are each decoded whole: no writer makes them.
            walked += length;
            if (walked > quint64(bytes.size()))
                return GuardVerdict::Unreadable;
            JpegScans found;
            walk_jpeg(data + at, qint64(length), &found);
            work += quint64(found.scans) * part_pixels;
        }
    }
    if (work > jpeg_work_allowed(width * height))
        return GuardVerdict::Unreadable;
    return GuardVerdict::Pass;
}

GuardVerdict guard_gif(const QByteArray& bytes)
{
    const QSize canvas = gif_canvas(bytes);
    return canvas.isValid() && !picture_size_allowed(canvas) ? GuardVerdict::TooLarge
                                                             : GuardVerdict::Pass;
}

bool one_of(const QByteArray& format, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&format](const char* name) { return format == name; });
}

} // namespace

bool format_guarded(const QByteArray& format)
{
    // Checked below: PNG, JPEG, TIFF, icons and GIF (by every frame's edges). The others
    // are decoded in one pass over a picture of the size their header tells, which the
    // loader checks: BMP (by its height's magnitude), PBM, PGM, PPM, XBM and XPM (their text
    // header), TGA (an 18-byte header; the reader decodes uncompressed pictures only),
    // WBMP (its header), WebP (its canvas; one frame is decoded).
    // Refused: ICNS and MNG, whose readers tell no size before decoding and whose
    // pictures may hold others of any size, and any other reader that may be installed,
    // whose costs are not known here.
    return one_of(format, {"png", "jpeg", "jpg", "tiff", "tif", "ico", "cur", "bmp", "gif", "pbm",
                           "pgm", "ppm", "xbm", "xpm", "tga", "wbmp", "webp"});
}

QSize head_size(const QByteArray& head, const QByteArray& format)
{
    const uchar* data = reinterpret_cast<const uchar*>(head.constData());
    if (format == "png")
        return png_size(data, head.size());
    if (one_of(format, {"jpeg", "jpg"})) {
        JpegScans found;
        walk_jpeg(data, head.size(), &found);
        return found.width == 0 ? QSize() : clamped_size(found.width, found.height);
    }
    if (one_of(format, {"tiff", "tif"})) {
        const TiffDirectory directory(data, head.size());
        const quint64 width = directory.isValid() ? directory.value(256, 0, 0) : 0;
        const quint64 height = directory.isValid() ? directory.value(257, 0, 0) : 0;
        return width == 0 || height == 0 ? QSize() : clamped_size(width, height);
    }
    return QSize();
}

QSize gif_canvas(const QByteArray& bytes)
{
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 n = bytes.size();
    if (n < 13 || std::memcmp(p, "GIF8", 4) != 0)
        return QSize();
    quint64 width = le16(p + 6);
    quint64 height = le16(p + 8);
    if (width != 0 && height != 0)
        return clamped_size(width, height);
    qint64 at = 13;
    if (p[10] & 0x80)
        at += qint64(3) << ((p[10] & 7) + 1);
    const auto skip_sub_blocks = [&] {
        while (at < n && p[at] != 0)
            at += qint64(p[at]) + 1;
        ++at;
    };
    while (at < n) {
        const uchar kind = p[at++];
        if (kind == 0x2c && at + 9 <= n) {
            width = std::max<quint64>(width, le16(p + at) + le16(p + at + 4));
            height = std::max<quint64>(height, le16(p + at + 2) + le16(p + at + 6));
            const uchar flags = p[at + 8];
            at += 9;
            if (flags & 0x80)
                at += qint64(3) << ((flags & 7) + 1);
            ++at; // LZW minimum code size
            skip_sub_blocks();
        } else if (kind == 0x21) {
            ++at; // extension label
            skip_sub_blocks();
        } else {
            break;
        }
    }
    return clamped_size(width, height);
}

GuardVerdict guard_picture(QByteArray* bytes, const QByteArray& format)
{
    if (!format_guarded(format))
        return GuardVerdict::Unreadable;
    if (format == "png") {
        hide_png_text(reinterpret_cast<uchar*>(bytes->data()), bytes->size());
        return GuardVerdict::Pass;
    }
    if (one_of(format, {"jpeg", "jpg"}))
        return guard_jpeg(*bytes);
    if (one_of(format, {"tiff", "tif"}))
        return guard_tiff(*bytes);
    if (one_of(format, {"ico", "cur"}))
        return guard_icon(bytes);
    if (format == "gif")
        return guard_gif(*bytes);
    return GuardVerdict::Pass;
}
