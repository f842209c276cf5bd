#include "PngImage.h"

#include <QFile>

#include <cstdlib>

#include <sys/stat.h>

PngImage::~PngImage()
{
    clear();
}

void PngImage::clear()
{
    std::free(made.data);
    std::free(other.data);
    made = Image{0, nullptr};
    other = Image{0, nullptr};
    size = PngSize{0, 0};
}

bool PngImage::read(const QString& path, bool variant)
{
    clear();
    // Regular files only: a pipe or FIFO read here would be lost to the general road, which
    // reads it once.
    struct stat status;
    if (path == QLatin1String("-") || ::stat(QFile::encodeName(path).constData(), &status) != 0 ||
        !S_ISREG(status.st_mode) || status.st_size < 8)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 length = file.size();
    uchar* data = file.map(0, length);
    if (data == nullptr)
        return false;
    Image ml{0, nullptr};
    Image bits{0, nullptr};
    const int code = encode_png(data, std::size_t(length), &ml, variant ? &bits : nullptr, &size);
    file.unmap(data);
    if (code != 0)
        return false;
    if (variant) {
        made = bits;
        other = ml;
    } else {
        made = ml;
    }
    return true;
}
