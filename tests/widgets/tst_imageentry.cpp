/*
 * Builds ImageEntry widgets and checks what they show, keep and emit. An entry gets a picture, two
 * record pointers and two texts, and the tests find its labels and buttons among its children. The
 * variant pointer decides the buttons: with one there is a split button, without one a single
 * button. Tests that measure sizes or click first show the entry and wait for its window, because
 * the layout places the children only then.
 */
#include "DoubleButton.h"
#include "ImageEntry.h"
#include "TestPictures.h"
#include "encoding.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// A picture larger than any button, so that scaling it down would show.
static QImage largePicture()
{
    QImage image(300, 180, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The lone black pixel sits in the far corner, so cropping or scaling would lose or blur it.
    image.setPixel(299, 179, qRgb(0, 0, 0));
    return image;
}

// A one-bit picture with a diagonal and a dark last column, in either bit order.
static QImage oneBit(int width, QImage::Format format, QRgb light)
{
    QImage image(width, 7, format);
    image.setColorTable({qRgb(10, 20, 30), light});
    // Index 1 is the light colour and index 0 the dark one; setPixel takes an index here, not a
    // colour.
    image.fill(1);
    for (int y = 0; y < 7; ++y) {
        // The remainder keeps x in range for widths under 7; at 13 or more the diagonal runs
        // straight from (0, 0) to (6, 6).
        image.setPixel(y % width, y, 0);
        image.setPixel(width - 1, y, 0);
    }
    return image;
}

// Tells the picture's label from the caption's by its pixmap. Returns null when no label has one,
// so the caller must check.
static QLabel* pictureLabel(ImageEntry& entry)
{
    for (QLabel* label : entry.findChildren<QLabel*>())
        if (!label->pixmap(Qt::ReturnByValue).isNull())
            return label;
    return nullptr;
}

static QLabel* captionLabel(ImageEntry& entry)
{
    for (QLabel* label : entry.findChildren<QLabel*>())
        if (label->pixmap(Qt::ReturnByValue).isNull())
            return label;
    return nullptr;
}

// Matches the whole text; null if no button bears it.
static QPushButton* button(ImageEntry& entry, const QString& text)
{
    for (QPushButton* push : entry.findChildren<QPushButton*>())
        if (push->text() == text)
            return push;
    return nullptr;
}

class TestImageEntry : public QObject
{
    Q_OBJECT

  private slots:
    void thumbnailKeepsImageSize_data();
    void thumbnailKeepsImageSize();
    void captionIsCentredRichTextWithGreyLine_data();
    void captionIsCentredRichTextWithGreyLine();
    void variantRecordChoosesButtons_data();
    void variantRecordChoosesButtons();
    void accessorsReturnGivenPointers_data();
    void accessorsReturnGivenPointers();
    void buttonEmitsItsRecord_data();
    void buttonEmitsItsRecord();

  private:
    // ImageEntry keeps these as void pointers and does not read through them, so only their
    // addresses matter. As members they outlive the rows that hold the pointers.
    Image ml = {};
    Image variantRecord = {};
    Map map = {};
};

void TestImageEntry::thumbnailKeepsImageSize_data()
{
    QTest::addColumn<QImage>("image");
    QTest::newRow("small letter") << letterF();
    QTest::newRow("larger than the row") << largePicture();
    // One-bit pictures take a faster road to the pixmap; it must draw the same.
    QTest::newRow("mono, 13 wide") << oneBit(13, QImage::Format_Mono, qRgb(250, 240, 230));
    // 32 is four whole bytes with no rest, 33 leaves one pixel over, and 13 is one byte and five
    // pixels, so both copies in thumbnailOf are tried.
    QTest::newRow("mono, 32 wide") << oneBit(32, QImage::Format_Mono, qRgb(250, 240, 230));
    QTest::newRow("mono, 33 wide") << oneBit(33, QImage::Format_Mono, qRgb(250, 240, 230));
    // Here the lowest bit of a byte is the leftmost pixel, so the expansion table is built the
    // other way round.
    QTest::newRow("mono lsb, 13 wide") << oneBit(13, QImage::Format_MonoLSB, qRgb(1, 2, 3));
    QTest::newRow("mono, transparent light")
        << oneBit(13, QImage::Format_Mono, qRgba(250, 240, 230, 0));
}

void TestImageEntry::thumbnailKeepsImageSize()
{
    QFETCH(QImage, image);

    ImageEntry entry(image, &ml, &variantRecord, "Image of 6 x 5", "5 bytes");
    entry.show();
    QVERIFY(QTest::qWaitForWindowExposed(&entry));

    QLabel* picture = pictureLabel(entry);
    QVERIFY(picture);
    QCOMPARE(picture->pixmap(Qt::ReturnByValue).size(), image.size());
    // The label must be at least as large as the picture, or part of it would be cut off.
    QVERIFY(picture->width() >= image.width());
    QVERIFY(picture->height() >= image.height());
    // Drawn as the toolkit's own conversion would draw it, whatever format it is kept in.
    const auto drawn = [](const QImage& picture) {
        return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QImage shown = entry.pixmap().toImage();
    QCOMPARE(drawn(shown), drawn(QPixmap::fromImage(image).toImage()));
    // Premultiplying a fully transparent colour such as (250, 240, 230, 0) gives all zeros, so
    // plain colours are compared only for pictures without alpha.
    if (!image.hasAlphaChannel())
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
                 image.convertToFormat(QImage::Format_ARGB32));
}

void TestImageEntry::captionIsCentredRichTextWithGreyLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("secondary");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one line") << "Image of 6 x 5"
                              << "5 bytes"
                              << "Image of 6 x 5<br /><font color='#818283'>5 bytes</font>";
    // The main text goes in unescaped, so its own line break stays beside the one added before the
    // second text.
    QTest::newRow("markup kept")
        << "Map of 12 x 6<br />96 x 48"
        << "72 bytes"
        << "Map of 12 x 6<br />96 x 48<br /><font color='#818283'>72 bytes</font>";
    QTest::newRow("empty texts") << ""
                                 << ""
                                 << "<br /><font color='#818283'></font>";
}

void TestImageEntry::captionIsCentredRichTextWithGreyLine()
{
    QFETCH(QString, text);
    QFETCH(QString, secondary);
    QFETCH(QString, expected);

    ImageEntry entry(letterF(), &ml, &variantRecord, text, secondary);
    QLabel* caption = captionLabel(entry);
    QVERIFY(caption);
    // text returns the markup as it was set, not as rendered.
    QCOMPARE(caption->text(), expected);
    QCOMPARE(caption->textFormat(), Qt::RichText);
    QCOMPARE(caption->alignment(), Qt::AlignCenter);
    QCOMPARE(caption->styleSheet(), QStringLiteral("QLabel { font-size: 10px; }"));
}

void TestImageEntry::variantRecordChoosesButtons_data()
{
    QTest::addColumn<bool>("withVariant");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("with variant") << true << QStringList{"ML code", "Variant"};
    QTest::newRow("without variant") << false << QStringList{"Map data"};
}

void TestImageEntry::variantRecordChoosesButtons()
{
    QFETCH(bool, withVariant);
    QFETCH(QStringList, texts);

    ImageEntry entry(letterF(), &ml, withVariant ? &variantRecord : nullptr, "caption", "size");
    entry.show();
    QVERIFY(QTest::qWaitForWindowExposed(&entry));

    QStringList shown;
    const QList<QPushButton*> buttons = entry.findChildren<QPushButton*>();
    for (QPushButton* push : buttons)
        shown << push->text();
    // Comparing the whole list catches missing, extra and swapped buttons, and it ensures that the
    // indices used below exist.
    QCOMPARE(shown, texts);

    DoubleButton* split = entry.findChild<DoubleButton*>();
    QCOMPARE(split != nullptr, withVariant);
    if (withVariant) {
        // Both halves sit in the split button, left to right, equally wide.
        QCOMPARE(buttons.at(0)->parentWidget(), split);
        QCOMPARE(buttons.at(1)->parentWidget(), split);
        QVERIFY(buttons.at(0)->x() < buttons.at(1)->x());
        QCOMPARE(buttons.at(0)->width(), buttons.at(1)->width());
    } else {
        QCOMPARE(buttons.at(0)->parentWidget(), &entry);
        QCOMPARE(buttons.at(0)->styleSheet(), QString());
    }
}

void TestImageEntry::accessorsReturnGivenPointers_data()
{
    QTest::addColumn<void*>("mlPointer");
    QTest::addColumn<void*>("variantPointer");

    // Rows must hold exactly the column's type, so the typed addresses and nullptr are cast to
    // void pointers.
    QTest::newRow("both records") << static_cast<void*>(&ml) << static_cast<void*>(&variantRecord);
    // A map's record goes in the first pointer, so ml_code returns it too.
    QTest::newRow("map record only") << static_cast<void*>(&map) << static_cast<void*>(nullptr);
    QTest::newRow("null ml record")
        << static_cast<void*>(nullptr) << static_cast<void*>(&variantRecord);
    QTest::newRow("no records") << static_cast<void*>(nullptr) << static_cast<void*>(nullptr);
}

void TestImageEntry::accessorsReturnGivenPointers()
{
    QFETCH(void*, mlPointer);
    QFETCH(void*, variantPointer);

    ImageEntry entry(letterF(), mlPointer, variantPointer, "caption", "size");
    QCOMPARE(entry.ml_code(), mlPointer);
    QCOMPARE(entry.variant(), variantPointer);
}

void TestImageEntry::buttonEmitsItsRecord_data()
{
    QTest::addColumn<void*>("mlPointer");
    QTest::addColumn<void*>("variantPointer");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<void*>("expected");

    void* const none = nullptr;
    void* const image = &ml;
    void* const variant = &variantRecord;
    void* const mapRecord = &map;
    QTest::newRow("ml code") << image << variant << "ML code" << image;
    QTest::newRow("variant") << image << variant << "Variant" << variant;
    QTest::newRow("map data") << mapRecord << none << "Map data" << mapRecord;
    // The variant still brings up the split button, but generate_ml emits nothing for a null
    // record.
    QTest::newRow("null ml code is inert") << none << variant << "ML code" << none;
    QTest::newRow("null map data is inert") << none << none << "Map data" << none;
}

void TestImageEntry::buttonEmitsItsRecord()
{
    QFETCH(void*, mlPointer);
    QFETCH(void*, variantPointer);
    QFETCH(QString, pressed);
    QFETCH(void*, expected);

    ImageEntry entry(letterF(), mlPointer, variantPointer, "caption", "size");
    entry.show();
    QVERIFY(QTest::qWaitForWindowExposed(&entry));
    QSignalSpy spy(&entry, &ImageEntry::generate);

    QPushButton* push = button(entry, pressed);
    QVERIFY(push);
    // The click is delivered at once, so the signals are already counted when it returns.
    QTest::mouseClick(push, Qt::LeftButton);

    // A null expected value stands for no emission at all.
    if (expected) {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<void*>(), expected);
    } else {
        QCOMPARE(spy.count(), 0);
    }
}

QTEST_MAIN(TestImageEntry)
#include "tst_imageentry.moc"
