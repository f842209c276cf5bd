#ifndef TILED_H
#define TILED_H

#include "picturesource.h"
#include "reporter.h"
#include "settings.h"

// tiled: a map saved by Tiled, written as the set of its tilesets, an index array per tile
// layer (NAME for a map of one), flips, the object layers as arrays of structs, and a tile
// property where asked; hidden layers are skipped with a warning. It reads Tiled's XML and JSON and
// the tileset's picture through Qt, so it runs in the picture reader only. The text is written
// whole or not at all; returns the exit status (reporter.h).
int run_tiled(const Request& request, Reporter& reporter);

// The same level for a larger run, nothing written: its pieces, warnings and the files the
// map was read from. False with *failure, its place first, when the map cannot be used.
bool tiled_level(const Request& request, LevelMade* made, std::string* failure);

#endif // TILED_H
