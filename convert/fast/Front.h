#ifndef FRONT_H
#define FRONT_H

#include "CommandLine.h"

#include <QStringList>

// bitloom-convert's front, a module on Qt's core library alone (see ModuleLoader.h): an
// image command on one PNG file that the PNG road takes is converted and written here;
// everything else goes to the general road (every format Qt reads, sets, maps, manifests,
// several pictures), a module loaded only then with Qt's image readers. The text is the
// same either way.

// The general road's entry in its module: converts and writes what the request asks for,
// adds the lines for standard error to messages and returns the exit status.
extern "C" int bitloom_convert_general(const CommandLine::Request* request, QStringList* messages);
using GeneralEntry = decltype(&bitloom_convert_general);

// Converts what the request asks for, on the PNG road when it takes the picture and in the
// general road's module otherwise; prints the messages. Returns the exit status, 1 with a
// message when the module cannot be loaded.
int convert_request(const CommandLine::Request& request);

#endif // FRONT_H
