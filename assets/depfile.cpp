/*
 * Joins the targets, a colon and the inputs into one rule, passing each path through the same
 * escaping.
 */
#include "depfile.h"

#include <QFile>
#include <QSet>

namespace {

QByteArray escaped(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    QByteArray text;
    text.reserve(native.size());
    for (const char c : native) {
        if (c == ' ' || c == '#')
            text += '\\';
        else if (c == '$')
            text += '$';
        text += c;
    }
    return text;
}

} // namespace

QByteArray depfile_text(const QStringList& targets, const QStringList& inputs)
{
    QByteArray text;
    for (const QString& target : targets) {
        if (!text.isEmpty())
            text += ' ';
        text += escaped(target);
    }
    text += ':';
    QSet<QString> listed;
    for (const QString& input : inputs) {
        // Compares paths as spelled, so a.png and ./a.png are both listed; the first mention sets
        // the order.
        if (listed.contains(input))
            continue;
        listed.insert(input);
        // The backslash before the newline continues the rule.
        text += " \\\n  " + escaped(input);
    }
    return text + '\n';
}
