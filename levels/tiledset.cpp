/*
 * Prepares a Tiled tileset picture for encode_set, which knows only the border layouts of
 * BorderKind. A margin and spacing that match one go straight through; for others the tiles are
 * first copied into a picture without gaps and encoded as NoBorders. Both functions count tiles
 * with tileset_columns_for, so pixels too few for a whole tile are left out.
 */
#include "tiledset.h"

#include <cstring>

#include "tilemap.h"

QImage edge_to_edge_tiles(const QImage& picture, int tileWidth, int tileHeight, int margin,
                          int spacing)
{
    if (tileWidth < 1 || tileHeight < 1 || margin < 0 || spacing < 0)
        return QImage();
    const int columns = tileset_columns_for(picture.width(), tileWidth, margin, spacing);
    const int rows = tileset_columns_for(picture.height(), tileHeight, margin, spacing);
    if (columns < 1 || rows < 1)
        return QImage();

    // Whole bytes a pixel, so that rows of tiles copy as runs of bytes.
    const QImage source =
        picture.depth() < 8 ? picture.convertToFormat(QImage::Format_Indexed8) : picture;
    const int pixelBytes = source.depth() / 8;
    QImage tiles(columns * tileWidth, rows * tileHeight, source.format());
    if (tiles.isNull())
        return QImage();
    // The copied bytes of an indexed picture are palette indices, so they keep their colours only
    // with the same table.
    tiles.setColorTable(source.colorTable());
    const std::size_t runBytes = std::size_t(tileWidth) * pixelBytes;
    for (int r = 0; r < rows; ++r) {
        for (int y = 0; y < tileHeight; ++y) {
            const uchar* from =
                source.constScanLine(int(margin + r * (qint64(tileHeight) + spacing) + y));
            uchar* to = tiles.scanLine(r * tileHeight + y);
            for (int c = 0; c < columns; ++c)
                std::memcpy(to + c * runBytes,
                            from + std::size_t(margin + c * (qint64(tileWidth) + spacing)) *
                                       pixelBytes,
                            runBytes);
        }
    }
    return tiles;
}

int encode_tiled_set(const QImage& picture, const Tileset& tileset, Set* ml, Set* variant)
{
    BorderKind borders = NoBorders;
    if (border_kind(tileset.margin, tileset.spacing, &borders))
        return encode_set(picture, tileset.tileWidth, tileset.tileHeight, borders, ml, variant);
    // Tested before the copy because edge_to_edge_tiles returns a null image for bad sizes and for
    // a failed allocation alike; after this test, null means the latter and gives -1 instead of 1.
    if (tileset.tileWidth < 1 || tileset.tileHeight < 1 ||
        tileset_columns_for(picture.width(), tileset.tileWidth, tileset.margin, tileset.spacing) <
            1 ||
        tileset_columns_for(picture.height(), tileset.tileHeight, tileset.margin, tileset.spacing) <
            1)
        return 1;
    const QImage tiles = edge_to_edge_tiles(picture, tileset.tileWidth, tileset.tileHeight,
                                            tileset.margin, tileset.spacing);
    if (tiles.isNull())
        return -1;
    return encode_set(tiles, tileset.tileWidth, tileset.tileHeight, NoBorders, ml, variant);
}
