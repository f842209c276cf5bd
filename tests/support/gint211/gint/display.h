/* A stand-in for tests: the image structure of gint 2.11 and later, the header word then
   a pointer to the pixel data. Written from the structure's description, not gint's header. */
#ifndef GINT_DISPLAY_H
#define GINT_DISPLAY_H

#include <stdint.h>

enum
{
    IMAGE_MONO = 0,
    IMAGE_MONO_ALPHA = 1,
    IMAGE_GRAY = 2,
    IMAGE_GRAY_ALPHA = 3,
};

typedef struct
{
    unsigned int gray : 1;
    unsigned int : 3;
    unsigned int profile : 4;
    unsigned int width : 12;
    unsigned int height : 12;
    uint8_t* data;
} __attribute__((packed, aligned(4))) bopti_image_t;

#endif
