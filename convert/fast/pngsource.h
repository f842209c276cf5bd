#ifndef PNGSOURCE_H
#define PNGSOURCE_H

#include "picturesource.h"

// The pictures of bitloom-convert without Qt: regular PNG files that the PNG road reads into
// cells, and the frames of a GIF (composed by core's reader) or of a sequence of such PNGs.
// It declines everything else before reading a byte of it (standard input, a FIFO, a
// device, a file that is no PNG) and, having read a regular file only, any PNG that the road
// leaves to Qt's reader: the picture reader then reads them.
class PngPictureSource final : public PictureSource
{
  public:
    SourceAnswer read(const std::string& path, std::unique_ptr<PictureView>* picture,
                      std::string* message) const override;
    SourceAnswer readFrames(const std::string& path,
                            std::vector<std::unique_ptr<PictureView>>* frames,
                            std::string* message) const override;
    SourceAnswer readTimedFrames(const std::string& path,
                                 std::vector<std::unique_ptr<PictureView>>* frames,
                                 FrameTiming* timing, std::string* message) const override;
    // A regular PNG file's IHDR size, from its first 24 bytes.
    bool headerSize(const std::string& path, int* width, int* height) const override;
    SourceAnswer readColours(const std::string& path, bool frames,
                             std::vector<std::unique_ptr<GintPictureView>>* pictures,
                             std::string* message) const override;
};

#endif // PNGSOURCE_H
