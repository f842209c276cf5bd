#include "DataFiles.h"
#include "MainWindow.h"
#include "StyleSheet.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    MainWindow window;

    // Applied after the window is built and before it is shown; a missing file is no error.
    // Found in the working directory first, then beside the program.
    QString sheet;
    if (readStyleSheet(dataFile(QStringLiteral("Bitloom.style")), &sheet))
        application.setStyleSheet(sheet);

    window.show();
    return application.exec();
}
