#ifndef ENCODING_H
#define ENCODING_H

#include <QImage>

// Every picture is reduced to one bit a pixel, 1 for dark (red + green + blue <= 383),
// in the ML layout: rows top first, each row padded to whole bytes, leftmost pixel in
// bit 7. The variant layout holds the same bits as one continuous stream, rows not
// padded, only the unused low bits of the last byte 0.

// One encoded picture.
struct Image
{
    int size;            // number of bytes at data
    unsigned char* data; // the bytes; null where none were made
};

// One tileset cut into elements.
struct Set
{
    int count;                // number of elements
    int width;                // width of one element in pixels
    int height;               // height of one element in pixels
    int size;                 // bytes per element
    unsigned char** elements; // count pointers to size bytes each; null where none were made
};

// One map of element indices.
struct Map
{
    int count;           // number of cells, width x height
    int width;           // columns
    int height;          // rows
    unsigned char* data; // count indices, row by row; 255 where no element matched
};

// Layouts of a tileset picture; also the ids of the Set page's radio buttons.
enum BorderKind
{
    NoBorders = 0,   // elements edge to edge
    Separation = 1,  // a one-pixel line between neighbours
    FullBorders = 2, // a one-pixel line between neighbours and around the outside
};

// Encodes a picture into its ML record and its variant record (both zeroed on entry; a
// null variant is not made). Returns 0 on success, 1 for a picture without pixels (records
// untouched) and -1 when a buffer cannot be allocated or a size does not fit in an int (pointers
// left null).
int encode_image(QImage image, Image* ml, Image* variant);

// Cuts a tileset into w x h elements under the given layout and encodes each of them
// into the ML record and the variant record (both zeroed on entry; a null variant is not
// made). Returns 0 on success, 1 when w or h is below 1 or not one whole element fits (records
// untouched) and -1 when a buffer cannot be allocated or a count does not fit in an int.
int encode_set(QImage image, int w, int h, BorderKind borders, Set* ml, Set* variant);

// Cuts a map picture into cells of the tileset's element size, edge to edge, and stores
// for each cell the index (modulo 256) of the first equal element, 255 for none.
// The tileset must come from a successful encode_set. Returns 0 when every cell matched,
// 2 when some did not, 1 when not one whole cell fits (record untouched) and -1 when a
// buffer cannot be allocated or the count does not fit in an int.
int encode_map(QImage image, Set* tileset, Map* map);

// Free the buffers that an encoder made for a record and zero the record (not the record
// itself, which its maker owns). For programs and tests that end a record's life; the
// window never does, since its records live as long as its entries.
void release_image(Image* image);
void release_set(Set* set);
void release_map(Map* map);

inline void release(Image* image)
{
    release_image(image);
}
inline void release(Set* set)
{
    release_set(set);
}
inline void release(Map* map)
{
    release_map(map);
}

// A zeroed record whose buffers are released when it goes out of scope.
template <typename Record> struct OwnedRecord : Record
{
    OwnedRecord() : Record{} {}
    OwnedRecord(const OwnedRecord&) = delete;
    OwnedRecord& operator=(const OwnedRecord&) = delete;
    ~OwnedRecord() { release(this); }
};

#endif // ENCODING_H
