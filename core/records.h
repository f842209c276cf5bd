#ifndef RECORDS_H
#define RECORDS_H

// The records the encoders fill: plain C structs, as the window and the programs hand them on.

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

// What a conversion makes: one picture, a set of elements or a map of element indices.
enum class Kind
{
    Image,
    Set,
    Map,
};

// "image", "set" or "map".
const char* kind_name(Kind kind);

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

#endif // RECORDS_H
