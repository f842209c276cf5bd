#ifndef CONSTANTS_H
#define CONSTANTS_H

#include <initializer_list>
#include <string>

// One size of an array, written as a preprocessor constant.
struct SizeConstant
{
    const char* suffix; // "WIDTH": the constant is NAME_WIDTH
    long long value;
};

// "#define NAME_SUFFIX value\n" for each constant in order, NAME the array's name in
// capitals. #define rather than an enum: the sizes then also work in #if and keep the
// type the code gives them.
std::string size_constants(const std::string& name, std::initializer_list<SizeConstant> constants);

// The constants of each kind of array: an image's width and height in pixels; a tileset's
// element width and height in pixels and its number of elements (COUNT); a map's width and
// height in cells.
std::string image_constants(const std::string& name, int width, int height);
std::string set_constants(const std::string& name, int width, int height, int count);
std::string map_constants(const std::string& name, int columns, int rows);

// The constants that some options add after those: the number of frames of an animated
// image (FRAMES), and the number of pages, 8 rows each, of a picture in the pages layout
// (PAGES), its height padded to a multiple of 8 and divided by 8.
std::string frames_constant(const std::string& name, int frames);
std::string pages_constant(const std::string& name, int height);

#endif // CONSTANTS_H
