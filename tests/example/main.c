/* Draws the level from its tiles, then the player, as text: '#' for a dark pixel. */
#include <stdio.h>

#include "level.h"
#include "player.h"
#include "tiles.h"

#define TILE 8
#define COLUMNS 4
#define ROWS 2

/* One bit a pixel, rows of whole bytes, the leftmost pixel in the highest bit. */
static int dark(const unsigned char* bytes, int width, int x, int y)
{
    return (bytes[y * ((width + 7) / 8) + x / 8] >> (7 - x % 8)) & 1;
}

int main(void)
{
    const unsigned tileCount = sizeof tiles / sizeof tiles[0];
    int row, column, x, y;

    if (sizeof level != COLUMNS * ROWS || sizeof player != TILE * TILE / 8)
        return 1;
    for (row = 0; row < ROWS; ++row) {
        for (y = 0; y < TILE; ++y) {
            for (column = 0; column < COLUMNS; ++column) {
                const unsigned index = level[row * COLUMNS + column];
                if (index >= tileCount)
                    return 1;
                for (x = 0; x < TILE; ++x)
                    putchar(dark(tiles[index], TILE, x, y) ? '#' : '.');
            }
            putchar('\n');
        }
    }
    putchar('\n');
    for (y = 0; y < TILE; ++y) {
        for (x = 0; x < TILE; ++x)
            putchar(dark(player, TILE, x, y) ? '#' : '.');
        putchar('\n');
    }
    return 0;
}
