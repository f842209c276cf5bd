#include "loading.h"

#include "animation.h"
#include "guard.h"
#include "memorydevice.h"
#include "pngroad.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first bytes read: enough for the header of every format, so that a picture that
// claims too much is refused before the rest of it is read.
constexpr qint64 head_length = 64 * 1024;

// What a file may hold besides its first picture's pixels (other frames, pages, text,
// thumbnails), and the most bytes a pixel may take in any format (16-bit RGB written as
// decimal text takes 18).
constexpr qint64 input_slack = qint64(256) << 20;
constexpr qint64 input_per_pixel = 32;

bool allowed(qint64 width, qint64 height)
{
    return width * height <= largest_picture;
}

int magnitude(int value)
{
    return value == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : qAbs(value);
}

QByteArray suffix_of(const QString& path)
{
    return QFileInfo(path).suffix().toLower().toLatin1();
}

// Appends the device's bytes until it ends or the bytes number limit; false on a read
// error. A device that has nothing yet (a pipe, a socket) is waited for.
bool read_up_to(QIODevice* device, QByteArray* bytes, qint64 limit)
{
    while (bytes->size() < limit) {
        const int before = bytes->size();
        const qint64 step = std::min<qint64>(limit - before, qint64(1) << 20);
        bytes->resize(before + int(step));
        const qint64 got = device->read(bytes->data() + before, step);
        bytes->resize(before + int(std::max<qint64>(got, 0)));
        if (got < 0)
            return false;
        if (got == 0 && !device->waitForReadyRead(-1))
            return true;
    }
    return true;
}

// Whether the bytes start as the XBM reader wants: the first line that starts with "#",
// within the first 4 KiB, is a #define.
bool looks_like_xbm(const QByteArray& bytes)
{
    const int end = int(std::min<qint64>(bytes.size(), 4096));
    for (int at = 0; at < end;) {
        int line_end = bytes.indexOf('\n', at);
        if (line_end < 0)
            line_end = bytes.size();
        if (bytes.at(at) == '#')
            return bytes.mid(at, 7) == "#define";
        at = line_end + 1;
    }
    return false;
}

// The reader format for these bytes: the one the file's suffix names when that reader
// takes them, else the one their content shows, as Qt chooses for a named file. Qt's own
// check of XBM content decodes the whole picture, so that one is told from its header here;
// no other format read here starts with a line of "#".
QByteArray reader_format(const QByteArray& bytes, const QByteArray& suffix)
{
    if (looks_like_xbm(bytes))
        return QByteArrayLiteral("xbm");
    MemoryDevice device(&bytes);
    device.open(QIODevice::ReadOnly);
    if (!suffix.isEmpty() && suffix != "xbm" && QImageReader(&device, suffix).canRead())
        return suffix;
    device.seek(0);
    return QImageReader(&device).format();
}

// The size the header claims, in the given reader format.
QSize header_size(const QByteArray& bytes, const QByteArray& format)
{
    // The PNG reader would read (and inflate) every chunk before the first IDAT.
    if (format == "png")
        return head_size(bytes, format);
    MemoryDevice device(&bytes);
    device.open(QIODevice::ReadOnly);
    const QSize told = QImageReader(&device, format).size();
    // Some readers hand out a signed size: a BMP stored top row first has a negative height.
    QSize size = told == QSize() ? told : QSize(magnitude(told.width()), magnitude(told.height()));
    // A GIF decodes to its logical screen, which its header may make larger than the first
    // frame that QImageReader::size() reports, and frames may reach beyond that.
    if (format == "gif")
        size = size.expandedTo(gif_canvas(bytes));
    return size;
}

// Formats whose reader finds the size in a header at the start of the file, which the
// first bytes hold whole; the others are sized from those bytes by pictureguard.h, or
// once the file is read.
bool header_at_start(const QByteArray& format)
{
    static const QByteArrayList formats = {"bmp", "gif", "pbm",  "pgm", "ppm", "xbm",
                                           "xpm", "tga", "wbmp", "ico", "cur"};
    return formats.contains(format);
}

// Decodes the bytes in the reader format. Qt's PNG reader announces RGBA64 for 16-bit
// truecolour with a transparent colour but has libpng write three samples a pixel into
// it: the pixels come out shifted, and the end of each row is whatever the allocation
// held. Such a file is decoded with its colour key hidden (Qt then fills the fourth
// sample as opaque), and every pixel whose three samples equal the key is made
// transparent here.
QImage decode(QByteArray* bytes, const QByteArray& format)
{
    auto* data = reinterpret_cast<unsigned char*>(bytes->data());
    const std::size_t size = std::size_t(bytes->size());
    PngColourKey key{0, 0, 0};
    bool keyed = format == "png" && png_colour_key(data, size, &key);
    if (keyed) {
        // Only a key that Qt's reader took makes it announce RGBA64.
        MemoryDevice memory(bytes);
        memory.open(QIODevice::ReadOnly);
        keyed = QImageReader(&memory, format).imageFormat() == QImage::Format_RGBA64;
    }
    if (keyed)
        hide_png_colour_key(data, size);
    MemoryDevice memory(bytes);
    memory.open(QIODevice::ReadOnly);
    lift_reader_allocation_limit();
    QImageReader reader(&memory, format);
    QImage image;
    if (format == "png") {
        // Qt's PNG reader decodes into the picture it is handed when that has the right
        // size and format. libpng writes only some bits of the bytes of narrow interlaced
        // one-bit rows: in a picture of zeros, none is left uninitialised.
        image = QImage(reader.size(), reader.imageFormat());
        image.fill(0);
    }
    if (!reader.read(&image))
        return QImage();
    if (!keyed)
        return image;
    image = image.convertToFormat(QImage::Format_RGBA64);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgba64*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x].red() == key.red && line[x].green() == key.green &&
                line[x].blue() == key.blue)
                line[x].setAlpha(0);
    }
    return image;
}

LoadOutcome outcome_of(GuardVerdict verdict)
{
    return verdict == GuardVerdict::TooLarge ? LoadOutcome::TooLarge : LoadOutcome::Unreadable;
}

// Opens a regular file for reading without blocking on it: a FIFO or a device is opened
// without waiting for a writer, then refused by what the open file is.
bool open_regular(const QString& path, QFile* file)
{
    struct stat status;
    const QByteArray name = QFile::encodeName(path);
    if (path.isEmpty() || ::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file->open(descriptor, QIODevice::ReadOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    return true;
}

// Reads a picture's bytes from the device and checks them, as load_picture describes,
// with its reader format; false with the outcome set when they do not pass.
bool read_guarded(QIODevice* device, const QByteArray& suffix, QByteArray* bytes,
                  QByteArray* format, LoadOutcome* outcome)
{
    *outcome = LoadOutcome::Unreadable;
    if (!device || !device->isReadable())
        return false;
    if (!read_up_to(device, bytes, head_length))
        return false;
    qint64 limit = largest_input;
    if (bytes->size() == head_length) {
        const QByteArray first = reader_format(*bytes, suffix);
        if (!first.isEmpty() && !format_guarded(first))
            return false;
        QSize claimed = head_size(*bytes, first);
        if (!claimed.isValid() && header_at_start(first))
            claimed = header_size(*bytes, first);
        if (claimed.isValid()) {
            if (!picture_size_allowed(claimed)) {
                *outcome = LoadOutcome::TooLarge;
                return false;
            }
            limit = std::min(limit, input_slack + input_per_pixel * claimed.width() *
                                                      qint64(claimed.height()));
        }
        if (!read_up_to(device, bytes, limit + 1) || bytes->size() > limit)
            return false;
    }

    *format = reader_format(*bytes, suffix);
    if (format->isEmpty())
        return false;
    const GuardVerdict verdict = guard_picture(bytes, *format);
    if (verdict != GuardVerdict::Pass) {
        *outcome = outcome_of(verdict);
        return false;
    }
    // The size comes from the header, before anything is decoded; a picture whose reader
    // cannot tell it is checked after decoding instead.
    const QSize claimed = header_size(*bytes, *format);
    if (claimed.isValid() && !picture_size_allowed(claimed)) {
        *outcome = LoadOutcome::TooLarge;
        return false;
    }
    return true;
}

// Decodes bytes that read_guarded passed; a picture whose reader could not tell its size
// before is checked once decoded. A null image unless the outcome is Loaded.
QImage decode_guarded(QByteArray* bytes, const QByteArray& format, LoadOutcome* outcome)
{
    *outcome = LoadOutcome::Unreadable;
    QImage image = decode(bytes, format);
    if (image.isNull())
        return QImage();
    if (!picture_size_allowed(image.size())) {
        *outcome = LoadOutcome::TooLarge;
        return QImage();
    }
    *outcome = LoadOutcome::Loaded;
    return image;
}

} // namespace

QSize claimed_size(const QByteArray& bytes, const QByteArray& suffix)
{
    const QByteArray format = reader_format(bytes, suffix);
    return format.isEmpty() ? QSize() : header_size(bytes, format);
}

QSize claimed_size(const QString& path)
{
    QFile file(path);
    QByteArray bytes;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        !read_up_to(&file, &bytes, largest_input))
        return QSize();
    return claimed_size(bytes, suffix_of(path));
}

bool picture_size_allowed(const QSize& size)
{
    return allowed(size.width(), size.height());
}

void lift_reader_allocation_limit()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // 8 bytes a pixel (RGBA64) of the largest picture, in megabytes, and room for a copy.
    constexpr int megabytes = int(largest_picture * 8 * 2 >> 20);
    if (QImageReader::allocationLimit() != megabytes)
        QImageReader::setAllocationLimit(megabytes);
#endif
}

QImage load_picture(const QString& path, LoadOutcome* outcome)
{
    *outcome = LoadOutcome::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QImage();
    return load_picture(&file, outcome);
}

QImage load_picture(QIODevice* device, LoadOutcome* outcome)
{
    const auto* file = qobject_cast<const QFileDevice*>(device);
    return load_picture(device, file ? suffix_of(file->fileName()) : QByteArray(), outcome);
}

QImage load_picture(QIODevice* device, const QByteArray& suffix, LoadOutcome* outcome)
{
    QByteArray bytes;
    QByteArray format;
    if (!read_guarded(device, suffix, &bytes, &format, outcome))
        return QImage();
    return decode_guarded(&bytes, format, outcome);
}

QImage load_regular_picture(const QString& path, LoadOutcome* outcome)
{
    *outcome = LoadOutcome::Unreadable;
    QFile file;
    if (!open_regular(path, &file))
        return QImage();
    return load_picture(&file, suffix_of(path), outcome);
}

QSize probe_picture_size(const QString& path, LoadOutcome* outcome)
{
    *outcome = LoadOutcome::Unreadable;
    QFile file;
    QByteArray bytes;
    QByteArray format;
    if (!open_regular(path, &file) ||
        !read_guarded(&file, suffix_of(path), &bytes, &format, outcome))
        return QSize();
    // The header tells the size; a format whose header does not is decoded, checked.
    const QSize told = header_size(bytes, format);
    if (told.isValid()) {
        *outcome = LoadOutcome::Loaded;
        return told;
    }
    const QImage image = decode_guarded(&bytes, format, outcome);
    return image.isNull() ? QSize() : image.size();
}

QVector<QImage> load_frames(const QString& path, int limit, LoadOutcome* outcome,
                            QVector<int>* durations)
{
    *outcome = LoadOutcome::Unreadable;
    QFile file;
    if (!open_regular(path, &file))
        return {};
    return load_frames(&file, suffix_of(path), limit, outcome, durations);
}

namespace {

// The frames of a GIF composed by core's reader, which the PNG road's program shares, so
// that both programs give the same frames.
QVector<QImage> gifFrames(const QByteArray& bytes, int limit, LoadOutcome* outcome,
                          QVector<int>* durations)
{
    GifFrames gif;
    const int code =
        read_gif_frames(reinterpret_cast<const unsigned char*>(bytes.constData()),
                        std::size_t(bytes.size()), limit, &gif);
    *outcome = code == 2 ? LoadOutcome::TooLarge : LoadOutcome::Unreadable;
    if (code != 0)
        return {};
    QVector<QImage> frames;
    for (const Rgba8Picture& frame : gif.frames) {
        QImage image(frame.width, frame.height, QImage::Format_ARGB32);
        if (image.isNull())
            return {};
        for (int y = 0; y < frame.height; ++y) {
            const std::uint8_t* from = frame.pixels.data() + std::size_t(y) * frame.width * 4;
            QRgb* to = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < frame.width; ++x, from += 4)
                to[x] = qRgba(from[0], from[1], from[2], from[3]);
        }
        frames.append(image);
    }
    if (durations)
        *durations = QVector<int>(gif.durations.begin(), gif.durations.end());
    *outcome = LoadOutcome::Loaded;
    return frames;
}

} // namespace

QVector<QImage> load_frames(QIODevice* device, const QByteArray& suffix, int limit,
                            LoadOutcome* outcome, QVector<int>* durations)
{
    if (durations)
        durations->clear();
    QByteArray bytes;
    QByteArray format;
    if (!read_guarded(device, suffix, &bytes, &format, outcome))
        return {};
    if (format == "gif")
        return gifFrames(bytes, limit, outcome, durations);
    // A PNG holds one picture: read as one, with the colour key read as load_picture does.
    if (format == "png") {
        const QImage picture = decode_guarded(&bytes, format, outcome);
        return picture.isNull() ? QVector<QImage>() : QVector<QImage>{picture};
    }
    *outcome = LoadOutcome::Unreadable;
    MemoryDevice memory(&bytes);
    memory.open(QIODevice::ReadOnly);
    lift_reader_allocation_limit();
    QImageReader reader(&memory, format);
    // The guard reads every frame's edges of a GIF only; of any other format the first
    // picture alone is checked, so that one alone is decoded.
    if (format != "gif")
        limit = std::min(limit, 1);
    QVector<QImage> frames;
    qint64 pixels = 0;
    while (frames.size() < limit) {
        QImage frame = reader.read();
        if (frame.isNull())
            break;
        pixels += qint64(frame.width()) * frame.height();
        if (!picture_size_allowed(frame.size()) || pixels > largest_picture) {
            *outcome = LoadOutcome::TooLarge;
            return {};
        }
        frames.append(frame);
        if (!reader.canRead())
            break;
    }
    *outcome = frames.isEmpty() ? LoadOutcome::Unreadable : LoadOutcome::Loaded;
    return frames;
}
