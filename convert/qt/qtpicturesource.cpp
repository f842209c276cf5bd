/*
 * Loads pictures, frames, colours and Tiled maps through Qt and hands them out behind the view
 * classes that core works on. The loading methods ask opening_problem() first, except for a
 * sequence pattern, then give the reader a name made by QtPath and wrap its images in new views
 * that the caller owns. A failed load returns Failed with the reason in *message and leaves the
 * caller's views as they were. No state is kept between calls.
 */
#include "qtpicturesource.h"

#include "animation.h"
#include "qimagecolours.h"
#include "qimageview.h"
#include "read.h"
#include "textfiles.h"
#include "tiled.h"

#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file named as Qt can open it. A name that is no UTF-8 does not come back from a QString
// as its bytes: that file is opened here by its bytes and read through its descriptor.
class QtPath
{
  public:
    // Decodes the name and encodes it back: equal bytes mean that Qt reaches the same file by
    // name. Otherwise the name becomes the descriptor's entry, such as /proc/self/fd/5. If open()
    // fails, the decoded name stays and descriptor_ remains -1.
    explicit QtPath(const std::string& path)
    {
        const QByteArray bytes(path.data(), int(path.size()));
        name_ = QFile::decodeName(bytes);
        if (QFile::encodeName(name_) == bytes)
            return;
        descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor_ >= 0)
            name_ = QStringLiteral("/proc/self/fd/%1").arg(descriptor_);
    }
    // A copy would close the same descriptor a second time.
    QtPath(const QtPath&) = delete;
    QtPath& operator=(const QtPath&) = delete;
    ~QtPath()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    const QString& name() const { return name_; }

  private:
    QString name_;
    int descriptor_ = -1;
};

} // namespace

SourceAnswer QtPictureSource::read(const std::string& path, std::unique_ptr<PictureView>* picture,
                                   std::string* message) const
{
    *message = opening_problem(path);
    if (!message->empty())
        return SourceAnswer::Failed;
    QString problem;
    // The temporary QtPath lives until the whole statement is done, so its descriptor is still
    // open while the picture is read.
    const QImage image = read_picture(QtPath(path).name(), &problem);
    if (image.isNull()) {
        *message = problem.toStdString();
        return SourceAnswer::Failed;
    }
    picture->reset(new QImageView(image));
    return SourceAnswer::Loaded;
}

SourceAnswer QtPictureSource::readFrames(const std::string& path,
                                         std::vector<std::unique_ptr<PictureView>>* frames,
                                         std::string* message) const
{
    FrameTiming timing;
    return readTimedFrames(path, frames, &timing, message);
}

SourceAnswer QtPictureSource::readTimedFrames(const std::string& path,
                                            std::vector<std::unique_ptr<PictureView>>* frames,
                                            FrameTiming* timing, std::string* message) const
{
    *timing = FrameTiming();
    // A sequence's pattern names no file of its own: its files are told apart when read.
    if (!is_sequence_pattern(path)) {
        *message = opening_problem(path);
        if (!message->empty())
            return SourceAnswer::Failed;
    }
    QString problem;
    QVector<int> durations;
    const QVector<QImage> images = read_frames(QtPath(path).name(), &problem, &durations);
    if (images.isEmpty()) {
        *message = problem.toStdString();
        return SourceAnswer::Failed;
    }
    frames->clear();
    for (const QImage& image : images)
        frames->emplace_back(new QImageView(image));
    timing->durations.assign(durations.begin(), durations.end());
    return SourceAnswer::Loaded;
}

bool QtPictureSource::headerSize(const std::string& path, int* width, int* height) const
{
    // Only regular files are looked into: header bytes taken from standard input or a FIFO would
    // be gone for the read that follows.
    struct stat info;
    if (path == "-" || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    QImageReader reader(QtPath(path).name());
    // The size comes without decoding the pixels; it is invalid when the format's reader cannot
    // tell it.
    const QSize size = reader.size();
    if (!size.isValid())
        return false;
    *width = size.width();
    *height = size.height();
    return true;
}

SourceAnswer QtPictureSource::readColours(const std::string& path, bool frames,
                                          std::vector<std::unique_ptr<GintPictureView>>* pictures,
                                          std::string* message) const
{
    // A '*' makes a pattern only when frames are asked for; for a single picture it is an ordinary
    // character of the file name.
    if (!frames || !is_sequence_pattern(path)) {
        *message = opening_problem(path);
        if (!message->empty())
            return SourceAnswer::Failed;
    }
    QString problem;
    const QtPath name(path);
    const QVector<QImage> images = frames ? read_frames(name.name(), &problem)
                                          : QVector<QImage>{read_picture(name.name(), &problem)};
    // A single picture that failed is a list of one null image, so an empty list is not the only
    // sign of failure.
    if (images.isEmpty() || images.front().isNull()) {
        *message = problem.toStdString();
        return SourceAnswer::Failed;
    }
    pictures->clear();
    for (const QImage& image : images)
        pictures->emplace_back(new QImageColours(image));
    return SourceAnswer::Loaded;
}

SourceAnswer QtPictureSource::readTiledMap(const Request& request, LevelMade* level,
                                           std::string* message) const
{
    return tiled_level(request, level, message) ? SourceAnswer::Loaded : SourceAnswer::Failed;
}
