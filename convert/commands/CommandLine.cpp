/*
 * Turns the arguments of bitloom-convert into a request, a text to print or a usage error, and
 * applies the keys of a manifest entry to a request. One table of options drives it: a row says
 * which commands take and need the option, and carries the function that checks its value and
 * stores it. The parser's declarations, the usage lines, the help and the manifest keys all come
 * from those rows by testing a command's bit. parse() reads the arguments twice, first to find the
 * command and then with that command's options alone, applies the rows and last checks the
 * combinations that no single row can see. The long names it gathers on the way later decide
 * whether a picture can go the PNG road.
 */
#include "CommandLine.h"

#include "layouts.h"
#include "outcomes.h"
#include "qtnames.h"
#include "qtoutput.h"
#include "qttext.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <iterator>

namespace {

// The commands, as bits of an option's takenBy and requiredBy.
enum Command : unsigned
{
    // A command has one bit of its own, so that an unsigned holds a set of commands and & tells
    // whether a command is in it. A new command needs the next free power of two, 256, and a place
    // in EveryCommand, or the first pass of parse() would not know the options that only it takes.
    ImageCommand = 1,
    SetCommand = 2,
    MapCommand = 4,
    // In spite of the name, only the three commands that a manifest's kind can stand for. They are
    // also the ones that may be given several pictures.
    AnyCommand = ImageCommand | SetCommand | MapCommand,
    ManifestCommand = 8,
    TilesCommand = 16,
    TiledCommand = 32,
    LevelCommands = TilesCommand | TiledCommand,
    DecodeCommand = 64,
    PreviewCommand = 128,
    PictureCommands = ImageCommand | SetCommand, // the one-bit rules and layouts
    // The mask for the first pass of parse(), which has to know the options of all commands before
    // it knows which one is meant.
    EveryCommand = AnyCommand | ManifestCommand | LevelCommands | DecodeCommand | PreviewCommand,
};

using Request = CommandLine::Request;

// One option: how it is spelt, which commands take it and how it sets the request.
struct OptionSpec
{
    // The long name comes last: namesOf() splits at the comma, and last() is what the parser, the
    // manifest keys and Request's list of given options are matched with.
    const char* names;   // "name", or a short and a long name: "o,output"
    // Null also means that apply gets an empty string, and that a manifest accepts only true or
    // false for the key.
    const char* value;   // the value's name in the help ("WxH"); null for a flag
    const char* help;    // what it does, for --help
    unsigned takenBy;    // the commands that accept it
    // Read only after takenBy has let the row through, so a bit that is set here but not in
    // takenBy has no effect.
    unsigned requiredBy; // the commands that refuse to run without it
    // Stores the value (empty for a flag) in the request; returns what is wrong with it,
    // or an empty string.
    QString (*apply)(const QString& value, Request* request);
};

// "WxH" with two integers.
bool parseSize(const QString& text, int* width, int* height)
{
    // Built once and then reused. The pattern is anchored, so 8x8x8 does not match. The minus sign
    // is let through on purpose of the range check: -8x8 is a size of the right form, and the
    // caller refuses it with a message about the size.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("(-?\\d+)[xX](-?\\d+)")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    // The pattern allows any number of digits, so toInt() has the last word: 99999999999x8 matches
    // but does not fit an int, and is refused.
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
    {"h,help", nullptr, "Print this help.", EveryCommand, 0, nullptr},
    {"v,version", nullptr, "Print the version.", EveryCommand, 0, nullptr},
    {"tileset", "PICTURE", "The tileset picture the cells are matched against.", MapCommand,
     MapCommand,
     [](const QString& value, Request* request) {
         request->tileset = value;
         // An empty value counts as given, so the check for required options in parse() lets
         // --tileset "" pass; it is caught here.
         return value.isEmpty() ? QStringLiteral("--tileset needs a PICTURE") : QString();
     }},
    {"size", "WxH",
     "Element width and height in pixels, e.g. 8x8 (for decode, the picture's, when the text "
     "has no size constants).",
     SetCommand | MapCommand | TilesCommand | DecodeCommand, SetCommand | MapCommand | TilesCommand,
     [](const QString& value, Request* request) {
         Converter::Settings& settings = request->settings;
         // The numbers go straight into the settings, even those that are refused a few lines
         // down. A request is therefore of use only when its options came back without a message.
         if (!parseSize(value, &settings.width, &settings.height))
             return QStringLiteral("--size \"%1\": expected WxH, e.g. 8x8").arg(value);
         // 0x8 and -8x8 have the right form and get this far; they are refused with the message
         // about sizes instead of the one about WxH.
         if (settings.width < 1 || settings.height < 1)
             return QStringLiteral("--size \"%1\": %2").arg(value, element_size_message());
         return QString();
     }},
    {"borders", "none|separation|full",
     "Lines of the tileset picture: none, separation (between elements) or full (also "
     "around them, the default).",
     SetCommand | MapCommand | TilesCommand, 0,
     [](const QString& value, Request* request) {
         BorderKind& borders = request->settings.borders;
         // The values are compared exactly, capitals included: Full is refused.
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
         // settings.layout is left as it is, so that conflictOf() can still see a --layout that
         // contradicts the flag.
         request->settings.variant = true;
         request->layoutGiven = true;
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
     "--output-dir, the file's name, player-run.png giving player_run; level for tiles and "
     "tiled). For decode: the picture to read, of a text that holds several.",
     AnyCommand | LevelCommands | DecodeCommand, 0,
     [](const QString& value, Request* request) {
         // Stored first and judged after, by the same test as isArrayName(). The test holds for
         // decode as well, where the name picks an array of the text instead of naming a new one.
         request->settings.name = value;
         return nameProblem(value);
     }},
    {"mask", nullptr,
     "Also write NAME_mask, in the same layout, right after the picture's array: 1 where the "
     "background shows through (alpha below 128), 0 where the picture is opaque, for AND "
     "drawing (MonochromeLib's ML_bmp_and_cl), with every padding bit 1 so that whole bytes "
     "ANDed keep the background beside the sprite. Transparent pixels are then 0 in the "
     "picture itself, even with --invert, so that OR drawing leaves the background alone; "
     "preview shows them clear.",
     PictureCommands | PreviewCommand, 0,
     [](const QString&, Request* request) {
         request->settings.mask = true;
         return QString();
     }},
    {"mask-polarity", "and|opaque",
     "and (the default): 1 where the background shows; opaque: 1 where the picture is "
     "opaque.",
     PictureCommands | DecodeCommand, 0,
     [](const QString& value, Request* request) {
         // For image and set, opaque needs --mask, which conflictOf() checks. decode has no --mask
         // and takes this option by itself.
         MaskPolarity& polarity = request->settings.polarity;
         if (value == QLatin1String("and"))
             polarity = MaskPolarity::And;
         else if (value == QLatin1String("opaque"))
             polarity = MaskPolarity::Opaque;
         else
             return QStringLiteral("--mask-polarity \"%1\": expected and or opaque").arg(value);
         return QString();
     }},
    {"gray", nullptr,
     "Four shades as two planes, NAME_light and NAME_dark in place of NAME: black (red + "
     "green + blue up to 191) sets both, dark gray (to 383) only the dark one, light gray (to "
     "575) only the light one, white neither.",
     PictureCommands, 0,
     [](const QString&, Request* request) {
         request->settings.gray = true;
         return QString();
     }},
    {"threshold", "S",
     "A pixel is dark when red + green + blue is at most S, from 0 to 765 (default 383).",
     PictureCommands | PreviewCommand, 0,
     [](const QString& value, Request* request) {
         bool ok = false;
         request->settings.threshold = value.toInt(&ok, 10);
         // 765 is 3 x 255, the sum of a white pixel: at 765 every pixel is dark, at 0 only pure
         // black. ok has to be tested besides the range, because toInt() returns 0 for a text that
         // is no number, and 0 is in the range.
         if (!ok || request->settings.threshold < 0 || request->settings.threshold > 765)
             return QStringLiteral("--threshold \"%1\": expected a number from 0 to 765")
                 .arg(value);
         return QString();
     }},
    {"invert", nullptr, "Swap dark and light: 1 for a light pixel.",
     PictureCommands | DecodeCommand | PreviewCommand, 0,
     [](const QString&, Request* request) {
         request->settings.invert = true;
         return QString();
     }},
    {"dither", "floyd-steinberg|atkinson|bayer4|bayer8",
     "Dither photos and gradients: error diffusion (Floyd-Steinberg, Atkinson) or ordered "
     "(Bayer 4 x 4, 8 x 8), on the same threshold. A set is dithered as one picture.",
     PictureCommands | PreviewCommand, 0,
     [](const QString& value, Request* request) {
         Dither& dither = request->settings.dither;
         if (value == QLatin1String("floyd-steinberg"))
             dither = Dither::FloydSteinberg;
         else if (value == QLatin1String("atkinson"))
             dither = Dither::Atkinson;
         else if (value == QLatin1String("bayer4"))
             dither = Dither::Bayer4;
         else if (value == QLatin1String("bayer8"))
             dither = Dither::Bayer8;
         else
             return QStringLiteral("--dither \"%1\": expected floyd-steinberg, atkinson, bayer4 "
                                   "or bayer8")
                 .arg(value);
         return QString();
     }},
    {"layout", "ml|variant|ml16|xbm|pages",
     "The bytes: ml (the default: rows of bytes, leftmost pixel in bit 7), variant (as "
     "--variant), ml16 (rows of unsigned short words, leftmost pixel in bit 15, for "
     "MonochromeLib's ML_bmp_16_*, which draw 16 x 16 only), xbm (rows of bytes, leftmost "
     "pixel in bit 0) or pages (a byte a column of 8 rows, top row in bit 0, "
     "as OLED controllers store them).",
     PictureCommands | DecodeCommand, 0,
     [](const QString& value, Request* request) {
         // A known name is written straight into the settings; the result is false for an unknown
         // one.
         if (!layout_from_name(value, &request->settings.layout))
             return QStringLiteral("--layout \"%1\": expected ml, variant, ml16, xbm or pages")
                 .arg(value);
         // Set by --variant too. It records that a layout was asked for, which the value alone
         // cannot tell when it is ml, the default.
         request->layoutGiven = true;
         return QString();
     }},
    {"hex", nullptr, "Write the values in hexadecimal: 0x3c (0x3c00 for ml16 words).",
     PictureCommands, 0,
     [](const QString&, Request* request) {
         request->settings.hex = true;
         return QString();
     }},
    {"frames", nullptr,
     "Every frame of an animated GIF, as NAME[frames][bytes], with NAME_FRAMES among the "
     "constants (at most 1024 frames).",
     ImageCommand, 0,
     [](const QString&, Request* request) {
         request->settings.frames = true;
         return QString();
     }},
    {"scale", "N", "With -o, write the preview as a PNG at N times the size (1 to 64).",
     PreviewCommand, 0,
     [](const QString& value, Request* request) {
         bool ok = false;
         // parse() takes a scale above 0 as the sign that the option was given, and then demands
         // -o; so 0 must stay refused here.
         request->scale = value.toInt(&ok, 10);
         if (!ok || request->scale < 1 || request->scale > 64)
             return QStringLiteral("--scale \"%1\": expected a number from 1 to 64").arg(value);
         return QString();
     }},
    {"o,output", "FILE",
     "Write to FILE (- for standard output). A regular file is replaced only once the whole "
     "text is written; a device or FIFO is written in place.",
     AnyCommand | ManifestCommand | LevelCommands | DecodeCommand | PreviewCommand, 0,
     [](const QString& value, Request* request) {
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
     "(an image's size, a set's element size, a map's size in cells), a set's NAME_COUNT, the "
     "NAME_FRAMES of --frames and the NAME_PAGES of --layout pages. "
     "Always so for a manifest.",
     AnyCommand | LevelCommands, 0,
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
    {"flips", nullptr,
     "Match cells also against the elements mirrored left-right, top-bottom or both (and, "
     "for square elements, transposed), and write NAME_flips after the map, one byte a cell: "
     "bit 0 mirrored left-right, bit 1 top-bottom, bit 2 transposed (first).",
     MapCommand | TilesCommand, 0,
     [](const QString&, Request* request) {
         request->settings.flips = true;
         return QString();
     }},
    {"index-bytes", "1|2",
     "Bytes of an index: 1 (unsigned char, the default; indices wrap beyond 256 elements, "
     "with a warning) or 2 (unsigned short, up to 65,535 elements).",
     MapCommand | LevelCommands, 0,
     [](const QString& value, Request* request) {
         bool ok = false;
         // Kept apart until it has been checked: a refused value leaves the settings as they were.
         const int bytes = value.toInt(&ok, 10);
         if (!ok || (bytes != 1 && bytes != 2))
             return QStringLiteral("--index-bytes \"%1\": expected 1 or 2").arg(value);
         request->settings.indexBytes = bytes;
         return QString();
     }},
    {"empty", "N",
     "Value of a cell that matches no element (default 255; 65535 with --index-bytes 2).",
     MapCommand | LevelCommands, 0,
     [](const QString& value, Request* request) {
         bool ok = false;
         const int empty = value.toInt(&ok, 10);
         // The limit is that of two bytes whatever the size of an index, since a row cannot count
         // on --index-bytes having been applied before it. The two settings can only be judged
         // together at the end, where parse() calls Converter::indexProblem().
         if (!ok || empty < 0 || empty > 65535)
             return QStringLiteral("--empty \"%1\": expected a number from 0 to 65535").arg(value);
         request->settings.empty = empty;
         return QString();
     }},
    {"tiled", "MAP.tmx",
     "Also write the level as a Tiled map, and its tileset beside it as TILESET.tsx naming "
     "the tileset picture (ids index + 1, 0 for no element, flips in Tiled's flip bits).",
     MapCommand | TilesCommand, 0,
     [](const QString& value, Request* request) {
         request->tiled = value;
         return value.isEmpty() ? QStringLiteral("--tiled needs a MAP.tmx") : QString();
     }},
    {"tileset-out", "PICTURE",
     "Write the tileset picture made from the level's distinct cells there (PNG), under the "
     "border layout.",
     TilesCommand, TilesCommand,
     [](const QString& value, Request* request) {
         request->tilesetOut = value;
         return value.isEmpty() ? QStringLiteral("--tileset-out needs a PICTURE") : QString();
     }},
    {"tile-property", "NAME",
     "Also write NAME_PROPERTY, one byte per element: the tile property's value (a number "
     "from 0 to 255, true or false; 0 where unset).",
     TiledCommand, 0,
     [](const QString& value, Request* request) {
         request->tileProperty = value;
         return value.isEmpty() ? QStringLiteral("--tile-property needs a NAME") : QString();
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
         // No upper limit is set; a number too large for an int makes toInt() fail and is refused
         // as a word would be.
         request->jobs = value.toInt(&ok, 10);
         if (!ok || request->jobs < 1)
             return QStringLiteral("--jobs \"%1\": expected a number from 1").arg(value);
         return QString();
     }},
    {"sync", nullptr,
     "Have every file written on disk before exiting (fsync), not only handed to the system.",
     AnyCommand | ManifestCommand | LevelCommands | DecodeCommand | PreviewCommand, 0,
     [](const QString&, Request* request) {
         request->sync = true;
         return QString();
     }},
};

// One command: how it is typed, its bit in the option table and the kind that parse() puts into
// the settings. The kind alone does not tell the command: tiles and tiled share MapKind with map,
// and manifest, decode and preview share ImageKind with image.
struct CommandSpec
{
    const char* name;
    // One single bit, never a mask: argumentOf() and parse() compare it with ==.
    Command bit;
    Converter::Kind kind;
    const char* description;
};

// The order is that of the usage lines in the general help and of the names in messages. Image,
// set and map each have a kind of their own, which commandOf() needs to get back from a kind to
// its row.
const CommandSpec commandTable[] = {
    {"image", ImageCommand, Converter::ImageKind,
     "Converts one picture into one byte array, one bit a pixel."},
    {"set", SetCommand, Converter::SetKind,
     "Cuts a tileset picture into elements and converts it into one array row per element."},
    {"map", MapCommand, Converter::MapKind,
     "Cuts a map picture into cells of the element size and converts it into one array of "
     "element indices, 255 for a cell that matches no element of the tileset."},
    {"tiles", TilesCommand, Converter::MapKind,
     "Cuts a level picture into cells, keeps each distinct cell once (up to flips with "
     "--flips) in order of first appearance, writes them as a tileset picture, and writes "
     "the set NAME_tiles and the map NAME of the level against it."},
    {"tiled", TiledCommand, Converter::MapKind,
     "Reads a map saved by Tiled (TMX or JSON) and writes its tileset as the set NAME_tiles "
     "and one index array NAME_LAYER per tile layer (Tiled id - firstgid), with "
     "NAME_LAYER_flips where a cell is flipped."},
    {"manifest", ManifestCommand, Converter::ImageKind,
     "Converts every picture that a manifest lists, each with its kind and options, on all "
     "cores, into one header for all (-o) or one header per picture (--output-dir), with "
     "the sizes as constants."},
    {"decode", DecodeCommand, Converter::ImageKind,
     "Reads a declaration (or a plain brace list, with --size) in any layout and writes the "
     "picture as PNG, the mask and gray planes composed back; the frames or elements of a "
     "two-dimensional array one under the other."},
    {"preview", PreviewCommand, Converter::ImageKind,
     "Shows the one-bit picture in the terminal, two pixel rows a line in half blocks, cut "
     "to the calculator's 128 x 64; with -o, writes it as a PNG."},
};

// Options of the whole run, which a manifest's entries do not take.
const char* const runOptions[] = {"help",    "version", "output",    "output-dir",
                                  "depfile", "jobs",    "constants", "sync"};

// The options of a picture that the PNG road takes: the array's name and the form of the
// text. Every other option, and so every option added later, leaves the picture to the
// general road.
const char* const pngRoadOptions[] = {"name", "variant", "no-spaces", "wrap"};

// The options of the whole run with which the image command is answered on the PNG road
// alone; any other run option (constants, depfile, output-dir) goes the general road.
const char* const pngRunOptions[] = {"output", "jobs", "sync"};

// The lists hold long names, so name must be one too: "output" is found, "o" is not.
bool listed(const QString& name, const char* const* first, const char* const* last)
{
    return std::any_of(first, last, [&name](const char* listed) { return name == listed; });
}

// Options that isManifestKey() keeps out of a manifest's entries, and that pngRoadTakes() passes
// over and leaves to pngRoadRuns().
bool isRunOption(const QString& name)
{
    return listed(name, std::begin(runOptions), std::end(runOptions));
}

// What a command takes after its options.
QString argumentOf(const CommandSpec& command)
{
    if (command.bit == ManifestCommand)
        return QStringLiteral("MANIFEST");
    if (command.bit == TiledCommand)
        return QStringLiteral("MAP");
    if (command.bit == TilesCommand)
        return QStringLiteral("LEVEL");
    if (command.bit == DecodeCommand)
        return QStringLiteral("FILE");
    if (command.bit == PreviewCommand)
        return QStringLiteral("PICTURE");
    // What is left is image, set and map. The three dots tell the reader that several pictures may
    // follow; parse() strips them for its own messages.
    return QStringLiteral("PICTURE...");
}

// Closes the general help as well as the help of each command.
const char exitStatusHelp[] =
    "Exit status: 0 on success; 1 when a conversion fails or a manifest is wrong\n"
    "(nothing is written); 2 for a map with cells that match no tile (written all the\n"
    "same; 0 with --accept-unmatched); 64 for bad usage.\n";

// Added to the help as it stands and not through wrapWords(), since the line breaks and indents
// are part of the YAML example. Its lines therefore have to be kept short by hand.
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

// "o,output" gives o and output, so first() is the short name and last() the long one; "size"
// gives one name that is both. The result is a new list at each call.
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
    // first is taken over unchanged, so whatever blank has to stand before the first word must
    // already be at its end.
    QString text = first;
    // Only what follows the last line break of first is on the current line; commandHelp() passes
    // a break when an option is too wide for its column. Without a break lastIndexOf() returns -1,
    // and the whole length counts.
    int column = first.size() - (first.lastIndexOf(QLatin1Char('\n')) + 1);
    bool lineStart = true;
    for (const QString& word : words) {
        // The 1 is the blank before the word. From column 70 a word of 8 characters reaches 79 and
        // stays, one of 9 moves to the next line. At the start of a line there is no break, so a
        // word longer than the line is written whole and no empty line arises.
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
    // Two rounds over the table, with required at 1 and then at 0, bring the required options to
    // the front and keep the table's order within each group.
    for (int required = 1; required >= 0; --required) {
        for (const OptionSpec& option : optionTable) {
            // Rows without an apply function, help and version, stay out of the usage line. Both
            // sides are turned into bool because the masked bit is a number such as 4, which would
            // not equal 1.
            if (!(option.takenBy & command.bit) || !option.apply ||
                bool(option.requiredBy & command.bit) != bool(required))
                continue;
            // The option, its value and the brackets make up one word for wrapWords(), so a line
            // never breaks between --size and WxH.
            QString word = spelling(option);
            if (option.value)
                word += QLatin1Char(' ') + QLatin1String(option.value);
            words << (required ? word : QLatin1Char('[') + word + QLatin1Char(']'));
        }
    }
    words << argumentOf(command);
    return wrapWords(words, first, indent);
}

// "image, set, ... or manifest": the commands, for messages.
QString commandNames()
{
    QStringList names;
    for (const CommandSpec& command : commandTable)
        names << QLatin1String(command.name);
    // Taken out before the join, so that it appears once, after "or": the text ends in "decode or
    // preview". The list must not be empty here, and the command table sees to that.
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// One usage line for each command, then a summary of them all, then the exit statuses.
QString generalHelp()
{
    QString text;
    bool first = true;
    for (const CommandSpec& command : commandTable) {
        // "Usage:" and the six blanks are equally long, and -5 pads a short name on its right, so
        // image and set both give a lead of 29 characters and their options line up. A longer
        // name, such as manifest, widens its own lead. The lead's size is also the indent, so
        // wrapped options stand under the first one.
        const QString lead = QStringLiteral("%1 bitloom-convert %2 ")
                                 .arg(QLatin1String(first ? "Usage:" : "      "))
                                 .arg(QLatin1String(command.name), -5);
        text += usageLine(command, lead, lead.size());
        first = false;
    }
    // This summary is written by hand: a new row of the command table shows up in the usage lines
    // by itself, but not here.
    text += QStringLiteral(
        "\n"
        "Writes the C array declaration that Bitloom puts on the clipboard for a picture,\n"
        "to standard output or to FILE. PICTURE - reads standard input. Several pictures\n"
        "are named after their files (player-run.png gives player_run).\n"
        "\n"
        "  image     one picture, one byte array\n"
        "  set       a tileset cut into elements, one array row per element\n"
        "  map       a map picture cut into cells, one element index per cell\n"
        "  tiles     a level picture's distinct cells as a tileset, and its map\n"
        "  tiled     a map saved by Tiled, one index array per layer\n"
        "  manifest  every picture a manifest file lists, each with its kind and options\n"
        "  decode    a declaration back to a PNG picture\n"
        "  preview   a picture as the calculator shows it, in the terminal or as a PNG\n"
        "\n"
        "Run \"bitloom-convert COMMAND --help\" for the options of a command.\n");
    return text + QLatin1String(exitStatusHelp);
}

// The widest option column of a command's help.
constexpr int widestColumn = 36;

// Works in two steps, because the width of the left column is known only when every option has
// been looked at: first the spellings and helps are collected, then the rows are laid out.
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

    QStringList columns;
    QStringList helps;
    int width = 0;
    for (const OptionSpec& option : optionTable) {
        // Only the bit is tested here, not apply, so --help and --version are listed although the
        // usage line leaves them out.
        if (!(option.takenBy & command.bit))
            continue;
        QStringList spelt;
        for (const QString& name : namesOf(option))
            spelt << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        // The two blanks of the indent are part of the column and count towards widestColumn.
        QString column = QStringLiteral("  ") + spelt.join(QStringLiteral(", "));
        if (option.value)
            column += QStringLiteral(" <%1>").arg(QLatin1String(option.value));
        // A long list of values gets a line of its own rather than widening every row.
        if (column.size() <= widestColumn)
            width = qMax(width, column.size());
        columns << column;
        helps << QString::fromLatin1(option.help);
    }
    const QString picture = QStringLiteral("  ") + argumentOf(command);
    // The row of the argument is counted too, so that both lists start their text in the same
    // place. The 2 is the gap between the columns.
    width = qMax(width, picture.size()) + 2;
    const auto row = [width](const QString& column, const QString& help) {
        QString first = column;
        // width is at least two more than every column of up to widestColumn characters, so only
        // wider ones get a line of their own. With a width of 30, a column of 28 is padded by 2
        // and followed by its help, while one of 37 sends the help to the next line, indented by
        // 30.
        if (first.size() + 2 > width)
            first += QLatin1Char('\n') + QString(width, QLatin1Char(' '));
        else
            first += QString(width - first.size(), QLatin1Char(' '));
        return wrapWords(help.split(QLatin1Char(' ')), first, width);
    };
    for (int i = 0; i < columns.size(); ++i)
        text += row(columns[i], helps[i]);
    text += QStringLiteral("\nArguments:\n");
    // Holds for image, set and map; the other commands replace it below.
    QString argument = QStringLiteral("The picture files, or - for standard input.");
    if (command.bit == ManifestCommand)
        argument = QStringLiteral("The manifest: a YAML file that lists the pictures, from its "
                                  "own folder.");
    else if (command.bit == TilesCommand)
        argument = QStringLiteral("The level picture, or - for standard input.");
    else if (command.bit == TiledCommand)
        argument = QStringLiteral("The map saved by Tiled: TMX, or Tiled's JSON map format for a "
                                  "name ending in .json.");
    else if (command.bit == DecodeCommand)
        argument = QStringLiteral("The C text, or - for standard input.");
    else if (command.bit == PreviewCommand)
        argument = QStringLiteral("The picture file, or - for standard input.");
    text += row(picture, argument);
    return text + QLatin1Char('\n') + QLatin1String(exitStatusHelp);
}

// Both parts are read from QCoreApplication, so the program has to set its name and version before
// it calls parse().
QString versionText()
{
    return QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                         QCoreApplication::applicationVersion());
}

// Declares the options of the commands in mask to the parser.
void describe(QCommandLineParser& parser, unsigned mask)
{
    // A single dash introduces short options, so -j4 means j with the value 4 and not an option
    // called j4.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    for (const OptionSpec& option : optionTable) {
        if (!(option.takenBy & mask))
            continue;
        // help and version are declared like any other option, without Qt's own help and version
        // options, because parse() answers them itself with the texts built here.
        QCommandLineOption declared(namesOf(option), QString::fromLatin1(option.help));
        // The value name is what makes an option take a value. Without it the parser treats the
        // option as a flag and reads the next word as a positional argument.
        if (option.value)
            declared.setValueName(QLatin1String(option.value));
        parser.addOption(declared);
    }
}

// Declared above the option table because the row of --name calls it. It puts the option and the
// name in front of the text from c_name_problem(), and stays empty when there is nothing to
// report.
QString nameProblem(const QString& name)
{
    const QString problem = c_name_problem(name);
    return problem.isEmpty() ? problem : QStringLiteral("--name \"%1\": %2").arg(name, problem);
}

// Several rows share a kind, so the mask narrows the search to image, set and map: MapKind gives
// map, never tiles or tiled. applyKey() and missingKey() use the pointer as it comes, so a new
// kind needs a row within AnyCommand.
const CommandSpec* commandOf(Converter::Kind kind)
{
    for (const CommandSpec& command : commandTable)
        if (command.kind == kind && (command.bit & AnyCommand))
            return &command;
    return nullptr;
}

// Leaves out the options without an apply function and those of the whole run: size is a key of a
// set, output is not.
bool isManifestKey(const OptionSpec& option, unsigned command)
{
    if (!(option.takenBy & command) || !option.apply)
        return false;
    const QString name = namesOf(option).last();
    return !isRunOption(name);
}

} // namespace

// arguments begins with the program's name, as QCommandLineParser expects. The result tells which
// member holds the answer: chosen for Convert, printed for PrintText, problem for BadUsage. After
// a refusal chosen may be filled in part.
CommandLine::Result CommandLine::parse(const QStringList& arguments)
{
    // Everything is reset first, so that a second call on the same object does not see the answers
    // of the one before.
    command.clear();
    problem.clear();
    printed.clear();
    chosen = Request();

    // First find the command, knowing every option so that their values are skipped.
    QCommandLineParser first;
    describe(first, EveryCommand);
    // The result is not looked at: with a command, the second pass reports what is wrong; without
    // one, errorText() is read below. QCommandLineParser's process() would not do, since it ends
    // the program on an error.
    first.parse(arguments);
    // value(0) gives an empty string when there is no positional argument. In "--size 8x8 map
    // a.png" the command is still map, because --size is known to take the 8x8.
    const QString name = first.positionalArguments().value(0);
    if (name.isEmpty()) {
        // Without a command, version and help are answered before any error is reported, so an
        // unknown option beside --help does not hide the help.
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
        return refuse(QStringLiteral("missing command: %1").arg(commandNames()));
    }
    const CommandSpec* spec = nullptr;
    for (const CommandSpec& candidate : commandTable)
        if (name == QLatin1String(candidate.name))
            spec = &candidate;
    if (!spec)
        return refuse(QStringLiteral("unknown command \"%1\": %2").arg(name, commandNames()));
    // Set only once the name has been found in the table: hint() points to the general help while
    // it is empty, and to the command's own help afterwards.
    command = name;
    chosen.command = name;
    chosen.settings.kind = spec->kind;

    QCommandLineParser parser;
    // Only this command's options are declared now, so one that belongs to another command, such
    // as --flips after set, is refused by the parser as unknown.
    describe(parser, spec->bit);
    // Here errors come before help: "image --flips --help" is refused and does not print the help
    // of image.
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
    const bool manifest = spec->bit == ManifestCommand;
    const QString argument = argumentOf(*spec).remove(QStringLiteral("..."));
    // The command itself is the first positional argument, so one entry means that nothing follows
    // it. The count in the next message leaves it out in the same way: "tiles a.png b.png" is
    // reported as 2 given.
    if (positional.size() < 2)
        return refuse(QStringLiteral("missing %1").arg(argument));
    if (!(spec->bit & AnyCommand) && positional.size() > 2)
        return refuse(
            QStringLiteral("one %1 expected, %2 given").arg(argument).arg(positional.size() - 1));
    chosen.pictures = positional.mid(1);
    chosen.picture = chosen.pictures.first();
    // The one argument is a list and not a picture. With the picture fields emptied, the checks on
    // pictures further down find nothing to refuse.
    if (manifest) {
        chosen.manifest = chosen.picture;
        chosen.picture.clear();
        chosen.pictures.clear();
    }

    // The options are applied in the table's order and not in that of the command line, so of
    // several wrong ones the same is reported however they are arranged.
    for (const OptionSpec& option : optionTable) {
        if (!(option.takenBy & spec->bit) || !option.apply)
            continue;
        const QString optionName = namesOf(option).last();
        if (!parser.isSet(optionName)) {
            // The requirement is met by the option being there; whether its value will do is up to
            // its apply function.
            if (option.requiredBy & spec->bit)
                return refuse(QStringLiteral("%1 needs %2 %3")
                                  .arg(command, spelling(option), QLatin1String(option.value)));
            continue;
        }
        // The long name, even when -o was typed, since the road checks compare long names.
        chosen.given << optionName;
        // A flag has no value to ask the parser for. Of an option given more than once, value()
        // returns the last one, so --size 8x8 --size 16x16 means 16x16.
        const QString wrong =
            option.apply(option.value ? parser.value(optionName) : QString(), &chosen);
        if (!wrong.isEmpty())
            return refuse(wrong);
    }

    // Only image and set: decode takes --mask-polarity opaque without --mask, and conflictOf()
    // would refuse that.
    if (spec->bit & PictureCommands) {
        const QString conflict = conflictOf(chosen);
        if (!conflict.isEmpty())
            return refuse(conflict);
    }
    if (chosen.settings.frames && chosen.pictures.contains(QStringLiteral("-")))
        return refuse(QStringLiteral("--frames reads a file, not standard input"));
    if (chosen.scale > 0 && chosen.output.isEmpty())
        return refuse(QStringLiteral("--scale needs -o FILE"));
    // Asked after the loop, because it needs the settings with all options applied.
    const QString indices = Converter::indexProblem(chosen.settings);
    if (!indices.isEmpty())
        return refuse(indices);
    // The Tiled map refers to its tileset picture by file, so neither the map nor that picture can
    // be a stream. For tiles the tileset is empty here; its picture is the one of --tileset-out,
    // checked next.
    if (!chosen.tiled.isEmpty() &&
        (chosen.tileset == QLatin1String("-") || is_standard_output(chosen.tiled)))
        return refuse(QStringLiteral("--tiled writes files: the Tiled map and the tileset "
                                     "picture it names must be files"));
    if (is_standard_output(chosen.tilesetOut) && (spec->bit & TilesCommand))
        return refuse(QStringLiteral("--tileset-out needs a file for the tileset picture"));
    if (chosen.pictures.size() > 1 && !chosen.tiled.isEmpty())
        return refuse(QStringLiteral("--tiled writes the map of one picture"));
    // One name for several arrays would clash in the output. With a single picture the name is
    // free to use, also together with --output-dir.
    if (chosen.pictures.size() > 1 && !chosen.settings.name.isEmpty())
        return refuse(QStringLiteral("--name names one picture; several are named after "
                                     "their files"));
    if (!chosen.outputDir.isEmpty() && !chosen.output.isEmpty())
        return refuse(QStringLiteral("-o and --output-dir: one or the other"));
    // A depfile states what the output files depend on, so there has to be a file: no -o at all,
    // or -o -, leaves it without a target.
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

// The same test as for --name, with the message dropped.
bool CommandLine::isArrayName(const QString& name)
{
    return nameProblem(name).isEmpty();
}

// Applies one key of a manifest entry through the row that serves the command line, so both accept
// the same values. Returns an empty string when the key was taken, otherwise what is wrong.
// request->command is not set here, which pngRoadTakes() allows for.
QString CommandLine::applyKey(Converter::Kind kind, const QString& key, const QString& value,
                              Request* request)
{
    const CommandSpec* spec = commandOf(kind);
    QStringList keys;
    for (const OptionSpec& option : optionTable) {
        if (!isManifestKey(option, spec->bit))
            continue;
        const QString name = namesOf(option).last();
        // Collected during the search. The loop runs to its end only for an unknown key, and by
        // then the list holds every key of the kind for the message.
        keys << name;
        if (name != key)
            continue;
        // A flag counts as given even when its value is false, so "invert: false" is enough for
        // pngRoadTakes() to answer no.
        request->given << name;
        QString wrong;
        // The functions of the flags can only switch a setting on, so true calls them and false
        // leaves the request as it is.
        if (option.value) {
            wrong = option.apply(value, request);
        } else if (value == QLatin1String("true")) {
            wrong = option.apply(QString(), request);
        } else if (value != QLatin1String("false")) {
            return QStringLiteral("%1 \"%2\": expected true or false").arg(key, value);
        }
        // The option's message spells it as on the command line.
        const QString spelt = QStringLiteral("--") + key;
        // Only the two dashes at the front go: --size "8": expected WxH becomes size "8": expected
        // WxH. A message that does not start with the option is left alone.
        if (wrong.startsWith(spelt))
            wrong.remove(0, 2);
        return wrong;
    }
    return QStringLiteral("unknown key \"%1\" for %2 %3: expected file, kind, %4")
        .arg(key, QLatin1String(spec->bit == ImageCommand ? "an" : "a"), QLatin1String(spec->name),
             keys.join(QStringLiteral(", ")));
}

// Returns the first required key that given lacks, in the table's order: for a map with neither,
// tileset and not size. An empty string means that nothing is missing. given has to hold long
// names, as applyKey() records them.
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

// Looks at the picture's options only. The command is tested beside the kind because manifest,
// decode and preview have ImageKind as well; an empty command is that of a request filled by
// applyKey().
bool CommandLine::pngRoadTakes(const Request& request)
{
    if (request.settings.kind != Converter::ImageKind ||
        (!request.command.isEmpty() && request.command != QLatin1String("image")))
        return false;
    // One option outside the list is enough for a no: name with wrap passes, name with invert does
    // not. Run options are skipped, since they say nothing about the picture.
    for (const QString& name : request.given)
        if (!isRunOption(name) &&
            !listed(name, std::begin(pngRoadOptions), std::end(pngRoadOptions)))
            return false;
    return true;
}

// Stricter than pngRoadTakes(): the command must be image itself, with exactly one picture, and
// the run options count too. "image -o a.h p.png" passes; adding --constants makes it fail.
bool CommandLine::pngRoadRuns(const Request& request)
{
    if (request.command != QLatin1String("image") || request.pictures.size() != 1 ||
        !pngRoadTakes(request))
        return false;
    for (const QString& name : request.given)
        if (isRunOption(name) && !listed(name, std::begin(pngRunOptions), std::end(pngRunOptions)))
            return false;
    return true;
}

// Returns the first pair of options that exclude each other, or an empty string. It judges by
// values and not by what was given, so an option set to its default is the same as one left out.
QString CommandLine::conflictOf(const Request& request)
{
    const Converter::Settings& settings = request.settings;
    // ml has to pass because it is also the value when there was no --layout. So --variant with
    // --layout ml is accepted and means variant, while --variant with --layout pages is refused.
    if (settings.variant && settings.layout != Layout::Ml && settings.layout != Layout::Variant)
        return QStringLiteral("--variant and --layout %1: one or the other")
            .arg(layout_name(settings.layout));
    // A --threshold equal to the default cannot be told from none at all, and passes.
    if (settings.gray && settings.threshold != default_threshold)
        return QStringLiteral("--gray has its own thresholds: no --threshold");
    if (settings.gray && settings.dither != Dither::None)
        return QStringLiteral("--gray and --dither: one or the other");
    // Only opaque is refused without a mask; "and" is the default and changes nothing.
    if (!settings.mask && settings.polarity != MaskPolarity::And)
        return QStringLiteral("--mask-polarity needs --mask");
    return QString();
}

// Stores the message and returns the status, so that each check in parse() can refuse and leave in
// one statement.
CommandLine::Result CommandLine::refuse(const QString& text)
{
    problem = text;
    return BadUsage;
}
