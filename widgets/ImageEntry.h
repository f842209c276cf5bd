#ifndef IMAGEENTRY_H
#define IMAGEENTRY_H

#include <QImage>
#include <QPixmap>
#include <QWidget>

// One row of a result list: the picture, a caption over a grey secondary line, and the
// button(s) that hand out the entry's records. The records are not owned.
class ImageEntry : public QWidget
{
    Q_OBJECT

  public:
    ImageEntry(QImage image, void* mlData, void* variantData, QString text, QString secondary,
               QWidget* parent = nullptr);

    QPixmap pixmap();
    void* ml_code();
    void* variant();

  signals:
    void generate(void* data);

  private slots:
    void generate_ml();
    void generate_variant();

  private:
    QPixmap thumbnail;
    void* mlData;
    void* variantData;
};

#endif // IMAGEENTRY_H
