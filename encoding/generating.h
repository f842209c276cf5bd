#ifndef GENERATING_H
#define GENERATING_H

#include <QString>

struct Image;
struct Map;
struct Set;

// Writes size (at least 1) bytes as a brace-enclosed C initialiser, "{ 0, 255, 16 }".
// A non-zero spaces puts a blank after each comma; a non-zero wrap breaks the line,
// in place of that blank, once it holds 75 characters or more.
QString generate(const unsigned char* data, int size, int spaces, int wrap);

// The whole declarations that the pages put on the clipboard, ending in ";\n".
// Each returns an empty string for a record without bytes.
QString image_declaration(const Image& image, int spaces, int wrap,
                          const QString& name = QStringLiteral("image"));
QString set_declaration(const Set& set, const QString& name = QStringLiteral("set"));
QString map_declaration(const Map& map, const QString& name = QStringLiteral("map"));

#endif // GENERATING_H
