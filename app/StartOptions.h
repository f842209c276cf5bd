#ifndef STARTOPTIONS_H
#define STARTOPTIONS_H

#include <QString>
#include <QStringList>

// The program's own command line: bitloom [--help | --version | PICTURE...].

// The text --help prints and the line --version prints, each ending in a line feed.
QString startHelp();
QString startVersion();

// Answers --help or --version before any window or display is needed: prints to standard
// output and returns 0. Returns -1 when the window is to start. Only the words before a
// "--" are looked at.
int answerWithoutWindow(int argc, char* argv[]);

// The pictures to open from the arguments Qt left (the program's name first): every word
// after the name, where a word beginning with "-" before a "--" is no picture. An unknown
// option ends the start: problem gets its message and the list is empty.
QStringList picturesToOpen(const QStringList& arguments, QString* problem);

#endif // STARTOPTIONS_H
