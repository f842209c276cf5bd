#ifndef MATCHING_H
#define MATCHING_H

#include "encoding.h"
#include "pixels.h"

// Bits of a cell's orientation when it matched a flipped element. The cell is the element
// transposed first (square elements only), then mirrored: the order in which Tiled applies
// its flags (diagonal, then horizontal and vertical).
enum FlipBit
{
    MirroredLeftRight = 1,
    MirroredTopBottom = 2,
    Transposed = 4,
};

// What the matcher found for every cell of a map, row by row.
struct CellMatches
{
    int count;            // number of cells, columns x rows
    int columns;          // cells across
    int rows;             // cells down
    int unmatched;        // cells that matched no element
    int* indices;         // count full element indices (no modulo); -1 where none matched
    unsigned char* flips; // count FlipBit sets, 0 for an exact match or none; null without flips
};

// Cuts a map picture into cells of the tileset's element size, edge to edge from the top
// left, and matches each cell against the tileset's elements with one hash look-up. The
// lowest index wins; with flips a cell also matches an element mirrored left-right,
// top-bottom or both and, for square elements, transposed (all eight orientations), and an
// exact match wins over a flipped one of the same index.
// Either output may be null. map, when given, is filled as encode_map fills it (index
// modulo 256, 255 for none); matches gets the full indices and, with flips, orientations.
// Returns 0 when every cell matched, 2 when some did not (both outputs complete), 1 when the
// element size is below 1 or not one whole cell fits (outputs untouched) and -1 when the
// count does not fit in an int (outputs untouched) or a buffer cannot be allocated (sizes
// filled, pointers null).
int match_map(const PictureView& image, const Set* tileset, bool flips, Map* map,
              CellMatches* matches);

// Writes to out the w x h element in the ML layout, turned by the FlipBit set flips
// (transposed first, then mirrored); out holds h x ((w + 7) / 8) bytes and must not overlap
// element. Transposed is for square elements only and ignored otherwise.
void orient_element(const unsigned char* element, int w, int h, int flips, unsigned char* out);

// Cuts a level picture into w x h cells, edge to edge, and keeps each distinct cell once
// (with flips, once for all its orientations), in order of first appearance: tiles becomes
// an ML record as encode_set makes it, element i being the first cell of its kind as it
// appears, and matches the index of each cell and, with flips, its orientation relative to
// that element, so that match_map of the level against tiles gives the same indices and
// flips. Both records come in zeroed. Returns 0 on success, 1 when w or h is below 1 or not
// one whole cell fits and -1 when a buffer cannot be allocated or a count does not fit in an
// int; both records untouched unless 0.
int tiles_from_level(const PictureView& level, int w, int h, bool flips, Set* tiles,
                     CellMatches* matches);

// The level a map stands for, columns x rows cells of the tileset's elements: each cell drawn
// with the element its index names, turned by its FlipBit set (none when flips is null); a
// cell whose index names no element (-1, 255 of a smaller tileset) stays clear.
BitPlane draw_level(const Set& tiles, const int* indices, const unsigned char* flips, int columns,
                    int rows);

// Frees the buffers of a CellMatches and zeroes it.
void release_matches(CellMatches* matches);

inline void release(CellMatches* matches)
{
    release_matches(matches);
}

#endif // MATCHING_H
