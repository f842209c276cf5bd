/*
 * Converts between Tiled's ids, which carry flip flags in their top bits, and element indices with
 * a separate flip byte, and does the arithmetic of tileset grids. For a map of several tilesets
 * order_tilesets has to run before ids are split: it sorts them and sets each firstIndex, and both
 * the lookup in tileset_of and the index from split_gid rest on that. Going the other way,
 * join_gids needs just one firstgid.
 */
#include "tilemap.h"

#include <algorithm>
#include <iterator>

std::uint32_t tiled_gid(int index, unsigned char flips, int firstgid)
{
    if (index < 0)
        return 0;
    // The sum has to stay below 0x10000000, or it would run into the flag bits. Index 4 with
    // firstgid 1 and a left-right flip gives 0x80000005.
    std::uint32_t gid = std::uint32_t(index) + std::uint32_t(firstgid);
    if (flips & flip_left_right)
        gid |= tiled_flip_left_right;
    if (flips & flip_top_bottom)
        gid |= tiled_flip_top_bottom;
    if (flips & flip_transposed)
        gid |= tiled_flip_diagonal;
    return gid;
}

void join_gids(TileLayer* layer, int firstgid)
{
    // indices sets the length; gids is resized to it, and flips may be shorter or empty.
    const size_t count = layer->indices.size();
    layer->gids.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char flips = i < layer->flips.size() ? layer->flips[i] : 0;
        layer->gids[i] = tiled_gid(layer->indices[i], flips, firstgid);
    }
}

void add_object_point(MapObject* object, double x, double y, bool first)
{
    // The first point replaces the bounds, since their initial zeros would count as a point at the
    // origin: for points at x = 5 and 9, left would be 0 instead of 5.
    object->left = first ? x : std::min(object->left, x);
    object->right = first ? x : std::max(object->right, x);
    object->top = first ? y : std::min(object->top, y);
    object->bottom = first ? y : std::max(object->bottom, y);
}

const Tileset* tileset_of(const TileMap& map, std::uint32_t gid)
{
    const std::int64_t id = gid & ~tiled_flag_bits;
    // The last match wins, which is right only while the tilesets are in firstgid order. The upper
    // end is not tested here; split_gid does that.
    const Tileset* found = id >= map.tileset.firstgid ? &map.tileset : nullptr;
    for (const Tileset& tileset : map.moreTilesets)
        if (id >= tileset.firstgid)
            found = &tileset;
    return found;
}

std::vector<std::string> map_inputs(const TileMap& map, const std::string& path)
{
    std::vector<std::string> files = {path};
    // Skips the empty source of an embedded tileset. Duplicates are found by exact text, so two
    // spellings of one path both stay.
    const auto add = [&files](const std::string& file) {
        if (!file.empty() && std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file);
    };
    for (size_t i = 0; i <= map.moreTilesets.size(); ++i)
        add(i == 0 ? map.tileset.source : map.moreTilesets[i - 1].source);
    for (size_t i = 0; i <= map.moreTilesets.size(); ++i)
        add(i == 0 ? map.tileset.image : map.moreTilesets[i - 1].image);
    return files;
}

int tile_count(const TileMap& map)
{
    int count = map.tileset.tileCount;
    for (const Tileset& tileset : map.moreTilesets)
        count += tileset.tileCount;
    return count;
}

bool order_tilesets(TileMap* map, const Tileset** first, const Tileset** second)
{
    std::vector<Tileset> all;
    all.push_back(std::move(map->tileset));
    for (Tileset& tileset : map->moreTilesets)
        all.push_back(std::move(tileset));
    // Stable, so tilesets of equal firstgid keep their order and a clash is reported in that
    // order.
    std::stable_sort(all.begin(), all.end(),
                     [](const Tileset& a, const Tileset& b) { return a.firstgid < b.firstgid; });
    map->tileset = std::move(all[0]);
    map->moreTilesets.assign(std::make_move_iterator(all.begin() + 1),
                             std::make_move_iterator(all.end()));
    int index = 0;
    Tileset* previous = nullptr;
    for (size_t i = 0; i <= map->moreTilesets.size(); ++i) {
        Tileset* tileset = i == 0 ? &map->tileset : &map->moreTilesets[i - 1];
        tileset->firstIndex = index;
        index += tileset->tileCount;
        // Gaps between id ranges are allowed, overlaps are not: 100 tiles from 1 end at 100, so
        // the next may start at 101 but not at 100. On failure the map stays sorted, later
        // tilesets are not numbered, and first and second point into the map.
        if (previous &&
            std::int64_t(previous->firstgid) + previous->tileCount > tileset->firstgid) {
            *first = previous;
            *second = tileset;
            return false;
        }
        previous = tileset;
    }
    return true;
}

bool split_gid(std::uint32_t gid, const TileMap& map, int* index, unsigned char* flips)
{
    *index = -1;
    *flips = 0;
    const std::int64_t id = gid & ~tiled_flag_bits;
    if (id == 0)
        return true;
    const Tileset* tileset = tileset_of(map, gid);
    // With 100 tiles from id 1 and 50 from 101, gid 0x80000069 is id 105: tile 4 of the second
    // tileset, so index 100 + 4 = 104 with the left-right flip.
    if (!tileset || id > std::int64_t(tileset->firstgid) + tileset->tileCount - 1)
        return false;
    *index = tileset->firstIndex + int(id - tileset->firstgid);
    *flips = ((gid & tiled_flip_left_right) ? flip_left_right : 0) |
             ((gid & tiled_flip_top_bottom) ? flip_top_bottom : 0) |
             ((gid & tiled_flip_diagonal) ? flip_transposed : 0);
    return true;
}

std::int64_t split_gids(TileLayer* layer, const TileMap& map)
{
    const size_t count = layer->gids.size();
    layer->indices.assign(count, -1);
    layer->flips.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        if (!split_gid(layer->gids[i], map, &layer->indices[i], &layer->flips[i]))
            return std::int64_t(i);
    }
    return -1;
}

void border_spacing(BorderKind borders, int* margin, int* spacing)
{
    *margin = borders == FullBorders ? 1 : 0;
    *spacing = borders == NoBorders ? 0 : 1;
}

bool border_kind(int margin, int spacing, BorderKind* borders)
{
    if (margin == 0 && spacing == 0)
        *borders = NoBorders;
    else if (margin == 0 && spacing == 1)
        *borders = Separation;
    else if (margin == 1 && spacing == 1)
        *borders = FullBorders;
    else
        return false;
    return true;
}

int tileset_columns_for(int imageWidth, int tileWidth, int margin, int spacing)
{
    if (tileWidth < 1 || spacing < 0 || margin < 0)
        return 0;
    // The last tile has no gap after it, so one spacing is added to make each tile take up tile
    // plus spacing. A picture 69 wide with tiles of 16, margin 1 and spacing 1 has room 68, and 68
    // / 17 = 4 columns.
    const std::int64_t room = std::int64_t(imageWidth) - 2 * std::int64_t(margin) + spacing;
    return room < 0 ? 0 : int(room / (std::int64_t(tileWidth) + spacing));
}
