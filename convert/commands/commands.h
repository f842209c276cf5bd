#ifndef COMMANDS_H
#define COMMANDS_H

#include "picturesource.h"
#include "reporter.h"
#include "settings.h"

// The commands of bitloom-convert, on core alone. Each runs a request that the option table
// made, tells its messages to the reporter and returns the exit status (reporter.h), or
// exit_declined when the picture source declined a picture: then nothing has been written
// and the caller hands the whole request to the picture reader.
constexpr int exit_declined = -1;

// Draws a TrueType or OpenType font into the font model, as fonts/truetype's
// font_from_truetype does. Only the program that links FreeType has one; without it a
// TrueType font is declined.
using TrueTypeRenderer = bool (*)(const std::string& file, int pixelSize,
                                  const std::vector<char32_t>* charset, bool skipMissing,
                                  const FontOptions& options, Font* font,
                                  std::vector<std::string>* warnings, std::string* error);

// image, set, map and manifest: the pictures converted on a pool of threads and written,
// one header for all or one a picture, with the depfile.
int run_conversion(const Request& request, const PictureSource& pictures, Reporter& reporter,
                   TrueTypeRenderer truetype = nullptr);
// decode: a declaration back to a PNG picture; a font's text back to a sheet of its glyphs.
int run_decode(const Request& request, const PictureSource& pictures, Reporter& reporter);
// preview: the one-bit picture as the calculator shows it, in the terminal or as a PNG.
// With --font, the text drawn in the font, wrapped at the screen's width.
int run_preview(const Request& request, const PictureSource& pictures, Reporter& reporter,
                TrueTypeRenderer truetype = nullptr);
// tiles: a level picture cut into its distinct cells, a tileset picture and a map.
int run_tiles(const Request& request, const PictureSource& pictures, Reporter& reporter);

// The level of the tiles command made from its picture, without writing anything: its
// header's pieces, the tileset picture and the Tiled map (with --tiled), its warnings. False
// with *failure, naming the file, when the level cannot be cut.
bool make_tiles(const Request& request, const PictureView& level, LevelMade* made,
                std::string* failure);
// The files the tiles command writes beside its header: the tileset picture, and with
// --tiled the map and its tileset file.
std::vector<std::string> tiles_outputs(const Request& request);

// The request's command, whichever it is; exit_declined for tiled, which reads Tiled's XML
// and JSON through Qt, in the picture reader only (convert/qt/tiled.h).
int run_request(const Request& request, const PictureSource& pictures, Reporter& reporter,
                TrueTypeRenderer truetype = nullptr);

#endif // COMMANDS_H
