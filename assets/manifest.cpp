/*
 * Turns a YAML list of assets into a Manifest whose entries name files found on disk.
 * read_manifest loads the text, admits assets as the one top key and hands each item of the list
 * to readEntry, which gathers the options as text and then resolves the file key, through expand
 * when it is a pattern. Names are joined to the manifest's folder, so read_manifest sets that
 * folder before it reads an entry. The first failure ends the reading: fail fills in the error and
 * its false is passed straight up.
 */
#include "manifest.h"

#include "textfiles.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <glob.h>
#include <sys/stat.h>

namespace {

ManifestMark markOf(const YAML::Mark& mark)
{
    if (mark.is_null())
        return ManifestMark();
    return ManifestMark{mark.line + 1, mark.column + 1};
}

ManifestMark markOf(const YAML::Node& node)
{
    return markOf(node.Mark());
}

// The result is false in every case, so that a check can set the error and leave in one statement.
bool fail(ManifestError* error, const ManifestMark& mark, const std::string& message)
{
    error->mark = mark;
    error->message = message;
    return false;
}

bool isPattern(const std::string& name)
{
    return name.find_first_of("*?[") != std::string::npos;
}

bool isAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

// stat follows links: a link to a regular file counts, a folder or a dangling link does not.
bool isFile(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool exists(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// The folder of a path as it was written: "." for a bare name, "/" for one at the root.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

// The regular files that pattern (a path) matches, sorted by path, and the folders that
// were listed to find them.
std::vector<std::string> expand(const std::string& pattern, std::vector<std::string>* folders)
{
    glob_t found;
    std::vector<std::string> files;
    // Sorting is left to std::sort below, which compares bytes, whereas glob's own order depends
    // on the locale. A glob that fails leaves the list empty, as one without matches does.
    if (::glob(pattern.c_str(), GLOB_NOSORT, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i)
            if (isFile(found.gl_pathv[i]))
                files.emplace_back(found.gl_pathv[i]);
    }
    ::globfree(&found);
    std::sort(files.begin(), files.end());
    // Only the last part is looked up in a listing whose change matters to a build;
    // a pattern in a folder's name is listed too, but its own changes are left to the user.
    std::set<std::string> seen;
    for (const std::string& file : files) {
        const std::string folder = folderOf(file);
        if (seen.insert(folder).second)
            folders->push_back(folder);
    }
    if (files.empty()) {
        const std::string folder = folderOf(pattern);
        if (!isPattern(folder))
            folders->push_back(folder);
    }
    std::sort(folders->begin(), folders->end());
    return files;
}

// The loop only gathers; the file is looked up after it, so a bad key is reported before a missing
// file. On failure the entry is left half filled, and read_manifest drops it.
bool readEntry(const Manifest& manifest, const YAML::Node& node, ManifestEntry* entry,
               ManifestError* error)
{
    entry->mark = markOf(node);
    if (!node.IsMap())
        return fail(error, entry->mark, "expected an asset: a mapping with file and its options");
    std::set<std::string> given;
    bool hasFile = false;
    for (const auto& pair : node) {
        const YAML::Node& keyNode = pair.first;
        const YAML::Node& valueNode = pair.second;
        if (!keyNode.IsScalar())
            return fail(error, markOf(keyNode), "expected a key");
        const std::string& key = keyNode.Scalar();
        // Without this check a second file or kind would replace the first, and a second option
        // would be handed on beside it.
        if (!given.insert(key).second)
            return fail(error, markOf(keyNode), key + " given twice");
        // The typed fields of a map's objects, as a mapping of names to types: one
        // object-property key each, in the mapping's order.
        if (key == "object-properties" && valueNode.IsMap()) {
            // {hp: int, boss: bool} becomes two object-property keys with the values hp:int and
            // boss:bool, each marked with its own field's place. A value of another shape falls
            // through to the rules below.
            for (const auto& field : valueNode) {
                if (!field.first.IsScalar() || !field.second.IsScalar() ||
                    field.second.Scalar().empty())
                    return fail(error, markOf(field.first),
                                key + ": expected NAME: TYPE, e.g. hp: int");
                entry->keys.push_back(ManifestKey{
                    "object-property", field.first.Scalar() + ':' + field.second.Scalar(),
                    markOf(field.first), markOf(field.second)});
            }
            continue;
        }
        // The map's properties written as macros, as a list: one map-property key each.
        if (key == "map-properties" && valueNode.IsSequence()) {
            for (const YAML::Node& item : valueNode) {
                if (!item.IsScalar() || item.Scalar().empty())
                    return fail(error, markOf(item), key + ": expected a list of names");
                // These keys share the mark of map-properties; only valueMark tells one name's
                // place from another's.
                entry->keys.push_back(
                    ManifestKey{"map-property", item.Scalar(), markOf(keyNode), markOf(item)});
            }
            continue;
        }
        // file and kind are kept out so that a list given for them reaches the single-value check
        // below and is refused there.
        if (valueNode.IsSequence() && key != "file" && key != "kind") {
            // A list of single values, handed on joined by commas.
            std::string items;
            for (const YAML::Node& item : valueNode) {
                if (!item.IsScalar() || item.Scalar().empty())
                    return fail(error, markOf(item), key + ": expected a list of single values");
                items += (items.empty() ? "" : ",") + item.Scalar();
            }
            // [a, b] is handed on as a,b with list set, which tells it from a plain value written
            // with a comma. An empty list gives an empty value.
            entry->keys.push_back(
                ManifestKey{key, items, markOf(keyNode), markOf(valueNode), true});
            continue;
        }
        // A key with nothing behind it is a null node to yaml-cpp, not a scalar, so it is refused
        // here along with mappings and empty strings.
        if (!valueNode.IsScalar() || valueNode.Scalar().empty())
            return fail(error, markOf(keyNode), key + ": expected a single value");
        const std::string& value = valueNode.Scalar();
        if (key == "file") {
            entry->pattern = value;
            entry->patternMark = markOf(valueNode);
            hasFile = true;
        } else if (key == "kind") {
            if (value != "image" && value != "set" && value != "map" && value != "font" &&
                value != "tiles" && value != "tiled")
                return fail(error, markOf(valueNode),
                            "kind \"" + value +
                                "\": expected image, set, map, font, tiles or tiled");
            entry->kind = value;
        } else {
            entry->keys.push_back(
                ManifestKey{key, value, markOf(keyNode), markOf(valueNode), false});
        }
    }
    if (!hasFile)
        return fail(error, entry->mark, "asset without file");
    if (entry->kind.empty())
        entry->kind = "image";

    const std::string path = manifest_file(manifest, entry->pattern);
    // A file whose name holds *, ? or [ is taken as it is; the manifest's own folder is never
    // read as a pattern.
    if (isPattern(entry->pattern) && !isFile(path)) {
        const std::string folder =
            isAbsolute(entry->pattern) ? std::string() : manifest_file(manifest, std::string());
        std::string escaped;
        for (const char c : folder) {
            if (c == '*' || c == '?' || c == '[' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        entry->files = expand(escaped + entry->pattern, &entry->folders);
        if (entry->files.empty())
            return fail(error, entry->patternMark, entry->pattern + ": no file matches");
    } else {
        // Whatever exists passes, even a folder, unlike the matches of a pattern, which must be
        // regular files. The message relies on the errno that stat has just left.
        if (!exists(path))
            return fail(error, entry->patternMark, entry->pattern + ": " + std::strerror(errno));
        entry->files.push_back(path);
    }
    return true;
}

} // namespace

std::string manifest_place(const std::string& path, const ManifestMark& mark)
{
    if (mark.line < 1)
        return path + ": ";
    return path + ':' + std::to_string(mark.line) + ':' + std::to_string(mark.column) + ": ";
}

// Beside gfx/game.yaml, tiles.png becomes gfx/tiles.png; beside game.yaml it stays as written. An
// empty name gives gfx/, which readEntry uses as the prefix of a pattern.
std::string manifest_file(const Manifest& manifest, const std::string& name)
{
    if (isAbsolute(name) || manifest.folder == ".")
        return name;
    return manifest.folder + '/' + name;
}

bool read_manifest(const std::string& path, Manifest* manifest, ManifestError* error)
{
    *manifest = Manifest();
    manifest->path = path;
    manifest->folder = folderOf(path);

    std::string bytes;
    std::string problem;
    if (read_text_file(path, &bytes, &problem) != TextRead::Read)
        return fail(error, ManifestMark(), problem);

    YAML::Node root;
    try {
        root = YAML::Load(bytes);
    } catch (const YAML::Exception& exception) {
        return fail(error, markOf(exception.mark), exception.msg);
    }

    const std::string expected = "expected a mapping with the key assets";
    // An empty text loads as a null node and is refused here; {} passes as a mapping and is
    // refused below, because listed stays false.
    if (!root.IsMap())
        return fail(error, markOf(root), expected);
    bool listed = false;
    for (const auto& pair : root) {
        // A key that is itself a list or a mapping has no text, so it is reported as the unknown
        // key "".
        const std::string key = pair.first.IsScalar() ? pair.first.Scalar() : std::string();
        if (key != "assets")
            return fail(error, markOf(pair.first), "unknown key \"" + key + "\": expected assets");
        listed = true;
    }
    if (!listed)
        return fail(error, markOf(root), expected);
    // Looking up through a const node cannot add the key to the document, as yaml-cpp's non-const
    // operator[] may.
    const YAML::Node& constRoot = root;
    const YAML::Node assets = constRoot["assets"];
    if (!assets.IsSequence())
        return fail(error, markOf(assets),
                    "assets: expected a list of assets, each beginning with -");

    // An empty list succeeds without entries. After a failure the entries read so far remain, so
    // the manifest counts only when the result is true.
    for (const YAML::Node& node : assets) {
        ManifestEntry entry;
        if (!readEntry(*manifest, node, &entry, error))
            return false;
        manifest->entries.push_back(std::move(entry));
    }
    return true;
}
