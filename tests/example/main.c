/* Draws the level from its tiles, then the sprites, as text: '#' for a dark pixel. */
#include <stdio.h>

#include "assets.h"

/* One bit a pixel, rows of whole bytes, the leftmost pixel in the highest bit. */
static int dark(const unsigned char* bytes, int width, int x, int y)
{
    return (bytes[y * ((width + 7) / 8) + x / 8] >> (7 - x % 8)) & 1;
}

static void draw(const unsigned char* bytes, int width, int height)
{
    int x, y;
    for (y = 0; y < height; ++y) {
        for (x = 0; x < width; ++x)
            putchar(dark(bytes, width, x, y) ? '#' : '.');
        putchar('\n');
    }
    putchar('\n');
}

int main(void)
{
    int row, column, x, y;

    if (sizeof level != LEVEL_WIDTH * LEVEL_HEIGHT ||
        sizeof tiles / sizeof tiles[0] != TILES_COUNT ||
        sizeof player != PLAYER_HEIGHT * ((PLAYER_WIDTH + 7) / 8) ||
        sizeof heart != HEART_HEIGHT * ((HEART_WIDTH + 7) / 8))
        return 1;
    for (row = 0; row < LEVEL_HEIGHT; ++row) {
        for (y = 0; y < TILES_HEIGHT; ++y) {
            for (column = 0; column < LEVEL_WIDTH; ++column) {
                const unsigned index = level[row * LEVEL_WIDTH + column];
                if (index >= TILES_COUNT)
                    return 1;
                for (x = 0; x < TILES_WIDTH; ++x)
                    putchar(dark(tiles[index], TILES_WIDTH, x, y) ? '#' : '.');
            }
            putchar('\n');
        }
    }
    putchar('\n');
    draw(player, PLAYER_WIDTH, PLAYER_HEIGHT);
    draw(heart, HEART_WIDTH, HEART_HEIGHT);
    return 0;
}
