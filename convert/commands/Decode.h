#ifndef DECODE_H
#define DECODE_H

#include "CommandLine.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

// bitloom-convert decode: a declaration (any layout, or a plain brace list with --size)
// back to a PNG picture, the mask and gray planes composed back.
class Decode
{
  public:
    explicit Decode(const CommandLine::Request& request);

    // Reads the text, writes the PNG. Returns 0, 1 when the text cannot be read or
    // decoded or the PNG cannot be written, 64 for a PNG that would go to a terminal.
    int run();

    // The lines for standard error.
    const QStringList& messages() const { return lines; }

    // The frames or elements one under the other, in the format of the first (all of the
    // same size and format, as decode_pictures makes them); null when too large.
    static QImage stacked(const QVector<QImage>& pictures);

  private:
    int error(const QString& text);

    CommandLine::Request request;
    QStringList lines;
};

#endif // DECODE_H
