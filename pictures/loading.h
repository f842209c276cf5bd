#ifndef LOADING_H
#define LOADING_H

#include "qttext.h" // LoadOutcome, too_large_message()
#include "sizelimits.h"

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

// True when a picture of this size may be decoded and encoded.
bool picture_size_allowed(const QSize& size);

// Qt 6's image readers refuse a picture whose decoding takes more than their allocation
// limit (256 MB by default; Qt 5 has none), 16-bit pictures of the largest size among them.
// The size guard decides alone, as with Qt 5: the limit is lifted for every reader of the
// process to what a picture the guard lets through can take. The loaders call it.
void lift_reader_allocation_limit();

// The size a picture file's header claims, read without decoding it: the largest of the
// readings that matter (a GIF's screen, a BMP's height whatever its sign). Invalid when the
// reader cannot tell.
QSize claimed_size(const QString& path);

// The same for a file's bytes; suffix (lower case, as "png") is the file name's, which
// picks the reader when it takes the bytes, and may be empty.
QSize claimed_size(const QByteArray& bytes, const QByteArray& suffix);

// Loads a picture file with its format detected, as QImage::load does, opening it once.
// See the device version below.
QImage load_picture(const QString& path, LoadOutcome* outcome);

// Loads a picture from an open device (a file, a pipe, a FIFO, standard input), read
// once into memory: its first bytes, which are refused when their header claims more
// than largest_picture pixels, then the rest, up to what a picture of that size can take
// (largest_input at most). The bytes then pass the checks of pictureguard.h, so that no
// format costs more to decode than its size says, and the size in the header is checked
// again before the picture is decoded from the same bytes. A QFileDevice's file name
// suffix picks the reader as for a named file. Returns a null image unless the outcome
// is Loaded: TooLarge for a picture over largest_picture, Unreadable for anything else.
// A 16-bit truecolour PNG with a transparent colour comes back as RGBA64 with the pixels
// equal to that colour transparent (Qt's reader alone would misplace its samples).
QImage load_picture(QIODevice* device, LoadOutcome* outcome);

// The same, with the file name suffix that picks the reader given (lower case, may be
// empty): for image data that comes with a type but no name.
QImage load_picture(QIODevice* device, const QByteArray& suffix, LoadOutcome* outcome);

// Loads a picture from a path that names a regular file, as load_picture does; anything
// else (a FIFO, a device, a folder) is Unreadable without a byte read or a wait for a
// writer, for callers that must never block, such as the window.
QImage load_regular_picture(const QString& path, LoadOutcome* outcome);

// The size of the picture in a regular file, read through the same checks as
// load_picture: from its header when that tells it, else from the picture decoded under
// the guards. Invalid unless the outcome is Loaded.
QSize probe_picture_size(const QString& path, LoadOutcome* outcome);

// Every frame of an animated picture (a GIF; any other picture gives its one frame), at
// most limit of them, a GIF's composed as players show them (animation.h), from a regular
// file read and checked as load_picture does before any decode, with the same guards:
// each frame's size, and all frames together at most largest_picture pixels. A GIF's delays
// go to durations (milliseconds, one a frame; empty for another picture) when given. An
// empty list unless the outcome is Loaded.
QVector<QImage> load_frames(const QString& path, int limit, LoadOutcome* outcome,
                            QVector<int>* durations = nullptr);

// The same from an open device, read once, with the suffix that picks the reader.
QVector<QImage> load_frames(QIODevice* device, const QByteArray& suffix, int limit,
                            LoadOutcome* outcome, QVector<int>* durations = nullptr);

#endif // LOADING_H
