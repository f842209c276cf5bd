/*
 * Gives the frames and timing of an animation, from the file itself or from an Aseprite sheet. For
 * a sheet, the JSON is parsed first, because it names the picture that the virtual read() then
 * loads and sheet_frames cuts up.
 */
#include "picturesource.h"

#include "aseprite.h"
#include "pngfile.h"

SourceAnswer PictureSource::readAnimation(const std::string& path, bool sheet,
                                          std::vector<std::unique_ptr<PictureView>>* frames,
                                          FrameTiming* timing, std::string* message) const
{
    if (!sheet)
        return readTimedFrames(path, frames, timing, message);
    *timing = FrameTiming();
    frames->clear();
    // The JSON is read here whichever source reads the picture, so both programs read it
    // alike; only the sheet picture is the source's.
    PngFile json;
    if (!json.read(path.c_str()) || !is_json_object(json.data(), json.size())) {
        *message = "not an Aseprite sheet's JSON (a regular file holding a JSON object)";
        return SourceAnswer::Failed;
    }
    SpriteSheet parsed;
    *message = read_sprite_sheet(
        std::string(reinterpret_cast<const char*>(json.data()), json.size()), &parsed);
    // An empty message means success, here and after sheet_frames.
    if (!message->empty())
        return SourceAnswer::Failed;
    const std::string picturePath = sheet_picture_path(path, parsed.image);
    std::unique_ptr<PictureView> picture;
    const SourceAnswer answer = read(picturePath, &picture, message);
    if (answer != SourceAnswer::Loaded) {
        // The picture's name goes in front because the fault lies there, not in the JSON at path;
        // Declined passes through unprefixed.
        if (answer == SourceAnswer::Failed)
            *message = parsed.image + ": " + *message;
        return answer;
    }
    *message = sheet_frames(std::shared_ptr<const PictureView>(std::move(picture)), parsed, frames);
    if (!message->empty())
        return SourceAnswer::Failed;
    // Filled only once cutting has succeeded, so a failed sheet leaves the timing empty.
    for (const SheetFrame& frame : parsed.frames)
        timing->durations.push_back(frame.duration);
    timing->tags = parsed.tags;
    return SourceAnswer::Loaded;
}
