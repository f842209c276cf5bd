#ifndef PICTUREFORMATS_H
#define PICTUREFORMATS_H

#include <QString>
#include <QStringList>

// The picture formats the Help text names, in its order: "BMP", "GIF", ... "XPM".
QStringList pictureFormats();

// The Help text's line that names them.
QString formatsLine();

// The name filters of the Open dialog: those formats by their extensions, then every file.
QStringList pictureNameFilters();

#endif // PICTUREFORMATS_H
