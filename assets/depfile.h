#ifndef DEPFILE_H
#define DEPFILE_H

#include <QByteArray>
#include <QStringList>

// The text of a Make or Ninja depfile: one rule, "targets: inputs", an input a line.
// Blanks and # are escaped with a backslash and $ is doubled, as both tools read them;
// inputs named twice are listed once. Paths are written as given.
QByteArray depfile_text(const QStringList& targets, const QStringList& inputs);

#endif // DEPFILE_H
