#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include "Converter.h"

#include <QString>
#include <QStringList>

// The arguments of bitloom-convert: a command (image, set or map), its options and the
// pictures; the command manifest and a manifest; or decode and preview with their file. Every
// option is one entry of the table in CommandLine.cpp, and every option of a picture is also a key
// of a manifest's entries.
class CommandLine
{
  public:
    // Exit statuses: a conversion that failed is 1, a map with unmatched cells 2 (as the
    // converter returns them); bad usage has its own, the BSD EX_USAGE.
    static constexpr int conversionFailed = 1;
    static constexpr int usageError = 64;

    enum Result
    {
        Convert,   // the arguments ask for a conversion: see settings() and the paths
        PrintText, // --help or --version: print text() to standard output, exit 0
        BadUsage   // error() says what is wrong, hint() where the help is
    };

    // What the options set: the conversion's settings and the files.
    struct Request
    {
        Converter::Settings settings;
        QString picture;      // the first of pictures; "-" for standard input
        QStringList pictures; // in the order given
        QString tileset;
        QString output;    // empty or "-" for standard output
        QString outputDir; // one header per picture there, instead of output
        QString depfile;
        QString manifest;     // the manifest command's file; empty for the other commands
        QString command;      // the command's name: "map", "tiles", ...
        QString tiled;        // map and tiles: the Tiled map (.tmx) to write beside the text
        QString tilesetOut;   // tiles: the tileset picture to write
        QString tileProperty; // tiled: the tile property written one byte per element
        int jobs = 0;         // threads; 0 for one a core
        bool constants = false;
        bool acceptUnmatched = false; // a map with unmatched cells is no failure
        bool layoutGiven = false;     // --layout or --variant was given
        int scale = 0;                // preview: the PNG's scale; 0 when not given
        bool sync = false;            // files written are on disk (fsync) before the exit
        // The long names of the options given (or a manifest entry's keys), in the order
        // they were applied.
        QStringList given;
    };

    // Reads the arguments, the program's own name first. Never exits.
    Result parse(const QStringList& arguments);

    // What is wrong, and a line that points to the right help.
    const QString& error() const { return problem; }
    QString hint() const;
    // The help or version text after PrintText.
    const QString& text() const { return printed; }

    const Request& request() const { return chosen; }
    const Converter::Settings& settings() const { return chosen.settings; }
    const QString& picture() const { return chosen.picture; }
    const QString& tileset() const { return chosen.tileset; }
    const QString& output() const { return chosen.output; }

    // Whether name can name the array: a C identifier that is no C keyword and no name
    // that compilers reserve or reject in their default modes.
    static bool isArrayName(const QString& name);

    // A manifest's entries take the options of their kind's command by their long names,
    // less those of the whole run (help, version, output, output-dir, depfile, jobs,
    // constants, sync). Applies one key as its option would be applied; a flag's value is true or
    // false. Returns what is wrong, or an empty string.
    static QString applyKey(Converter::Kind kind, const QString& key, const QString& value,
                            Request* request);
    // What is wrong with the options of an image or set taken together (--variant with
    // another --layout, --gray with --threshold or --dither, --mask-polarity without
    // --mask); empty when nothing.
    static QString conflictOf(const Request& request);
    // Whether the PNG road can make the text of the request's picture: an image (of the
    // image command or a manifest's entry) given no option of a picture but those the road
    // takes, the array's name and the form of the text. Any other option, also one added
    // later, leaves the picture to the general road.
    static bool pngRoadTakes(const Request& request);
    // Whether the whole request can be answered on the PNG road: the image command
    // on one picture that pngRoadTakes, with no options of the run but the output's (-o,
    // --jobs, --sync).
    static bool pngRoadRuns(const Request& request);
    // The first key that an entry of the kind needs and given lacks; empty when none.
    static QString missingKey(Converter::Kind kind, const QStringList& given);

  private:
    Result refuse(const QString& text);

    QString command;
    QString problem;
    QString printed;
    Request chosen;
};

#endif // COMMANDLINE_H
