/*
 * Lets tests call the constants and depfile functions with Qt types: arguments become std::string,
 * the std::string overload does the work, and its text comes back as a QByteArray. Names go over
 * as UTF-8, paths in the local file name encoding.
 */
#include "qtassets.h"

#include <QFile>

#include <vector>

namespace {

// The length is passed explicitly, so a zero byte does not cut the text short, and the bytes are
// copied, so the result outlives a temporary string.
QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), int(text.size()));
}

std::vector<std::string> nativePaths(const QStringList& paths)
{
    std::vector<std::string> native;
    native.reserve(std::size_t(paths.size()));
    for (const QString& path : paths)
        native.push_back(QFile::encodeName(path).toStdString());
    return native;
}

} // namespace

QByteArray image_constants(const QString& name, int width, int height)
{
    return bytesOf(image_constants(name.toStdString(), width, height));
}

QByteArray set_constants(const QString& name, int width, int height, int count)
{
    return bytesOf(set_constants(name.toStdString(), width, height, count));
}

QByteArray map_constants(const QString& name, int columns, int rows)
{
    return bytesOf(map_constants(name.toStdString(), columns, rows));
}

QByteArray frames_constant(const QString& name, int frames)
{
    return bytesOf(frames_constant(name.toStdString(), frames));
}

QByteArray pages_constant(const QString& name, int height)
{
    return bytesOf(pages_constant(name.toStdString(), height));
}

QByteArray depfile_text(const QStringList& targets, const QStringList& inputs, QString* problem)
{
    std::string why;
    const std::string text = depfile_text(nativePaths(targets), nativePaths(inputs), &why);
    // An empty text counts as failure; otherwise *problem keeps its old value.
    if (text.empty() && problem != nullptr)
        *problem = QFile::decodeName(bytesOf(why));
    return bytesOf(text);
}
