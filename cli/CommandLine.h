#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include "Converter.h"

#include <QString>
#include <QStringList>

// The arguments of bitloom-convert: a command (image, set or map), its options and one
// picture. Every option is one entry of the table in CommandLine.cpp.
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
        QString picture; // "-" for standard input
        QString tileset;
        QString output; // empty or "-" for standard output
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

  private:
    Result refuse(const QString& text);

    QString command;
    QString problem;
    QString printed;
    Request chosen;
};

#endif // COMMANDLINE_H
