#ifndef PREVIEW_H
#define PREVIEW_H

#include "CommandLine.h"
#include "pixels.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// bitloom-convert preview: the one-bit picture as the calculator shows it, cut to its
// 128 x 64 screen, drawn in the terminal or written as a PNG.
class Preview
{
  public:
    static constexpr int screenWidth = 128;
    static constexpr int screenHeight = 64;

    explicit Preview(const CommandLine::Request& request);

    // Loads the picture and prints or writes the preview. Returns 0, or 1 when the picture
    // cannot be loaded or the output written.
    int run();

    // The lines for standard error: failures, and a note when the picture is cut.
    const QStringList& messages() const { return lines; }

    // The plane in UTF-8 half blocks, two pixel rows a line: U+2580 for a set top pixel,
    // U+2584 for a set bottom one, U+2588 for both, a space for neither. Each line is as
    // wide as the plane and ends in a line feed; the bottom half of an odd last row is clear.
    static QByteArray halfBlocks(const BitPlane& plane);

  private:
    CommandLine::Request request;
    QStringList lines;
};

#endif // PREVIEW_H
