#ifndef TILEDCOMMAND_H
#define TILEDCOMMAND_H

#include "CommandLine.h"

#include <QStringList>

// bitloom-convert tiled: a map saved by Tiled, written as the set of its tileset and one
// index array per tile layer, with flips and a tile property where asked.
class TiledCommand
{
  public:
    explicit TiledCommand(const CommandLine::Request& request);

    // Reads, converts and writes the text whole or not at all. Returns the exit status:
    // 0, or 1 on failure.
    int run();

    // The lines for standard error.
    const QStringList& messages() const { return lines; }

  private:
    int fail(const QString& text);

    CommandLine::Request request;
    QStringList lines;
};

#endif // TILEDCOMMAND_H
