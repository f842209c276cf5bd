#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "layerdata.h"
#include "tiledreading.h"
#include "tilemap.h"

namespace {

// A non-negative integer attribute; a missing one gives fallback.
bool intAttribute(const QXmlStreamReader& xml, const char* name, int fallback, int* value)
{
    const auto text = xml.attributes().value(QLatin1String(name));
    if (text.isEmpty()) {
        *value = fallback;
        return true;
    }
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value >= 0;
}

QString badAttribute(const char* name)
{
    return QStringLiteral("the attribute '%1' is not a whole number").arg(QLatin1String(name));
}

QString xmlError(const QXmlStreamReader& xml, const QString& file)
{
    return located(file, int(xml.lineNumber()),
                   QStringLiteral("XML error: %1").arg(xml.errorString()));
}

bool readProperties(QXmlStreamReader& xml, std::map<std::string, std::string>* properties)
{
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("property")) {
            xml.skipCurrentElement();
            continue;
        }
        const std::string name =
            xml.attributes().value(QLatin1String("name")).toString().toStdString();
        if (xml.attributes().hasAttribute(QLatin1String("value"))) {
            (*properties)[name] =
                xml.attributes().value(QLatin1String("value")).toString().toStdString();
            xml.skipCurrentElement();
        } else {
            (*properties)[name] =
                xml.readElementText(QXmlStreamReader::SkipChildElements).toStdString();
        }
    }
    return !xml.hasError();
}

// Reads the <tileset> element the reader stands on, from file, which resolves its picture.
bool readTilesetElement(QXmlStreamReader& xml, const QString& file, Tileset* tileset,
                        QString* error)
{
    const int line = int(xml.lineNumber());
    tileset->name = xml.attributes().value(QLatin1String("name")).toString().toStdString();
    for (auto [name, field] : {std::pair<const char*, int*>{"tilewidth", &tileset->tileWidth},
                               {"tileheight", &tileset->tileHeight},
                               {"margin", &tileset->margin},
                               {"spacing", &tileset->spacing}}) {
        if (!intAttribute(xml, name, 0, field)) {
            *error = located(file, line, badAttribute(name));
            return false;
        }
    }
    int imageLine = line;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("image")) {
            imageLine = int(xml.lineNumber());
            tileset->image =
                xml.attributes().value(QLatin1String("source")).toString().toStdString();
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("tile")) {
            int id = 0;
            if (!intAttribute(xml, "id", -1, &id) || id < 0) {
                *error =
                    located(file, int(xml.lineNumber()), QStringLiteral("a tile has no valid id"));
                return false;
            }
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("properties"))
                    readProperties(xml, &tileset->properties[id]);
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError()) {
        *error = xmlError(xml, file);
        return false;
    }
    return finish_tileset(tileset, file, imageLine, error);
}

// Reads the <layer> element the reader stands on.
bool readLayer(QXmlStreamReader& xml, const QString& file, TileMap* map, QString* error)
{
    const int layerLine = int(xml.lineNumber());
    TileLayer layer;
    layer.name = xml.attributes().value(QLatin1String("name")).toString().toStdString();
    const QString layerName = QString::fromStdString(layer.name);
    int width = 0;
    int height = 0;
    if (!intAttribute(xml, "width", map->width, &width) ||
        !intAttribute(xml, "height", map->height, &height) || width != map->width ||
        height != map->height) {
        *error = located(file, layerLine,
                         QStringLiteral("layer '%1' is not the size of the map").arg(layerName));
        return false;
    }
    if (map->tileset.tileWidth == 0) {
        *error = located(file, layerLine,
                         QStringLiteral("layer '%1' comes before any tileset").arg(layerName));
        return false;
    }
    bool hasData = false;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("data")) {
            xml.skipCurrentElement();
            continue;
        }
        hasData = true;
        const int dataLine = int(xml.lineNumber());
        const QString encoding = xml.attributes().value(QLatin1String("encoding")).toString();
        const QString compression = xml.attributes().value(QLatin1String("compression")).toString();
        if (encoding.isEmpty()) {
            *error = located(file, dataLine,
                             QStringLiteral("layer data as XML tile elements is not supported; "
                                            "save the map with CSV or Base64 layer format"));
            return false;
        }
        const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError()) {
            *error = xmlError(xml, file);
            return false;
        }
        QString message;
        int lineOffset = -1;
        if (!decode_layer_data(text, encoding, compression, qint64(width) * height, &layer.gids,
                               &message, &lineOffset)) {
            *error = located(file, dataLine + std::max(lineOffset, 0),
                             QStringLiteral("layer '%1': %2").arg(layerName, message));
            return false;
        }
        qint64 badCell = -1;
        if (!split_layer(&layer, *map, &badCell, &message)) {
            const int offset =
                encoding == QLatin1String("csv") ? csv_line_of_cell(text, badCell) : 0;
            *error = located(file, dataLine + offset, message);
            return false;
        }
    }
    if (xml.hasError()) {
        *error = xmlError(xml, file);
        return false;
    }
    if (!hasData) {
        *error = located(file, layerLine, QStringLiteral("layer '%1' has no data").arg(layerName));
        return false;
    }
    map->layers.push_back(std::move(layer));
    return true;
}

} // namespace

bool read_tsx(const QString& path, Tileset* tileset, QString* error)
{
    QByteArray bytes;
    if (!read_tiled_file(path, &bytes, error))
        return false;
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("tileset")) {
        *error = xml.hasError() ? xmlError(xml, path)
                                : located(path, int(xml.lineNumber()),
                                          QStringLiteral("not a Tiled tileset (.tsx)"));
        return false;
    }
    return readTilesetElement(xml, path, tileset, error);
}

bool read_tmx(const QString& path, TileMap* map, QString* error)
{
    QByteArray bytes;
    if (!read_tiled_file(path, &bytes, error))
        return false;
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("map")) {
        *error = xml.hasError() ? xmlError(xml, path)
                                : located(path, int(xml.lineNumber()),
                                          QStringLiteral("not a Tiled map (.tmx)"));
        return false;
    }
    const int mapLine = int(xml.lineNumber());
    for (auto [name, field] : {std::pair<const char*, int*>{"width", &map->width},
                               {"height", &map->height},
                               {"tilewidth", &map->tileWidth},
                               {"tileheight", &map->tileHeight}}) {
        if (!intAttribute(xml, name, 0, field)) {
            *error = located(path, mapLine, badAttribute(name));
            return false;
        }
    }
    QString message;
    if (!check_map_header(xml.attributes().value(QLatin1String("orientation")).toString(),
                          xml.attributes().value(QLatin1String("infinite")) == QLatin1String("1"),
                          map->width, map->height, map->tileWidth, map->tileHeight, &message)) {
        *error = located(path, mapLine, message);
        return false;
    }

    int tilesets = 0;
    while (xml.readNextStartElement()) {
        const int line = int(xml.lineNumber());
        const auto name = xml.name();
        if (name == QLatin1String("tileset")) {
            if (++tilesets > 1) {
                *error = located(path, line,
                                 QStringLiteral("several tilesets are not supported; the map "
                                                "may use one tileset only"));
                return false;
            }
            if (!intAttribute(xml, "firstgid", 1, &map->tileset.firstgid) ||
                map->tileset.firstgid < 1) {
                *error = located(path, line, badAttribute("firstgid"));
                return false;
            }
            const QString source = xml.attributes().value(QLatin1String("source")).toString();
            if (source.isEmpty()) {
                if (!readTilesetElement(xml, path, &map->tileset, error))
                    return false;
                continue;
            }
            xml.skipCurrentElement();
            const QString tsx =
                QDir::cleanPath(QFileInfo(path).absoluteDir().absoluteFilePath(source));
            if (!QFileInfo(tsx).isFile()) {
                *error = located(
                    path, line, QStringLiteral("the tileset file '%1' does not exist").arg(source));
                return false;
            }
            const int firstgid = map->tileset.firstgid;
            if (!read_tileset_file(tsx, &map->tileset, error))
                return false;
            map->tileset.firstgid = firstgid;
        } else if (name == QLatin1String("layer")) {
            if (!map_cells_allowed(*map, &message)) {
                *error = located(path, line, message);
                return false;
            }
            if (!readLayer(xml, path, map, error))
                return false;
        } else if (name == QLatin1String("objectgroup")) {
            *error = located(path, line,
                             QStringLiteral("object layers are not supported; the map may hold "
                                            "tile layers only"));
            return false;
        } else if (name == QLatin1String("imagelayer")) {
            *error = located(path, line,
                             QStringLiteral("image layers are not supported; the map may hold "
                                            "tile layers only"));
            return false;
        } else if (name == QLatin1String("group")) {
            *error = located(path, line,
                             QStringLiteral("group layers are not supported; the map may hold "
                                            "tile layers only"));
            return false;
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError()) {
        *error = xmlError(xml, path);
        return false;
    }
    if (tilesets == 0) {
        *error = located(path, mapLine, QStringLiteral("the map has no tileset"));
        return false;
    }
    if (map->layers.empty()) {
        *error = located(path, mapLine, QStringLiteral("the map has no tile layer"));
        return false;
    }
    return true;
}
