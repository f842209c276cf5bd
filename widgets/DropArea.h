#ifndef DROPAREA_H
#define DROPAREA_H

#include <QImage>
#include <QLabel>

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

  signals:
    void dropped(QImage image);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

#endif // DROPAREA_H
