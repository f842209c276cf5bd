#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include "Converter.h"

#include <QString>
#include <QStringList>

// The arguments of bitloom-convert: a command (image, set or map), its options and one
// picture.
class CommandLine
{
  public:
    // Reads the arguments, the program's own name first. Returns false on bad usage, with
    // error() saying what is wrong. --help and --version print their text and exit.
    bool parse(const QStringList& arguments);

    // What is wrong, and a line that points to the right help.
    const QString& error() const { return problem; }
    QString hint() const;

    const Converter::Settings& settings() const { return chosen; }
    const QString& picture() const { return picturePath; }
    const QString& tileset() const { return tilesetPath; }
    // The file to write; empty for standard output.
    const QString& output() const { return outputPath; }

    // Whether name can name the array: a C identifier that is no C keyword.
    static bool isArrayName(const QString& name);

  private:
    bool refuse(const QString& text);

    QString command;
    QString problem;
    Converter::Settings chosen;
    QString picturePath;
    QString tilesetPath;
    QString outputPath;
};

#endif // COMMANDLINE_H
