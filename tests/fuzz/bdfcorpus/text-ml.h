/* Four glyphs from U+0030, found by byte offset, every row starting a new byte. */
#define font_HEIGHT 3
#define font_COUNT 4
#define font_SPACING 1
#define font_RANGES 1
static const unsigned long font_ranges[1][2] = {
	{ 0x0030, 4 },
};
static const unsigned char font_width[4] = { 1, 3, 5, 2 };
static const unsigned short font_offset[4] = { 0, 3, 6, 9 };
/* 192, 64, 224 are the rows 110, 010, 111. */
static const unsigned char font_bits[12] = { 128, 128, 128, 192, 64, 224, 248, 0, 248, 0, 0, 0 };
