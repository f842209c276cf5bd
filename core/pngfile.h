#ifndef PNGFILE_H
#define PNGFILE_H

#include "picture.h"
#include "pngroad.h"

#include <cstddef>

// A regular file read whole into memory for the PNG road. It is read, not mapped: a file
// that shrinks under a mapping kills the reader with SIGBUS. What a file that changes
// while read ends as is what was read; the road then refuses it or takes it.
class PngFile
{
  public:
    PngFile() = default;
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;
    ~PngFile();

    // False when path is "-" (standard input), not a regular file, shorter than the PNG
    // signature or cannot be read. A FIFO or a device is not even opened (its writer
    // would see the reader come and go): such a path is left to the general road, which
    // reads it once.
    bool read(const char* path);

    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

  private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// encode_png on the regular file at path; 1 also when PngFile::read refuses it.
int encode_png_file(const char* path, Image* ml, Image* variant, PngSize* size_out);

// png_cells on the regular file at path; 1 also when PngFile::read refuses it.
int png_file_cells(const char* path, Picture* picture);

#endif // PNGFILE_H
