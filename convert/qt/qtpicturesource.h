#ifndef QTPICTURESOURCE_H
#define QTPICTURESOURCE_H

#include "picturesource.h"

// The pictures of bitloom-convert's picture reader: every format Qt reads, standard input,
// FIFOs and devices, and the frames of animated pictures, loaded as the window loads a
// dropped file (read.h), and the maps Tiled saves, as the tiled command reads them. It never
// declines.
class QtPictureSource final : public PictureSource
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
    // A regular file's size as Qt's reader for its format reads it from the header.
    bool headerSize(const std::string& path, int* width, int* height) const override;
    SourceAnswer readColours(const std::string& path, bool frames,
                             std::vector<std::unique_ptr<GintPictureView>>* pictures,
                             std::string* message) const override;
    bool readsTiledMaps() const override { return true; }
    SourceAnswer readTiledMap(const Request& request, LevelMade* level,
                              std::string* message) const override;
};

#endif // QTPICTURESOURCE_H
