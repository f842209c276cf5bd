#include "ImageEntry.h"

#include "DoubleButton.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVector>

// QPixmap::fromImage turns a one-bit picture into a 32-bit one a pixel at a time, which
// for a large black-and-white picture takes several times longer than decoding it. With
// an opaque colour table the very same 32-bit picture is made here a byte at a time.
static QImage displayable(const QImage& image)
{
    const bool msbFirst = image.format() == QImage::Format_Mono;
    if (!msbFirst && image.format() != QImage::Format_MonoLSB)
        return image;
    const QVector<QRgb> table = image.colorTable();
    if (table.size() < 2 || qAlpha(table[0]) != 255 || qAlpha(table[1]) != 255)
        return image;
    QImage wide(image.size(), QImage::Format_RGB32);
    if (wide.isNull())
        return image;

    QRgb expand[256][8];
    for (int byte = 0; byte < 256; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            expand[byte][bit] = table[msbFirst ? (byte >> (7 - bit)) & 1 : (byte >> bit) & 1];
    const int whole = image.width() / 8;
    const int rest = image.width() % 8;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* in = image.constScanLine(y);
        QRgb* out = reinterpret_cast<QRgb*>(wide.scanLine(y));
        for (int k = 0; k < whole; ++k, out += 8)
            std::copy(expand[in[k]], expand[in[k]] + 8, out);
        if (rest != 0)
            std::copy(expand[in[whole]], expand[in[whole]] + rest, out);
    }
    wide.setDotsPerMeterX(image.dotsPerMeterX());
    wide.setDotsPerMeterY(image.dotsPerMeterY());
    wide.setDevicePixelRatio(image.devicePixelRatio());
    return wide;
}

ImageEntry::ImageEntry(QImage image, void* mlData, void* variantData, QString text,
                       QString secondary, QWidget* parent)
    : QWidget(parent), thumbnail(QPixmap::fromImage(displayable(image))), mlData(mlData),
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
