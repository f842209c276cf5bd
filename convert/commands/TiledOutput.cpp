/*
 * Describes a matched level as a Tiled map with one tileset and one layer, then either writes the
 * map and tileset files or hands them back as outputs for a larger run. Both ways build the same
 * map and tileset path, so their files agree.
 */
#include "TiledOutput.h"

#include "tiledwriter.h"
#include "tilemap.h"

#include <QDir>
#include <QFileInfo>

QString tiled_tileset_path(const QString& tmx, const QString& picture)
{
    // Only the last suffix is dropped: tiles.v2.png gives tiles.v2.tsx.
    return QFileInfo(tmx).dir().filePath(QFileInfo(picture).completeBaseName() +
                                         QStringLiteral(".tsx"));
}

namespace {

TileMap mapOf(const TiledLevel& level)
{
    TileMap map;
    map.width = level.columns;
    map.height = level.rows;
    map.tileWidth = level.cellWidth;
    map.tileHeight = level.cellHeight;
    Tileset& tileset = map.tileset;
    tileset.name = QFileInfo(level.picture).completeBaseName();
    // Absolute, so that it does not depend on the directory the program was started in.
    tileset.image = QFileInfo(level.picture).absoluteFilePath();
    tileset.imageWidth = level.pictureSize.width();
    tileset.imageHeight = level.pictureSize.height();
    tileset.tileWidth = level.cellWidth;
    tileset.tileHeight = level.cellHeight;
    // Must come before the column count, which depends on margin and spacing.
    border_spacing(level.borders, &tileset.margin, &tileset.spacing);
    tileset.columns =
        tileset_columns_for(tileset.imageWidth, tileset.tileWidth, tileset.margin, tileset.spacing);
    tileset.tileCount = level.elements;

    TileLayer layer;
    layer.name = level.layer;
    layer.indices = level.indices;
    layer.flips = level.flips;
    // Needs the indices and flips already in place, as the layer's ids are made from them.
    join_gids(&layer, tileset.firstgid);
    map.layers.push_back(std::move(layer));
    return map;
}

} // namespace

QVector<OutputText> tiled_level_outputs(const TiledLevel& level)
{
    return tiled_map_outputs(mapOf(level), level.tmx, tiled_tileset_path(level.tmx, level.picture));
}

bool write_tiled_level(const TiledLevel& level, QString* error)
{
    return write_tiled_map(mapOf(level), level.tmx, tiled_tileset_path(level.tmx, level.picture),
                           error);
}
