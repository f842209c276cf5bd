/*
 * bitloom/unpack.h: unpacks the NAME_packed[] arrays that bitloom-convert --compress writes.
 * Plain C89, no allocation, no library call; tested with gcc -std=c89 -pedantic -Wall -Wextra.
 *
 * Declarations everywhere; the code in exactly one C file of the program:
 *
 *     #define BITLOOM_UNPACK_IMPLEMENTATION
 *     #include <bitloom/unpack.h>
 *
 * A packed stream records its own method, the unpacked size and its own length:
 *
 *     byte 0       method: 1 run lengths; 2 LZSS, with the bits of a far match's distance
 *                  in bits 4-6 (7 + their value)
 *     1 to 4 bytes the unpacked size, 7 bits a byte, low first, bit 7 set where more follow
 *     1 to 4 bytes the length of the data that follows, written the same way
 *     data         run lengths: a byte c < 128 is followed by c + 1 bytes to copy; a byte
 *                  c >= 128 by one byte to repeat c - 125 times.
 *                  LZSS: a flag byte, then 8 items, one for each flag bit from the lowest:
 *                  0 one byte to copy; 1 a match. A match byte m below 128 repeats
 *                  (m >> 4) + 2 bytes from (m & 15) + 1 back (a row of a 128-pixel screen is
 *                  16 back). From 128 up, m and the next byte are a 15-bit word, high byte
 *                  first: its low bits (as many as the method says) are the distance back
 *                  less one, its high bits the length less 3; where those are all ones,
 *                  one byte more adds to the length.
 *
 * Every function returns the number of bytes it wrote, or 0 for a damaged stream or one that
 * does not fit. None writes past the room it is given or reads past the stream's recorded
 * length (the _bounded forms: past packed_size either), whatever the bytes.
 */
#ifndef BITLOOM_UNPACK_H
#define BITLOOM_UNPACK_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Unpacks the stream into out, which has room for size bytes. */
size_t bitloom_unpack(const unsigned char* packed, unsigned char* out, size_t size);

/* The same, reading no more than packed_size bytes of packed (sizeof NAME_packed). */
size_t bitloom_unpack_bounded(const unsigned char* packed, size_t packed_size, unsigned char* out,
                              size_t size);

/* Unpacks a picture of width x height pixels in ML bytes ((width + 7) / 8 bytes a row, the
 * leftmost pixel in the high bit) row by row into a 128 x 64 VRAM of 16 bytes a row, with
 * its top left corner at pixel (x, y). x must be a multiple of 8 and the picture must lie
 * inside the screen; it replaces the whole bytes it covers. Returns the picture's bytes. */
size_t bitloom_unpack_vram(const unsigned char* packed, unsigned char* vram, int x, int y,
                           int width, int height);

/* The same, reading no more than packed_size bytes of packed. */
size_t bitloom_unpack_vram_bounded(const unsigned char* packed, size_t packed_size,
                                   unsigned char* vram, int x, int y, int width, int height);

#ifdef __cplusplus
}
#endif

#endif /* BITLOOM_UNPACK_H */

#ifdef BITLOOM_UNPACK_IMPLEMENTATION
#ifndef BITLOOM_UNPACK_IMPLEMENTED
#define BITLOOM_UNPACK_IMPLEMENTED

#ifdef __cplusplus
extern "C" {
#endif

/* Reads one size field at *at, of the *room bytes left; 0 where it is cut short or too long. */
static int bitloom_unpack_size_field(const unsigned char** at, size_t* room, size_t* value)
{
    const unsigned char* p = *at;
    size_t v = 0;
    int shift;
    for (shift = 0; shift < 28; shift += 7) {
        if (*room == 0)
            return 0;
        --*room;
        v |= (size_t)(*p & 0x7F) << shift;
        if (!(*p++ & 0x80)) {
            *at = p;
            *value = v;
            return 1;
        }
    }
    return 0;
}

/*
 * The one decoder: unpacks exactly want bytes into rows of row_bytes bytes that lie stride
 * bytes apart from out (row_bytes == stride for plain memory). Returns want, or 0.
 */
static size_t bitloom_unpack_rows(const unsigned char* packed, size_t packed_size,
                                  unsigned char* out, size_t want, size_t row_bytes, size_t stride,
                                  int exact)
{
    const unsigned char* in = packed;
    const unsigned char* end;
    unsigned char* dst = out;
    size_t unpacked, length, room, done = 0, col = 0;
    unsigned method;
    /* A plain output is one long row: the column reaches its end only after the last byte. */
#define BITLOOM_UNPACK_PUT(b)                                                                      \
    do {                                                                                           \
        if (col == row_bytes) {                                                                    \
            col = 0;                                                                               \
            dst += stride - row_bytes;                                                             \
        }                                                                                          \
        *dst++ = (b);                                                                              \
        ++col;                                                                                     \
        ++done;                                                                                    \
    } while (0)

    if (packed_size < 3)
        return 0;
    method = *in++;
    room = packed_size - 1;
    if (!bitloom_unpack_size_field(&in, &room, &unpacked) ||
        !bitloom_unpack_size_field(&in, &room, &length))
        return 0;
    if (unpacked == 0 || unpacked > want || (exact && unpacked != want))
        return 0;
    if (length > room)
        return 0;
    end = in + length;

    if (method == 1) {
        while (in != end) {
            unsigned c = *in++;
            if (c < 128) {
                size_t n = (size_t)c + 1;
                if (n > (size_t)(end - in) || n > unpacked - done)
                    return 0;
                while (n--)
                    BITLOOM_UNPACK_PUT(*in++);
            } else {
                size_t n = (size_t)c - 125;
                unsigned char b;
                if (in == end || n > unpacked - done)
                    return 0;
                b = *in++;
                while (n--)
                    BITLOOM_UNPACK_PUT(b);
            }
        }
    } else if ((method & 0x8F) == 2) {
        unsigned distance_bits = 7 + ((method >> 4) & 7);
        size_t distance_mask = ((size_t)1 << distance_bits) - 1;
        size_t long_length = ((size_t)1 << (15 - distance_bits)) - 1;
        unsigned flags = 0;
        int left = 0;
        while (in != end) {
            if (left == 0) {
                flags = *in++;
                left = 8;
                if (in == end)
                    return 0; /* a flag byte with nothing after it */
            }
            if (flags & 1) {
                size_t word, distance, n, back_row, back_col;
                const unsigned char* src;
                size_t src_col;
                word = *in++;
                if (!(word & 0x80)) {
                    distance = (word & 15) + 1;
                    n = (word >> 4) + 2;
                } else {
                    if (in == end)
                        return 0;
                    word = ((word & 0x7F) << 8) | *in++;
                    distance = (word & distance_mask) + 1;
                    n = word >> distance_bits;
                    if (n == long_length) {
                        if (in == end)
                            return 0;
                        n += *in++;
                    }
                    n += 3;
                }
                if (distance > done || n > unpacked - done)
                    return 0;
                /* Where the byte distance back lies among the rows written. */
                back_row = (done - distance) / row_bytes;
                back_col = (done - distance) % row_bytes;
                src = out + back_row * stride + back_col;
                src_col = back_col;
                while (n--) {
                    unsigned char b;
                    if (src_col == row_bytes) {
                        src_col = 0;
                        src += stride - row_bytes;
                    }
                    b = *src++;
                    ++src_col;
                    BITLOOM_UNPACK_PUT(b);
                }
            } else {
                if (done == unpacked)
                    return 0;
                BITLOOM_UNPACK_PUT(*in++);
            }
            flags >>= 1;
            --left;
        }
    } else {
        return 0;
    }
#undef BITLOOM_UNPACK_PUT
    return done == unpacked ? unpacked : 0;
}

size_t bitloom_unpack_bounded(const unsigned char* packed, size_t packed_size, unsigned char* out,
                              size_t size)
{
    if (!packed || !out || size == 0)
        return 0;
    return bitloom_unpack_rows(packed, packed_size, out, size, size, size, 0);
}

size_t bitloom_unpack(const unsigned char* packed, unsigned char* out, size_t size)
{
    /* The stream's own length fields bound what is read. */
    return bitloom_unpack_bounded(packed, (size_t)-1, out, size);
}

size_t bitloom_unpack_vram_bounded(const unsigned char* packed, size_t packed_size,
                                   unsigned char* vram, int x, int y, int width, int height)
{
    size_t row_bytes;
    if (!packed || !vram || width <= 0 || height <= 0 || x < 0 || y < 0 || x % 8 != 0 ||
        width > 128 - x || height > 64 - y)
        return 0;
    row_bytes = ((size_t)width + 7) / 8;
    return bitloom_unpack_rows(packed, packed_size, vram + (size_t)y * 16 + (size_t)x / 8,
                               row_bytes * (size_t)height, row_bytes, 16, 1);
}

size_t bitloom_unpack_vram(const unsigned char* packed, unsigned char* vram, int x, int y,
                           int width, int height)
{
    return bitloom_unpack_vram_bounded(packed, (size_t)-1, vram, x, y, width, height);
}

#ifdef __cplusplus
}
#endif

#endif /* BITLOOM_UNPACK_IMPLEMENTED */
#endif /* BITLOOM_UNPACK_IMPLEMENTATION */
