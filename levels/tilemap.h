#ifndef TILEMAP_H
#define TILEMAP_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "encoding.h"

// Tiled's flip flags in the top bits of a tile id; the bit below them marks a hexagonal
// 120-degree turn, which has no meaning on an orthogonal map and is dropped.
constexpr std::uint32_t tiled_flip_left_right = 0x80000000u;
constexpr std::uint32_t tiled_flip_top_bottom = 0x40000000u;
constexpr std::uint32_t tiled_flip_diagonal = 0x20000000u;
constexpr std::uint32_t tiled_rotated_hexagonal = 0x10000000u;
constexpr std::uint32_t tiled_flag_bits = 0xF0000000u;

// Bitloom's flip byte of a cell: the element transposed first, then mirrored, the order in
// which Tiled applies its flags.
constexpr unsigned char flip_left_right = 1;
constexpr unsigned char flip_top_bottom = 2;
constexpr unsigned char flip_transposed = 4;

// The largest map read, in cells of one layer (4096 x 4096), and in cells of all layers
// together: each cell costs nine bytes once read, so a small compressed or hostile file
// cannot claim gigabytes.
constexpr std::int64_t largest_tiled_layer = std::int64_t(4096) * 4096;
constexpr std::int64_t largest_tiled_map = 4 * largest_tiled_layer;

// A tile's animation in Tiled: the tiles it shows in turn, each for its time.
struct TileAnimation
{
    std::vector<std::pair<int, int>> frames; // tile index in the same tileset, milliseconds
    int line = 0;                            // where the file defines it, 0 where unknown
    int column = 0;
};

// A tileset of a map.
struct Tileset
{
    int firstgid = 1;   // Tiled id of tile 0
    int firstIndex = 0; // element index of tile 0: the tiles of the tilesets before it
    std::string name;   // Tiled's name for it (UTF-8, as are all texts here)
    std::string source; // the .tsx (or JSON tileset) it was read from; empty when embedded
    std::string image;  // the picture; when read, resolved against the map or .tsx
    int imageWidth = 0; // the picture's size in pixels
    int imageHeight = 0;
    int tileWidth = 0; // one tile in pixels
    int tileHeight = 0;
    int margin = 0;    // pixels around the outside of the picture
    int spacing = 0;   // pixels between neighbouring tiles
    int columns = 0;   // tiles in one row of the picture
    int tileCount = 0; // tiles in the picture
    std::map<int, std::map<std::string, std::string>> properties; // tile index -> name -> value
    std::map<int, std::string> classes;      // tile index -> Tiled's class (its "type" up to 1.8)
    std::map<int, TileAnimation> animations; // tile index -> its animation
};

// One tile layer.
struct TileLayer
{
    std::string name;
    std::vector<std::uint32_t> gids;  // Tiled ids with flags, row by row; 0 is empty
    std::vector<int> indices;         // gid - firstgid without flags; -1 for an empty cell
    std::vector<unsigned char> flips; // Bitloom flip byte of each cell
    bool visible = true;              // false for a layer hidden in Tiled
    int line = 0;                     // where the file defines it, 0 where unknown
    int column = 0;
};

// The shape of an object on an object layer.
enum class ObjectShape
{
    Rectangle,
    Point,
    Tile,
    Ellipse,
    Polygon,
    Polyline,
    Text
};

// One object of an object layer, as Tiled saved it.
struct MapObject
{
    int id = 0;
    std::string name;
    std::string type; // Tiled's class of the object (its "type" up to 1.8); may be empty
    ObjectShape shape = ObjectShape::Rectangle;
    double x = 0; // Tiled's pixels: the top left, or the bottom left of a tile object
    double y = 0;
    double width = 0;
    double height = 0;
    std::uint32_t gid = 0;        // a tile object's Tiled id with its flip flags
    int tile = -1;                // its tile index, -1 for other objects
    unsigned char tileFlips = 0;  // its Bitloom flip byte
    double left = 0, top = 0;     // the bounding box of a polygon or polyline's points,
    double right = 0, bottom = 0; // relative to x and y
    std::map<std::string, std::string> properties; // name -> value as text
    int line = 0;                                  // where the file defines it
    int column = 0;
};

// A layer of objects: spawn points, doors, zones.
struct ObjectLayer
{
    std::string name;
    bool visible = true;
    int line = 0;
    int column = 0;
    std::vector<MapObject> objects; // in the layer's order
};

// A property of the map itself, as Tiled saved it.
struct MapProperty
{
    std::string type = "string"; // int, float, bool, string, color, file, object or class
    std::string value;           // as text; empty for a class
    int line = 0;                // where the file defines it, 0 where unknown
    int column = 0;
};

// An orthogonal map of tile layers and object layers over one tileset.
struct TileMap
{
    int width = 0;     // columns
    int height = 0;    // rows
    int tileWidth = 0; // one cell in pixels
    int tileHeight = 0;
    std::vector<TileLayer> layers;
    std::vector<ObjectLayer> objectLayers;
    Tileset tileset;                   // the first tileset, of the lowest firstgid
    std::vector<Tileset> moreTilesets; // the others in firstgid order; their elements follow
    std::map<std::string, MapProperty> properties; // the map's own, by name
};

// Widens a polygon or polyline's bounds to a point of it (relative to its x and y); the
// first point sets them.
void add_object_point(MapObject* object, double x, double y, bool first);

// The tileset a Tiled id (without 0) falls in: the one of the largest firstgid up to it;
// null below the first.
const Tileset* tileset_of(const TileMap& map, std::uint32_t gid);

// The files a map read from path depends on: path, each tileset file, each tileset picture,
// each once, in that order.
std::vector<std::string> map_inputs(const TileMap& map, const std::string& path);

// The tiles of all the map's tilesets.
int tile_count(const TileMap& map);

// Puts the map's tilesets in firstgid order and numbers their elements one after the other.
// False when two share a firstgid, or when a tileset's ids reach into the next one's, with
// the two in first and second.
bool order_tilesets(TileMap* map, const Tileset** first, const Tileset** second);

// Tiled's id of a cell: index + firstgid with its flip flags, 0 for a negative index.
std::uint32_t tiled_gid(int index, unsigned char flips, int firstgid);

// Fills layer->gids from layer->indices and layer->flips (missing flips count as none).
void join_gids(TileLayer* layer, int firstgid);

// One Tiled id as an element index (-1 for 0) and flip byte; false for an id outside every
// tileset of the map.
bool split_gid(std::uint32_t gid, const TileMap& map, int* index, unsigned char* flips);

// Fills layer->indices and layer->flips from layer->gids. Returns -1 when every id lies in
// the tileset (or is 0), else the first cell whose id does not; the arrays are then
// incomplete.
std::int64_t split_gids(TileLayer* layer, const TileMap& map);

// Margin and spacing of a tileset picture drawn under a Bitloom border layout.
void border_spacing(BorderKind borders, int* margin, int* spacing);

// The Bitloom border layout with this margin and spacing; false when there is none.
bool border_kind(int margin, int spacing, BorderKind* borders);

// Tiles across and down a picture of this size, as Tiled counts them.
int tileset_columns_for(int imageWidth, int tileWidth, int margin, int spacing);

#endif // TILEMAP_H
