/*
 * Turns a picture, a set of elements or a map into the text of C arrays, kept in the object with a
 * message, a caution, the shape made and a map's unmatched cells. Extended settings of an image or
 * set go through bit planes, each packed in the chosen layout and appended as its own array. Other
 * settings go through encoded records; a map first encodes its tileset, then matches the picture's
 * cells against it. The status is 0 for success, 1 for a failure and 2 for a map written with
 * unmatched cells. Each conversion first clears what the last one left.
 */
#include "Converter.h"

#include "generating.h"
#include "indextext.h"
#include "matching.h"
#include "outcomes.h"
#include "qttext.h"
#include "tuning.h"
#include "qtpictures.h"
#include "tuning.h"

#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// One plane of a picture with the suffix of its array; a mask is packed as pack_mask does.
struct NamedPlane
{
    // Added to the array's name; empty for the one plane of a picture without gray.
    QString suffix;
    BitPlane bits;
    bool mask = false;
};
using Planes = std::vector<NamedPlane>;

// The planes of one picture under the settings, in the order they are declared: the
// picture (or its light and dark planes), then the mask.
Planes planesOf(const QImage& picture, const Converter::Settings& settings)
{
    // The number and order of planes depend on the settings alone, not on the picture: one plane,
    // two with gray or a mask, three with both. convertPlanes relies on this when it files the
    // planes of every frame under the same index.
    Planes planes;
    PictureRules rules;
    rules.threshold = settings.threshold;
    rules.invert = settings.invert;
    rules.dither = settings.dither;
    rules.mask = settings.mask;
    rules.polarity = settings.polarity;
    BitPlane mask;
    // The gray road hands over neither threshold nor dither; only invert and the mask flag reach
    // gray_planes.
    if (settings.gray) {
        GrayPlanes gray = gray_planes(picture, settings.invert, settings.mask);
        planes.push_back({QStringLiteral("_light"), std::move(gray.light)});
        planes.push_back({QStringLiteral("_dark"), std::move(gray.dark)});
        if (settings.mask)
            mask = mask_plane(picture, settings.polarity);
    } else {
        // The window's preview tunes a picture by the same function, so its Copy and
        // this text agree.
        planes.push_back({QString(), tuned_plane(picture, rules, &mask)});
    }
    // The flag set here makes packedOf choose pack_mask, which also needs the polarity.
    if (settings.mask)
        planes.push_back({QStringLiteral("_mask"), std::move(mask), true});
    return planes;
}

std::vector<unsigned char> packedOf(const BitPlane& bits, bool mask, Layout layout,
                                    const Converter::Settings& settings)
{
    return mask ? pack_mask(bits, layout, settings.polarity) : pack_plane(bits, layout);
}

// The warning of an ml16 array whose pictures (or elements) are not 16 x 16: MonochromeLib
// has no other size of its 16-bit routines. Empty for any other layout or size.
QString ml16Warning(Layout layout, int width, int height, const char* what)
{
    // For example, 16 x 8 in Ml16 gives a warning, while 16 x 16 gives an empty string. The text
    // is a caution and does not fail the conversion.
    if (layout != Layout::Ml16 || (width == 16 && height == 16))
        return QString();
    return QStringLiteral("%1 %2 x %3: MonochromeLib's ML_bmp_16_* draw 16 x 16 only and read "
                          "16 words a sprite")
        .arg(QLatin1String(what))
        .arg(width)
        .arg(height);
}

ArrayFormat formatOf(const Converter::Settings& settings)
{
    ArrayFormat format;
    // Sets keep the window's blanks and never wrap.
    format.spaces = settings.kind != Converter::ImageKind || settings.spaces;
    format.wrap = settings.kind == Converter::ImageKind && settings.wrap;
    format.hex = settings.hex;
    format.words = layout_words(settings.chosenLayout());
    return format;
}

// One array's declaration: a single picture's bytes, or one row each.
QByteArray declarationOf(const std::vector<std::vector<unsigned char>>& rows, bool twoLevels,
                         const QString& name, const ArrayFormat& format)
{
    // The first row's length stands for every row, so rows must not be empty and its rows must be
    // equally long. Without twoLevels only the first row is written.
    const int size = int(rows.front().size());
    if (!twoLevels)
        return array_declaration_bytes(rows.front().data(), size, name, format);
    // The pointers borrow the bytes of rows, which must stay unchanged until the text is rendered.
    std::vector<const unsigned char*> pointers;
    pointers.reserve(rows.size());
    for (const auto& row : rows)
        pointers.push_back(row.data());
    return rows_declaration_bytes(pointers.data(), int(pointers.size()), size, name, format);
}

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

// convert, convertImage and convertFrames call this first. convertPlanes and convertSetPlanes do
// not, yet they append to the declaration, so they must be reached through a function that has
// cleared it. The settings and the keeping flag stay as they are.
void Converter::forget()
{
    declaration.clear();
    problem.clear();
    tilesetFailed = false;
    missing.clear();
    caution.clear();
    kept = Cells();
    made = Shape();
}

int Converter::convert(const QImage& picture, const QImage& tileset)
{
    forget();

    int status = 0;
    // A map stays on the record road even when its settings are extended.
    if (settings.kind != MapKind && settings.extended()) {
        if (settings.kind == ImageKind)
            return convertPlanes({picture});
        return convertSetPlanes(picture);
    }
    if (settings.kind == ImageKind) {
        OwnedRecord<Image> ml, variant;
        // Only the record that is written is made.
        const int code = encode_image(picture, &ml, settings.variant ? &variant : nullptr);
        if (code != 0)
            return fail(code, ImageKind);
        return convertImage(settings.variant ? variant : ml, picture.width(), picture.height());
    } else {
        if (settings.width < 1 || settings.height < 1) {
            // The element size cuts the tileset when a map is made, so the failure is marked as
            // the tileset's and not the picture's.
            tilesetFailed = settings.kind == MapKind;
            problem = element_size_message();
            return 1;
        }
        OwnedRecord<Set> ml, variant;
        const QImage& set = settings.kind == SetKind ? picture : tileset;
        int code = encode_set(set, settings.width, settings.height, settings.borders, &ml,
                              settings.kind == SetKind && settings.variant ? &variant : nullptr);
        if (code != 0) {
            tilesetFailed = settings.kind == MapKind;
            // The message is worded for a set even when a map is made, because the tileset is what
            // could not be encoded.
            return fail(code, SetKind);
        }
        if (settings.kind == SetKind) {
            declaration = set_declaration_bytes(settings.variant ? variant : ml, arrayName());
            // The shape is read from ml even when the variant is written, as ml is requested in
            // either case.
            made = Shape{ml.width, ml.height, ml.count};
        } else {
            OwnedRecord<Map> map;
            OwnedRecord<CellMatches> matches;
            // Index settings that cannot work are refused before the matching is done.
            const QString wrong = indexProblem(settings);
            if (!wrong.isEmpty()) {
                problem = wrong;
                return 1;
            }
            code = match_map(picture, &ml, settings.flips, &map, &matches);
            // Code 2 means that some cells matched no element. The text is still made, so it goes
            // on with code 0 and becomes the status further down.
            if (code != 0 && code != 2)
                return fail(code, MapKind);
            const IndexFormat format{settings.indexBytes, settings.empty};
            // Plain one-byte indices with neither flips nor an empty value are written from the
            // map record; any other choice is written from the matches.
            if (!settings.flips && settings.indexBytes == 1 && settings.empty < 0) {
                declaration = map_declaration_bytes(map, arrayName());
            } else {
                declaration =
                    index_declaration_bytes(matches.indices, matches.count, arrayName(), format);
                if (settings.flips && !declaration.isEmpty()) {
                    const QByteArray flips = array_declaration_bytes(
                        matches.flips, matches.count, arrayName() + QStringLiteral("_flips"),
                        ArrayFormat());
                    // Both arrays or none: if the flips cannot be rendered, the indices are
                    // dropped too, and the check for an empty declaration below reports the
                    // failure.
                    declaration = flips.isEmpty() ? QByteArray() : declaration + flips;
                }
            }
            caution = index_wrap_warning(ml.count, format);
            // The matches are local to this block, so a caller that wants the cells needs copies.
            // The flips are copied only when the matcher supplied them.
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
                    // Cells are numbered row by row, so with 5 columns cell 13 is the point (3,
                    // 2): 13 % 5 across and 13 / 5 down.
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
    // An empty text has already returned 1, even for a map with unmatched cells, so status 2 comes
    // with a text to write.
    return status;
}

int Converter::convertImage(const Image& record, int width, int height)
{
    forget();
    declaration = image_declaration_bytes(record, settings.spaces ? 1 : 0, settings.wrap ? 1 : 0,
                                          arrayName());
    made = Shape{width, height, 1};
    // The rendering refuses a text too long for one string (a gigabyte or so).
    return declaration.isEmpty() ? fail(-1, ImageKind) : 0;
}

int Converter::convertFrames(const QVector<QImage>& frames)
{
    forget();
    return convertPlanes(frames);
}

int Converter::convertPlanes(const QVector<QImage>& pictures)
{
    if (pictures.isEmpty() || pictures.front().width() < 1 || pictures.front().height() < 1)
        return fail(1, ImageKind);
    const int width = pictures.front().width();
    const int height = pictures.front().height();
    for (const QImage& picture : pictures) {
        // The frames are rows of one array and share one length, and the size taken from the first
        // frame is used for all.
        if (picture.size() != pictures.front().size()) {
            problem = QStringLiteral("The frames differ in size.");
            return 1;
        }
    }
    const Layout layout = settings.chosenLayout();
    const qint64 size = layout_size(layout, width, height);
    // The product is taken in 64 bits so that it cannot overflow before the test. The limit is
    // 1073741823 bytes for one plane of all frames: 2000 frames of 600000 bytes make 1200000000
    // and are refused.
    if (size <= 0 || size > INT_MAX / 2 || qint64(pictures.size()) * size > INT_MAX / 2)
        return fail(-1, ImageKind);

    // arrays[a][f]: the bytes of array a for frame f.
    std::vector<QString> suffixes;
    std::vector<std::vector<std::vector<unsigned char>>> arrays;
    for (const QImage& picture : pictures) {
        const Planes planes = planesOf(picture, settings);
        // The first picture fixes the arrays and their suffixes. Four frames with gray and a mask
        // give three arrays, _light, _dark and _mask, of four rows each.
        if (arrays.empty()) {
            arrays.resize(planes.size());
            for (const auto& plane : planes)
                suffixes.push_back(plane.suffix);
        }
        for (std::size_t a = 0; a < planes.size(); ++a)
            arrays[a].push_back(packedOf(planes[a].bits, planes[a].mask, layout, settings));
    }
    const ArrayFormat format = formatOf(settings);
    for (std::size_t a = 0; a < arrays.size(); ++a) {
        const QByteArray text =
            declarationOf(arrays[a], settings.frames, arrayName() + suffixes[a], format);
        if (text.isEmpty()) {
            // Arrays appended by earlier passes are dropped, so a failure here leaves no partial
            // text.
            declaration.clear();
            return fail(-1, ImageKind);
        }
        declaration += text;
    }
    made = Shape{width, height, int(pictures.size())};
    caution =
        ml16Warning(layout, width, height, settings.frames ? "the frames are" : "the picture is");
    return 0;
}

int Converter::convertSetPlanes(const QImage& picture)
{
    if (settings.width < 1 || settings.height < 1) {
        problem = element_size_message();
        return 1;
    }
    const Layout layout = settings.chosenLayout();
    const qint64 size = layout_size(layout, settings.width, settings.height);
    if (size <= 0 || size > INT_MAX / 2)
        return fail(-1, SetKind);
    if (picture.width() < 1 || picture.height() < 1)
        return fail(1, SetKind);
    // Each plane of the whole picture is cut as the window cuts a tileset: its set bits
    // are the dark pixels of a black and white picture.
    const Planes planes = planesOf(picture, settings);
    const ArrayFormat format = formatOf(settings);
    for (const auto& plane : planes) {
        // encode_set takes a picture, so the plane becomes one again. The elements come back
        // packed as Ml and are unpacked before packing in the chosen layout.
        const QImage mono = plane_picture(plane.bits);
        if (mono.isNull())
            return fail(-1, SetKind);
        OwnedRecord<Set> ml;
        const int code =
            encode_set(mono, settings.width, settings.height, settings.borders, &ml, nullptr);
        if (code != 0) {
            declaration.clear();
            return fail(code, SetKind);
        }
        std::vector<std::vector<unsigned char>> rows(std::size_t(ml.count));
        for (int i = 0; i < ml.count; ++i) {
            BitPlane element;
            unpack_plane(ml.elements[i], ml.size, ml.width, ml.height, Layout::Ml, &element);
            rows[std::size_t(i)] = packedOf(element, plane.mask, layout, settings);
        }
        // A set is written with two levels even when it holds a single element.
        const QByteArray text = declarationOf(rows, true, arrayName() + plane.suffix, format);
        if (text.isEmpty()) {
            declaration.clear();
            return fail(-1, SetKind);
        }
        declaration += text;
        made = Shape{ml.width, ml.height, ml.count};
    }
    // The size comes from the shape stored in the loop, so this must follow it.
    caution = ml16Warning(layout, made.width, made.height, "the elements are");
    return 0;
}

QVector<QPoint> Converter::unmatchedCells(int limit) const
{
    // The cells are in row order, so a limit keeps the topmost ones; a limit beyond their number
    // returns them all.
    return missing.mid(0, limit);
}

int Converter::fail(int code, Kind kind)
{
    // The code selects the message only. The status is 1 whatever the code, so an encoder's own 2
    // is not mistaken for a map with unmatched cells.
    problem = encoding_message(recordKind(kind), code);
    return 1;
}

QString Converter::arrayName() const
{
    // A chosen name is used as it is, otherwise the kind supplies one. Callers add the suffixes,
    // so an unnamed gray image gives image_light and image_dark.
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
