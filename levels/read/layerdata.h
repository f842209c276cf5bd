#ifndef LAYERDATA_H
#define LAYERDATA_H

#include <QString>
#include <QtGlobal>
#include <vector>

// Decodes the text of one tile layer's data into exactly cells Tiled ids: encoding "csv"
// (ids separated by commas), or "base64" of little-endian 32-bit ids, uncompressed
// (compression empty) or compressed with "zlib", "gzip" or "zstd". The decompressed bytes must be
// exactly cells x 4; more are never written out. On failure returns false with a message,
// and *line set to the line of the text (0 for its first) where the fault is, or -1 where
// no one line holds it.
bool decode_layer_data(const QString& text, const QString& encoding, const QString& compression,
                       qint64 cells, std::vector<quint32>* gids, QString* message, int* line);

// The line of a CSV layer's text (0 for its first) that holds the id of a cell.
int csv_line_of_cell(const QString& text, qint64 cell);

#endif // LAYERDATA_H
