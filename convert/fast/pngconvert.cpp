/*
 * Encodes one PNG into an image record and streams its declaration to the output. A file that
 * cannot be encoded returns false before the output is touched, so the caller can still pass the
 * request on; a failed write returns true with a failing status.
 */
#include "pngconvert.h"

#include "generating.h"
#include "output.h"
#include "pngfile.h"
#include "reporter.h"

#include <cstdlib>

bool overwrites_picture(const PngRequest& request)
{
    return !is_standard_output(request.output) &&
           overwritten_input({request.output}, {request.picture}) >= 0;
}

bool convert_on_png_road(const PngRequest& request, int* status)
{
    Image ml{0, nullptr};
    Image bits{0, nullptr};
    if (encode_png_file(request.picture.c_str(), &ml, request.variant ? &bits : nullptr, nullptr) !=
        0)
        return false;
    // The bits record is filled only for the variant; otherwise it stays null.
    const Image& made = request.variant ? bits : ml;
    const std::string name = request.name.empty() ? std::string("image") : request.name;
    std::string problem;
    const WriteOutcome outcome = write_output(
        [&](const TextSink& write) {
            return core::write_image_declaration(made, request.spaces ? 1 : 0, request.wrap ? 1 : 0,
                                                 name, write);
        },
        request.output, &problem, request.sync);
    // Freed only after write_output returns, since the callback reads one of them. Freeing a null
    // pointer does nothing.
    std::free(ml.data);
    std::free(bits.data);
    *status = exit_ok;
    if (outcome == WriteOutcome::Failed) {
        Reporter reporter;
        reporter.error(problem);
        reporter.flush();
        *status = exit_failed;
    }
    return true;
}
