/*
 * Cuts tileset pictures into element sets, one tileset at a time or all those of a map joined into
 * one. A tileset whose margin and spacing fit a known border layout goes straight to encode_set;
 * for others a view first hides the gaps, so that encode_set sees tiles laid edge to edge. For
 * several tilesets, each is encoded into its own pair of sets and the pairs are then copied
 * together in order. A nonzero code from a step ends the work and is passed on.
 */
#include "tiledset.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "allocation.h"

#include "tilemap.h"

namespace {

// The tiles of a tileset picture, columns x rows of them, laid edge to edge.
class EdgeToEdgeTiles final : public PictureView
{
  public:
    EdgeToEdgeTiles(const PictureView& picture, const Tileset& tileset, int columns, int rows)
        : picture_(picture), tileWidth_(tileset.tileWidth), tileHeight_(tileset.tileHeight),
          margin_(tileset.margin), spacing_(tileset.spacing), columns_(columns), rows_(rows),
          row_(std::size_t(picture.width()))
    {
    }
    int width() const override { return columns_ * tileWidth_; }
    int height() const override { return rows_ * tileHeight_; }
    bool hasAlpha() const override { return picture_.hasAlpha(); }
    void cells(int y, std::uint16_t* out) const override
    {
        // Maps a row of the view to a picture row. With tiles 16 high, margin 2 and spacing 3, y =
        // 20 is row 4 of tile row 1, read from picture row 2 + 1 * 19 + 4 = 25.
        const std::int64_t r = y / tileHeight_;
        picture_.cells(int(margin_ + r * (std::int64_t(tileHeight_) + spacing_) + y % tileHeight_),
                       row_.data());
        // Copies the tiles' own pixels and skips margin and gaps: with the same numbers across,
        // tile column 2 starts at pixel 2 + 2 * 19 = 40.
        for (int c = 0; c < columns_; ++c) {
            const std::uint16_t* from =
                row_.data() + std::size_t(margin_ + c * (std::int64_t(tileWidth_) + spacing_));
            std::copy(from, from + tileWidth_, out + std::size_t(c) * std::size_t(tileWidth_));
        }
    }

  private:
    // Held by reference, so the picture has to outlive the view.
    const PictureView& picture_;
    int tileWidth_, tileHeight_, margin_, spacing_, columns_, rows_;
    // Scratch space for one full picture row. The const method cells overwrites it, so one view
    // must not be read from two threads at once.
    mutable std::vector<std::uint16_t> row_;
};

} // namespace

int encode_tiled_set(const PictureView& picture, const Tileset& tileset, Set* ml, Set* variant)
{
    BorderKind borders = NoBorders;
    if (border_kind(tileset.margin, tileset.spacing, &borders))
        return encode_set(picture, tileset.tileWidth, tileset.tileHeight, borders, ml, variant);
    if (tileset.tileWidth < 1 || tileset.tileHeight < 1)
        return 1;
    // Counted from the picture itself, not taken from tileset.columns, so the cut stays within the
    // pixels there are.
    const int columns =
        tileset_columns_for(picture.width(), tileset.tileWidth, tileset.margin, tileset.spacing);
    const int rows =
        tileset_columns_for(picture.height(), tileset.tileHeight, tileset.margin, tileset.spacing);
    if (columns < 1 || rows < 1)
        return 1;
    // No picture of such tiles could be made.
    if (tileset.margin < 0 || tileset.spacing < 0 ||
        std::int64_t(columns) * tileset.tileWidth > 0x7fffffff ||
        std::int64_t(rows) * tileset.tileHeight > 0x7fffffff)
        return -1;
    const EdgeToEdgeTiles tiles(picture, tileset, columns, rows);
    return encode_set(tiles, tileset.tileWidth, tileset.tileHeight, NoBorders, ml, variant);
}

int join_sets(const std::vector<const Set*>& parts, Set* joined)
{
    *joined = Set{};
    if (parts.empty())
        return 1;
    // Summed in 64 bits, so that the total can be tested against the int range before it is
    // narrowed for the Set.
    std::int64_t count = 0;
    for (const Set* part : parts) {
        if (part->width != parts[0]->width || part->height != parts[0]->height ||
            part->size != parts[0]->size)
            return 1;
        count += part->count;
    }
    const std::size_t size = std::size_t(parts[0]->size);
    if (count < 1 || count > 0x7fffffff || size < 1)
        return 1;
    // One block for all elements, as every set holds them.
    auto* block = static_cast<unsigned char*>(allocation::raw(std::size_t(count) * size));
    auto** elements = static_cast<unsigned char**>(
        allocation::zeroed(std::size_t(count), sizeof(unsigned char*)));
    // Either allocation may have failed alone; free accepts null, so both can be passed to it.
    if (!block || !elements) {
        std::free(block);
        std::free(elements);
        return -1;
    }
    // Runs on across the parts: after a first part of 100 elements, element 0 of the second lands
    // at 100.
    std::size_t at = 0;
    for (const Set* part : parts) {
        for (int i = 0; i < part->count; ++i, ++at) {
            elements[at] = block + at * size;
            std::memcpy(elements[at], part->elements[i], size);
        }
    }
    *joined = Set{int(count), parts[0]->width, parts[0]->height, int(size), elements};
    return 0;
}

int encode_tiled_sets(const std::vector<const PictureView*>& pictures, const TileMap& map, Set* ml,
                      Set* variant)
{
    if (pictures.size() != map.moreTilesets.size() + 1)
        return 1;
    // A lone tileset is encoded straight into the caller's sets, which saves the copy made by
    // joining.
    if (map.moreTilesets.empty())
        return encode_tiled_set(*pictures[0], map.tileset, ml, variant);
    // Sized up front, because the part lists below keep pointers to these records and a growing
    // vector would move them.
    std::vector<OwnedRecord<Set>> mls(pictures.size());
    std::vector<OwnedRecord<Set>> variants(pictures.size());
    std::vector<const Set*> mlParts;
    std::vector<const Set*> variantParts;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Tileset& tileset = i == 0 ? map.tileset : map.moreTilesets[i - 1];
        const int code = encode_tiled_set(*pictures[i], tileset, &mls[i], &variants[i]);
        if (code != 0)
            return code;
        mlParts.push_back(&mls[i]);
        variantParts.push_back(&variants[i]);
    }
    const int code = join_sets(mlParts, ml);
    if (code != 0)
        return code;
    const int variantCode = join_sets(variantParts, variant);
    // The caller gets both sets or neither, so the finished first one is given back when the
    // second fails.
    if (variantCode != 0)
        release(ml);
    return variantCode;
}
