// The general road's module: the whole of bitloom-convert but the PNG road's own requests,
// loaded by the front when the PNG road does not take them.
#include "Batch.h"
#include "Decode.h"
#include "Front.h"
#include "Preview.h"
#include "TiledCommand.h"
#include "TilesCommand.h"

namespace {

// Runs a command of one file and hands back its messages.
template <typename Command> int runSingle(Command&& command, QStringList* messages)
{
    const int status = command.run();
    *messages = command.messages();
    return status;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
bitloom_convert_general(const CommandLine::Request* request, QStringList* messages)
{
    // Commands of one file each, beside the conversions.
    if (request->command == QLatin1String("decode"))
        return runSingle(Decode(*request), messages);
    if (request->command == QLatin1String("preview"))
        return runSingle(Preview(*request), messages);
    if (request->command == QLatin1String("tiles"))
        return runSingle(TilesCommand(*request), messages);
    if (request->command == QLatin1String("tiled"))
        return runSingle(TiledCommand(*request), messages);

    Batch batch(*request);
    int status = CommandLine::conversionFailed;
    if (request->manifest.isEmpty()) {
        batch.addPictures(*request);
        status = batch.run();
    } else if (batch.addManifest(request->manifest)) {
        status = batch.run();
    }
    *messages = batch.messages();
    return status;
}
