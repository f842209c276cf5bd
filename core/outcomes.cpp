/*
 * Turns encoder codes and loading outcomes into fixed texts; an empty string means nothing went
 * wrong.
 */
#include "outcomes.h"

namespace core {

std::string encoding_message(Kind kind, int code)
{
    if (code == 0)
        return std::string();
    // Code 2 with any other kind, such as Image, gets the allocation message below.
    if (code == 2 && kind == Kind::Map)
        return "Some tiles are missing.";
    if (code != 1)
        return alloc_failure_message();
    switch (kind) {
    case Kind::Image:
        return "Empty image.";
    case Kind::Set:
        return "Empty set.";
    case Kind::Map:
        break;
    }
    // With code 1, any kind the switch doesn't list ends here too.
    return "Empty map.";
}

std::string too_large_message()
{
    return "Image too large: over 8192 x 8192 pixels.";
}

std::string loading_message(LoadOutcome outcome)
{
    switch (outcome) {
    case LoadOutcome::Loaded:
        return std::string();
    case LoadOutcome::TooLarge:
        return too_large_message();
    case LoadOutcome::Unreadable:
        break;
    }
    // After the switch, so every path returns a text.
    return "No image could be loaded.";
}

std::string alloc_failure_message()
{
    return "Alloc failure.";
}

std::string element_size_message()
{
    return "Element size must be at least 1.";
}

} // namespace core
