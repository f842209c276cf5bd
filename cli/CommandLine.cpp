#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <cstdlib>

namespace {

const char generalHelp[] =
    "Usage: bitloom-convert image [--variant] [--no-spaces] [--wrap] [--name NAME] [-o FILE] "
    "PICTURE\n"
    "       bitloom-convert set   --size WxH [--borders none|separation|full] [--variant]\n"
    "                             [--name NAME] [-o FILE] PICTURE\n"
    "       bitloom-convert map   --tileset PICTURE --size WxH [--borders "
    "none|separation|full]\n"
    "                             [--name NAME] [-o FILE] PICTURE\n"
    "\n"
    "Writes the C array declaration that Bitloom puts on the clipboard for a picture,\n"
    "to standard output or to FILE.\n"
    "\n"
    "  image  one picture, one byte array\n"
    "  set    a tileset cut into elements, one array row per element\n"
    "  map    a map picture cut into cells, one element index per cell\n"
    "\n"
    "Run \"bitloom-convert COMMAND --help\" for the options of a command.\n"
    "Exit status: 0 on success, 1 on an error, 2 for a map with cells that match no tile.\n";

// Every option of every command; each command accepts only its own (see accepts()).
struct Options
{
    QCommandLineOption variant{QStringLiteral("variant"),
                               QStringLiteral("Write the variant record: the bits of all rows as "
                                              "one stream, rows not padded to whole bytes.")};
    QCommandLineOption noSpaces{QStringLiteral("no-spaces"),
                                QStringLiteral("No blank after the commas.")};
    QCommandLineOption wrap{QStringLiteral("wrap"), QStringLiteral("Wrap at 80 characters.")};
    QCommandLineOption name{QStringLiteral("name"),
                            QStringLiteral("Name of the array (default: the command's name)."),
                            QStringLiteral("NAME")};
    QCommandLineOption output{
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Write to FILE, replacing it only once the whole text is written."),
        QStringLiteral("FILE")};
    QCommandLineOption size{QStringLiteral("size"),
                            QStringLiteral("Element width and height in pixels, e.g. 8x8."),
                            QStringLiteral("WxH")};
    QCommandLineOption borders{
        QStringLiteral("borders"),
        QStringLiteral("Lines of the tileset picture: none, separation (between elements) or "
                       "full (also around them, the default)."),
        QStringLiteral("none|separation|full"), QStringLiteral("full")};
    QCommandLineOption tileset{QStringLiteral("tileset"),
                               QStringLiteral("The tileset picture the cells are matched against."),
                               QStringLiteral("PICTURE")};
};

// Declares the options of one command ("" for all of them) and its positional arguments.
void describe(QCommandLineParser& parser, const Options& options, const QString& command)
{
    parser.addHelpOption();
    parser.addVersionOption();
    const bool any = command.isEmpty();
    const bool image = command == QLatin1String("image");
    const bool set = command == QLatin1String("set");
    const bool map = command == QLatin1String("map");
    if (any || map)
        parser.addOption(options.tileset);
    if (any || set || map) {
        parser.addOption(options.size);
        parser.addOption(options.borders);
    }
    if (any || image || set)
        parser.addOption(options.variant);
    if (any || image) {
        parser.addOption(options.noSpaces);
        parser.addOption(options.wrap);
    }
    parser.addOption(options.name);
    parser.addOption(options.output);

    if (image)
        parser.setApplicationDescription(
            QStringLiteral("Converts one picture into one byte array, one bit a pixel."));
    else if (set)
        parser.setApplicationDescription(QStringLiteral(
            "Cuts a tileset picture into elements and converts it into one array row per "
            "element."));
    else if (map)
        parser.setApplicationDescription(
            QStringLiteral("Cuts a map picture into cells of the element size and converts it "
                           "into one array of element indices, 255 for a cell that matches no "
                           "element of the tileset."));
    if (any)
        parser.addPositionalArgument(QStringLiteral("command"),
                                     QStringLiteral("image, set or map."));
    else
        parser.addPositionalArgument(command, QStringLiteral("The command."));
    parser.addPositionalArgument(QStringLiteral("PICTURE"), QStringLiteral("The picture file."));
}

// "WxH" with two integers; values below 1 are left to the conversion to refuse.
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

bool parseBorders(const QString& text, BorderKind* borders)
{
    if (text == QLatin1String("none"))
        *borders = NoBorders;
    else if (text == QLatin1String("separation"))
        *borders = Separation;
    else if (text == QLatin1String("full"))
        *borders = FullBorders;
    else
        return false;
    return true;
}

} // namespace

bool CommandLine::parse(const QStringList& arguments)
{
    const Options options;

    // First find the command, knowing every option so that their values are skipped.
    QCommandLineParser first;
    describe(first, options, QString());
    first.parse(arguments);
    command = first.positionalArguments().value(0);
    if (command.isEmpty()) {
        if (first.isSet(QStringLiteral("version")))
            first.showVersion();
        if (first.isSet(QStringLiteral("help"))) {
            std::fputs(generalHelp, stdout);
            std::exit(0);
        }
        if (!first.errorText().isEmpty())
            return refuse(first.errorText());
        return refuse(QStringLiteral("missing command: image, set or map"));
    }
    if (command == QLatin1String("image"))
        chosen.kind = Converter::ImageKind;
    else if (command == QLatin1String("set"))
        chosen.kind = Converter::SetKind;
    else if (command == QLatin1String("map"))
        chosen.kind = Converter::MapKind;
    else {
        const QString unknown = command;
        command.clear();
        return refuse(QStringLiteral("unknown command \"%1\": image, set or map").arg(unknown));
    }

    QCommandLineParser parser;
    describe(parser, options, command);
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    const QStringList positional = parser.positionalArguments();
    if (positional.size() < 2)
        return refuse(QStringLiteral("missing PICTURE"));
    if (positional.size() > 2)
        return refuse(QStringLiteral("one PICTURE expected, %1 given").arg(positional.size() - 1));
    picturePath = positional.at(1);

    if (parser.isSet(options.name)) {
        chosen.name = parser.value(options.name);
        if (!isArrayName(chosen.name))
            return refuse(QStringLiteral("--name \"%1\": not a C identifier, or a C keyword")
                              .arg(chosen.name));
    }
    outputPath = parser.value(options.output);
    if (parser.isSet(options.output) && outputPath.isEmpty())
        return refuse(QStringLiteral("-o needs a FILE"));

    if (chosen.kind == Converter::ImageKind) {
        chosen.variant = parser.isSet(options.variant);
        chosen.spaces = !parser.isSet(options.noSpaces);
        chosen.wrap = parser.isSet(options.wrap);
        return true;
    }

    if (chosen.kind == Converter::SetKind)
        chosen.variant = parser.isSet(options.variant);
    if (!parser.isSet(options.size))
        return refuse(QStringLiteral("%1 needs --size WxH").arg(command));
    const QString size = parser.value(options.size);
    if (!parseSize(size, &chosen.width, &chosen.height))
        return refuse(QStringLiteral("--size \"%1\": expected WxH, e.g. 8x8").arg(size));
    const QString borders = parser.value(options.borders);
    if (!parseBorders(borders, &chosen.borders))
        return refuse(
            QStringLiteral("--borders \"%1\": expected none, separation or full").arg(borders));
    if (chosen.kind == Converter::MapKind) {
        tilesetPath = parser.value(options.tileset);
        if (tilesetPath.isEmpty())
            return refuse(QStringLiteral("map needs --tileset PICTURE"));
    }
    return true;
}

QString CommandLine::hint() const
{
    if (command.isEmpty())
        return QStringLiteral("Try \"bitloom-convert --help\".");
    return QStringLiteral("Try \"bitloom-convert %1 --help\".").arg(command);
}

bool CommandLine::isArrayName(const QString& name)
{
    // The keywords of C up to C23, where bool, true, false and a few more joined them.
    static const QSet<QString> keywords = {
        QStringLiteral("alignas"),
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
    static const QRegularExpression identifier(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    return identifier.match(name).hasMatch() && !keywords.contains(name);
}

bool CommandLine::refuse(const QString& text)
{
    problem = text;
    return false;
}
