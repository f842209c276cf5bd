// The look that ships with the program: Bitloom.style at the project root and the icons
// in images/. The sheet is read the way main() reads it and applied to the whole
// application, then real widgets are rendered and their pixels checked.

#include "DropArea.h"
#include "ImageEntry.h"
#include "StyleSheet.h"

#include <QApplication>
#include <QColor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <cmath>

// Renders real widgets under the shipped sheet and checks the pixels. initTestCase() loads the
// sheet once, and the tests that draw set it on the application themselves, so they do not depend
// on the order they run in. The static helpers below turn widgets into images and compare colours,
// either exactly or by contrast ratio.
class TestShippedStyle : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test runs this once before the other slots and skips them if it fails, so they can rely
    // on the sheet being loaded.
    void initTestCase();
    void sheetParsesWithoutWarnings();
    void dropAreaKeepsItsOwnColourAndReadableText_data();
    void dropAreaKeepsItsOwnColourAndReadableText();
    void splitHalvesMeetInOneLineAndMatchSingleButton();
    void selectedRowShowsBehindEntryLabels();
    void iconsHaveTheirDisplaySizeAndLightGreyPixels_data();
    void iconsHaveTheirDisplaySizeAndLightGreyPixels();

  private:
    QString sheet;
};

static QString projectFile(const QString& name)
{
    // The path climbs from tests/app to the project root. The result is empty when the file is not
    // found, which the callers check before they open it.
    return QFINDTESTDATA(QStringLiteral("../../") + name);
}

// WCAG relative luminance and contrast ratio.
static double luminance(QColor colour)
{
    // Undoes the sRGB curve for one channel from 0 to 1: a straight line near black, a power above
    // it.
    auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

static double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, and black with white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

static QColor pixelAt(const QImage& image, QPoint point)
{
    // The point must lie inside the image. The colour comes out opaque, as this constructor of
    // QColor ignores alpha.
    return QColor(image.pixel(point));
}

// The colour covering most of a rectangle of a picture: the background behind any text.
static QRgb dominantColour(const QImage& image, QRect rect)
{
    QHash<QRgb, int> counts;
    // bottom() and right() are the last row and column inside a QRect, hence the <= in both loops.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    // Starts below any count, so the first colour met is taken. An empty rectangle has no counts
    // and gives 0; between equal counts the hash order decides.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

static QImage render(QWidget* widget)
{
    // RGB32 has no alpha, so the pixels compare directly with opaque colours.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void TestShippedStyle::initTestCase()
{
    const QString path = projectFile(QStringLiteral("Bitloom.style"));
    QVERIFY2(!path.isEmpty(), "Bitloom.style not found at the project root");
    QVERIFY(readStyleSheet(path, &sheet));
    // A blank sheet would parse without a warning and let the next test pass with nothing tested.
    QVERIFY(!sheet.trimmed().isEmpty());
}

void TestShippedStyle::sheetParsesWithoutWarnings()
{
    // Qt reports a sheet it cannot parse with a warning, when a widget is polished.
    static QStringList warnings;
    // The list is static because a message handler is a plain function pointer: the lambda cannot
    // capture, and reaches only static data.
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtDebugMsg)
                warnings << message;
        });
    // Clearing the sheet first makes the next call apply it anew, with the handler already
    // listening.
    qApp->setStyleSheet(QString());
    qApp->setStyleSheet(sheet);
    QWidget window;
    // The children belong to the window, which deletes them when it goes out of scope.
    new DropArea(&window);
    new QPushButton(QStringLiteral("Ok"), &window);
    // The window is not shown, so polishing, where the sheet is parsed and its warnings come out,
    // has to be asked for on the window and on each child.
    window.ensurePolished();
    for (QWidget* child : window.findChildren<QWidget*>())
        child->ensurePolished();
    // Put back before the checks: a failing QVERIFY2 returns at once and would leave the handler
    // installed for the later tests.
    qInstallMessageHandler(previous);

    // Only messages that speak of a stylesheet count, in any letter case; other warnings do not
    // fail the test.
    for (const QString& warning : warnings)
        QVERIFY2(!warning.contains(QLatin1String("stylesheet"), Qt::CaseInsensitive),
                 qPrintable(warning));
}

void TestShippedStyle::dropAreaKeepsItsOwnColourAndReadableText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("dragOver");
    QTest::addColumn<QColor>("background");

    // The backgrounds are written out as exact colours, so a change to the area's look has to be
    // made here too. The drag row uses the Ok kind and differs from idle only by the drag.
    QTest::newRow("idle") << int(DropArea::Ok) << false << QColor("#212223");
    QTest::newRow("warning") << int(DropArea::Warning) << false << QColor("#4c2223");
    QTest::newRow("error") << int(DropArea::Error) << false << QColor("#892223");
    QTest::newRow("drag over") << int(DropArea::Ok) << true << QColor("#414243");
}

void TestShippedStyle::dropAreaKeepsItsOwnColourAndReadableText()
{
    QFETCH(int, kind);
    QFETCH(bool, dragOver);
    QFETCH(QColor, background);

    qApp->setStyleSheet(sheet);
    DropArea area(nullptr);
    area.resize(300, 200);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    area.setResult(DropArea::AnalysisResult(kind), QStringLiteral("Some tiles are missing."));
    // Declared outside the branch because the drag event only points to the data and does not own
    // it.
    QMimeData mime;
    mime.setText(QStringLiteral("anything"));
    if (dragOver) {
        // Sent straight to the widget, so the area enters its drag look without a real drag and
        // before the next line runs.
        QDragEnterEvent enter(QPoint(150, 100), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&area, &enter);
    }

    // The application sheet's QWidget and QLabel backgrounds must not cover the area's own.
    const QImage image = render(&area);
    // Twelve pixels in from two opposite corners of the 300 x 200 area: 300 - 12 = 288 and 200 -
    // 12 = 188.
    QCOMPARE(pixelAt(image, QPoint(12, 12)), background);
    QCOMPARE(pixelAt(image, QPoint(288, 188)), background);

    const QColor text = area.palette().color(area.foregroundRole());
    const double ratio = contrast(text, background);
    // 4.5 to 1 is the least contrast WCAG asks of normal text at level AA.
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("text %1 on %2: %3:1")
                                          .arg(text.name(), background.name())
                                          .arg(ratio, 0, 'f', 2)));
    // The prompt as drawn: its strongest pixel against the background.
    double drawn = 1.0;
    // The palette may name one colour while the sheet draws another, so the pixels are searched
    // too. The search starts at 1, no contrast at all, and keeps the highest ratio found.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn = std::max(drawn, contrast(pixelAt(image, QPoint(x, y)), background));
    QVERIFY2(drawn >= 4.5, qPrintable(QString::number(drawn)));

    if (dragOver) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(&area, &leave);
        // Once the drag has left, the idle background has to be back.
        QCOMPARE(pixelAt(render(&area), QPoint(12, 12)), QColor("#212223"));
    }
}

void TestShippedStyle::splitHalvesMeetInOneLineAndMatchSingleButton()
{
    qApp->setStyleSheet(sheet);
    // The entries only need an address to stand for their record; the same one serves for all of
    // them here.
    static char record;
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);

    QWidget window;
    // With two record pointers the entry shows a split button of two halves; with a null second
    // pointer it shows a single one.
    ImageEntry* split = new ImageEntry(picture, &record, &record, QStringLiteral("8 x 8"),
                                       QStringLiteral("8 bytes"), &window);
    ImageEntry* single = new ImageEntry(picture, &record, nullptr, QStringLiteral("8 x 8"),
                                        QStringLiteral("8 bytes"), &window);
    // Placed right below the split entry, so that one picture of the window holds both without
    // overlap.
    single->move(0, split->sizeHint().height());
    window.resize(400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A focused button draws a lighter frame; compare the resting look.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();

    QList<QPushButton*> halves = split->findChildren<QPushButton*>();
    QCOMPARE(halves.size(), 2);
    // findChildren() does not order by position, so the halves are sorted by x: index 0 is the
    // left one.
    std::sort(halves.begin(), halves.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QPushButton* mapData = single->findChild<QPushButton*>();
    QVERIFY(mapData);

    const QImage image = render(&window);
    // Samples a button along its middle row: the pixel just outside its left edge, the edge
    // itself, the face three pixels in, and the right edge. The rectangle is mapped to the window
    // because the picture is of the whole window.
    auto edges = [&](QPushButton* button) {
        const QRect rect(button->mapTo(&window, QPoint(0, 0)), button->size());
        const int y = rect.center().y();
        struct Edges
        {
            QColor outerLeft, left, inside, right;
        };
        return Edges{
            pixelAt(image, QPoint(rect.left() - 1, y)), pixelAt(image, QPoint(rect.left(), y)),
            pixelAt(image, QPoint(rect.left() + 3, y)), pixelAt(image, QPoint(rect.right(), y))};
    };
    const auto left = edges(halves.at(0));
    const auto right = edges(halves.at(1));
    const auto lone = edges(mapData);

    // The left half is a framed button of its own, not bare text.
    QVERIFY(left.left != left.inside);
    QVERIFY(left.right != left.inside);
    QVERIFY(left.left != left.outerLeft);
    // One line between the halves: the left half's right border, then straight into the
    // right half's face.
    QCOMPARE(halves.at(1)->x(), halves.at(0)->x() + halves.at(0)->width());
    // The right half has no left border of its own; with one, the line between the halves would be
    // two pixels wide.
    QCOMPARE(right.left, right.inside);
    QCOMPARE(right.right, left.left);
    QCOMPARE(right.inside, left.inside);
    // "Map data" wears the same frame and face.
    QCOMPARE(lone.left, left.left);
    QCOMPARE(lone.right, left.left);
    QCOMPARE(lone.inside, left.inside);
}

void TestShippedStyle::selectedRowShowsBehindEntryLabels()
{
    qApp->setStyleSheet(sheet);
    static char record;
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(Qt::black);

    QListWidget list;
    list.resize(400, 200);
    // The two rows have the same content, so only the selection can make their backgrounds differ.
    for (int row = 0; row < 2; ++row) {
        auto* item = new QListWidgetItem(&list);
        auto* entry = new ImageEntry(picture, &record, &record, QStringLiteral("2 elements"),
                                     QStringLiteral("16 bytes"));
        // The list takes ownership of the entry. An item does not take its height from the widget,
        // so the size hint is set as well.
        list.setItemWidget(item, entry);
        item->setSizeHint(entry->sizeHint());
    }
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setCurrentRow(1);

    const QImage image = render(&list);
    auto captionBackground = [&](int row) {
        QWidget* entry = list.itemWidget(list.item(row));
        QLabel* caption = nullptr;
        // The caption is recognised by its rich text format, which tells it from the entry's other
        // labels.
        for (QLabel* label : entry->findChildren<QLabel*>())
            if (label->textFormat() == Qt::RichText)
                caption = label;
        const QRect rect(caption->mapTo(&list, QPoint(0, 0)), caption->size());
        // The most frequent colour is the background, as the letters cover less of the label than
        // the space around them.
        return QColor(dominantColour(image, rect));
    };
    // Takes a pixel two columns in from the row's right edge. visualItemRect() counts from the
    // viewport while the picture is of the whole list with its frame, so the point has to be
    // mapped.
    auto rowBackground = [&](int row) {
        const QRect rect = list.visualItemRect(list.item(row));
        const QPoint inViewport(rect.right() - 2, rect.center().y());
        return pixelAt(image, list.viewport()->mapTo(&list, inViewport));
    };

    // The selection must show at all; otherwise the comparisons below would hold even with a sheet
    // that does not mark the selected row.
    QVERIFY(rowBackground(1) != rowBackground(0));
    QCOMPARE(captionBackground(0), rowBackground(0));
    QCOMPARE(captionBackground(1), rowBackground(1));
}

void TestShippedStyle::iconsHaveTheirDisplaySizeAndLightGreyPixels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");

    for (const char* name : {"image", "set", "map"})
        QTest::newRow(name) << QStringLiteral("images/%1.png").arg(name) << QSize(33, 29);
    for (const char* name : {"tiles0", "tiles1", "tiles2"})
        QTest::newRow(name) << QStringLiteral("images/%1.png").arg(name) << QSize(33, 21);
}

void TestShippedStyle::iconsHaveTheirDisplaySizeAndLightGreyPixels()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);

    qApp->setStyleSheet(sheet);
    QWidget window;
    window.resize(20, 20);
    // The background is read from a rendered window and not written out, so the contrast check
    // below follows the sheet when its colour changes.
    const QColor windowBackground = pixelAt(render(&window), QPoint(10, 10));

    const QString path = projectFile(name);
    QVERIFY2(!path.isEmpty(), qPrintable(name));
    QImage icon(path);
    QVERIFY(!icon.isNull());
    // Shown at exactly this size, so the toolkit never scales the pixel art.
    QCOMPARE(icon.size(), size);

    icon = icon.convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QColor pixel = icon.pixelColor(x, y);
            // Fully transparent pixels show the window and are skipped. The alpha check below then
            // allows only opaque ones, so half-transparent edges fail.
            if (pixel.alpha() == 0)
                continue;
            ++drawn;
            // Opaque grey, light enough to stand out on the dark window.
            QCOMPARE(pixel.alpha(), 255);
            // Red may differ from green, and green from blue, by up to 4 of 255: 200, 203, 201
            // passes as grey and 200, 206, 200 does not.
            QVERIFY(qAbs(pixel.red() - pixel.green()) <= 4);
            QVERIFY(qAbs(pixel.green() - pixel.blue()) <= 4);
            // 3 to 1 is the WCAG minimum for graphics, lower than the 4.5 asked of text.
            QVERIFY(contrast(pixel, windowBackground) >= 3.0);
        }
    // An icon must draw something but not fill its whole rectangle: a 33 x 29 one has 957 pixels,
    // of which 1 to 956 may be drawn.
    QVERIFY(drawn > 0);
    QVERIFY(drawn < icon.width() * icon.height());
}

QTEST_MAIN(TestShippedStyle)
#include "tst_shippedstyle.moc"
