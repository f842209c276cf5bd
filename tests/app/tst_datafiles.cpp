// Where the icons and the style sheet are looked for: the working directory, the data
// directory beside the program, and the source tree for the build tree's own programs.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "DataFiles.h"

class DataFilesTest : public QObject
{
    Q_OBJECT

  private slots:
    void firstDirectoryHoldingTheFileWins_data();
    void firstDirectoryHoldingTheFileWins();
    void directoriesStartAtWorkingDirectory();
    void buildTreeProgramFindsTheSourceTreeFiles();

  private:
    QTemporaryDir dir;
};

namespace {

bool touch(const QString& path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

void DataFilesTest::firstDirectoryHoldingTheFileWins_data()
{
    QTest::addColumn<QStringList>("holding"); // which of a, b, c hold images/set.png
    QTest::addColumn<QString>("found");       // a, b or c, or "" for none

    QTest::newRow("all") << QStringList{"a", "b", "c"} << "a";
    QTest::newRow("second and third") << QStringList{"b", "c"} << "b";
    QTest::newRow("third only") << QStringList{"c"} << "c";
    QTest::newRow("none") << QStringList{} << "";
}

void DataFilesTest::firstDirectoryHoldingTheFileWins()
{
    QFETCH(QStringList, holding);
    QFETCH(QString, found);

    QTemporaryDir places;
    QVERIFY(places.isValid());
    const QString name = QStringLiteral("images/set.png");
    for (const QString& place : holding)
        QVERIFY(touch(places.filePath(place + QLatin1Char('/') + name)));
    // A directory of that name is no file.
    QVERIFY(QDir().mkpath(places.filePath(QStringLiteral("a/images/map.png"))));

    const QStringList directories{places.filePath("a"), places.filePath("b"), places.filePath("c")};
    const QString expected =
        found.isEmpty() ? name : places.filePath(found + QLatin1Char('/') + name);
    QCOMPARE(dataFile(name, directories), expected);
}

void DataFilesTest::directoriesStartAtWorkingDirectory()
{
    QVERIFY(dir.isValid());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const QStringList directories = dataDirectories();
    const bool found = touch(dir.filePath(QStringLiteral("Bitloom.style")));
    const QString style = dataFile(QStringLiteral("Bitloom.style"));
    QVERIFY(QDir::setCurrent(before));

    QVERIFY(directories.size() >= 2);
    QCOMPARE(directories[0], QDir(dir.path()).absolutePath());
    // Beside the program as installed: share/bitloom next to its bin/.
    const QString program = QCoreApplication::applicationDirPath();
    QCOMPARE(directories[1], QDir::cleanPath(program + QStringLiteral("/../share/bitloom")));
    QVERIFY(found);
    QCOMPARE(style, dir.filePath(QStringLiteral("Bitloom.style")));
}

void DataFilesTest::buildTreeProgramFindsTheSourceTreeFiles()
{
    // This test is itself a program of the build tree, in the build tree's bin/.
    const QString before = QDir::currentPath();
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QVERIFY(QDir::setCurrent(empty.path()));
    const QString icon = dataFile(QStringLiteral("images/tiles2.png"));
    const QString style = dataFile(QStringLiteral("Bitloom.style"));
    const QStringList directories = dataDirectories();
    QVERIFY(QDir::setCurrent(before));

    QCOMPARE(directories.size(), 3);
    const QString source = QFileInfo(QFINDTESTDATA("../../Bitloom.style")).absolutePath();
    QVERIFY(!source.isEmpty());
    QCOMPARE(QDir(directories[2]).canonicalPath(), QDir(source).canonicalPath());
    QCOMPARE(QFileInfo(icon).canonicalFilePath(),
             QFileInfo(source + QStringLiteral("/images/tiles2.png")).canonicalFilePath());
    QCOMPARE(QFileInfo(style).canonicalFilePath(),
             QFileInfo(source + QStringLiteral("/Bitloom.style")).canonicalFilePath());
}

QTEST_MAIN(DataFilesTest)
#include "tst_datafiles.moc"
