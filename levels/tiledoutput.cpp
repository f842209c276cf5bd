/*
 * Builds a one-layer Tiled map in memory from a matched level, then either writes it with its
 * tileset or returns the two texts for the caller to write. Both routes use the same builder and
 * the same .tsx path helper, so they agree on names and contents.
 */
#include "tiledoutput.h"

#include "filepaths.h"
#include "tilemap.h"

std::string tiled_tileset_path(const std::string& tmx, const std::string& picture)
{
    return beside(tmx, complete_base_name(picture) + ".tsx");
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
    tileset.name = complete_base_name(level.picture);
    tileset.image = absolute_file_path(level.picture);
    tileset.imageWidth = level.pictureWidth;
    tileset.imageHeight = level.pictureHeight;
    tileset.tileWidth = level.cellWidth;
    tileset.tileHeight = level.cellHeight;
    // Margin and spacing have to be known before the column count below, which is worked out from
    // them.
    border_spacing(level.borders, &tileset.margin, &tileset.spacing);
    tileset.columns =
        tileset_columns_for(tileset.imageWidth, tileset.tileWidth, tileset.margin, tileset.spacing);
    tileset.tileCount = level.elements;

    TileLayer layer;
    layer.name = level.layer;
    layer.indices = level.indices;
    layer.flips = level.flips;
    // Needs indices and flips in place. Under the default firstgid of 1, index 0 becomes id 1 and
    // -1 becomes 0.
    join_gids(&layer, tileset.firstgid);
    map.layers.push_back(std::move(layer));
    return map;
}

} // namespace

std::vector<TiledFile> tiled_level_files(const TiledLevel& level)
{
    return tiled_map_files(mapOf(level), level.tmx, tiled_tileset_path(level.tmx, level.picture));
}

bool write_tiled_level(const TiledLevel& level, std::string* error)
{
    return write_tiled_map(mapOf(level), level.tmx, tiled_tileset_path(level.tmx, level.picture),
                           error);
}
