#ifndef OUTCOMES_H
#define OUTCOMES_H

#include <QString>

#include "loading.h"

// The messages the window shows on a drop area for each outcome of loading and encoding;
// the command line prints the same texts. Every one of them is written here only.

// The record an encoder made: the pages of the window.
enum class RecordKind
{
    Image,
    Set,
    Map
};

// The message for an encoder's return code: empty for 0, "Some tiles are missing." for a
// map's 2, "Empty image." (set, map) for 1 and "Alloc failure." for anything else.
QString encoding_message(RecordKind kind, int code);

// The message for a picture that could not be loaded; empty for a loaded one.
QString loading_message(LoadOutcome outcome);

// "Alloc failure.": a record could not be made at all.
QString alloc_failure_message();

// The message for an element width or height below 1.
QString element_size_message();

#endif // OUTCOMES_H
