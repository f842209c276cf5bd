#include "conversion.h"

#include "gintrequest.h"

#include "encoding.h"
#include "generating.h"
#include "indextext.h"
#include "layouts.h"
#include "matching.h"
#include "names.h"
#include "options.h"
#include "outcomes.h"
#include "tuning.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// One plane of a picture with the suffix of its array; a mask is packed as pack_mask does.
struct NamedPlane
{
    const char* suffix;
    BitPlane bits;
    bool mask = false;
};
using Planes = std::vector<NamedPlane>;

// Ends a conversion with the encoder's message for code.
Conversion& failed(Conversion& made, int code, Kind kind)
{
    made.status = 1;
    made.text.clear();
    made.message = core::encoding_message(kind, code);
    return made;
}

Conversion& failedWith(Conversion& made, std::string message)
{
    made.status = 1;
    made.text.clear();
    made.message = std::move(message);
    return made;
}

// The planes of one picture under the settings, in the order they are declared: the
// picture (or its light and dark planes), then the mask.
Planes planesOf(const PictureView& picture, const ConvertSettings& settings)
{
    const PictureRules& rules = settings.rules;
    Planes planes;
    BitPlane mask;
    if (rules.gray) {
        GrayPlanes gray = gray_planes(picture, rules.invert, rules.mask);
        planes.push_back({"_light", std::move(gray.light)});
        planes.push_back({"_dark", std::move(gray.dark)});
        if (rules.mask)
            mask = mask_plane(picture, rules.polarity);
    } else {
        // The window's preview tunes a picture by the same function, so its Copy and
        // this text agree.
        planes.push_back({"", tuned_plane(picture, rules, &mask)});
    }
    if (rules.mask)
        planes.push_back({"_mask", std::move(mask), true});
    return planes;
}

std::vector<unsigned char> packedOf(const BitPlane& bits, bool mask, Layout layout,
                                    const ConvertSettings& settings)
{
    return mask ? pack_mask(bits, layout, settings.rules.polarity) : pack_plane(bits, layout);
}

// The warning of an ml16 array whose pictures (or elements) are not 16 x 16: MonochromeLib
// has no other size of its 16-bit routines. Empty for any other layout or size.
std::string ml16Warning(Layout layout, int width, int height, const char* what)
{
    if (layout != Layout::Ml16 || (width == 16 && height == 16))
        return std::string();
    return std::string(what) + ' ' + std::to_string(width) + " x " + std::to_string(height) +
           ": MonochromeLib's ML_bmp_16_* draw 16 x 16 only and read 16 words a sprite";
}

ArrayFormat formatOf(const ConvertSettings& settings)
{
    ArrayFormat format;
    // Sets keep the window's blanks and never wrap.
    format.spaces = settings.kind != Kind::Image || settings.form.spaces;
    format.wrap = settings.kind == Kind::Image && settings.form.wrap;
    format.hex = settings.form.hex;
    format.words = layout_words(settings.chosenLayout());
    return format;
}

// One array's declaration: a single picture's bytes, or one row each.
std::string declarationOf(const std::vector<std::vector<unsigned char>>& rows, bool twoLevels,
                          const std::string& name, const ArrayFormat& format)
{
    const int size = int(rows.front().size());
    if (!twoLevels)
        return core::array_declaration(rows.front().data(), size, name, format);
    std::vector<const unsigned char*> pointers;
    pointers.reserve(rows.size());
    for (const auto& row : rows)
        pointers.push_back(row.data());
    return core::rows_declaration(pointers.data(), int(pointers.size()), size, name, format);
}

// An image or its frames under rules or layouts beside the window's: one array a plane.
// With dedup, frames equal in every plane to an earlier one are left out of the arrays and
// distinct receives the index of each frame's first equal (none when null).
Conversion convertPlanes(const ConvertSettings& settings,
                         const std::vector<const PictureView*>& pictures,
                         std::vector<int>* distinct = nullptr)
{
    Conversion made;
    if (pictures.empty() || pictures.front()->width() < 1 || pictures.front()->height() < 1)
        return failed(made, 1, Kind::Image);
    const int width = pictures.front()->width();
    const int height = pictures.front()->height();
    for (const PictureView* picture : pictures) {
        if (picture->width() != width || picture->height() != height)
            return failedWith(made, "The frames differ in size.");
    }
    const Layout layout = settings.chosenLayout();
    const std::int64_t size = layout_size(layout, width, height);
    if (size <= 0 || size > INT_MAX / 2 || std::int64_t(pictures.size()) * size > INT_MAX / 2)
        return failed(made, -1, Kind::Image);

    // arrays[a][f]: the bytes of array a for frame f.
    std::vector<const char*> suffixes;
    std::vector<std::vector<std::vector<unsigned char>>> arrays;
    // The distinct frames by a hash of their bytes, for dedup.
    std::unordered_multimap<std::size_t, int> seen;
    for (const PictureView* picture : pictures) {
        const Planes planes = planesOf(*picture, settings);
        if (arrays.empty()) {
            arrays.resize(planes.size());
            for (const auto& plane : planes)
                suffixes.push_back(plane.suffix);
        }
        std::vector<std::vector<unsigned char>> packed;
        for (const auto& plane : planes)
            packed.push_back(packedOf(plane.bits, plane.mask, layout, settings));
        if (distinct) {
            std::size_t hash = 0;
            for (const auto& bytes : packed)
                hash = hash * 31 + std::hash<std::string_view>()(std::string_view(
                                       reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            int found = -1;
            const auto range = seen.equal_range(hash);
            for (auto it = range.first; it != range.second && found < 0; ++it) {
                bool equal = true;
                for (std::size_t a = 0; a < packed.size() && equal; ++a)
                    equal = arrays[a][std::size_t(it->second)] == packed[a];
                if (equal)
                    found = it->second;
            }
            if (found >= 0) {
                distinct->push_back(found);
                continue;
            }
            const int index = int(arrays.front().size());
            seen.emplace(hash, index);
            distinct->push_back(index);
        }
        for (std::size_t a = 0; a < packed.size(); ++a)
            arrays[a].push_back(std::move(packed[a]));
    }
    const ArrayFormat format = formatOf(settings);
    const std::string name = array_name(settings);
    for (std::size_t a = 0; a < arrays.size(); ++a) {
        const std::string text =
            declarationOf(arrays[a], settings.frames, name + suffixes[a], format);
        if (text.empty())
            return failed(made, -1, Kind::Image);
        made.text += text;
    }
    made.status = 0;
    made.width = width;
    made.height = height;
    made.count = int(pictures.size());
    made.warning =
        ml16Warning(layout, width, height, settings.frames ? "the frames are" : "the picture is");
    return made;
}

// A set under rules or layouts beside the window's: each plane of the whole picture cut as
// the window cuts a tileset, its set bits the dark pixels of a black and white picture.
Conversion convertSetPlanes(const ConvertSettings& settings, const PictureView& picture)
{
    Conversion made;
    if (settings.width < 1 || settings.height < 1)
        return failedWith(made, core::element_size_message());
    const Layout layout = settings.chosenLayout();
    const std::int64_t size = layout_size(layout, settings.width, settings.height);
    if (size <= 0 || size > INT_MAX / 2)
        return failed(made, -1, Kind::Set);
    if (picture.width() < 1 || picture.height() < 1)
        return failed(made, 1, Kind::Set);
    const Planes planes = planesOf(picture, settings);
    const ArrayFormat format = formatOf(settings);
    const std::string name = array_name(settings);
    for (const auto& plane : planes) {
        OwnedRecord<Set> ml;
        const int code = encode_set(PlaneView(plane.bits), settings.width, settings.height,
                                    settings.borders, &ml, nullptr);
        if (code != 0)
            return failed(made, code, Kind::Set);
        std::vector<std::vector<unsigned char>> rows(std::size_t(ml.count));
        for (int i = 0; i < ml.count; ++i) {
            BitPlane element;
            unpack_plane(ml.elements[i], ml.size, ml.width, ml.height, Layout::Ml, &element);
            rows[std::size_t(i)] = packedOf(element, plane.mask, layout, settings);
        }
        const std::string text = declarationOf(rows, true, name + plane.suffix, format);
        if (text.empty())
            return failed(made, -1, Kind::Set);
        made.text += text;
        made.width = ml.width;
        made.height = ml.height;
        made.count = ml.count;
    }
    made.status = 0;
    made.warning = ml16Warning(layout, made.width, made.height, "the elements are");
    return made;
}

// The map's text under its index settings: the window's, or indices of the format asked for
// (and the flips after them).
std::string mapText(const ConvertSettings& settings, const Map& map, const CellMatches& matches)
{
    const MapIndices& indices = settings.indices;
    const std::string name = array_name(settings);
    if (!indices.flips && indices.indexBytes == 1 && indices.empty < 0)
        return core::map_declaration(map, name);
    const IndexFormat format{indices.indexBytes, indices.empty};
    std::string text = core::index_declaration(matches.indices, matches.count, name, format);
    if (indices.flips && !text.empty()) {
        const std::string flips =
            core::array_declaration(matches.flips, matches.count, name + "_flips", ArrayFormat());
        text = flips.empty() ? std::string() : text + flips;
    }
    return text;
}

// A map matched against the elements of its tileset.
Conversion& convertMap(const ConvertSettings& settings, const PictureView& picture,
                       const Set& tiles, bool keepCells, Conversion& made)
{
    const std::string wrong = index_problem(settings);
    if (!wrong.empty())
        return failedWith(made, wrong);
    OwnedRecord<Map> map;
    OwnedRecord<CellMatches> matches;
    const int code = match_map(picture, &tiles, settings.indices.flips, &map, &matches);
    if (code != 0 && code != 2)
        return failed(made, code, Kind::Map);
    made.text = mapText(settings, map, matches);
    made.warning = core::index_wrap_warning(
        tiles.count, IndexFormat{settings.indices.indexBytes, settings.indices.empty});
    if (keepCells) {
        made.indices.assign(matches.indices, matches.indices + matches.count);
        if (matches.flips)
            made.flips.assign(matches.flips, matches.flips + matches.count);
        made.elements = tiles.count;
    }
    made.width = map.width;
    made.height = map.height;
    made.count = map.count;
    made.status = 0;
    if (code == 2) {
        made.status = 2;
        // A cell of element 255 (or 511...) is written as 255 but matched: no gap.
        for (int i = 0; i < matches.count; ++i) {
            if (matches.indices[i] >= 0)
                continue;
            if (int(made.unmatchedCells.size()) < listed_cells)
                made.unmatchedCells.push_back({i % matches.columns, i / matches.columns});
            ++made.unmatched;
        }
        made.message = core::encoding_message(Kind::Map, code);
    }
    return made;
}

// A set, or a map's tileset and then the map, in the window's own layouts and rules.
Conversion& convertElements(const ConvertSettings& settings, const PictureView& picture,
                            const PictureView* tileset, bool keepCells, Conversion& made)
{
    const bool isMap = settings.kind == Kind::Map;
    if (settings.width < 1 || settings.height < 1) {
        made.tilesetAtFault = isMap;
        return failedWith(made, core::element_size_message());
    }
    OwnedRecord<Set> ml, variant;
    const PictureView& set = isMap ? *tileset : picture;
    const int code = encode_set(set, settings.width, settings.height, settings.borders, &ml,
                                !isMap && settings.variant ? &variant : nullptr);
    if (code != 0) {
        made.tilesetAtFault = isMap;
        return failed(made, code, Kind::Set);
    }
    if (isMap)
        return convertMap(settings, picture, ml, keepCells, made);
    made.text = core::set_declaration(settings.variant ? variant : ml, array_name(settings));
    made.width = ml.width;
    made.height = ml.height;
    made.count = ml.count;
    made.status = 0;
    return made;
}

// A tag's name in a constant: ASCII letters and digits in capitals, each other run one _.
std::string tagConstant(const std::string& tag)
{
    std::string constant;
    for (const char c : tag) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            constant += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        else if (!constant.empty() && constant.back() != '_')
            constant += '_';
    }
    while (!constant.empty() && constant.back() == '_')
        constant.pop_back();
    return constant.empty() ? std::string("TAG") : constant;
}

} // namespace

std::string array_name(const ConvertSettings& settings)
{
    return settings.name.empty() ? std::string(kind_name(settings.kind)) : settings.name;
}

Conversion convert_picture(const ConvertSettings& settings, const PictureView& picture,
                           const PictureView* tileset, bool keepCells)
{
    if (settings.kind != Kind::Map && settings.extended()) {
        if (settings.kind == Kind::Image)
            return convertPlanes(settings, {&picture});
        return convertSetPlanes(settings, picture);
    }
    Conversion made;
    if (settings.kind == Kind::Image) {
        OwnedRecord<Image> ml, variant;
        // Only the record that is written is made.
        const int code = encode_image(picture, &ml, settings.variant ? &variant : nullptr);
        if (code != 0)
            return failed(made, code, Kind::Image);
        return convert_image_record(settings, settings.variant ? variant : ml, picture.width(),
                                    picture.height());
    }
    convertElements(settings, picture, tileset, keepCells, made);
    // The rendering refuses a text too long for one string (a gigabyte or so).
    if (made.status != 1 && made.text.empty())
        failed(made, -1, settings.kind);
    return made;
}

Conversion convert_frames(const ConvertSettings& settings,
                          const std::vector<const PictureView*>& frames, const FrameTiming& timing)
{
    std::vector<int> distinct;
    Conversion made = convertPlanes(settings, frames, settings.dedupFrames ? &distinct : nullptr);
    if (made.status != 0)
        return made;
    const std::string name = array_name(settings);
    if (settings.dedupFrames) {
        const int pictures = distinct.empty() ? 0 : *std::max_element(distinct.begin(), distinct.end()) + 1;
        const IndexFormat format{pictures > 256 ? 2 : 1, -1};
        const std::string text =
            core::index_declaration(distinct.data(), int(distinct.size()), name + "_frame", format);
        if (text.empty())
            return failed(made, -1, Kind::Image);
        made.text += text;
    }
    if (!timing.durations.empty()) {
        // Milliseconds as unsigned short: longer delays (over a minute) are held at the most.
        std::vector<int> durations;
        durations.reserve(timing.durations.size());
        for (const int duration : timing.durations)
            durations.push_back(std::min(std::max(duration, 0), 65535));
        const std::string text = core::index_declaration(
            durations.data(), int(durations.size()), name + "_durations", IndexFormat{2, -1});
        if (text.empty())
            return failed(made, -1, Kind::Image);
        made.text += text;
    }
    // Each tag's frames as two constants; two tags that make the same constant are refused.
    const std::string prefix = constant_prefix(name) + '_';
    std::vector<std::string> constants;
    for (const FrameTag& tag : timing.tags) {
        const std::string constant = prefix + tagConstant(tag.name);
        if (std::find(constants.begin(), constants.end(), constant) != constants.end())
            return failedWith(made, "two frame tags make " + constant + "_FIRST");
        constants.push_back(constant);
        made.text += "#define " + constant + "_FIRST " + std::to_string(tag.first) + "\n#define " +
                     constant + "_COUNT " + std::to_string(tag.count) + "\n";
    }
    return made;
}

Conversion convert_image_record(const ConvertSettings& settings, const Image& record, int width,
                                int height)
{
    Conversion made;
    made.text = core::image_declaration(record, settings.form.spaces ? 1 : 0,
                                        settings.form.wrap ? 1 : 0, array_name(settings));
    // The rendering refuses a text too long for one string (a gigabyte or so).
    if (made.text.empty())
        return failed(made, -1, Kind::Image);
    made.status = 0;
    made.width = width;
    made.height = height;
    made.count = 1;
    return made;
}

Conversion convert_gint(const ConvertSettings& settings,
                        const std::vector<const GintPictureView*>& pictures)
{
    Conversion made;
    // The include goes to the top of the header, once, above the constants.
    ConvertSettings withoutInclude = settings;
    withoutInclude.gint.include = false;
    GintDeclaration gint = gint_declaration(withoutInclude, pictures, array_name(settings));
    if (gint.text.empty())
        return failedWith(made, gint.problem);
    made.status = 0;
    made.text = std::move(gint.text);
    if (settings.gint.include)
        made.preamble = gint_include_line;
    made.width = gint.width;
    made.height = gint.height;
    made.count = gint.count;
    return made;
}
