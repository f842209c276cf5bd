#include "tilesetpicture.h"

#include <QFileInfo>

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

namespace {

struct Grid
{
    int columns;
    int rows;
    int margin;
    int spacing;
    qint64 width;
    qint64 height;
};

Grid pictureGrid(int count, int width, int height, BorderKind borders)
{
    Grid grid{};
    grid.columns = tileset_picture_columns(count);
    grid.rows = grid.columns > 0 ? (count + grid.columns - 1) / grid.columns : 0;
    border_spacing(borders, &grid.margin, &grid.spacing);
    grid.width = 2 * grid.margin + qint64(grid.columns) * (width + grid.spacing) - grid.spacing;
    grid.height = 2 * grid.margin + qint64(grid.rows) * (height + grid.spacing) - grid.spacing;
    return grid;
}

} // namespace

QImage tileset_picture(const unsigned char* const* elements, int count, int width, int height,
                       BorderKind borders)
{
    if (count < 1 || width < 1 || height < 1 || !elements)
        return QImage();
    const Grid grid = pictureGrid(count, width, height, borders);
    const int columns = grid.columns;
    const int margin = grid.margin;
    const int spacing = grid.spacing;
    const qint64 pictureWidth = grid.width;
    const qint64 pictureHeight = grid.height;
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

Tileset picture_tileset(const QString& image, int count, int width, int height, BorderKind borders)
{
    const Grid grid = pictureGrid(count, width, height, borders);
    Tileset tileset;
    tileset.name = QFileInfo(image).completeBaseName().toStdString();
    tileset.image = image.toStdString();
    tileset.imageWidth = int(grid.width);
    tileset.imageHeight = int(grid.height);
    tileset.tileWidth = width;
    tileset.tileHeight = height;
    tileset.margin = grid.margin;
    tileset.spacing = grid.spacing;
    tileset.columns = grid.columns;
    tileset.tileCount = grid.columns * grid.rows;
    return tileset;
}
