#ifndef HANDOFF_H
#define HANDOFF_H

// bitloom-convert answers the requests on PNG files that the PNG road reads by itself,
// without Qt. Every other request goes to its picture reader, the Qt program
// bitloom-convert-qt in libexec/bitloom beside bin (found from the program's own path,
// never from the working folder or PATH, in the build tree as once installed), which
// replaces this process with the arguments, working folder, environment and standard
// input untouched. So the hand-on must come before anything is written, and before any
// input that cannot be read twice (a pipe, a FIFO, a device) is read.

// Replaces the process with the picture reader. Returns only when it cannot: with the
// message for standard error (without "bitloom-convert: " or the line's end) in *problem,
// "cannot start its picture reader: PATH: REASON".
void hand_on(char* argv[], char* problem, unsigned size);

#endif // HANDOFF_H
