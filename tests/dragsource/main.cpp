// Drag source for the end-to-end tests. It offers a file as a text/uri-list, or the
// pixels of a picture as image data:
//
//   dragsource --file PATH  [--title TITLE] [--at X,Y] [--linger MS]
//   dragsource --image PATH [--title TITLE] [--at X,Y] [--linger MS]
//
// It prints "ready" once shown, "started" when the drag begins, "action N" whenever the
// target's answer changes and "finished N" when the drop is over. It quits MS milliseconds
// after the drop, or after a minute if nobody drags from it.
#include "DragSource.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption fileOption("file", "Offer PATH as a file URL.", "PATH");
    const QCommandLineOption imageOption("image", "Offer the picture in PATH as image data.",
                                         "PATH");
    const QCommandLineOption titleOption("title", "Window title.", "TITLE", "Drag source");
    const QCommandLineOption atOption("at", "Top-left corner of the window.", "X,Y", "0,0");
    const QCommandLineOption lingerOption("linger", "Milliseconds to serve after the drop.", "MS",
                                          "5000");
    parser.addOptions({fileOption, imageOption, titleOption, atOption, lingerOption});
    parser.addHelpOption();
    parser.process(application);

    auto* payload = new QMimeData;
    if (parser.isSet(fileOption)) {
        payload->setUrls(
            {QUrl::fromLocalFile(QFileInfo(parser.value(fileOption)).absoluteFilePath())});
    } else if (parser.isSet(imageOption)) {
        const QImage image(parser.value(imageOption));
        if (image.isNull()) {
            std::fprintf(stderr, "dragsource: cannot load %s\n",
                         qPrintable(parser.value(imageOption)));
            delete payload;
            return 2;
        }
        payload->setImageData(image);
    } else {
        std::fputs("dragsource: give --file or --image\n", stderr);
        delete payload;
        return 2;
    }

    DragSource source(payload, parser.value(lingerOption).toInt());
    source.setWindowTitle(parser.value(titleOption));
    const QStringList corner = parser.value(atOption).split(',');
    if (corner.size() == 2)
        source.move(corner.at(0).toInt(), corner.at(1).toInt());
    source.show();

    // Never outlive a test that did not drag.
    QTimer::singleShot(60000, &application, &QCoreApplication::quit);
    return application.exec();
}
