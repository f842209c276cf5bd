#ifndef TILESCOMMAND_H
#define TILESCOMMAND_H

#include "CommandLine.h"

#include <QStringList>

// bitloom-convert tiles: a level picture cut into cells, each distinct cell kept once as an
// element of a new tileset picture, and the set and the map of the level against it.
class TilesCommand
{
  public:
    explicit TilesCommand(const CommandLine::Request& request);

    // Converts and writes the tileset picture, the Tiled map when asked and the text, in
    // that order, each whole or not at all; nothing at all when the conversion fails.
    // Returns the exit status: 0, or 1 on failure.
    int run();

    // The lines for standard error.
    const QStringList& messages() const { return lines; }

  private:
    int fail(const QString& text);

    CommandLine::Request request;
    QStringList lines;
};

#endif // TILESCOMMAND_H
