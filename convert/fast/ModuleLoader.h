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

// The stamp of the interface between the stages, which every stage holds and each module
// exports: the version and a digest of the headers that the stages share. A module whose
// stamp differs from its loader's is of another build and is not used.
extern "C" const char bitloom_module_abi[];

// Loads the module of that file name, found from the program's own path (never from the
// working folder or the library path), and returns its symbol entry. Before loading, the
// file must hold every part its header names (a truncated module would crash the loader);
// once loaded, its stamp must be this program's. Returns null when it cannot, with the
// reason in *problem: "cannot find its own path to load NAME", or a message that names
// the file (the loader's own, or that it is cut short or of another build).
void* load_module_entry(const char* module, const char* entry, std::string* problem);

#endif // MODULELOADER_H
