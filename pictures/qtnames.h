#ifndef QTNAMES_H
#define QTNAMES_H

#include "names.h"

#include <QString>

// core/names with QString, for the callers that still hold names and paths as QString.

bool is_c_keyword(const QString& name);

QString c_name_problem(const QString& name);

QString name_from_file(const QString& path);

QString constant_prefix(const QString& name);

#endif // QTNAMES_H
