/*
 * Reads Tiled's JSON maps and tilesets into TileMap and Tileset. read_json_map takes the root in a
 * fixed order, sizes and header check, properties, tilesets, then layers, since layers are checked
 * against the map's size and handed the map with its tilesets finished. Embedded tilesets and JSON
 * tileset files share readTilesetObject. A failure returns false with a message in error, and the
 * map may then be partly filled. The parsed JSON keeps no positions, so only syntax errors get a
 * line number here; the other messages pass 0.
 */
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

#include "layerdata.h"
#include "tiledreading.h"
#include "tilemap.h"

namespace {

bool readDocument(const QString& path, const QByteArray& bytes, QJsonObject* root, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        const int line = 1 + int(bytes.left(parseError.offset).count('\n'));
        *error =
            located(path, line, QStringLiteral("JSON error: %1").arg(parseError.errorString()));
        return false;
    }
    if (!document.isObject()) {
        *error = located(path, 0, QStringLiteral("not a Tiled JSON file"));
        return false;
    }
    *root = document.object();
    return true;
}

// A whole number from 0 to most; a missing key gives fallback.
bool wholeNumber(const QJsonObject& object, const char* key, qint64 fallback, qint64 most,
                 qint64* value)
{
    // fallback is handed back without a range check, so a caller can pass -1 to recognise a
    // missing key.
    const QJsonValue entry = object.value(QLatin1String(key));
    if (entry.isUndefined()) {
        *value = fallback;
        return true;
    }
    // JSON numbers arrive as doubles: 3.0 passes as 3, while 2.5, "3" and null are refused and
    // value is left alone.
    const double number = entry.toDouble(-1);
    if (!entry.isDouble() || number < 0 || number > double(most) || std::floor(number) != number)
        return false;
    *value = qint64(number);
    return true;
}

// A missing key gives 0, not an error. The limit 0x7fffffff keeps the cast to int exact, and the
// one message also covers negative and too large numbers.
bool intField(const QJsonObject& object, const char* key, int* field, const QString& file,
              QString* error)
{
    qint64 value = 0;
    if (!wholeNumber(object, key, 0, 0x7fffffff, &value)) {
        *error =
            located(file, 0, QStringLiteral("'%1' is not a whole number").arg(QLatin1String(key)));
        return false;
    }
    *field = int(value);
    return true;
}

// Brings the JSON types to the one text form in which properties are stored, so true becomes
// "true", which propertyByte in leveltext.cpp accepts. An object, an array or null gives empty
// text.
QString propertyText(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return value.toString();
}

// Adds to the properties it is given; of two with one name the later wins. A list that is not an
// array counts as empty.
void readJsonProperties(const QJsonValue& list, std::map<std::string, std::string>* properties)
{
    for (const QJsonValue& property : list.toArray()) {
        const QJsonObject pair = property.toObject();
        (*properties)[pair.value(QLatin1String("name")).toString().toStdString()] =
            propertyText(pair.value(QLatin1String("value"))).toStdString();
    }
}

// An embedded tileset, or the root of a tileset file; file resolves its picture.
bool readTilesetObject(const QJsonObject& object, const QString& file, Tileset* tileset,
                       QString* error)
{
    tileset->name = object.value(QLatin1String("name")).toString().toStdString();
    for (auto [key, field] : {std::pair<const char*, int*>{"tilewidth", &tileset->tileWidth},
                              {"tileheight", &tileset->tileHeight},
                              {"margin", &tileset->margin},
                              {"spacing", &tileset->spacing}}) {
        if (!intField(object, key, field, file, error))
            return false;
    }
    tileset->image = object.value(QLatin1String("image")).toString().toStdString();
    const QJsonArray tiles = object.value(QLatin1String("tiles")).toArray();
    for (const QJsonValue& entry : tiles) {
        const QJsonObject tile = entry.toObject();
        qint64 id = -1;
        // A missing id comes back as the fallback -1, which wholeNumber lets through, so id < 0
        // has to be tested as well.
        if (!wholeNumber(tile, "id", -1, 0x0fffffff, &id) || id < 0) {
            *error = located(file, 0, QStringLiteral("a tile has no valid id"));
            return false;
        }
        // Tiled's class of the tile: "class" from Tiled 1.9 on, "type" before it.
        const QString tileClass = tile.contains(QLatin1String("class"))
                                      ? tile.value(QLatin1String("class")).toString()
                                      : tile.value(QLatin1String("type")).toString();
        // A tile without a class gets no entry, rather than an entry with empty text.
        if (!tileClass.isEmpty())
            tileset->classes[int(id)] = tileClass.toStdString();
        if (tile.contains(QLatin1String("properties")))
            readJsonProperties(tile.value(QLatin1String("properties")),
                               &tileset->properties[int(id)]);
        if (tile.contains(QLatin1String("animation"))) {
            // The entry is made before its frames are read, so an empty list stays on record and
            // tile_animation_declaration can refuse it.
            TileAnimation& animation = tileset->animations[int(id)];
            for (const QJsonValue& item : tile.value(QLatin1String("animation")).toArray()) {
                qint64 frame = -1;
                qint64 duration = -1;
                // Both fall back to -1, so a missing one is refused, while a duration of 0 is
                // accepted. Whether the tileset has the frame's tile is left to
                // tile_animation_declaration.
                if (!wholeNumber(item.toObject(), "tileid", -1, 0x0fffffff, &frame) || frame < 0 ||
                    !wholeNumber(item.toObject(), "duration", -1, 0x7fffffff, &duration) ||
                    duration < 0) {
                    *error = located(file, 0,
                                     QStringLiteral("tile %1: an animation frame needs a tileid "
                                                    "and a duration")
                                         .arg(id));
                    return false;
                }
                animation.frames.emplace_back(int(frame), int(duration));
            }
        }
    }
    return finish_tileset(tileset, file, TextPlace{}, error);
}

// Reads one tile layer and appends it to the map only after its size, its data and its cells have
// passed, in that order.
bool readLayer(const QJsonObject& object, const QString& file, TileMap* map, QString* error)
{
    TileLayer layer;
    layer.name = object.value(QLatin1String("name")).toString().toStdString();
    layer.visible = object.value(QLatin1String("visible")).toBool(true);
    const QString where = QStringLiteral("layer '%1'").arg(QString::fromStdString(layer.name));
    qint64 width = 0;
    qint64 height = 0;
    // A layer without a size takes the map's; one that states a size must match it exactly, as
    // cells are counted by the map's width and height.
    if (!wholeNumber(object, "width", map->width, 0x7fffffff, &width) ||
        !wholeNumber(object, "height", map->height, 0x7fffffff, &height) || width != map->width ||
        height != map->height) {
        *error = located(file, 0, QStringLiteral("%1 is not the size of the map").arg(where));
        return false;
    }
    // Chunks are refused even where the map is not marked infinite, since a chunked layer keeps
    // its cells there and not in data, which the code below reads.
    if (object.contains(QLatin1String("chunks"))) {
        *error = located(file, 0,
                         QStringLiteral("infinite maps are not supported; turn off "
                                        "\"Infinite\" in the map's properties"));
        return false;
    }
    // Two factors below 2^31 cannot overflow 64 bits, whereas 65536 by 65536 would overflow an
    // int.
    const qint64 cells = width * height;
    const QString encoding =
        object.value(QLatin1String("encoding")).toString(QStringLiteral("csv"));
    const QString compression = object.value(QLatin1String("compression")).toString();
    const QJsonValue data = object.value(QLatin1String("data"));
    QString message;
    if (encoding == QLatin1String("csv") && compression.isEmpty()) {
        // Tiled's JSON holds an uncompressed, unencoded layer as an array of numbers.
        const QJsonArray ids = data.toArray();
        // The count is checked before the loop, so a short or long list is refused whole. Data
        // that is not an array is reported as 0 ids.
        if (!data.isArray() || ids.size() != cells) {
            *error = located(file, 0,
                             QStringLiteral("%1: the layer data holds %2 ids for the %3 cells "
                                            "of the map")
                                 .arg(where)
                                 .arg(data.isArray() ? ids.size() : 0)
                                 .arg(cells));
            return false;
        }
        layer.gids.reserve(size_t(cells));
        for (int i = 0; i < ids.size(); ++i) {
            // An id may use all 32 bits, as Tiled keeps the flip flags in the highest ones, so the
            // limit is 4294967295 and not the largest int. A double holds such numbers exactly.
            const double value = ids.at(i).toDouble(-1);
            if (!ids.at(i).isDouble() || value < 0 || value > 4294967295.0 ||
                std::floor(value) != value) {
                *error = located(file, 0,
                                 QStringLiteral("%1: cell %2 of the layer data is not a tile id")
                                     .arg(where)
                                     .arg(i));
                return false;
            }
            layer.gids.push_back(quint32(value));
        }
    } else {
        // Any other encoding, and csv with a compression named, has to be a string for
        // decode_layer_data. The line it reports is not used in the message.
        int line = -1;
        if (!data.isString() || !decode_layer_data(data.toString(), encoding, compression, cells,
                                                   &layer.gids, &message, &line)) {
            *error = located(file, 0,
                             QStringLiteral("%1: %2").arg(
                                 where, data.isString()
                                            ? message
                                            : QStringLiteral("the layer data is not a string")));
            return false;
        }
    }
    qint64 badCell = -1;
    // Needs the ids in place and is given the map, whose tilesets read_json_map has finished by
    // then.
    if (!split_layer(&layer, *map, &badCell, &message)) {
        *error = located(file, 0, message);
        return false;
    }
    map->layers.push_back(std::move(layer));
    return true;
}

// Reads one object layer and appends it only when every object in it was accepted; one refused
// object refuses the whole map.
bool readObjectGroup(const QJsonObject& group, const QString& file, TileMap* map, QString* error)
{
    ObjectLayer layer;
    layer.name = group.value(QLatin1String("name")).toString().toStdString();
    layer.visible = group.value(QLatin1String("visible")).toBool(true);
    const QString layerName = QString::fromStdString(layer.name);
    for (const QJsonValue& entry : group.value(QLatin1String("objects")).toArray()) {
        const QJsonObject item = entry.toObject();
        MapObject object;
        object.id = item.value(QLatin1String("id")).toInt();
        object.name = item.value(QLatin1String("name")).toString().toStdString();
        object.type = (item.contains(QLatin1String("class")) ? item.value(QLatin1String("class"))
                                                             : item.value(QLatin1String("type")))
                          .toString()
                          .toStdString();
        // Holds object by reference, so id and name must be set before a call for the message to
        // show them.
        const auto named = [&](const QString& what) {
            return located(file, 0,
                           QStringLiteral("object %1 '%2' of layer '%3': %4")
                               .arg(object.id)
                               .arg(QString::fromStdString(object.name), layerName, what));
        };
        // An instance of a template stores only what differs from it, so its other fields would
        // look absent and end up 0 or empty.
        if (item.contains(QLatin1String("template"))) {
            *error = named(QStringLiteral("object templates are not read; detach the object "
                                          "from its template in Tiled"));
            return false;
        }
        for (auto [key, field] : {std::pair<const char*, double*>{"x", &object.x},
                                  {"y", &object.y},
                                  {"width", &object.width},
                                  {"height", &object.height}}) {
            const QJsonValue value = item.value(QLatin1String(key));
            // An absent field reads as 0. Values of 1e9 and beyond are refused, which leaves the
            // rest within a 32-bit int when rounded.
            if (!value.isUndefined() && (!value.isDouble() || std::abs(value.toDouble()) >= 1e9)) {
                *error = named(QStringLiteral("'%1' is not a number").arg(QLatin1String(key)));
                return false;
            }
            *field = value.toDouble();
        }
        // The first marker found decides the shape, so a gid outranks the others. A plain
        // rectangle carries no marker and keeps the shape MapObject starts with.
        if (item.contains(QLatin1String("gid"))) {
            const double gid = item.value(QLatin1String("gid")).toDouble(-1);
            if (gid < 0 || gid > 4294967295.0 || std::floor(gid) != gid) {
                *error = named(QStringLiteral("'gid' is not a tile id"));
                return false;
            }
            object.gid = quint32(gid);
            object.shape = ObjectShape::Tile;
        } else if (item.value(QLatin1String("point")).toBool()) {
            object.shape = ObjectShape::Point;
        } else if (item.value(QLatin1String("ellipse")).toBool()) {
            object.shape = ObjectShape::Ellipse;
        } else if (item.contains(QLatin1String("text"))) {
            object.shape = ObjectShape::Text;
        } else if (item.contains(QLatin1String("polygon")) ||
                   item.contains(QLatin1String("polyline"))) {
            const bool polygon = item.contains(QLatin1String("polygon"));
            object.shape = polygon ? ObjectShape::Polygon : ObjectShape::Polyline;
            // True for the first point only, to tell add_object_point where the outline starts.
            // Tiled stores the points relative to the object's x and y, which are read above.
            bool first = true;
            for (const QJsonValue& point :
                 item.value(QLatin1String(polygon ? "polygon" : "polyline")).toArray()) {
                add_object_point(&object, point.toObject().value(QLatin1String("x")).toDouble(),
                                 point.toObject().value(QLatin1String("y")).toDouble(), first);
                first = false;
            }
        }
        readJsonProperties(item.value(QLatin1String("properties")), &object.properties);
        layer.objects.push_back(std::move(object));
    }
    // Runs on the full list before the layer joins the map, so a failure here leaves objectLayers
    // without it.
    if (!finish_objects(&layer, *map, file, error))
        return false;
    map->objectLayers.push_back(std::move(layer));
    return true;
}

} // namespace

bool read_json_tileset(const QString& path, Tileset* tileset, QString* error)
{
    QByteArray bytes;
    if (!read_tiled_file(path, &bytes, error))
        return false;
    QJsonObject root;
    if (!readDocument(path, bytes, &root, error))
        return false;
    return readTilesetObject(root, path, tileset, error);
}

// bytes is the content of the map file, already read; path serves the messages and the search for
// tileset files.
bool read_json_map(const QString& path, const QByteArray& bytes, TileMap* map, QString* error)
{
    QJsonObject root;
    if (!readDocument(path, bytes, &root, error))
        return false;
    for (auto [key, field] : {std::pair<const char*, int*>{"width", &map->width},
                              {"height", &map->height},
                              {"tilewidth", &map->tileWidth},
                              {"tileheight", &map->tileHeight}}) {
        if (!intField(root, key, field, path, error))
            return false;
    }
    QString message;
    // Comes before any tileset or layer is read, so cells are counted only from sizes that passed.
    // An absent size arrives here as 0.
    if (!check_map_header(root.value(QLatin1String("orientation")).toString(),
                          root.value(QLatin1String("infinite")).toBool(), map->width, map->height,
                          map->tileWidth, map->tileHeight, &message)) {
        *error = located(path, 0, message);
        return false;
    }

    for (const QJsonValue& entry : root.value(QLatin1String("properties")).toArray()) {
        const QJsonObject item = entry.toObject();
        MapProperty property;
        const QString type = item.value(QLatin1String("type")).toString();
        if (!type.isEmpty())
            property.type = type.toStdString();
        // A class holds an object and not a single value, so only its type is kept;
        // map_property_defines refuses it if it is asked for.
        if (property.type != "class")
            property.value = propertyText(item.value(QLatin1String("value"))).toStdString();
        map->properties[item.value(QLatin1String("name")).toString().toStdString()] =
            std::move(property);
    }

    const QJsonArray tilesets = root.value(QLatin1String("tilesets")).toArray();
    if (tilesets.isEmpty()) {
        *error = located(path, 0, QStringLiteral("the map has no tileset"));
        return false;
    }
    int count = 0;
    for (const QJsonValue& entry : tilesets) {
        const QJsonObject object = entry.toObject();
        // The map-wide id of the tileset's first tile. An absent one counts as 1, and 0 is refused
        // because Tiled uses id 0 for an empty cell.
        qint64 firstgid = 1;
        if (!wholeNumber(object, "firstgid", 1, 0x0fffffff, &firstgid) || firstgid < 1) {
            *error = located(path, 0, QStringLiteral("'firstgid' is not a whole number"));
            return false;
        }
        Tileset tileset;
        const QString source = object.value(QLatin1String("source")).toString();
        if (source.isEmpty()) {
            if (!readTilesetObject(object, path, &tileset, error))
                return false;
        } else {
            // source is relative to the map's folder, not to the working directory:
            // ../tiles/a.json in /game/maps/m.json gives /game/tiles/a.json.
            const QString file =
                QDir::cleanPath(QFileInfo(path).absoluteDir().absoluteFilePath(source));
            if (!QFileInfo(file).isFile()) {
                *error = located(
                    path, 0, QStringLiteral("the tileset file '%1' does not exist").arg(source));
                return false;
            }
            if (!read_tileset_file(file, &tileset, error))
                return false;
        }
        // Set after reading, because the number belongs to the map and not to the tileset file,
        // and before add_tileset takes the tileset over.
        tileset.firstgid = int(firstgid);
        if (!add_tileset(map, std::move(tileset), ++count, path, TextPlace{}, error))
            return false;
    }
    // Has to come before the layers, which are read against the finished tilesets.
    if (!finish_tilesets(map, path, TextPlace{}, error))
        return false;

    // Tile and object layers go to separate lists, so their order is kept within each kind but not
    // between the two.
    for (const QJsonValue& entry : root.value(QLatin1String("layers")).toArray()) {
        const QJsonObject layer = entry.toObject();
        const QString type = layer.value(QLatin1String("type")).toString();
        if (type == QLatin1String("tilelayer")) {
            // Asked anew before each tile layer, while the map holds those read so far and before
            // readLayer reserves memory for the cells.
            if (!map_cells_allowed(*map, &message)) {
                *error = located(path, 0, message);
                return false;
            }
            if (!readLayer(layer, path, map, error))
                return false;
            continue;
        }
        if (type == QLatin1String("objectgroup")) {
            if (!readObjectGroup(layer, path, map, error))
                return false;
            continue;
        }
        // Other types end the read instead of being passed over: an image layer gives "image
        // layers are not supported", and an unknown type appears as it is written in the file.
        const QString kind = type == QLatin1String("objectgroup")  ? QStringLiteral("object")
                             : type == QLatin1String("imagelayer") ? QStringLiteral("image")
                             : type == QLatin1String("group")      ? QStringLiteral("group")
                                                                   : type;
        *error = located(path, 0,
                         QStringLiteral("%1 layers are not supported; the map may hold tile "
                                        "and object layers only")
                             .arg(kind));
        return false;
    }
    // Object layers alone are not enough; level_names likewise fails when there is no tile layer
    // to name.
    if (map->layers.empty()) {
        *error = located(path, 0, QStringLiteral("the map has no tile layer"));
        return false;
    }
    return true;
}
