#ifndef LOADING_H
#define LOADING_H

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

// The largest picture Bitloom decodes, in pixels of any shape: 8192 x 8192. Beyond it the
// decoded picture, the window's 32-bit thumbnail and the text would take gigabytes, and a
// small compressed file could exhaust the machine's memory.
constexpr qint64 largest_picture = qint64(8192) * 8192;

// The message shown for a picture over that size.
QString too_large_message();

enum class LoadOutcome
{
    Loaded,
    Unreadable,
    TooLarge
};

// True when a picture of this size may be decoded and encoded.
bool picture_size_allowed(const QSize& size);

// The size a picture file's header claims, read without decoding it: the largest of the
// readings that matter (a GIF's screen, a BMP's height whatever its sign). Invalid when the
// reader cannot tell.
QSize claimed_size(const QString& path);

// Loads a picture file with its format detected, as QImage::load does, but reads its size
// from the header first and refuses, without decoding, one over largest_picture.
// Returns a null image unless the outcome is Loaded.
QImage load_picture(const QString& path, LoadOutcome* outcome);

// The same for a picture read from an open device (a file, a pipe, standard input),
// which is read once only, so that a pipe or FIFO works as a file does.
QImage load_picture(QIODevice* device, LoadOutcome* outcome);

// Every frame of an animated picture (a GIF; any other picture gives its one frame), each
// as QImageReader composes it, at most limit of them, with the same guards: each frame's
// size, and all frames together at most largest_picture pixels. A frame that fails to
// decode ends the list; an empty list unless the outcome is Loaded.
QVector<QImage> load_frames(const QString& path, int limit, LoadOutcome* outcome);

#endif // LOADING_H
