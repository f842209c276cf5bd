#ifndef CONVERSION_H
#define CONVERSION_H

#include "animation.h"
#include "gint.h"
#include "picture.h"
#include "records.h"
#include "settings.h"

#include <string>
#include <vector>

// One picture (or its frames, or a map against its tileset) turned into the declaration text
// that the window puts on the clipboard for the same picture and settings. Reading and
// writing files is left to the caller.

// A cell of a map, by its column and row.
struct MapCell
{
    int column = 0;
    int row = 0;
};

struct Conversion
{
    // 0 on success, 1 on failure (message says why), 2 for a map with cells that match no
    // element, whose text is complete all the same.
    int status = 1;
    std::string text; // the declaration, ASCII with the names in UTF-8; empty after a failure
    // Lines a header holds once, before the constants and declarations of its pictures
    // (gint's include); empty for most.
    std::string preamble;
    std::string message;         // the window's message for a failure or a map's missing tiles
    bool tilesetAtFault = false; // message is about the tileset rather than the picture
    // An image's width and height in pixels and its frames, a set's element width, height
    // and count, a map's columns, rows and cells.
    int width = 0;
    int height = 0;
    int count = 0;
    // A warning about a text written all the same (a map's indices wrap, an ml16 picture is
    // not 16 x 16); empty when none.
    std::string warning;
    // A map's unmatched cells: how many, and the first of them row by row.
    int unmatched = 0;
    std::vector<MapCell> unmatchedCells;
    // With keepCells, a map's full index of every cell (-1 for none), its flip bytes (empty
    // without flips) and the number of elements of its tileset.
    std::vector<int> indices;
    std::vector<unsigned char> flips;
    int elements = 0;
};

// The unmatched cells of a map kept one by one in Conversion; the rest are only counted.
constexpr int listed_cells = 20;

// Converts a picture under the settings; for a map, against the tileset. keepCells keeps a
// map's indices and flips.
Conversion convert_picture(const ConvertSettings& settings, const PictureView& picture,
                           const PictureView* tileset, bool keepCells = false);

// The frames of an animated picture as one array of frames (an image asking for frames),
// then NAME_durations when the timing has durations and NAME_TAG_FIRST and NAME_TAG_COUNT
// for each of its tags. With settings.dedupFrames the array
// holds each distinct frame once, in order of first showing, and NAME_frame the index of
// every frame's picture.
Conversion convert_frames(const ConvertSettings& settings,
                          const std::vector<const PictureView*>& frames,
                          const FrameTiming& timing = FrameTiming());

// An image whose record of the kind asked for (ML or variant) is already made, from a
// picture of the given size.
Conversion convert_image_record(const ConvertSettings& settings, const Image& record, int width,
                                int height);

// The array's name: the settings' own, else the kind's.
std::string array_name(const ConvertSettings& settings);

// An image (its frames) or a set as gint's structures (settings.target gint), from the
// pictures' colours.
Conversion convert_gint(const ConvertSettings& settings,
                        const std::vector<const GintPictureView*>& pictures);

#endif // CONVERSION_H
