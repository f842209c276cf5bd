#ifndef GENERATING_H
#define GENERATING_H

#include <QByteArray>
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

// The same declarations as bytes (ASCII, with the name in UTF-8), for writing to files;
// both come from the same writer.
QByteArray image_declaration_bytes(const Image& image, int spaces, int wrap,
                                   const QString& name = QStringLiteral("image"));
QByteArray set_declaration_bytes(const Set& set, const QString& name = QStringLiteral("set"));
QByteArray map_declaration_bytes(const Map& map, const QString& name = QStringLiteral("map"));

#endif // GENERATING_H
