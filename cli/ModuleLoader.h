#ifndef MODULELOADER_H
#define MODULELOADER_H

#include <string>

// bitloom-convert runs in three stages, each loaded only when the one before does not take
// the request: the program itself (no Qt: the image command on one PNG file, to standard
// output), the front (Qt's core library: the arguments, the PNG road with every option it
// takes, the writer) and the general road (Qt's image readers: everything else). The
// modules lie in lib/bitloom beside bin, in the build tree as once installed.

constexpr char front_module_name[] = "bitloom-convert-front.so";
constexpr char general_module_name[] = "bitloom-convert-general.so";

// The front's entry in its module: the whole of bitloom-convert given the untouched
// arguments; returns the exit status.
extern "C" int bitloom_convert_front(int argc, char* argv[]);
using FrontEntry = decltype(&bitloom_convert_front);

// Loads the module of that file name, found from the program's own path (never from the
// working folder or the library path), and returns its symbol entry. Returns null when it
// cannot, with the reason in *problem: "cannot find its own path to load NAME" or the
// loader's own message, which names the file.
void* load_module_entry(const char* module, const char* entry, std::string* problem);

#endif // MODULELOADER_H
