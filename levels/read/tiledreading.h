#ifndef TILEDREADING_H
#define TILEDREADING_H

// Shared by the TMX and JSON readers of tiledreader.cpp, tmxreading.cpp and
// jsonreading.cpp.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct ObjectLayer;
struct TileLayer;
struct TileMap;
struct Tileset;

// Where in a text a fault lies: its line and column from 1, 0 where unknown.
struct TextPlace
{
    int line = 0;
    int column = 0;
};

// "FILE:LINE: message", or "FILE: message" for a line below 1.
QString located(const QString& file, int line, const QString& message);
// "FILE:LINE:COL: message", as above without the column where it is below 1.
QString located(const QString& file, TextPlace place, const QString& message);

// Reads a map or tileset file whole, refused past largest_text bytes before it is parsed;
// false with "FILE: cannot read: why" or "FILE: is larger than 64 MB".
bool read_tiled_file(const QString& path, QByteArray* bytes, QString* error);

// Checks a map's orientation, finiteness and size; false with the message when refused.
bool check_map_header(const QString& orientation, bool infinite, qint64 width, qint64 height,
                      qint64 tileWidth, qint64 tileHeight, QString* message);

// Completes a tileset read from file (whose folder resolves its picture): the picture must
// exist and be readable, and gives the columns and tile count. False with a message.
bool finish_tileset(Tileset* tileset, const QString& file, TextPlace image, QString* error);

// Adds the count-th tileset read (from 1) to the map: the first becomes map->tileset, a
// later one of another tile size is refused naming both, at place in file.
bool add_tileset(TileMap* map, Tileset tileset, int count, const QString& file, TextPlace place,
                 QString* error);

// Orders the tilesets read by firstgid before the first layer names their ids: false when
// one's ids reach into the next's.
bool finish_tilesets(TileMap* map, const QString& file, TextPlace place, QString* error);

// Checks that the cells of all layers so far stay below largest_tiled_map.
bool map_cells_allowed(const TileMap& map, QString* message);

// Splits a decoded layer's gids; on an id outside the tileset the message names its cell.
bool split_layer(TileLayer* layer, const TileMap& map, qint64* badCell, QString* message);

// Reads a tileset file: Tiled's JSON tileset format for a name ending in ".json" or
// ".tsj", else a .tsx.
bool read_tileset_file(const QString& path, Tileset* tileset, QString* error);
bool read_tsx(const QString& path, Tileset* tileset, QString* error);
bool read_json_tileset(const QString& path, Tileset* tileset, QString* error);

// Completes the objects of a layer read: a tile object's gid split into its index and flips
// (an id outside the tileset refused naming the object), the class of a tile object
// without one taken from its tile.
bool finish_objects(ObjectLayer* layer, const TileMap& map, const QString& file, QString* error);

// True for the text of an LDtk project, which is JSON of LDtk's own.
bool is_ldtk_text(const QString& path, const QByteArray& bytes);

// The map in bytes, the whole text of the file at path.
bool read_tmx(const QString& path, const QByteArray& bytes, TileMap* map, QString* error);
bool read_json_map(const QString& path, const QByteArray& bytes, TileMap* map, QString* error);

#endif // TILEDREADING_H
