/*
 * Converts a Tiled map into one text: optional size constants, the tile set, an index array for
 * each layer with a flip array where needed, and optionally one property value per tile. The map
 * is read first, since it names the tileset picture, and the encoded set then gives the tile count
 * that bounds layer indices and property entries. The declarations gather in a list in output
 * order and are written together at the end, so an error found along the way writes nothing.
 */
#include "TiledCommand.h"

#include "generating.h"
#include "indextext.h"
#include "outcomes.h"
#include "qtassets.h"
#include "qtoutput.h"
#include "qttext.h"
#include "output.h"
#include "qtlevels.h"
#include "read.h"
#include "tiledreader.h"
#include "tiledset.h"
#include "tilemap.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// A Tiled name made the tail of a C identifier: each run of characters other than ASCII
// letters, digits and _ one _; fallback when nothing is left.
QString identifierPart(const QString& name, const QString& fallback)
{
    QString part;
    bool gap = false;
    for (const QChar c : name) {
        // The ASCII test is needed because isLetterOrNumber also accepts letters such as é, which
        // would not do in the identifier. "Höhe 2" becomes H_he_2.
        const bool kept = c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
        if (kept) {
            part += c;
            gap = false;
        } else if (!gap) {
            part += QLatin1Char('_');
            gap = true;
        }
    }
    // A name made up wholly of other characters shrinks to a lone _, which tells nothing, so it
    // gets the fallback too. A leading digit does no harm, as callers put a prefix in front.
    return part.isEmpty() || part == QLatin1String("_") ? fallback : part;
}

// A property's value as one byte: a number from 0 to 255, true (1) or false (0).
bool propertyByte(const QString& value, unsigned char* byte)
{
    if (value == QLatin1String("true") || value == QLatin1String("false")) {
        *byte = value == QLatin1String("true") ? 1 : 0;
        return true;
    }
    bool ok = false;
    // Base 10 is fixed, so "0x10" is refused, as are "-1" and "256"; the byte is left untouched
    // then.
    const int number = value.toInt(&ok, 10);
    if (!ok || number < 0 || number > 255)
        return false;
    *byte = (unsigned char)number;
    return true;
}

} // namespace

TiledCommand::TiledCommand(const CommandLine::Request& request) : request(request) {}

int TiledCommand::fail(const QString& text)
{
    lines << QStringLiteral("bitloom-convert: %1").arg(text);
    return CommandLine::conversionFailed;
}

int TiledCommand::run()
{
    const QString name =
        request.settings.name.isEmpty() ? QStringLiteral("level") : request.settings.name;
    const IndexFormat format{request.settings.indexBytes, request.settings.empty};

    TileMap map;
    QString problem;
    if (!read_tiled_map(request.picture, &map, &problem))
        return fail(problem);
    const Tileset& tileset = map.tileset;
    const QString image = QString::fromStdString(tileset.image);
    const QImage picture = read_picture(image, &problem);
    if (picture.isNull())
        return fail(QStringLiteral("%1: %2").arg(image, problem));
    OwnedRecord<Set> ml, variant;
    const int code = encode_tiled_set(picture, tileset, &ml, &variant);
    if (code != 0)
        return fail(QStringLiteral("%1: %2").arg(image, encoding_message(RecordKind::Set, code)));

    // The names of the arrays, each once: a name already taken gets the lowest free _N from
    // 2. Each wanted name remembers the N it reached, since every N below stays taken, so
    // that many layers of one name cost no more than as many of different names.
    QSet<QString> taken;
    QHash<QString, int> nextSuffix;
    const auto unique = [&taken, &nextSuffix](const QString& wanted) {
        QString chosen = wanted;
        if (taken.contains(chosen)) {
            // A new entry starts at 0 and is raised to 2. The reference stores the N reached, so
            // the next equal name starts there: three layers called bg give level_bg, level_bg_2
            // and level_bg_3. A suffixed name that another layer already took is skipped.
            int& n = nextSuffix[wanted];
            if (n < 2)
                n = 2;
            for (;; ++n) {
                chosen = wanted + QStringLiteral("_%1").arg(n);
                if (!taken.contains(chosen))
                    break;
            }
        }
        taken.insert(chosen);
        return chosen;
    };
    // Claimed before the layers, so the set keeps its plain name and a layer called "tiles"
    // becomes level_tiles_2.
    const QString setName = unique(name + QStringLiteral("_tiles"));

    QVector<QByteArray> pieces;
    if (request.constants) {
        pieces << map_constants(name, map.width, map.height);
        pieces << set_constants(setName, ml.width, ml.height, ml.count);
    }
    pieces << set_declaration_bytes(ml, setName);
    for (std::size_t l = 0; l < map.layers.size(); ++l) {
        const TileLayer& layer = map.layers[l];
        // An index past the set would point at a tile the text does not hold, so it stops the run;
        // -1, an empty cell, passes. Rows and columns in the message count from 0: in a map 20
        // wide, entry 45 is row 2, column 5.
        for (std::size_t i = 0; i < layer.indices.size(); ++i)
            if (layer.indices[i] >= ml.count)
                return fail(QStringLiteral("%1: layer \"%2\", row %3, column %4: tile %5 is "
                                           "beyond the %6 tiles of %7")
                                .arg(request.picture, QString::fromStdString(layer.name))
                                .arg(qint64(i) / map.width)
                                .arg(qint64(i) % map.width)
                                .arg(layer.indices[i])
                                .arg(ml.count)
                                .arg(image));
        // Layers without a usable name are numbered by their place in the map, counting from 1.
        const QString layerName = unique(name + QLatin1Char('_') +
                                         identifierPart(QString::fromStdString(layer.name),
                                                        QStringLiteral("layer%1").arg(l + 1)));
        pieces << index_declaration_bytes(layer.indices.data(), int(layer.indices.size()),
                                          layerName, format);
        // A layer with no flipped cell, or no flip bytes at all, gets no second array, and its
        // _flips name is not claimed either.
        if (std::any_of(layer.flips.begin(), layer.flips.end(),
                        [](unsigned char flip) { return flip != 0; }))
            pieces << array_declaration_bytes(layer.flips.data(), int(layer.flips.size()),
                                              unique(layerName + QStringLiteral("_flips")),
                                              ArrayFormat());
    }
    if (!request.tileProperty.isEmpty()) {
        // Tiles that lack the property keep this 0.
        std::vector<unsigned char> values(std::size_t(ml.count), 0);
        const std::string wanted = request.tileProperty.toStdString();
        // Entries whose tile id lies outside the encoded set are passed over, since values has no
        // slot for them. A value that does not fit a byte fails the whole run rather than being
        // clipped.
        for (const auto& tile : tileset.properties) {
            const auto property = tile.second.find(wanted);
            if (property == tile.second.end() || tile.first < 0 || tile.first >= ml.count)
                continue;
            const QString value = QString::fromStdString(property->second);
            if (!propertyByte(value, &values[std::size_t(tile.first)]))
                return fail(QStringLiteral("%1: tile %2: property %3 is \"%4\", expected a "
                                           "number from 0 to 255, true or false")
                                .arg(image)
                                .arg(tile.first)
                                .arg(request.tileProperty, value));
        }
        pieces << array_declaration_bytes(
            values.data(), int(values.size()),
            unique(name + QLatin1Char('_') +
                   identifierPart(request.tileProperty, QStringLiteral("property"))),
            ArrayFormat());
    }
    // An empty piece marks a declaration that could not be made. Testing them all here, before any
    // output, spares a check at each append.
    for (const QByteArray& piece : pieces)
        if (piece.isEmpty())
            return fail(QStringLiteral("%1: %2").arg(request.picture,
                                                     encoding_message(RecordKind::Map, -1)));

    // This has to wait until the map has been read, because the tileset picture named inside it is
    // an input to protect as well.
    if (!is_standard_output(request.output)) {
        const int overwritten = overwritten_input({request.output}, {request.picture, image});
        if (overwritten >= 0)
            return fail(
                QStringLiteral("%1: is also an input; not overwritten").arg(request.output));
    }
    if (write_output(pieces, request.output, &problem, request.sync) == WriteOutcome::Failed)
        return fail(problem);
    // Only a warning: the text is already written and the status stays 0.
    const QString warning = index_wrap_warning(ml.count, format);
    if (!warning.isEmpty())
        lines << QStringLiteral("bitloom-convert: %1: %2").arg(image, warning);
    return 0;
}
