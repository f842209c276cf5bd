#ifndef OUTCOMES_H
#define OUTCOMES_H

#include "records.h"

#include <string>

// The messages the window shows on a drop area for each outcome of loading and encoding;
// the command line prints the same texts. Every one of them is written here only, and
// pictures/qttext.h gives them as QString to the window.

// How reading a picture ended.
enum class LoadOutcome
{
    Loaded,
    Unreadable,
    TooLarge
};

namespace core {

// The message for an encoder's return code: empty for 0, "Some tiles are missing." for a
// map's 2, "Empty image." (set, map) for 1 and "Alloc failure." for anything else.
std::string encoding_message(Kind kind, int code);

// The message for a picture that could not be loaded; empty for a loaded one.
std::string loading_message(LoadOutcome outcome);

// The message shown for a picture over the largest size.
std::string too_large_message();

// "Alloc failure.": a record could not be made at all.
std::string alloc_failure_message();

// The message for an element width or height below 1.
std::string element_size_message();

} // namespace core

#endif // OUTCOMES_H
