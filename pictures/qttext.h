#ifndef QTTEXT_H
#define QTTEXT_H

#include "generating.h"
#include "indextext.h"
#include "layouts.h"
#include "outcomes.h"

#include <QByteArray>
#include <QString>

// The texts of core/generating.h, indextext.h, outcomes.h and layouts.h as QString (for the
// window's widgets and clipboard) and QByteArray (for the files of the command line). Each
// is the core text as it is, the names handed on in UTF-8.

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

// The same declarations as bytes (ASCII, with the name in UTF-8), for writing to files.
QByteArray image_declaration_bytes(const Image& image, int spaces, int wrap,
                                   const QString& name = QStringLiteral("image"));
QByteArray set_declaration_bytes(const Set& set, const QString& name = QStringLiteral("set"));
QByteArray map_declaration_bytes(const Map& map, const QString& name = QStringLiteral("map"));

bool write_image_declaration(const Image& image, int spaces, int wrap, const QString& name,
                             const TextSink& write);

QString initializer(const unsigned char* data, int size, const ArrayFormat& format);
QString array_declaration(const unsigned char* data, int size, const QString& name,
                          const ArrayFormat& format);
QByteArray array_declaration_bytes(const unsigned char* data, int size, const QString& name,
                                   const ArrayFormat& format);
QString rows_declaration(const unsigned char* const* rows, int count, int size, const QString& name,
                         const ArrayFormat& format);
QByteArray rows_declaration_bytes(const unsigned char* const* rows, int count, int size,
                                  const QString& name, const ArrayFormat& format);
QByteArray xbm_file_bytes(const unsigned char* data, int size, int width, int height,
                          const QString& name);

QByteArray index_declaration_bytes(const int* indices, int count, const QString& name,
                                   const IndexFormat& format);
QString index_wrap_warning(int elements, const IndexFormat& format);

QString encoding_message(Kind kind, int code);
QString loading_message(LoadOutcome outcome);
QString too_large_message();
QString alloc_failure_message();
QString element_size_message();

QString layout_name(Layout layout);
bool layout_from_name(const QString& name, Layout* layout);

#endif // QTTEXT_H
