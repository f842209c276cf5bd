#include "CommandLine.h"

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
    ImageCommand = 1,
    SetCommand = 2,
    MapCommand = 4,
    AnyCommand = ImageCommand | SetCommand | MapCommand,
};

using Request = CommandLine::Request;

// One option: how it is spelt, which commands take it and how it sets the request.
struct OptionSpec
{
    const char* names;   // "name", or a short and a long name: "o,output"
    const char* value;   // the value's name in the help ("WxH"); null for a flag
    const char* help;    // what it does, for --help
    unsigned takenBy;    // the commands that accept it
    unsigned requiredBy; // the commands that refuse to run without it
    // Stores the value (empty for a flag) in the request; returns what is wrong with it,
    // or an empty string.
    QString (*apply)(const QString& value, Request* request);
};

// "WxH" with two integers.
bool parseSize(const QString& text, int* width, int* height)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("(-?\\d+)[xX](-?\\d+)")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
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
    {"h,help", nullptr, "Print this help.", AnyCommand, 0, nullptr},
    {"v,version", nullptr, "Print the version.", AnyCommand, 0, nullptr},
    {"tileset", "PICTURE", "The tileset picture the cells are matched against.", MapCommand,
     MapCommand,
     [](const QString& value, Request* request) {
         request->tileset = value;
         return value.isEmpty() ? QStringLiteral("--tileset needs a PICTURE") : QString();
     }},
    {"size", "WxH", "Element width and height in pixels, e.g. 8x8.", SetCommand | MapCommand,
     SetCommand | MapCommand,
     [](const QString& value, Request* request) {
         Converter::Settings& settings = request->settings;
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
    {"name", "NAME", "Name of the array (default: the command's name).", AnyCommand, 0,
     [](const QString& value, Request* request) {
         request->settings.name = value;
         return nameProblem(value);
     }},
    {"o,output", "FILE",
     "Write to FILE (- for standard output). A regular file is replaced only once the whole "
     "text is written; a device or FIFO is written in place.",
     AnyCommand, 0,
     [](const QString& value, Request* request) {
         request->output = value;
         return value.isEmpty() ? QStringLiteral("-o needs a FILE") : QString();
     }},
};

struct CommandSpec
{
    const char* name;
    Command bit;
    Converter::Kind kind;
    const char* description;
};

const CommandSpec commandTable[] = {
    {"image", ImageCommand, Converter::ImageKind,
     "Converts one picture into one byte array, one bit a pixel."},
    {"set", SetCommand, Converter::SetKind,
     "Cuts a tileset picture into elements and converts it into one array row per element."},
    {"map", MapCommand, Converter::MapKind,
     "Cuts a map picture into cells of the element size and converts it into one array of "
     "element indices, 255 for a cell that matches no element of the tileset."},
};

const char exitStatusHelp[] =
    "Exit status: 0 on success; 1 when a conversion fails (nothing is written);\n"
    "2 for a map with cells that match no tile (written all the same); 64 for bad usage.\n";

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
    QString text = first;
    int column = first.size();
    bool lineStart = true;
    for (const QString& word : words) {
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
    for (int required = 1; required >= 0; --required) {
        for (const OptionSpec& option : optionTable) {
            if (!(option.takenBy & command.bit) || !option.apply ||
                bool(option.requiredBy & command.bit) != bool(required))
                continue;
            QString word = spelling(option);
            if (option.value)
                word += QLatin1Char(' ') + QLatin1String(option.value);
            words << (required ? word : QLatin1Char('[') + word + QLatin1Char(']'));
        }
    }
    words << QStringLiteral("PICTURE");
    return wrapWords(words, first, indent);
}

QString generalHelp()
{
    QString text;
    bool first = true;
    for (const CommandSpec& command : commandTable) {
        const QString lead = QStringLiteral("%1 bitloom-convert %2 ")
                                 .arg(QLatin1String(first ? "Usage:" : "      "))
                                 .arg(QLatin1String(command.name), -5);
        text += usageLine(command, lead, lead.size());
        first = false;
    }
    text += QStringLiteral(
        "\n"
        "Writes the C array declaration that Bitloom puts on the clipboard for a picture,\n"
        "to standard output or to FILE. PICTURE - reads standard input.\n"
        "\n"
        "  image  one picture, one byte array\n"
        "  set    a tileset cut into elements, one array row per element\n"
        "  map    a map picture cut into cells, one element index per cell\n"
        "\n"
        "Run \"bitloom-convert COMMAND --help\" for the options of a command.\n");
    return text + QLatin1String(exitStatusHelp);
}

QString commandHelp(const CommandSpec& command)
{
    const QString lead =
        QStringLiteral("Usage: bitloom-convert %1 ").arg(QLatin1String(command.name));
    QString text = usageLine(command, lead, lead.size());
    text += QLatin1String(command.description) + QStringLiteral("\n\nOptions:\n");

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
    const QString picture = QStringLiteral("  PICTURE");
    width = qMax(width, picture.size()) + 2;
    const auto row = [width](const QString& column, const QString& help) {
        QString first = column;
        if (first.size() < width)
            first += QString(width - first.size(), QLatin1Char(' '));
        return wrapWords(help.split(QLatin1Char(' ')), first, width);
    };
    for (int i = 0; i < columns.size(); ++i)
        text += row(columns[i], helps[i]);
    text += QStringLiteral("\nArguments:\n");
    text += row(picture, QStringLiteral("The picture file, or - for standard input."));
    return text + QLatin1Char('\n') + QLatin1String(exitStatusHelp);
}

QString versionText()
{
    return QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                         QCoreApplication::applicationVersion());
}

// Declares the options of the commands in mask to the parser.
void describe(QCommandLineParser& parser, unsigned mask)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    for (const OptionSpec& option : optionTable) {
        if (!(option.takenBy & mask))
            continue;
        QCommandLineOption declared(namesOf(option), QString::fromLatin1(option.help));
        if (option.value)
            declared.setValueName(QLatin1String(option.value));
        parser.addOption(declared);
    }
}

bool isKeyword(const QString& name)
{
    // The keywords of C up to C23, where bool, true, false and a few more joined them,
    // and asm, a keyword of GNU C's default modes.
    static const QSet<QString> keywords = {
        QStringLiteral("alignas"),
        QStringLiteral("asm"),
        QStringLiteral("alignof"),
        QStringLiteral("auto"),
        QStringLiteral("bool"),
        QStringLiteral("break"),
        QStringLiteral("case"),
        QStringLiteral("char"),
        QStringLiteral("const"),
        QStringLiteral("constexpr"),
        QStringLiteral("continue"),
        QStringLiteral("default"),
        QStringLiteral("do"),
        QStringLiteral("double"),
        QStringLiteral("else"),
        QStringLiteral("enum"),
        QStringLiteral("extern"),
        QStringLiteral("false"),
        QStringLiteral("float"),
        QStringLiteral("for"),
        QStringLiteral("goto"),
        QStringLiteral("if"),
        QStringLiteral("inline"),
        QStringLiteral("int"),
        QStringLiteral("long"),
        QStringLiteral("nullptr"),
        QStringLiteral("register"),
        QStringLiteral("restrict"),
        QStringLiteral("return"),
        QStringLiteral("short"),
        QStringLiteral("signed"),
        QStringLiteral("sizeof"),
        QStringLiteral("static"),
        QStringLiteral("static_assert"),
        QStringLiteral("struct"),
        QStringLiteral("switch"),
        QStringLiteral("thread_local"),
        QStringLiteral("true"),
        QStringLiteral("typedef"),
        QStringLiteral("typeof"),
        QStringLiteral("typeof_unqual"),
        QStringLiteral("union"),
        QStringLiteral("unsigned"),
        QStringLiteral("void"),
        QStringLiteral("volatile"),
        QStringLiteral("while"),
        QStringLiteral("_Alignas"),
        QStringLiteral("_Alignof"),
        QStringLiteral("_Atomic"),
        QStringLiteral("_BitInt"),
        QStringLiteral("_Bool"),
        QStringLiteral("_Complex"),
        QStringLiteral("_Decimal128"),
        QStringLiteral("_Decimal32"),
        QStringLiteral("_Decimal64"),
        QStringLiteral("_Generic"),
        QStringLiteral("_Imaginary"),
        QStringLiteral("_Noreturn"),
        QStringLiteral("_Static_assert"),
        QStringLiteral("_Thread_local"),
    };
    return keywords.contains(name);
}

QString nameProblem(const QString& name)
{
    static const QRegularExpression identifier(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    if (!identifier.match(name).hasMatch() || isKeyword(name))
        return QStringLiteral("--name \"%1\": not a C identifier, or a C keyword").arg(name);
    // Names that begin with two underscores or one and a capital belong to the compiler and
    // its library, and an array called main clashes with the program's entry point.
    static const QRegularExpression reserved(QStringLiteral("^(__|_[A-Z])"));
    if (name == QLatin1String("main") || reserved.match(name).hasMatch())
        return QStringLiteral("--name \"%1\": reserved in C (main, and names beginning with __ "
                              "or _ and a capital)")
            .arg(name);
    return QString();
}

} // namespace

CommandLine::Result CommandLine::parse(const QStringList& arguments)
{
    command.clear();
    problem.clear();
    printed.clear();
    chosen = Request();

    // First find the command, knowing every option so that their values are skipped.
    QCommandLineParser first;
    describe(first, AnyCommand);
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
        return refuse(QStringLiteral("missing command: image, set or map"));
    }
    const CommandSpec* spec = nullptr;
    for (const CommandSpec& candidate : commandTable)
        if (name == QLatin1String(candidate.name))
            spec = &candidate;
    if (!spec)
        return refuse(QStringLiteral("unknown command \"%1\": image, set or map").arg(name));
    command = name;
    chosen.settings.kind = spec->kind;

    QCommandLineParser parser;
    describe(parser, spec->bit);
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        printed = commandHelp(*spec);
        return PrintText;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        printed = versionText();
        return PrintText;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.size() < 2)
        return refuse(QStringLiteral("missing PICTURE"));
    if (positional.size() > 2)
        return refuse(QStringLiteral("one PICTURE expected, %1 given").arg(positional.size() - 1));
    chosen.picture = positional.at(1);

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
        const QString wrong =
            option.apply(option.value ? parser.value(optionName) : QString(), &chosen);
        if (!wrong.isEmpty())
            return refuse(wrong);
    }
    return Convert;
}

QString CommandLine::hint() const
{
    if (command.isEmpty())
        return QStringLiteral("Try \"bitloom-convert --help\".");
    return QStringLiteral("Try \"bitloom-convert %1 --help\".").arg(command);
}

bool CommandLine::isArrayName(const QString& name)
{
    return nameProblem(name).isEmpty();
}

CommandLine::Result CommandLine::refuse(const QString& text)
{
    problem = text;
    return BadUsage;
}
