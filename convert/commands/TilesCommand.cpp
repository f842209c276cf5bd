/*
 * Turns one level picture into a tileset picture, a header text and, when asked, Tiled files, all
 * built in memory before anything is written. The level is first cut into distinct cells plus an
 * index for each cell. The tileset picture is drawn from those cells, and the level is then
 * converted again against that picture, so the two sets of indices can be compared before the text
 * is assembled. Each failure returns through one helper that records a message, so a run stops at
 * its first problem.
 */
#include "TilesCommand.h"

#include "Converter.h"
#include "generating.h"
#include "matching.h"
#include "outcomes.h"
#include "qtassets.h"
#include "qtoutput.h"
#include "qttext.h"
#include "output.h"
#include "qtlevels.h"
#include "qttiled.h"
#include "read.h"
#include "tiledoutput.h"
#include "tilesetpicture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

#include <algorithm>

TilesCommand::TilesCommand(const CommandLine::Request& request) : request(request) {}

// Queues the message and returns the failure status, so that run() can report and leave in one
// statement.
int TilesCommand::fail(const QString& text)
{
    lines << QStringLiteral("bitloom-convert: %1").arg(text);
    return CommandLine::conversionFailed;
}

int TilesCommand::run()
{
    Converter::Settings settings = request.settings;
    // Works on the local copy of the settings, so request.settings.name stays empty. The fallback
    // gives the arrays the names level and level_tiles.
    if (settings.name.isEmpty())
        settings.name = QStringLiteral("level");
    const QString levelName = display_name(request.picture);
    const int w = settings.width;
    const int h = settings.height;

    QString problem;
    const QImage level = read_picture(request.picture, &problem);
    if (level.isNull())
        return fail(QStringLiteral("%1: %2").arg(levelName, problem));
    // Both sizes must divide exactly: with 8 x 8 cells, a level 130 pixels wide leaves 130 % 8 = 2
    // and is refused, while 128 gives 16 columns.
    if (level.width() % w != 0 || level.height() % h != 0)
        return fail(QStringLiteral("%1: %2 x %3 pixels are not whole %4 x %5 cells")
                        .arg(levelName)
                        .arg(level.width())
                        .arg(level.height())
                        .arg(w)
                        .arg(h));

    OwnedRecord<Set> tiles;
    OwnedRecord<CellMatches> matches;
    int code = tiles_from_level(level, w, h, settings.flips, &tiles, &matches);
    if (code != 0)
        return fail(
            QStringLiteral("%1: %2").arg(levelName, encoding_message(RecordKind::Map, code)));
    const QImage picture = tileset_picture(tiles, settings.borders);
    if (picture.isNull())
        return fail(QStringLiteral("%1: %2").arg(request.tilesetOut,
                                                 encoding_message(RecordKind::Set, -1)));

    // The map through the ordinary map path, against the picture as it is written.
    Converter converter(settings);
    // Asked for before convert(), since the comparison below and the Tiled map both read cells().
    converter.keepCells();
    code = converter.convert(level, picture);
    if (code != 0)
        return fail(QStringLiteral("%1: %2").arg(levelName, converter.message()));
    const std::vector<int>& indices = converter.cells().indices;
    const std::vector<unsigned char>& flips = converter.cells().flips;
    // The count is compared first because std::equal takes its length from indices alone and would
    // read past matches.indices if that were shorter. Flips are compared only when the settings
    // allow them.
    if (indices.size() != std::size_t(matches.count) ||
        !std::equal(indices.begin(), indices.end(), matches.indices) ||
        (settings.flips && !std::equal(flips.begin(), flips.end(), matches.flips)))
        return fail(QStringLiteral("%1: the tileset picture does not cut back into the level's "
                                   "cells")
                        .arg(request.tilesetOut));

    QVector<QByteArray> pieces;
    const QString setName = settings.name + QStringLiteral("_tiles");
    if (request.constants)
        pieces << set_constants(setName, tiles.width, tiles.height, tiles.count);
    pieces << set_declaration_bytes(tiles, setName);
    if (request.constants)
        pieces << map_constants(settings.name, matches.columns, matches.rows);
    pieces << converter.text();
    // An empty piece counts as a failed text, and is caught here while no file has been touched.
    for (const QByteArray& piece : pieces)
        if (piece.isEmpty())
            return fail(
                QStringLiteral("%1: %2").arg(levelName, encoding_message(RecordKind::Map, -1)));

    // Encoding into memory lets a PNG failure end the run before any output is opened.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(picture))
        return fail(QStringLiteral("%1: %2").arg(request.tilesetOut,
                                                 encoding_message(RecordKind::Set, -1)));

    QStringList outputs{request.tilesetOut};
    if (!request.tiled.isEmpty())
        outputs << request.tiled << tiled_tileset_path(request.tiled, request.tilesetOut);
    // Standard output has no path that could clash, so it is left out of the check.
    if (!is_standard_output(request.output))
        outputs << request.output;
    const QString clash = output_clash(outputs, {request.picture});
    if (!clash.isEmpty())
        return fail(clash);

    // The tileset picture, its map and the header: all of them or none.
    QVector<OutputText> writes{output_text(request.tilesetOut, text_source(png))};
    if (!request.tiled.isEmpty()) {
        TiledLevel tiled;
        tiled.tmx = request.tiled.toStdString();
        tiled.picture = request.tilesetOut.toStdString();
        tiled.pictureWidth = picture.width();
        tiled.pictureHeight = picture.height();
        tiled.borders = settings.borders;
        tiled.elements = converter.cells().elements;
        tiled.cellWidth = w;
        tiled.cellHeight = h;
        tiled.columns = matches.columns;
        tiled.rows = matches.rows;
        tiled.layer = settings.name.toStdString();
        tiled.indices = indices;
        tiled.flips = converter.cells().flips;
        writes += output_texts(tiled_level_files(tiled));
    }
    writes.append(output_text(request.output, pieces_source(pieces)));
    if (write_outputs(writes, &problem, request.sync) == WriteOutcome::Failed)
        return fail(problem);
    // The outputs are already written at this point, so a warning adds a line but the status stays
    // 0.
    if (!converter.warning().isEmpty())
        lines << QStringLiteral("bitloom-convert: %1: %2")
                     .arg(request.tilesetOut, converter.warning());
    return 0;
}
