#ifndef DRAGSOURCE_H
#define DRAGSOURCE_H

#include <QLabel>
#include <QMimeData>

// A small window that starts a real drag of its payload when the mouse is pressed on it.
// It reports the drag's progress on standard output, one line per event, so that a test
// driver can wait for each step instead of sleeping.
class DragSource : public QLabel
{
    Q_OBJECT

  public:
    // Takes ownership of payload; lingerMs is how long the data stays served after the drop.
    DragSource(QMimeData* payload, int lingerMs, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QMimeData* payload;
    int lingerMs;
};

#endif // DRAGSOURCE_H
