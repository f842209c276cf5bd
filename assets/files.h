#ifndef FILES_H
#define FILES_H

#include "generating.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Reading the pictures of a run and writing its outputs, for the command line.

// Whether path names standard output: empty, "-" or /dev/stdout.
bool is_standard_output(const QString& path);

// How a file is named in messages: "standard input" for "-", else the path.
QString display_name(const QString& path);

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
// other is written beside itself and renamed over the old file only once all of it is
// written, so that a failed write leaves the old file as it was. A symbolic link is kept and
// its target replaced. With sync the new file is also on disk (fsync) before the rename;
// without, it is left to the system, as compilers do with their outputs. On failure
// *problem is "path: cause".
WriteOutcome write_output(const QByteArray& text, const QString& path, QString* problem,
                          bool sync = false);

// The same for a text given in pieces, one after the other, so that a large header is
// never copied into one buffer first.
WriteOutcome write_output(const QVector<QByteArray>& pieces, const QString& path, QString* problem,
                          bool sync = false);

// Hands the text of an output to write, piece by piece; returns false once write does. It may
// be called twice: first to compare the text with the file already there.
using TextSource = std::function<bool(const TextSink& write)>;

// The same for a text made as it is written, never held whole.
WriteOutcome write_output(const TextSource& source, const QString& path, QString* problem,
                          bool sync = false);

// The first of outputs that is the same file as one of inputs (by device and inode), or
// -1. Only an existing regular file can be; a device, a FIFO or standard output loses
// nothing. Each file is looked up once.
int overwritten_input(const QStringList& outputs, const QStringList& inputs);

#endif // FILES_H
