#ifndef LEVELARRAYS_H
#define LEVELARRAYS_H

#include "settings.h"

#include <string>
#include <string_view>
#include <vector>

struct ObjectLayer;
struct TileMap;

struct ObjectOptions
{
    std::vector<ObjectProperty> properties; // the typed fields, in this order
    bool requireProperties = false;         // a missing one is an error, not its default
    bool bounds = false; // polygons, polylines and ellipses as their bounding boxes
};

// An object layer as C: the struct NAME_object (x, y, width, height in Tiled's pixels
// rounded, name, type as the object's class or "", tile and tile_flips for a tile object
// (-1 and 0 for others), then one field per typed property), "#define NAME_COUNT n" and
// the array NAME of the objects in the layer's order (a null pointer for no objects).
// A missing property gives 0, false, 0.0 or "" unless options.requireProperties. False
// with "FILE:LINE:COL: ..." naming the object and the layer for a value not of its type,
// a missing required property or a shape refused (polygons, polylines and ellipses
// without options.bounds, text objects).
bool object_layer_declaration(const ObjectLayer& layer, const std::string& name,
                              const ObjectOptions& options, const std::string& file,
                              std::string* text, std::string* error);

// The classes of the tiles of a map's tilesets: "enum NAME_id { NAME_NONE, NAME_SOLID, ...
// };" of each class in order of first appearance (by element) and the array NAME of one
// byte per element, its class. False with a message for two classes of one C name or more
// than 255 classes.
bool tile_class_declaration(const TileMap& map, const std::string& name, std::string* text,
                            std::string* error);

// The map's properties named in asked, in that order, as "#define NAME_PROPERTY value":
// ints and objects as numbers, floats with a point, bools 1 or 0, strings and files as C
// strings, colours as 0xAARRGGBB. False with "FILE:LINE:COL: ..." for a property the map
// lacks, a value not of its type, a class, or two that become one name.
bool map_property_defines(const TileMap& map, const std::string& name,
                          const std::vector<std::string>& asked, const std::string& file,
                          std::string* text, std::string* error);

// The animated tiles of a map's tilesets, in element order: the frames of all of them as
// "struct NAME_frame { int tile; int duration; }" in the array NAME_frames (elements and
// milliseconds), then "struct NAME { int tile; int count; const struct NAME_frame *frames;
// }", "#define NAME_COUNT n" and the array NAME of one per animated tile: its element, its
// number of frames and its first frame (a null pointer for no animated tile). False with
// "FILE:LINE:COL: ..." naming the tileset and tile for a frame of a tile not in the
// tileset, or an animation of no frames; file is the map's, for an embedded tileset.
bool tile_animation_declaration(const TileMap& map, const std::string& name,
                                const std::string& file, std::string* text, std::string* error);

// A C string literal of UTF-8 text: quotes, backslashes and every byte outside printable
// ASCII escaped, so the file stays ASCII.
std::string c_string_literal(std::string_view text);

#endif // LEVELARRAYS_H
