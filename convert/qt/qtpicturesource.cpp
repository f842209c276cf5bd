#include "qtpicturesource.h"

#include "qimageview.h"
#include "read.h"

#include <QFile>

SourceAnswer QtPictureSource::read(const std::string& path, std::unique_ptr<PictureView>* picture,
                                   std::string* message) const
{
    QString problem;
    const QImage image = read_picture(QFile::decodeName(path.c_str()), &problem);
    if (image.isNull()) {
        *message = problem.toStdString();
        return SourceAnswer::Failed;
    }
    *picture = std::make_unique<QImageView>(image);
    return SourceAnswer::Loaded;
}

SourceAnswer QtPictureSource::readFrames(const std::string& path,
                                         std::vector<std::unique_ptr<PictureView>>* frames,
                                         std::string* message) const
{
    QString problem;
    const QVector<QImage> images = read_frames(QFile::decodeName(path.c_str()), &problem);
    if (images.isEmpty()) {
        *message = problem.toStdString();
        return SourceAnswer::Failed;
    }
    frames->clear();
    for (const QImage& image : images)
        frames->push_back(std::make_unique<QImageView>(image));
    return SourceAnswer::Loaded;
}
