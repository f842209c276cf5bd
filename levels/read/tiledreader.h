#ifndef TILEDREADER_H
#define TILEDREADER_H

#include <QString>

struct TileMap;

// Reads a map saved by Tiled: TMX (".tmx", any name not ending in ".json") or Tiled's JSON
// map format (".json"). The map must be orthogonal and finite, hold tile layers only (in
// CSV, base64, or zlib- or gzip-compressed base64) and use one tileset, embedded or
// external (.tsx, or Tiled's JSON tileset format for a source ending in ".json" or
// ".tsj"), whose picture exists. Every layer's ids must lie in the tileset.
// Fills the map with each layer's gids and their indices and flips, and the tileset
// with its picture's path resolved against the file that names it.
// Returns false with a message "FILE:LINE: what" (or "FILE: what" where no line holds the
// fault), the map then being incomplete.
bool read_tiled_map(const QString& path, TileMap* map, QString* error);

#endif // TILEDREADER_H
