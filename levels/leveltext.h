#ifndef LEVELTEXT_H
#define LEVELTEXT_H

#include "indextext.h"
#include "levelarrays.h"

#include <string>
#include <vector>

struct Set;
struct TileMap;

// What the C text of a Tiled map holds beside its tile layers.
struct LevelTextOptions
{
    std::string name = "level";             // the map's name; the arrays' names start with it
    IndexFormat format;                     // of the layers' indices
    bool constants = false;                 // NAME_WIDTH, NAME_HEIGHT and the set's constants first
    bool hiddenLayers = false;              // hidden layers written as the others, not skipped
    bool tileClasses = false;               // NAME_class and its enum
    bool tileAnimations = false;            // NAME_animations and its frames
    std::vector<std::string> mapProperties; // each a #define NAME_PROPERTY, in this order
    std::string tileProperty;               // NAME_PROPERTY, one byte per element; empty for none
    ObjectOptions objects;                  // the fields and shapes of the object layers
};

// The C text of a map read from file whose tiles are the set ml (every tileset's elements,
// cut from image): the set NAME_tiles, each tile layer's indices and flips under the names
// of level_names, then the tile property, the tile classes and the object layers, each
// piece a whole declaration. Warnings (hidden layers skipped) go to warnings. False with
// "FILE:...: message" for names that clash, a cell beyond the set, a property value that
// is not a byte, or an object refused.
bool tiled_level_text(const TileMap& map, const Set& ml, const LevelTextOptions& options,
                      const std::string& file, const std::string& image,
                      std::vector<std::string>* pieces, std::vector<std::string>* warnings,
                      std::string* error);

#endif // LEVELTEXT_H
