#include "DataFiles.h"
#include "MainWindow.h"
#include "StartOptions.h"
#include "StyleSheet.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    // --help and --version need no display.
    const int answered = answerWithoutWindow(argc, argv);
    if (answered >= 0)
        return answered;

    QApplication application(argc, argv);
    // Qt has taken its own options out of the arguments by now.
    QString problem;
    const QStringList pictures = picturesToOpen(QApplication::arguments(), &problem);
    if (!problem.isEmpty()) {
        std::fputs(problem.toLocal8Bit().constData(), stderr);
        return 2;
    }
    MainWindow window;

    // Applied after the window is built and before it is shown; a missing file is no error.
    // Found in the working directory first, then beside the program.
    QString sheet;
    if (readStyleSheet(dataFile(QStringLiteral("Bitloom.style")), &sheet))
        application.setStyleSheet(sheet);

    window.show();
    window.openPictures(pictures);
    return application.exec();
}
