#ifndef PICTURES_H
#define PICTURES_H

#include <QImage>
#include <QString>
#include <QVector>

// Loads a picture as the window loads a dropped file: any format Qt can read, detected,
// refused when too large. A regular file is sized from its header before it is decoded;
// standard input ("-"), a pipe, a FIFO or a device is opened once and read once. Returns a
// null image with *problem set to the window's message when it cannot be loaded.
QImage read_picture(const QString& path, QString* problem);

// Every frame of an animated picture (a GIF; another picture gives its one frame), at most
// 1024, with the guards of read_picture, and a GIF's delays in durations when given. Only a
// regular file is read so: standard input, a pipe or a device gives a problem. A path with
// a * is a numbered sequence: each file that matches it (animation.h) one frame.
QVector<QImage> read_frames(const QString& path, QString* problem,
                            QVector<int>* durations = nullptr);

#endif // PICTURES_H
