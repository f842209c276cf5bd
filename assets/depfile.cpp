#include "depfile.h"

#include <QFile>
#include <QSet>

#include <cstring>

namespace {

// Appends path as Make and Ninja both read it back; false with the reason when they cannot.
bool appendEscaped(QByteArray* text, const QString& path, bool target, QString* why)
{
    const QByteArray native = QFile::encodeName(path);
    // Ninja reads these as the end of a path, whatever comes before them.
    static const char ends[] = "\"&'*;<>?^`|";
    const auto refuse = [why](const QString& reason) {
        *why = reason;
        return false;
    };
    if (native.isEmpty())
        return refuse(QStringLiteral("an empty path"));
    // Make reads a leading ~ as a home folder.
    if (native.startsWith('~'))
        *text += "./";
    for (int i = 0; i < native.size(); ++i) {
        const char c = native[i];
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return refuse(QStringLiteral("a control character (code %1) cannot be named in a "
                                         "depfile")
                              .arg(int(byte)));
        if (c != '\0' && std::strchr(ends, c) != nullptr)
            return refuse(QStringLiteral("'%1' cannot be named in a depfile that Ninja reads")
                              .arg(QLatin1Char(c)));
        if (c == '\\') {
            const char next = i + 1 < native.size() ? native[i + 1] : '\0';
            if (next == '\0' || next == ' ' || next == '#' || next == ':')
                return refuse(QStringLiteral("a backslash before a blank, '#', ':' or at the "
                                             "end is read otherwise by Make and by Ninja"));
        }
        // Ninja reads "\:" before a blank as a backslash and a colon.
        if (c == ':' && i + 1 == native.size())
            return refuse(QStringLiteral("a ':' at the end is read otherwise by Make and by "
                                         "Ninja"));
        if (target && c == '%')
            return refuse(QStringLiteral("'%' in a target makes a pattern rule for Make"));
        if (c == ' ' || c == '#' || c == ':')
            *text += '\\';
        else if (c == '$')
            *text += '$';
        *text += c;
    }
    return true;
}

} // namespace

QByteArray depfile_text(const QStringList& targets, const QStringList& inputs, QString* problem)
{
    QByteArray text;
    QString why;
    const auto refused = [&](const QString& path) {
        if (problem != nullptr)
            *problem = QStringLiteral("%1: %2").arg(path, why);
        return QByteArray();
    };
    for (const QString& target : targets) {
        if (!text.isEmpty())
            text += ' ';
        if (!appendEscaped(&text, target, true, &why))
            return refused(target);
    }
    text += ':';
    QSet<QString> listed;
    for (const QString& input : inputs) {
        if (listed.contains(input))
            continue;
        listed.insert(input);
        text += " \\\n  ";
        if (!appendEscaped(&text, input, false, &why))
            return refused(input);
    }
    return text + '\n';
}
