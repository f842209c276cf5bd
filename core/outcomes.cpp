#include "outcomes.h"

QString encoding_message(RecordKind kind, int code)
{
    if (code == 0)
        return QString();
    if (code == 2 && kind == RecordKind::Map)
        return QStringLiteral("Some tiles are missing.");
    if (code != 1)
        return alloc_failure_message();
    switch (kind) {
    case RecordKind::Image:
        return QStringLiteral("Empty image.");
    case RecordKind::Set:
        return QStringLiteral("Empty set.");
    case RecordKind::Map:
        break;
    }
    return QStringLiteral("Empty map.");
}

QString too_large_message()
{
    return QStringLiteral("Image too large: over 8192 x 8192 pixels.");
}

QString loading_message(LoadOutcome outcome)
{
    switch (outcome) {
    case LoadOutcome::Loaded:
        return QString();
    case LoadOutcome::TooLarge:
        return too_large_message();
    case LoadOutcome::Unreadable:
        break;
    }
    return QStringLiteral("No image could be loaded.");
}

QString alloc_failure_message()
{
    return QStringLiteral("Alloc failure.");
}

QString element_size_message()
{
    return QStringLiteral("Element size must be at least 1.");
}
