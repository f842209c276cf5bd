/*
 * Writes parts of a loaded tile map as C source text: object layers and tile animations as arrays
 * of structs, map properties as #defines, and tile classes as an enum with a byte array. The four
 * public writers share one contract: the output is built in a local string and moved to text only
 * on success, while a refusal fills error, returns false and leaves text alone. Property values
 * from the map go through valueText, which checks them against a PropertyType, except for colours,
 * and names from the map pass through identifier_part before they become C names.
 */
#include "levelarrays.h"

#include "generating.h"
#include "levelnames.h"
#include "tilemap.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

// Quotes text as a C literal in plain ASCII. Bytes are escaped one by one, so a UTF-8 character
// becomes several escapes: é gives \303\251.
std::string c_string_literal(std::string_view text)
{
    std::string literal = "\"";
    literal.reserve(text.size() + 2);
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative; unsigned, they format as
        // exactly three octal digits, which with the backslash and the terminator fill escape.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            literal += '\\';
            literal += c;
        } else if (byte < 0x20 || byte > 0x7e || c == '?') {
            // Octal escapes stop after three digits, so a digit after one stays itself;
            // '?' escaped keeps trigraphs out.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            literal += escape;
        } else {
            literal += c;
        }
    }
    literal += '"';
    return literal;
}

namespace {

// The string type ends in its '*' so that the field name can follow directly;
// object_layer_declaration adds a space after the other types only.
const char* cType(PropertyType type)
{
    switch (type) {
    case PropertyType::Int:
        return "int";
    case PropertyType::Bool:
        return "unsigned char";
    case PropertyType::Float:
        return "float";
    case PropertyType::String:
        break;
    }
    return "const char *";
}

// The wording that follows "expected" or "is not" in the messages about values valueText refuses.
const char* typeWords(PropertyType type)
{
    switch (type) {
    case PropertyType::Int:
        return "a whole number (int)";
    case PropertyType::Bool:
        return "true or false (bool)";
    case PropertyType::Float:
        return "a number (float)";
    case PropertyType::String:
        break;
    }
    return "a text (string)";
}

// A property's value as C, or false when the text is not of the type.
bool valueText(const std::string& value, PropertyType type, std::string* text)
{
    switch (type) {
    case PropertyType::Int: {
        if (value.empty())
            return false;
        char* end = nullptr;
        errno = 0;
        // errno is cleared beforehand because strtoll sets it on overflow but does not reset it. A
        // stop before the end of the text refuses "12px", and the lower limit is -2147483647, so
        // -2147483648 is refused too. The number is printed afresh, which turns "007" into 7
        // rather than a C octal constant.
        const long long number = std::strtoll(value.c_str(), &end, 10);
        if (*end != '\0' || errno != 0 || number < -2147483647 || number > 2147483647)
            return false;
        *text = std::to_string(number);
        return true;
    }
    case PropertyType::Bool:
        if (value != "true" && value != "false")
            return false;
        *text = value == "true" ? "1" : "0";
        return true;
    case PropertyType::Float: {
        if (value.empty())
            return false;
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        // strtod accepts "inf" and "nan", which have no plain C constant, so they are refused
        // here; the limit of 3.4e38 keeps the value within a float's range.
        if (*end != '\0' || !std::isfinite(number) || std::abs(number) > 3.4e38)
            return false;
        char buffer[40];
        // Nine significant digits are enough to tell any two floats apart. A whole number comes
        // out without a point, 2 as "2", which serves as an initialiser; map_property_defines adds
        // ".0" itself.
        std::snprintf(buffer, sizeof buffer, "%.9g", number);
        *text = buffer;
        return true;
    }
    case PropertyType::String:
        break;
    }
    *text = c_string_literal(value);
    return true;
}

// The value of a property the object lacks; 0 initialises an int, an unsigned char and a float
// alike.
const char* defaultText(PropertyType type)
{
    return type == PropertyType::String ? "\"\"" : "0";
}

const char* shapeWord(ObjectShape shape)
{
    switch (shape) {
    case ObjectShape::Ellipse:
        return "an ellipse";
    case ObjectShape::Polygon:
        return "a polygon";
    case ObjectShape::Polyline:
        return "a polyline";
    case ObjectShape::Text:
        return "a text object";
    default:
        return "an object";
    }
}

// Rounds to the nearest whole pixel, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
// Position and size are rounded separately, so x 0.5 with width 1 gives 1 and 1.
std::string pixels(double value)
{
    return std::to_string(std::lround(value));
}

} // namespace

// Settles the field names first, then writes the struct, the count macro and one initialiser per
// object. The first object that cannot be written ends the whole call, with its line and column in
// the error.
bool object_layer_declaration(const ObjectLayer& layer, const std::string& name,
                              const ObjectOptions& options, const std::string& file,
                              std::string* text, std::string* error)
{
    // The members written into every struct below; a new member there needs its name here, or a
    // property could declare it a second time.
    static const char* const fixed[] = {"x",    "y",    "width", "height",
                                        "name", "type", "tile",  "tile_flips"};
    std::vector<std::string> fields;
    for (const ObjectProperty& property : options.properties) {
        // Clashes are looked for among the converted names, because two different properties may
        // turn into the same C identifier.
        const std::string field = identifier_part(property.name, "property");
        for (const char* taken : fixed)
            if (field == taken) {
                *error = "--object-property " + property.name + ": the field " + field +
                         " is one every object has";
                return false;
            }
        for (const std::string& earlier : fields)
            if (field == earlier) {
                *error = "--object-property " + property.name + ": the field " + field +
                         " is given twice";
                return false;
            }
        fields.push_back(field);
    }

    std::string out = "struct " + name + "_object {\n\tint x, y, width, height;\n";
    out += "\tconst char *name;\n\tconst char *type;\n\tint tile;\n\tunsigned char tile_flips;\n";
    // fields[i] belongs to options.properties[i]. The initialisers below are positional and walk
    // the same index, so both loops must keep this order.
    for (size_t i = 0; i < fields.size(); ++i)
        out += std::string("\t") + cType(options.properties[i].type) +
               (options.properties[i].type == PropertyType::String ? "" : " ") + fields[i] + ";\n";
    const std::string count = macro_name(name) + "_COUNT";
    out += "};\n\n#define " + count + ' ' + std::to_string(layer.objects.size()) + "\n\n";
    if (layer.objects.empty()) {
        // C has no array of no elements; a null pointer keeps the name for code that loops
        // up to the count.
        out += "static const struct " + name + "_object *const " + name + " = 0;\n";
        *text = std::move(out);
        return true;
    }
    out += "static const struct " + name + "_object " + name + '[' + count + "] = {\n";
    for (const MapObject& object : layer.objects) {
        // Always returns false, so a check can report and leave in one statement.
        const auto refuse = [&](const std::string& what) {
            *error = located_text(file, object.line, object.column,
                                  "object " + std::to_string(object.id) + " '" + object.name +
                                      "' of layer '" + layer.name + "': " + what);
            return false;
        };
        double x = object.x, y = object.y, width = object.width, height = object.height;
        switch (object.shape) {
        case ObjectShape::Point:
            // A point has a position only, so its size is written as 0 whatever the object holds.
            width = height = 0;
            break;
        case ObjectShape::Polygon:
        case ObjectShape::Polyline:
            if (!options.bounds)
                return refuse(std::string(shapeWord(object.shape)) +
                              " is not read; --object-bounds keeps its bounding box");
            // The corners of the outline are relative to the object's position: x 100 with left -8
            // and right 24 gives x 92 and width 32.
            x += object.left;
            y += object.top;
            width = object.right - object.left;
            height = object.bottom - object.top;
            break;
        case ObjectShape::Ellipse:
            if (!options.bounds)
                return refuse("an ellipse is not read; --object-bounds keeps its bounding box");
            // With bounds allowed, the ellipse's own position and size are written unchanged, as
            // for a rectangle.
            break;
        case ObjectShape::Text:
            return refuse("text objects are not read");
        case ObjectShape::Rectangle:
        case ObjectShape::Tile:
            break;
        }
        // The values must follow the order of the struct's members: position, size, name, type,
        // tile, flips, then the properties.
        out += "\t{ " + pixels(x) + ", " + pixels(y) + ", " + pixels(width) + ", " +
               pixels(height) + ", " + c_string_literal(object.name) + ", " +
               c_string_literal(object.type) + ", " + std::to_string(object.tile) + ", " +
               std::to_string(object.tileFlips);
        for (size_t i = 0; i < fields.size(); ++i) {
            const ObjectProperty& property = options.properties[i];
            const auto found = object.properties.find(property.name);
            std::string value;
            if (found == object.properties.end()) {
                // A missing property is an error only when properties are required; otherwise it
                // takes its type's default. A property that is present but of the wrong form is
                // refused either way.
                if (options.requireProperties)
                    return refuse("has no property " + property.name);
                value = defaultText(property.type);
            } else if (!valueText(found->second, property.type, &value)) {
                return refuse("property " + property.name + " is '" + found->second +
                              "', expected " + typeWords(property.type));
            }
            out += ", " + value;
        }
        out += " },\n";
    }
    out += "};\n";
    *text = std::move(out);
    return true;
}

// Writes one #define for each property asked for, in the order asked. A name the map lacks is
// reported with the file alone, as there is no property whose line could be given.
bool map_property_defines(const TileMap& map, const std::string& name,
                          const std::vector<std::string>& asked, const std::string& file,
                          std::string* text, std::string* error)
{
    const std::string prefix = macro_name(name) + '_';
    std::map<std::string, std::string> owners; // macro -> property
    std::string out;
    for (const std::string& wanted : asked) {
        const auto found = map.properties.find(wanted);
        if (found == map.properties.end()) {
            *error = file + ": the map has no property " + wanted;
            return false;
        }
        const MapProperty& property = found->second;
        const auto refuse = [&](const std::string& what) {
            *error = located_text(file, property.line, property.column,
                                  "map property " + wanted + ": " + what);
            return false;
        };
        const std::string macro = prefix + macro_name(identifier_part(wanted, "PROPERTY"));
        // emplace leaves an existing entry alone and returns it, so owner names the property that
        // took the macro first. That tells a property asked for twice from two properties whose
        // names become the same macro.
        const auto [owner, fresh] = owners.emplace(macro, wanted);
        if (!fresh)
            return refuse(owner->second == wanted ? std::string("asked for twice")
                                                  : "becomes " + macro + ", as the property " +
                                                        owner->second + " does");
        std::string value;
        const std::string& type = property.type;
        if (type == "color") {
            // Tiled's #AARRGGBB, or #RRGGBB when opaque, as 0xAARRGGBB; 0 when unset.
            const std::string& hex = property.value;
            // Checks the '#' and the digits only; the length, 9 or 7 with the '#', then picks the
            // form. "#80ff0000" gives 0x80ff0000, and "#ff0000" gets full alpha as 0xffff0000.
            const bool digits =
                hex.size() > 1 && hex[0] == '#' &&
                hex.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
            if (hex.empty())
                value = "0";
            else if (digits && hex.size() == 9)
                value = "0x" + hex.substr(1);
            else if (digits && hex.size() == 7)
                value = "0xff" + hex.substr(1);
            else
                return refuse("\"" + hex + "\" is no colour #AARRGGBB");
        } else {
            // Files are written as string literals like plain strings, and object properties as
            // whole numbers; a type not named here is refused.
            PropertyType as = PropertyType::String;
            if (type == "int" || type == "object")
                as = PropertyType::Int;
            else if (type == "bool")
                as = PropertyType::Bool;
            else if (type == "float")
                as = PropertyType::Float;
            else if (type != "string" && type != "file")
                return refuse("a property of type " + type +
                              " is not written; --map-property takes int, float, bool, string, "
                              "file, color and object properties");
            if (!valueText(property.value, as, &value))
                return refuse("\"" + property.value + "\" is not " + typeWords(as));
            // A float stays a float in the game's arithmetic.
            if (as == PropertyType::Float && value.find_first_of(".e") == std::string::npos)
                value += ".0";
        }
        out += "#define " + macro + ' ' + value + '\n';
    }
    *text = std::move(out);
    return true;
}

// Writes two arrays: all frames of all animations end to end, and one entry per animated tile that
// points at its first frame and holds their number. Both texts grow in the same pass, since the
// entries need the running frame count.
bool tile_animation_declaration(const TileMap& map, const std::string& name,
                                const std::string& file, std::string* text, std::string* error)
{
    const std::string count = macro_name(name) + "_COUNT";
    std::string frames;
    std::string animations;
    int frameCount = 0;
    int animated = 0;
    // Index 0 stands for map.tileset and i for moreTilesets[i - 1], hence the <= in the bound.
    for (size_t i = 0; i <= map.moreTilesets.size(); ++i) {
        const Tileset& tileset = i == 0 ? map.tileset : map.moreTilesets[i - 1];
        for (const auto& [tile, animation] : tileset.animations) {
            // Places the error in the tileset's own source, or in the map's file when the tileset
            // names none.
            const auto refuse = [&](const std::string& what) {
                *error = located_text(tileset.source.empty() ? file : tileset.source,
                                      animation.line, animation.column,
                                      "tileset '" + tileset.name + "', tile " +
                                          std::to_string(tile) + ": " + what);
                return false;
            };
            if (tile < 0 || tile >= tileset.tileCount)
                return refuse("the animated tile is not in the tileset (" +
                              std::to_string(tileset.tileCount) + " tiles)");
            if (animation.frames.empty())
                return refuse("an animation of no frames");
            // frameCount still excludes this animation's frames, so it is the index of its first
            // one: animations of 3 and 4 frames point at [0] and [3], and the frame array has 7
            // elements. Adding firstIndex turns a tile number within the tileset into one that
            // counts across the tilesets.
            animations += "\t{ " + std::to_string(tileset.firstIndex + tile) + ", " +
                          std::to_string(animation.frames.size()) + ", &" + name + "_frames[" +
                          std::to_string(frameCount) + "] },\n";
            for (const auto& [frame, duration] : animation.frames) {
                if (frame >= tileset.tileCount)
                    return refuse("frame tile " + std::to_string(frame) +
                                  " is not in the tileset (" + std::to_string(tileset.tileCount) +
                                  " tiles)");
                frames += "\t{ " + std::to_string(tileset.firstIndex + frame) + ", " +
                          std::to_string(duration) + " },\n";
                ++frameCount;
            }
            ++animated;
        }
    }
    // The order of the output matters to C: the frame struct and the frame array must come before
    // the entries that take addresses in it.
    std::string out = "struct " + name + "_frame {\n\tint tile;\n\tint duration;\n};\n\n";
    // C has no array of no elements: without animated tiles, null pointers keep the names.
    if (animated == 0) {
        out += "static const struct " + name + "_frame *const " + name + "_frames = 0;\n\n";
    } else {
        out += "static const struct " + name + "_frame " + name + "_frames[" +
               std::to_string(frameCount) + "] = {\n" + frames + "};\n\n";
    }
    out += "struct " + name + " {\n\tint tile;\n\tint count;\n\tconst struct " + name +
           "_frame *frames;\n};\n\n#define " + count + ' ' + std::to_string(animated) + "\n\n";
    if (animated == 0)
        out += "static const struct " + name + " *const " + name + " = 0;\n";
    else
        out += "static const struct " + name + ' ' + name + '[' + count + "] = {\n" + animations +
               "};\n";
    *text = std::move(out);
    return true;
}

// Gives each distinct class a number from 1 up, in the order first met, and writes one byte per
// tile with its class's number, or 0 for none. The enum names those numbers.
bool tile_class_declaration(const TileMap& map, const std::string& name, std::string* text,
                            std::string* error)
{
    const int count = tile_count(map);
    // Starts at all zeros, so a tile that no class reaches below already reads as NONE.
    std::vector<unsigned char> ids(size_t(count > 0 ? count : 0), 0);
    std::map<std::string, unsigned char> known;    // class -> id
    std::map<std::string, std::string> constantOf; // constant -> class
    const std::string prefix = macro_name(name) + '_';
    // The enumerators carry no explicit values: C numbers them from 0 in order, so NONE must stay
    // first and each constant must be appended exactly when its id is handed out.
    std::string constants = prefix + "NONE";
    // Reserves the NONE constant under an empty class name, by which the clash message below tells
    // it from a real class.
    constantOf[constants] = "";
    // Every tile's class by element index, the tilesets one after the other.
    std::vector<std::pair<int, const std::string*>> classes;
    for (size_t i = 0; i <= map.moreTilesets.size(); ++i) {
        const Tileset& tileset = i == 0 ? map.tileset : map.moreTilesets[i - 1];
        // Keeps pointers to the class names held by map, which is not changed during the call, and
        // passes over tiles outside their tileset.
        for (const auto& [tile, tileClass] : tileset.classes)
            if (tile >= 0 && tile < tileset.tileCount)
                classes.emplace_back(tileset.firstIndex + tile, &tileClass);
    }
    for (const auto& [tile, classPointer] : classes) {
        const std::string& tileClass = *classPointer;
        // Tiles beyond the count have no element in ids and are skipped before they could claim a
        // class number.
        if (tile < 0 || tile >= count)
            continue;
        auto found = known.find(tileClass);
        if (found == known.end()) {
            // An id must fit in a byte and 0 is taken, which leaves 1 to 255; a 256th distinct
            // class is refused.
            if (known.size() == 255) {
                *error = "the tileset has more than 255 tile classes";
                return false;
            }
            const std::string constant = prefix + macro_name(identifier_part(tileClass, "CLASS"));
            // Different classes may become the same constant, which the enum could not declare
            // twice, so the first owner is kept and the second is an error.
            const auto [at, fresh] = constantOf.emplace(constant, tileClass);
            if (!fresh) {
                *error = at->second.empty()
                             ? "the tile class '" + tileClass + "' becomes " + constant +
                                   ", the constant of tiles without a class"
                             : "the tile classes '" + at->second + "' and '" + tileClass +
                                   "' both become the C name " + constant;
                return false;
            }
            // The size is read before the insertion, so the first class gets 1, matching its place
            // after NONE in the enum.
            found = known.emplace(tileClass, (unsigned char)(known.size() + 1)).first;
            constants += ", " + constant;
        }
        ids[size_t(tile)] = found->second;
    }
    *text = "enum " + name + "_id { " + constants + " };\n" +
            core::array_declaration(ids.data(), int(ids.size()), name, ArrayFormat());
    return true;
}
