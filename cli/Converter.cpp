#include "Converter.h"

#include <QRect>

#include <cstring>

#include "generating.h"
#include "outcomes.h"

namespace {

constexpr unsigned char noMatch = 255;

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
            code = encode_map(picture, &ml, &map);
            if (code != 0 && code != 2)
                return fail(code, MapKind);
            declaration = map_declaration_bytes(map, arrayName());
            made = Shape{map.width, map.height, map.count};
            if (code == 2) {
                status = 2;
                findMissing(picture, ml, map);
                problem = encoding_message(RecordKind::Map, code);
            }
        }
    }
    // The rendering refuses a text too long for one string (a gigabyte or so).
    if (declaration.isEmpty())
        return fail(-1, settings.kind);
    return status;
}

void Converter::findMissing(const QImage& picture, const Set& tileset, const Map& map)
{
    const auto equalsElement = [&](int r, int c, int element) {
        OwnedRecord<Image> cell, variant;
        const QRect area(c * tileset.width, r * tileset.height, tileset.width, tileset.height);
        return encode_image(picture.copy(area), &cell, &variant) == 0 &&
               std::memcmp(cell.data, tileset.elements[element], std::size_t(tileset.size)) == 0;
    };
    for (int r = 0; r < map.height; ++r) {
        for (int c = 0; c < map.width; ++c) {
            if (map.data[r * map.width + c] != noMatch)
                continue;
            // 255 also stands for elements 255, 511 and so on: such a cell is no gap.
            bool matched = false;
            for (int element = noMatch; element < tileset.count && !matched; element += 256)
                matched = equalsElement(r, c, element);
            if (!matched)
                missing.append(QPoint(c, r));
        }
    }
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
