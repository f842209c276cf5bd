#include "tiledset.h"

#include <algorithm>
#include <cstdint>
#include <vector>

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
        const std::int64_t r = y / tileHeight_;
        picture_.cells(int(margin_ + r * (std::int64_t(tileHeight_) + spacing_) + y % tileHeight_),
                       row_.data());
        for (int c = 0; c < columns_; ++c) {
            const std::uint16_t* from =
                row_.data() + std::size_t(margin_ + c * (std::int64_t(tileWidth_) + spacing_));
            std::copy(from, from + tileWidth_, out + std::size_t(c) * std::size_t(tileWidth_));
        }
    }

  private:
    const PictureView& picture_;
    int tileWidth_, tileHeight_, margin_, spacing_, columns_, rows_;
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
