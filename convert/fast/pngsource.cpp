#include "pngsource.h"

#include "outcomes.h"
#include "pngcolours.h"

#include "pngfile.h"

SourceAnswer PngPictureSource::read(const std::string& path, std::unique_ptr<PictureView>* picture,
                                    std::string* message) const
{
    (void)message;
    Picture cells;
    if (png_file_cells(path.c_str(), &cells) != 0)
        return SourceAnswer::Declined;
    picture->reset(new HeldPicture(std::move(cells)));
    return SourceAnswer::Loaded;
}

SourceAnswer PngPictureSource::readFrames(const std::string& path,
                                          std::vector<std::unique_ptr<PictureView>>* frames,
                                          std::string* message) const
{
    (void)path;
    (void)frames;
    (void)message;
    return SourceAnswer::Declined;
}

SourceAnswer PngPictureSource::readColours(const std::string& path, bool frames,
                                           std::vector<std::unique_ptr<GintPictureView>>* pictures,
                                           std::string* message) const
{
    if (frames)
        return SourceAnswer::Declined;
    std::unique_ptr<GintPictureView> view;
    const int code = png_file_colour_view(path.c_str(), &view);
    if (code == 1)
        return SourceAnswer::Declined;
    if (code != 0 || !view) {
        *message = core::alloc_failure_message();
        return SourceAnswer::Failed;
    }
    pictures->clear();
    pictures->push_back(std::move(view));
    return SourceAnswer::Loaded;
}
