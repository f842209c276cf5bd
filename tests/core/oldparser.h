#ifndef OLDPARSER_H
#define OLDPARSER_H

// Today's command line parser (convert/commands/CommandLine), reached through Qt types only so that its
// headers and core's never meet in one file. Its requests are told as "field=value" lines,
// which tst_options makes of core's requests the same way.
#include <QString>
#include <QStringList>

struct OldParse
{
    int result = -1; // 0 Convert, 1 PrintText, 2 BadUsage
    QString text;    // the help, or the refusal
    QString hint;
    QStringList fields; // after Convert
};

OldParse old_parse(const QStringList& arguments); // the program's name first

// A manifest entry's key applied to a fresh request of the kind (0 image, 1 set, 2 map).
struct OldKey
{
    QString problem;
    QStringList fields;
};
OldKey old_apply_key(int kind, const QString& key, const QString& value);
QString old_missing_key(int kind, const QStringList& given);

#endif // OLDPARSER_H
