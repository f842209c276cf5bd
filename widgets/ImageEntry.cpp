#include "ImageEntry.h"

#include "DoubleButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ImageEntry::ImageEntry(QImage image, void* mlData, void* variantData, QString text,
                       QString secondary, QWidget* parent)
    : QWidget(parent), thumbnail(QPixmap::fromImage(image)), mlData(mlData),
      variantData(variantData)
{
    QLabel* picture = new QLabel(this);
    picture->setPixmap(thumbnail);

    // Both texts go in unescaped: callers break the main text with "<br />".
    QLabel* caption = new QLabel(this);
    caption->setTextFormat(Qt::RichText);
    caption->setText(text + "<br /><font color='#818283'>" + secondary + "</font>");
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet("QLabel { font-size: 10px; }");

    QWidget* button;
    if (variantData) {
        DoubleButton* split = new DoubleButton("ML code", "Variant", this);
        connect(split, &DoubleButton::leftClicked, this, &ImageEntry::generate_ml);
        connect(split, &DoubleButton::rightClicked, this, &ImageEntry::generate_variant);
        button = split;
    } else {
        QPushButton* single = new QPushButton("Map data", this);
        connect(single, &QPushButton::clicked, this, &ImageEntry::generate_ml);
        button = single;
    }

    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(caption);
    layout->addStretch(0);
    layout->addWidget(button);
}

QPixmap ImageEntry::pixmap()
{
    return thumbnail;
}

void* ImageEntry::ml_code()
{
    return mlData;
}

void* ImageEntry::variant()
{
    return variantData;
}

void ImageEntry::generate_ml()
{
    if (mlData)
        emit generate(mlData);
}

void ImageEntry::generate_variant()
{
    if (variantData)
        emit generate(variantData);
}
