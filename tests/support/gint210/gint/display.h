/* A stand-in for tests: the image structure of gint 2.10 and before, the header word then
   the pixel data itself. Written from the structure's description, not gint's header. */
#ifndef GINT_DISPLAY_H
#define GINT_DISPLAY_H

#include <stdint.h>

typedef struct
{
    unsigned int gray : 1;
    unsigned int : 3;
    unsigned int profile : 4;
    unsigned int width : 12;
    unsigned int height : 12;
    uint8_t data[];
} __attribute__((packed, aligned(4))) bopti_image_t;

#endif
