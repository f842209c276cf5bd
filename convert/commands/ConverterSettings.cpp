// The members of Converter that look at its settings alone, with no picture.
#include "Converter.h"

#include "indextext.h"
#include "qttext.h"

// Settings of the window's own, variant among them, do not count here, and neither does a polarity
// on its own.
bool Converter::Settings::extended() const
{
    return layout != Layout::Ml || mask || gray || threshold != default_threshold || invert ||
           dither != Dither::None || hex || frames;
}

QString Converter::indexProblem(const Settings& settings)
{
    if (settings.indexBytes != 1 && settings.indexBytes != 2)
        return QStringLiteral("--index-bytes %1: expected 1 or 2").arg(settings.indexBytes);
    // Comes after the width check, so only 1 or 2 reaches largest_index.
    const int largest = largest_index(IndexFormat{settings.indexBytes, -1});
    // The default -1 passes. With one byte, --empty 300 fails and the message adds the hint about
    // two bytes.
    if (settings.empty > largest)
        return QStringLiteral("--empty %1: %2 indices hold 0 to %3%4")
            .arg(settings.empty)
            .arg(settings.indexBytes == 2 ? QStringLiteral("two-byte") : QStringLiteral("one-byte"))
            .arg(largest)
            .arg(settings.indexBytes == 1 ? QStringLiteral(" (--index-bytes 2 holds up to 65535)")
                                          : QString());
    return QString();
}
