#ifndef PICTURES_H
#define PICTURES_H

#include <QImage>
#include <QString>

// Loads a picture as the window loads a dropped file: any format Qt can read, detected,
// refused when too large. A regular file is sized from its header before it is decoded;
// standard input ("-"), a pipe, a FIFO or a device is opened once and read once. Returns a
// null image with *problem set to the window's message when it cannot be loaded.
QImage read_picture(const QString& path, QString* problem);

#endif // PICTURES_H
