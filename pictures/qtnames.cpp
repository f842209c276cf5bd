/*
 * Each function passes a std::string in UTF-8, whose type selects the core overload instead of the
 * function itself, and reads a text answer back as UTF-8.
 */
#include "qtnames.h"

bool is_c_keyword(const QString& name)
{
    return is_c_keyword(name.toStdString());
}

QString c_name_problem(const QString& name)
{
    return QString::fromStdString(c_name_problem(name.toStdString()));
}

QString name_from_file(const QString& path)
{
    return QString::fromStdString(name_from_file(path.toStdString()));
}

QString constant_prefix(const QString& name)
{
    return QString::fromStdString(constant_prefix(name.toStdString()));
}
