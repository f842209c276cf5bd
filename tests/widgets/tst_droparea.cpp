/*
 * Sends synthetic drag, leave and drop events to a DropArea and compares its style sheet, its text
 * and the images it emits. initTestCase runs first and writes pictures, a text file and a FIFO
 * into a temporary directory; the data functions build their rows from those paths. Events are
 * delivered synchronously, so results can be compared as soon as a helper returns. Each test makes
 * its own DropArea, so no status carries over between rows.
 */
#include "DropArea.h"
#include "TestPictures.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>

// Test tables store their cells by meta type, so addColumn and QFETCH need the enum declared as
// one.
Q_DECLARE_METATYPE(DropArea::AnalysisResult)

static const QString prompt = QStringLiteral("Drag and drop an image here.");
static const QString failure = QStringLiteral("No image could be loaded.");

// Style sheets are compared as text, so spacing counts: "#212223" must give exactly "DropArea {
// background: #212223; }".
static QString style(const char* colour)
{
    return QStringLiteral("DropArea { background: ") + colour + QStringLiteral("; }");
}

// A different picture of another size, green on white.
static QImage greenBar()
{
    QImage image(3, 7, QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 7; ++y)
        image.setPixel(1, y, qRgb(0, 200, 0));
    return image;
}

static bool samePixels(const QImage& a, const QImage& b)
{
    // Images of different formats compare unequal even when they look alike, and a picture that
    // went through a file or a pixmap may come back in another format.
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

static void enter(DropArea& area, const QMimeData& mime)
{
    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&area, &event);
}

// Needs an accepted entry before it, since the toolkit passes the leave to the widget that took
// the drag.
static void leave(DropArea& area)
{
    QDragLeaveEvent event;
    QApplication::sendEvent(&area, &event);
}

// Drags over the area and drops there, as the toolkit delivers a drop only to the widget
// that accepted the drag's entry. Tells whether the drop was accepted as proposed.
static bool drop(DropArea& area, const QMimeData& mime)
{
    enter(area, mime);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&area, &event);
    // True even when loading fails, as dropEvent accepts before it loads. acceptProposedAction
    // sets the action as well as the accepted flag, so both are checked.
    return event.isAccepted() && event.dropAction() == event.proposedAction();
}

// QtTest runs the private slots in the order declared; one with a partner ending in _data runs
// once for each of its rows.
class TestDropArea : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();

    void newAreaShowsPromptOnNeutral();
    void resultShowsColourAndText_data();
    void resultShowsColourAndText();

    void dragEnterHighlightsAndAccepts_data();
    void dragEnterHighlightsAndAccepts();
    void dragLeaveRestoresNeutralAndKeepsText();

    void loadedDropEmitsImageOnce_data();
    void loadedDropEmitsImageOnce();
    void loadedDropKeepsTextOnNeutral();
    void receiverStatusWinsOverReset();

    void failedDropReportsError_data();
    void failedDropReportsError();
    void plainTextDragIsHighlightedThenFails();

  private:
    QTemporaryDir dir;
    QString fPath;
    QString barPath;
    QString oddPath;
    QString textPath;
    // A FIFO that nothing writes to: reading it would wait for ever.
    QString fifoPath;
};

void TestDropArea::initTestCase()
{
    QVERIFY(dir.isValid());
    fPath = dir.filePath("f.png");
    barPath = dir.filePath("bar.png");
    // Written raw into a URL, "%" would start an escape and "#" a fragment, so this name shows
    // whether a path survives the conversion both ways.
    oddPath = dir.filePath("100% #1 pic.png");
    textPath = dir.filePath("notes.png");
    QVERIFY(letterF().save(fPath));
    QVERIFY(greenBar().save(barPath));
    QVERIFY(letterF().save(oddPath));
    QFile text(textPath);
    QVERIFY(text.open(QIODevice::WriteOnly));
    // write returns -1 on failure. The file is flushed and closed when text goes out of scope,
    // before a test reads it.
    QVERIFY(text.write("not a picture, only words\n") > 0);
    fifoPath = dir.filePath("waiting.png");
    QCOMPARE(::mkfifo(QFile::encodeName(fifoPath).constData(), 0600), 0);
}

void TestDropArea::newAreaShowsPromptOnNeutral()
{
    DropArea area;
    QCOMPARE(area.styleSheet(), style("#212223"));
    QCOMPARE(area.text(), prompt);
    QCOMPARE(area.alignment(), Qt::AlignCenter);
    QVERIFY(area.acceptDrops());
}

void TestDropArea::resultShowsColourAndText_data()
{
    QTest::addColumn<DropArea::AnalysisResult>("kind");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ok ignores its text") << DropArea::Ok << "x"
                                         << "#212223" << prompt;
    QTest::newRow("ok with no text") << DropArea::Ok << ""
                                     << "#212223" << prompt;
    QTest::newRow("warning shows its text") << DropArea::Warning << "Some tiles are missing."
                                            << "#4c2223"
                                            << "Some tiles are missing.";
    QTest::newRow("error shows its text") << DropArea::Error << "Empty set."
                                          << "#892223"
                                          << "Empty set.";
    // Only Ok falls back to the prompt; an error without text leaves the label blank.
    QTest::newRow("error with no text is empty") << DropArea::Error << ""
                                                 << "#892223"
                                                 << "";
}

void TestDropArea::resultShowsColourAndText()
{
    QFETCH(DropArea::AnalysisResult, kind);
    QFETCH(QString, given);
    QFETCH(QString, colour);
    QFETCH(QString, shown);

    DropArea area;
    // Start from another status, so that every part of the new one must be set.
    area.setResult(kind == DropArea::Warning ? DropArea::Error : DropArea::Warning, "before");
    // An Ok row goes from "#4c2223" and "before" to "#212223" and the prompt; a Warning row starts
    // from the error colour "#892223" instead.
    area.setResult(kind, given);
    QCOMPARE(area.styleSheet(), style(colour.toLatin1().constData()));
    QCOMPARE(area.text(), shown);
}

void TestDropArea::dragEnterHighlightsAndAccepts_data()
{
    QTest::addColumn<DropArea::AnalysisResult>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("idle") << DropArea::Ok << prompt;
    QTest::newRow("after a warning") << DropArea::Warning << "Some tiles are missing.";
    QTest::newRow("after an error") << DropArea::Error << "Empty map.";
}

void TestDropArea::dragEnterHighlightsAndAccepts()
{
    QFETCH(DropArea::AnalysisResult, kind);
    QFETCH(QString, text);

    DropArea area;
    area.setResult(kind, text);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(fPath)});

    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime,
                          Qt::LeftButton, Qt::NoModifier);
    // The proposed action depends on the platform, so a different one is picked at run time: Link
    // if Copy or Move is proposed, Move if Link is.
    const Qt::DropAction other =
        event.proposedAction() == Qt::LinkAction ? Qt::MoveAction : Qt::LinkAction;
    // With another action set beforehand, a handler that merely accepted the event would leave
    // dropAction unequal to proposedAction and fail below.
    event.setDropAction(other);
    QApplication::sendEvent(&area, &event);

    QVERIFY(event.isAccepted());
    QCOMPARE(event.dropAction(), event.proposedAction());
    QCOMPARE(area.styleSheet(), style("#414243"));
    QCOMPARE(area.text(), text);
    // Ends the drag while the area still exists, so the toolkit does not keep it as the current
    // target.
    leave(area);
}

void TestDropArea::dragLeaveRestoresNeutralAndKeepsText()
{
    DropArea area;
    area.setResult(DropArea::Error, "Alloc failure.");
    QMimeData mime;
    mime.setText("anything");

    enter(area, mime);
    QCOMPARE(area.styleSheet(), style("#414243"));
    leave(area);
    // Leaving does not bring back the error's "#892223": dragLeaveEvent sets the neutral colour
    // and does not touch the text.
    QCOMPARE(area.styleSheet(), style("#212223"));
    QCOMPARE(area.text(), QStringLiteral("Alloc failure."));
}

void TestDropArea::loadedDropEmitsImageOnce_data()
{
    // A null image or an empty list in a row means that kind of data is left out of the drop.
    QTest::addColumn<QImage>("imageData");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QImage>("expected");

    QTest::newRow("image data") << letterF() << QStringList() << letterF();
    QTest::newRow("file url") << QImage() << QStringList{fPath} << letterF();
    // The file holds the letter F, so a green bar proves that the URL was not used.
    QTest::newRow("image data wins over urls") << greenBar() << QStringList{fPath} << greenBar();
    QTest::newRow("only the first of several urls")
        << QImage() << QStringList{barPath, fPath} << greenBar();
    QTest::newRow("name with percent and hash") << QImage() << QStringList{oddPath} << letterF();
}

void TestDropArea::loadedDropEmitsImageOnce()
{
    QFETCH(QImage, imageData);
    QFETCH(QStringList, paths);
    QFETCH(QImage, expected);

    QMimeData mime;
    // Setting even a null image would make hasImage true, and loadMime would then not look at the
    // URLs.
    if (!imageData.isNull())
        mime.setImageData(imageData);
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    if (!urls.isEmpty())
        mime.setUrls(urls);

    DropArea area;
    // Must listen before the drop, because dropped is emitted while drop is still running.
    QSignalSpy spy(&area, &DropArea::dropped);
    QVERIFY(drop(area, mime));

    QCOMPARE(spy.count(), 1);
    const QImage image = spy.at(0).at(0).value<QImage>();
    QCOMPARE(image.size(), expected.size());
    QVERIFY(samePixels(image, expected));
    QCOMPARE(area.text(), prompt);
}

// On success loadMime emits dropped without calling setResult, so the text stays and only the
// colour changes, set to neutral by dropEvent.
void TestDropArea::loadedDropKeepsTextOnNeutral()
{
    DropArea area;
    area.setResult(DropArea::Warning, "Some tiles are missing.");
    QMimeData mime;
    mime.setImageData(letterF());

    QVERIFY(drop(area, mime));
    QCOMPARE(area.styleSheet(), style("#212223"));
    QCOMPARE(area.text(), QStringLiteral("Some tiles are missing."));
}

void TestDropArea::receiverStatusWinsOverReset()
{
    DropArea area;
    // The connection is direct, so the lambda runs inside the drop. dropEvent sets the neutral
    // colour before loading; set afterwards, it would wipe out the receiver's "#4c2223".
    connect(&area, &DropArea::dropped, &area,
            [&area](QImage) { area.setResult(DropArea::Warning, "Some tiles are missing."); });
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(fPath)});

    QVERIFY(drop(area, mime));
    QCOMPARE(area.styleSheet(), style("#4c2223"));
    QCOMPARE(area.text(), QStringLiteral("Some tiles are missing."));
}

void TestDropArea::failedDropReportsError_data()
{
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QByteArray>("badImageData");

    const QString fUrl = QUrl::fromLocalFile(fPath).toString();
    QTest::newRow("nothing at all") << QStringList() << QByteArray();
    QTest::newRow("missing file")
        << QStringList{QUrl::fromLocalFile(dir.filePath("gone.png")).toString()} << QByteArray();
    QTest::newRow("directory") << QStringList{QUrl::fromLocalFile(dir.path()).toString()}
                               << QByteArray();
    QTest::newRow("not a picture")
        << QStringList{QUrl::fromLocalFile(textPath).toString()} << QByteArray();
    QTest::newRow("file scheme alone") << QStringList{"file://"} << QByteArray();
    QTest::newRow("web address") << QStringList{"http://example.com/f.png"} << QByteArray();
    // Never read: nothing would end the read of a FIFO or a device.
    QTest::newRow("fifo") << QStringList{QUrl::fromLocalFile(fifoPath).toString()} << QByteArray();
    QTest::newRow("device") << QStringList{"file:///dev/zero"} << QByteArray();
    // Only the first URL is tried; a later good one does not make up for it.
    QTest::newRow("first url missing, second fine")
        << QStringList{QUrl::fromLocalFile(dir.filePath("gone.png")).toString(), fUrl}
        << QByteArray();
    // This data type alone makes hasImage true, so loadMime takes the image branch and does not
    // get to the good URL.
    QTest::newRow("unreadable image data hides a good url")
        << QStringList{fUrl} << QByteArray("no picture in here");
}

void TestDropArea::failedDropReportsError()
{
    QFETCH(QStringList, urls);
    QFETCH(QByteArray, badImageData);

    QMimeData mime;
    QList<QUrl> list;
    for (const QString& url : urls)
        list << QUrl(url);
    if (!list.isEmpty())
        mime.setUrls(list);
    if (!badImageData.isEmpty())
        mime.setData("application/x-qt-image", badImageData);

    DropArea area;
    area.setResult(DropArea::Warning, "Some tiles are missing.");
    QSignalSpy spy(&area, &DropArea::dropped);
    QVERIFY(drop(area, mime));

    QCOMPARE(spy.count(), 0);
    QCOMPARE(area.styleSheet(), style("#892223"));
    QCOMPARE(area.text(), failure);
}

// The text is the path of a loadable picture, yet the drop must fail: plain text gives neither
// image data nor a URL list, and loadMime looks at nothing else.
void TestDropArea::plainTextDragIsHighlightedThenFails()
{
    DropArea area;
    QSignalSpy spy(&area, &DropArea::dropped);
    QMimeData mime;
    mime.setText(fPath);

    enter(area, mime);
    QCOMPARE(area.styleSheet(), style("#414243"));
    QCOMPARE(area.text(), prompt);
    QVERIFY(drop(area, mime));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(area.styleSheet(), style("#892223"));
    QCOMPARE(area.text(), failure);

    // A later drag over the error keeps its text but returns to the neutral colour.
    enter(area, mime);
    leave(area);
    QCOMPARE(area.styleSheet(), style("#212223"));
    QCOMPARE(area.text(), failure);
}

// Supplies main with a QApplication. The moc output follows because the Q_OBJECT class is defined
// in a source file.
QTEST_MAIN(TestDropArea)
#include "tst_droparea.moc"
