#ifndef MANIFEST_H
#define MANIFEST_H

#include <QString>
#include <QStringList>
#include <QVector>

// A manifest: one YAML file beside the pictures of a game that lists them, each with its
// kind and the options of the command line, by their long names:
//
//   assets:
//     - file: tiles.png      # a path, or a glob pattern, from the manifest's folder
//       kind: set            # image (the default), set or map
//       size: 8x8
//     - file: level.png
//       kind: map
//       tileset: tiles.png
//       size: 8x8
//
// Reading checks the YAML, the shape of the file and that every file exists; what the
// option keys mean is left to the command line, which applies them as its options.

// A place in the manifest, from 1; 0 when unknown.
struct ManifestMark
{
    int line = 0;
    int column = 0;
};

// An option key of an entry and its value, as written.
struct ManifestKey
{
    QString key;
    QString value;
    ManifestMark mark;      // of the key
    ManifestMark valueMark; // of the value
};

struct ManifestEntry
{
    ManifestMark mark; // where the entry begins
    QString pattern;   // the file key, as written
    ManifestMark patternMark;
    QString kind; // image, set or map
    QVector<ManifestKey> keys;
    // The files the pattern names: paths from the manifest's folder (joined to the folder
    // the manifest was named from), sorted, so that the order on disk never shows.
    QStringList files;
    // For a pattern: the folders it looked in, whose listing changes when a matching file
    // is added or removed.
    QStringList folders;
};

struct Manifest
{
    QString path;   // as named
    QString folder; // the folder of path, from which the files are named
    QVector<ManifestEntry> entries;
};

struct ManifestError
{
    ManifestMark mark;
    QString message;
};

// Reads the manifest at path. Returns false with *error set when it cannot be read, is no
// valid YAML, is not shaped as above (an unknown top key, an entry without file, a key
// given twice, a value that is no single value, an unknown kind) or names a file that does
// not exist or a pattern that matches none.
bool read_manifest(const QString& path, Manifest* manifest, ManifestError* error);

// "path:line:column: " for messages about the manifest; "path: " when the place is unknown.
QString manifest_place(const QString& path, const ManifestMark& mark);

// The path of a file named from the manifest: relative paths are taken from its folder.
QString manifest_file(const Manifest& manifest, const QString& name);

#endif // MANIFEST_H
