#ifndef BATCH_H
#define BATCH_H

#include "CommandLine.h"

#include <QString>
#include <QStringList>
#include <QVector>

// One run of bitloom-convert: the pictures of the command line or of a manifest, converted
// on several threads, then written as one header for all or one header per picture. The
// text is the same byte for byte whatever the number of threads.
class Batch
{
  public:
    // The run's own options (output, outputDir, depfile, jobs, constants, acceptUnmatched)
    // are read from the request of the command line.
    explicit Batch(const CommandLine::Request& run);

    // Adds the pictures of the command line, with its settings. Several pictures, or one
    // with --output-dir, are named after their files unless --name names one.
    void addPictures(const CommandLine::Request& request);

    // Reads a manifest and adds every file that it names, with the options of its entry.
    // Returns false, with the error in messages(), for a manifest that cannot be used.
    bool addManifest(const QString& path);

    // Converts everything and writes the outputs (and the depfile). Returns the exit
    // status: 0; 1 when anything fails, and then nothing is written; 2 when a map has cells
    // that match no tile and does not accept them (written all the same).
    int run();

    // The lines for standard error, in the order of the pictures.
    const QStringList& messages() const { return lines; }

  private:
    struct Job
    {
        CommandLine::Request request;
        QString place; // "manifest:line:column: " for an entry of a manifest
    };

    bool checkNames();
    void error(const QString& place, const QString& text);

    CommandLine::Request options;
    QVector<Job> jobs;
    QStringList extraInputs; // the manifest, and the folders its patterns looked in
    bool named = false;      // names from file names, an include guard a header
    QStringList lines;
};

#endif // BATCH_H
