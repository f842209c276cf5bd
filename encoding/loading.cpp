#include "loading.h"

#include <QFile>
#include <QImageReader>

namespace {

bool allowed(qint64 width, qint64 height)
{
    // Some readers hand out a signed size: a BMP stored top row first has a negative height.
    return qAbs(width) * qAbs(height) <= largest_picture;
}

// A GIF decodes to its logical screen, which its header may make larger than the first
// frame that QImageReader::size() reports.
bool gifScreenAllowed(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = file.read(10);
    if (head.size() < 10 || !head.startsWith("GIF"))
        return true;
    const auto le16 = [&head](int at) { return quint8(head[at]) | quint8(head[at + 1]) << 8; };
    return allowed(le16(6), le16(8));
}

} // namespace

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
    QImageReader reader(path);
    // The size comes from the header, before anything is decoded; a reader that cannot
    // tell it is checked after decoding instead.
    const QSize announced = reader.size();
    if (!picture_size_allowed(announced) || (reader.format() == "gif" && !gifScreenAllowed(path))) {
        *outcome = LoadOutcome::TooLarge;
        return QImage();
    }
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
