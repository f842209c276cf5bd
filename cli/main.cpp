#include "CommandLine.h"
#include "Converter.h"
#include "Front.h"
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

#ifndef BITLOOM_CONVERT_FRONT
// Loads the pictures the arguments name, converts them and writes the text.
int convertPictures(const CommandLine& line)
{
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
#endif

#ifdef BITLOOM_CONVERT_MODULE
// The entry the front calls when the PNG road does not take the picture.
extern "C" __attribute__((visibility("default"))) int
bitloom_convert_pictures(const CommandLine* line)
{
    return convertPictures(*line);
}
#else
#ifdef BITLOOM_CONVERT_FRONT
// Whether an argument may ask for help or the version, whose texts need Qt's application
// object: --help, --help-all, --version, or a short option cluster holding h, ? or v.
bool mayAskForHelp(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith("--help") || argument.startsWith("--version"))
            return true;
        if (argument.startsWith('-') && !argument.startsWith("--") &&
            (argument.contains('h') || argument.contains('v') || argument.contains('?')))
            return true;
    }
    return false;
}
#endif

int main(int argc, char* argv[])
{
#ifdef BITLOOM_CONVERT_FRONT
    // Qt's application object takes about a millisecond to make, as long as a sprite's
    // whole conversion: the PNG road goes without it.
    if (!mayAskForHelp(argc, argv)) {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        CommandLine line;
        QByteArray text;
        if (line.parse(arguments) && png_road_text(line, &text))
            return writeText(text, line.output()) ? 0 : 1;
    }
#endif
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bitloom-convert"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BITLOOM_VERSION));

    CommandLine line;
    if (!line.parse(QCoreApplication::arguments())) {
        printError(line.error());
        printLine(line.hint());
        return 1;
    }
#ifdef BITLOOM_CONVERT_FRONT
    return convert_in_module(line);
#else
    return convertPictures(line);
#endif
}
#endif
