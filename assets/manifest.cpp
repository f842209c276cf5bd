#include "manifest.h"

#include "qttextfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <yaml-cpp/yaml.h>

#include <algorithm>

#include <glob.h>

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

QString textOf(const YAML::Node& node)
{
    return QString::fromStdString(node.Scalar());
}

bool fail(ManifestError* error, const ManifestMark& mark, const QString& message)
{
    error->mark = mark;
    error->message = message;
    return false;
}

bool isPattern(const QString& name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?')) ||
           name.contains(QLatin1Char('['));
}

// The regular files that pattern (a path) matches, sorted by path, and the folders that
// were listed to find them.
QStringList expand(const QString& pattern, QStringList* folders)
{
    glob_t found;
    QStringList files;
    if (::glob(QFile::encodeName(pattern).constData(), GLOB_NOSORT, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) {
            const QString path = QFile::decodeName(found.gl_pathv[i]);
            if (QFileInfo(path).isFile())
                files << path;
        }
    }
    ::globfree(&found);
    std::sort(files.begin(), files.end());
    // Only the last part is looked up in a listing whose change matters to a build;
    // a pattern in a folder's name is listed too, but its own changes are left to the user.
    QSet<QString> seen;
    for (const QString& file : files) {
        const QString folder = QFileInfo(file).path();
        if (!seen.contains(folder)) {
            seen.insert(folder);
            *folders << folder;
        }
    }
    if (files.isEmpty()) {
        const QString folder = QFileInfo(pattern).path();
        if (!isPattern(folder))
            *folders << folder;
    }
    std::sort(folders->begin(), folders->end());
    return files;
}

bool readEntry(const Manifest& manifest, const YAML::Node& node, ManifestEntry* entry,
               ManifestError* error)
{
    entry->mark = markOf(node);
    if (!node.IsMap())
        return fail(error, entry->mark,
                    QStringLiteral("expected an asset: a mapping with file and its options"));
    QSet<QString> given;
    bool hasFile = false;
    for (const auto& pair : node) {
        const YAML::Node& keyNode = pair.first;
        const YAML::Node& valueNode = pair.second;
        if (!keyNode.IsScalar())
            return fail(error, markOf(keyNode), QStringLiteral("expected a key"));
        const QString key = textOf(keyNode);
        if (given.contains(key))
            return fail(error, markOf(keyNode), QStringLiteral("%1 given twice").arg(key));
        given.insert(key);
        if (!valueNode.IsScalar() || valueNode.Scalar().empty())
            return fail(error, markOf(keyNode),
                        QStringLiteral("%1: expected a single value").arg(key));
        const QString value = textOf(valueNode);
        if (key == QLatin1String("file")) {
            entry->pattern = value;
            entry->patternMark = markOf(valueNode);
            hasFile = true;
        } else if (key == QLatin1String("kind")) {
            if (value != QLatin1String("image") && value != QLatin1String("set") &&
                value != QLatin1String("map"))
                return fail(error, markOf(valueNode),
                            QStringLiteral("kind \"%1\": expected image, set or map").arg(value));
            entry->kind = value;
        } else {
            entry->keys.append(ManifestKey{key, value, markOf(keyNode), markOf(valueNode)});
        }
    }
    if (!hasFile)
        return fail(error, entry->mark, QStringLiteral("asset without file"));
    if (entry->kind.isEmpty())
        entry->kind = QStringLiteral("image");

    const QString path = manifest_file(manifest, entry->pattern);
    // A file whose name holds *, ? or [ is taken as it is; the manifest's own folder is never
    // read as a pattern.
    if (isPattern(entry->pattern) && !QFileInfo(path).isFile()) {
        QString folder =
            QDir::isAbsolutePath(entry->pattern) ? QString() : manifest_file(manifest, QString());
        folder.replace(QRegularExpression(QStringLiteral("([*?\\[\\\\])")),
                       QStringLiteral("\\\\1"));
        entry->files = expand(folder + entry->pattern, &entry->folders);
        if (entry->files.isEmpty())
            return fail(error, entry->patternMark,
                        QStringLiteral("%1: no file matches").arg(entry->pattern));
    } else {
        if (!QFileInfo::exists(path))
            return fail(error, entry->patternMark,
                        QStringLiteral("%1: no such file").arg(entry->pattern));
        entry->files << path;
    }
    return true;
}

} // namespace

QString manifest_place(const QString& path, const ManifestMark& mark)
{
    if (mark.line < 1)
        return path + QStringLiteral(": ");
    return QStringLiteral("%1:%2:%3: ").arg(path).arg(mark.line).arg(mark.column);
}

QString manifest_file(const Manifest& manifest, const QString& name)
{
    if (QDir::isAbsolutePath(name) || manifest.folder == QLatin1String("."))
        return name;
    return manifest.folder + QLatin1Char('/') + name;
}

bool read_manifest(const QString& path, Manifest* manifest, ManifestError* error)
{
    *manifest = Manifest();
    manifest->path = path;
    manifest->folder = QFileInfo(path).path();

    QByteArray bytes;
    QString problem;
    if (read_text_file(path, &bytes, &problem) != TextRead::Read)
        return fail(error, ManifestMark(), problem);

    YAML::Node root;
    try {
        root = YAML::Load(bytes.toStdString());
    } catch (const YAML::Exception& exception) {
        return fail(error, markOf(exception.mark), QString::fromStdString(exception.msg));
    }

    const QString expected = QStringLiteral("expected a mapping with the key assets");
    if (!root.IsMap())
        return fail(error, markOf(root), expected);
    bool listed = false;
    for (const auto& pair : root) {
        const QString key = pair.first.IsScalar() ? textOf(pair.first) : QString();
        if (key != QLatin1String("assets"))
            return fail(error, markOf(pair.first),
                        QStringLiteral("unknown key \"%1\": expected assets").arg(key));
        listed = true;
    }
    if (!listed)
        return fail(error, markOf(root), expected);
    const YAML::Node& constRoot = root;
    const YAML::Node assets = constRoot["assets"];
    if (!assets.IsSequence())
        return fail(error, markOf(assets),
                    QStringLiteral("assets: expected a list of assets, each beginning with -"));

    for (const YAML::Node& node : assets) {
        ManifestEntry entry;
        if (!readEntry(*manifest, node, &entry, error))
            return false;
        manifest->entries.append(entry);
    }
    return true;
}
