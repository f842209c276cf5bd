#ifndef ROADINPUT_H
#define ROADINPUT_H

#include <QImage>

#include <cstddef>

// The first bytes of a fuzz input choose how the picture that follows them goes down the
// road; the seed generator writes them the same way.
//
//   byte 0  element width + 1   (taken modulo 34, so -1 to 32)
//   byte 1  element height + 1  (likewise)
//   byte 2  layout + 3 x format (layout modulo 3; format modulo QImage::NImageFormats,
//           0 keeping the picture as it was loaded)
//   byte 3  allocation to fail + 32 x way in
//           (low five bits: 1 to 12 makes that allocation of the encoders fail, anything
//           else none; top three bits: 0 a file, 1 the frames of a file, 2 to 7 image
//           data handed to the window with the type of dataSuffixes[way - 2])
struct RoadInput
{
    static constexpr std::size_t headerSize = 4;
    static constexpr int widthRange = 34;
    static constexpr int lastFailure = 12;

    enum Way
    {
        File = 0,
        Frames = 1,
        FirstData = 2, // and up: image data of the type dataSuffixes[way - FirstData]
    };
    static constexpr const char* dataSuffixes[6] = {"png", "jpeg", "tiff", "gif", "bmp", "xbm"};

    int width = 0;
    int height = 0;
    int layout = 0;
    QImage::Format format = QImage::Format_Invalid;
    long failure = 0;
    int way = File;

    static RoadInput read(const unsigned char* header)
    {
        RoadInput input;
        input.width = header[0] % widthRange - 1;
        input.height = header[1] % widthRange - 1;
        input.layout = header[2] % 3;
        input.format = static_cast<QImage::Format>(header[2] / 3 % QImage::NImageFormats);
        input.failure = (header[3] & 31) <= lastFailure ? header[3] & 31 : 0;
        input.way = header[3] >> 5;
        return input;
    }

    void write(unsigned char* header) const
    {
        header[0] = static_cast<unsigned char>(width + 1);
        header[1] = static_cast<unsigned char>(height + 1);
        header[2] = static_cast<unsigned char>(layout + 3 * int(format));
        header[3] = static_cast<unsigned char>(failure | way << 5);
    }
};

#endif // ROADINPUT_H
