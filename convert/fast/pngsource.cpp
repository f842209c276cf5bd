#include "pngsource.h"

#include "pngfile.h"

namespace {

// A picture's cells held by its view.
class HeldCells final : public PictureView
{
  public:
    explicit HeldCells(Picture picture) : picture_(std::move(picture)), view_(picture_) {}
    int width() const override { return view_.width(); }
    int height() const override { return view_.height(); }
    bool hasAlpha() const override { return view_.hasAlpha(); }
    void cells(int y, std::uint16_t* out) const override { view_.cells(y, out); }

  private:
    Picture picture_;
    PictureCells view_;
};

} // namespace

SourceAnswer PngPictureSource::read(const std::string& path, std::unique_ptr<PictureView>* picture,
                                    std::string* message) const
{
    (void)message;
    Picture cells;
    if (png_file_cells(path.c_str(), &cells) != 0)
        return SourceAnswer::Declined;
    picture->reset(new HeldCells(std::move(cells)));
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
