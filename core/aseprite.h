#ifndef ASEPRITE_H
#define ASEPRITE_H

#include "animation.h"
#include "picture.h"

#include <memory>
#include <string>
#include <vector>

// Aseprite's sprite sheets: the JSON that Aseprite exports beside the sheet picture (File >
// Export Sprite Sheet, "JSON Data", as a hash or an array of frames), read for each frame's
// rectangle on the sheet, its place on the sprite's canvas when trimmed, its duration and
// the frame tags.

struct SheetFrame
{
    int x = 0, y = 0, width = 0, height = 0; // on the sheet
    int left = 0, top = 0;                   // on the canvas: where a trimmed frame goes
    int canvasWidth = 0, canvasHeight = 0;
    int duration = 0; // milliseconds
};

struct SpriteSheet
{
    std::string image; // meta.image: the sheet picture, from the JSON's folder
    std::vector<SheetFrame> frames;
    std::vector<FrameTag> tags;
};

// True when the bytes look like a JSON object rather than a picture.
bool is_json_object(const unsigned char* data, std::size_t size);

// Reads the JSON text of a sheet. Empty on success, else what is wrong with it (not JSON,
// no frames, a rotated frame, a tag past the frames, more than most_frames frames).
std::string read_sprite_sheet(const std::string& text, SpriteSheet* sheet);

// The path of the sheet picture: image from the folder of the JSON file at json.
std::string sheet_picture_path(const std::string& json, const std::string& image);

// The frames of the sheet cut from its picture, each on its canvas (transparent where a
// trimmed frame leaves it). The views share the picture. Empty on success, else why not
// (a frame beyond the picture).
std::string sheet_frames(const std::shared_ptr<const PictureView>& picture,
                         const SpriteSheet& sheet,
                         std::vector<std::unique_ptr<PictureView>>* frames);

#endif // ASEPRITE_H
