// The commands of one file on core, driven in-process over a picture source of the test's
// own: what they do when the source reads, fails or declines the picture. A declined picture
// must leave every output untouched, since the whole request then goes to the picture reader.
#include "commands.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

// QTest::addColumn and QFETCH carry row values in a QVariant, which can hold the enum only once it
// is declared to Qt's meta-type system. The declaration has to stand outside the unnamed namespace
// and ahead of its first use below.
Q_DECLARE_METATYPE(SourceAnswer)

namespace {

// A 16 x 8 level of two 8 x 8 cells: the left one black, the right one white.
Picture twoCells()
{
    Picture picture;
    picture.width = 16;
    picture.height = 8;
    // Cells go in row by row, left to right, 128 in all. The low part of a cell is a brightness
    // sum: 0 for black and 765, three channels of 255, for white.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.cells.push_back(std::uint16_t(picture_opaque | (x < 8 ? 0 : 765)));
    return picture;
}

// Gives every path the same answer, and the picture when it loads.
class FixedSource final : public PictureSource
{
  public:
    explicit FixedSource(SourceAnswer answer) : answer_(answer), picture_(twoCells()) {}

    SourceAnswer read(const std::string&, std::unique_ptr<PictureView>* picture,
                      std::string* message) const override
    {
        // The out-parameters follow the answer: the picture is set for Loaded, the message for
        // Failed, and Declined leaves both as the caller passed them.
        if (answer_ == SourceAnswer::Loaded)
            *picture = std::make_unique<PictureCells>(picture_);
        if (answer_ == SourceAnswer::Failed)
            *message = "Unreadable image.";
        return answer_;
    }
    SourceAnswer readFrames(const std::string& path,
                            std::vector<std::unique_ptr<PictureView>>* frames,
                            std::string* message) const override
    {
        // Goes through read(), so a loaded picture counts as one frame. For Failed and Declined
        // the pointer stays null and nothing is appended to frames.
        std::unique_ptr<PictureView> picture;
        const SourceAnswer answer = read(path, &picture, message);
        if (picture)
            frames->push_back(std::move(picture));
        return answer;
    }

  private:
    SourceAnswer answer_;
    Picture picture_;
};

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

  private slots:
    void pictureSourceAnswers_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<SourceAnswer>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("written");

        // The told column is the reporter's lines joined by newlines, so a null string demands
        // that nothing was reported. The written column is the folder's whole list of files, so
        // the declined and failed rows also show that no partial output stays behind.
        const QStringList none;
        const QString unreadable = QStringLiteral("bitloom-convert: level.png: Unreadable image.");
        QTest::newRow("preview, declined")
            << "preview" << SourceAnswer::Declined << exit_declined << QString() << none;
        QTest::newRow("tiles, declined")
            << "tiles" << SourceAnswer::Declined << exit_declined << QString() << none;
        QTest::newRow("preview, failed")
            << "preview" << SourceAnswer::Failed << int(exit_failed) << unreadable << none;
        QTest::newRow("tiles, failed")
            << "tiles" << SourceAnswer::Failed << int(exit_failed) << unreadable << none;
        QTest::newRow("preview, loaded") << "preview" << SourceAnswer::Loaded << int(exit_ok)
                                         << QString() << QStringList{"out.png"};
        QTest::newRow("tiles, loaded") << "tiles" << SourceAnswer::Loaded << int(exit_ok)
                                       << QString() << QStringList{"out.h", "tileset.png"};
    }

    void pictureSourceAnswers()
    {
        QFETCH(QString, command);
        QFETCH(SourceAnswer, answer);
        QFETCH(int, status);
        QFETCH(QString, told);
        QFETCH(QStringList, written);

        QTemporaryDir work;
        QVERIFY(work.isValid());
        const auto at = [&work](const char* name) {
            return QFile::encodeName(work.filePath(QString::fromLatin1(name))).toStdString();
        };
        Request request;
        request.command = command.toStdString();
        // No level.png is created: FixedSource ignores the path. The name still matters, since the
        // error line quotes it and the header's arrays, level and level_tiles, are expected to
        // carry it.
        request.picture = "level.png";
        request.pictures = {request.picture};
        request.output = command == QLatin1String("tiles") ? at("out.h") : at("out.png");
        request.settings.width = 8;
        request.settings.height = 8;
        // Set for preview too, whose expected list holds out.png alone, so a preview that wrote a
        // tileset would fail.
        request.tilesetOut = at("tileset.png");

        const FixedSource source(answer);
        Reporter reporter;
        const int got = command == QLatin1String("tiles") ? run_tiles(request, source, reporter)
                                                          : run_preview(request, source, reporter);
        QCOMPARE(got, status);
        QStringList lines;
        for (const std::string& line : reporter.lines())
            lines << QString::fromStdString(line);
        QCOMPARE(lines.join(QLatin1Char('\n')), told);
        QDir folder(work.path());
        // Sorted by name, so the lists in the data rows must keep that order too: out.h before
        // tileset.png.
        QStringList files = folder.entryList(QDir::Files, QDir::Name);
        QCOMPARE(files, written);

        // What is written is what was read: the black cell and the white one.
        if (command == QLatin1String("preview") && answer == SourceAnswer::Loaded) {
            const QImage shown(work.filePath(QStringLiteral("out.png")));
            QCOMPARE(shown.size(), QSize(16, 8));
            // One corner from each cell, diagonally opposite: swapped cells would exchange the two
            // colours.
            QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::black));
            QCOMPARE(shown.pixelColor(15, 7), QColor(Qt::white));
        }
        if (command == QLatin1String("tiles") && answer == SourceAnswer::Loaded) {
            QFile header(work.filePath(QStringLiteral("out.h")));
            QVERIFY(header.open(QIODevice::ReadOnly));
            const QByteArray text = header.readAll();
            // The two cells differ, so they make two tiles of eight bytes, one byte for each row
            // of eight pixels, and the level refers to them in reading order as 0 and 1.
            QVERIFY2(text.contains("level_tiles[2][8]"), text.constData());
            QVERIFY2(text.contains("level[2] = { 0, 1 };"), text.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
