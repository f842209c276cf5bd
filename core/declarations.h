#ifndef DECLARATIONS_H
#define DECLARATIONS_H

#include "layouts.h"
#include "pixels.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The way back from C text to pictures: reads the declarations Bitloom writes (in any
// layout, one- or two-dimensional, decimal or hexadecimal, bytes or words, with #define
// size constants and XBM files among them) or a plain brace list "{ 1, 2, 3 }", and turns
// their values back into bit planes. Names and messages are UTF-8 bytes.

// The reader's types are in namespace core, beside their Qt faces of the same names in
// pictures/qtdeclarations.h.
namespace core {

// One array of the text.
struct ParsedArray
{
    std::string name;   // empty for a plain brace list
    bool words = false; // declared unsigned short (or uint16_t)
    int rows = 0;       // first size of a two-dimensional array, else 0
    int values = 0;     // values in each row (of the whole array when one-dimensional)
    std::vector<unsigned char> bytes; // every value in order, a word as two bytes, high first

    // Bytes of one row (frame, element); the whole array when one-dimensional.
    int rowBytes() const { return values * (words ? 2 : 1); }
    int rowCount() const { return rows > 0 ? rows : 1; }
    const unsigned char* row(int i) const { return bytes.data() + std::size_t(i) * rowBytes(); }
};

using ParsedDefines = std::vector<std::pair<std::string, std::int64_t>>;

struct ParsedText
{
    std::vector<ParsedArray> arrays;
    ParsedDefines defines; // "#define NAME NUMBER", in order
};

// Where and why the text is not what the parser reads. Line and column count from 1,
// the column in bytes.
struct ParseError
{
    int line = 0;
    int column = 0;
    std::string message;
};

// Reads a text of declarations, one after another, with comments and preprocessor lines
// among them (only "#define NAME NUMBER" is kept), or a single plain brace list. A
// declaration is
//     [static] [const] unsigned char|char|uint8_t|unsigned short|uint16_t NAME[N][M] = {...};
// with either size left empty, PROGMEM among the words before "=", and a one- or
// two-level brace list of decimal, 0x or 0b values (C's suffixes u and l allowed), each in
// range of the type. Declared sizes must match the values, and the rows of
// a two-dimensional array must be equally long. A plain brace list holds bytes, or 16-bit
// words (for ml16) when plainWords is set. Returns false with the error filled in otherwise
// (the arrays read before the error stay in parsed).
bool parse_declarations(std::string_view text, ParsedText* parsed, ParseError* error,
                        bool plainWords = false);

// The value of "#define NAME_SUFFIX N" for the array's name, the suffix in either case
// ("player_width" or "PLAYER_WIDTH"); -1 when there is none. The case is folded as Unicode
// folds it, so KELVIN SIGN and LONG S in a define's name match 'k' and 's'.
std::int64_t size_constant(const ParsedDefines& defines, std::string_view name,
                           std::string_view suffix);

// The arrays that make one picture, as indices into the text's arrays: the picture itself
// (NAME), its mask (NAME_mask) and the two gray planes (NAME_light, NAME_dark) in place of
// NAME. -1 where absent.
struct PictureArrays
{
    int picture = -1;
    int mask = -1;
    int light = -1;
    int dark = -1;
    std::string name; // NAME, without the suffixes
};

// Groups the arrays of the text by picture: the first array that is no mask or gray plane
// of another names the picture, or the first gray or mask array when there is none. When
// that leaves no picture (a mask, or one gray plane, alone), the first array is the
// picture, without mask or gray. Only the names of the arrays are read.
PictureArrays picture_arrays(const std::vector<ParsedArray>& arrays);

} // namespace core

struct DecodeSettings
{
    int width = 0;  // 0: taken from the size constants NAME_width / NAME_WIDTH
    int height = 0; // 0: taken from NAME_height / NAME_HEIGHT
    Layout layout = Layout::Ml;
    bool layoutGiven = false; // false: ml16 for words, ml otherwise
    MaskPolarity polarity = MaskPolarity::And;
    bool invert = false; // the planes were written with 1 for light
};

// One frame's planes, all of the same size: dark (the picture, or the gray dark plane),
// light (the gray light plane) and mask, with how to read them.
struct DecodedPicture
{
    BitPlane dark;
    std::optional<BitPlane> light;
    std::optional<BitPlane> mask;
    MaskPolarity polarity = MaskPolarity::And;
    bool invert = false; // a set bit of the picture planes is light
};

// Every frame of the picture the arrays hold (one for a one-dimensional array, one a row
// of a two-dimensional one). Returns an empty list with the problem told when the sizes
// are missing or do not fit the number of bytes in the layout.
namespace core {
std::vector<DecodedPicture> decode_pictures(const ParsedText& parsed,
                                            const DecodeSettings& settings, std::string* problem);

} // namespace core

#endif // DECLARATIONS_H
