#include "loading.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <limits>

namespace {

bool allowed(qint64 width, qint64 height)
{
    return width * height <= largest_picture;
}

int magnitude(int value)
{
    return value == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : qAbs(value);
}

} // namespace

QSize claimed_size(const QString& path)
{
    QImageReader reader(path);
    const QSize told = reader.size();
    // Some readers hand out a signed size: a BMP stored top row first has a negative height.
    QSize size = told == QSize() ? told : QSize(magnitude(told.width()), magnitude(told.height()));
    // A GIF decodes to its logical screen, which its header may make larger than the first
    // frame that QImageReader::size() reports.
    if (reader.format() == "gif") {
        QFile file(path);
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(10) : QByteArray();
        if (head.size() == 10 && head.startsWith("GIF")) {
            const auto le16 = [&head](int at) {
                return int(quint8(head[at]) | quint8(head[at + 1]) << 8);
            };
            size = size.expandedTo(QSize(le16(6), le16(8)));
        }
    }
    return size;
}

QString too_large_message()
{
    return QStringLiteral("Image too large: over 8192 x 8192 pixels.");
}

bool picture_size_allowed(const QSize& size)
{
    return allowed(size.width(), size.height());
}

QImage load_picture(const QString& path, LoadOutcome* outcome)
{
    // The size comes from the header, before anything is decoded; a picture whose reader
    // cannot tell it is checked after decoding instead.
    const QSize claimed = claimed_size(path);
    if (claimed.isValid() && !picture_size_allowed(claimed)) {
        *outcome = LoadOutcome::TooLarge;
        return QImage();
    }
    QImage image = QImageReader(path).read();
    if (image.isNull()) {
        *outcome = LoadOutcome::Unreadable;
        return QImage();
    }
    if (!picture_size_allowed(image.size())) {
        *outcome = LoadOutcome::TooLarge;
        return QImage();
    }
    *outcome = LoadOutcome::Loaded;
    return image;
}

QImage load_picture(QIODevice* device, LoadOutcome* outcome)
{
    // Read whole once, then sized and decoded from memory like a file.
    QByteArray bytes = device->readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull()) {
        *outcome = LoadOutcome::Unreadable;
        return QImage();
    }
    if (!picture_size_allowed(image.size())) {
        *outcome = LoadOutcome::TooLarge;
        return QImage();
    }
    *outcome = LoadOutcome::Loaded;
    return image;
}

QVector<QImage> load_frames(const QString& path, int limit, LoadOutcome* outcome)
{
    const QSize claimed = claimed_size(path);
    if (claimed.isValid() && !picture_size_allowed(claimed)) {
        *outcome = LoadOutcome::TooLarge;
        return {};
    }
    QImageReader reader(path);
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
