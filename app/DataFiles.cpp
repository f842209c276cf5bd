#include "DataFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList dataDirectories()
{
    QStringList directories{QDir::currentPath()};
    // The program's own location, not the prefix it was configured with: an installed
    // tree may be moved or installed with another prefix.
    const QString program = QCoreApplication::applicationDirPath();
    if (program.isEmpty())
        return directories;
    directories << QDir::cleanPath(QDir(program).filePath(QStringLiteral(BITLOOM_DATA_FROM_BIN)));
    const QString built = QDir(QStringLiteral(BITLOOM_BUILD_BIN_DIR)).canonicalPath();
    if (!built.isEmpty() && QDir(program).canonicalPath() == built)
        directories << QStringLiteral(BITLOOM_SOURCE_DIR);
    return directories;
}

QString dataFile(const QString& name, const QStringList& directories)
{
    for (const QString& directory : directories) {
        const QString path = QDir(directory).filePath(name);
        if (QFileInfo::exists(path))
            return path;
    }
    return name;
}

QString dataFile(const QString& name)
{
    return dataFile(name, dataDirectories());
}
