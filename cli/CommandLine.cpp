/*
 * Turns the arguments of bitloom-convert into a request, a text to print or a usage error, and
 * applies the keys of manifest entries to a request. One table of options, keyed by command bits,
 * drives the parsers, the checks for required options, the usage lines, the help and the manifest
 * keys, so a row added there reaches all of them. parse reads the arguments twice, first to find
 * the command and then with that command's options alone, and lets each option's function store
 * its value in the chosen request. After parse, its result tells which member to read: the
 * request, the printed text or the problem.
 */
#include "CommandLine.h"

#include "names.h"
#include "outcomes.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

namespace {

// The commands, as bits of an option's takenBy and requiredBy.
enum Command : unsigned
{
    // Each command is one bit, so that an option can name several commands in a mask.
    ImageCommand = 1,
    SetCommand = 2,
    MapCommand = 4,
    // Leaves ManifestCommand out: an option that the manifest command also takes has to add that
    // bit itself.
    AnyCommand = ImageCommand | SetCommand | MapCommand,
    ManifestCommand = 8,
};

using Request = CommandLine::Request;

// One option: how it is spelt, which commands take it and how it sets the request.
struct OptionSpec
{
    // The order matters: usage lines spell the first name, while parse and the manifest keys look
    // an option up by its last one, so the long name has to come last.
    const char* names;   // "name", or a short and a long name: "o,output"
    // Null also changes how the option is applied: parse then passes an empty string, and a
    // manifest entry has to say true or false.
    const char* value;   // the value's name in the help ("WxH"); null for a flag
    const char* help;    // what it does, for --help
    unsigned takenBy;    // the commands that accept it
    // A bit set here has to be in takenBy too, because options the command does not take are
    // skipped before this mask is looked at.
    unsigned requiredBy; // the commands that refuse to run without it
    // Stores the value (empty for a flag) in the request; returns what is wrong with it,
    // or an empty string.
    QString (*apply)(const QString& value, Request* request);
};

// "WxH" with two integers.
bool parseSize(const QString& text, int* width, int* height)
{
    // Anchored, so that 8x8x8 does not pass as 8x8. The minus sign is let through on purpose of
    // the later range check: -1x8 has the right form and is refused for its size, not its
    // spelling.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("(-?\\d+)[xX](-?\\d+)")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    // The pattern does not limit the number of digits: 99999999999x8 matches, but its width does
    // not fit an int, so toInt clears widthOk and the size is refused.
    bool widthOk = false;
    bool heightOk = false;
    *width = match.captured(1).toInt(&widthOk, 10);
    *height = match.captured(2).toInt(&heightOk, 10);
    return widthOk && heightOk;
}

// What is wrong with name as the array's name, or an empty string.
QString nameProblem(const QString& name);

// Every option of every command, in the order of the help. Adding an option is adding a
// row here (and, for a new setting, a field of Converter::Settings or of Request).
const OptionSpec optionTable[] = {
    {"h,help", nullptr, "Print this help.", AnyCommand | ManifestCommand, 0, nullptr},
    {"v,version", nullptr, "Print the version.", AnyCommand | ManifestCommand, 0, nullptr},
    {"tileset", "PICTURE", "The tileset picture the cells are matched against.", MapCommand,
     MapCommand,
     [](const QString& value, Request* request) {
         // The value is stored before it is judged, as in the other rows, so a request is usable
         // only when the function returned an empty string.
         request->tileset = value;
         return value.isEmpty() ? QStringLiteral("--tileset needs a PICTURE") : QString();
     }},
    {"size", "WxH", "Element width and height in pixels, e.g. 8x8.", SetCommand | MapCommand,
     SetCommand | MapCommand,
     [](const QString& value, Request* request) {
         Converter::Settings& settings = request->settings;
         // Two separate refusals: 8 by itself has the wrong form and gets the WxH message, while
         // 0x8 parses and fails the range check below.
         if (!parseSize(value, &settings.width, &settings.height))
             return QStringLiteral("--size \"%1\": expected WxH, e.g. 8x8").arg(value);
         if (settings.width < 1 || settings.height < 1)
             return QStringLiteral("--size \"%1\": %2").arg(value, element_size_message());
         return QString();
     }},
    {"borders", "none|separation|full",
     "Lines of the tileset picture: none, separation (between elements) or full (also "
     "around them, the default).",
     SetCommand | MapCommand, 0,
     [](const QString& value, Request* request) {
         // Bound to the setting itself, so each known word stores directly and an unknown one
         // leaves the previous value in place. The comparison is case-sensitive.
         BorderKind& borders = request->settings.borders;
         if (value == QLatin1String("none"))
             borders = NoBorders;
         else if (value == QLatin1String("separation"))
             borders = Separation;
         else if (value == QLatin1String("full"))
             borders = FullBorders;
         else
             return QStringLiteral("--borders \"%1\": expected none, separation or full")
                 .arg(value);
         return QString();
     }},
    {"variant", nullptr,
     "Write the variant record: the bits of all rows as one stream, rows not padded to whole "
     "bytes.",
     ImageCommand | SetCommand, 0,
     [](const QString&, Request* request) {
         request->settings.variant = true;
         return QString();
     }},
    {"no-spaces", nullptr, "No blank after the commas.", ImageCommand, 0,
     [](const QString&, Request* request) {
         request->settings.spaces = false;
         return QString();
     }},
    {"wrap", nullptr, "Wrap at 80 characters.", ImageCommand, 0,
     [](const QString&, Request* request) {
         request->settings.wrap = true;
         return QString();
     }},
    {"name", "NAME",
     "Name of the array (default: the command's name; for several pictures or with "
     "--output-dir, the file's name, player-run.png giving player_run).",
     AnyCommand, 0,
     [](const QString& value, Request* request) {
         request->settings.name = value;
         return nameProblem(value);
     }},
    {"o,output", "FILE",
     "Write to FILE (- for standard output). A regular file is replaced only once the whole "
     "text is written; a device or FIFO is written in place.",
     AnyCommand | ManifestCommand, 0,
     [](const QString& value, Request* request) {
         // A lone dash passes as a value here; parse looks at it again when a depfile is asked
         // for.
         request->output = value;
         return value.isEmpty() ? QStringLiteral("-o needs a FILE") : QString();
     }},
    {"output-dir", "DIR",
     "Write one header per picture, DIR/NAME.h, each with its own include guard, instead of "
     "one for all.",
     AnyCommand | ManifestCommand, 0,
     [](const QString& value, Request* request) {
         request->outputDir = value;
         return value.isEmpty() ? QStringLiteral("--output-dir needs a DIR") : QString();
     }},
    {"constants", nullptr,
     "Write each array's sizes before it as #define constants: NAME_WIDTH and NAME_HEIGHT "
     "(an image's size, a set's element size, a map's size in cells) and a set's NAME_COUNT. "
     "Always so for a manifest.",
     AnyCommand, 0,
     [](const QString&, Request* request) {
         request->constants = true;
         return QString();
     }},
    {"accept-unmatched", nullptr,
     "Accept map cells that match no tile: they hold 255 and are listed on standard error, "
     "and the exit status is 0.",
     MapCommand | ManifestCommand, 0,
     [](const QString&, Request* request) {
         request->acceptUnmatched = true;
         return QString();
     }},
    {"depfile", "FILE",
     "Write a Make and Ninja depfile that names every file read (pictures, tilesets, the "
     "manifest) as a dependency of the outputs.",
     AnyCommand | ManifestCommand, 0,
     [](const QString& value, Request* request) {
         request->depfile = value;
         return value.isEmpty() ? QStringLiteral("--depfile needs a FILE") : QString();
     }},
    {"j,jobs", "N",
     "Convert on N threads (default: one a core); the output is the same whatever N.",
     AnyCommand | ManifestCommand, 0,
     [](const QString& value, Request* request) {
         bool ok = false;
         // toInt wants the whole text to be a number, so 4x fails through ok and 0 through the
         // lower bound. No upper bound is set here.
         request->jobs = value.toInt(&ok, 10);
         if (!ok || request->jobs < 1)
             return QStringLiteral("--jobs \"%1\": expected a number from 1").arg(value);
         return QString();
     }},
    {"sync", nullptr,
     "Have every file written on disk before exiting (fsync), not only handed to the system.",
     AnyCommand | ManifestCommand, 0,
     [](const QString&, Request* request) {
         request->sync = true;
         return QString();
     }},
};

// One command: the word typed for it, its bit in the option masks, and the kind that parse puts in
// the settings.
struct CommandSpec
{
    const char* name;
    Command bit;
    // The manifest row holds ImageKind as well, so a kind alone does not identify a row; commandOf
    // has to pass over the manifest.
    Converter::Kind kind;
    const char* description;
};

// The order of the rows is the order of the usage lines in the general help.
const CommandSpec commandTable[] = {
    {"image", ImageCommand, Converter::ImageKind,
     "Converts one picture into one byte array, one bit a pixel."},
    {"set", SetCommand, Converter::SetKind,
     "Cuts a tileset picture into elements and converts it into one array row per element."},
    {"map", MapCommand, Converter::MapKind,
     "Cuts a map picture into cells of the element size and converts it into one array of "
     "element indices, 255 for a cell that matches no element of the tileset."},
    {"manifest", ManifestCommand, Converter::ImageKind,
     "Converts every picture that a manifest lists, each with its kind and options, on all "
     "cores, into one header for all (-o) or one header per picture (--output-dir), with "
     "the sizes as constants."},
};

// Options of the whole run, which a manifest's entries do not take.
const char* const runOptions[] = {"help",    "version", "output",    "output-dir",
                                  "depfile", "jobs",    "constants", "sync"};

// What a command takes after its options.
QString argumentOf(const CommandSpec& command)
{
    return command.bit == ManifestCommand ? QStringLiteral("MANIFEST")
                                          : QStringLiteral("PICTURE...");
}

const char exitStatusHelp[] =
    "Exit status: 0 on success; 1 when a conversion fails or a manifest is wrong\n"
    "(nothing is written); 2 for a map with cells that match no tile (written all the\n"
    "same; 0 with --accept-unmatched); 64 for bad usage.\n";

const char manifestHelp[] =
    "\n"
    "  # assets.yaml: paths and patterns are taken from the manifest's folder\n"
    "  assets:\n"
    "    - file: sprites/*.png      # kind: image is the default\n"
    "    - file: tiles.png\n"
    "      kind: set\n"
    "      size: 8x8\n"
    "    - file: level.png\n"
    "      kind: map\n"
    "      tileset: tiles.png\n"
    "      size: 8x8\n"
    "      accept-unmatched: true\n"
    "\n"
    "The keys of an entry are file, kind and the long options of its kind's command\n"
    "(a flag takes true or false). Names come from the file names unless name says.\n";

// With a short and a long name the first is the short one and the last the long one; with a single
// name, first and last are the same.
QStringList namesOf(const OptionSpec& option)
{
    return QString::fromLatin1(option.names).split(QLatin1Char(','));
}

// "--size" or "-o": how the usage lines spell an option.
QString spelling(const OptionSpec& option)
{
    const QString name = namesOf(option).first();
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Words laid out in lines of at most 79 characters, the first after first, the others
// after indent spaces.
QString wrapWords(const QStringList& words, const QString& first, int indent)
{
    // The text in first counts towards the width but gets no blank after it, so callers end it
    // with their own spacing.
    QString text = first;
    int column = first.size();
    bool lineStart = true;
    for (const QString& word : words) {
        // The 1 is the blank before the word: at column 70 a word of 8 letters ends at 79 and
        // stays, one of 9 moves to the next line. A word at a line's start is never moved, so an
        // overlong word does not leave an empty line before it.
        if (!lineStart && column + 1 + word.size() > 79) {
            text += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            text += QLatin1Char(' ');
            ++column;
        }
        text += word;
        column += word.size();
        lineStart = false;
    }
    return text + QLatin1Char('\n');
}

// The usage line of a command: its required options, then the others in brackets.
QString usageLine(const CommandSpec& command, const QString& first, int indent)
{
    QStringList words;
    // Two passes over the table, required options first, each pass keeping the table's order.
    for (int required = 1; required >= 0; --required) {
        for (const OptionSpec& option : optionTable) {
            // Options without an apply function, help and version, stay out of the usage line.
            // Both sides are compared as bool because the masked value may be 2 or 4, not just 1.
            if (!(option.takenBy & command.bit) || !option.apply ||
                bool(option.requiredBy & command.bit) != bool(required))
                continue;
            // The option and its value become one word with a blank inside, so wrapping cannot
            // part --size from WxH.
            QString word = spelling(option);
            if (option.value)
                word += QLatin1Char(' ') + QLatin1String(option.value);
            words << (required ? word : QLatin1Char('[') + word + QLatin1Char(']'));
        }
    }
    words << argumentOf(command);
    return wrapWords(words, first, indent);
}

QString generalHelp()
{
    QString text;
    bool first = true;
    for (const CommandSpec& command : commandTable) {
        // The negative field width pads the command to five characters on the right, so image, set
        // and map line up; manifest is longer and is kept whole. The lead's length then serves as
        // the indent of continued lines.
        const QString lead = QStringLiteral("%1 bitloom-convert %2 ")
                                 .arg(QLatin1String(first ? "Usage:" : "      "))
                                 .arg(QLatin1String(command.name), -5);
        text += usageLine(command, lead, lead.size());
        first = false;
    }
    text += QStringLiteral(
        "\n"
        "Writes the C array declaration that Bitloom puts on the clipboard for a picture,\n"
        "to standard output or to FILE. PICTURE - reads standard input. Several pictures\n"
        "are named after their files (player-run.png gives player_run).\n"
        "\n"
        "  image     one picture, one byte array\n"
        "  set       a tileset cut into elements, one array row per element\n"
        "  map       a map picture cut into cells, one element index per cell\n"
        "  manifest  every picture a manifest file lists, each with its kind and options\n"
        "\n"
        "Run \"bitloom-convert COMMAND --help\" for the options of a command.\n");
    return text + QLatin1String(exitStatusHelp);
}

QString commandHelp(const CommandSpec& command)
{
    const QString lead =
        QStringLiteral("Usage: bitloom-convert %1 ").arg(QLatin1String(command.name));
    QString text = usageLine(command, lead, lead.size());
    text +=
        wrapWords(QString::fromLatin1(command.description).split(QLatin1Char(' ')), QString(), 0);
    if (command.bit == ManifestCommand)
        text += QLatin1String(manifestHelp);
    text += QStringLiteral("\nOptions:\n");

    // The rows are gathered before they are laid out, because the help texts can be aligned only
    // once the widest left column is known.
    QStringList columns;
    QStringList helps;
    int width = 0;
    for (const OptionSpec& option : optionTable) {
        if (!(option.takenBy & command.bit))
            continue;
        QStringList spelt;
        for (const QString& name : namesOf(option))
            spelt << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString column = QStringLiteral("  ") + spelt.join(QStringLiteral(", "));
        if (option.value)
            column += QStringLiteral(" <%1>").arg(QLatin1String(option.value));
        width = qMax(width, column.size());
        columns << column;
        helps << QString::fromLatin1(option.help);
    }
    const QString picture = QStringLiteral("  ") + argumentOf(command);
    // The argument's name takes part in the width, so that the Arguments section lines up with the
    // Options section. The 2 is the gap between the columns.
    width = qMax(width, picture.size()) + 2;
    // Captures width by value, so it has to be created after the width is final.
    const auto row = [width](const QString& column, const QString& help) {
        QString first = column;
        if (first.size() < width)
            first += QString(width - first.size(), QLatin1Char(' '));
        return wrapWords(help.split(QLatin1Char(' ')), first, width);
    };
    for (int i = 0; i < columns.size(); ++i)
        text += row(columns[i], helps[i]);
    text += QStringLiteral("\nArguments:\n");
    text += row(picture, command.bit == ManifestCommand
                             ? QStringLiteral("The manifest: a YAML file that lists the "
                                              "pictures, from its own folder.")
                             : QStringLiteral("The picture files, or - for standard input."));
    return text + QLatin1Char('\n') + QLatin1String(exitStatusHelp);
}

QString versionText()
{
    // Both values come from QCoreApplication and so have to be set before parse builds this text.
    return QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                         QCoreApplication::applicationVersion());
}

// Declares the options of the commands in mask to the parser.
void describe(QCommandLineParser& parser, unsigned mask)
{
    // In this mode -j4 is read as -j with the value 4, not as an option named j4.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    for (const OptionSpec& option : optionTable) {
        if (!(option.takenBy & mask))
            continue;
        QCommandLineOption declared(namesOf(option), QString::fromLatin1(option.help));
        // Naming a value is what makes the parser take the next argument as the option's value;
        // without it the option is a flag and that argument would count as positional.
        if (option.value)
            declared.setValueName(QLatin1String(option.value));
        parser.addOption(declared);
    }
}

QString nameProblem(const QString& name)
{
    const QString problem = c_name_problem(name);
    // Both strings go into a single arg call; with two calls in a row, a %2 inside the name would
    // be replaced by the message.
    return problem.isEmpty() ? problem : QStringLiteral("--name \"%1\": %2").arg(name, problem);
}

// Finds the command that converts one kind of picture. applyKey and missingKey use the result
// without a test, so each kind passed to them needs a row besides the manifest's.
const CommandSpec* commandOf(Converter::Kind kind)
{
    for (const CommandSpec& command : commandTable)
        if (command.kind == kind && command.bit != ManifestCommand)
            return &command;
    return nullptr;
}

// Tells whether an option may be a key of a manifest entry: the command takes it, it sets
// something, and its long name is not among the options of the whole run. For a set this leaves
// size, borders, variant and name.
bool isManifestKey(const OptionSpec& option, unsigned command)
{
    if (!(option.takenBy & command) || !option.apply)
        return false;
    const QString name = namesOf(option).last();
    for (const char* run : runOptions)
        if (name == QLatin1String(run))
            return false;
    return true;
}

} // namespace

CommandLine::Result CommandLine::parse(const QStringList& arguments)
{
    // Everything from an earlier call is reset, so a second parse does not see old text or
    // settings.
    command.clear();
    problem.clear();
    printed.clear();
    chosen = Request();

    // First find the command, knowing every option so that their values are skipped.
    QCommandLineParser first;
    // AnyCommand reaches every row of the table, since each has at least one of its bits. In
    // "--size 8x8 map level.png" the parser thus takes 8x8 as a value and finds map as the first
    // positional argument.
    describe(first, AnyCommand);
    // The result is ignored here: if a command is found, the second parser reports any error
    // against that command's own options; otherwise errorText is looked at below.
    first.parse(arguments);
    const QString name = first.positionalArguments().value(0);
    if (name.isEmpty()) {
        if (first.isSet(QStringLiteral("version"))) {
            printed = versionText();
            return PrintText;
        }
        if (first.isSet(QStringLiteral("help"))) {
            printed = generalHelp();
            return PrintText;
        }
        if (!first.errorText().isEmpty())
            return refuse(first.errorText());
        return refuse(QStringLiteral("missing command: image, set, map or manifest"));
    }
    const CommandSpec* spec = nullptr;
    for (const CommandSpec& candidate : commandTable)
        if (name == QLatin1String(candidate.name))
            spec = &candidate;
    if (!spec)
        return refuse(
            QStringLiteral("unknown command \"%1\": image, set, map or manifest").arg(name));
    // Set only once the command is known, because hint uses it to name the help to read; an
    // unknown command gets the general hint.
    command = name;
    chosen.settings.kind = spec->kind;

    QCommandLineParser parser;
    // Knows this command's options alone, so one that belongs to another command, such as --size
    // after image, is refused as unknown.
    describe(parser, spec->bit);
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    // Help and version are answered before the arguments and required options are checked, so "map
    // --help" works without a picture or a tileset.
    if (parser.isSet(QStringLiteral("help"))) {
        printed = commandHelp(*spec);
        return PrintText;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        printed = versionText();
        return PrintText;
    }

    // The first positional argument is the command itself, hence the 2 below, the subtraction in
    // the message and mid(1).
    const QStringList positional = parser.positionalArguments();
    const bool manifest = spec->bit == ManifestCommand;
    if (positional.size() < 2)
        return refuse(manifest ? QStringLiteral("missing MANIFEST")
                               : QStringLiteral("missing PICTURE"));
    if (manifest && positional.size() > 2)
        return refuse(QStringLiteral("one MANIFEST expected, %1 given").arg(positional.size() - 1));
    chosen.pictures = positional.mid(1);
    chosen.picture = chosen.pictures.first();
    // The path was stored as a picture above; it moves to the manifest field so that no picture is
    // left in the request.
    if (manifest) {
        chosen.manifest = chosen.picture;
        chosen.picture.clear();
        chosen.pictures.clear();
    }

    // Options are applied in the table's order, not the order typed, so with several mistakes the
    // one reported is the first in the table.
    for (const OptionSpec& option : optionTable) {
        if (!(option.takenBy & spec->bit) || !option.apply)
            continue;
        const QString optionName = namesOf(option).last();
        if (!parser.isSet(optionName)) {
            if (option.requiredBy & spec->bit)
                return refuse(QStringLiteral("%1 needs %2 %3")
                                  .arg(command, spelling(option), QLatin1String(option.value)));
            continue;
        }
        // When an option is repeated, value gives the last one: --size 8x8 --size 16x16 applies
        // 16x16.
        const QString wrong =
            option.apply(option.value ? parser.value(optionName) : QString(), &chosen);
        if (!wrong.isEmpty())
            return refuse(wrong);
    }

    // These checks concern combinations, so they wait until all options are applied. One name for
    // several pictures would give several arrays the same name.
    if (chosen.pictures.size() > 1 && !chosen.settings.name.isEmpty())
        return refuse(QStringLiteral("--name names one picture; several are named after "
                                     "their files"));
    if (!chosen.outputDir.isEmpty() && !chosen.output.isEmpty())
        return refuse(QStringLiteral("-o and --output-dir: one or the other"));
    // A depfile names the outputs as targets, and standard output has no file name to put there;
    // leaving out -o counts the same as giving a dash.
    if (!chosen.depfile.isEmpty() && chosen.outputDir.isEmpty() &&
        (chosen.output.isEmpty() || chosen.output == QLatin1String("-")))
        return refuse(QStringLiteral("--depfile needs -o FILE or --output-dir DIR"));
    return Convert;
}

QString CommandLine::hint() const
{
    if (command.isEmpty())
        return QStringLiteral("Try \"bitloom-convert --help\".");
    return QStringLiteral("Try \"bitloom-convert %1 --help\".").arg(command);
}

// Runs the check behind --name, so names from elsewhere obey the same rule as one typed on the
// command line.
bool CommandLine::isArrayName(const QString& name)
{
    return nameProblem(name).isEmpty();
}

// Applies one key of a manifest entry through the function of the matching option, so that a
// manifest and the command line accept the same values. Returns what is wrong, or an empty string.
QString CommandLine::applyKey(Converter::Kind kind, const QString& key, const QString& value,
                              Request* request)
{
    const CommandSpec* spec = commandOf(kind);
    // Filled while searching: an unknown key has passed every row by the end of the loop, so the
    // message can list all the keys the kind accepts.
    QStringList keys;
    for (const OptionSpec& option : optionTable) {
        if (!isManifestKey(option, spec->bit))
            continue;
        const QString name = namesOf(option).last();
        keys << name;
        if (name != key)
            continue;
        // Stays empty for a flag set to false, which leaves the request as it is; it does not
        // switch off a flag that is already set.
        QString wrong;
        if (option.value) {
            wrong = option.apply(value, request);
        } else if (value == QLatin1String("true")) {
            wrong = option.apply(QString(), request);
        } else if (value != QLatin1String("false")) {
            return QStringLiteral("%1 \"%2\": expected true or false").arg(key, value);
        }
        // The option's message spells it as on the command line.
        const QString spelt = QStringLiteral("--") + key;
        // Drops the two dashes, so that a bad size reads as size "8" and not --size "8", the way
        // the key is written in the manifest.
        if (wrong.startsWith(spelt))
            wrong.remove(0, 2);
        return wrong;
    }
    // file and kind have no row in the table and are therefore written out. For a map the list
    // goes on with tileset, size, borders, name, accept-unmatched.
    return QStringLiteral("unknown key \"%1\" for %2 %3: expected file, kind, %4")
        .arg(key, QLatin1String(spec->bit == ImageCommand ? "an" : "a"), QLatin1String(spec->name),
             keys.join(QStringLiteral(", ")));
}

// Returns the first required key that is not in given, in the table's order, or an empty string. A
// map with neither key is told about tileset first, then size; an image requires none.
QString CommandLine::missingKey(Converter::Kind kind, const QStringList& given)
{
    const CommandSpec* spec = commandOf(kind);
    for (const OptionSpec& option : optionTable) {
        const QString name = namesOf(option).last();
        if (isManifestKey(option, spec->bit) && (option.requiredBy & spec->bit) &&
            !given.contains(name))
            return name;
    }
    return QString();
}

// Stores the message and returns BadUsage, so that parse can refuse and leave in one statement.
CommandLine::Result CommandLine::refuse(const QString& text)
{
    problem = text;
    return BadUsage;
}
