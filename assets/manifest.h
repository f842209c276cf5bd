#ifndef MANIFEST_H
#define MANIFEST_H

#include <string>
#include <vector>

// A manifest: one YAML file beside the pictures of a game that lists them, each with its
// kind and the options of the command line, by their long names:
//
//   assets:
//     - file: tiles.png      # a path, or a glob pattern, from the manifest's folder
//       kind: set            # image (the default), set, map or font
//       size: 8x8
//     - file: level.png
//       kind: map
//       tileset: tiles.png
//       size: 8x8
//     - file: castle.png     # tiles: a level picture; its tileset picture is written
//       kind: tiles
//       size: 8x8
//       tileset-out: castle-tiles.png
//     - file: town.tmx       # tiled: a map saved by Tiled
//       kind: tiled
//       object-properties: {hp: int, boss: bool}
//       map-properties: [gravity, title]
//
// Reading checks the YAML, the shape of the file and that every file exists; what the
// option keys mean is left to the command line, which applies them as its options. Texts
// and paths are UTF-8 bytes, as YAML has them.

// A place in the manifest, from 1; 0 when unknown.
struct ManifestMark
{
    int line = 0;
    int column = 0;
};

// An option key of an entry and its value, as written.
struct ManifestKey
{
    std::string key;
    std::string value;
    ManifestMark mark;      // of the key
    ManifestMark valueMark; // of the value
    bool list = false;      // written as a YAML list: value holds its items joined by commas
};

struct ManifestEntry
{
    ManifestMark mark;   // where the entry begins
    std::string pattern; // the file key, as written
    ManifestMark patternMark;
    std::string kind; // image, set, map, font, tiles or tiled
    std::vector<ManifestKey> keys;
    // The files the pattern names: paths from the manifest's folder (joined to the folder
    // the manifest was named from), sorted, so that the order on disk never shows.
    std::vector<std::string> files;
    // For a pattern: the folders it looked in, whose listing changes when a matching file
    // is added or removed.
    std::vector<std::string> folders;
};

struct Manifest
{
    std::string path;   // as named
    std::string folder; // the folder of path, from which the files are named
    std::vector<ManifestEntry> entries;
};

struct ManifestError
{
    ManifestMark mark;
    std::string message;
};

// Reads the manifest at path. Returns false with *error set when it cannot be read, is no
// valid YAML, is not shaped as above (an unknown top key, an entry without file, a key
// given twice, a value that is no single value (but object-properties' mapping and
// map-properties' list, read as one object-property or map-property key each), an unknown
// kind) or names a file that does
// not exist or a pattern that matches none.
bool read_manifest(const std::string& path, Manifest* manifest, ManifestError* error);

// "path:line:column: " for messages about the manifest; "path: " when the place is unknown.
std::string manifest_place(const std::string& path, const ManifestMark& mark);

// The path of a file named from the manifest: relative paths are taken from its folder.
std::string manifest_file(const Manifest& manifest, const std::string& name);

#endif // MANIFEST_H
