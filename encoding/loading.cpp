#include "loading.h"

#include <QImageReader>

QString too_large_message()
{
    return QStringLiteral("Image too large: over 8192 x 8192 pixels.");
}

bool picture_size_allowed(const QSize& size)
{
    return qint64(size.width()) * size.height() <= largest_picture;
}

QImage load_picture(const QString& path, LoadOutcome* outcome)
{
    QImageReader reader(path);
    // A reader that cannot tell the size before decoding is checked after it instead.
    const QSize announced = reader.size();
    if (announced.isValid() && !picture_size_allowed(announced)) {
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
