// The three pages end to end: a picture dropped on a page, the status on its drop area,
// the entry in its list, and the declaration that the entry's buttons put on the clipboard.

#include <QButtonGroup>
#include <QCheckBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "WindowDriver.h"
#include "allocation.h"
#include "encoding.h"

using namespace driver;

namespace {

// The tests compare these strings with styleSheet() character by character, so a change of spacing
// or colour in the window has to be made here as well. This one is expected on a fresh area and
// after a drop that succeeds.
const QString idle = QStringLiteral("DropArea { background: #212223; }");
// Expected when a map is made although a cell matched no element: the entry is still added.
const QString warning = QStringLiteral("DropArea { background: #4c2223; }");
// Expected when a drop gives no entry and a message takes the place of the prompt.
const QString error = QStringLiteral("DropArea { background: #892223; }");
const QString prompt = QStringLiteral("Drag and drop an image here.");

// Builds an entry's rich text: the main text, then a grey second line. caption("8 x 2", "2 bytes")
// gives "8 x 2<br /><font color='#818283'>2 bytes</font>". Sets and maps pass a text that holds a
// <br /> of its own, so their captions have three lines.
QString caption(const QString& text, const QString& secondary)
{
    return text + QStringLiteral("<br /><font color='#818283'>") + secondary +
           QStringLiteral("</font>");
}

// The two 8 x 8 elements used for maps: a diagonal (bytes 128, 64, ..., 1) and the two
// left columns (192 in every row).
bool diagonal(int x, int y)
{
    return x == y;
}

// The row does not matter, but the parameter stays so that the function fits where picture() takes
// a pixel test of x and y.
bool twoColumns(int x, int)
{
    return x < 2;
}

// Diagonal, then two columns: elements 0 and 1.
QImage tileset()
{
    // Subtracting 8 from x gives the right half its own coordinates, so each element is drawn as
    // if it stood at the origin. Exchanged halves would show as exchanged indices in a map.
    return picture(16, 8,
                   [](int x, int y) { return x < 8 ? diagonal(x, y) : twoColumns(x - 8, y); });
}

// The elements the other way round.
QImage swappedTileset()
{
    return picture(16, 8,
                   [](int x, int y) { return x < 8 ? twoColumns(x, y) : diagonal(x - 8, y); });
}

} // namespace

// Qt Test runs init() before and cleanup() after each data row, so a row starts with a new window,
// empty lists and the start state of the check boxes. The folder and the file counter belong to
// the object and last for the whole run. A slot ending in _data fills the table for the slot of
// the same name without that ending, so the two must be renamed together.
class ConversionsTest : public QObject
{
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void imageEntryShowsSizeAndCopiesBytes_data();
    void imageEntryShowsSizeAndCopiesBytes();
    void emptyImageIsReportedWithoutEntry();
    void failedConversionKeepsListAndSuccessRestoresPrompt_data();
    void failedConversionKeepsListAndSuccessRestoresPrompt();
    void allocationFailureIsReportedWithoutEntry_data();
    void allocationFailureIsReportedWithoutEntry();
    void checkBoxesApplyToOldEntriesAtTheClick_data();
    void checkBoxesApplyToOldEntriesAtTheClick();
    void checkBoxesApplyToTheNewestEntryAtTheClick_data();
    void checkBoxesApplyToTheNewestEntryAtTheClick();
    void imageVariantCopiesUnpaddedBits_data();
    void imageVariantCopiesUnpaddedBits();

    void setEntryShowsSizesAndCopiesRows_data();
    void setEntryShowsSizesAndCopiesRows();
    void elementSizeFieldsGuardTheDrop_data();
    void elementSizeFieldsGuardTheDrop();
    void setVariantCopiesUnpaddedBitsPerElement();
    void setAndMapCopiesIgnoreLaterOptionChanges();

    void mapEntryShowsCellsAndCopiesIndices_data();
    void mapEntryShowsCellsAndCopiesIndices();
    void mapDropBeforeChoosingTilesetIsIgnored();
    void choosingTilesetShowsItAndDrivesMatching();

  private:
    QString file(const QImage& image);
    // True when the drop added exactly one entry. False is also the expected answer for a picture
    // that holds no whole element, which elementSizeFieldsGuardTheDrop relies on.
    bool addTileset(const QImage& image, const QString& width, const QString& height, int border);

    // Holds the pictures that are dropped as files. It is removed with the test object, after the
    // last test.
    QTemporaryDir dir;
    // Not reset between rows, because the folder is shared: each call of file() gets a name of its
    // own and no earlier picture is overwritten.
    int files = 0;
    std::unique_ptr<MainWindow> window;
};

// A failed check here makes Qt Test skip the test function for that row, so the tests can take a
// writable folder and an exposed window for granted.
void ConversionsTest::init()
{
    QVERIFY(dir.isValid());
    // Disarms the allocation failure before the window is built, so its construction does not
    // depend on what ran earlier.
    allocation::failAt(0);
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

// Runs after a failed check too, which leaves the test function early. The failure is therefore
// disarmed here once more before the window is destroyed.
void ConversionsTest::cleanup()
{
    allocation::failAt(0);
    window.reset();
}

// Saves the picture under the next free name and returns what writePicture gives, which the
// callers pass on to dropFile. The counter is raised first, so the names begin with picture1.
QString ConversionsTest::file(const QImage& image)
{
    return writePicture(dir, QStringLiteral("picture%1").arg(++files), image);
}

// Types the element size, picks the border kind and drops the tileset on the Set page.
bool ConversionsTest::addTileset(const QImage& image, const QString& width, const QString& height,
                                 int border)
{
    QListWidget* list = resultList(*window, SetPage);
    // Taken before the drop, so the helper also works when earlier tilesets are in the list, as in
    // choosingTilesetShowsItAndDrivesMatching.
    const int before = list->count();
    if (!showPage(*window, QStringLiteral("Set")))
        return false;
    // Size and border have to be set before the drop, since the drop cuts the picture up with the
    // values it finds then.
    type(field(*window, QStringLiteral("Element width")), width);
    type(field(*window, QStringLiteral("Element height")), height);
    // The group is looked up without a name, so this relies on the border buttons being the first
    // QButtonGroup found in the window. The border kind serves as the button's id.
    if (!click(window->findChild<QButtonGroup*>()->button(border)))
        return false;
    dropFile(dropArea(*window, SetPage), file(image));
    return list->count() == before + 1;
}

void ConversionsTest::imageEntryShowsSizeAndCopiesBytes_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("asImageData");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("declaration");

    // Eight pixels fill one byte, so the dark row is 255 and the light one 0. Rows read from the
    // bottom up would give 0, 255.
    const QImage topRowDark = picture(8, 2, [](int, int y) { return y == 0; });
    QTest::newRow("8 x 2, top row dark") << topRowDark << false << caption("8 x 2", "2 bytes")
                                         << "static const unsigned char image[2] = { 255, 0 };\n";
    // The same picture as image data instead of a file: both ways into the page must end in the
    // same entry and the same bytes.
    QTest::newRow("8 x 2 as image data") << topRowDark << true << caption("8 x 2", "2 bytes")
                                         << "static const unsigned char image[2] = { 255, 0 };\n";
    // The leftmost pixel is the highest bit and the seven unused bits are 0, hence 128. The
    // caption does not switch to a singular for one byte.
    QTest::newRow("1 x 1, bytes stays plural")
        << picture(1, 1, [](int, int) { return true; }) << false << caption("1 x 1", "1 bytes")
        << "static const unsigned char image[1] = { 128 };\n";
    // Nine pixels need two bytes a row, so three rows take 6 bytes. The diagonal stays within
    // columns 0 to 2, which leaves the second byte of each row 0.
    QTest::newRow("9 x 3, rows padded")
        << picture(9, 3, diagonal) << false << caption("9 x 3", "6 bytes")
        << "static const unsigned char image[6] = { 128, 0, 64, 0, 32, 0 };\n";
    // Pixel 8 is the highest bit of the second byte, which gives 0, 128. This is the row that
    // shows whether the ninth column is read at all.
    QTest::newRow("10 x 1, ninth pixel dark")
        << picture(10, 1, [](int x, int) { return x == 8; }) << false
        << caption("10 x 1", "2 bytes") << "static const unsigned char image[2] = { 0, 128 };\n";
}

void ConversionsTest::imageEntryShowsSizeAndCopiesBytes()
{
    QFETCH(QImage, image);
    QFETCH(bool, asImageData);
    QFETCH(QString, text);
    QFETCH(QString, declaration);

    DropArea* area = dropArea(*window, ImagePage);
    QListWidget* list = resultList(*window, ImagePage);
    if (asImageData)
        dropImageData(area, image);
    else
        dropFile(area, file(image));

    // Both colour and text are checked, because a page could reset one of them and leave the
    // other.
    QCOMPARE(area->styleSheet(), idle);
    QCOMPARE(area->text(), prompt);
    QCOMPARE(list->count(), 1);
    QCOMPARE(entryText(list, 0), text);
    QCOMPARE(copy(list, 0, "ML code"), declaration);
    // Rendered afresh at every click, from the same record.
    QCOMPARE(copy(list, 0, "ML code"), declaration);
}

// Covers two different refusals: the drop area turns away a picture that does not load, and
// encodeImage itself turns away an empty one. Each has its own message.
void ConversionsTest::emptyImageIsReportedWithoutEntry()
{
    DropArea* area = dropArea(*window, ImagePage);
    QListWidget* list = resultList(*window, ImagePage);

    // A picture without pixels is a null QImage, which the drop area itself turns away:
    // as image data it arrives as a null pixmap.
    dropImageData(area, QImage());
    QCOMPARE(area->styleSheet(), error);
    QCOMPARE(area->text(), QStringLiteral("No image could be loaded."));
    QCOMPARE(list->count(), 0);

    // A good drop in between brings the prompt back, so the message checked further down cannot be
    // left over from the first refusal.
    dropFile(area, file(picture(2, 2, diagonal)));
    QCOMPARE(list->count(), 1);
    QCOMPARE(area->text(), prompt);

    // No drop can deliver an empty picture to the slot, so it is called the way the drop
    // area's signal calls it.
    window->encodeImage(QImage());
    QCOMPARE(area->styleSheet(), error);
    QCOMPARE(area->text(), QStringLiteral("Empty image."));
    // Still the one entry of the 2 x 2 picture: the refused call neither adds to the list nor
    // clears it.
    QCOMPARE(list->count(), 1);
}

// The second picture of each row differs in size from the first, so its caption proves that the
// new entry is at the top. For example, 3 x 5 takes one byte a row, 5 bytes, where the first
// picture takes 2.
void ConversionsTest::failedConversionKeepsListAndSuccessRestoresPrompt_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QImage>("first");
    QTest::addColumn<QImage>("second");
    QTest::addColumn<QString>("secondText");
    QTest::addColumn<QString>("message");

    QTest::newRow("image") << int(ImagePage) << picture(8, 2, diagonal) << picture(3, 5, diagonal)
                           << caption("3 x 5", "5 bytes") << "No image could be loaded.";
    QTest::newRow("set") << int(SetPage) << tileset() << picture(8, 8, diagonal)
                         << caption("1 elements<br />8 x 8", "8 bytes") << "Empty set.";
    // The second picture is two diagonal cells, one above the other: y % 8 starts the diagonal
    // again at y 8. That makes 1 x 2 cells with one index byte each.
    QTest::newRow("map") << int(MapPage) << tileset()
                         << picture(8, 16, [](int x, int y) { return diagonal(x, y % 8); })
                         << caption("Map of 1 x 2<br />8 x 16", "2 bytes") << "Empty map.";
}

// Drops a good picture, a bad one and another good one on the same page. The failure must leave
// the list as it was, and the next success must clear the failure's colour and message.
void ConversionsTest::failedConversionKeepsListAndSuccessRestoresPrompt()
{
    QFETCH(int, page);
    QFETCH(QImage, first);
    QFETCH(QImage, second);
    QFETCH(QString, secondText);
    QFETCH(QString, message);

    // Without a chosen tileset a drop on the Map page is ignored, so no failure could be seen
    // there. The tileset is added and chosen first.
    if (page == MapPage) {
        QVERIFY(addTileset(tileset(), "8", "8", NoBorders));
        QVERIFY(choose(resultList(*window, SetPage), 0));
        QVERIFY(showPage(*window, QStringLiteral("Map")));
    }
    // The fields need whole numbers of at least 1 before a drop on this page reaches the encoder.
    if (page == SetPage) {
        QVERIFY(showPage(*window, QStringLiteral("Set")));
        type(field(*window, QStringLiteral("Element width")), "8");
        type(field(*window, QStringLiteral("Element height")), "8");
        QVERIFY(click(window->findChild<QButtonGroup*>()->button(NoBorders)));
    }
    // The data table holds the page as a plain int, so it is turned back into the enum here.
    const auto thisPage = Page(page);
    DropArea* area = dropArea(*window, thisPage);
    QListWidget* list = resultList(*window, thisPage);

    dropFile(area, file(first));
    QCOMPARE(list->count(), 1);
    // The pointer is kept so that the later checks can tell the same entry from a rebuilt one with
    // equal text.
    ImageEntry* firstEntry = entry(list, 0);

    // A 4 x 4 picture is a good image, so the Image page needs a null one to fail. For the other
    // two pages 4 x 4 is too small: not one 8 x 8 element or cell fits in it.
    if (page == ImagePage)
        dropImageData(area, QImage());
    else
        dropFile(area, file(picture(4, 4, diagonal)));
    QCOMPARE(area->styleSheet(), error);
    QCOMPARE(area->text(), message);
    QCOMPARE(list->count(), 1);
    QCOMPARE(entry(list, 0), firstEntry);
    // Each page reports on its own drop area only.
    for (Page other : {ImagePage, SetPage, MapPage}) {
        if (other != thisPage) {
            QCOMPARE(dropArea(*window, other)->styleSheet(), idle);
            QCOMPARE(dropArea(*window, other)->text(), prompt);
        }
    }

    dropFile(area, file(second));
    QCOMPARE(area->styleSheet(), idle);
    QCOMPARE(area->text(), prompt);
    QCOMPARE(list->count(), 2);
    // New entries go in at row 0 and push the older ones down, so the first entry is now at row 1.
    QCOMPARE(entryText(list, 0), secondText);
    QCOMPARE(entry(list, 1), firstEntry);
}

void ConversionsTest::allocationFailureIsReportedWithoutEntry_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("image") << int(ImagePage);
    QTest::newRow("set") << int(SetPage);
    QTest::newRow("map") << int(MapPage);
}

// Each of the three encoders must survive a failed allocation with a message and an unchanged
// list.
void ConversionsTest::allocationFailureIsReportedWithoutEntry()
{
    QFETCH(int, page);

    // Only the map row needs a chosen tileset, but the setup is the same for all three. It has to
    // come before the failure is armed, because adding the tileset encodes too.
    QVERIFY(addTileset(tileset(), "8", "8", NoBorders));
    QVERIFY(choose(resultList(*window, SetPage), 0));
    const auto thisPage = Page(page);
    DropArea* area = dropArea(*window, thisPage);
    QListWidget* list = resultList(*window, thisPage);
    // 1 on the Set page, which already holds the tileset, and 0 on the other two.
    const int before = list->count();

    // The encoder's first buffer cannot be had.
    allocation::failAt(1);
    dropFile(area, file(tileset()));
    allocation::failAt(0);

    QCOMPARE(area->styleSheet(), error);
    QCOMPARE(area->text(), QStringLiteral("Alloc failure."));
    QCOMPARE(list->count(), before);
}

// Wrapping counts the values with their separators, not the opening of the declaration. With
// spaces a value takes 5 characters: 15 make 75 and a sixteenth would reach 80. Without spaces it
// takes 4: 19 make 76 and a twentieth would reach 80. The line break takes the place of the space,
// so no line ends in a blank.
void ConversionsTest::checkBoxesApplyToOldEntriesAtTheClick_data()
{
    QTest::addColumn<bool>("spaces");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("declaration");

    // Only the blanks between values go; those inside the braces stay.
    QTest::newRow("spaces off") << false << false
                                << "static const unsigned char image[20] = { "
                                   "255,255,255,255,255,255,255,255,255,255,255,255,255,255,255,"
                                   "255,255,255,255,255 };\n";
    QTest::newRow("spaces and wrap on")
        << true << true
        << "static const unsigned char image[20] = { "
           "255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,\n"
           "255, 255, 255, 255, 255 };\n";
    QTest::newRow("wrap on, spaces off")
        << false << true
        << "static const unsigned char image[20] = { "
           "255,255,255,255,255,255,255,255,255,255,255,255,255,255,255,255,255,255,255,\n"
           "255 };\n";
}

// The check boxes are read when the button is clicked, not when the picture is dropped, so they
// also change the text of an entry that is no longer the newest.
void ConversionsTest::checkBoxesApplyToOldEntriesAtTheClick()
{
    QFETCH(bool, spaces);
    QFETCH(bool, wrap);
    QFETCH(QString, declaration);

    DropArea* area = dropArea(*window, ImagePage);
    QListWidget* list = resultList(*window, ImagePage);
    // 20 dark rows of 8 pixels give 20 bytes of 255, just enough to need a second line in both
    // wrapped layouts. The next drop moves this entry to row 1.
    dropFile(area, file(picture(8, 20, [](int, int) { return true; })));
    dropFile(area, file(picture(1, 1, diagonal)));
    QCOMPARE(list->count(), 2);

    // The older entry, copied with the start state: spaces on, wrap off.
    QCOMPARE(copy(list, 1, "ML code"),
             QStringLiteral("static const unsigned char image[20] = { "
                            "255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, "
                            "255, 255, 255, 255, 255, 255, 255 };\n"));

    auto* spacesCheck = buttonWithText<QCheckBox>(window.get(), "Add spaces between values");
    auto* wrapCheck = buttonWithText<QCheckBox>(window.get(), "Wrap at 80 characters");
    // Spaces start on and wrapping starts off, so a box is clicked only where the row wants the
    // other state.
    if (!spaces)
        QVERIFY(click(spacesCheck));
    if (wrap)
        QVERIFY(click(wrapCheck));
    // Shows that the clicks took effect, so a wrong text below is not the fault of a box that
    // never changed.
    QCOMPARE(spacesCheck->isChecked(), spaces);
    QCOMPARE(wrapCheck->isChecked(), wrap);

    QCOMPARE(copy(list, 1, "ML code"), declaration);
    // One byte has no separator to change.
    QCOMPARE(copy(list, 0, "ML code"),
             QStringLiteral("static const unsigned char image[1] = { 128 };\n"));
}

void ConversionsTest::checkBoxesApplyToTheNewestEntryAtTheClick_data()
{
    // Fills the same table for the other test, so both must accept the same rows and columns.
    checkBoxesApplyToOldEntriesAtTheClick_data();
}

// The newest row's copy is written ahead with the choices of its drop: changed before the
// click, the click's choices still win, and back again the first text comes back.
void ConversionsTest::checkBoxesApplyToTheNewestEntryAtTheClick()
{
    QFETCH(bool, spaces);
    QFETCH(bool, wrap);
    QFETCH(QString, declaration);
    const QString started =
        QStringLiteral("static const unsigned char image[20] = { "
                       "255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, "
                       "255, 255, 255, 255, 255, 255, 255 };\n");

    QListWidget* list = resultList(*window, ImagePage);
    dropFile(dropArea(*window, ImagePage), file(picture(8, 20, [](int, int) { return true; })));
    QCOMPARE(list->count(), 1);
    auto* spacesCheck = buttonWithText<QCheckBox>(window.get(), "Add spaces between values");
    auto* wrapCheck = buttonWithText<QCheckBox>(window.get(), "Wrap at 80 characters");
    if (!spaces)
        QVERIFY(click(spacesCheck));
    if (wrap)
        QVERIFY(click(wrapCheck));
    QCOMPARE(copy(list, 0, "ML code"), declaration);
    // The same clicks again put each box back to its start state, so the first text is due once
    // more.
    if (!spaces)
        QVERIFY(click(spacesCheck));
    if (wrap)
        QVERIFY(click(wrapCheck));
    QCOMPARE(copy(list, 0, "ML code"), started);
    // A second copy with nothing changed shows that copying does not use up or alter the text.
    QCOMPARE(copy(list, 0, "ML code"), started);
}

// "ML code" starts each row on a new byte, while "Variant" lets the bits run on. For 3 x 3 dark
// that is 111 three times, 224 each, against nine bits in a row: 11111111 and 1, or 255 and 128.
// In the two-pixel row the bits 00110000 0 give 48, 0, where padded rows give 32, 128, 0.
void ConversionsTest::imageVariantCopiesUnpaddedBits_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("spaces");
    QTest::addColumn<QString>("ml");
    QTest::addColumn<QString>("variant");

    const QImage dark = picture(3, 3, [](int, int) { return true; });
    QTest::newRow("3 x 3 dark") << dark << true
                                << "static const unsigned char image[3] = { 224, 224, 224 };\n"
                                << "static const unsigned char image[2] = { 255, 128 };\n";
    QTest::newRow("3 x 3 dark, spaces off")
        << dark << false << "static const unsigned char image[3] = { 224,224,224 };\n"
        << "static const unsigned char image[2] = { 255,128 };\n";
    // Bits 001 100 000: the rows run on without padding.
    QTest::newRow("3 x 3, two pixels")
        << picture(3, 3, [](int x, int y) { return (x == 2 && y == 0) || (x == 0 && y == 1); })
        << true << "static const unsigned char image[3] = { 32, 128, 0 };\n"
        << "static const unsigned char image[2] = { 48, 0 };\n";
}

void ConversionsTest::imageVariantCopiesUnpaddedBits()
{
    QFETCH(QImage, image);
    QFETCH(bool, spaces);
    QFETCH(QString, ml);
    QFETCH(QString, variant);

    QListWidget* list = resultList(*window, ImagePage);
    // Clicked before the drop here, so the entry is created with spaces already off.
    if (!spaces)
        QVERIFY(click(buttonWithText<QCheckBox>(window.get(), "Add spaces between values")));
    dropFile(dropArea(*window, ImagePage), file(image));
    QCOMPARE(list->count(), 1);
    // The caption counts the padded rows, 3 bytes, although the variant has 2.
    QCOMPARE(entryText(list, 0), caption("3 x 3", "3 bytes"));

    // Both buttons are used on one entry, the variant first: making it must not disturb the padded
    // bytes.
    QCOMPARE(copy(list, 0, "Variant"), variant);
    QCOMPARE(copy(list, 0, "ML code"), ml);
}

// Each element becomes one line of the declaration, with its rows padded to whole bytes. In the 12
// x 8 case a row takes two bytes: ten dark pixels are 255, 192. The single pixel at x 23 is column
// 11 of the right element, the fourth bit of its second byte, hence 0, 16.
void ConversionsTest::setEntryShowsSizesAndCopiesRows_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<int>("border");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("declaration");

    QTest::newRow("16 x 8, no borders")
        << tileset() << "8"
        << "8" << int(NoBorders) << caption("2 elements<br />8 x 8", "16 bytes")
        << "static const unsigned char set[2][8] = {\n"
           "\t{ 128, 64, 32, 16, 8, 4, 2, 1 },\n"
           "\t{ 192, 192, 192, 192, 192, 192, 192, 192 },\n"
           "};\n";
    QTest::newRow("one element") << picture(8, 8, diagonal) << "8"
                                 << "8" << int(NoBorders)
                                 << caption("1 elements<br />8 x 8", "8 bytes")
                                 << "static const unsigned char set[1][8] = {\n"
                                    "\t{ 128, 64, 32, 16, 8, 4, 2, 1 },\n"
                                    "};\n";
    // Left element dark up to x 9, right element one dark pixel in its last column.
    QTest::newRow("12 x 8 elements, 16 bytes each")
        << picture(24, 8, [](int x, int y) { return x < 10 || (x == 23 && y == 0); }) << "12"
        << "8" << int(NoBorders) << caption("2 elements<br />12 x 8", "32 bytes")
        << "static const unsigned char set[2][16] = {\n"
           "\t{ 255, 192, 255, 192, 255, 192, 255, 192, 255, 192, 255, 192, 255, 192, 255, 192 },\n"
           "\t{ 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },\n"
           "};\n";

    // The same two 2 x 2 elements under each layout, with dark separating lines that
    // must not be read: a diagonal (128, 64) and a dark top row (192, 0).
    const QString twoByTwo = "static const unsigned char set[2][2] = {\n"
                             "\t{ 128, 64 },\n"
                             "\t{ 192, 0 },\n"
                             "};\n";
    // Two elements of two rows with one byte each. The three layouts share this text and
    // declaration, so the lines must leave no trace in either.
    const QString twoByTwoText = caption("2 elements<br />2 x 2", "4 bytes");
    QTest::newRow("no borders") << picture(4, 2,
                                           [](int x, int y) { return x < 2 ? x == y : y == 0; })
                                << "2"
                                << "2" << int(NoBorders) << twoByTwoText << twoByTwo;
    // Width 5 is 2 + 1 + 2, with the line at x 2, so the second element starts at x 3. Read as if
    // there were no line, it would start at x 2 and give 192, 128 instead of 192, 0.
    QTest::newRow("separation")
        << picture(5, 2, [](int x, int y) { return x < 2 ? x == y : x == 2 || y == 0; }) << "2"
        << "2" << int(Separation) << twoByTwoText << twoByTwo;
    // A line goes round and between the elements: 1 + 2 + 1 + 2 + 1 makes 7 across and 1 + 2 + 1
    // makes 4 down.
    QTest::newRow("full borders") << picture(7, 4,
                                             [](int x, int y) {
                                                 // The lines lie at x 0, 3 and 6 and at y 0 and 3.
                                                 if (x % 3 == 0 || y % 3 == 0)
                                                     return true;
                                                 // Inside the border the elements start at y 1, so y
                                                 // == 1 is the top row of the right element. The left
                                                 // one starts at x 1, y 1.
                                                 return x < 3 ? x - 1 == y - 1 : y == 1;
                                             })
                                  << "2"
                                  << "2" << int(FullBorders) << twoByTwoText << twoByTwo;
}

void ConversionsTest::setEntryShowsSizesAndCopiesRows()
{
    QFETCH(QImage, image);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(int, border);
    QFETCH(QString, text);
    QFETCH(QString, declaration);

    QVERIFY(addTileset(image, width, height, border));
    DropArea* area = dropArea(*window, SetPage);
    QListWidget* list = resultList(*window, SetPage);
    // Confirms that the click in addTileset selected the layout under test, which the shared
    // results of the 2 x 2 rows could not show by themselves.
    QCOMPARE(window->findChild<QButtonGroup*>()->checkedId(), border);
    QCOMPARE(area->styleSheet(), idle);
    QCOMPARE(area->text(), prompt);
    QCOMPARE(entryText(list, 0), text);
    QCOMPARE(copy(list, 0, "ML code"), declaration);
}

// Two kinds of bad input: text that is no whole number ends the drop silently, and a whole number
// below 1 is reported. 8.5 belongs to the first kind.
void ConversionsTest::elementSizeFieldsGuardTheDrop_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<bool>("reported");

    QTest::newRow("width empty") << ""
                                 << "8" << false;
    QTest::newRow("height empty") << "8"
                                  << "" << false;
    QTest::newRow("width a word") << "eight"
                                  << "8" << false;
    QTest::newRow("height a word") << "8"
                                   << "eight" << false;
    QTest::newRow("width a fraction") << "8.5"
                                      << "8" << false;
    // A height that is not a number ends the drop before the width is judged, and the
    // other way round.
    QTest::newRow("width 0, height a word") << "0"
                                            << "eight" << false;
    QTest::newRow("width a word, height -3") << "eight"
                                             << "-3" << false;
    QTest::newRow("width 0") << "0"
                             << "8" << true;
    QTest::newRow("height 0") << "8"
                              << "0" << true;
    QTest::newRow("width -3") << "-3"
                              << "8" << true;
    QTest::newRow("height -3") << "8"
                               << "-3" << true;
}

void ConversionsTest::elementSizeFieldsGuardTheDrop()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(bool, reported);

    // An earlier failure leaves a message that only a new status replaces.
    QVERIFY(!addTileset(picture(4, 4, diagonal), "8", "8", NoBorders));
    DropArea* area = dropArea(*window, SetPage);
    // Makes sure that the old message is there. Otherwise the check for an untouched text at the
    // end would prove nothing.
    QCOMPARE(area->text(), QStringLiteral("Empty set."));

    type(field(*window, QStringLiteral("Element width")), width);
    type(field(*window, QStringLiteral("Element height")), height);
    allocation::failAt(0);
    dropFile(area, file(tileset()));

    // The dropped tileset would give two elements at 8 x 8, so an empty list is due to the fields
    // and not to the picture.
    QCOMPARE(resultList(*window, SetPage)->count(), 0);
    QCOMPARE(allocation::count(), 0L); // the tileset was never encoded
    if (reported) {
        QCOMPARE(area->styleSheet(), error);
        QCOMPARE(area->text(), QStringLiteral("Element size must be at least 1."));
    } else {
        // The drop itself resets the colour; the text is left alone.
        QCOMPARE(area->styleSheet(), idle);
        QCOMPARE(area->text(), QStringLiteral("Empty set."));
    }
}

void ConversionsTest::setVariantCopiesUnpaddedBitsPerElement()
{
    // Element 0 all dark, element 1 the bits 001 100 000.
    const QImage image = picture(
        6, 3, [](int x, int y) { return x < 3 || (x == 5 && y == 0) || (x == 3 && y == 1); });
    // Six columns make two elements of 3 x 3. The pixels at x 5 and x 3 are columns 2 and 0 of the
    // second.
    QVERIFY(addTileset(image, "3", "3", NoBorders));
    QListWidget* list = resultList(*window, SetPage);
    QCOMPARE(entryText(list, 0), caption("2 elements<br />3 x 3", "6 bytes"));

    // Bits run on from row to row but not from element to element: each element fills 9 bits and
    // starts on a new byte, so it takes two bytes. All 18 bits in one run would fit in three.
    QCOMPARE(copy(list, 0, "Variant"), QStringLiteral("static const unsigned char set[2][2] = {\n"
                                                      "\t{ 255, 128 },\n"
                                                      "\t{ 48, 0 },\n"
                                                      "};\n"));
    QCOMPARE(copy(list, 0, "ML code"), QStringLiteral("static const unsigned char set[2][3] = {\n"
                                                      "\t{ 224, 224, 224 },\n"
                                                      "\t{ 32, 128, 0 },\n"
                                                      "};\n"));
}

// Entries of sets and maps keep the size, border and layout of their drop. The check boxes of the
// Image page do not reach them either.
void ConversionsTest::setAndMapCopiesIgnoreLaterOptionChanges()
{
    QVERIFY(addTileset(tileset(), "8", "8", NoBorders));
    QListWidget* sets = resultList(*window, SetPage);
    QVERIFY(choose(sets, 0));
    QVERIFY(showPage(*window, QStringLiteral("Map")));
    // The picture holds the tileset's two elements in reverse order, so its cells match elements 1
    // and 0.
    dropFile(dropArea(*window, MapPage), file(swappedTileset()));
    QListWidget* maps = resultList(*window, MapPage);
    QCOMPARE(maps->count(), 1);

    const QString set = QStringLiteral("static const unsigned char set[2][8] = {\n"
                                       "\t{ 128, 64, 32, 16, 8, 4, 2, 1 },\n"
                                       "\t{ 192, 192, 192, 192, 192, 192, 192, 192 },\n"
                                       "};\n");
    const QString map = QStringLiteral("static const unsigned char map[2] = { 1, 0 };\n");
    QCOMPARE(copy(maps, 0, "Map data"), map);

    // The controls are clicked on their own page, so each page is brought to the front first.
    QVERIFY(showPage(*window, QStringLiteral("Image")));
    QVERIFY(click(buttonWithText<QCheckBox>(window.get(), "Add spaces between values")));
    QVERIFY(click(buttonWithText<QCheckBox>(window.get(), "Wrap at 80 characters")));
    QVERIFY(showPage(*window, QStringLiteral("Set")));
    // The new border and width would cut the picture up differently if the set were encoded again
    // at the copy.
    QVERIFY(click(window->findChild<QButtonGroup*>()->button(FullBorders)));
    type(field(*window, QStringLiteral("Element width")), "4");

    QCOMPARE(copy(sets, 0, "ML code"), set);
    QVERIFY(showPage(*window, QStringLiteral("Map")));
    QCOMPARE(copy(maps, 0, "Map data"), map);
}

void ConversionsTest::mapEntryShowsCellsAndCopiesIndices_data()
{
    QTest::addColumn<QImage>("elements");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("declaration");

    // Two columns above the diagonal of cells, the diagonal element elsewhere; the strips
    // right of x 96 and below y 48 are dark and must be ignored.
    const QImage worked = picture(100, 50, [](int x, int y) {
        // 100 x 50 holds 12 x 6 whole cells of 8 x 8, which is 96 x 48. The rest is too narrow for
        // a cell and must add neither an index nor a warning.
        if (x >= 96 || y >= 48)
            return true;
        // Compares the cell's column with its row. In cell row 0 only column 0 is not above its
        // row, so the indices are 0 and then eleven times 1; each further row has one more 0.
        return x / 8 > y / 8 ? twoColumns(x % 8, y % 8) : diagonal(x % 8, y % 8);
    });
    QTest::newRow("100 x 50 against 8 x 8")
        << tileset() << "8"
        << "8" << worked << caption("Map of 12 x 6<br />96 x 48", "72 bytes") << idle << prompt
        << "static const unsigned char map[72] = { "
           "0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, "
           "0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, "
           "0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, "
           "0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, "
           "0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, "
           "0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1 };\n";
    // The second cell is the diagonal without its first pixel: no element.
    QTest::newRow("unmatched cell")
        << tileset() << "8"
        << "8"
        << picture(
               16, 8,
               [](int x, int y) { return x < 8 ? twoColumns(x, y) : diagonal(x - 8, y) && y > 0; })
        << caption("Map of 2 x 1<br />16 x 8", "2 bytes") << warning << "Some tiles are missing."
        << "static const unsigned char map[2] = { 1, 255 };\n";
    // The smallest map. Its cell matches element 1, since index 0 would also come out of a search
    // that never moved on.
    QTest::newRow("one cell") << tileset() << "8"
                              << "8" << picture(8, 8, twoColumns)
                              << caption("Map of 1 x 1<br />8 x 8", "1 bytes") << idle << prompt
                              << "static const unsigned char map[1] = { 1 };\n";
    // Elements 3 wide and 2 high: a dark top row (0) and a dark left column (1). The map
    // holds 2 x 2 cells and a dark column and row beyond them.
    const QImage wide = picture(6, 2, [](int x, int y) { return x < 3 ? y == 0 : x == 3; });
    // Sizes that differ show an exchange of width and height: 7 x 5 holds 2 x 2 cells of 3 x 2,
    // but 3 x 1 cells of 2 x 3.
    QTest::newRow("elements wider than high")
        << wide << "3"
        << "2"
        << picture(7, 5,
                   [](int x, int y) {
                       if (x == 6 || y == 4)
                           return true;
                       // A checkerboard: cells whose column and row add up to an even number hold
                       // the left column, element 1, and the others the top row, element 0. Row by
                       // row that is 1, 0, 0, 1.
                       const bool column = (x / 3 + y / 2) % 2 == 0;
                       return column ? x % 3 == 0 : y % 2 == 0;
                   })
        << caption("Map of 2 x 2<br />6 x 4", "4 bytes") << idle << prompt
        << "static const unsigned char map[4] = { 1, 0, 0, 1 };\n";
}

// A cell without a match is written as 255 and turns the area to the warning colour, but the map
// is still listed and can be copied. The row count is therefore 1 in every case.
void ConversionsTest::mapEntryShowsCellsAndCopiesIndices()
{
    QFETCH(QImage, elements);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QImage, image);
    QFETCH(QString, text);
    QFETCH(QString, status);
    QFETCH(QString, message);
    QFETCH(QString, declaration);

    QVERIFY(addTileset(elements, width, height, NoBorders));
    // The map is matched against the tileset chosen at the time of the drop, so this has to come
    // first.
    QVERIFY(choose(resultList(*window, SetPage), 0));
    QVERIFY(showPage(*window, QStringLiteral("Map")));
    DropArea* area = dropArea(*window, MapPage);
    QListWidget* list = resultList(*window, MapPage);
    dropFile(area, file(image));

    QCOMPARE(area->styleSheet(), status);
    QCOMPARE(area->text(), message);
    QCOMPARE(list->count(), 1);
    QCOMPARE(entryText(list, 0), text);
    QCOMPARE(copy(list, 0, "Map data"), declaration);
}

// Adding a tileset is not choosing it. Until one is chosen, a drop on the Map page changes neither
// list nor status.
void ConversionsTest::mapDropBeforeChoosingTilesetIsIgnored()
{
    QVERIFY(addTileset(tileset(), "8", "8", NoBorders));
    QListWidget* sets = resultList(*window, SetPage);

    // Reaching the list with the keyboard does not choose a tileset either.
    QApplication::setActiveWindow(window.get());
    // Without an active window there is no focus widget, and the Tab keys below would not move the
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    bool listReached = false;
    // Tab is pressed until the list has the focus. The limit of 20 ends the loop if it never gets
    // there, and the check after it then fails.
    for (int i = 0; i < 20 && !listReached; ++i) {
        // At first nothing may have the focus, so the key goes to the window itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(),
                        Qt::Key_Tab);
        listReached = QApplication::focusWidget() == sets;
    }
    QVERIFY(listReached);
    // The list has the focus but no current item, so nothing has been picked by arriving there.
    QCOMPARE(sets->currentItem(), nullptr);

    QVERIFY(showPage(*window, QStringLiteral("Map")));
    DropArea* area = dropArea(*window, MapPage);
    dropFile(area, file(tileset()));

    // The dropped picture would match both elements, so the empty list comes from the missing
    // choice.
    QCOMPARE(resultList(*window, MapPage)->count(), 0);
    QCOMPARE(area->styleSheet(), idle);
    QCOMPARE(area->text(), prompt);
    QLabel* tilesetLabel = selectedTileset(*window);
    QVERIFY(tilesetLabel);
    QCOMPARE(tilesetLabel->text(), QStringLiteral("None"));
    QVERIFY(tilesetLabel->pixmap(Qt::ReturnByValue).isNull());
}

// Drops the same one-cell picture under two tilesets with their elements exchanged, so a different
// index can come only from the choice.
void ConversionsTest::choosingTilesetShowsItAndDrivesMatching()
{
    QVERIFY(addTileset(tileset(), "8", "8", NoBorders));
    QVERIFY(addTileset(swappedTileset(), "8", "8", NoBorders));
    QListWidget* sets = resultList(*window, SetPage);
    QLabel* tilesetLabel = selectedTileset(*window);
    QVERIFY(tilesetLabel);
    QCOMPARE(tilesetLabel->text(), QStringLiteral("None"));

    // The older tileset (row 1): diagonal first.
    QVERIFY(choose(sets, 1));
    // The label must show the chosen tileset, not the one added last, which is at row 0.
    QCOMPARE(shownPicture(tilesetLabel), tileset());
    QVERIFY(showPage(*window, QStringLiteral("Map")));
    QListWidget* maps = resultList(*window, MapPage);
    const QString diagonalCell = file(picture(8, 8, diagonal));
    dropFile(dropArea(*window, MapPage), diagonalCell);
    QCOMPARE(copy(maps, 0, "Map data"),
             QStringLiteral("static const unsigned char map[1] = { 0 };\n"));

    QVERIFY(showPage(*window, QStringLiteral("Set")));
    // Chooses the newer tileset, where the diagonal is element 1. The picture and the label must
    // follow at once, without another drop.
    QVERIFY(choose(sets, 0));
    QCOMPARE(shownPicture(tilesetLabel), swappedTileset());
    QVERIFY(showPage(*window, QStringLiteral("Map")));
    dropFile(dropArea(*window, MapPage), diagonalCell);
    QCOMPARE(maps->count(), 2);
    QCOMPARE(copy(maps, 0, "Map data"),
             QStringLiteral("static const unsigned char map[1] = { 1 };\n"));
    // The first map keeps the indices of its own tileset.
    QCOMPARE(copy(maps, 1, "Map data"),
             QStringLiteral("static const unsigned char map[1] = { 0 };\n"));
}

// Provides main() with the application object that the widgets need. The moc file is included
// below because the class with Q_OBJECT is defined in this source file, and its slots are found
// through that generated code.
QTEST_MAIN(ConversionsTest)
#include "tst_conversions.moc"
