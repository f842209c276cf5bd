/*
 * Encodes a picture as an image record, a set record, or a map matched against the set cut from a
 * tileset, then renders that record as declaration text. Each conversion first clears the results
 * of the one before, so the accessors describe the last call only. A failure leaves a message and
 * returns 1, while a map with unmatched cells returns 2 and keeps its text.
 */
#include "Converter.h"

#include "generating.h"
#include "matching.h"
#include "outcomes.h"

namespace {

// The window's pages, for the window's messages.
RecordKind recordKind(Converter::Kind kind)
{
    switch (kind) {
    case Converter::ImageKind:
        return RecordKind::Image;
    case Converter::SetKind:
        return RecordKind::Set;
    case Converter::MapKind:
        break;
    }
    return RecordKind::Map;
}

} // namespace

Converter::Converter(const Settings& settings) : settings(settings) {}

int Converter::convert(const QImage& picture, const QImage& tileset)
{
    declaration.clear();
    problem.clear();
    tilesetFailed = false;
    missing.clear();
    made = Shape();

    int status = 0;
    if (settings.kind == ImageKind) {
        OwnedRecord<Image> ml, variant;
        // Only the record that is written is made.
        const int code = encode_image(picture, &ml, settings.variant ? &variant : nullptr);
        if (code != 0)
            return fail(code, ImageKind);
        // convertImage clears the results again, which loses nothing here because this branch has
        // stored none yet.
        return convertImage(settings.variant ? variant : ml, picture.width(), picture.height());
    } else {
        // The default size of 0 is refused before anything is encoded. For a map the size
        // describes the tileset, so the tileset is marked at fault.
        if (settings.width < 1 || settings.height < 1) {
            tilesetFailed = settings.kind == MapKind;
            problem = element_size_message();
            return 1;
        }
        OwnedRecord<Set> ml, variant;
        const QImage& set = settings.kind == SetKind ? picture : tileset;
        // A map gets no variant record, since the matching below works on ml.
        int code = encode_set(set, settings.width, settings.height, settings.borders, &ml,
                              settings.kind == SetKind && settings.variant ? &variant : nullptr);
        if (code != 0) {
            tilesetFailed = settings.kind == MapKind;
            return fail(code, SetKind);
        }
        if (settings.kind == SetKind) {
            declaration = set_declaration_bytes(settings.variant ? variant : ml, arrayName());
            made = Shape{ml.width, ml.height, ml.count};
        } else {
            OwnedRecord<Map> map;
            OwnedRecord<CellMatches> matches;
            code = match_map(picture, &ml, false, &map, &matches);
            // Code 2 goes on, because such a map is complete apart from its unmatched cells.
            if (code != 0 && code != 2)
                return fail(code, MapKind);
            declaration = map_declaration_bytes(map, arrayName());
            made = Shape{map.width, map.height, map.count};
            if (code == 2) {
                status = 2;
                // A cell of element 255 (or 511...) is written as 255 but matched: no gap.
                for (int i = 0; i < matches.count; ++i) {
                    // Cells are numbered row by row: with 10 columns, cell 23 is x 3, y 2.
                    if (matches.indices[i] < 0)
                        missing.append(QPoint(i % matches.columns, i / matches.columns));
                }
                // Set directly rather than through fail(), which would return 1 for a usable map.
                problem = encoding_message(RecordKind::Map, code);
            }
        }
    }
    // The rendering refuses a text too long for one string (a gigabyte or so).
    if (declaration.isEmpty())
        return fail(-1, settings.kind);
    return status;
}

// Clears the results itself because callers can enter here without convert(), with a record they
// already have.
int Converter::convertImage(const Image& record, int width, int height)
{
    declaration.clear();
    problem.clear();
    tilesetFailed = false;
    missing.clear();
    declaration = image_declaration_bytes(record, settings.spaces ? 1 : 0, settings.wrap ? 1 : 0,
                                          arrayName());
    made = Shape{width, height, 1};
    // The rendering refuses a text too long for one string (a gigabyte or so).
    return declaration.isEmpty() ? fail(-1, ImageKind) : 0;
}

QVector<QPoint> Converter::unmatchedCells(int limit) const
{
    return missing.mid(0, limit);
}

// Returns 1 whatever the code, which only selects the message. The kind is that of the record that
// failed, so a map's tileset is reported as a set.
int Converter::fail(int code, Kind kind)
{
    problem = encoding_message(recordKind(kind), code);
    return 1;
}

QString Converter::arrayName() const
{
    if (!settings.name.isEmpty())
        return settings.name;
    switch (settings.kind) {
    case ImageKind:
        return QStringLiteral("image");
    case SetKind:
        return QStringLiteral("set");
    case MapKind:
        break;
    }
    return QStringLiteral("map");
}
