/*
 * Parses Tiled's XML, whole maps and separate tilesets alike, in one forward pass of
 * QXmlStreamReader and fills a TileMap or Tileset. read_tmx checks the map tag, then hands
 * tilesets, layers, object groups and properties to helpers that consume their element up to its
 * end tag. Tilesets have to come before layers, because ids are checked against them as soon as a
 * layer or object group is read. The reader's position is shared by the helpers, so attributes and
 * the place of a tag must be taken before the reader moves on. The element loops end in the same
 * way at an end tag and at an XML error, so hasError() decides afterwards which it was.
 */
#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <cmath>

#include "layerdata.h"
#include "tiledreading.h"
#include "tilemap.h"

namespace {

// The XML reader over the text it reads, so that a fault can name the column where its
// element starts rather than where the reader stopped.
struct TextReader : QXmlStreamReader
{
    // Both the base and the member get the same string, so characterOffset() can serve placeOf as
    // an index into text.
    explicit TextReader(const QString& text) : QXmlStreamReader(text), text(text) {}
    const QString text;
};

// A non-negative integer attribute; a missing one gives fallback.
bool intAttribute(const QXmlStreamReader& xml, const char* name, int fallback, int* value)
{
    const auto text = xml.attributes().value(QLatin1String(name));
    // The fallback is not range-checked. Callers pass -1 to tell a missing attribute from a valid
    // 0, and then test for a negative value themselves. An empty attribute counts as missing.
    if (text.isEmpty()) {
        *value = fallback;
        return true;
    }
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value >= 0;
}

// Gives the message without a place, so that a caller can either locate it directly or first wrap
// it in the name of an object.
QString badAttribute(const char* name)
{
    return QStringLiteral("the attribute '%1' is not a whole number").arg(QLatin1String(name));
}

// Where the start tag just read begins: its '<'.
TextPlace placeOf(const TextReader& xml)
{
    // The offset is capped at the text's length so that the scans below stay inside the string.
    const int end = int(std::min<qint64>(xml.characterOffset(), xml.text.size()));
    // '<' cannot stand in an attribute's value, so the last one is the tag's.
    const int start = end > 0 ? xml.text.lastIndexOf(QLatin1Char('<'), end - 1) : -1;
    // With no '<' to be found, the reader's own position is the best there is. The end > 0 test
    // above matters because lastIndexOf takes a start of -1 to mean the last character, which
    // would search the whole text.
    if (start < 0)
        return TextPlace{int(xml.lineNumber()), int(xml.columnNumber()) + 1};
    int lines = 0;
    // Counts the line breaks inside the tag, since lineNumber() tells where the tag ends and not
    // where it starts.
    for (int at = start; at < end; ++at)
        lines += xml.text.at(at) == QLatin1Char('\n') ? 1 : 0;
    // columnNumber() counts from 0, TextPlace from 1. For "  <map>" the reader stands at column 7
    // with the '<' at 2 and the end at 7, so the column is 7 - 5 + 1 = 3.
    if (lines == 0)
        return TextPlace{int(xml.lineNumber()), int(xml.columnNumber()) - (end - start) + 1};
    // A tag over several lines: its first line is looked through backwards, so far at the
    // most, so that a file of such tags on long lines costs no more than once its size.
    int column = 1;
    // Each character between the previous line break and the '<' adds one. Past 4096 the column is
    // given as 0, meaning unknown, and only the line is reported.
    for (int at = start - 1; at >= 0 && xml.text.at(at) != QLatin1Char('\n'); --at)
        if (++column > 4096)
            return TextPlace{int(xml.lineNumber()) - lines, 0};
    return TextPlace{int(xml.lineNumber()) - lines, column};
}

// A fault of the XML itself, where the reader found it.
QString xmlError(const QXmlStreamReader& xml, const QString& file)
{
    // The reader's position is used as it stands rather than placeOf, because a fault in the XML
    // need not lie in a start tag.
    return located(file, TextPlace{int(xml.lineNumber()), int(xml.columnNumber()) + 1},
                   QStringLiteral("XML error: %1").arg(xml.errorString()));
}

// A number attribute of an object (Tiled writes decimals); a missing one gives 0.
bool numberAttribute(const QXmlStreamReader& xml, const char* name, double* value)
{
    const auto text = xml.attributes().value(QLatin1String(name));
    if (text.isEmpty()) {
        *value = 0;
        return true;
    }
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && std::isfinite(*value) && std::abs(*value) < 1e9;
}

// Tiled's class of a tile or object: "class" from Tiled 1.9 on, "type" before it.
std::string classAttribute(const QXmlStreamReader& xml)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    const auto named = attributes.value(QLatin1String("class"));
    // An empty "class" counts as missing and falls back to "type"; with neither, the result is
    // empty.
    return (named.isEmpty() ? attributes.value(QLatin1String("type")) : named)
        .toString()
        .toStdString();
}

// Only an explicit "0" hides a layer; a missing attribute leaves it visible.
bool visibleAttribute(const QXmlStreamReader& xml)
{
    return xml.attributes().value(QLatin1String("visible")) != QLatin1String("0");
}

bool readProperties(TextReader& xml, std::map<std::string, std::string>* properties)
{
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("property")) {
            // Without the skip, the next readNextStartElement would descend into this element's
            // children and take them for siblings.
            xml.skipCurrentElement();
            continue;
        }
        const std::string name =
            xml.attributes().value(QLatin1String("name")).toString().toStdString();
        // A value stands either in the attribute or, as Tiled writes text of several lines, in the
        // element's body. Both branches leave the reader at the property's end tag, which the loop
        // needs to find the next one. Of two properties with the same name the later wins.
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

// Reads the map's own <properties> with their types; a class property's members are not.
void readMapProperties(TextReader& xml, TileMap* map)
{
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("property")) {
            xml.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        MapProperty property;
        // Taken before the value is read, since reading the element's text moves the reader past
        // the start tag.
        const TextPlace place = placeOf(xml);
        property.line = place.line;
        property.column = place.column;
        const QString type = attributes.value(QLatin1String("type")).toString();
        // Without a type attribute the default of MapProperty stands.
        if (!type.isEmpty())
            property.type = type.toStdString();
        const std::string name = attributes.value(QLatin1String("name")).toString().toStdString();
        if (attributes.hasAttribute(QLatin1String("value"))) {
            property.value = attributes.value(QLatin1String("value")).toString().toStdString();
            // Reached before the type is looked at, so a value attribute is kept even for a class
            // property.
            xml.skipCurrentElement();
        } else if (property.type == "class") {
            // A class property keeps its members in nested elements. Skipping them stores the
            // property with its name, type and place but leaves its value at the default.
            xml.skipCurrentElement();
        } else {
            property.value = xml.readElementText(QXmlStreamReader::SkipChildElements).toStdString();
        }
        map->properties[name] = std::move(property);
    }
}

// Reads the <animation> element the reader stands on: its frames' tile ids and durations.
bool readAnimation(TextReader& xml, const QString& file, TileAnimation* animation, QString* error)
{
    const TextPlace place = placeOf(xml);
    animation->line = place.line;
    animation->column = place.column;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("frame")) {
            xml.skipCurrentElement();
            continue;
        }
        int tile = -1;
        int duration = -1;
        // The fallback of -1 makes a missing attribute fail the tests for negative values, so both
        // attributes are required. A duration of 0 is accepted.
        if (!intAttribute(xml, "tileid", -1, &tile) || tile < 0 ||
            !intAttribute(xml, "duration", -1, &duration) || duration < 0) {
            *error = located(file, placeOf(xml),
                             QStringLiteral("an animation frame needs a tileid and a duration"));
            return false;
        }
        animation->frames.emplace_back(tile, duration);
        xml.skipCurrentElement();
    }
    // An XML error also ends the loop and arrives here as true; readTilesetElement finds it with
    // hasError() after its own loop.
    return true;
}

// Reads the <tileset> element the reader stands on, from file, which resolves its picture.
bool readTilesetElement(TextReader& xml, const QString& file, Tileset* tileset, QString* error)
{
    const TextPlace line = placeOf(xml);
    tileset->name = xml.attributes().value(QLatin1String("name")).toString().toStdString();
    // The fields are filled through pointers, so a refused attribute can be named in the message.
    // A missing one gives 0. The firstgid is left alone, as it belongs to the map's tag and is
    // read by read_tmx.
    for (auto [name, field] : {std::pair<const char*, int*>{"tilewidth", &tileset->tileWidth},
                               {"tileheight", &tileset->tileHeight},
                               {"margin", &tileset->margin},
                               {"spacing", &tileset->spacing}}) {
        if (!intAttribute(xml, name, 0, field)) {
            *error = located(file, line, badAttribute(name));
            return false;
        }
    }
    // Faults of the picture are reported at the image tag, or at the tileset's own tag when it has
    // none.
    TextPlace imageLine = line;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("image")) {
            imageLine = placeOf(xml);
            tileset->image =
                xml.attributes().value(QLatin1String("source")).toString().toStdString();
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("tile")) {
            int id = 0;
            // The id is required because it is the key under which the tile's class, properties
            // and animation are stored.
            if (!intAttribute(xml, "id", -1, &id) || id < 0) {
                *error = located(file, placeOf(xml), QStringLiteral("a tile has no valid id"));
                return false;
            }
            const std::string tileClass = classAttribute(xml);
            // Only tiles with a class get an entry, so that finding one in classes means the class
            // is not empty.
            if (!tileClass.empty())
                tileset->classes[id] = tileClass;
            // This inner loop runs to the tile's end tag, so no skipCurrentElement may follow it:
            // that would skip the rest of the tileset.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("properties")) {
                    // The result can be dropped because an XML error persists in the reader and is
                    // caught after the outer loop.
                    readProperties(xml, &tileset->properties[id]);
                } else if (xml.name() == QLatin1String("animation")) {
                    if (!readAnimation(xml, file, &tileset->animations[id], error))
                        return false;
                } else {
                    // This also passes over an image inside a tile, which therefore cannot replace
                    // the tileset's own picture.
                    xml.skipCurrentElement();
                }
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError()) {
        *error = xmlError(xml, file);
        return false;
    }
    // Comes last because it needs the tile size, margin, spacing and picture. The file is the map
    // for an embedded tileset and the .tsx for an external one, so the picture resolves against
    // the right folder.
    return finish_tileset(tileset, file, imageLine, error);
}

// Reads the <layer> element the reader stands on.
bool readLayer(TextReader& xml, const QString& file, TileMap* map, QString* error)
{
    const TextPlace layerLine = placeOf(xml);
    TileLayer layer;
    layer.name = xml.attributes().value(QLatin1String("name")).toString().toStdString();
    layer.visible = visibleAttribute(xml);
    layer.line = layerLine.line;
    layer.column = layerLine.column;
    const QString layerName = QString::fromStdString(layer.name);
    int width = 0;
    int height = 0;
    // A missing width or height falls back to the map's and passes; a differing one is refused,
    // since cells are counted by the map's size.
    if (!intAttribute(xml, "width", map->width, &width) ||
        !intAttribute(xml, "height", map->height, &height) || width != map->width ||
        height != map->height) {
        *error = located(file, layerLine,
                         QStringLiteral("layer '%1' is not the size of the map").arg(layerName));
        return false;
    }
    // A tile width of 0 serves as the sign that no tileset has been added yet; without one the
    // gids could not be checked.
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
        // Kept for messages about the contents, as readElementText below moves the reader to the
        // end tag.
        const TextPlace dataPlace = placeOf(xml);
        const int dataLine = dataPlace.line;
        const QString encoding = xml.attributes().value(QLatin1String("encoding")).toString();
        const QString compression = xml.attributes().value(QLatin1String("compression")).toString();
        if (encoding.isEmpty()) {
            *error = located(file, dataPlace,
                             QStringLiteral("layer data as XML tile elements is not supported; "
                                            "save the map with CSV or Base64 layer format"));
            return false;
        }
        // A child element inside the data raises an XML error here instead of being silently
        // dropped from the text.
        const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError()) {
            *error = xmlError(xml, file);
            return false;
        }
        QString message;
        int lineOffset = -1;
        // Widened before multiplying, so the expected number of cells cannot overflow an int:
        // 65536 by 65536 is 4294967296.
        if (!decode_layer_data(text, encoding, compression, qint64(width) * height, &layer.gids,
                               &message, &lineOffset)) {
            const TextPlace place =
                lineOffset > 0 ? TextPlace{dataLine + lineOffset, 0} : dataPlace;
            *error = located(file, place, QStringLiteral("layer '%1': %2").arg(layerName, message));
            return false;
        }
        qint64 badCell = -1;
        // Needs the decoded gids and the tilesets already in order, which read_tmx sees to before
        // calling readLayer. Only CSV text has a line for a single cell, so for other encodings a
        // bad id is reported at the data tag.
        if (!split_layer(&layer, *map, &badCell, &message)) {
            const int offset =
                encoding == QLatin1String("csv") ? csv_line_of_cell(text, badCell) : 0;
            *error =
                located(file, offset > 0 ? TextPlace{dataLine + offset, 0} : dataPlace, message);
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
    // Added only once complete, so a refused layer never appears in the map.
    map->layers.push_back(std::move(layer));
    return true;
}

// Reads the <objectgroup> element the reader stands on. Polygons, polylines and ellipses
// keep their shape and points' bounds; what becomes of them is the writer's choice.
bool readObjectGroup(TextReader& xml, const QString& file, TileMap* map, QString* error)
{
    ObjectLayer layer;
    const TextPlace layerPlace = placeOf(xml);
    layer.name = xml.attributes().value(QLatin1String("name")).toString().toStdString();
    layer.visible = visibleAttribute(xml);
    layer.line = layerPlace.line;
    layer.column = layerPlace.column;
    const QString layerName = QString::fromStdString(layer.name);
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("object")) {
            xml.skipCurrentElement();
            continue;
        }
        MapObject object;
        const TextPlace place = placeOf(xml);
        object.line = place.line;
        object.column = place.column;
        object.name = xml.attributes().value(QLatin1String("name")).toString().toStdString();
        object.type = classAttribute(xml);
        const QString objectName = QString::fromStdString(object.name);
        // A missing id gives 0. The id is read before the lambda below is used, because its
        // messages quote it.
        if (!intAttribute(xml, "id", 0, &object.id)) {
            *error = located(
                file, place,
                QStringLiteral("an object of layer '%1': %2").arg(layerName, badAttribute("id")));
            return false;
        }
        // The three texts are put in by a single arg call, so a name that itself contains
        // something like "%4" is not filled in again. The lambda refers to object and must not be
        // used once that has been moved away.
        const auto named = [&](const QString& what) {
            return QStringLiteral("object %1 '%2' of layer '%3': %4")
                .arg(object.id)
                .arg(objectName, layerName, what);
        };
        if (xml.attributes().hasAttribute(QLatin1String("template"))) {
            *error = located(file, place,
                             named(QStringLiteral("object templates are not read; detach the "
                                                  "object from its template in Tiled")));
            return false;
        }
        for (auto [name, field] : {std::pair<const char*, double*>{"x", &object.x},
                                   {"y", &object.y},
                                   {"width", &object.width},
                                   {"height", &object.height}}) {
            if (!numberAttribute(xml, name, field)) {
                *error = located(file, place,
                                 named(QStringLiteral("the attribute '%1' is not a number")
                                           .arg(QLatin1String(name))));
                return false;
            }
        }
        const auto gid = xml.attributes().value(QLatin1String("gid"));
        if (!gid.isEmpty()) {
            bool ok = false;
            // Read unsigned because Tiled keeps the flips in the highest bits: 2147483653 is tile
            // 5 flipped horizontally and would not fit an int. The split into index and flips is
            // left to finish_objects.
            object.gid = gid.toUInt(&ok);
            if (!ok) {
                *error = located(file, place, named(badAttribute("gid")));
                return false;
            }
            object.shape = ObjectShape::Tile;
        }
        // The shape comes from a child element; without one, and without a gid, the default of
        // MapObject stands.
        while (xml.readNextStartElement()) {
            const auto element = xml.name();
            if (element == QLatin1String("properties")) {
                readProperties(xml, &object.properties);
                // readProperties has already reached the end tag. Falling through to the skip
                // below would run on to the object's end and lose its remaining children.
                continue;
            }
            if (element == QLatin1String("point")) {
                object.shape = ObjectShape::Point;
            } else if (element == QLatin1String("ellipse")) {
                object.shape = ObjectShape::Ellipse;
            } else if (element == QLatin1String("text")) {
                object.shape = ObjectShape::Text;
            } else if (element == QLatin1String("polygon") ||
                       element == QLatin1String("polyline")) {
                object.shape = element == QLatin1String("polygon") ? ObjectShape::Polygon
                                                                   : ObjectShape::Polyline;
                const QString points = xml.attributes().value(QLatin1String("points")).toString();
                bool first = true;
                // The text "0,0 32,16" gives the points (0, 0) and (32, 16). A point without a
                // comma has an empty second part, which fails to convert and is refused.
                for (const QString& point : points.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    bool okX = false;
                    bool okY = false;
                    const double px = point.section(QLatin1Char(','), 0, 0).toDouble(&okX);
                    const double py = point.section(QLatin1Char(','), 1, 1).toDouble(&okY);
                    if (!okX || !okY || !std::isfinite(px) || !std::isfinite(py)) {
                        *error = located(file, placeOf(xml),
                                         named(QStringLiteral("the point '%1' is not two "
                                                              "numbers")
                                                   .arg(point)));
                        return false;
                    }
                    // The flag is true for the first point only, so that the bounds can start from
                    // that point.
                    add_object_point(&object, px, py, first);
                    first = false;
                }
            }
            xml.skipCurrentElement();
        }
        // Leaves before the push, so an object cut short by an XML error is not stored; the error
        // itself is reported after the loop.
        if (xml.hasError())
            break;
        layer.objects.push_back(std::move(object));
    }
    if (xml.hasError()) {
        *error = xmlError(xml, file);
        return false;
    }
    // Tile objects name tiles of the tileset, which comes first in every map Tiled saves.
    if (!finish_objects(&layer, *map, file, error))
        return false;
    map->objectLayers.push_back(std::move(layer));
    return true;
}

} // namespace

// Reads a separate tileset file with the same element reader that embedded tilesets use. The
// firstgid is not set here, as it differs from map to map and is the caller's to keep.
bool read_tsx(const QString& path, Tileset* tileset, QString* error)
{
    QByteArray bytes;
    if (!read_tiled_file(path, &bytes, error))
        return false;
    TextReader xml(QString::fromUtf8(bytes));
    // Broken XML and well-formed XML of another kind both end here, and hasError() picks the
    // message that fits.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("tileset")) {
        *error = xml.hasError()
                     ? xmlError(xml, path)
                     : located(path, placeOf(xml), QStringLiteral("not a Tiled tileset (.tsx)"));
        return false;
    }
    return readTilesetElement(xml, path, tileset, error);
}

bool read_tmx(const QString& path, const QByteArray& bytes, TileMap* map, QString* error)
{
    TextReader xml(QString::fromUtf8(bytes));
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("map")) {
        *error = xml.hasError()
                     ? xmlError(xml, path)
                     : located(path, placeOf(xml), QStringLiteral("not a Tiled map (.tmx)"));
        return false;
    }
    const TextPlace mapLine = placeOf(xml);
    // A missing size gives 0 and is left for check_map_header to judge along with the orientation.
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
    bool ordered = false; // the tilesets put in firstgid order, once the layers begin
    // Runs finish_tilesets once, at the first tile or object layer. With no tileset yet it returns
    // true and leaves ordered unset, so that readLayer can refuse the layer with its own message.
    const auto layersBegin = [&](TextPlace place) {
        if (ordered || tilesets == 0)
            return true;
        ordered = true;
        return finish_tilesets(map, path, place, error);
    };
    while (xml.readNextStartElement()) {
        const TextPlace line = placeOf(xml);
        const auto name = xml.name();
        if (name == QLatin1String("tileset")) {
            // A tileset added now would miss the ordering by firstgid, and the layers already read
            // were checked without it.
            if (ordered) {
                *error = located(path, line,
                                 QStringLiteral("a tileset after the layers is not read; Tiled "
                                                "saves the tilesets first"));
                return false;
            }
            Tileset tileset;
            // A missing firstgid counts as 1. An explicit 0 is refused, because gid 0 means an
            // empty cell in Tiled.
            if (!intAttribute(xml, "firstgid", 1, &tileset.firstgid) || tileset.firstgid < 1) {
                *error = located(path, line, badAttribute("firstgid"));
                return false;
            }
            const QString source = xml.attributes().value(QLatin1String("source")).toString();
            if (source.isEmpty()) {
                if (!readTilesetElement(xml, path, &tileset, error))
                    return false;
            } else {
                // The tag only refers to another file, so its element is finished here; line and
                // source were taken before and remain valid.
                xml.skipCurrentElement();
                // A relative source is resolved against the map's folder, an absolute one is kept.
                // From /maps/a, "../t.tsx" becomes /maps/t.tsx.
                const QString tsx =
                    QDir::cleanPath(QFileInfo(path).absoluteDir().absoluteFilePath(source));
                // Tested here so that the message points at the tag in the map which names the
                // file.
                if (!QFileInfo(tsx).isFile()) {
                    *error =
                        located(path, line,
                                QStringLiteral("the tileset file '%1' does not exist").arg(source));
                    return false;
                }
                const int firstgid = tileset.firstgid;
                if (!read_tileset_file(tsx, &tileset, error))
                    return false;
                // The firstgid belongs to the map, so the value from its tag is put back whatever
                // the tileset reader did to the field.
                tileset.firstgid = firstgid;
            }
            if (!add_tileset(map, std::move(tileset), ++tilesets, path, line, error))
                return false;
        } else if (name == QLatin1String("layer")) {
            // Asked before the layer's data is decoded, so a map refused for its size costs no
            // further memory.
            if (!map_cells_allowed(*map, &message)) {
                *error = located(path, line, message);
                return false;
            }
            // The order matters: the tilesets must be sorted before readLayer splits gids against
            // them, and the short circuit stops at the first failure with its message intact.
            if (!layersBegin(line) || !readLayer(xml, path, map, error))
                return false;
        } else if (name == QLatin1String("objectgroup")) {
            // Checked here because readObjectGroup has no such test of its own, unlike readLayer.
            if (tilesets == 0) {
                *error =
                    located(path, line, QStringLiteral("an object layer comes before any tileset"));
                return false;
            }
            if (!layersBegin(line) || !readObjectGroup(xml, path, map, error))
                return false;
        } else if (name == QLatin1String("properties")) {
            readMapProperties(xml, map);
        } else if (name == QLatin1String("imagelayer")) {
            *error = located(path, line,
                             QStringLiteral("image layers are not supported; the map may hold "
                                            "tile and object layers only"));
            return false;
        } else if (name == QLatin1String("group")) {
            *error = located(path, line,
                             QStringLiteral("group layers are not supported; the map may hold "
                                            "tile and object layers only"));
            return false;
        } else {
            // Elements that are not handled above are passed over with their children and do not
            // make the map fail.
            xml.skipCurrentElement();
        }
    }
    // Must precede the two checks below, or a file cut off early would be reported as lacking a
    // tileset or layer instead of as broken XML.
    if (xml.hasError()) {
        *error = xmlError(xml, path);
        return false;
    }
    if (tilesets == 0) {
        *error = located(path, mapLine, QStringLiteral("the map has no tileset"));
        return false;
    }
    // Object layers alone do not make a map; at least one tile layer is required.
    if (map->layers.empty()) {
        *error = located(path, mapLine, QStringLiteral("the map has no tile layer"));
        return false;
    }
    return true;
}
