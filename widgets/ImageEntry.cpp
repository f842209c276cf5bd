#include "ImageEntry.h"

#include "DoubleButton.h"

#include <cstring>
#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVector>

// QPixmap::fromImage turns a one-bit picture into a 32-bit one a pixel at a time, which
// for a large black-and-white picture takes longer than decoding it and four times the
// memory of an 8-bit one. Such a picture is widened here to 8-bit colour indices instead,
// a byte at a time, and kept in that format: it draws the same.
static QPixmap thumbnailOf(const QImage& image)
{
    const bool msbFirst = image.format() == QImage::Format_Mono;
    if ((!msbFirst && image.format() != QImage::Format_MonoLSB) || image.colorCount() < 2)
        return QPixmap::fromImage(image);
    QImage wide(image.size(), QImage::Format_Indexed8);
    if (wide.isNull())
        return QPixmap::fromImage(image);
    wide.setColorTable(image.colorTable());

    uchar expand[256][8];
    for (int byte = 0; byte < 256; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            expand[byte][bit] = uchar(msbFirst ? (byte >> (7 - bit)) & 1 : (byte >> bit) & 1);
    const int whole = image.width() / 8;
    const int rest = image.width() % 8;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* in = image.constScanLine(y);
        uchar* out = wide.scanLine(y);
        for (int k = 0; k < whole; ++k, out += 8)
            std::memcpy(out, expand[in[k]], 8);
        if (rest != 0)
            std::memcpy(out, expand[in[whole]], std::size_t(rest));
    }
    wide.setDotsPerMeterX(image.dotsPerMeterX());
    wide.setDotsPerMeterY(image.dotsPerMeterY());
    wide.setDevicePixelRatio(image.devicePixelRatio());
    return QPixmap::fromImage(std::move(wide), Qt::NoFormatConversion);
}

ImageEntry::ImageEntry(QImage image, void* mlData, void* variantData, QString text,
                       QString secondary, QWidget* parent)
    : QWidget(parent), thumbnail(thumbnailOf(image)), mlData(mlData), variantData(variantData)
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
