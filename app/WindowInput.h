#ifndef WINDOWINPUT_H
#define WINDOWINPUT_H

#include <QObject>
#include <QString>
#include <QVector>

class DropArea;
class MainWindow;
class QStackedLayout;

// The window's keys beside the drop: Ctrl+V puts the clipboard's picture on the current
// page, Ctrl+O opens a picture file for it, F1 shows Help, Ctrl+1 to Ctrl+3 show the pages.
// Pasted and opened pictures go through the page's DropArea, the road of a drop. A child of
// the window.
class WindowInput : public QObject
{
    Q_OBJECT

  public:
    // areas holds the drop area of each page of pages, by page index.
    WindowInput(MainWindow* window, QStackedLayout* pages, QVector<DropArea*> areas);

  public slots:
    void paste();
    void open();

  private:
    DropArea* currentArea() const;

    MainWindow* window;
    QStackedLayout* pages;
    QVector<DropArea*> areas;
    // The folder of the last file opened, for this run only: nothing is kept between runs.
    QString lastFolder;
};

#endif // WINDOWINPUT_H
