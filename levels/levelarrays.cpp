#include "levelarrays.h"

#include "generating.h"
#include "levelnames.h"
#include "tilemap.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

std::string c_string_literal(std::string_view text)
{
    std::string literal = "\"";
    literal.reserve(text.size() + 2);
    for (const char c : text) {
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
        if (*end != '\0' || !std::isfinite(number) || std::abs(number) > 3.4e38)
            return false;
        char buffer[40];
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

std::string pixels(double value)
{
    return std::to_string(std::lround(value));
}

} // namespace

bool object_layer_declaration(const ObjectLayer& layer, const std::string& name,
                              const ObjectOptions& options, const std::string& file,
                              std::string* text, std::string* error)
{
    static const char* const fixed[] = {"x",    "y",    "width", "height",
                                        "name", "type", "tile",  "tile_flips"};
    std::vector<std::string> fields;
    for (const ObjectProperty& property : options.properties) {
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
        const auto refuse = [&](const std::string& what) {
            *error = located_text(file, object.line, object.column,
                                  "object " + std::to_string(object.id) + " '" + object.name +
                                      "' of layer '" + layer.name + "': " + what);
            return false;
        };
        double x = object.x, y = object.y, width = object.width, height = object.height;
        switch (object.shape) {
        case ObjectShape::Point:
            width = height = 0;
            break;
        case ObjectShape::Polygon:
        case ObjectShape::Polyline:
            if (!options.bounds)
                return refuse(std::string(shapeWord(object.shape)) +
                              " is not read; --object-bounds keeps its bounding box");
            x += object.left;
            y += object.top;
            width = object.right - object.left;
            height = object.bottom - object.top;
            break;
        case ObjectShape::Ellipse:
            if (!options.bounds)
                return refuse("an ellipse is not read; --object-bounds keeps its bounding box");
            break;
        case ObjectShape::Text:
            return refuse("text objects are not read");
        case ObjectShape::Rectangle:
        case ObjectShape::Tile:
            break;
        }
        out += "\t{ " + pixels(x) + ", " + pixels(y) + ", " + pixels(width) + ", " +
               pixels(height) + ", " + c_string_literal(object.name) + ", " +
               c_string_literal(object.type) + ", " + std::to_string(object.tile) + ", " +
               std::to_string(object.tileFlips);
        for (size_t i = 0; i < fields.size(); ++i) {
            const ObjectProperty& property = options.properties[i];
            const auto found = object.properties.find(property.name);
            std::string value;
            if (found == object.properties.end()) {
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

bool tile_class_declaration(const TileMap& map, const std::string& name, std::string* text,
                            std::string* error)
{
    const int count = tile_count(map);
    std::vector<unsigned char> ids(size_t(count > 0 ? count : 0), 0);
    std::map<std::string, unsigned char> known;    // class -> id
    std::map<std::string, std::string> constantOf; // constant -> class
    const std::string prefix = macro_name(name) + '_';
    std::string constants = prefix + "NONE";
    constantOf[constants] = "";
    // Every tile's class by element index, the tilesets one after the other.
    std::vector<std::pair<int, const std::string*>> classes;
    for (size_t i = 0; i <= map.moreTilesets.size(); ++i) {
        const Tileset& tileset = i == 0 ? map.tileset : map.moreTilesets[i - 1];
        for (const auto& [tile, tileClass] : tileset.classes)
            if (tile >= 0 && tile < tileset.tileCount)
                classes.emplace_back(tileset.firstIndex + tile, &tileClass);
    }
    for (const auto& [tile, classPointer] : classes) {
        const std::string& tileClass = *classPointer;
        if (tile < 0 || tile >= count)
            continue;
        auto found = known.find(tileClass);
        if (found == known.end()) {
            if (known.size() == 255) {
                *error = "the tileset has more than 255 tile classes";
                return false;
            }
            const std::string constant = prefix + macro_name(identifier_part(tileClass, "CLASS"));
            const auto [at, fresh] = constantOf.emplace(constant, tileClass);
            if (!fresh) {
                *error = at->second.empty()
                             ? "the tile class '" + tileClass + "' becomes " + constant +
                                   ", the constant of tiles without a class"
                             : "the tile classes '" + at->second + "' and '" + tileClass +
                                   "' both become the C name " + constant;
                return false;
            }
            found = known.emplace(tileClass, (unsigned char)(known.size() + 1)).first;
            constants += ", " + constant;
        }
        ids[size_t(tile)] = found->second;
    }
    *text = "enum " + name + "_id { " + constants + " };\n" +
            core::array_declaration(ids.data(), int(ids.size()), name, ArrayFormat());
    return true;
}
