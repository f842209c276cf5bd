#ifndef TILEDWRITER_H
#define TILEDWRITER_H

#include <QByteArray>
#include <QString>
#include <QVector>

#include "output.h"

struct TileMap;
struct Tileset;

// The TMX text of an orthogonal map with cells of its tile size, every layer in CSV
// encoding of its gids, and its tileset as an external .tsx named by tsxSource.
QByteArray tmx_text(const TileMap& map, const QString& tsxSource);

// The .tsx text of a tileset, naming its picture as imageSource, with its tile
// properties (as string properties).
QByteArray tsx_text(const Tileset& tileset, const QString& imageSource);

// The two outputs of a map: its tileset (tsxPath) and the map itself (tmxPath), whose texts
// hold their own copies, as write_tiled_map writes them.
QVector<OutputText> tiled_map_outputs(const TileMap& map, const QString& tmxPath,
                                      const QString& tsxPath);

// Writes the map to tmxPath and its tileset to tsxPath. The .tsx names the picture
// map.tileset.image relative to its own folder, and the map the .tsx relative to its
// folder, so the three may move together. Both files are written whole or not at all, as
// write_outputs writes (a file that holds its text already is left untouched), and neither
// over the other or over the tileset picture. Returns false with a message naming the file
// when one cannot be written.
bool write_tiled_map(const TileMap& map, const QString& tmxPath, const QString& tsxPath,
                     QString* error);

#endif // TILEDWRITER_H
