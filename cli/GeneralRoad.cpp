// The general road's module: the whole conversion of bitloom-convert, loaded by the front
// when the PNG road does not take the picture.
#include "Batch.h"
#include "Front.h"

extern "C" __attribute__((visibility("default"))) int
bitloom_convert_general(const CommandLine::Request* request, QStringList* messages)
{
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
