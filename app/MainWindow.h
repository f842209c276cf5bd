#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QImage>
#include <QStringList>
#include <QWidget>

class DropArea;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStackedLayout;

// The one window: a side bar of modes and a stack of the Image, Set and Map pages.
class MainWindow : public QWidget
{
    Q_OBJECT

  public:
    MainWindow();

  public slots:
    void help();
    void modeImage();
    void modeSet();
    void modeMap();
    void encodeImage(QImage image);
    void copyImage(void* image);
    void encodeSet(QImage image);
    void copySet(void* set);
    void encodeMap(QImage image);
    void copyMap(void* map);
    // Converts each picture file on the Image page, in order, as if dropped there.
    void openPictures(const QStringList& paths);

  private slots:
    void updateSelectedTileset(QListWidgetItem* item);
    // Opens a preview window of the activated row.
    void preview(QListWidgetItem* item);

  private:
    void setupAdvancedInterface();
    void setupImageInterface();
    void setupSetInterface();
    void setupMapInterface();

    QStackedLayout* modeStack;
    QListWidget* imageList;
    DropArea* imageArea;
    QCheckBox* spacesCheck;
    QCheckBox* wrapCheck;
    QLineEdit* imageNameEdit;
    QButtonGroup* borderGroup;
    DropArea* setArea;
    QLineEdit* widthEdit;
    QLineEdit* heightEdit;
    QLineEdit* setNameEdit;
    QListWidget* setList;
    QLabel* tilesetLabel;
    DropArea* mapArea;
    QCheckBox* flipsCheck;
    QCheckBox* twoByteCheck;
    QLineEdit* mapNameEdit;
    QListWidget* mapList;
};

#endif // MAINWINDOW_H
