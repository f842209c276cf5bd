#ifndef FILEPATHS_H
#define FILEPATHS_H

#include <string>

// Paths as the Tiled files name each other, worked out on the text of the paths alone (no
// link is followed), the way QFileInfo and QDir work them out.

// The path from the root: relative paths are taken from the current folder; "." and ".."
// parts and doubled slashes are resolved ("/.." stays), and a trailing slash is kept. Empty
// for an empty path.
std::string absolute_file_path(const std::string& path);

// The path of target as seen from the folder that holds file: "../" once for each folder
// of file's not shared with target, "." when they are the same.
std::string relative_file_path(const std::string& file, const std::string& target);

// The name of the file at path up to its last dot: "tiles" for "art/tiles.png".
std::string complete_base_name(const std::string& path);

// A file called name in the folder of path, as QFileInfo(path).dir().filePath(name) names
// it: "./name" for a path with no folder.
std::string beside(const std::string& path, const std::string& name);

#endif // FILEPATHS_H
