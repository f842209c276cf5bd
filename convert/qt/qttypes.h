#ifndef QTTYPES_H
#define QTTYPES_H

// decode, preview, tiles and tiled, on their own classes over Qt's types, with the argument
// reader they take their requests from (QCoreApplication's arguments). Returns the exit
// status.
int run_on_qt_types();

#endif // QTTYPES_H
