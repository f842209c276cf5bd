#ifndef HEXDIGITS_H
#define HEXDIGITS_H

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other character: for
// every reader of hexadecimal numbers (declarations, gint's sources, BDF bitmaps, character
// sets, font file names).
inline int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

#endif // HEXDIGITS_H
