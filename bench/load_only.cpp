// The floor of bench/convert.sh: a process that starts like bitloom-convert, loads one
// picture with QImage and exits. Returns 1 when the picture does not load.
#include <QCoreApplication>
#include <QImage>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 1;
    QImage picture;
    return picture.load(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
