#ifndef FILES_H
#define FILES_H

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

// Reading the pictures of a run and writing its outputs, for the command line.

// Whether path names standard output: empty, "-" or /dev/stdout.
bool is_standard_output(const QString& path);

// How a file is named in messages: "standard input" for "-", else the path.
QString display_name(const QString& path);

// Loads a picture as the window loads a dropped file: any format Qt can read, detected,
// refused when too large. A regular file is sized from its header before it is decoded;
// standard input ("-"), a pipe, a FIFO or a device is opened once and read once. Returns a
// null image with *problem set to the window's message when it cannot be loaded.
QImage read_picture(const QString& path, QString* problem);

// Every frame of an animated picture (a GIF; another picture gives its one frame), at most
// 1024, with the guards of read_picture. Only a regular file is read so: standard input, a
// pipe or a device gives a problem.
QVector<QImage> read_frames(const QString& path, QString* problem);

enum class WriteOutcome
{
    Written,
    Unchanged, // a regular file that already held these bytes, left untouched
    Failed
};

// Writes text to standard output for is_standard_output(path), and to an open descriptor
// for its name (/dev/stderr, /dev/fd/N), keeping its offset as a shell's >> asks. A target
// that exists and is no regular file (a device, a FIFO) is written in place. A regular file
// that already holds exactly text is not written at all, so that its time stamp stays; any
// other is written beside itself and renamed over the old file only once all of it is on
// disk, so that a failed write leaves the old file as it was. On failure *problem is
// "path: cause".
WriteOutcome write_output(const QByteArray& text, const QString& path, QString* problem);

// The same for a text given in pieces, one after the other, so that a large header is
// never copied into one buffer first.
WriteOutcome write_output(const QVector<QByteArray>& pieces, const QString& path, QString* problem);

// The first of outputs that is the same file as one of inputs (by device and inode), or
// -1. Only an existing regular file can be; a device, a FIFO or standard output loses
// nothing. Each file is looked up once.
int overwritten_input(const QStringList& outputs, const QStringList& inputs);

#endif // FILES_H
