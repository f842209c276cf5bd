/*
 * Answers requests for pictures by path with views that the caller owns. Both methods decode the
 * path from its local bytes and read through read.h; on failure they set message and leave the
 * output views alone.
 */
#include "qtpicturesource.h"

#include "qimageview.h"
#include "read.h"

#include <QFile>

namespace {

QString pathOf(const std::string& path)
{
    return QFile::decodeName(QByteArray(path.data(), int(path.size())));
}

} // namespace

SourceAnswer QtPictureSource::read(const std::string& path, std::unique_ptr<PictureView>* picture,
                                   std::string* message) const
{
    QString problem;
    const QImage image = read_picture(pathOf(path), &problem);
    // A null image is the sign of failure; problem then holds the reason.
    if (image.isNull()) {
        *message = problem.toStdString();
        return SourceAnswer::Failed;
    }
    // The view has a QImage member of its own, so it can outlive the local image.
    picture->reset(new QImageView(image));
    return SourceAnswer::Loaded;
}

SourceAnswer QtPictureSource::readFrames(const std::string& path,
                                         std::vector<std::unique_ptr<PictureView>>* frames,
                                         std::string* message) const
{
    QString problem;
    const QVector<QImage> images = read_frames(pathOf(path), &problem);
    if (images.isEmpty()) {
        *message = problem.toStdString();
        return SourceAnswer::Failed;
    }
    // Views are appended after those already in frames, which is not cleared first.
    for (const QImage& image : images)
        frames->emplace_back(new QImageView(image));
    return SourceAnswer::Loaded;
}
