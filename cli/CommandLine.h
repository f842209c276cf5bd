#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include "Converter.h"

#include <QString>
#include <QStringList>

// The arguments of bitloom-convert: a command (image, set or map), its options and the
// pictures, or the command manifest and a manifest. Every option is one entry of the table
// in CommandLine.cpp, and every option of a picture is also a key of a manifest's entries.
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
        QString manifest; // the manifest command's file; empty for the other commands
        int jobs = 0;     // threads; 0 for one a core
        bool constants = false;
        bool acceptUnmatched = false; // a map with unmatched cells is no failure
        bool sync = false;            // files written are on disk (fsync) before the exit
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
