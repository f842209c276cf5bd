// bitloom-convert's picture reader, an ordinary Qt program that bitloom-convert becomes
// (see convert/fast/handoff.h) for every request it does not answer alone: the same commands
// over Qt's image readers (every format Qt reads, a PNG the road leaves to Qt, standard
// input, frames), and tiled, which reads Tiled's XML and JSON through Qt. It speaks as
// bitloom-convert; the text is the same either way.
#include "commands.h"
#include "optionparser.h"
#include "qtpicturesource.h"
#include "tiled.h"
#include "truetype.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    // The arguments as their bytes, file names that are no UTF-8 among them.
    const ParsedArguments parsed = parse_arguments(argc, argv);
    int answered = exit_ok;
    if (answer_parse(parsed, &answered))
        return answered;
    // Qt's image plugins are found through the application.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bitloom-convert"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BITLOOM_VERSION));
    const QtPictureSource pictures;
    Reporter reporter;
    // This source declines nothing: only tiled and TrueType fonts (in the font command,
    // preview and a manifest) are left to this program alone.
    const std::string& command = parsed.request.command;
    const int status = command == "tiled"
                           ? run_tiled(parsed.request, reporter)
                           : run_request(parsed.request, pictures, reporter, font_from_truetype);
    reporter.flush();
    return status == exit_declined ? exit_failed : status;
}
