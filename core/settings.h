#ifndef SETTINGS_H
#define SETTINGS_H

#include "choices.h"
#include "compress.h"
#include "fonttext.h"

#include <string>
#include <vector>

// The form of a declaration's text.
struct TextForm
{
    bool spaces = true; // a blank after the commas (image only; sets and maps always have them)
    bool wrap = false;  // lines of at most 80 characters (image only)
    bool hex = false;   // values in hexadecimal
};

// A map's indices; with their defaults the text is the window's.
struct MapIndices
{
    bool flips = false; // match flipped elements too; NAME_flips after the map
    int indexBytes = 1; // 1: unsigned char indices, 2: unsigned short
    int empty = -1;     // value of an unmatched cell; -1 for 255 (65535 with two bytes)
};

// What a conversion makes of a picture: the one settings record of the command line, the
// manifest and the window.
struct ConvertSettings
{
    Kind kind = Kind::Image;
    std::string name;     // C identifier of the array; empty for the kind's own name
    bool variant = false; // image and set: the variant record instead of the ML one
    Layout layout = Layout::Ml;
    bool layoutGiven = false; // --layout or --variant was given
    TextForm form;
    int width = 0; // set and map: element size in pixels
    int height = 0;
    BorderKind borders = FullBorders; // set and map: layout of the tileset picture
    PictureRules rules;
    bool frames = false; // image: every frame of the file, one array row each
    bool dedupFrames = false; // with frames: each distinct frame once, behind indices
    bool sheet = false;       // image: the pictures are Aseprite sheets' JSON (sets frames)
    MapIndices indices;
    Target target = Target::Ml; // image and set: whose C text
    GintChoices gint;           // with Target::Gint

    // The layout the bytes are written in: variant, when set, wins.
    Layout chosenLayout() const { return variant ? Layout::Variant : layout; }
    // Whether any option beyond the window's is set.
    bool extended() const
    {
        return layout != Layout::Ml || rules.mask || rules.gray ||
               rules.threshold != default_threshold || rules.invert ||
               rules.dither != Dither::None || form.hex || frames || target != Target::Ml;
    }
};

// The C type a property of a Tiled map's objects is written as.
enum class PropertyType
{
    Int,
    Bool,
    Float,
    String,
};

// One typed field of the structs of a map's objects, from "NAME:TYPE".
struct ObjectProperty
{
    std::string name; // the property's name in Tiled
    PropertyType type = PropertyType::Int;
};

// What the font command makes of its input; the sheet's cell size, borders, threshold and
// the C name are the ConvertSettings' own.
struct FontSettings
{
    std::string charset;      // as written; empty for the input's default
    bool skipMissing = false; // --missing skip: a glyph the font lacks is left out
    int padding = 0;          // pixels inside each sheet cell that are not the glyph's
    bool proportional = false;
    int spaceWidth = -1; // columns of a proportional glyph without ink; -1 for the default
    // A sheet's glyph widths in the charset's order; empty to trim.
    std::vector<int> widths;
    int spacing = 1;     // columns the drawing code adds between glyphs
    int baseline = -1;   // rows of a sheet cell above the baseline; -1 for the whole cell
    int lineHeight = -1; // -1 for the glyph height
    int pixelSize = 0;   // TrueType and OpenType: the size drawn at; 0 when not given
    FontTarget target = FontTarget::ml;
    GintStruct generation = GintStruct::Pointer; // gint: the font_t of 2.11 on, or 2.10
    std::string title;                           // gint: the font's name
    unsigned flags = 0;                          // gint: gint_flag_bold ... gint_flag_mono
    std::string font; // preview: the font the text is drawn in; empty for a picture
    std::string text; // preview: the text, UTF-8
};

// What the arguments of bitloom-convert ask for: the settings and the files.
struct Request
{
    ConvertSettings settings;
    FontSettings font;                 // the font command's
    std::string command;               // the command's name: "image", "map", "tiles", ...
    std::string picture;               // the first of pictures; "-" for standard input
    std::vector<std::string> pictures; // in the order given
    std::string tileset;
    std::string output;    // empty or "-" for standard output
    std::string outputDir; // one header per picture there, instead of output
    std::string depfile;
    std::string manifest;     // the manifest command's file; empty for the other commands
    std::string tiled;        // map and tiles: the Tiled map (.tmx) to write beside the text
    std::string tilesetOut;   // tiles: the tileset picture to write
    std::string tileProperty; // tiled: the tile property written one byte per element
    int jobs = 0;             // threads; 0 for one a core
    int scale = 0;            // preview: the PNG's scale; 0 when not given
    int atX = 0, atY = 0;     // preview: the top left pixel of the screen shown
    bool light = false;       // preview: set pixels shown bright
    int columns = 0;          // decode of a map: its width in cells; 0 when not given
    bool constants = false;
    bool acceptUnmatched = false; // a map with unmatched cells is no failure
    bool sync = false;            // files written are on disk (fsync) before the exit
    bool compressed = false;      // the arrays packed for bitloom_unpack, by compression
    Compression compression = Compression::Auto;
    std::string source;             // the C file of the definitions, the header (-o) declaring them
    bool report = false;            // each array's raw and packed sizes on standard error
    bool quiet = false;             // no warnings nor notes
    std::vector<std::string> names; // a set's elements, in order, for enum NAME_id
    std::string namePrefix;         // before the names made from file names
    // The long names of the options given (or a manifest entry's keys), in the order they
    // were applied: the table's for the command line, the entry's for a manifest.
    std::vector<std::string> given;

    // tiled: what becomes of the map beside its tile layers.
    std::vector<ObjectProperty> objectProperties; // the objects' typed fields, in order
    bool hiddenLayers = false;                    // hidden layers written as the others
    bool tileClasses = false;                     // NAME_class and its enum
    bool tileAnimations = false;                  // NAME_animations and their frames
    std::vector<std::string> mapProperties;       // each a #define of the map's property
    bool requireObjectProperties = false; // an object without a typed field's property fails
    bool objectBounds = false;            // polygons, polylines, ellipses as bounding boxes
};

#endif // SETTINGS_H
