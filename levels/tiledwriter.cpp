#include "tiledwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include "output.h"
#include "tilemap.h"

namespace {

void writeIntAttribute(QXmlStreamWriter& xml, const QString& name, qint64 value)
{
    xml.writeAttribute(name, QString::number(value));
}

// One layer's ids as Tiled writes them: one map row a line, a comma after every id
// but the last. Row by row, so that no text the size of the layer is built.
void writeCsv(QXmlStreamWriter& xml, const TileLayer& layer, int width, int height)
{
    QString row;
    xml.writeCharacters(QStringLiteral("\n"));
    for (int y = 0; y < height; ++y) {
        row.clear();
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            row += QString::number(i < layer.gids.size() ? layer.gids[i] : 0u);
            if (y != height - 1 || x != width - 1)
                row += QLatin1Char(',');
        }
        row += QLatin1Char('\n');
        xml.writeCharacters(row);
    }
}

QString relativePath(const QString& from, const QString& path)
{
    return QFileInfo(from).absoluteDir().relativeFilePath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QByteArray tmx_text(const TileMap& map, const QString& tsxSource)
{
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("map"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.8"));
    xml.writeAttribute(QStringLiteral("orientation"), QStringLiteral("orthogonal"));
    xml.writeAttribute(QStringLiteral("renderorder"), QStringLiteral("right-down"));
    writeIntAttribute(xml, QStringLiteral("width"), map.width);
    writeIntAttribute(xml, QStringLiteral("height"), map.height);
    writeIntAttribute(xml, QStringLiteral("tilewidth"), map.tileWidth);
    writeIntAttribute(xml, QStringLiteral("tileheight"), map.tileHeight);
    xml.writeAttribute(QStringLiteral("infinite"), QStringLiteral("0"));
    writeIntAttribute(xml, QStringLiteral("nextlayerid"), qint64(map.layers.size()) + 1);
    xml.writeAttribute(QStringLiteral("nextobjectid"), QStringLiteral("1"));

    xml.writeEmptyElement(QStringLiteral("tileset"));
    writeIntAttribute(xml, QStringLiteral("firstgid"), map.tileset.firstgid);
    xml.writeAttribute(QStringLiteral("source"), tsxSource);

    int id = 1;
    for (const TileLayer& layer : map.layers) {
        xml.writeStartElement(QStringLiteral("layer"));
        writeIntAttribute(xml, QStringLiteral("id"), id++);
        xml.writeAttribute(QStringLiteral("name"), layer.name);
        writeIntAttribute(xml, QStringLiteral("width"), map.width);
        writeIntAttribute(xml, QStringLiteral("height"), map.height);
        xml.writeStartElement(QStringLiteral("data"));
        xml.writeAttribute(QStringLiteral("encoding"), QStringLiteral("csv"));
        writeCsv(xml, layer, map.width, map.height);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

QByteArray tsx_text(const Tileset& tileset, const QString& imageSource)
{
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("tileset"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.8"));
    xml.writeAttribute(QStringLiteral("name"), tileset.name);
    writeIntAttribute(xml, QStringLiteral("tilewidth"), tileset.tileWidth);
    writeIntAttribute(xml, QStringLiteral("tileheight"), tileset.tileHeight);
    writeIntAttribute(xml, QStringLiteral("spacing"), tileset.spacing);
    writeIntAttribute(xml, QStringLiteral("margin"), tileset.margin);
    writeIntAttribute(xml, QStringLiteral("tilecount"), tileset.tileCount);
    writeIntAttribute(xml, QStringLiteral("columns"), tileset.columns);

    xml.writeEmptyElement(QStringLiteral("image"));
    xml.writeAttribute(QStringLiteral("source"), imageSource);
    writeIntAttribute(xml, QStringLiteral("width"), tileset.imageWidth);
    writeIntAttribute(xml, QStringLiteral("height"), tileset.imageHeight);

    for (auto tile = tileset.properties.cbegin(); tile != tileset.properties.cend(); ++tile) {
        if (tile.value().isEmpty())
            continue;
        xml.writeStartElement(QStringLiteral("tile"));
        writeIntAttribute(xml, QStringLiteral("id"), tile.key());
        xml.writeStartElement(QStringLiteral("properties"));
        for (auto property = tile.value().cbegin(); property != tile.value().cend(); ++property) {
            xml.writeEmptyElement(QStringLiteral("property"));
            xml.writeAttribute(QStringLiteral("name"), property.key());
            xml.writeAttribute(QStringLiteral("value"), property.value());
        }
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

QVector<OutputText> tiled_map_outputs(const TileMap& map, const QString& tmxPath,
                                      const QString& tsxPath)
{
    const QByteArray tsx = tsx_text(map.tileset, relativePath(tsxPath, map.tileset.image));
    const QByteArray tmx = tmx_text(map, relativePath(tmxPath, tsxPath));
    return {OutputText{tsxPath, text_source(tsx)}, OutputText{tmxPath, text_source(tmx)}};
}

bool write_tiled_map(const TileMap& map, const QString& tmxPath, const QString& tsxPath,
                     QString* error)
{
    // Checked as every output of a run is: neither file over the other or the tileset.
    *error = output_clash({tsxPath, tmxPath}, {map.tileset.image});
    if (!error->isEmpty())
        return false;
    return write_outputs(tiled_map_outputs(map, tmxPath, tsxPath), error) != WriteOutcome::Failed;
}
