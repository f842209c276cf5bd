#ifndef DATAFILES_H
#define DATAFILES_H

#include <QString>
#include <QStringList>

// The directories in which Bitloom looks for the files it reads at start-up (the icons in
// images/ and Bitloom.style), in order: the working directory; the data directory
// installed beside the program (share/bitloom next to its bin/); and, for the program of
// a build tree only, the source tree. An installed copy never reads a source tree.
QStringList dataDirectories();

// The path of name (such as "images/set.png") in the first of the directories that holds
// it. Found nowhere, name is returned as it is: relative to the working directory.
QString dataFile(const QString& name, const QStringList& directories);

// The same over dataDirectories().
QString dataFile(const QString& name);

#endif // DATAFILES_H
