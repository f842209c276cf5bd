#include "Converter.h"

#include "generating.h"
#include "indextext.h"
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
    caution.clear();
    kept = Cells();
    made = Shape();

    int status = 0;
    if (settings.kind == ImageKind) {
        OwnedRecord<Image> ml, variant;
        const int code = encode_image(picture, &ml, &variant);
        if (code != 0)
            return fail(code, ImageKind);
        declaration =
            image_declaration_bytes(settings.variant ? variant : ml, settings.spaces ? 1 : 0,
                                    settings.wrap ? 1 : 0, arrayName());
        made = Shape{picture.width(), picture.height(), 1};
    } else {
        if (settings.width < 1 || settings.height < 1) {
            tilesetFailed = settings.kind == MapKind;
            problem = element_size_message();
            return 1;
        }
        OwnedRecord<Set> ml, variant;
        const QImage& set = settings.kind == SetKind ? picture : tileset;
        int code =
            encode_set(set, settings.width, settings.height, settings.borders, &ml, &variant);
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
            const QString wrong = indexProblem(settings);
            if (!wrong.isEmpty()) {
                problem = wrong;
                return 1;
            }
            code = match_map(picture, &ml, settings.flips, &map, &matches);
            if (code != 0 && code != 2)
                return fail(code, MapKind);
            const IndexFormat format{settings.indexBytes, settings.empty};
            if (!settings.flips && settings.indexBytes == 1 && settings.empty < 0) {
                declaration = map_declaration_bytes(map, arrayName());
            } else {
                declaration =
                    index_declaration_bytes(matches.indices, matches.count, arrayName(), format);
                if (settings.flips && !declaration.isEmpty()) {
                    const QByteArray flips = array_declaration_bytes(
                        matches.flips, matches.count, arrayName() + QStringLiteral("_flips"),
                        ArrayFormat());
                    declaration = flips.isEmpty() ? QByteArray() : declaration + flips;
                }
            }
            caution = index_wrap_warning(ml.count, format);
            if (keeping) {
                kept.indices.assign(matches.indices, matches.indices + matches.count);
                if (matches.flips)
                    kept.flips.assign(matches.flips, matches.flips + matches.count);
                kept.elements = ml.count;
            }
            made = Shape{map.width, map.height, map.count};
            if (code == 2) {
                status = 2;
                // A cell of element 255 (or 511...) is written as 255 but matched: no gap.
                for (int i = 0; i < matches.count; ++i) {
                    if (matches.indices[i] < 0)
                        missing.append(QPoint(i % matches.columns, i / matches.columns));
                }
                problem = encoding_message(RecordKind::Map, code);
            }
        }
    }
    // The rendering refuses a text too long for one string (a gigabyte or so).
    if (declaration.isEmpty())
        return fail(-1, settings.kind);
    return status;
}

QString Converter::indexProblem(const Settings& settings)
{
    if (settings.indexBytes != 1 && settings.indexBytes != 2)
        return QStringLiteral("--index-bytes %1: expected 1 or 2").arg(settings.indexBytes);
    const int largest = largest_index(IndexFormat{settings.indexBytes, -1});
    if (settings.empty > largest)
        return QStringLiteral("--empty %1: %2 indices hold 0 to %3%4")
            .arg(settings.empty)
            .arg(settings.indexBytes == 2 ? QStringLiteral("two-byte") : QStringLiteral("one-byte"))
            .arg(largest)
            .arg(settings.indexBytes == 1 ? QStringLiteral(" (--index-bytes 2 holds up to 65535)")
                                          : QString());
    return QString();
}

QVector<QPoint> Converter::unmatchedCells(int limit) const
{
    return missing.mid(0, limit);
}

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
