/*
 * Builds one dependency rule, targets before the colon and inputs after it, in a spelling Make and
 * Ninja read alike. depfile_text passes each path through appendEscaped, which escapes it or
 * refuses it with a reason. One refused path discards the whole text, so the caller gets an empty
 * string and, if asked for, the problem.
 */
#include "depfile.h"

#include <cstring>
#include <set>

namespace {

// Appends path as Make and Ninja both read it back; false with the reason when they cannot.
bool appendEscaped(std::string* text, const std::string& native, bool target, std::string* why)
{
    // Ninja reads these as the end of a path, whatever comes before them.
    static const char ends[] = "\"&'*;<>?^`|";
    const auto refuse = [why](const std::string& reason) {
        *why = reason;
        return false;
    };
    if (native.empty())
        return refuse("an empty path");
    // Make reads a leading ~ as a home folder.
    if (native[0] == '~')
        *text += "./";
    for (std::size_t i = 0; i < native.size(); ++i) {
        const char c = native[i];
        // As an unsigned value, a UTF-8 byte from 0x80 up is not mistaken for a control character
        // where char is signed.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return refuse("a control character (code " + std::to_string(int(byte)) +
                          ") cannot be named in a depfile");
        if (c != '\0' && std::strchr(ends, c) != nullptr)
            return refuse(std::string("'") + c + "' cannot be named in a depfile that Ninja reads");
        // Other backslashes are kept as they are: C:\pics\a.png becomes C\:\pics\a.png, only its
        // colon escaped.
        if (c == '\\') {
            const char next = i + 1 < native.size() ? native[i + 1] : '\0';
            if (next == '\0' || next == ' ' || next == '#' || next == ':')
                return refuse("a backslash before a blank, '#', ':' or at the end is read "
                              "otherwise by Make and by Ninja");
        }
        // Ninja reads "\:" before a blank as a backslash and a colon.
        if (c == ':' && i + 1 == native.size())
            return refuse("a ':' at the end is read otherwise by Make and by Ninja");
        if (target && c == '%')
            return refuse("'%' in a target makes a pattern rule for Make");
        if (c == ' ' || c == '#' || c == ':')
            *text += '\\';
        else if (c == '$')
            *text += '$';
        *text += c;
    }
    return true;
}

} // namespace

std::string depfile_text(const std::vector<std::string>& targets,
                         const std::vector<std::string>& inputs, std::string* problem)
{
    std::string text;
    std::string why;
    const auto refused = [&](const std::string& path) {
        if (problem != nullptr)
            *problem = path + ": " + why;
        return std::string();
    };
    for (const std::string& target : targets) {
        if (!text.empty())
            text += ' ';
        if (!appendEscaped(&text, target, true, &why))
            return refused(target);
    }
    text += ':';
    // Inputs are compared by exact spelling, so "a.png" and "./a.png" are both listed.
    std::set<std::string> listed;
    for (const std::string& input : inputs) {
        if (!listed.insert(input).second)
            continue;
        // The backslash and line feed continue the rule, putting each input on its own line.
        text += " \\\n  ";
        if (!appendEscaped(&text, input, false, &why))
            return refused(input);
    }
    return text + '\n';
}
