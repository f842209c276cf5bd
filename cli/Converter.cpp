#include "Converter.h"

#include "generating.h"

namespace {

constexpr unsigned char noMatch = 255;

// The window's message for an encoder's failure code.
QString failureText(int code, Converter::Kind kind)
{
    if (code != 1)
        return QStringLiteral("Alloc failure.");
    switch (kind) {
    case Converter::ImageKind:
        return QStringLiteral("Empty image.");
    case Converter::SetKind:
        return QStringLiteral("Empty set.");
    case Converter::MapKind:
        break;
    }
    return QStringLiteral("Empty map.");
}

} // namespace

Converter::Converter(const Settings& settings) : settings(settings) {}

int Converter::convert(const QImage& picture, const QImage& tileset)
{
    declaration.clear();
    problem.clear();
    tilesetFailed = false;
    indices.clear();
    columns = 0;
    unmatched = 0;

    int status = 0;
    if (settings.kind == ImageKind) {
        OwnedRecord<Image> ml, variant;
        const int code = encode_image(picture, &ml, &variant);
        if (code != 0)
            return fail(code, ImageKind);
        declaration =
            image_declaration_bytes(settings.variant ? variant : ml, settings.spaces ? 1 : 0,
                                    settings.wrap ? 1 : 0, arrayName());
    } else {
        if (settings.width < 1 || settings.height < 1) {
            tilesetFailed = settings.kind == MapKind;
            problem = QStringLiteral("Element size must be at least 1.");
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
        } else {
            OwnedRecord<Map> map;
            code = encode_map(picture, &ml, &map);
            if (code != 0 && code != 2)
                return fail(code, MapKind);
            declaration = map_declaration_bytes(map, arrayName());
            indices = QByteArray(reinterpret_cast<const char*>(map.data), map.count);
            columns = map.width;
            if (code == 2) {
                status = 2;
                unmatched = int(indices.count(char(noMatch)));
                problem = QStringLiteral("Some tiles are missing.");
            }
        }
    }
    // The rendering refuses a text too long for one string (a gigabyte or so).
    if (declaration.isEmpty())
        return fail(-1, settings.kind);
    return status;
}

QVector<QPoint> Converter::unmatchedCells(int limit) const
{
    QVector<QPoint> cells;
    for (int i = 0; i < indices.size() && cells.size() < limit; ++i) {
        if (static_cast<unsigned char>(indices[i]) == noMatch)
            cells.append(QPoint(i % columns, i / columns));
    }
    return cells;
}

int Converter::fail(int code, Kind kind)
{
    problem = failureText(code, kind);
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
