#include "menu.h"

#include "assets.h"

/* The second file that reads the title: it shares the one copy with main.c. */
unsigned title_ink(void)
{
    unsigned ink = 0;
    unsigned i;
    for (i = 0; i < sizeof title; ++i)
        ink += title[i] != 0;
    return ink;
}
