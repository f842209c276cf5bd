/*
 * Handles the program's command line in two passes. answerWithoutWindow reads the raw argv, before
 * a QApplication exists, and prints the help or version text; picturesToOpen later reads the
 * arguments Qt left and separates pictures from unknown options. Both stop looking for options at
 * the first "--".
 */
#include "StartOptions.h"

#include <cstdio>
#include <cstring>

#include "PictureFormats.h"

QString startHelp()
{
    return QStringLiteral(
               "Usage: bitloom [PICTURE...]\n"
               "       bitloom --help | --version\n"
               "Turns black and white pictures into C arrays for fx-9860g programs, in a "
               "window.\n"
               "Each PICTURE is converted on the Image page as if dropped there, in order.\n"
               "\n"
               "  --help     print this help and exit\n"
               "  --version  print the version and exit\n"
               "  --         the words after it are pictures, even those beginning with -\n"
               "\n"
               "Keys: Ctrl+1, Ctrl+2 and Ctrl+3 show the Image, Set and Map pages; Ctrl+V\n"
               "pastes a picture, Ctrl+O opens one, F1 shows Help.\n") +
           formatsLine() +
           QStringLiteral("\nbitloom-convert makes the same texts from the command line.\n");
}

QString startVersion()
{
    return QStringLiteral("bitloom " BITLOOM_VERSION "\n");
}

int answerWithoutWindow(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "--") == 0)
            break;
        // The first of these words wins wherever it stands: "a.png --version" prints the version
        // and opens nothing. Other words are passed over here; picturesToOpen judges them.
        const bool help = std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0;
        if (help || std::strcmp(word, "--version") == 0) {
            const QByteArray text = (help ? startHelp() : startVersion()).toUtf8();
            std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
            // Flushing here brings out a failed write, such as to a full disk, as exit status 1.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    return -1;
}

QStringList picturesToOpen(const QStringList& arguments, QString* problem)
{
    QStringList pictures;
    bool options = true;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        // Only the first "--" is dropped; a second one is taken as a picture. "a.png -- -b.png"
        // gives a.png and -b.png.
        if (options && word == QLatin1String("--")) {
            options = false;
            continue;
        }
        if (options && word.startsWith(QLatin1Char('-')) && word != QLatin1String("-")) {
            *problem = QStringLiteral("bitloom: unknown option \"%1\"; bitloom --help lists "
                                      "the options\n")
                           .arg(word);
            return QStringList();
        }
        pictures << word;
    }
    return pictures;
}
