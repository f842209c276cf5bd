/*
 * Reads pictures, frames, sizes and colours straight from files and sorts each read into three
 * answers. Loaded hands over the result, Failed comes with a message, and Declined leaves the file
 * to another reader. When a file does not read, opening_problem separates the last two: a message
 * means it cannot be opened, an empty one that it opens but is not for this source. Sequences and
 * single PNG frames go through read, while GIF files are decoded here in one pass.
 */
#include "pngsource.h"

#include "animation.h"
#include "outcomes.h"
#include "pngcolours.h"

#include "pngchunks.h"
#include "pngfile.h"
#include "textfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SourceAnswer PngPictureSource::read(const std::string& path, std::unique_ptr<PictureView>* picture,
                                    std::string* message) const
{
    Picture cells;
    if (png_file_cells(path.c_str(), &cells) != 0) {
        // A file that cannot be opened is that for every reader: said here, without the
        // picture reader.
        *message = opening_problem(path);
        return message->empty() ? SourceAnswer::Declined : SourceAnswer::Failed;
    }
    picture->reset(new HeldPicture(std::move(cells)));
    return SourceAnswer::Loaded;
}

SourceAnswer PngPictureSource::readFrames(const std::string& path,
                                          std::vector<std::unique_ptr<PictureView>>* frames,
                                          std::string* message) const
{
    // The timing is needed only for the call and is dropped.
    FrameTiming timing;
    return readTimedFrames(path, frames, &timing, message);
}

SourceAnswer PngPictureSource::readTimedFrames(const std::string& path,
                                             std::vector<std::unique_ptr<PictureView>>* frames,
                                             FrameTiming* timing, std::string* message) const
{
    *timing = FrameTiming();
    // Cleared first, so an early return never leaves a caller's old frames in place.
    frames->clear();
    if (is_sequence_pattern(path)) {
        const std::vector<std::string> files = sequence_files(path);
        *message = sequence_problem(files.size());
        if (!message->empty())
            return SourceAnswer::Failed;
        // Every file a PNG the road reads, or the picture reader reads them all.
        for (const std::string& file : files) {
            std::unique_ptr<PictureView> frame;
            // One unread file declines the whole sequence, whatever its own answer was. If the
            // third of three files fails, the two frames already held are dropped, so no partial
            // sequence gets out.
            if (read(file, &frame, message) != SourceAnswer::Loaded) {
                frames->clear();
                return SourceAnswer::Declined;
            }
            frames->push_back(std::move(frame));
        }
        return SourceAnswer::Loaded;
    }
    PngFile file;
    if (!file.read(path.c_str())) {
        *message = opening_problem(path);
        return message->empty() ? SourceAnswer::Declined : SourceAnswer::Failed;
    }
    if (!is_gif(file.data(), file.size())) {
        // A PNG holds its one frame.
        std::unique_ptr<PictureView> frame;
        const SourceAnswer answer = read(path, &frame, message);
        // Tested because a declined or failed read leaves the pointer null.
        if (frame)
            frames->push_back(std::move(frame));
        return answer;
    }
    GifFrames gif;
    // Code 3 means out of memory and 2 too large; any other code but zero is told as unreadable.
    // Each is final, so a broken GIF is never declined.
    const int code = read_gif_frames(file.data(), file.size(), most_frames, &gif);
    if (code != 0) {
        *message = code == 3   ? core::alloc_failure_message()
                   : code == 2 ? core::loading_message(LoadOutcome::TooLarge)
                               : core::loading_message(LoadOutcome::Unreadable);
        return SourceAnswer::Failed;
    }
    for (const Rgba8Picture& frame : gif.frames)
        frames->emplace_back(new HeldPicture(cells_of_rgba8(frame)));
    // Only a GIF sets durations; sequences and single PNG files keep the default timing from
    // above.
    timing->durations = std::move(gif.durations);
    return SourceAnswer::Loaded;
}

// Peeks at the size without decoding, and leaves *width and *height untouched when it returns
// false.
bool PngPictureSource::headerSize(const std::string& path, int* width, int* height) const
{
    // A FIFO or a device is not opened: its bytes would be gone for the reader.
    struct stat info;
    if (path == "-" || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    // A PNG opens with an 8-byte signature, then the first chunk's 4-byte length and its type at
    // 12, then width at 16 and height at 20, so 24 bytes suffice. Width bytes 0 0 1 64 give 256 +
    // 64 = 320.
    unsigned char header[24];
    const ssize_t got = ::read(file, header, sizeof header);
    ::close(file);
    if (got != ssize_t(sizeof header) || !has_png_signature(header, sizeof header) ||
        png_be32(header + 12) != png_chunk_type("IHDR"))
        return false;
    const std::uint32_t w = png_be32(header + 16);
    const std::uint32_t h = png_be32(header + 20);
    // Larger values do not fit in an int.
    if (w > 0x7fffffffu || h > 0x7fffffffu)
        return false;
    *width = int(w);
    *height = int(h);
    return true;
}

SourceAnswer PngPictureSource::readColours(const std::string& path, bool frames,
                                           std::vector<std::unique_ptr<GintPictureView>>* pictures,
                                           std::string* message) const
{
    if (frames)
        return SourceAnswer::Declined;
    std::unique_ptr<GintPictureView> view;
    const int code = png_file_colour_view(path.c_str(), &view);
    // Only code 1 can lead to Declined. Any other failure, or a missing view, is reported as a
    // failed allocation.
    if (code == 1) {
        *message = opening_problem(path);
        return message->empty() ? SourceAnswer::Declined : SourceAnswer::Failed;
    }
    if (code != 0 || !view) {
        *message = core::alloc_failure_message();
        return SourceAnswer::Failed;
    }
    // The caller's list is replaced only on success; each earlier return leaves it as it was.
    pictures->clear();
    pictures->push_back(std::move(view));
    return SourceAnswer::Loaded;
}
