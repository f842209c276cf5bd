#ifndef SIZELIMITS_H
#define SIZELIMITS_H

#include <cstdint>

// The largest picture Bitloom decodes, in pixels of any shape: 8192 x 8192. Beyond it the
// decoded picture, the window's 32-bit thumbnail and the text would take gigabytes, and a
// small compressed file could exhaust the machine's memory.
constexpr std::int64_t largest_picture = std::int64_t(8192) * 8192;

// The most bytes read from one file or device: a picture of largest_picture pixels takes
// less in every format read here, binary or written as decimal text of 8-bit samples.
constexpr std::int64_t largest_input = std::int64_t(1) << 30;

#endif
