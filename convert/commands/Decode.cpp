/*
 * Turns declaration text back into a single PNG: the text is parsed into arrays, narrowed to the
 * named picture if a name was given, decoded into pictures, stacked in one column and encoded. The
 * first step that fails ends the run with a line in the message list and a nonzero status. The PNG
 * is built whole in memory before the output is touched, so a failed decode or encode leaves an
 * existing output file as it was.
 */
#include "Decode.h"

#include "qtdeclarations.h"
#include "loading.h"
#include "qtoutput.h"
#include "qttextfiles.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstring>
#include <utility>
#include <vector>

#include <unistd.h>

Decode::Decode(const CommandLine::Request& request) : request(request) {}

// Needs at least one picture, since front() is called on the list; run turns an empty list away
// first.
QImage Decode::stacked(const QVector<QImage>& pictures)
{
    // A single picture is returned as it is, without the size test below.
    if (pictures.size() == 1)
        return pictures.front();
    const QImage& first = pictures.front();
    // Computed in 64 bits so that many tall frames cannot overflow an int before the limit is
    // tested. Three frames of 16 x 8 give a height of 24 and 384 pixels.
    const qint64 height = qint64(first.height()) * pictures.size();
    if (height * first.width() > largest_picture)
        return QImage();
    QImage all(first.width(), int(height), first.format());
    if (all.isNull())
        return all;
    // A new QImage has no colour table of its own, so without this the copied indices of an
    // indexed format would have no colours.
    all.setColorTable(first.colorTable());
    const std::size_t bytes = std::size_t(first.bytesPerLine());
    // Whole rows can be copied because equal width and format give equal row lengths. With frames
    // 8 high, row 3 of frame 2 lands in row 19.
    for (int i = 0; i < pictures.size(); ++i)
        for (int y = 0; y < first.height(); ++y)
            std::memcpy(all.scanLine(i * first.height() + y), pictures[i].constScanLine(y), bytes);
    return all;
}

int Decode::run()
{
    const QString& file = request.picture;
    const QString& output = request.output;
    // An empty output means standard output; this is refused before the input is even read.
    if (output.isEmpty() && ::isatty(STDOUT_FILENO)) {
        lines << QStringLiteral("bitloom-convert: a PNG is no text for a terminal: give -o FILE");
        return CommandLine::usageError;
    }
    if (!is_standard_output(output) && overwritten_input({output}, {file}) == 0)
        return error(QStringLiteral("%1: is also an input; not overwritten").arg(output));

    QByteArray text;
    QString problem;
    if (read_text_file(file, &text, &problem, true) != TextRead::Read)
        return error(QStringLiteral("%1: %2").arg(display_name(file), problem));

    const Converter::Settings& settings = request.settings;
    const Layout layout = settings.chosenLayout();
    ParsedText parsed;
    ParseError wrong;
    if (!parse_declarations(text, &parsed, &wrong, request.layoutGiven && layout_words(layout)))
        return error(QStringLiteral("%1:%2:%3: %4")
                         .arg(display_name(file))
                         .arg(wrong.line)
                         .arg(wrong.column)
                         .arg(wrong.message));

    if (!settings.name.isEmpty()) {
        // Only the arrays of the picture asked for: NAME and its mask or gray planes.
        const QString& name = settings.name;
        std::vector<ParsedArray> kept;
        for (ParsedArray& array : parsed.arrays) {
            // For an array name shorter than the one asked for, mid gives an empty suffix, so the
            // startsWith test is what rejects it. Asked for cat, the loop keeps cat and cat_mask
            // but drops cat2 and category.
            const QString suffix = array.name.mid(name.size());
            if (array.name.startsWith(name) &&
                (suffix.isEmpty() || suffix == QLatin1String("_mask") ||
                 suffix == QLatin1String("_light") || suffix == QLatin1String("_dark")))
                kept.push_back(std::move(array));
        }
        if (kept.empty())
            return error(
                QStringLiteral("%1: the text holds no picture %2").arg(display_name(file), name));
        parsed.arrays = std::move(kept);
    }

    DecodeSettings decoding;
    decoding.width = settings.width;
    decoding.height = settings.height;
    decoding.layout = layout;
    decoding.layoutGiven = request.layoutGiven;
    decoding.polarity = settings.polarity;
    decoding.invert = settings.invert;
    const QVector<QImage> pictures = decode_pictures(parsed, decoding, &problem);
    if (pictures.isEmpty())
        return error(QStringLiteral("%1: %2").arg(display_name(file), problem));
    const QImage picture = stacked(pictures);
    // Null means the stack passed the limit or its memory could not be had; both are reported as
    // too large.
    if (picture.isNull())
        return error(QStringLiteral("%1: %2 pictures of %3 x %4 are too large together.")
                         .arg(display_name(file))
                         .arg(pictures.size())
                         .arg(pictures.front().width())
                         .arg(pictures.front().height()));

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture))
        return error(QStringLiteral("%1: %2").arg(display_name(file), writer.errorString()));
    if (write_output(png, output, &problem, request.sync) == WriteOutcome::Failed)
        return error(problem);
    return 0;
}

// Records the line and returns the failure status, so that a caller can fail in one return
// statement.
int Decode::error(const QString& text)
{
    lines << QStringLiteral("bitloom-convert: %1").arg(text);
    return CommandLine::conversionFailed;
}
