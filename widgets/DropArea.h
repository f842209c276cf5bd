#ifndef DROPAREA_H
#define DROPAREA_H

#include <QImage>
#include <QLabel>
#include <QString>

class QMimeData;

// The most bytes of a dropped URL list or a pasted text that are looked at for the file
// they name: the first line names it (a path, percent-encoded, is a few times PATH_MAX at
// most), and a list of a gigabyte is not split whole.
constexpr int first_lines_bound = 64 * 1024;

// The drop target of a page and its status display.
class DropArea : public QLabel
{
    Q_OBJECT

  public:
    enum AnalysisResult
    {
        Ok = 0,
        Warning = 1,
        Error = 2
    };

    explicit DropArea(QWidget* parent = nullptr);

    // Shows a status: its colour, and the given text (the prompt for Ok).
    void setResult(DropArea::AnalysisResult result, QString text);

    // Loads what a drop, a paste or another source hands over, the way a drop does: image
    // data first, else the first URL as a file. Encoded image data and files pass the
    // loader's checks of each format before they are decoded, and only a regular file is
    // read. Emits dropped on success, else shows the failure. Image data is known by
    // pictureName ("dropped picture" for a drop).
    void loadMime(const QMimeData* mime, const QString& pictureName);

    // Loads a picture file as a drop of its file URL does.
    void loadFile(const QString& path);

    // What the picture last emitted came from: its file's path, or the name given to
    // image data. Empty before the first.
    QString source() const;

  signals:
    void dropped(QImage image);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    QString lastSource;
};

#endif // DROPAREA_H
