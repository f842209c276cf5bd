/*
 * Opens a Tiled map, picks the TMX or JSON reader for it, and holds the checks that turn parsed
 * values into a usable TileMap. A tileset gets its picture size and tile count in finish_tileset,
 * enters the map through add_tileset, and is put in order with the others by finish_tilesets.
 * split_layer and finish_objects look ids up in those tilesets, so they need them in place first.
 * Failures return false with a message; functions that are given a file name put it in front
 * through located, the others leave that to the caller.
 */
#include "tiledreader.h"

#include <QDir>
#include <QFileInfo>

#include "loading.h"
#include "qttextfiles.h"
#include "tiledreading.h"
#include "tilemap.h"

// The map is reset first, so a failed read leaves nothing of an earlier map in it. The LDtk test
// comes before the choice by extension, because an LDtk project may also be named .json and would
// otherwise go to the Tiled JSON reader. Files without a .json ending go to the TMX reader.
bool read_tiled_map(const QString& path, TileMap* map, QString* error)
{
    *map = TileMap();
    QByteArray bytes;
    if (!read_tiled_file(path, &bytes, error))
        return false;
    if (is_ldtk_text(path, bytes)) {
        *error = located(path, 0,
                         QStringLiteral("LDtk maps are not read; export the level to Tiled (TMX "
                                        "or JSON) or as pictures for the tiles command"));
        return false;
    }
    if (path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return read_json_map(path, bytes, map, error);
    return read_tmx(path, bytes, map, error);
}

QString located(const QString& file, TextPlace place, const QString& message)
{
    if (place.line < 1 || place.column < 1)
        return located(file, place.line, message);
    return QStringLiteral("%1:%2:%3: %4").arg(file).arg(place.line).arg(place.column).arg(message);
}

QString located(const QString& file, int line, const QString& message)
{
    if (line < 1)
        return QStringLiteral("%1: %2").arg(file, message);
    return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message);
}

// A file over the size limit keeps the problem text as it is; other failures get "cannot read" in
// front.
bool read_tiled_file(const QString& path, QByteArray* bytes, QString* error)
{
    QString problem;
    switch (read_text_file(path, bytes, &problem)) {
    case TextRead::Read:
        return true;
    case TextRead::TooLarge:
        *error = located(path, 0, problem);
        return false;
    case TextRead::Unreadable:
        break;
    }
    *error = located(path, 0, QStringLiteral("cannot read: %1").arg(problem));
    return false;
}

bool check_map_header(const QString& orientation, bool infinite, qint64 width, qint64 height,
                      qint64 tileWidth, qint64 tileHeight, QString* message)
{
    if (orientation != QLatin1String("orthogonal")) {
        *message = QStringLiteral("%1 maps are not supported; Bitloom reads orthogonal maps only")
                       .arg(orientation.isEmpty() ? QStringLiteral("unoriented") : orientation);
        return false;
    }
    if (infinite) {
        *message = QStringLiteral("infinite maps are not supported; turn off \"Infinite\" in "
                                  "the map's properties");
        return false;
    }
    // split_layer divides by the map's width to name a row and column, so a width of 0 must not
    // get past here.
    if (width < 1 || height < 1 || tileWidth < 1 || tileHeight < 1) {
        *message = QStringLiteral("the map needs a width, a height and a tile size of at least 1");
        return false;
    }
    // A map of exactly the limit is still accepted.
    if (width * height > largest_tiled_layer) {
        *message = QStringLiteral("the map of %1 x %2 cells is over the limit of %3 cells")
                       .arg(width)
                       .arg(height)
                       .arg(largest_tiled_layer);
        return false;
    }
    return true;
}

// Completes a parsed tileset from its picture. The tile size, image, margin and spacing must be
// set before the call; the picture's size, columns and tileCount are filled in here. The image
// path is taken relative to the folder of file and stored as an absolute one, while messages show
// it as it was written.
bool finish_tileset(Tileset* tileset, const QString& file, TextPlace imageLine, QString* error)
{
    if (tileset->tileWidth < 1 || tileset->tileHeight < 1) {
        *error = located(file, imageLine, QStringLiteral("the tileset has no tile size"));
        return false;
    }
    if (tileset->image.empty()) {
        *error = located(file, imageLine,
                         QStringLiteral("image collection tilesets are not supported; the "
                                        "tileset needs one picture"));
        return false;
    }
    const QString named = QString::fromStdString(tileset->image);
    const QString image = QDir::cleanPath(QFileInfo(file).absoluteDir().absoluteFilePath(named));
    tileset->image = image.toStdString();
    if (!QFileInfo(image).isFile()) {
        *error = located(file, imageLine,
                         QStringLiteral("the tileset picture '%1' does not exist").arg(named));
        return false;
    }
    // Read through the loader's checks of each format, as a picture on the command line:
    // the header tells the size, or the picture is decoded under the guards.
    LoadOutcome outcome = LoadOutcome::Unreadable;
    const QSize size = probe_picture_size(image, &outcome);
    // Asked before the size is tested, so that a picture over the limits gets its own message and
    // not the general one for an unreadable picture.
    if (outcome == LoadOutcome::TooLarge) {
        *error =
            located(file, imageLine,
                    QStringLiteral("the tileset picture '%1': %2").arg(named, too_large_message()));
        return false;
    }
    if (!size.isValid()) {
        *error = located(file, imageLine,
                         QStringLiteral("the tileset picture '%1' cannot be read").arg(named));
        return false;
    }
    tileset->imageWidth = size.width();
    tileset->imageHeight = size.height();
    // Tiled counts the tiles from the picture itself, whatever the file says.
    tileset->columns =
        tileset_columns_for(size.width(), tileset->tileWidth, tileset->margin, tileset->spacing);
    // The same function counts rows when given the height in place of the width. With 4 columns
    // and 2 rows, tileCount becomes 8.
    const int rows =
        tileset_columns_for(size.height(), tileset->tileHeight, tileset->margin, tileset->spacing);
    // Multiplied in 64 bits so that the product cannot wrap before the range check, which also
    // makes the later cast to int exact.
    const qint64 count = qint64(tileset->columns) * rows;
    if (count < 1 || count > 0x0fffffff) {
        *error = located(file, imageLine,
                         QStringLiteral("the tileset picture '%1' (%2 x %3) holds no whole tile "
                                        "of %4 x %5 with margin %6 and spacing %7")
                             .arg(named)
                             .arg(size.width())
                             .arg(size.height())
                             .arg(tileset->tileWidth)
                             .arg(tileset->tileHeight)
                             .arg(tileset->margin)
                             .arg(tileset->spacing));
        return false;
    }
    tileset->tileCount = int(count);
    return true;
}

// Counts one layer more than the map holds, which suits a call made before the next layer is
// added: a map of 100 x 50 cells with 3 layers is tested as 20000 cells.
bool map_cells_allowed(const TileMap& map, QString* message)
{
    const qint64 cells = qint64(map.width) * map.height * qint64(map.layers.size() + 1);
    if (cells > largest_tiled_map) {
        *message = QStringLiteral("the map's layers hold more than %1 cells in all")
                       .arg(largest_tiled_map);
        return false;
    }
    return true;
}

namespace {

// "the tileset (ids 1 to 3)", or "the tilesets (ids 1 to 3, 4 to 9)".
QString tilesetIds(const TileMap& map)
{
    QString ranges;
    // Index 0 stands for map.tileset and the later ones for moreTilesets shifted by one, hence the
    // <= in the condition. A firstgid of 4 with 6 tiles reads "4 to 9".
    for (size_t i = 0; i <= map.moreTilesets.size(); ++i) {
        const Tileset& tileset = i == 0 ? map.tileset : map.moreTilesets[i - 1];
        if (i > 0)
            ranges += QStringLiteral(", ");
        ranges += QStringLiteral("%1 to %2")
                      .arg(tileset.firstgid)
                      .arg(qint64(tileset.firstgid) + tileset.tileCount - 1);
    }
    return QStringLiteral("the tileset%1 (ids %2)")
        .arg(map.moreTilesets.empty() ? QString() : QStringLiteral("s"), ranges);
}

} // namespace

// split_gids gives the index of the first cell it cannot place, or a negative number when all went
// well. The index counts cells as csv_line_of_cell does, so it can be used to find the line in CSV
// text.
bool split_layer(TileLayer* layer, const TileMap& map, qint64* badCell, QString* message)
{
    *badCell = split_gids(layer, map);
    if (*badCell < 0)
        return true;
    // The flag bits are masked out of the id in the message, leaving the number that compares with
    // the tileset ranges. Rows and columns count from 0: with a width of 10, cell 23 is row 2,
    // column 3.
    const quint32 gid = layer->gids[size_t(*badCell)];
    *message = QStringLiteral("tile id %1 at row %2, column %3 of layer '%4' is not in %5")
                   .arg(gid & ~tiled_flag_bits)
                   .arg(*badCell / map.width)
                   .arg(*badCell % map.width)
                   .arg(QString::fromStdString(layer->name), tilesetIds(map));
    return false;
}

// Resolves the tile of each tile object and skips other shapes. It stops at the first bad id, with
// the objects before it already changed. The tilesets must be complete and in order by then.
bool finish_objects(ObjectLayer* layer, const TileMap& map, const QString& file, QString* error)
{
    for (MapObject& object : layer->objects) {
        if (object.shape != ObjectShape::Tile)
            continue;
        // A tile object has to show a tile, so an id that splits without error but gives a
        // negative index is refused as well.
        if (!split_gid(object.gid, map, &object.tile, &object.tileFlips) || object.tile < 0) {
            *error = located(
                file, TextPlace{object.line, object.column},
                QStringLiteral("object %1 '%2' of layer '%3': tile id %4 is not in %5")
                    .arg(object.id)
                    .arg(QString::fromStdString(object.name), QString::fromStdString(layer->name))
                    .arg(object.gid & ~tiled_flag_bits)
                    .arg(tilesetIds(map)));
            return false;
        }
        const Tileset* tileset = tileset_of(map, object.gid);
        // An object without a type of its own takes the class of its tile. Classes are keyed by
        // the tile's number within its tileset, so firstIndex is taken off: tile 11 in a tileset
        // starting at 8 is looked up as 3.
        if (object.type.empty()) {
            const auto tileClass = tileset->classes.find(object.tile - tileset->firstIndex);
            if (tileClass != tileset->classes.end())
                object.type = tileClass->second;
        }
    }
    return true;
}

// The .ldtk ending is enough by itself. Otherwise both marks must be within the first 512 bytes,
// which spares a search through a large map.
bool is_ldtk_text(const QString& path, const QByteArray& bytes)
{
    if (path.endsWith(QLatin1String(".ldtk"), Qt::CaseInsensitive))
        return true;
    // An LDtk project opens with its "__header__" object naming the application.
    const QByteArray start = bytes.left(512).trimmed();
    return start.startsWith('{') && start.contains("\"__header__\"") && start.contains("LDtk");
}

// count is 1 for the first tileset, which goes to map->tileset without a size check. Later ones
// are compared with it, so the first has to be added before them.
bool add_tileset(TileMap* map, Tileset tileset, int count, const QString& file, TextPlace place,
                 QString* error)
{
    if (count == 1) {
        map->tileset = std::move(tileset);
        return true;
    }
    if (tileset.tileWidth != map->tileset.tileWidth ||
        tileset.tileHeight != map->tileset.tileHeight) {
        *error = located(file, place,
                         QStringLiteral("the tilesets '%1' (%2 x %3 tiles) and '%4' (%5 x %6) "
                                        "differ in tile size; the map's tilesets need one size")
                             .arg(QString::fromStdString(map->tileset.name))
                             .arg(map->tileset.tileWidth)
                             .arg(map->tileset.tileHeight)
                             .arg(QString::fromStdString(tileset.name))
                             .arg(tileset.tileWidth)
                             .arg(tileset.tileHeight));
        return false;
    }
    map->moreTilesets.push_back(std::move(tileset));
    return true;
}

// Call it once all tilesets are added, since only those in the map are ordered and checked. When
// order_tilesets fails, first and second are the pair that overlaps: 10 tiles from id 1 reach to
// 10, so a second tileset starting at 8 is refused.
bool finish_tilesets(TileMap* map, const QString& file, TextPlace place, QString* error)
{
    const Tileset* first = nullptr;
    const Tileset* second = nullptr;
    if (order_tilesets(map, &first, &second))
        return true;
    *error = located(file, place,
                     QStringLiteral("the tileset '%1' (ids %2 to %3) reaches into the ids of "
                                    "'%4' from %5")
                         .arg(QString::fromStdString(first->name))
                         .arg(first->firstgid)
                         .arg(qint64(first->firstgid) + first->tileCount - 1)
                         .arg(QString::fromStdString(second->name))
                         .arg(second->firstgid));
    return false;
}

// Sets source before the reader runs, then chooses by extension alone: .json and .tsj are read as
// JSON, any other name as TSX.
bool read_tileset_file(const QString& path, Tileset* tileset, QString* error)
{
    tileset->source = path.toStdString();
    if (path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ||
        path.endsWith(QLatin1String(".tsj"), Qt::CaseInsensitive))
        return read_json_tileset(path, tileset, error);
    return read_tsx(path, tileset, error);
}
