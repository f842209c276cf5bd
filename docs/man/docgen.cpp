// bitloom-docgen: writes bitloom-convert's manual page and its bash and zsh completion from
// the option and command tables that its --help is made from, so that a new option or
// command reaches all four at the next build.
//
//   bitloom-docgen man|bash|zsh LIBEXECDIR CMAKEDIR
//
// LIBEXECDIR and CMAKEDIR are where the picture reader and the CMake package are installed,
// for the page's FILES.

#include "helptext.h"
#include "nametables.h"
#include "options.h"
#include "settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Text as roff prints it: backslashes and minus signs escaped, no line begun by a control
// character.
std::string roff(const std::string& text)
{
    // The reserve is only a guess at the growth, an eighth more; a text with more escapes still
    // fits, as the string grows. lineStart begins true because callers mostly put the result at
    // the start of a line. There ".5" becomes "\&.5", while "a.5" is left alone.
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\''))
            out += "\\&";
        // Each character is escaped once, so text must come here raw: a second pass would turn the
        // backslash of "\-" into "\e" and print it.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

std::vector<std::string> splitOn(const std::string& text, char separator)
{
    // There is always at least one part: "a|b" gives "a" and "b", "a|" gives "a" and an empty
    // part, and an empty text gives one empty part.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The choices of an option whose value names them ("ml|variant|..."); empty for another.
std::vector<std::string> choicesOf(const OptionRow& option)
{
    // A flag has a null value, so the null test has to come before strchr.
    if (!option.value || !std::strchr(option.value, '|'))
        return {};
    return splitOn(option.value, '|');
}

// What an option's value is, for completion.
enum class ValueKind
{
    None,   // a flag
    File,   // a file to read or write
    Folder, // a folder
    Choice, // one of choicesOf
    Free,   // anything else: a size, a number, a name
};

// Sorts an option by the placeholder its help shows. The bar is looked for first, so a value with
// a bar is a Choice even if it begins like a file name. The other placeholders are matched
// exactly, except that "MAP." needs only to be the beginning. A new placeholder for a file or
// folder must be added here, or it falls to Free and completes nothing.
ValueKind valueKind(const char* value)
{
    if (!value)
        return ValueKind::None;
    const std::string name(value);
    if (name.find('|') != std::string::npos)
        return ValueKind::Choice;
    if (name == "DIR")
        return ValueKind::Folder;
    if (name == "FILE" || name == "PICTURE" || name == "MANIFEST" || name == "LEVEL" ||
        name.compare(0, 4, "MAP.") == 0)
        return ValueKind::File;
    return ValueKind::Free;
}

// takenBy holds one bit for each command, so one row can serve several commands. The page and both
// completions choose a command's options through this test.
bool takes(const OptionRow& option, const CommandRow& command)
{
    return (option.takenBy & command.bit) != 0;
}

// The keys a manifest's entry of the kind takes, as the manifest reader itself answers them:
// every option it does not call unknown.
std::vector<std::string> manifestKeys(Kind kind)
{
    // These two keys are put in by hand and come first; the search below also keeps an option of
    // the same name from being asked about or listed again.
    std::vector<std::string> keys{"file", "kind"};
    for (std::size_t i = 0; i < option_count; ++i) {
        const OptionRow& option = option_rows[i];
        // An option of two rows (each command its own help) is one key.
        if (std::find(keys.begin(), keys.end(), option.longName) != keys.end())
            continue;
        // Each key is tried on a fresh Request, so what one key sets cannot change the answer to
        // the next.
        Request request;
        const std::string answer =
            apply_key(kind, option.longName, option.value ? "" : "false", &request);
        // Only the refusal of the key itself counts, told by its first 12 characters. A complaint
        // about the value, which an empty one may well cause, still shows that the key is known.
        // Rewording that message in the manifest reader would make every option appear under every
        // kind.
        if (answer.compare(0, 12, "unknown key ") != 0)
            keys.push_back(option.longName);
    }
    return keys;
}

// The exit statuses as --help gives them.
std::string exitStatusText()
{
    // Takes the help from its "Exit status:" heading to the end, heading included, so anything
    // added after that part of the help would reach the page too. Without the heading the result
    // is empty.
    const std::string help = general_help();
    const std::size_t at = help.find("Exit status:");
    return at == std::string::npos ? std::string() : help.substr(at);
}

// The tag of an option in the page. Only the names and the value go through roff; the font changes
// are already roff and would be printed as text if escaped. Short name o, long name out and value
// FILE give "\fB\-o\fR, \fB\-\-out\fR \fIFILE\fR".
std::string optionLead(const OptionRow& option)
{
    std::string lead;
    if (option.shortName != 0)
        lead.append("\\fB\\-").append(1, option.shortName).append("\\fR, ");
    lead.append("\\fB\\-\\-").append(roff(option.longName)).append("\\fR");
    if (option.value)
        lead.append(" \\fI").append(roff(option.value)).append("\\fR");
    return lead;
}

// Builds one command's synopsis in two passes over the table: required options first, bare, then
// the others in brackets. Within a pass the table's order is kept. An option with a short name is
// shown by that alone, to keep the synopsis short.
std::string synopsisOf(const CommandRow& command)
{
    std::string text = ".SY bitloom\\-convert\n.B ";
    text.append(command_name(command)).append("\n");
    for (int required = 1; required >= 0; --required)
        for (std::size_t i = 0; i < option_count; ++i) {
            const OptionRow& option = option_rows[i];
            // A row without an apply function is left out of the synopsis, though manPage still
            // describes it under the command. The bool casts are needed because requiredBy &
            // command.bit gives the bit's own value, which may be 4 and would not equal 1.
            if (!takes(option, command) || !option.apply ||
                bool(option.requiredBy & command.bit) != bool(required))
                continue;
            std::string word = option.shortName != 0 ? std::string("\\-") + option.shortName
                                                     : "\\-\\-" + roff(option.longName);
            if (option.value)
                word.append(" \\fI").append(roff(option.value)).append("\\fR");
            text.append(required ? "" : "[").append("\\fB").append(word).append("\\fR");
            text.append(required ? "\n" : "]\n");
        }
    text.append("\\fI").append(roff(command.argument)).append("\\fR\n.YS\n");
    return text;
}

// Appends the sections in the order they are printed. Fixed text is written as roff already, while
// text from the tables, the help and the arguments goes through roff. Every piece must end its
// line, because a request such as .SH works only at the start of one.
std::string manPage(const std::string& libexecDir, const std::string& cmakeDir)
{
    std::string text;
    // Keeps what follows the first space and drops the last character, the line break: "program
    // 1.2" and a line break give "1.2". Without a space, find gives npos, npos + 1 wraps to 0 and
    // the whole text is kept. At least one character must remain for pop_back.
    std::string version = version_text();
    version = version.substr(version.find(' ') + 1);
    version.pop_back();
    text.append(".\\\" Made by bitloom-docgen from bitloom-convert's option table.\n");
    // The date field of .TH is empty, so the same tables give the same page on any day.
    // Hyphenation and right adjustment are turned off, which keeps option names from being split
    // and lines from being filled out with spaces.
    text.append(".nr HY 0\n.TH BITLOOM\\-CONVERT 1 \"\" \"Bitloom ")
        .append(roff(version))
        .append("\" \"User Commands\"\n.nh\n.ad l\n");
    text.append(".SH NAME\nbitloom\\-convert \\- turn 1\\-bit pictures into C arrays for the "
                "fx\\-9860g calculator\n");

    text.append(".SH SYNOPSIS\n");
    for (const CommandRow& command : command_rows)
        text += synopsisOf(command);
    text.append(".SY bitloom\\-convert\n[\\fB\\-\\-help\\fR] [\\fB\\-\\-version\\fR]\n.YS\n");

    text.append(".SH DESCRIPTION\n"
                "\\fBbitloom\\-convert\\fR writes the C array declarations that the window "
                "\\fBbitloom\\fR(1) puts on the clipboard, from the command line and for build "
                "scripts; with the same picture and settings its text is the window's, byte "
                "for byte. It needs no display. The text goes to standard output, or with "
                "\\fB\\-o\\fR to a file that is replaced only once the whole text is written. "
                "A PICTURE of \\fB\\-\\fR is read from standard input. Several pictures of one "
                "command are converted on every core, each array named after its file.\n"
                ".PP\nErrors go to standard error as "
                "\\fBbitloom\\-convert: \\fIFILE\\fB: \\fImessage\\fR; bad usage is reported "
                "with a line that points to the command's \\fB\\-\\-help\\fR.\n");

    text.append(".SH COMMANDS\n");
    for (const CommandRow& command : command_rows) {
        text.append(".SS ").append(command_name(command)).append("\n");
        text.append(roff(command.description)).append("\n");
        text.append(".TP\n\\fI").append(roff(command.argument)).append("\\fR\n");
        text.append(roff(command.argumentHelp)).append("\n");
        for (std::size_t i = 0; i < option_count; ++i) {
            const OptionRow& option = option_rows[i];
            if (!takes(option, command))
                continue;
            // .TP takes the next line as the tag and what follows as the indented text, so the
            // lead must stay on one line. The help then starts a line, which is what roff assumes
            // of it.
            text.append(".TP\n").append(optionLead(option)).append("\n");
            text.append(roff(option.help));
            // Added before the line break, so that it follows the help's last sentence in the same
            // paragraph.
            if (option.requiredBy & command.bit)
                text.append(" Required.");
            text.append("\n");
        }
    }

    text.append(".SH MANIFEST\n"
                "A manifest is a YAML file that lists the pictures of a game; paths and glob "
                "patterns are taken from its folder:\n.PP\n.RS\n.EX\n"
                "assets:\n"
                "  \\- file: sprites/*.png\n"
                "  \\- file: tiles.png\n"
                "    kind: set\n"
                "    size: 8x8\n"
                "  \\- file: level.png\n"
                "    kind: map\n"
                "    tileset: tiles.png\n"
                "    size: 8x8\n"
                ".EE\n.RE\n.PP\n"
                "An entry takes \\fBfile\\fR, \\fBkind\\fR (image, the default, set or map) and "
                "the long options of its kind's command, applied as on the command line; a "
                "flag takes true or false. The options of the whole run stay on the command "
                "line. The keys of each kind:\n");
    // The keys are joined raw and escaped once as a whole, so the hyphens in their names are not
    // escaped twice.
    for (const NameRow<Kind>& kind : kind_names) {
        text.append(".TP\n\\fB").append(kind.name).append("\\fR\n");
        std::string keys;
        for (const std::string& key : manifestKeys(kind.value))
            keys.append(keys.empty() ? "" : ", ").append(key);
        text.append(roff(keys)).append("\n");
    }

    // No line break is added here: the help's own last one has to end the line before the next
    // heading.
    text.append(".SH EXIT STATUS\n").append(roff(exitStatusText()));

    text.append(".SH ENVIRONMENT\n"
                "\\fBbitloom\\-convert\\fR reads no variable of its own. Its picture reader "
                "(see FILES) is a Qt program that needs no display; Qt's own variables, such "
                "as \\fBQT_PLUGIN_PATH\\fR for the image plug-ins, apply to it.\n");
    // The folders come from the command line and may hold hyphens, so they are escaped:
    // "/opt/my-lib" is written as "/opt/my\-lib".
    text.append(".SH FILES\n.TP\n")
        .append(roff(libexecDir))
        .append("/bitloom/bitloom\\-convert\\-qt\n"
                "The picture reader: every request that the program does not answer itself "
                "(pictures other than the PNG files it reads, and every command but image) is "
                "handed to it, found beside the program's own folder, never in \\fBPATH\\fR.\n"
                ".TP\n")
        .append(roff(cmakeDir))
        .append("/Bitloom\n"
                "The CMake package: \\fBfind_package(Bitloom)\\fR gives the imported program "
                "\\fBBitloom::bitloom\\-convert\\fR and \\fBbitloom_add_assets\\fR(\\fITARGET\\fR "
                "\\fBMANIFEST\\fR \\fIFILE\\fR), which converts a manifest into a header at "
                "build time.\n");

    text.append(".SH EXAMPLES\n.EX\n"
                "bitloom\\-convert image \\-\\-name player player.png\n"
                "bitloom\\-convert set \\-\\-size 8x8 \\-\\-borders none \\-o tiles.h tiles.png\n"
                "bitloom\\-convert map \\-\\-tileset tiles.png \\-\\-size 8x8 \\-\\-borders none "
                "level.png\n"
                "bitloom\\-convert manifest \\-o assets.h \\-\\-depfile assets.d assets.yaml\n"
                "bitloom\\-convert decode \\-o sprite.png sprite.h\n"
                ".EE\n");
    text.append(".SH SEE ALSO\n\\fBbitloom\\fR(1)\n");
    return text;
}

// A bash word list, or a case pattern, of names.
std::string joined(const std::vector<std::string>& names, const char* separator)
{
    // The separator goes before every name but the first, so "a" and "b" with a bar give "a|b" and
    // an empty list gives an empty text.
    std::string text;
    for (const std::string& name : names)
        text.append(text.empty() ? "" : separator).append(name);
    return text;
}

std::vector<std::string> spellingsOf(const OptionRow& option)
{
    // The short spelling comes first when there is one. The words are left unescaped, since they
    // go into shell scripts and not into roff.
    std::vector<std::string> words;
    if (option.shortName != 0)
        words.push_back(std::string("-") + option.shortName);
    words.push_back(std::string("--") + option.longName);
    return words;
}

// The script decides in steps: the first word completes to a command, then the word before the
// cursor may call for an option's value, then a word that begins with a hyphen completes to the
// command's options, and anything else is a file. The value step must come before the option step,
// since a value belongs to the option in front of it.
std::string bashCompletion()
{
    std::vector<std::string> commands;
    for (const CommandRow& command : command_rows)
        commands.push_back(command_name(command));

    // _init_completion and _filedir come from the bash-completion package; the first sets cur,
    // prev, words and cword, which the rest of the script reads.
    std::string text =
        "# bash completion for bitloom-convert, made by bitloom-docgen from its option table.\n"
        "_bitloom_convert()\n"
        "{\n"
        "    local cur prev words cword\n"
        "    _init_completion || return\n"
        "    if ((cword == 1)); then\n"
        "        COMPREPLY=($(compgen -W '" +
        joined(commands, " ") +
        " --help --version' -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    case $prev in\n";
    std::vector<std::string> files, folders, free;
    for (std::size_t i = 0; i < option_count; ++i) {
        const OptionRow& option = option_rows[i];
        const std::vector<std::string> spellings = spellingsOf(option);
        // Each option with choices gets a case arm of its own, as its words differ. The other
        // kinds are gathered here and share one arm each below. The arms know only the option's
        // spelling, not the command, and bash takes the first that matches, so an option of two
        // rows is completed alike for both commands.
        switch (valueKind(option.value)) {
        case ValueKind::Choice:
            text.append("    ")
                .append(joined(spellings, "|"))
                .append(")\n        COMPREPLY=($(compgen -W '")
                .append(joined(choicesOf(option), " "))
                .append("' -- \"$cur\"))\n        return\n        ;;\n");
            break;
        case ValueKind::File:
            files.insert(files.end(), spellings.begin(), spellings.end());
            break;
        case ValueKind::Folder:
            folders.insert(folders.end(), spellings.begin(), spellings.end());
            break;
        // These get an arm that returns with nothing, so that file names are not offered where a
        // size or a number belongs.
        case ValueKind::Free:
            free.insert(free.end(), spellings.begin(), spellings.end());
            break;
        // A flag needs no arm: the word after it is completed as if the flag were not there.
        case ValueKind::None:
            break;
        }
    }
    // None of the three lists may be empty, since bash accepts no case arm without a pattern. A
    // spelling listed twice does no harm.
    text.append("    ").append(joined(files, "|")).append(")\n        _filedir\n        return\n");
    text.append("        ;;\n    ").append(joined(folders, "|"));
    text.append(")\n        _filedir -d\n        return\n        ;;\n");
    text.append("    ").append(joined(free, "|")).append(")\n        return\n        ;;\n");
    text.append("    esac\n    if [[ $cur == -* ]]; then\n        local options\n");
    text.append("        case ${words[1]} in\n");
    // One arm for each command, with every spelling it takes: a row with a short name adds two
    // words, another row one.
    for (const CommandRow& command : command_rows) {
        std::vector<std::string> words;
        for (std::size_t i = 0; i < option_count; ++i)
            if (takes(option_rows[i], command))
                for (const std::string& word : spellingsOf(option_rows[i]))
                    words.push_back(word);
        text.append("        ").append(command_name(command)).append(") options='");
        text.append(joined(words, " ")).append("' ;;\n");
    }
    // An unknown command offers no options. The closing _filedir is reached only by a word without
    // a leading hyphen that is not an option's value.
    text.append("        *) return ;;\n        esac\n"
                "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
                "        return\n    fi\n    _filedir\n}\n"
                "complete -F _bitloom_convert bitloom-convert\n");
    return text;
}

// Text inside a zsh single-quoted _arguments description: no quote, brackets escaped.
std::string zshDescription(const char* help)
{
    std::string text;
    for (const char* c = help; *c; ++c) {
        // A period ends the sentence only before a space or the end of the text, so "Write to a.h.
        // Then stop." gives "Write to a.h". Reading c[1] stays inside the string, as at worst it
        // is the closing zero.
        if (*c == '.' && (c[1] == ' ' || c[1] == 0))
            break; // the first sentence is enough beside the option
        // A single quote cannot be escaped inside single quotes, so the string is closed, a quote
        // is written and the string is opened again: "it's" becomes "it'\''s".
        if (*c == '\'')
            text += "'\\''";
        else if (*c == '[' || *c == ']' || *c == ':' || *c == '\\')
            text.append("\\").append(1, *c);
        else
            text += *c;
    }
    return text;
}

// The end of an _arguments entry, as ":message:action". A choice uses the long name as its
// message, since its value is the list itself: name kind with "a|b" gives ":kind:(a b)". The
// single space as the action of Free tells zsh that a value is needed but that it has none to
// offer. A flag gives an empty text, which makes the option take no value.
std::string zshAction(const OptionRow& option)
{
    switch (valueKind(option.value)) {
    case ValueKind::Choice:
        return std::string(":") + option.longName + ":(" + joined(choicesOf(option), " ") + ")";
    case ValueKind::File:
        return std::string(":") + option.value + ":_files";
    case ValueKind::Folder:
        return ":DIR:_files -/";
    case ValueKind::Free:
        return std::string(":") + option.value + ": ";
    case ValueKind::None:
        break;
    }
    return std::string();
}

std::string zshCompletion()
{
    // The #compdef line has to be the very first, as zsh looks there to learn which program the
    // file completes.
    std::string text = "#compdef bitloom-convert\n"
                       "# zsh completion for bitloom-convert, made by bitloom-docgen from its "
                       "option table.\n\n"
                       "local -a commands\n"
                       "commands=(\n";
    // Each entry is "name:description" in single quotes, the form _describe splits at the first
    // colon.
    for (const CommandRow& command : command_rows) {
        text.append("    '").append(command_name(command)).append(":");
        text.append(zshDescription(command.description)).append("'\n");
    }
    // The second word is the command, or an option of the program itself. After that the command
    // is saved, and words and CURRENT are both moved by one, so that _arguments sees the command
    // in the program's place and counts the arguments from there. Moving one without the other
    // would complete the wrong word.
    text.append(")\n\n"
                "if (( CURRENT == 2 )); then\n"
                "    if [[ $PREFIX == -* ]]; then\n"
                "        _arguments '(- *)'{-h,--help}'[print the help]' "
                "'(- *)'{-v,--version}'[print the version]'\n"
                "    else\n"
                "        _describe -t commands command commands\n"
                "    fi\n"
                "    return\n"
                "fi\n\n"
                "local command=$words[2]\n"
                "shift words\n"
                "(( CURRENT-- ))\n"
                "case $command in\n");
    for (const CommandRow& command : command_rows) {
        text.append("(").append(command_name(command)).append(")\n    _arguments -s -S");
        for (std::size_t i = 0; i < option_count; ++i) {
            const OptionRow& option = option_rows[i];
            if (!takes(option, command))
                continue;
            // The help is escaped before the brackets are put around it, so only the outer pair
            // marks the description.
            const std::string description =
                "[" + zshDescription(option.help) + "]" + zshAction(option);
            text.append(" \\\n        ");
            // With a short name the pieces make one entry for both spellings: o and out with FILE
            // give '(-o --out)'{-o,--out}'[...]:FILE:_files'. The list in parentheses stops zsh
            // from offering one spelling after the other, and the braces expand to two entries.
            // They must stay outside the quotes to do so. Without a short name the entry is plain,
            // '--out[...]:FILE:_files'.
            if (option.shortName != 0)
                text.append("'(-").append(1, option.shortName).append(" --");
            if (option.shortName != 0)
                text.append(option.longName).append(")'{-").append(1, option.shortName);
            if (option.shortName != 0)
                text.append(",--").append(option.longName).append("}'");
            else
                text.append("'--").append(option.longName);
            text.append(description).append("'");
        }
        // Dots in the argument's name mean that it may be repeated: "*" then completes every
        // remaining argument, while "1" completes the first alone.
        const bool many = std::strstr(command.argument, "...") != nullptr;
        text.append(" \\\n        '").append(many ? "*" : "1").append(":");
        text.append(zshDescription(command.argumentHelp)).append(":_files'\n    ;;\n");
    }
    text.append("esac\n");
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    // All three arguments are required for each page, though only the manual uses the folders.
    // Usage mistakes return 64 and a failed write 1, so a build script can tell them apart.
    if (argc != 4) {
        std::fputs("usage: bitloom-docgen man|bash|zsh LIBEXECDIR CMAKEDIR\n", stderr);
        return 64;
    }
    // The whole text is made before anything is written, so an unknown page name leaves standard
    // output empty.
    std::string text;
    if (std::strcmp(argv[1], "man") == 0)
        text = manPage(argv[2], argv[3]);
    else if (std::strcmp(argv[1], "bash") == 0)
        text = bashCompletion();
    else if (std::strcmp(argv[1], "zsh") == 0)
        text = zshCompletion();
    else {
        std::fprintf(stderr, "bitloom-docgen: unknown page \"%s\"\n", argv[1]);
        return 64;
    }
    // fwrite may only fill the buffer, so a full disk can show first at the flush; without it the
    // build could take a cut-off page for a good one.
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
}
