#include "CommandLine.h"
#include "Converter.h"
#include "loading.h"

#include <QCoreApplication>
#include <QImage>
#include <QSaveFile>

#include <cstdio>

namespace {

// The unmatched cells of a map listed one by one; the rest are only counted.
constexpr int listedCells = 20;

void printError(const QString& text)
{
    const QByteArray line = QStringLiteral("bitloom-convert: %1\n").arg(text).toLocal8Bit();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
}

void printLine(const QString& text)
{
    const QByteArray line = (text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
}

// Writes text to the file, or to standard output for an empty path. A file is written
// beside the target and renamed over it only once all of it is on disk.
bool writeText(const QByteArray& text, const QString& path)
{
    if (path.isEmpty()) {
        const bool written = std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout) ==
                             std::size_t(text.size());
        if (std::fflush(stdout) != 0 || !written) {
            printError(QStringLiteral("standard output: write error"));
            return false;
        }
        return true;
    }
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    if (!written || !file.commit()) {
        printError(QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bitloom-convert"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BITLOOM_VERSION));

    CommandLine line;
    if (!line.parse(QCoreApplication::arguments())) {
        printError(line.error());
        printLine(line.hint());
        return 1;
    }

    // Loaded as the window loads a dropped file: any format Qt can read, detected, and
    // refused before decoding when too large.
    const auto load = [](const QString& path, QImage* image) {
        LoadOutcome outcome = LoadOutcome::Unreadable;
        *image = load_picture(path, &outcome);
        if (outcome == LoadOutcome::Loaded)
            return true;
        printError(QStringLiteral("%1: %2").arg(
            path, outcome == LoadOutcome::TooLarge ? too_large_message()
                                                   : QStringLiteral("No image could be loaded.")));
        return false;
    };
    QImage picture;
    if (!load(line.picture(), &picture))
        return 1;
    QImage tileset;
    if (!line.tileset().isEmpty() && !load(line.tileset(), &tileset))
        return 1;

    Converter converter(line.settings());
    const int status = converter.convert(picture, tileset);
    const QString subject = converter.tilesetAtFault() ? line.tileset() : line.picture();
    if (status == 1) {
        printError(QStringLiteral("%1: %2").arg(subject, converter.message()));
        return 1;
    }
    if (!writeText(converter.text(), line.output()))
        return 1;
    if (status == 2) {
        printError(QStringLiteral("%1: %2").arg(subject, converter.message()));
        const QVector<QPoint> cells = converter.unmatchedCells(listedCells);
        for (const QPoint& cell : cells)
            printLine(QStringLiteral("  row %1, column %2").arg(cell.y()).arg(cell.x()));
        if (converter.unmatchedCount() > cells.size())
            printLine(
                QStringLiteral("  ... and %1 more").arg(converter.unmatchedCount() - cells.size()));
    }
    return status;
}
