#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <future>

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
    // The text of the newest row's copy, written on another thread while the row is built
    // and painted, for the copy that usually follows (records are never changed once made).
    struct PreparedCopy
    {
        const void* record = nullptr;
        int spaces = 0;
        int wrap = 0;
        QString name;
        std::future<QString> text;
    };
    void prepareCopy(const void* record, int spaces, int wrap, const QString& name,
                     std::function<QString()> write);
    // The prepared text when it was made from the same record and choices, else write().
    QString copyText(const void* record, int spaces, int wrap, const QString& name,
                     const std::function<QString()>& write);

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
    PreparedCopy preparedCopy;
};

#endif // MAINWINDOW_H
