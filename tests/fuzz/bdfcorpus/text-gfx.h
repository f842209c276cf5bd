/*
 * Four glyphs for Adafruit GFX, each found by its byte offset into one shared bitmap array.
 */
#include <Adafruit_GFX.h>
/* Rows run on unpadded within a glyph: 0xcb, 0x80 holds 110, 010, 111. */
const uint8_t font_bitmaps[] PROGMEM = { 0xe0, 0xcb, 0x80, 0xf8, 0x3e };
const GFXglyph font_glyphs[] PROGMEM = {
	{ 0, 1, 3, 2, 0, -3 }, /* U+0030 */
	{ 1, 3, 3, 4, 0, -3 }, /* U+0031 */
	{ 3, 5, 3, 6, 0, -3 }, /* U+0032 */
	{ 5, 0, 0, 3, 0, 0 }, /* U+0033 */
};
const GFXfont font PROGMEM = { (uint8_t *)font_bitmaps, (GFXglyph *)font_glyphs, 0x0030, 0x0033, 3 };
