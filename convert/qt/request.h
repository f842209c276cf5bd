#ifndef REQUEST_H
#define REQUEST_H

#include "CommandLine.h"
#include "settings.h"

// The command line's request in core's own types, for the commands that run on core: paths
// as the bytes that Qt opens them by, every other text in UTF-8.
Request core_request(const CommandLine::Request& request);

#endif // REQUEST_H
