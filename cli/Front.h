#ifndef FRONT_H
#define FRONT_H

#include "CommandLine.h"

#include <QByteArray>

// The start of bitloom-convert that needs no Qt GUI library: an image command on a PNG
// that the PNG road takes is converted here; everything else goes to the general road in
// a module loaded only then, with the image readers and their plug-ins.

// The declaration for an image command on a PNG the road takes. False, text untouched,
// for any other command or picture.
bool png_road_text(const CommandLine& line, QByteArray* text);

// Loads the general road's module and runs it; 1, with a message, when it cannot be loaded.
int convert_in_module(const CommandLine& line);

#endif // FRONT_H
