#ifndef TILEDOUTPUT_H
#define TILEDOUTPUT_H

#include "encoding.h"
#include "output.h"

#include <QSize>
#include <QString>

#include <vector>

// A level matched against a tileset picture, to be written as a Tiled map.
struct TiledLevel
{
    QString tmx;       // the map to write
    QString picture;   // the tileset picture the .tsx names
    QSize pictureSize; // its size in pixels
    BorderKind borders = NoBorders;
    int elements = 0;  // elements cut from it
    int cellWidth = 0; // one cell in pixels
    int cellHeight = 0;
    int columns = 0; // cells across and down
    int rows = 0;
    QString layer;                    // the tile layer's name
    std::vector<int> indices;         // full index of each cell, -1 for none
    std::vector<unsigned char> flips; // flip byte of each cell; empty for none
};

// The tileset file written beside a Tiled map: the tileset picture's name with ".tsx", in
// the map's folder.
QString tiled_tileset_path(const QString& tmx, const QString& picture);

// Writes the map and its tileset (ids index + 1, 0 for an unmatched cell, flips in Tiled's
// flip bits), each whole or not at all. False with a message naming the file.
bool write_tiled_level(const TiledLevel& level, QString* error);

// The same two files as outputs of a larger run, to be written with its others.
QVector<OutputText> tiled_level_outputs(const TiledLevel& level);

#endif // TILEDOUTPUT_H
