#ifndef PICTURESOURCE_H
#define PICTURESOURCE_H

#include "conversion.h"
#include "gint.h"
#include "output.h"
#include "picture.h"

#include <memory>
#include <string>
#include <vector>

// Where the commands' pictures come from. bitloom-convert reads PNG files on the PNG road
// alone; its picture reader, the Qt program, reads every format Qt reads. The commands are
// the same over both, so the text is the same whichever reads the picture.

enum class SourceAnswer
{
    Loaded,   // the picture (or its frames) is there
    Failed,   // it cannot be read: the window's message says why
    Declined, // this source does not read it (nothing read that cannot be read again):
              // the whole request goes to the picture reader, nothing written yet
};

struct Request;

// A level that tiles or tiled made for a larger run: the header's pieces, the files written
// beside it, its warnings and the files it was read from.
struct LevelMade
{
    std::vector<std::string> pieces;
    std::vector<OutputText> files;     // tiles: the tileset picture and the Tiled map
    std::vector<std::string> warnings; // each with its place
    std::vector<std::string> inputs;   // tiled: the map, its tileset files and pictures
};

class PictureSource
{
  public:
    virtual ~PictureSource() = default;
    // Reads the picture at path ("-" for standard input) as the window loads a dropped
    // file. Called from several threads at once.
    virtual SourceAnswer read(const std::string& path, std::unique_ptr<PictureView>* picture,
                              std::string* message) const = 0;
    // Every frame of an animated picture (a GIF; another picture gives its one frame).
    virtual SourceAnswer readFrames(const std::string& path,
                                    std::vector<std::unique_ptr<PictureView>>* frames,
                                    std::string* message) const = 0;
    // The frames with what the file tells of their timing (a GIF's delays); a source that
    // reads no timing leaves it empty.
    virtual SourceAnswer readTimedFrames(const std::string& path,
                                         std::vector<std::unique_ptr<PictureView>>* frames,
                                         FrameTiming* timing, std::string* message) const
    {
        *timing = FrameTiming();
        return readFrames(path, frames, message);
    }
    // The frames of the file with their timing, or with sheet, of the Aseprite sheet whose
    // JSON is at path: its picture read by read(), the frames cut from it.
    SourceAnswer readAnimation(const std::string& path, bool sheet,
                               std::vector<std::unique_ptr<PictureView>>* frames,
                               FrameTiming* timing, std::string* message) const;
    // The size of the picture at path as its file's header gives it, without decoding the
    // picture; false when the source cannot tell so cheaply (standard input, a FIFO, a
    // format it does not read that way).
    virtual bool headerSize(const std::string& path, int* width, int* height) const
    {
        (void)path;
        (void)width;
        (void)height;
        return false;
    }
    // The picture (or with frames, its frames) as RGBA8 rows, for gint's colours, which the
    // cells' sums cannot tell apart. A source without colours declines.
    virtual SourceAnswer readColours(const std::string& path, bool frames,
                                     std::vector<std::unique_ptr<GintPictureView>>* pictures,
                                     std::string* message) const
    {
        (void)path;
        (void)frames;
        (void)pictures;
        (void)message;
        return SourceAnswer::Declined;
    }
    // Whether readTiledMap reads maps: a source that does not is asked for none, and a run
    // that needs one is handed on before anything is converted.
    virtual bool readsTiledMaps() const { return false; }
    // The text of the map saved by Tiled at request.picture, as the tiled command makes it
    // from the request's options. Failed with *message, its place first, when the map
    // cannot be used. Called from several threads at once.
    virtual SourceAnswer readTiledMap(const Request& request, LevelMade* level,
                                      std::string* message) const
    {
        (void)request;
        (void)level;
        (void)message;
        return SourceAnswer::Declined;
    }
};

#endif // PICTURESOURCE_H
