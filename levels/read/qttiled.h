#ifndef QTTILED_H
#define QTTILED_H

#include "output.h"
#include "tiledwriter.h"

#include <QByteArray>
#include <QString>
#include <QVector>

struct TileMap;
struct Tileset;

// The Tiled writer for callers that hold Qt's strings: each is the function of the same name
// in tiledwriter.h or tiledoutput.h, with paths and texts as UTF-8.

QByteArray tmx_text(const TileMap& map, const QString& tsxSource);
QByteArray tsx_text(const Tileset& tileset, const QString& imageSource);
bool write_tiled_map(const TileMap& map, const QString& tmxPath, const QString& tsxPath,
                     QString* error);
QString tiled_tileset_path(const QString& tmx, const QString& picture);

// The files of a map as outputs of a run, each holding its own text.
QVector<OutputText> output_texts(const std::vector<TiledFile>& files);

#endif // QTTILED_H
