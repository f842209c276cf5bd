#include "tilesetpicture.h"

#include "tilemap.h"

int tileset_picture_columns(int count)
{
    if (count <= 16)
        return count;
    for (int columns = 16; columns >= 8; --columns) {
        if (count % columns == 0)
            return columns;
    }
    return 16;
}

QImage tileset_picture(const unsigned char* const* elements, int count, int width, int height,
                       BorderKind borders)
{
    if (count < 1 || width < 1 || height < 1 || !elements)
        return QImage();
    const int columns = tileset_picture_columns(count);
    const int rows = (count + columns - 1) / columns;
    int margin = 0;
    int spacing = 0;
    border_spacing(borders, &margin, &spacing);
    const qint64 pictureWidth = 2 * margin + qint64(columns) * (width + spacing) - spacing;
    const qint64 pictureHeight = 2 * margin + qint64(rows) * (height + spacing) - spacing;
    if (pictureWidth > 0x7fffffff || pictureHeight > 0x7fffffff)
        return QImage();

    QImage picture(int(pictureWidth), int(pictureHeight), QImage::Format_Mono);
    if (picture.isNull())
        return QImage();
    picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    picture.fill(0);

    const int rowBytes = (width + 7) / 8;
    for (int i = 0; i < count; ++i) {
        const unsigned char* element = elements[i];
        const int left = margin + (i % columns) * (width + spacing);
        const int top = margin + (i / columns) * (height + spacing);
        for (int y = 0; y < height; ++y) {
            const unsigned char* bits = element + y * rowBytes;
            uchar* line = picture.scanLine(top + y);
            for (int x = 0; x < width; ++x) {
                if (bits[x >> 3] & (0x80 >> (x & 7))) {
                    const int px = left + x;
                    line[px >> 3] |= uchar(0x80 >> (px & 7));
                }
            }
        }
    }
    return picture;
}

QImage tileset_picture(const Set& set, BorderKind borders)
{
    return tileset_picture(set.elements, set.count, set.width, set.height, borders);
}
