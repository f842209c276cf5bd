/*
 * Builds the window's three pages and turns each dropped picture into a row of a result list,
 * whose buttons put generated C text on the clipboard. A page's DropArea hands the picture to an
 * encode slot, which checks the array name, fills zeroed records, reports through the area and
 * stores an ImageEntry with a PreviewSubject in the list. The copy slots receive the record from
 * the entry's signal and find the row's name through rowOf. Image and set rows begin writing their
 * text on another thread through prepareCopy, and copyText takes it if nothing it depends on has
 * changed. A map is matched against the current row of the Set page's list, so a set has to be
 * selected first.
 */
#include "MainWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QModelIndex>
#include <QPushButton>
#include <QRadioButton>
#include <QSize>
#include <QSizePolicy>
#include <QStackedLayout>
#include <QString>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

#include "CopyConfirmation.h"
#include "DataFiles.h"
#include "DropArea.h"
#include "ImageEntry.h"
#include "PictureFormats.h"
#include "PreviewWindow.h"
#include "WindowInput.h"
#include "encoding.h"
#include "generating.h"
#include "matching.h"
#include "outcomes.h"
#include "qtnames.h"
#include "qtpictures.h"
#include "qttext.h"

namespace {

// Records are zeroed C-heap structures that live as long as the entries that show them.
template <typename Record> Record* newRecord()
{
    // The record starts with zero counts and no constructor runs, so Record has to be a plain C
    // structure. The result is null when memory runs out, and the encode slots test it before they
    // encode.
    return static_cast<Record*>(std::calloc(1, sizeof(Record)));
}

// Confirms a copy at the entry's button that asked for it (the left or only one, or the
// right half).
void confirmCopy(QObject* sender, bool rightHalf, const QString& declaration)
{
    // A null sender, or one that is no ImageEntry, casts to null; the copy has been made by then
    // and just goes unconfirmed.
    auto* entry = qobject_cast<ImageEntry*>(sender);
    if (!entry)
        return;
    // The index counts the buttons in the order findChildren yields them, so the left button has
    // to be found before the right one.
    const QList<QPushButton*> buttons = entry->findChildren<QPushButton*>();
    const int index = rightHalf ? 1 : 0;
    // An entry with a single button has no index 1; the test keeps a request for the right half
    // inside the list.
    if (index < buttons.size())
        confirmCopy(buttons[index], declaration);
}

// Puts a new entry at the top of a result list; its tooltip names where the picture
// came from and, for a file, the array name the file gives.
void insertEntry(QListWidget* list, ImageEntry* entry, const PreviewSubject& subject)
{
    // Made without a parent list: an item constructed with one is appended at the end, while
    // insertItem below puts it at row 0 and hands it to the list.
    auto* item = new QListWidgetItem();
    // An absolute path stands for a file. Any other source text goes into the tooltip as it is,
    // without an array name.
    const bool fromFile = QFileInfo(subject.source).isAbsolute();
    item->setToolTip(fromFile ? subject.source + QStringLiteral("\nC name of the file: ") +
                                    name_from_file(subject.source)
                              : subject.source);
    // The subject travels in the item's user data, where rowOf and preview read it back. It holds
    // a pointer to the record, not the record's bytes, so the record has to outlive the row.
    item->setData(Qt::UserRole, QVariant::fromValue(subject));
    list->insertItem(0, item);
    // The list can attach a widget only to an item it already holds, so this has to follow
    // insertItem.
    list->setItemWidget(item, entry);
    // An item does not take its size from the widget set on it; without this hint the row could be
    // too low to show the entry.
    item->setSizeHint(entry->sizeHint());
}

// Makes a page on the stack: a left column (returned through column) beside room for the list.
QHBoxLayout* newPageFrame(QStackedLayout* stack, QWidget* window, QVBoxLayout** column)
{
    auto* page = new QWidget(window);
    auto* layout = new QHBoxLayout(page);
    // Pages get their stack index from the order in which they are added here, and the mode slots
    // select them by that index.
    stack->addWidget(page);
    *column = new QVBoxLayout();
    // Stretch 1 here stands against the 2 that each page gives its list, so the list gets about
    // two thirds of the spare width.
    layout->addLayout(*column, 1);
    return layout;
}

// The row of a result list that shows entry, as its preview sees it; an empty one when
// none does.
PreviewSubject rowOf(const QListWidget* list, const QObject* entry)
{
    // Each new row goes in at 0 and moves the older ones down, so a row number would go stale; the
    // entry's widget pointer identifies the row instead.
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        if (list->itemWidget(item) == entry)
            return item->data(Qt::UserRole).value<PreviewSubject>();
    }
    return PreviewSubject();
}

// A row keeps its name empty when the field was empty, and the page's word is filled in here at
// each use. That lets a preview tell an unnamed row from one that was named on purpose.
QString nameOr(const QString& name, const char* pageName)
{
    return name.isEmpty() ? QString::fromLatin1(pageName) : name;
}

// Adds a page's "Name" field below its options: the name of the arrays of the rows made
// from then on, the page's own name while it is empty.
QLineEdit* addNameField(QVBoxLayout* column, QWidget* window)
{
    // In a box of its own, so that the page's own labels stay its only direct ones.
    auto* box = new QWidget(window);
    auto* form = new QFormLayout(box);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    auto* edit = new QLineEdit(box);
    edit->setPlaceholderText(QStringLiteral("the page's own"));
    edit->setToolTip(QStringLiteral("The C name of the arrays of the next rows"));
    form->addRow(QStringLiteral("Name"), edit);
    column->addSpacing(8);
    column->addWidget(box);
    return edit;
}

// Refuses a drop whose page names its arrays with a word that is no usable C name,
// before anything is converted; returns whether it did.
bool refuseName(const QLineEdit* edit, DropArea* area)
{
    // An empty field is no error, since nameOr supplies the page's word later.
    const QString name = edit->text();
    if (name.isEmpty())
        return false;
    // c_name_problem answers with the reason a name is unusable, or with an empty string for a
    // usable one; the reason goes straight into the message.
    const QString problem = c_name_problem(name);
    if (problem.isEmpty())
        return false;
    area->setResult(DropArea::Error,
                    QStringLiteral("The name \"%1\" cannot be used: %2.").arg(name, problem));
    return true;
}

} // namespace

MainWindow::MainWindow() : QWidget(nullptr)
{
    setupAdvancedInterface();
    // Needs the stack and the three drop areas, which exist only after setupAdvancedInterface.
    new WindowInput(this, modeStack, {imageArea, setArea, mapArea});
    setWindowTitle(QStringLiteral("Bitloom"));
    setMinimumSize(600, 400);
    resize(800, 400);
}

// Makes the side bar and the stack, then the pages in the order Image, Set, Map. That order fixes
// the indices 0, 1 and 2 which modeImage, modeSet and modeMap select, so the calls and the slots
// have to change together.
void MainWindow::setupAdvancedInterface()
{
    auto* sideBar = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(sideBar);

    // Made without a parent: the window's layout adopts it in addLayout. It has to exist before
    // the page setups, which add their pages to it.
    modeStack = new QStackedLayout();

    auto* windowLayout = new QHBoxLayout(this);
    windowLayout->addWidget(sideBar, 0);
    windowLayout->addLayout(modeStack, 0);

    struct Mode
    {
        const char* text;
        const char* icon;
        void (MainWindow::*slot)();
    };
    // Each row ties a button's caption and icon to the slot it calls. A further mode needs a row
    // here, a slot, and a page added at the stack index that slot selects.
    const Mode modes[] = {
        {"Image", "images/image.png", &MainWindow::modeImage},
        {"Set", "images/set.png", &MainWindow::modeSet},
        {"Map", "images/map.png", &MainWindow::modeMap},
    };
    for (const Mode& mode : modes) {
        auto* button = new QToolButton(this);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // dataFile picks the first directory that holds the icon; with no icon found, the button
        // still shows its text.
        button->setIcon(QIcon(dataFile(QString::fromLatin1(mode.icon))));
        button->setIconSize(QSize(33, 29));
        button->setText(QString::fromLatin1(mode.text));
        // The mode buttons take no keyboard focus, neither by a click nor by the Tab key.
        button->setFocusPolicy(Qt::NoFocus);
        sideLayout->addWidget(button);
        connect(button, &QToolButton::clicked, this, mode.slot);
    }

    sideLayout->addStretch(0);

    auto* helpButton = new QPushButton(QStringLiteral("Help"), this);
    sideLayout->addWidget(helpButton);
    connect(helpButton, &QPushButton::clicked, this, &MainWindow::help);

    setupImageInterface();
    setupSetInterface();
    setupMapInterface();

    modeStack->setCurrentIndex(0);
}

void MainWindow::setupImageInterface()
{
    QVBoxLayout* column = nullptr;
    QHBoxLayout* page = newPageFrame(modeStack, this, &column);

    imageArea = new DropArea(this);
    connect(imageArea, &DropArea::dropped, this, &MainWindow::encodeImage);
    column->addWidget(imageArea, 1);
    column->addSpacing(16);

    spacesCheck = new QCheckBox(QStringLiteral("Add spaces between values"), this);
    spacesCheck->setChecked(true);
    wrapCheck = new QCheckBox(QStringLiteral("Wrap at 80 characters"), this);
    column->addWidget(spacesCheck);
    column->addWidget(wrapCheck);
    // The name is read when a picture arrives and stays with its row, unlike the two check boxes
    // above, whose state is looked up again at each copy.
    imageNameEdit = addNameField(column, this);

    imageList = new QListWidget(this);
    imageList->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    page->addWidget(imageList, 2);
    connect(imageList, &QListWidget::itemActivated, this, &MainWindow::preview);
}

void MainWindow::setupSetInterface()
{
    QVBoxLayout* column = nullptr;
    QHBoxLayout* page = newPageFrame(modeStack, this, &column);

    setArea = new DropArea(this);
    connect(setArea, &DropArea::dropped, this, &MainWindow::encodeSet);
    column->addWidget(setArea, 1);
    column->addSpacing(16);

    auto* form = new QFormLayout();
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    column->addLayout(form);
    column->addSpacing(16);

    widthEdit = new QLineEdit(this);
    heightEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("Element width"), widthEdit);
    form->addRow(QStringLiteral("Element height"), heightEdit);
    form->setContentsMargins(0, 0, 16, 0);

    // The button ids are the BorderKind values, so encodeSet can cast checkedId straight back. The
    // loop and borderTexts rely on NoBorders being 0 and on the values running without a gap up to
    // FullBorders.
    borderGroup = new QButtonGroup(this);
    const char* const borderTexts[] = {"  No borders", "  Separation", "  Full borders"};
    for (int id = NoBorders; id <= FullBorders; ++id) {
        auto* radio = new QRadioButton(QString::fromLatin1(borderTexts[id]), this);
        // The id also chooses the icon: id 1 reads images/tiles1.png.
        radio->setIcon(QIcon(dataFile(QStringLiteral("images/tiles%1.png").arg(id))));
        radio->setIconSize(QSize(33, 21));
        borderGroup->addButton(radio, id);
        column->addWidget(radio);
    }
    // One button is checked from the start, and an exclusive group does not let a click clear it,
    // so checkedId names a real button in encodeSet.
    borderGroup->button(FullBorders)->setChecked(true);
    setNameEdit = addNameField(column, this);

    setList = new QListWidget(this);
    connect(setList, &QListWidget::itemActivated, this, &MainWindow::preview);
    setList->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // A list view makes its first row current when it gains focus without a current
    // index, unless a current index was set explicitly; setting "none" keeps the choice
    // of a tileset with the user.
    setList->setCurrentIndex(QModelIndex());
    // The slot takes the new current item and drops the previous one, which the signal also
    // passes. It shows on the Map page which set the next map will be matched with.
    connect(setList, &QListWidget::currentItemChanged, this, &MainWindow::updateSelectedTileset);
    page->addWidget(setList, 2);
}

void MainWindow::setupMapInterface()
{
    QVBoxLayout* column = nullptr;
    QHBoxLayout* page = newPageFrame(modeStack, this, &column);

    mapArea = new DropArea(this);
    connect(mapArea, &DropArea::dropped, this, &MainWindow::encodeMap);
    column->addWidget(mapArea, 1);
    column->addSpacing(16);

    column->addWidget(new QLabel(QStringLiteral("Selected tileset:"), this));
    // Starts as a word and becomes a picture once a set is current, when updateSelectedTileset
    // sets a pixmap on it.
    tilesetLabel = new QLabel(QStringLiteral("None"), this);
    column->addWidget(tilesetLabel);

    // Read at each drop: a row keeps the options it was matched with.
    column->addSpacing(8);
    // Checking this box or the next one sends encodeMap through match_map; with both clear it uses
    // encode_map and one-byte indices.
    flipsCheck = new QCheckBox(QStringLiteral("Match flipped tiles"), this);
    flipsCheck->setToolTip(QStringLiteral(
        "A cell also matches a tile mirrored or turned; the row copies map_flips after "
        "the map, one byte a cell: 1 mirrored left-right, 2 top-bottom, 4 transposed"));
    twoByteCheck = new QCheckBox(QStringLiteral("Two-byte indices"), this);
    twoByteCheck->setToolTip(QStringLiteral(
        "unsigned short indices, for tilesets of more than 255 tiles; 65535 where none "
        "matched"));
    column->addWidget(flipsCheck);
    column->addWidget(twoByteCheck);
    mapNameEdit = addNameField(column, this);

    mapList = new QListWidget(this);
    page->addWidget(mapList, 2);
    connect(mapList, &QListWidget::itemActivated, this, &MainWindow::preview);
}

void MainWindow::help()
{
    // Lives on the stack while exec blocks, so the widgets made with it as parent are deleted when
    // this method returns.
    QDialog dialog;
    auto* buttons = new QDialogButtonBox(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    auto* ok = new QPushButton(QStringLiteral("Ok"), &dialog);
    auto* label = new QLabel(
        QStringLiteral("Bitloom is a tool that converts black and white images to raw data for "
                       "fx-9860g programs.\n") +
            formatsLine(),
        &dialog);
    label->setWordWrap(true);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::close);
    layout->addWidget(label);
    auto* pages = new QLabel(
        QStringLiteral(
            "Drop a picture on a page, paste it with Ctrl+V or open it with Ctrl+O.\n"
            "Image: each picture becomes one array; ML code and Variant copy it.\n"
            "Set: type the element width and height and choose the borders before adding "
            "a tileset.\n"
            "Map: click a tileset in the Set page's list before adding a map.\n"
            "Ctrl+1, Ctrl+2 and Ctrl+3 show the Image, Set and Map pages.\n"
            "Enter or a double click on a row opens its preview: the picture on the "
            "calculator's screen and the text it copies. There the arrow keys move a map's "
            "screen frame, and Escape closes it.\n"
            "F1 shows this help."),
        &dialog);
    pages->setWordWrap(true);
    layout->addWidget(pages);
    layout->addWidget(buttons);
    // The width has to be fixed before heightForWidth is asked below, because the wrapped labels
    // need more lines the narrower they are.
    dialog.setFixedWidth(400);
    // A top-level dialog does not take its height from its word-wrapped labels' height for
    // its width, so that height is made its least one, under the fonts it is shown with.
    dialog.ensurePolished();
    dialog.setMinimumHeight(dialog.heightForWidth(dialog.width()));
    dialog.exec();
}

void MainWindow::modeImage()
{
    modeStack->setCurrentIndex(0);
}

void MainWindow::modeSet()
{
    modeStack->setCurrentIndex(1);
}

void MainWindow::modeMap()
{
    modeStack->setCurrentIndex(2);
}

// One call of encode_image fills both records: ml for the first button and variant for the second.
// A row is added only after the encoding succeeded, so a failure leaves the list as it was and
// shows in the drop area.
void MainWindow::encodeImage(QImage image)
{
    if (refuseName(imageNameEdit, imageArea))
        return;
    auto* ml = newRecord<Image>();
    auto* variant = newRecord<Image>();
    if (!ml || !variant) {
        imageArea->setResult(DropArea::Error, alloc_failure_message());
        return;
    }

    // 0 is success and 1 a failure that encoding_message words. Any other code is reported as a
    // lack of memory.
    switch (encode_image(image, ml, variant)) {
    case 0:
        imageArea->setResult(DropArea::Ok, QString());
        break;
    case 1:
        imageArea->setResult(DropArea::Error, encoding_message(Kind::Image, 1));
        return;
    default:
        imageArea->setResult(DropArea::Error, alloc_failure_message());
        return;
    }

    {
        // checkState gives 0 or 2 for these boxes, not a bool. copyImage reads them the same way,
        // so the values compare equal in copyText.
        const int spaces = spacesCheck->checkState();
        const int wrap = wrapCheck->checkState();
        const QString name = nameOr(imageNameEdit->text(), "image");
        // The closure runs on another thread, perhaps after this slot has returned, so it holds
        // the record pointer and copies of the choices and touches no widget. Only the text of ml
        // is prepared; that of variant is written when asked for.
        prepareCopy(ml, spaces, wrap, name, [ml, spaces, wrap, name] {
            return image_declaration(*ml, spaces, wrap, name);
        });
    }
    const QString caption = QStringLiteral("%1 x %2").arg(image.width()).arg(image.height());
    const QString size = QStringLiteral("%1 bytes").arg(ml->size);
    auto* entry = new ImageEntry(image, ml, variant, caption, size, this);
    connect(entry, &ImageEntry::generate, this, &MainWindow::copyImage);
    PreviewSubject subject;
    subject.kind = Kind::Image;
    subject.picture = image;
    subject.record = ml;
    subject.source = imageArea->source();
    subject.name = imageNameEdit->text();
    // Passed as a function, like wrap below, so that a preview reads the box as it stands at that
    // moment. Both capture this window, which is also the parent of the previews it opens.
    subject.spaces = [this] { return int(spacesCheck->checkState()); };
    subject.wrap = [this] { return int(wrapCheck->checkState()); };
    insertEntry(imageList, entry, subject);
}

// Starts write at once on its own thread and keeps the future together with every value the text
// depends on. There is one slot: a new row replaces the text of the row before, whether that was
// used or not.
void MainWindow::prepareCopy(const void* record, int spaces, int wrap, const QString& name,
                             std::function<QString()> write)
{
    // An earlier row's text still being written is waited for here.
    preparedCopy =
        PreparedCopy{record, spaces, wrap, name, std::async(std::launch::async, std::move(write))};
}

QString MainWindow::copyText(const void* record, int spaces, int wrap, const QString& name,
                             const std::function<QString()>& write)
{
    // All four values have to match. If an image was prepared with spaces at 2 and the box is
    // cleared before the click, spaces is 0 and write runs instead. The valid test covers the
    // start, when nothing has been prepared, and a text already taken.
    PreparedCopy& prepared = preparedCopy;
    if (prepared.record != record || prepared.spaces != spaces || prepared.wrap != wrap ||
        prepared.name != name || !prepared.text.valid())
        return write();
    // Taken once: the clipboard shares the string from now on.
    const QString text = prepared.text.get();
    // A future can be read once. The reset also forgets the record, so a second copy of the same
    // row goes through write.
    preparedCopy = PreparedCopy();
    return text;
}

// The argument is whichever of the entry's two records belongs to the clicked button. Comparing it
// with entry->variant() tells at which button the confirmation appears.
void MainWindow::copyImage(void* image)
{
    if (!image)
        return;
    // The check boxes are read at the click, so they apply to old entries too.
    auto* entry = qobject_cast<ImageEntry*>(sender());
    const int spaces = spacesCheck->checkState();
    const int wrap = wrapCheck->checkState();
    const QString name = nameOr(rowOf(imageList, entry).name, "image");
    const auto* record = static_cast<const Image*>(image);
    // The name is captured by reference here, unlike in encodeImage: this closure runs, if at all,
    // before copyText returns.
    const QString text = copyText(record, spaces, wrap, name, [record, spaces, wrap, &name] {
        return image_declaration(*record, spaces, wrap, name);
    });
    if (putOnClipboard(text))
        confirmCopy(entry, entry && entry->variant() == image, text);
}

void MainWindow::encodeSet(QImage image)
{
    if (refuseName(setNameEdit, setArea))
        return;
    auto* ml = newRecord<Set>();
    auto* variant = newRecord<Set>();

    bool ok = false;
    const int width = widthEdit->text().toInt(&ok, 10);
    if (!ok)
        return;
    const int height = heightEdit->text().toInt(&ok, 10);
    if (!ok)
        return;
    // Zero and negative numbers parse well but are no element size, so they are refused before the
    // encoder sees them.
    if (width < 1 || height < 1) {
        setArea->setResult(DropArea::Error, element_size_message());
        return;
    }
    if (!ml || !variant) {
        setArea->setResult(DropArea::Error, alloc_failure_message());
        return;
    }

    const auto borders = static_cast<BorderKind>(borderGroup->checkedId());
    switch (encode_set(image, width, height, borders, ml, variant)) {
    case 0:
        setArea->setResult(DropArea::Ok, QString());
        break;
    case 1:
        setArea->setResult(DropArea::Error, encoding_message(Kind::Set, 1));
        return;
    default:
        setArea->setResult(DropArea::Error, alloc_failure_message());
        return;
    }

    {
        // A set's text has no spaces or wrap choice, so both are 0 here and in copySet. The two
        // calls have to agree, or the prepared text would never be taken.
        const QString name = nameOr(setNameEdit->text(), "set");
        prepareCopy(ml, 0, 0, name, [ml, name] { return set_declaration(*ml, name); });
    }
    const QString caption =
        QStringLiteral("%1 elements<br />%2 x %3").arg(ml->count).arg(width).arg(height);
    // In 64 bits: a set of many one-pixel elements can hold more bytes than an int counts.
    const QString size = QStringLiteral("%1 bytes").arg(qint64(ml->count) * ml->size);
    auto* entry = new ImageEntry(image, ml, variant, caption, size, this);
    connect(entry, &ImageEntry::generate, this, &MainWindow::copySet);
    // Inserting does not make the new row current: the user chooses the map's tileset.
    PreviewSubject subject;
    subject.kind = Kind::Set;
    subject.picture = image;
    subject.record = ml;
    // The size and borders used for this row are kept, so that a preview can cut the same sheet
    // again under other rules, whatever the fields say by then.
    subject.elementWidth = width;
    subject.elementHeight = height;
    subject.borders = borders;
    subject.source = setArea->source();
    subject.name = setNameEdit->text();
    insertEntry(setList, entry, subject);
}

// Both buttons of a set arrive here. encodeSet prepared the text of the ml record alone, so the
// variant's text is written at the click.
void MainWindow::copySet(void* set)
{
    if (!set)
        return;
    auto* entry = qobject_cast<ImageEntry*>(sender());
    const QString name = nameOr(rowOf(setList, entry).name, "set");
    const auto* record = static_cast<const Set*>(set);
    const QString text =
        copyText(record, 0, 0, name, [record, &name] { return set_declaration(*record, name); });
    if (putOnClipboard(text))
        confirmCopy(entry, entry && entry->variant() == set, text);
}

void MainWindow::encodeMap(QImage image)
{
    // The tileset is the current row of the Set page's list; without one there is nothing to match
    // against and the slot ends.
    QListWidgetItem* current = setList->currentItem();
    auto* tileset = current ? qobject_cast<ImageEntry*>(setList->itemWidget(current)) : nullptr;
    if (!tileset)
        return;

    if (refuseName(mapNameEdit, mapArea))
        return;

    auto* map = newRecord<Map>();
    if (!map) {
        mapArea->setResult(DropArea::Error, alloc_failure_message());
        return;
    }
    // The map's row keeps this pointer as its tileset, not a copy, so the set's record has to live
    // as long as the map's row and its previews.
    auto* set = static_cast<Set*>(tileset->ml_code());

    PreviewSubject subject;
    subject.name = mapNameEdit->text();
    subject.flips = flipsCheck->isChecked();
    subject.indexBytes = twoByteCheck->isChecked() ? 2 : 1;
    int code = 0;
    // With one-byte indices and no flips the map record holds all the text needs, and copyMap
    // writes it later. Otherwise the text is made here from the matches, which hold int indices
    // and the flips and are released below.
    if (!subject.flips && subject.indexBytes == 1) {
        code = encode_map(image, set, map);
    } else {
        CellMatches matches = {};
        code = match_map(image, set, subject.flips, map, &matches);
        // Code 2 is a warning that still leaves a usable map, so its text is written too.
        if (code == 0 || code == 2) {
            subject.mapText = indexed_map_declaration(matches, nameOr(subject.name, "map"),
                                                      subject.flips, subject.indexBytes);
            // An empty text counts as a failure: -1 falls to the default branch below and no row
            // is made.
            if (subject.mapText.isEmpty())
                code = -1;
        }
        // Runs after a failed match as well; matches is zeroed at its declaration so that there is
        // no stray pointer to release.
        release_matches(&matches);
    }

    switch (code) {
    case 0:
        mapArea->setResult(DropArea::Ok, QString());
        break;
    case 2:
        mapArea->setResult(DropArea::Warning, encoding_message(Kind::Map, 2));
        break;
    case 1:
        mapArea->setResult(DropArea::Error, encoding_message(Kind::Map, 1));
        return;
    default:
        mapArea->setResult(DropArea::Error, alloc_failure_message());
        return;
    }

    // A map of 16 x 8 cells with tiles of 8 x 8 pixels is captioned 16 x 8 and, below that, 128 x
    // 64 pixels.
    const QString caption = QStringLiteral("Map of %1 x %2<br />%3 x %4")
                                .arg(map->width)
                                .arg(map->height)
                                .arg(map->width * set->width)
                                .arg(map->height * set->height);
    // Each index in its bytes, and one byte a cell of flips.
    const qint64 bytes = qint64(map->count) * (subject.indexBytes + (subject.flips ? 1 : 0));
    // For 200 cells this gives 200 bytes in the plain case, 400 with two-byte indices, and 200 *
    // (2 + 1) = 600 with flips as well.
    const QString size = QStringLiteral("%1 bytes").arg(bytes);
    // A map has one record and so no variant; copyMap therefore confirms at the first button.
    auto* entry = new ImageEntry(image, map, nullptr, caption, size, this);
    connect(entry, &ImageEntry::generate, this, &MainWindow::copyMap);
    subject.kind = Kind::Map;
    subject.picture = image;
    subject.record = map;
    subject.tileset = set;
    subject.source = mapArea->source();
    insertEntry(mapList, entry, subject);
}

void MainWindow::copyMap(void* map)
{
    if (!map)
        return;
    // A stored mapText already carries the name and options of the drop and is copied unchanged.
    // An empty one means the plain case, written from the record under the row's name.
    const PreviewSubject row = rowOf(mapList, sender());
    const QString text = row.mapText.isEmpty()
                             ? map_declaration(*static_cast<Map*>(map), nameOr(row.name, "map"))
                             : row.mapText;
    if (putOnClipboard(text))
        confirmCopy(sender(), false, text);
}

void MainWindow::openPictures(const QStringList& paths)
{
    // A drop names its file by an absolute URL; a relative path is taken from where the
    // program was started.
    for (const QString& path : paths)
        imageArea->loadFile(QFileInfo(path).absoluteFilePath());
}

void MainWindow::preview(QListWidgetItem* item)
{
    // An item without a stored subject has nothing to preview.
    if (!item || !item->data(Qt::UserRole).canConvert<PreviewSubject>())
        return;
    // Not kept or deleted here: the window deletes itself on closing. Each activation opens
    // another one with its own copy of the subject.
    auto* window = new PreviewWindow(item->data(Qt::UserRole).value<PreviewSubject>(), this);
    window->show();
    window->activateWindow();
}

void MainWindow::updateSelectedTileset(QListWidgetItem* item)
{
    // The item is null when no row is current; the label then keeps the picture it had.
    auto* entry = item ? qobject_cast<ImageEntry*>(setList->itemWidget(item)) : nullptr;
    if (!entry)
        return;
    tilesetLabel->setPixmap(entry->pixmap());
}
