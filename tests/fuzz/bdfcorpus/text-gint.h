/*
 * A proportional gint font of four glyphs, each packed into one 32-bit word.
 */
#include <gint/display.h>
/* The low 12 bits count the block's glyphs, the rest is its first code point: 4 from 0x30. */
static const uint32_t font_blocks[1] = { 0x00030004 };
static const uint32_t font_glyphs[4] = { 0xe0000000, 0xcb800000, 0xf83e0000, 0x00000000 };
static const uint16_t font_index[1] = { 0 };
static const uint8_t font_width[4] = { 1, 3, 5, 1 };
const font_t font = {
	.name = NULL,
	.prop = 1,
	.line_height = 3, .data_height = 3,
	.block_count = 1, .glyph_count = 4,
	.char_spacing = 1,
	.line_distance = 4,
	.blocks = (void *)font_blocks,
	.data = (uint32_t *)font_glyphs,
	.glyph_index = (uint16_t *)font_index,
	.glyph_width = (uint8_t *)font_width,
};
