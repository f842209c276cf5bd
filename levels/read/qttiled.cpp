/*
 * Converts between Qt's strings and std::string around the Tiled writer. The std::string arguments
 * select the writer's own overloads, so the calls of the same name here do not call themselves.
 */
#include "qttiled.h"

#include "tiledoutput.h"

QByteArray tmx_text(const TileMap& map, const QString& tsxSource)
{
    return QByteArray::fromStdString(tmx_text(map, tsxSource.toStdString()));
}

QByteArray tsx_text(const Tileset& tileset, const QString& imageSource)
{
    return QByteArray::fromStdString(tsx_text(tileset, imageSource.toStdString()));
}

// *error is replaced on success too, so a message from an earlier call does not survive.
bool write_tiled_map(const TileMap& map, const QString& tmxPath, const QString& tsxPath,
                     QString* error)
{
    std::string problem;
    const bool written =
        write_tiled_map(map, tmxPath.toStdString(), tsxPath.toStdString(), &problem);
    *error = QString::fromStdString(problem);
    return written;
}

QString tiled_tileset_path(const QString& tmx, const QString& picture)
{
    return QString::fromStdString(tiled_tileset_path(tmx.toStdString(), picture.toStdString()));
}

// Gives one output per file, in the order of files.
QVector<OutputText> output_texts(const std::vector<TiledFile>& files)
{
    QVector<OutputText> outputs;
    for (const TiledFile& file : files)
        outputs.push_back({file.path, text_source(file.text)});
    return outputs;
}
