#ifndef PREVIEWWINDOW_H
#define PREVIEWWINDOW_H

#include <QImage>
#include <QMetaType>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

#include "encoding.h"
#include "fonts.h"
#include "fonttext.h"
#include "options.h"
#include "settings.h"
#include "tuning.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QSpinBox;
class ScreenView;
struct CellMatches;

// What a row of a result list is, for its preview: the row's records (not owned; they
// live as long as the row) and what they were made from.
struct PreviewSubject
{
    Kind kind = Kind::Image;
    QImage picture;         // the picture the row was made from
    void* record = nullptr; // the row's ML record: Image, Set or Map
    Set* tileset = nullptr; // for a map: the ML record of the tileset it was matched with
    int elementWidth = 0;   // for a set
    int elementHeight = 0;
    BorderKind borders = NoBorders;
    QString source; // the file the picture came from, or "pasted picture"...
    QString name;   // the array's name typed on the page; empty for image, set or map
    // For a map: flipped elements matched too, and indices of two bytes; with either, the
    // whole text the row copies, made when it was matched.
    bool flips = false;
    int indexBytes = 1;
    QString mapText;
    // For an image or a set: the rules its last preview showed, kept with the row for the
    // next one while the program runs (shared by every copy of the subject).
    std::shared_ptr<PictureRules> keptRules = std::make_shared<PictureRules>();
    // For an image: the Image page's spaces and wrap at the moment of a copy.
    std::function<int()> spaces;
    std::function<int()> wrap;
};
Q_DECLARE_METATYPE(PreviewSubject)

// A window showing what the calculator will show for one row: the result drawn from the
// row's bytes on a mock of its screen, the declaration the row copies, and for images and
// sets the one-bit rules applied live, with Copy and Copy command. Images and sets are
// written as ML arrays or gint images ("Format"); a set may be previewed as a font, a
// sample text drawn with its glyphs. Deletes itself on close.
class PreviewWindow : public QWidget
{
    Q_OBJECT

  public:
    PreviewWindow(const PreviewSubject& subject, QWidget* parent);
    ~PreviewWindow() override;

    // The text Copy puts on the clipboard now, and the command line Copy command puts there
    // (empty when the row came from no file).
    QString declaration() const;
    QString command() const;
    // The same as an entry of a manifest's assets list, to paste under "assets:" (empty when
    // the row came from no file); bitloom-convert manifest writes the text Copy gives.
    QString manifestEntry() const;
    PictureRules rules() const;
    // The C text the preview writes: Target::Ml, Target::Gint, or (as a font) Target::Gfx.
    Target target() const;
    // Whether a set is previewed as a font, and the font its sheet gives (none when the
    // charset or the sheet is refused: fontProblem() says why).
    bool asFont() const;
    const Font* font() const { return fontMade ? &shownFont : nullptr; }
    QString fontProblem() const { return fontError; }

    // The cells of a map that matched nothing, as (column, row).
    QVector<QPoint> unmatchedCells() const { return unmatched; }

    // For a map: the cell at the top left of the screen frame, the 128 x 64 pixels the
    // calculator shows at once, as (column, row).
    QPoint frameCell() const { return frameAt; }

  public slots:
    void copy();
    void copyCommand();
    void copyManifestEntry();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private slots:
    void rulesChanged();
    void showElement(int index);
    void formatChanged();
    // Remakes the font from the sheet, the charset and the ink rule of the target, then
    // draws the sample.
    void remakeFont();
    void drawSample();
    // Puts the screen frame's top left at the cell, kept within the map.
    void placeFrame(QPoint cell);
    // Centres the screen frame at the map's pixel, at the cell that holds it best.
    void pullFrame(QPoint pixel);

  private:
    void buildRules(QWidget* box);
    void showMap();
    void retune();
    void showText();
    void showText(const QString& whole);
    void buildFormat(QVBoxLayout* right);
    // The gint text of the row's picture under the rules shown, or of its font; with the
    // reason in problem when gint cannot hold it.
    QString gintDeclaration(QString* problem) const;
    QString fontDeclaration(QString* problem) const;
    void updateButtons();
    const Set* shownSet() const;
    // The name the shown text gives its arrays: the file's with "Use file name", else the
    // row's, else the page's own.
    QString arrayName() const;
    // Whether the row has a "Copy command" (an image or set read from a file), and the
    // settings that command spells.
    bool commandFits() const;
    ConvertSettings commandSettings() const;
    // The options of the command line and the manifest entry: the option table's for an
    // image or a set, the font command's for a font.
    std::vector<SpeltOption> speltOptions() const;

    PreviewSubject subject;
    ScreenView* screen = nullptr;
    QScrollArea* scroll = nullptr;
    QSpinBox* zoomBox = nullptr;
    QSpinBox* elementBox = nullptr;
    QLabel* elementLabel = nullptr;
    QListWidget* unmatchedList = nullptr;
    QLabel* frameLabel = nullptr;
    QPoint frameAt;
    QPlainTextEdit* text = nullptr;
    QPushButton* copyButton = nullptr;
    QPushButton* commandButton = nullptr;
    QPushButton* manifestButton = nullptr;
    QSpinBox* thresholdBox = nullptr;
    QCheckBox* invertCheck = nullptr;
    QComboBox* ditherBox = nullptr;
    QCheckBox* maskCheck = nullptr;
    QComboBox* polarityBox = nullptr;
    QCheckBox* fileNameCheck = nullptr;
    QComboBox* formatBox = nullptr;
    QCheckBox* fontCheck = nullptr;
    QLineEdit* charsetEdit = nullptr;
    QLineEdit* sampleEdit = nullptr;
    QCheckBox* proportionalCheck = nullptr;

    Font shownFont;
    bool fontMade = false;
    QString fontError;

    // Under rules other than the defaults: the bytes shown and copied, owned here.
    TunedImage tunedImage;
    Set tunedSet = {};
    Set tunedMask = {};
    QVector<QPoint> unmatched;
    // For a map matched with flips or two-byte indices: what the matcher found, for its text
    // under another name.
    QVector<int> cellIndices;
    QByteArray cellFlips;
};

// The text of a map matched with flips or into two-byte indices, as bitloom-convert map
// writes it with --flips and --index-bytes 2: the indices, then NAME_flips with flips.
// Empty when the text would be too long for one string.
QString indexed_map_declaration(const CellMatches& matches, const QString& name, bool flips,
                                int indexBytes);

// A word quoted for a POSIX shell: as it is when it needs no quoting, else in single quotes.
QString shell_quoted(const QString& word);

#endif // PREVIEWWINDOW_H
