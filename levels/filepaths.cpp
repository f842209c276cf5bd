/*
 * Path arithmetic on strings; only the current folder is asked of the system. absolute_file_path
 * joins a relative path to that folder and rebuilds it from cleanParts, and relative_file_path
 * compares two such part lists. The other two functions cut at the last slash or dot and resolve
 * nothing.
 */
#include "filepaths.h"

#include <cerrno>
#include <unistd.h>

#include <vector>

namespace {

std::string currentFolder()
{
    std::vector<char> buffer(4096);
    // ERANGE means the buffer was too small, so it doubles and tries again; any other failure
    // gives an empty string.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

// The parts of an absolute path, with "." and ".." resolved; a ".." above the root stays.
std::vector<std::string> cleanParts(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    // The bound includes path.size() so that the step past a final slash ends the loop cleanly;
    // the empty part read there is dropped, as those from doubled slashes are.
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            // A ".." already kept cannot be cancelled by another: "/a/../../b" gives "..", "b".
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    return parts;
}

} // namespace

std::string absolute_file_path(const std::string& path)
{
    if (path.empty())
        return path;
    std::string whole;
    if (path.empty() || path[0] != '/')
        whole = currentFolder();
    // For "." the current folder is taken as it is, with nothing joined to it.
    if (!path.empty() && path != ".") {
        if (!whole.empty() && whole.back() != '/')
            whole += '/';
        whole += path;
    }
    if (whole == "/")
        return whole;
    std::string result;
    for (const std::string& part : cleanParts(whole))
        result += '/' + part;
    // An empty result is the root, as for "/a/..". Otherwise the slash returns only if the joined
    // path ended in one, since cleanParts loses it.
    if (result.empty() || whole.back() == '/')
        result += '/';
    return result;
}

std::string relative_file_path(const std::string& file, const std::string& target)
{
    // The folder of no file at all is the current one.
    const std::string absoluteFile = absolute_file_path(file.empty() ? "." : file);
    std::vector<std::string> folder = cleanParts(absoluteFile);
    // The last part is the file's own name and is dropped, unless a trailing slash marks the path
    // as a folder.
    if (!file.empty() && !folder.empty() && absoluteFile.back() != '/')
        folder.pop_back();
    const std::vector<std::string> to = cleanParts(absolute_file_path(target));
    std::size_t shared = 0;
    // For file "/a/b/m.tmx" and target "/a/c/t.png" one part is shared, so b costs one "../" and
    // the result is "../c/t.png".
    while (shared < folder.size() && shared < to.size() && folder[shared] == to[shared])
        ++shared;
    std::string result;
    for (std::size_t i = shared; i < folder.size(); ++i)
        result += "../";
    for (std::size_t i = shared; i < to.size(); ++i) {
        result += to[i];
        if (i + 1 < to.size())
            result += '/';
    }
    return result.empty() ? "." : result;
}

std::string complete_base_name(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder and does not count: "v1.2/map" gives "map".
    // A name such as ".cfg" gives an empty string.
    if (dot != std::string::npos && dot >= start)
        return path.substr(start, dot - start);
    return path.substr(start);
}

std::string beside(const std::string& path, const std::string& name)
{
    const std::size_t slash = path.rfind('/');
    std::string folder;
    if (slash == std::string::npos)
        folder = ".";
    else if (slash == 0)
        folder = "/";
    else
        folder = path.substr(0, slash);
    // QDir drops one trailing slash of a folder longer than "/".
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // An absolute name stands by itself and path plays no part.
    if (!name.empty() && name[0] == '/')
        return name;
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}
