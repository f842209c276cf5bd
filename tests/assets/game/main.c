/*
 * Checks that each packed array declared by assets.h unpacks to exactly the bytes of its plain
 * counterpart, and that two source files see the same title. main compares its own count of
 * nonzero title bytes with the one from title_ink, then passes five pairs of arrays to same. A
 * failed check does not stop the later ones, and the exit status is 0 only if all pass.
 */
#include "assets.h"
#include "menu.h"

#define BITLOOM_UNPACK_IMPLEMENTATION
#include <bitloom/unpack.h>

#include <stdio.h>
#include <string.h>

static unsigned char out[4096];

/* Unpacks a packed array and compares it with the same picture's array as it is. */
static int same(const char* what, const unsigned char* packed, size_t size, const void* raw,
                size_t rawSize)
{
    if (size != rawSize || size > sizeof out) {
        printf("%s: %lu bytes unpacked, %lu as they are\n", what, (unsigned long)size,
               (unsigned long)rawSize);
        return 0;
    }
    /* Filling first keeps bytes left by the previous call from passing for this one's result. */
    memset(out, 0xa5, sizeof out);
    if (bitloom_unpack(packed, out, size) != size || memcmp(out, raw, size) != 0) {
        printf("%s: unpacked bytes differ\n", what);
        return 0;
    }
    return 1;
}

int main(void)
{
    unsigned ink = 0;
    unsigned i;
    int ok = 1;
    for (i = 0; i < sizeof title; ++i)
        ink += title[i] != 0;
    if (ink != title_ink()) {
        printf("the two files read other titles\n");
        ok = 0;
    }
    ok &= same("title", title_lzss_packed, TITLE_LZSS_SIZE, title, sizeof title);
    ok &= same("sprite", sprite_rle_packed, SPRITE_RLE_SIZE, sprite, sizeof sprite);
    ok &= same("sprite_mask", sprite_rle_mask_packed, SPRITE_RLE_MASK_SIZE, sprite_mask,
               sizeof sprite_mask);
    ok &= same("tiles", tiles_auto_packed, TILES_AUTO_SIZE, tiles, sizeof tiles);
    ok &= same("level", level_lzss_packed, LEVEL_LZSS_SIZE, level, sizeof level);
    printf(ok ? "unpacked: ok\n" : "unpacked: FAILED\n");
    return ok ? 0 : 1;
}
