#ifndef FONTSTANDINS_H
#define FONTSTANDINS_H

// The stand-in headers: font_t as gint's fx-9860G font structure is described, and GFXfont
// as Adafruit GFX describes it, declared here and not taken from either library.
inline constexpr char standin_gint[] = R"(#include <stddef.h>
#include <stdint.h>
__extension__ typedef struct {
	char const *name;
	uint8_t bold :1, italic :1, serif :1, mono :1, :3, prop :1;
	uint8_t line_height;
	uint8_t data_height;
	uint8_t block_count;
	uint32_t glyph_count;
	uint8_t char_spacing;
#ifdef STANDIN_GINT_211
	uint8_t line_distance;
#else
	uint8_t :8;
#endif
	uint16_t :16;
	/* The calculator allocates bit-fields from the top bit down: start is bits 31-12. */
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	struct { uint32_t length :12; uint32_t start :20; } const *blocks;
#else
	struct { uint32_t start :20; uint32_t length :12; } const *blocks;
#endif
	uint32_t const *data;
	union {
		struct { uint16_t width; uint16_t storage_size; };
		struct { uint16_t const *glyph_index; uint8_t const *glyph_width; };
	};
} font_t;
)";

inline constexpr char standin_gfx[] = R"(#include <stdint.h>
#define PROGMEM
typedef struct {
	uint16_t bitmapOffset;
	uint8_t width, height, xAdvance;
	int8_t xOffset, yOffset;
} GFXglyph;
typedef struct {
	uint8_t *bitmap;
	GFXglyph *glyph;
	uint16_t first, last;
	uint8_t yAdvance;
} GFXfont;
)";

#endif // FONTSTANDINS_H
