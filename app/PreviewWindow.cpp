/*
 * Shows one row of a result list again: its pixels on a model of the calculator's screen and the C
 * text it copies, with controls that change both. An image or a set goes through retune, which
 * remakes the bytes under the chosen rules, while a map is drawn once by showMap from a fresh
 * matching. A changed rule runs rulesChanged and then retune; a changed format or name only
 * rewrites the text, except that a font is remade for a new format. The text view may show just
 * the beginning, whereas declaration writes the whole text for Copy. The constructor makes some
 * widgets for certain kinds only, so methods test the pointer or the kind before they use them.
 */
#include "PreviewWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

#include "CopyConfirmation.h"
#include "ScreenView.h"
#include "charset.h"
#include "generating.h"
#include "gintrequest.h"
#include "layouts.h"
#include "matching.h"
#include "qimagecolours.h"
#include "qimageview.h"
#include "qtnames.h"
#include "qtpictures.h"
#include "qttext.h"

namespace {

struct DitherChoice
{
    const char* label;
    Dither dither;
};

// The Dithering box lists these rows in this order, and its index leads back here. rules clamps
// that index to 0 to 4, so a sixth row needs a higher bound there.
const DitherChoice ditherChoices[] = {
    {"None", Dither::None},          {"Floyd-Steinberg", Dither::FloydSteinberg},
    {"Atkinson", Dither::Atkinson},  {"Bayer 4 x 4", Dither::Bayer4},
    {"Bayer 8 x 8", Dither::Bayer8},
};

// The plane that ML bytes of a w x h picture hold; empty when the sizes disagree.
BitPlane mlPlane(const unsigned char* data, qint64 size, int w, int h)
{
    // Null data skips the unpacking and returns the plane as constructed, without pixels.
    BitPlane plane;
    if (data)
        unpack_plane(data, size, w, h, Layout::Ml, &plane);
    return plane;
}

// The Format choices in their order, as --target spells them; gfx only for a font.
const char* const targetOptions[] = {"ml", "gint", "gfx"};
// Indexed by the Format box's row, as targetOptions is: row 1 is gint in both. The two arrays and
// the addItem calls in buildFormat have to keep one order.
const Target targets[] = {Target::Ml, Target::Gint, Target::Gfx};

// Translates the set encoder's border choice into the one the font reader takes. FullBorders
// leaves the switch for the last return, which also answers for a value outside the enum.
SheetBorders sheetBorders(BorderKind borders)
{
    switch (borders) {
    case NoBorders:
        return SheetBorders::none;
    case Separation:
        return SheetBorders::separation;
    case FullBorders:
        break;
    }
    return SheetBorders::full;
}

// Hands the widget back in its own type, so that the call can wrap a new expression and still be
// assigned to a typed member.
template <typename Widget> Widget* named(Widget* widget, const QString& name)
{
    widget->setAccessibleName(name);
    return widget;
}

} // namespace

// Writes the index array and, with flips, a second array named after the first: map and map_flips.
// Empty text stands for failure. If the second array cannot be written the first is dropped too,
// so a caller gets the complete text or none.
QString indexed_map_declaration(const CellMatches& matches, const QString& name, bool flips,
                                int indexBytes)
{
    const IndexFormat format{indexBytes, -1};
    QByteArray text = index_declaration_bytes(matches.indices, matches.count, name, format);
    if (flips && !text.isEmpty()) {
        const QByteArray flipText = array_declaration_bytes(
            matches.flips, matches.count, name + QStringLiteral("_flips"), ArrayFormat());
        text = flipText.isEmpty() ? QByteArray() : text + flipText;
    }
    return QString::fromUtf8(text);
}

QString shell_quoted(const QString& word)
{
    // Both conversions use UTF-8, so a path with letters beyond ASCII comes back unchanged apart
    // from the quoting.
    return QString::fromStdString(shell_word(word.toStdString()));
}

// The Window flag gives it a frame of its own although it has a parent. In this body subject is
// the parameter, which hides the member of the same name; the methods called from here read the
// member, already copied from it.
PreviewWindow::PreviewWindow(const PreviewSubject& subject, QWidget* parent)
    : QWidget(parent, Qt::Window), subject(subject)
{
    // The window frees itself when closed, so the code that opens it need not keep a pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Preview of the %1").arg(QLatin1String(kind_name(subject.kind))));
    setAccessibleName(windowTitle());

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    screen = new ScreenView();
    screen->setAccessibleName(QStringLiteral("Calculator screen"));
    scroll = named(new QScrollArea(this), QStringLiteral("Calculator screen"));
    // The scroll area takes ownership here, which is why the screen was made without a parent.
    scroll->setWidget(screen);
    // The area has to be able to take the focus: its keys scroll the screen and, on a map, reach
    // eventFilter.
    scroll->setFocusPolicy(Qt::StrongFocus);
    scroll->setAlignment(Qt::AlignCenter);
    left->addWidget(scroll, 1);

    auto* viewForm = new QFormLayout();
    left->addLayout(viewForm);
    zoomBox = named(new QSpinBox(this), QStringLiteral("Zoom"));
    zoomBox->setRange(1, 16);
    zoomBox->setSuffix(QStringLiteral(" x"));
    viewForm->addRow(QStringLiteral("&Zoom"), zoomBox);

    if (subject.kind == Kind::Set) {
        const auto* set = static_cast<const Set*>(subject.record);
        elementBox = named(new QSpinBox(this), QStringLiteral("Element index"));
        // The last index is count - 1. A null record or an empty set leaves 0 as the one value,
        // for which showElement reports that there is no element.
        elementBox->setRange(0, set && set->count > 0 ? set->count - 1 : 0);
        elementLabel = new QLabel(this);
        auto* row = new QHBoxLayout();
        row->addWidget(elementBox);
        row->addWidget(elementLabel, 1);
        auto* label = new QLabel(QStringLiteral("&Element"), this);
        label->setBuddy(elementBox);
        viewForm->addRow(label, row);
        connect(elementBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &PreviewWindow::showElement);
    }
    if (subject.kind == Kind::Map) {
        frameLabel = named(new QLabel(this), QStringLiteral("Screen frame"));
        left->addWidget(frameLabel);
        // The filter sees the keys before the area does and can keep the arrows from scrolling it.
        scroll->installEventFilter(this);
        connect(screen, &ScreenView::pulled, this, &PreviewWindow::pullFrame);
        unmatchedList = named(new QListWidget(this), QStringLiteral("Cells that matched nothing"));
        unmatchedList->setMaximumHeight(120);
        auto* label = new QLabel(QStringLiteral("Cells that matched &nothing"), this);
        label->setBuddy(unmatchedList);
        left->addWidget(label);
        left->addWidget(unmatchedList);
    }

    // A map gets neither rules nor a format. With those widgets absent, target answers ML, asFont
    // is false and rules returns its defaults.
    if (subject.kind != Kind::Map) {
        auto* box = new QGroupBox(QStringLiteral("One-bit rules"), this);
        box->setAccessibleName(box->title());
        buildRules(box);
        right->addWidget(box);
        buildFormat(right);
    }

    text = named(new QPlainTextEdit(this), QStringLiteral("Declaration"));
    text->setReadOnly(true);
    // setReadOnly chooses interaction flags of its own, so these come after it; they add selecting
    // by keyboard.
    text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // The Tab key moves on to the next control instead of staying in the view.
    text->setTabChangesFocus(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setTabStopDistance(4 * text->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    auto* textLabel = new QLabel(QStringLiteral("&Declaration"), this);
    textLabel->setBuddy(text);
    right->addWidget(textLabel);
    right->addWidget(text, 1);

    // In a box of its own, after the rules' box: the rules stay the first check boxes.
    auto* nameBox = new QWidget(this);
    auto* nameLayout = new QHBoxLayout(nameBox);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    fileNameCheck = named(new QCheckBox(QStringLiteral("Use &file name"), nameBox),
                          QStringLiteral("Use file name"));
    nameLayout->addWidget(fileNameCheck);
    nameLayout->addStretch(1);
    // Only a source with an absolute path can lend its file name to the arrays; otherwise the box
    // stays disabled and arrayName uses the other names.
    const bool fromFile = QFileInfo(subject.source).isAbsolute();
    fileNameCheck->setEnabled(fromFile);
    fileNameCheck->setToolTip(fromFile ? QStringLiteral("Name the arrays %1, after the file")
                                             .arg(name_from_file(subject.source))
                                       : QStringLiteral("The picture came from no file"));
    // showText has two overloads; the lambda picks the one without an argument and drops the
    // signal's bool.
    connect(fileNameCheck, &QCheckBox::toggled, this, [this] { showText(); });
    right->addWidget(nameBox);

    auto* buttons = new QHBoxLayout();
    copyButton = named(new QPushButton(QStringLiteral("&Copy"), this), QStringLiteral("Copy"));
    connect(copyButton, &QPushButton::clicked, this, &PreviewWindow::copy);
    buttons->addWidget(copyButton);
    if (subject.kind != Kind::Map) {
        commandButton = named(new QPushButton(QStringLiteral("Copy co&mmand"), this),
                              QStringLiteral("Copy command"));
        connect(commandButton, &QPushButton::clicked, this, &PreviewWindow::copyCommand);
        // A pasted or dropped picture has no file for the command to read.
        buttons->addWidget(commandButton);
        manifestButton = named(new QPushButton(QStringLiteral("Copy ma&nifest entry"), this),
                               QStringLiteral("Copy manifest entry"));
        connect(manifestButton, &QPushButton::clicked, this, &PreviewWindow::copyManifestEntry);
        buttons->addWidget(manifestButton);
        // Called when both buttons exist, since it sets the state of each.
        updateButtons();
    }
    buttons->addStretch(1);
    right->addLayout(buttons);

    // The size to fit on the screen: the whole picture for an image, one element for a set, and
    // for a map its cells times the tile size. 16 x 8 cells of 8 x 8 pixels count as 128 x 64,
    // whatever the picture measures.
    int width = subject.picture.width();
    int height = subject.picture.height();
    if (subject.kind == Kind::Set && subject.record) {
        width = static_cast<const Set*>(subject.record)->width;
        height = static_cast<const Set*>(subject.record)->height;
    } else if (subject.kind == Kind::Map && subject.record && subject.tileset) {
        width = static_cast<const Map*>(subject.record)->width * subject.tileset->width;
        height = static_cast<const Map*>(subject.record)->height * subject.tileset->height;
    }
    zoomBox->setValue(ScreenView::fittingZoom(width, height));
    connect(zoomBox, QOverload<int>::of(&QSpinBox::valueChanged), screen, &ScreenView::setZoom);
    // Passed on by hand because the value was set before the connection was made, so no signal has
    // told the screen about it.
    screen->setZoom(zoomBox->value());
    // The screen whole at its first zoom when it is not larger than most screens allow.
    const QSize whole = screen->sizeHint() + QSize(4, 4);
    scroll->setMinimumSize(qMin(whole.width(), 680), qMin(whole.height(), 400));

    // Escape closes the preview, as it closes a dialog.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    // Comes after all the widgets are made: both ways write to the screen and the text view, and
    // retune also sets the buttons.
    if (subject.kind == Kind::Map)
        showMap();
    else
        retune();
    resize(sizeHint().expandedTo(QSize(900, 520)));
}

PreviewWindow::~PreviewWindow()
{
    // Only the sets made for this window are released. subject.record and subject.tileset belong
    // to the rows and stay in use there.
    release_set(&tunedSet);
    release_set(&tunedMask);
}

void PreviewWindow::buildRules(QWidget* box)
{
    auto* form = new QFormLayout(box);
    thresholdBox = named(new QSpinBox(box), QStringLiteral("Threshold"));
    // The sum of three channels of at most 255 is at most 765. At that threshold every pixel is
    // dark, at 0 only pure black.
    thresholdBox->setRange(0, 765);
    thresholdBox->setValue(default_threshold);
    thresholdBox->setToolTip(QStringLiteral("Dark when red + green + blue is at most this"));
    form->addRow(QStringLiteral("&Threshold"), thresholdBox);
    invertCheck = named(new QCheckBox(QStringLiteral("&Invert"), box), QStringLiteral("Invert"));
    form->addRow(invertCheck);
    ditherBox = named(new QComboBox(box), QStringLiteral("Dithering"));
    for (const DitherChoice& choice : ditherChoices)
        ditherBox->addItem(QString::fromLatin1(choice.label));
    form->addRow(QStringLiteral("&Dithering"), ditherBox);
    maskCheck = named(new QCheckBox(QStringLiteral("&Mask"), box), QStringLiteral("Mask"));
    form->addRow(maskCheck);
    polarityBox = named(new QComboBox(box), QStringLiteral("Mask polarity"));
    polarityBox->addItem(QStringLiteral("1 where the background shows (AND)"));
    polarityBox->addItem(QStringLiteral("1 where the picture is opaque"));
    // The polarity matters only with a mask; the connection below switches the box along with
    // maskCheck.
    polarityBox->setEnabled(false);
    form->addRow(QStringLiteral("Mask &polarity"), polarityBox);

    // The row's rules from its last preview, set before the changes are followed.
    if (const PictureRules* kept = subject.keptRules.get()) {
        thresholdBox->setValue(kept->threshold);
        invertCheck->setChecked(kept->invert);
        // The choice is looked up by its value, because the box's index is a row of ditherChoices
        // and not the enum's number.
        for (int i = 0; i < int(std::size(ditherChoices)); ++i)
            if (ditherChoices[i].dither == kept->dither)
                ditherBox->setCurrentIndex(i);
        maskCheck->setChecked(kept->mask);
        polarityBox->setEnabled(kept->mask);
        // Row 1 is Opaque and row 0 And, the same reading that rules uses in the other direction.
        polarityBox->setCurrentIndex(kept->polarity == MaskPolarity::Opaque ? 1 : 0);
    }

    // From here on each change ends in retune, which writes to the text view. The constructor
    // makes that view after this method, so these widgets must not change again before it has
    // finished.
    connect(thresholdBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &PreviewWindow::rulesChanged);
    connect(invertCheck, &QCheckBox::toggled, this, &PreviewWindow::rulesChanged);
    connect(ditherBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PreviewWindow::rulesChanged);
    connect(maskCheck, &QCheckBox::toggled, this, &PreviewWindow::rulesChanged);
    connect(maskCheck, &QCheckBox::toggled, polarityBox, &QComboBox::setEnabled);
    connect(polarityBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PreviewWindow::rulesChanged);
}

void PreviewWindow::buildFormat(QVBoxLayout* right)
{
    // In a box of its own, after the rules' box: the rules stay the first check boxes.
    auto* area = new QWidget(this);
    auto* form = new QFormLayout(area);
    form->setContentsMargins(0, 0, 0, 0);
    right->addWidget(area);
    formatBox = named(new QComboBox(area), QStringLiteral("Format"));
    formatBox->addItem(QStringLiteral("ML"));
    formatBox->addItem(QStringLiteral("gint"));
    formatBox->setToolTip(QStringLiteral("ML: MonochromeLib's byte arrays, as the row copies "
                                         "them; gint: bopti_image_t images"));
    form->addRow(QStringLiteral("F&ormat"), formatBox);
    connect(formatBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PreviewWindow::formatChanged);
    // An image stops here with ML and gint. The font controls below exist for a set alone, which
    // is why asFont tests fontCheck for null.
    if (subject.kind != Kind::Set)
        return;

    // Adafruit GFX has fonts only: offered while the set is a font.
    formatBox->addItem(QStringLiteral("GFX"));
    // The row is disabled rather than left out, so the indices keep matching targets while the set
    // is no font.
    if (auto* model = qobject_cast<QStandardItemModel*>(formatBox->model()))
        model->item(2)->setEnabled(false);
    fontCheck =
        named(new QCheckBox(QStringLiteral("&As a font"), area), QStringLiteral("As a font"));
    fontCheck->setToolTip(
        QStringLiteral("The elements are the glyphs of the charset, in order, drawn as text"));
    form->addRow(fontCheck);
    auto* fontBox = new QWidget(area);
    auto* fontForm = new QFormLayout(fontBox);
    fontForm->setContentsMargins(0, 0, 0, 0);
    charsetEdit = named(new QLineEdit(QStringLiteral("print"), fontBox), QStringLiteral("Charset"));
    charsetEdit->setToolTip(QStringLiteral("The characters of the elements in order, as "
                                           "bitloom-convert font --charset lists them: "
                                           "print, U+00E0-U+00FF, 'A', ~U+0040 ..."));
    fontForm->addRow(QStringLiteral("C&harset"), charsetEdit);
    sampleEdit = named(new QLineEdit(fontBox), QStringLiteral("Sample text"));
    sampleEdit->setPlaceholderText(QStringLiteral("every glyph in order"));
    fontForm->addRow(QStringLiteral("Sample te&xt"), sampleEdit);
    proportionalCheck = named(new QCheckBox(QStringLiteral("Propo&rtional"), fontBox),
                              QStringLiteral("Proportional"));
    proportionalCheck->setToolTip(QStringLiteral("Each glyph as wide as its ink; a glyph "
                                                 "without ink a third of the cell"));
    fontForm->addRow(proportionalCheck);
    // Never disabled: the keys of its fields work at once after the check box's, which
    // clicks it a moment later.
    form->addRow(fontBox);

    // Switches between single elements and the set read as a font. The element index and the rules
    // a font does not read are disabled, and GFX becomes available, before anything is drawn anew.
    connect(fontCheck, &QCheckBox::toggled, this, [this](bool on) {
        elementBox->setEnabled(!on);
        // A font reads the threshold alone of the one-bit rules.
        for (QWidget* rule : {static_cast<QWidget*>(invertCheck), static_cast<QWidget*>(ditherBox),
                              static_cast<QWidget*>(maskCheck)})
            rule->setEnabled(!on);
        // maskCheck keeps its tick while disabled, so the polarity comes back only if a mask was
        // chosen before.
        polarityBox->setEnabled(!on && maskCheck->isChecked());
        if (auto* model = qobject_cast<QStandardItemModel*>(formatBox->model()))
            model->item(2)->setEnabled(on);
        // GFX cannot describe a plain set, so the format falls back to ML. ML and gint serve both
        // and are left as chosen.
        if (!on && formatBox->currentIndex() == 2)
            formatBox->setCurrentIndex(0); // shows the element again through formatChanged
        if (on) {
            remakeFont();
        } else {
            showElement(elementBox->value());
            showText();
        }
        updateButtons();
    });
    // Each keystroke remakes the font. While a half-typed charset does not parse, the view shows
    // the reason in place of a declaration.
    connect(charsetEdit, &QLineEdit::textChanged, this, &PreviewWindow::remakeFont);
    // The sample affects the drawing alone, so neither the glyphs nor the text are made again.
    connect(sampleEdit, &QLineEdit::textChanged, this, &PreviewWindow::drawSample);
    connect(proportionalCheck, &QCheckBox::toggled, this, [this] {
        remakeFont();
        updateButtons();
    });
}

Target PreviewWindow::target() const
{
    // A map has no Format box and is always ML. The clamp turns -1, a combo box's index when
    // nothing is chosen, into row 0.
    return formatBox ? targets[qBound(0, formatBox->currentIndex(), 2)] : Target::Ml;
}

bool PreviewWindow::asFont() const
{
    return fontCheck && fontCheck->isChecked();
}

void PreviewWindow::formatChanged()
{
    // gint's ink rule makes other glyphs than the threshold's.
    if (asFont())
        remakeFont();
    else
        showText();
    updateButtons();
}

// Clears the earlier font first. fontMade stays false until font_from_sheet succeeds, so each
// failure leaves a state that drawSample and fontDeclaration read as no font, with fontError as
// the reason.
void PreviewWindow::remakeFont()
{
    fontMade = false;
    fontError.clear();
    shownFont = Font();
    if (!asFont())
        return;
    const QString listed = charsetEdit->text().trimmed();
    std::vector<char32_t> codes;
    std::string error;
    // An empty field counts as print, the text the field starts with.
    if (!parse_charset(listed.isEmpty() ? std::string("print") : listed.toStdString(), &codes,
                       &error)) {
        fontError =
            QStringLiteral("The charset \"%1\": %2").arg(listed, QString::fromStdString(error));
    } else {
        // As the font command reads the sheet: the cells' sums, the ink rule of the target.
        const QImageView sheet(subject.picture);
        SheetLayout layout;
        layout.cellWidth = subject.elementWidth;
        layout.cellHeight = subject.elementHeight;
        layout.borders = sheetBorders(subject.borders);
        FontOptions options;
        // Only gint has its own ink rule; GFX reads the sheet by the same rule as ML.
        options.ink = target() == Target::Gint ? InkRule::gint : InkRule::bitloom;
        options.threshold = thresholdBox->value();
        options.proportional = proportionalCheck->isChecked();
        fontMade = font_from_sheet(sheet, codes, layout, options, &shownFont, &error);
        if (!fontMade)
            fontError = QString::fromStdString(error);
    }
    // Also runs after a failure, to clear the old sample and show the error where the text was.
    drawSample();
    showText();
}

// The sample drawn as the calculator draws text, lines broken at the screen's width.
void PreviewWindow::drawSample()
{
    // The sample field stays usable without the font box checked, so typing there may arrive while
    // an element is on the screen; it must not be replaced.
    if (!asFont())
        return;
    if (!fontMade) {
        screen->setPlane(BitPlane());
        elementLabel->setText(QStringLiteral("no font"));
        return;
    }
    const Font& font = shownFont;
    QString typed = sampleEdit->text();
    if (typed.isEmpty())
        for (const Glyph& glyph : font.glyphs)
            typed += QString::fromStdString(utf8_of(glyph.code));
    // Collects the characters of the sample that the font lacks, so the label can list them.
    std::vector<char32_t> missing;
    const BitPlane plane =
        draw_font_text(font, typed.toStdString(), ScreenView::screenWidth, &missing);
    screen->setPlane(plane);
    QString told = QStringLiteral("%1 glyphs, %2 pixels high; the sample is %3 x %4 pixels")
                       .arg(font.glyphs.size())
                       .arg(font.height)
                       .arg(plane.width)
                       .arg(plane.height);
    if (!missing.empty()) {
        QStringList named;
        for (char32_t code : missing)
            named << QString::fromStdString(describe_code_point(code));
        told += QStringLiteral(" (not in the font: %1)").arg(named.join(QStringLiteral(", ")));
    }
    elementLabel->setText(told);
}

// Converts the picture's own colours anew under the current rules instead of rearranging the
// record's ML bytes. An empty result means failure, and its reason goes to problem when the caller
// passes one.
QString PreviewWindow::gintDeclaration(QString* problem) const
{
    ConvertSettings settings;
    // Anything but an image is treated as a set; a map does not get here, since its target is ML.
    settings.kind = subject.kind == Kind::Image ? Kind::Image : Kind::Set;
    settings.rules = rules();
    settings.width = subject.elementWidth;
    settings.height = subject.elementHeight;
    settings.borders = subject.borders;
    settings.target = Target::Gint;
    const QImageColours colours(subject.picture);
    const GintDeclaration made = gint_declaration(settings, {&colours}, arrayName().toStdString());
    if (made.text.empty() && problem)
        *problem = QString::fromStdString(made.problem);
    return QString::fromStdString(made.text);
}

QString PreviewWindow::fontDeclaration(QString* problem) const
{
    // The error was stored when remakeFont failed, so it can be told again without another
    // attempt.
    if (!fontMade) {
        if (problem)
            *problem = fontError;
        return QString();
    }
    FontTextOptions options;
    options.name = arrayName().toStdString();
    options.target = target() == Target::Gint  ? FontTarget::gint
                     : target() == Target::Gfx ? FontTarget::gfx
                                               : FontTarget::ml;
    std::string text, error;
    // Gathers the pieces the writer hands over; returning true lets it go on.
    const TextSink append = [&text](const char* data, std::size_t size) {
        text.append(data, size);
        return true;
    };
    // A writer that fails midway may have delivered some pieces already. The empty string returned
    // here drops them, so no partial font reaches the clipboard.
    if (!write_font_text(shownFont, options, append, &error)) {
        if (problem)
            *problem = QString::fromStdString(error);
        return QString();
    }
    return QString::fromStdString(text);
}

// Each button is judged by building its text. manifestEntry is empty when command is, so both need
// a source file that exists on disk, for fonts as for images and sets.
void PreviewWindow::updateButtons()
{
    // A pasted or dropped picture has no file for the command to read; a manifest has no
    // fonts.
    if (commandButton)
        commandButton->setEnabled(!command().isEmpty());
    if (manifestButton)
        manifestButton->setEnabled(!manifestEntry().isEmpty());
}

// Reads the widgets anew at each call, so there is no stored copy to fall out of step. A map has
// no rule widgets and gets the rules as constructed.
PictureRules PreviewWindow::rules() const
{
    PictureRules rules;
    if (!thresholdBox)
        return rules;
    rules.threshold = thresholdBox->value();
    rules.invert = invertCheck->isChecked();
    // ditherChoices has the rows 0 to 4; the clamp makes an index of -1 mean no dithering.
    rules.dither = ditherChoices[qBound(0, ditherBox->currentIndex(), 4)].dither;
    rules.mask = maskCheck->isChecked();
    rules.polarity = polarityBox->currentIndex() == 1 ? MaskPolarity::Opaque : MaskPolarity::And;
    return rules;
}

void PreviewWindow::rulesChanged()
{
    // keptRules is reached through a pointer the row's subject also holds, so the next preview of
    // the row starts with these rules.
    if (subject.keptRules)
        *subject.keptRules = rules();
    retune();
}

// The file name wins while its box is checked, then the name given to the row, then font for a
// font, and last the kind's own word. An unnamed set shown as a font is thus font, but a set named
// tiles stays tiles.
QString PreviewWindow::arrayName() const
{
    if (fileNameCheck && fileNameCheck->isChecked())
        return name_from_file(subject.source);
    if (!subject.name.isEmpty())
        return subject.name;
    if (asFont())
        return QStringLiteral("font");
    return QLatin1String(kind_name(subject.kind));
}

const Set* PreviewWindow::shownSet() const
{
    // Under the default rules tunedSet is empty, because retune releases it, so the row's own
    // record answers. The pointer to tunedSet holds valid bytes only until the next retune.
    return rules().isDefault() ? static_cast<const Set*>(subject.record) : &tunedSet;
}

// Remakes the bytes under the rules (the row's own under the defaults) and shows them.
void PreviewWindow::retune()
{
    const PictureRules now = rules();
    if (subject.kind == Kind::Image) {
        const QImage& picture = subject.picture;
        if (now.isDefault()) {
            // Drops the bytes of earlier rules, which the defaults do not need.
            tunedImage = TunedImage();
            const auto* image = static_cast<const Image*>(subject.record);
            // No conversion is needed under the defaults: the row's own bytes are unpacked. A null
            // record passes null data and clears the screen.
            screen->setPlane(mlPlane(image ? image->data : nullptr, image ? image->size : 0,
                                     picture.width(), picture.height()));
        } else {
            tunedImage = tuned_image(picture, now);
            screen->setPlane(mlPlane(tunedImage.ml.data(), qint64(tunedImage.ml.size()),
                                     tunedImage.width, tunedImage.height));
        }
    } else {
        // Released before tuned_set fills the same variables again, and under the defaults too, so
        // that bytes of earlier rules are not left behind.
        release_set(&tunedSet);
        release_set(&tunedMask);
        if (!now.isDefault())
            tuned_set(subject.picture, subject.elementWidth, subject.elementHeight, subject.borders,
                      now, &tunedSet, &tunedMask);
        // remakeFont draws the sample and writes the text itself, so showing an element afterwards
        // would cover the sample.
        if (asFont()) {
            remakeFont();
            updateButtons();
            return;
        }
        showElement(elementBox->value());
    }
    showText();
    updateButtons();
}

void PreviewWindow::showElement(int index)
{
    const Set* set = shownSet();
    // Covers a tuned set that could not be made as well as an empty one; the screen is cleared so
    // that it does not go on showing an older element.
    if (!set || !set->elements || index < 0 || index >= set->count) {
        screen->setPlane(BitPlane());
        elementLabel->setText(QStringLiteral("no element"));
        return;
    }
    screen->setPlane(mlPlane(set->elements[index], set->size, set->width, set->height));
    // Indices count from 0: the first of 96 elements reads element 0 of 96 (0 to 95).
    elementLabel->setText(QStringLiteral("element %1 of %2 (0 to %3)")
                              .arg(index)
                              .arg(set->count)
                              .arg(set->count - 1));
}

// The map drawn cell by cell with the element its byte names; cells that matched nothing
// stay blank, framed and listed.
void PreviewWindow::showMap()
{
    const auto* map = static_cast<const Map*>(subject.record);
    const Set* set = subject.tileset;
    // Without cells or elements there is nothing to draw, but the text is still shown.
    if (!map || !map->data || !set || !set->elements) {
        screen->setPlane(BitPlane());
        showText();
        return;
    }
    const int w = set->width;
    const int h = set->height;
    CellMatches matches = {};
    // The record has one byte a cell, so the matching is repeated to get int indices and the
    // flips; null is passed where encodeMap passes its record. The return code is not read:
    // without indices the cells below use the record's bytes.
    match_map(subject.picture, set, subject.flips, nullptr, &matches);
    if (!subject.mapText.isEmpty() && matches.indices) {
        // Copied because matches is released at the end, while declaration may need the cells
        // later to write the text under another name. Only rows with a mapText need this.
        cellIndices = QVector<int>(matches.indices, matches.indices + matches.count);
        if (matches.flips)
            cellFlips = QByteArray(reinterpret_cast<const char*>(matches.flips), matches.count);
    }
    // Each element is unpacked once, however many cells repeat it.
    QVector<BitPlane> elements(set->count);
    for (int i = 0; i < set->count; ++i)
        elements[i] = mlPlane(set->elements[i], set->size, w, h);
    // Each element in each orientation the cells show, turned once.
    QHash<qint64, BitPlane> turned;
    // Holds the bytes of one turned element at a time; mlPlane unpacks them before the next turn
    // overwrites them.
    QVector<unsigned char> turning(set->size);

    BitPlane plane(map->width * w, map->height * h);
    QVector<QRect> marks;
    for (int row = 0; row < map->height; ++row) {
        for (int column = 0; column < map->width; ++column) {
            // Cells run row by row: in a map 16 cells wide, row 2, column 3 is cell 35.
            const int cell = row * map->width + column;
            // A negative index means that nothing matched. In the record's bytes 255 has that
            // meaning, so it cannot name an element there.
            const bool none = matches.indices && cell < matches.count ? matches.indices[cell] < 0
                                                                      : map->data[cell] == 255;
            if (none) {
                unmatched.append(QPoint(column, row));
                marks.append(QRect(column * w, row * h, w, h));
                unmatchedList->addItem(QStringLiteral("row %1, column %2").arg(row).arg(column));
                continue;
            }
            const int index =
                matches.indices && cell < matches.count ? matches.indices[cell] : map->data[cell];
            // Skips an index beyond the set and an element whose bytes gave no plane, since an
            // empty plane has another width than w.
            if (index >= elements.size() || elements[index].width != w)
                continue;
            const int flips = matches.flips && cell < matches.count ? matches.flips[cell] : 0;
            // The factor 8 leaves three low bits for the flips 1, 2 and 4, so each pair has its
            // own key: element 5 transposed is 5 * 8 + 4 = 44. Unturned cells use elements
            // directly.
            if (flips && !turned.contains(qint64(index) * 8 + flips)) {
                orient_element(set->elements[index], w, h, flips, turning.data());
                turned.insert(qint64(index) * 8 + flips, mlPlane(turning.data(), set->size, w, h));
            }
            const BitPlane& element = flips ? turned[qint64(index) * 8 + flips] : elements[index];
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (element.bit(x, y))
                        plane.setBit(column * w + x, row * h + y, true);
        }
    }
    release_matches(&matches);
    if (unmatched.isEmpty())
        unmatchedList->addItem(QStringLiteral("none: every cell matched an element"));
    screen->setPlane(plane);
    screen->setMarks(marks);
    placeFrame(QPoint(0, 0));
    showText();
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    // On a map's screen the arrow keys move the frame a cell; other keys scroll as ever.
    if (watched == scroll && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Qt numbers Left, Up, Right and Down consecutively, so the distance from Key_Left is the
        // index here: Up is 1 and moves by (0, -1).
        const QPoint steps[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        // The keypad modifier is tolerated because some platforms set it for arrow keys. With any
        // other modifier the key goes on to the scroll area.
        if (key->key() >= Qt::Key_Left && key->key() <= Qt::Key_Down &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            // The step may lead outside the map; placeFrame clamps it. Returning true keeps the
            // area from scrolling as well.
            placeFrame(frameAt + steps[key->key() - Qt::Key_Left]);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewWindow::placeFrame(QPoint cell)
{
    const auto* map = static_cast<const Map*>(subject.record);
    const Set* set = subject.tileset;
    // Besides missing records this keeps out a zero tile size, by which the lines below divide.
    if (!frameLabel || !map || !set || set->width < 1 || set->height < 1)
        return;
    const int w = set->width;
    const int h = set->height;
    // The last cell the frame may start at leaves it inside the map, or at 0 for a map
    // not larger than the screen.
    const int lastColumn = std::max(0, (map->width * w - ScreenView::screenWidth + w - 1) / w);
    // Rounded up so that the frame can reach the map's edge. On a screen 64 pixels high, 10 rows
    // of 12 pixels give (120 - 64 + 11) / 12 = 5. Row 5 would start at pixel 60, and the limit
    // below pulls it back to 56, so the frame ends at 120.
    const int lastRow = std::max(0, (map->height * h - ScreenView::screenHeight + h - 1) / h);
    frameAt = QPoint(qBound(0, cell.x(), lastColumn), qBound(0, cell.y(), lastRow));
    // Within the map when the last step is less than a cell.
    const int x = std::min(frameAt.x() * w, std::max(0, map->width * w - ScreenView::screenWidth));
    const int y =
        std::min(frameAt.y() * h, std::max(0, map->height * h - ScreenView::screenHeight));
    const QRect frame(x, y, ScreenView::screenWidth, ScreenView::screenHeight);
    screen->setFrame(frame);
    // The cells the screen spans, a partly covered one included: 128 pixels over cells of 12 make
    // 11 columns. From column 3 the label then names 3 to 13, or less where the map ends sooner.
    const int columns = (ScreenView::screenWidth + w - 1) / w;
    const int rows = (ScreenView::screenHeight + h - 1) / h;
    frameLabel->setText(QStringLiteral("Screen at column %1, row %2: cells %1 to %3 across, "
                                       "%2 to %4 down (arrow keys or drag to move)")
                            .arg(frameAt.x())
                            .arg(frameAt.y())
                            .arg(std::min(frameAt.x() + columns, map->width) - 1)
                            .arg(std::min(frameAt.y() + rows, map->height) - 1));
    const int z = screen->zoom();
    // ensureVisible takes a point and margins around it, so the frame is given as its centre and
    // half its size, in zoomed pixels past the screen's border.
    scroll->ensureVisible(ScreenView::border + (x + frame.width() / 2) * z,
                          ScreenView::border + (y + frame.height() / 2) * z, frame.width() * z / 2,
                          frame.height() * z / 2);
}

void PreviewWindow::pullFrame(QPoint pixel)
{
    const Set* set = subject.tileset;
    if (!set || set->width < 1 || set->height < 1)
        return;
    // Centres the frame on the pixel: half a screen is taken off, and half a cell added rounds to
    // the nearest one. With 128 pixels across and cells of 8, pixel 100 gives (100 - 64 + 4) / 8 =
    // 5. Results outside the map are clamped by placeFrame.
    placeFrame(QPoint((pixel.x() - ScreenView::screenWidth / 2 + set->width / 2) / set->width,
                      (pixel.y() - ScreenView::screenHeight / 2 + set->height / 2) / set->height));
}

// A text view lays out a whole line at once, in a time that grows with the line: of a long
// text only the beginning is shown, at most shownLength characters and of one line at most
// shownLine, and Copy still copies all of it. 4096 characters fill the view; a 4096 x 4096
// picture's one line shown by 4096 characters instead of 1024 took 1.3 ms more of the 3.4 ms
// its preview took to open.
constexpr int shownLength = 1 << 12;
constexpr int shownLine = 1 << 10;

namespace {

// How many characters of the text are shown.
int shownSize(const QString& whole)
{
    // The limit met first decides. A single line of 3000 characters is cut at 1024, while a long
    // text of short lines runs to 4096; lineStart is the position after the last line break.
    const int size = std::min(int(whole.size()), shownLength);
    int lineStart = 0;
    for (int i = 0; i < size; ++i) {
        if (whole[i] == QLatin1Char('\n'))
            lineStart = i + 1;
        else if (i - lineStart >= shownLine)
            return i;
    }
    return size;
}

} // namespace

void PreviewWindow::showText()
{
    // Fonts and gint text are written whole and cut for the view afterwards. If nothing could be
    // written, the reason appears in brackets instead.
    if (asFont() || target() != Target::Ml) {
        QString problem;
        const QString whole = asFont() ? fontDeclaration(&problem) : gintDeclaration(&problem);
        showText(whole.isEmpty() ? QStringLiteral("[Nothing to copy: %1]").arg(problem) : whole);
        return;
    }
    const auto* image = static_cast<const Image*>(subject.record);
    // A row's own image under the default rules goes on to the shortened writing below; every
    // other ML text comes whole from declaration.
    if (subject.kind != Kind::Image || !image || !rules().isDefault()) {
        showText(declaration());
        return;
    }
    // Of a row's own image only the beginning is written: the whole text of a 4096 x 4096
    // picture took 2 ms of the preview's 14 ms to open.
    QByteArray head;
    // A subject without these functions gets spaces and no wrapping, the same choice that
    // declaration and commandSettings make.
    const int spaces = subject.spaces ? subject.spaces() : 1;
    const int wrap = subject.wrap ? subject.wrap() : 0;
    write_image_declaration(
        *image, spaces, wrap, arrayName(), [&head](const char* data, std::size_t size) {
            // Takes at most 4097 characters, one more than is shown, which tells a text that just
            // fits from a longer one. With 3000 held, a piece of 2000 gives its first 1097, and
            // the false returned next ends the writing.
            head.append(data, int(std::min<std::size_t>(size, shownLength + 1 - head.size())));
            return head.size() <= shownLength;
        });
    const QString begun = QString::fromUtf8(head);
    const int shown = shownSize(begun);
    // The text is complete only if the writer was not stopped and no line was too long.
    if (head.size() <= shownLength && shown == begun.size()) {
        text->setPlainText(begun);
        return;
    }
    // The total length is unknown here because the writing stopped early, so this note gives only
    // the number shown; the other overload has the whole text and names both.
    text->setPlainText(begun.left(shown) +
                       QStringLiteral("\n\n[The first %1 characters. Copy copies the whole "
                                      "text.]")
                           .arg(shown));
}

void PreviewWindow::showText(const QString& whole)
{
    const int shown = shownSize(whole);
    if (shown == whole.size()) {
        text->setPlainText(whole);
        return;
    }
    text->setPlainText(whole.left(shown) +
                       QStringLiteral("\n\n[The first %1 of %2 characters. Copy copies the whole "
                                      "text.]")
                           .arg(shown)
                           .arg(whole.size()));
}

// Has to choose among font, gint and ML as showText does, or Copy would hand out another text than
// the view shows. Failures come back as an empty string without a reason.
QString PreviewWindow::declaration() const
{
    if (asFont())
        return fontDeclaration(nullptr);
    if (subject.kind != Kind::Map && target() == Target::Gint)
        return gintDeclaration(nullptr);
    const PictureRules now = rules();
    switch (subject.kind) {
    case Kind::Image: {
        const int spaces = subject.spaces ? subject.spaces() : 1;
        const int wrap = subject.wrap ? subject.wrap() : 0;
        // tunedImage was made by the last retune, which runs at each change of a rule, so its
        // bytes belong to the rules read above.
        if (!now.isDefault())
            return tuned_image_declaration(tunedImage, spaces, wrap, arrayName());
        const auto* image = static_cast<const Image*>(subject.record);
        return image ? image_declaration(*image, spaces, wrap, arrayName()) : QString();
    }
    case Kind::Set:
        // tunedMask is passed only when a mask is chosen; null leaves it out of the text.
        if (!now.isDefault())
            return tuned_set_declaration(tunedSet, now.mask ? &tunedMask : nullptr, arrayName());
        return subject.record
                   ? set_declaration(*static_cast<const Set*>(subject.record), arrayName())
                   : QString();
    case Kind::Map:
        break;
    }
    if (!subject.mapText.isEmpty()) {
        // mapText has the array name of the drop written into it. Under the file's name it has to
        // be written again, which needs the cells kept by showMap; without them the stored text is
        // returned.
        const bool renamed = fileNameCheck && fileNameCheck->isChecked();
        if (!renamed || cellIndices.isEmpty())
            return subject.mapText;
        // Borrows the memory of cellIndices and cellFlips, so it must not go to release_matches.
        // The casts only satisfy the structure's pointer types; the matches are passed on as
        // const.
        CellMatches matches = {};
        matches.count = cellIndices.size();
        matches.indices = const_cast<int*>(cellIndices.constData());
        matches.flips = reinterpret_cast<unsigned char*>(const_cast<char*>(cellFlips.constData()));
        return indexed_map_declaration(matches, arrayName(), subject.flips, subject.indexBytes);
    }
    return subject.record ? map_declaration(*static_cast<const Map*>(subject.record), arrayName())
                          : QString();
}

bool PreviewWindow::commandFits() const
{
    // The disk is asked at each call, so a file removed after its row was made leaves the command
    // empty.
    return subject.kind != Kind::Map && QFileInfo(subject.source).isAbsolute() &&
           QFileInfo(subject.source).isFile();
}

ConvertSettings PreviewWindow::commandSettings() const
{
    ConvertSettings settings;
    settings.kind = subject.kind;
    settings.form.spaces = !subject.spaces || subject.spaces();
    settings.form.wrap = subject.wrap && subject.wrap();
    settings.width = subject.elementWidth;
    settings.height = subject.elementHeight;
    settings.borders = subject.borders;
    settings.name = arrayName().toStdString();
    settings.rules = rules();
    // GFX becomes ML here because these settings serve images and sets; speltOptions spells a
    // font's target from the Format box itself.
    settings.target = target() == Target::Gint ? Target::Gint : Target::Ml;
    return settings;
}

std::vector<SpeltOption> PreviewWindow::speltOptions() const
{
    if (!asFont())
        return command_options(subject.kind, commandSettings());
    // The font command's own options: the sheet's cells, the charset, the ink.
    const ConvertSettings settings = commandSettings();
    std::vector<SpeltOption> spelt;
    // These two are spelt through the table of options, and spell can decline, which leaves the
    // option out. find_option has to know both names, since its result is used at once.
    for (const char* name : {"size", "borders"}) {
        std::string value;
        if (find_option(name)->spell(settings, &value))
            spelt.push_back({name, value});
    }
    if (!charsetEdit->text().trimmed().isEmpty())
        spelt.push_back({"charset", charsetEdit->text().trimmed().toStdString()});
    // An empty value marks a switch: command writes the option's name alone, and manifestEntry
    // writes true for it.
    if (proportionalCheck->isChecked())
        spelt.push_back({"proportional", std::string()});
    // Threshold, target and name are spelt only where they differ from default_threshold, ML and
    // font, which keeps the command short.
    if (thresholdBox->value() != default_threshold)
        spelt.push_back({"threshold", std::to_string(thresholdBox->value())});
    if (target() != Target::Ml)
        spelt.push_back({"target", targetOptions[formatBox->currentIndex()]});
    if (arrayName() != QLatin1String("font"))
        spelt.push_back({"name", arrayName().toStdString()});
    return spelt;
}

QString PreviewWindow::command() const
{
    // An empty string tells the callers that there is no command; updateButtons disables both
    // buttons by it.
    if (!commandFits())
        return QString();
    if (!asFont()) {
        QStringList words;
        for (const std::string& word :
             command_words(subject.kind, subject.source.toStdString(), commandSettings()))
            words << QString::fromStdString(word);
        return words.join(QLatin1Char(' '));
    }
    // The font command is put together here from speltOptions. The path and each value pass
    // through shell_word, so that a space in them does not split the word.
    QStringList words{QStringLiteral("bitloom-convert"), QStringLiteral("font"),
                      shell_quoted(subject.source)};
    for (const SpeltOption& option : speltOptions()) {
        words << QStringLiteral("--") + QString::fromStdString(option.name);
        if (!option.value.empty())
            words << QString::fromStdString(shell_word(option.value));
    }
    return words.join(QLatin1Char(' '));
}

QString PreviewWindow::manifestEntry() const
{
    // An entry needs the same readable file as the command, so it is empty in the same cases.
    if (command().isEmpty())
        return QString();
    // In double quotes, the only YAML scalar that holds any text, unless plain is enough.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.+-]+$"));
    // Text outside the plain pattern is put in quotes; always forces them, as for the path.
    const auto scalar = [](QString value, bool always) {
        if (!always && plain.match(value).hasMatch())
            return value;
        // Backslashes are doubled first. In the other order the backslash added before each quote
        // would be doubled too, and the quote would end the scalar.
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        value.replace(QLatin1Char('"'), QLatin1String("\\\""));
        return QLatin1Char('"') + value + QLatin1Char('"');
    };
    const QString kind = asFont() ? QStringLiteral("font") : QLatin1String(kind_name(subject.kind));
    // The indents carry the structure in YAML: the dash opens a list item, and the four spaces of
    // the later lines align their keys with file.
    QString entry =
        QStringLiteral("  - file: %1\n    kind: %2\n").arg(scalar(subject.source, true), kind);
    // A manifest names an array after its file unless told: the name is always given.
    bool named = false;
    for (const SpeltOption& option : speltOptions()) {
        // Remembers whether speltOptions gave a name, so that the entry gets exactly one name
        // line.
        named = named || option.name == "name";
        entry +=
            QStringLiteral("    %1: %2\n")
                .arg(QString::fromStdString(option.name),
                     option.value.empty() ? QStringLiteral("true")
                                          : scalar(QString::fromStdString(option.value), false));
    }
    if (!named)
        entry += QStringLiteral("    name: %1\n").arg(arrayName());
    return entry;
}

void PreviewWindow::copyManifestEntry()
{
    // Built at the click; the file may have gone since the button was enabled, and then nothing is
    // copied.
    const QString entry = manifestEntry();
    if (entry.isEmpty())
        return;
    putOnClipboard(entry);
    showAtButton(manifestButton, QStringLiteral("manifest entry copied"));
}

void PreviewWindow::copy()
{
    // The Image page's check boxes may have changed since the text was shown.
    const QString declared = declaration();
    if (declared.isEmpty()) {
        showText(); // tells why there is nothing to copy
        return;
    }
    // Rewrites the view from the very text being copied, so that what it shows is the beginning of
    // what the clipboard gets.
    showText(declared);
    if (putOnClipboard(declared))
        confirmCopy(copyButton, declared);
}

void PreviewWindow::copyCommand()
{
    // Built anew as well, so it follows the rules, format and name as they stand at the click.
    const QString line = command();
    if (line.isEmpty())
        return;
    putOnClipboard(line);
    showAtButton(commandButton, QStringLiteral("command copied"));
}
