#ifndef ANIMATION_H
#define ANIMATION_H

#include "gint.h"
#include "picture.h"
#include "sizelimits.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The frames of a GIF composed on its canvas as GIF89a players show them: the canvas starts
// transparent, each frame is drawn over it at its place (its transparent index left
// undrawn), and then disposed of as it asks: kept (none, 0 or 1), its rectangle cleared to
// transparent ("restore to background", 2), or the canvas put back as it was before the
// frame (3). Each frame given is the whole canvas after its own drawing, RGBA8.
struct GifFrames
{
    int width = 0; // the canvas (the logical screen)
    int height = 0;
    std::vector<Rgba8Picture> frames;
    std::vector<int> durations; // per frame, in milliseconds (the delay times ten)
};

// A run of frames named in an animation (an Aseprite tag).
struct FrameTag
{
    std::string name;
    int first = 0;
    int count = 0;
};

// What a file tells of its frames besides their pixels: each frame's duration in
// milliseconds (empty when it tells none, as a sequence of pictures does) and its tags.
struct FrameTiming
{
    std::vector<int> durations;
    std::vector<FrameTag> tags;
};

// True when the bytes start as a GIF does.
bool is_gif(const unsigned char* data, std::size_t size);

// Reads at most limit frames of the GIF in data. 0 on success; 1 for bytes that are no GIF
// or hold no frame; 2 for a canvas over most pixels or frames that together hold more; 3
// when memory ran out. A file that ends early gives the frames read before its end; a frame
// whose data ends early is drawn as far as it goes, as players draw it.
int read_gif_frames(const unsigned char* data, std::size_t size, int limit, GifFrames* gif,
                    std::int64_t most = largest_picture);

// A picture's cells from RGBA8 rows: the sum of the three channels, opaque where alpha is at
// least 128, as the picture readers make them.
Picture cells_of_rgba8(const Rgba8Picture& picture);

// True when path names a numbered sequence of pictures rather than one file: it holds a *.
bool is_sequence_pattern(const std::string& path);

// The files that match the pattern (a shell pattern, * for the numbers), in name order with
// runs of digits compared as numbers (walk-2 before walk-10). Empty when none matches.
std::vector<std::string> sequence_files(const std::string& pattern);

// The most frames read of one animation.
constexpr int most_frames = 1024;

// Why a sequence of that many files gives no frames (none, or more than most_frames);
// empty when it does.
std::string sequence_problem(std::size_t files);

#endif // ANIMATION_H
