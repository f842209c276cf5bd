#include "constants.h"

#include "qtnames.h"

QByteArray size_constants(const QString& name, std::initializer_list<SizeConstant> constants)
{
    const QByteArray prefix = "#define " + constant_prefix(name).toUtf8() + '_';
    QByteArray text;
    for (const SizeConstant& constant : constants)
        text += prefix + constant.suffix + ' ' + QByteArray::number(constant.value) + '\n';
    return text;
}

QByteArray image_constants(const QString& name, int width, int height)
{
    return size_constants(name, {{"WIDTH", width}, {"HEIGHT", height}});
}

QByteArray set_constants(const QString& name, int width, int height, int count)
{
    return size_constants(name, {{"WIDTH", width}, {"HEIGHT", height}, {"COUNT", count}});
}

QByteArray map_constants(const QString& name, int columns, int rows)
{
    return size_constants(name, {{"WIDTH", columns}, {"HEIGHT", rows}});
}

QByteArray frames_constant(const QString& name, int frames)
{
    return size_constants(name, {{"FRAMES", frames}});
}

QByteArray pages_constant(const QString& name, int height)
{
    return size_constants(name, {{"PAGES", (static_cast<long long>(height) + 7) / 8}});
}
