// The font command as bitloom-convert runs it: arguments through the option table, the
// input told by its content, pictures through a picture source on the PNG road, the text
// written as the core writes it, compiled by gcc; refusals with their file and line, and
// nothing touched; TrueType fonts declined without a renderer, so that the program that
// lacks FreeType hands them on.
#include "FontStandins.h"
#include "QtCells.h"
#include "bdf.h"
#include "charset.h"
#include "font.h"
#include "fonttext.h"
#include "optionparser.h"
#include "pngfile.h"
#include "truetype.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The expected text and the warnings travel through data rows as std::string, and Qt's test
// columns are stored through the metatype system. The macro specialises a Qt template, so it has
// to stay at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::string)

namespace {

// PNG files on the PNG road, as bitloom-convert reads them; or a source that declines every
// picture, as it declines what only the Qt program reads.
class PngSource final : public PictureSource
{
  public:
    explicit PngSource(bool declines = false) : declines_(declines) {}
    SourceAnswer read(const std::string& path, std::unique_ptr<PictureView>* picture,
                      std::string* message) const override
    {
        // Counted before the decline, so that a declined picture still shows as one attempt;
        // declined() relies on it to tell a source that was asked from one that was not.
        ++reads;
        if (declines_)
            return SourceAnswer::Declined;
        Picture cells;
        // A result other than 0 is a failure. The message carries no file name: the "not a
        // picture" row of refusals_data() shows the command putting the path in front of it.
        if (png_file_cells(path.c_str(), &cells) != 0) {
            *message = "No image could be loaded.";
            return SourceAnswer::Failed;
        }
        *picture = std::make_unique<HeldPicture>(std::move(cells));
        return SourceAnswer::Loaded;
    }
    SourceAnswer readFrames(const std::string& path,
                            std::vector<std::unique_ptr<PictureView>>* frames,
                            std::string* message) const override
    {
        // A PNG file is handed over as a single frame. The slot is made before reading, so after a
        // decline or a failure the vector holds one null pointer, and the answer has to be checked
        // before the frame is used.
        frames->resize(1);
        return read(path, &frames->front(), message);
    }
    // Mutable because the reading methods are const in the interface, while the tests need to see
    // afterwards how often they were called.
    mutable int reads = 0;

  private:
    bool declines_;
};

// An absolute path without a leading '@', so runFont() passes it on as it stands. The tests build
// their expected texts from the same installed file, so they do not depend on one release of the
// font.
const char dejavu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Ascent 5, descent 2: 'A' on the baseline, 'g' below it, '-' above it.
const char small_bdf[] = R"(STARTFONT 2.1
FONT -test-small
SIZE 7 75 75
FONTBOUNDINGBOX 4 7 0 -2
STARTPROPERTIES 2
FONT_ASCENT 5
FONT_DESCENT 2
ENDPROPERTIES
CHARS 3
STARTCHAR A
ENCODING 65
DWIDTH 4 0
BBX 3 5 0 0
BITMAP
40
A0
E0
A0
A0
ENDCHAR
STARTCHAR g
ENCODING 103
DWIDTH 4 0
BBX 3 5 0 -2
BITMAP
E0
A0
E0
20
C0
ENDCHAR
STARTCHAR hyphen
ENCODING 45
DWIDTH 3 0
BBX 2 1 0 2
BITMAP
C0
ENDCHAR
ENDFONT
)";

QString fontData(const char* name)
{
    // The path is relative to the tests' own folder, which QFINDTESTDATA looks for. A name it
    // cannot find gives an empty string, on which the copy in initTestCase() fails and sheetText()
    // stops with "missing".
    return QFINDTESTDATA(QStringLiteral("../core/fontdata/") + QLatin1String(name));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // WriteOnly truncates, so a file name used again by the next data row starts empty. A short
    // write counts as a failure, and without the Text flag the bytes reach the disk unchanged.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An output that is missing must not look like one that is empty, so the failure has a text of
    // its own, which then shows up in the failed comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

std::vector<char32_t> codesOf(const char* listed)
{
    std::vector<char32_t> codes;
    std::string error;
    // A bad charset here is a mistake in the test itself. QVERIFY returns without a value and so
    // cannot stand in a helper that returns something; these helpers end the program through
    // qFatal instead.
    if (!parse_charset(listed, &codes, &error))
        qFatal("%s", error.c_str());
    return codes;
}

std::string textOf(const Font& font, const FontTextOptions& options)
{
    std::string text, error;
    // The writer hands its text over in pieces through the callback, by pointer and size, so they
    // are appended by length and need no closing NUL. The result is the whole text as the
    // command's output file should hold it.
    if (!write_font_text(
            font, options,
            [&text](const char* data, std::size_t size) {
                text.append(data, size);
                return true;
            },
            &error))
        qFatal("%s", error.c_str());
    return text;
}

// The core's text of a sheet read by Qt: what the command must write for the same choices.
std::string sheetText(const char* name, const char* charset, const SheetLayout& layout,
                      const FontOptions& options, const FontTextOptions& text)
{
    // Read by Qt's own PNG reader and not by png_file_cells(), so that a comparison with the
    // command's output also compares the two ways of reading a picture.
    const QImage image(fontData(name));
    if (image.isNull())
        qFatal("missing %s", name);
    const Picture cells = qtCells(image);
    Font font;
    std::string error;
    if (!font_from_sheet(PictureCells(cells), codesOf(charset), layout, options, &font, &error))
        qFatal("%s", error.c_str());
    return textOf(font, text);
}

std::string bdfText(const std::vector<char32_t>* charset, const FontOptions& options,
                    const FontTextOptions& text)
{
    BdfFont bdf;
    Font font;
    std::string error;
    std::vector<std::string> warnings;
    // The array's size less one leaves out the closing NUL of the literal, which is not part of
    // the font. The name given here differs from the small.bdf that the command reads, so equal
    // texts also show that the file name does not get into the output. Warnings are dropped, as
    // the rows built from this helper expect none.
    if (!read_bdf(small_bdf, sizeof small_bdf - 1, "f.bdf", &bdf, &error) ||
        !font_from_bdf(bdf, charset, false, options, &font, &warnings, &error))
        qFatal("%s", error.c_str());
    return textOf(font, text);
}

// The text, and the warnings as the command tells them (DejaVu's glyphs that reach past
// their advance are clipped).
std::string trueTypeText(int size, const char* charset, const FontOptions& options,
                         const FontTextOptions& text, std::string* told)
{
    Font font;
    std::string error;
    std::vector<std::string> warnings;
    const std::vector<char32_t> codes = codesOf(charset);
    if (!font_from_truetype(dejavu, size, &codes, false, options, &font, &warnings, &error))
        qFatal("%s", error.c_str());
    // Appended, not assigned: a caller that uses the same string for a second font has to clear it
    // first. The form is that of the reporter's lines, program, file and warning, so that the
    // result can be compared with Run::errors as a whole.
    for (const std::string& warning : warnings)
        *told += std::string("bitloom-convert: ") + dejavu + ": " + warning + '\n';
    return textOf(font, text);
}

FontTextOptions textNamed(const char* name, FontTarget target)
{
    // The fields not set here keep their defaults, just as the command keeps its own for options
    // that are not given. The comparisons therefore also fail when the two sets of defaults drift
    // apart.
    FontTextOptions text;
    text.name = name;
    text.target = target;
    return text;
}

struct Run
{
    // A start value that stands out in a failed comparison. Both ways through runFont() replace
    // it, either with exit_usage or with what run_font() returns.
    int status = -100;
    std::string errors; // the reporter's lines, each ended by a newline
};

// bitloom-convert font ARGUMENTS, in the folder dir, the file names relative to it.
Run runFont(const QString& dir, const QStringList& arguments, const PictureSource& source,
            TrueTypeRenderer truetype = font_from_truetype)
{
    // The program's name and the subcommand come first, as on a real command line. An argument
    // that starts with '@' is taken as a file in dir: "@small.bdf" becomes dir + "/small.bdf".
    // Others, among them absolute output paths, pass unchanged.
    std::vector<std::string> words{"bitloom-convert", "font"};
    for (const QString& argument : arguments)
        words.push_back(argument.startsWith(QLatin1Char('@'))
                            ? (dir + QLatin1Char('/') + argument.mid(1)).toStdString()
                            : argument.toStdString());
    const ParsedArguments parsed = parse_arguments(words);
    Run run;
    // Refused arguments end here, before run_font() and the source come into play. The text is
    // taken without the "bitloom-convert: " that the reporter's lines carry, which is why usage()
    // compares bare messages and refusals() prefixed ones.
    if (parsed.result != Parsed::Convert) {
        run.status = exit_usage;
        run.errors = parsed.text + '\n';
        return run;
    }
    Reporter reporter;
    // The command runs inside the test's own process, with the source and the renderer passed in.
    // This is how a null renderer can play the program without FreeType in declined(), whatever
    // this test is linked with.
    run.status = run_font(parsed.request, source, reporter, truetype);
    for (const std::string& line : reporter.lines())
        run.errors += line + '\n';
    return run;
}

} // namespace

// Qt Test runs the private slots as tests: initTestCase() before the others, and a slot named with
// _data ahead of the test it feeds. The tests share the one folder and the inputs that
// initTestCase() puts there; what they write themselves goes under names of their own, so that one
// test does not spoil another's files.
class FontCommandTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void sameAsTheCore_data();
    void sameAsTheCore();
    void workedExample();
    void gintShades_data();
    void gintShades();
    void compiles_data();
    void compiles();
    void refusals_data();
    void refusals();
    void usage_data();
    void usage();
    void declined_data();
    void declined();
    void warnings();
    void depfile();

  private:
    // Removed with its content when the test object goes, so the tests need not tidy up after
    // themselves.
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
};

void FontCommandTest::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(path("small.bdf"), small_bdf));
    // The pictures are copied next to the other inputs, so that '@' reaches them all and the
    // messages name paths the tests can predict.
    for (const char* name : {"font_mono_3x4.png", "font_mono_3x4_pad1_border1.png",
                             "font_prop_5x3.png", "font_prop_trim_3x3.png"})
        QVERIFY(QFile::copy(fontData(name), path(QLatin1String(name))));
    // One black cell of 40x4, for the row where gint's limit of 32 pixels refuses the glyph 'W'.
    QImage wide(40, 4, QImage::Format_RGB32);
    wide.fill(Qt::black);
    QVERIFY(wide.save(path("wide.png")));
    QVERIFY(QDir().mkpath(path("blocks")));
    // Two names that give a code point, in the bare and the U+ form, and one that gives none;
    // depfile() checks that the third is passed over.
    for (const char* name : {"41.png", "U+03B1.png", "notes.txt.png"})
        QVERIFY(QFile::copy(fontData("font_unicode/") + QLatin1String(name),
                            path("blocks/") + QLatin1String(name)));
    // A skip here leaves out the whole class and not just the TrueType rows. That is needed
    // because sameAsTheCore_data() draws DejaVu while it builds its rows, and without the font
    // trueTypeText() would end the program.
    if (!QFile::exists(QLatin1String(dejavu)))
        QSKIP("fonts-dejavu-core is not installed");
}

// The command's text is the core's for the same choices, whatever the input and target: the
// options reach the font model, the picture source gives the sheet Qt reads.
void FontCommandTest::sameAsTheCore_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<std::string>("expected");
    QTest::addColumn<std::string>("warnings");

    const SheetLayout digits{3, 4, SheetBorders::none, 0};
    FontOptions gint;
    // The rows give no option for the ink rule: --target gint alone brings it in the command, so
    // the expected text has to ask for it explicitly.
    gint.ink = InkRule::gint;
    FontTextOptions gintText = textNamed("font", FontTarget::gint);

    // Neither --target nor --name is given, which pins the defaults, ml and "font".
    QTest::newRow("sheet, ml, default name")
        << QStringList{"--size",    "3x4",     "--borders",         "none",
                       "--charset", "numeric", "@font_mono_3x4.png"}
        << sheetText("font_mono_3x4.png", "numeric", digits, FontOptions(),
                     textNamed("font", FontTarget::ml))
        << std::string();
    QTest::newRow("sheet, gint, the default full borders and padding")
        << QStringList{"--size",   "3x4",       "--padding",
                       "1",        "--charset", "numeric",
                       "--target", "gint",      "@font_mono_3x4_pad1_border1.png"}
        << sheetText("font_mono_3x4_pad1_border1.png", "numeric", {3, 4, SheetBorders::full, 1},
                     gint, gintText)
        << std::string();
    {
        FontOptions options = gint;
        options.proportional = true;
        options.spacing = 2;
        options.lineHeight = 4;
        FontTextOptions text = textNamed("prop5x3", FontTarget::gint);
        text.title = "Ab";
        text.generation = GintStruct::Inline;
        // The command line lists the same flags the other way round, as "mono,bold": their order
        // must make no difference to the text.
        text.flags = gint_flag_bold | gint_flag_mono;
        QTest::newRow("proportional gint, title, flags, inline")
            << QStringList{"--size",
                           "5x3",
                           "--borders",
                           "none",
                           "--charset",
                           "numeric",
                           "--target",
                           "gint",
                           "--proportional",
                           "--spacing",
                           "2",
                           "--line-height",
                           "4",
                           "--title",
                           "Ab",
                           "--gint-struct",
                           "inline",
                           "--flags",
                           "mono,bold",
                           "--name",
                           "prop5x3",
                           "@font_prop_5x3.png"}
            << sheetText("font_prop_5x3.png", "numeric", {5, 3, SheetBorders::none, 0}, options,
                         text)
            << std::string();
    }
    {
        FontOptions options;
        options.proportional = true;
        options.spaceWidth = 2;
        options.baseline = 2;
        options.threshold = 500;
        QTest::newRow("proportional gfx, space width, baseline, threshold")
            << QStringList{"--size",
                           "5x3",
                           "--borders",
                           "none",
                           "--charset",
                           "numeric",
                           "--target",
                           "gfx",
                           "--proportional",
                           "--space-width",
                           "2",
                           "--baseline",
                           "2",
                           "--threshold",
                           "500",
                           "@font_prop_5x3.png"}
            << sheetText("font_prop_5x3.png", "numeric", {5, 3, SheetBorders::none, 0}, options,
                         textNamed("font", FontTarget::gfx))
            << std::string();
    }
    {
        // Listed with 'g' ahead of 'A', against both the order of their code points and the order
        // in the file, and written in two notations, so that both spellings have to lead to the
        // same choice of glyphs.
        const std::vector<char32_t> codes = codesOf("'g',U+0041");
        QTest::newRow("BDF picked by a charset, gfx")
            << QStringList{"--charset", "'g',U+0041", "--target", "gfx", "@small.bdf"}
            << bdfText(&codes, FontOptions(), textNamed("font", FontTarget::gfx)) << std::string();
        FontOptions options;
        // Both values differ from what the font brings along: its own height is ascent 5 plus
        // descent 2, that is 7, so a line height of 9 can come only from the option.
        options.spacing = 0;
        options.lineHeight = 9;
        QTest::newRow("BDF, every glyph, ml")
            << QStringList{"--spacing", "0", "--line-height", "9", "--name", "small", "@small.bdf"}
            << bdfText(nullptr, options, textNamed("small", FontTarget::ml)) << std::string();
    }
    std::string told;
    // Drawn in a statement of its own, so that told is filled before the row below streams it. The
    // row passes no --charset, and the expected text is made with "print", which pins the default
    // for TrueType fonts.
    const std::string at12 = trueTypeText(12, "print", gint, gintText, &told);
    QTest::newRow("DejaVu Sans at 12 pixels, gint")
        << QStringList{"--pixel-size", "12", "--target", "gint", dejavu} << at12 << told;
    // trueTypeText() appends, so without this the warnings at 12 pixels would be expected at 8
    // pixels too.
    told.clear();
    const std::string at8 =
        trueTypeText(8, "alnum,U+00E9", FontOptions(), textNamed("font", FontTarget::ml), &told);
    QTest::newRow("DejaVu Sans at 8 pixels, ml, a charset")
        << QStringList{"--pixel-size", "8", "--charset", "alnum,U+00E9", dejavu} << at8 << told;
}

void FontCommandTest::sameAsTheCore()
{
    QFETCH(QStringList, arguments);
    QFETCH(std::string, expected);
    QFETCH(std::string, warnings);

    const QString output = path("same.h");
    // The rows share one output name. Removing the file first keeps the text of the row before
    // from passing for this row's.
    QFile::remove(output);
    const Run run = runFont(dir.path(), arguments << "-o" << output, PngSource());
    // Compared ahead of the status, so that a run that was refused shows its message in the test
    // log and not merely a wrong number.
    QCOMPARE(QString::fromStdString(run.errors), QString::fromStdString(warnings));
    QCOMPARE(run.status, int(exit_ok));
    QCOMPARE(readFile(output), QByteArray::fromStdString(expected));
}

// The digits of the gint font description through the command: its glyph words, from the
// plain sheet and from the padded one with borders alike.
void FontCommandTest::workedExample()
{
    // Each word holds one digit, 12 pixels row by row from the highest bit. 0xf6f is 1111 0110
    // 1111, cut into rows of three 111 101 101 111, the ring of '0'; 0x597 gives 010 110 010 111,
    // the '1'.
    const char* const words[] = {"0xf6f00000", "0x59700000", "0xc5700000", "0xecf00000",
                                 "0xb7900000", "0xf8e00000", "0x73f00000", "0xe5200000",
                                 "0xfef00000", "0xfce00000"};
    QByteArray texts[2];
    const QStringList sheets[2] = {{"--borders", "none", "@font_mono_3x4.png"},
                                   {"--padding", "1", "@font_mono_3x4_pad1_border1.png"}};
    for (int i = 0; i < 2; ++i) {
        const QString output = path(QStringLiteral("worked%1.h").arg(i));
        const Run run = runFont(dir.path(),
                                QStringList{"--size", "3x4", "--charset", "numeric", "--target",
                                            "gint", "--name", "digits3x4", "-o", output} +
                                    sheets[i],
                                PngSource());
        QCOMPARE(run.status, int(exit_ok));
        texts[i] = readFile(output);
    }
    // Both runs give the same --name, so the texts can be equal byte for byte, and one search
    // through the first is enough.
    QCOMPARE(texts[1], texts[0]);
    int from = 0;
    // Each search starts where the last word was found, so the words must appear in the order of
    // the digits and not just somewhere. Starting at the word itself and not behind it is enough
    // because the ten words differ.
    for (const char* word : words) {
        const int at = texts[0].indexOf(word, from);
        QVERIFY2(at >= 0, word);
        from = at;
    }
    // The block of code points: the upper 20 bits are the first one, 0x30 or '0', the lower 12 the
    // number of glyphs, 0x00a or 10.
    QVERIFY(texts[0].contains("0x0003000a"));
}

// gint's rule on a sheet: only black is ink, and trimming drops the columns that are all
// white (greys from 216, as the fxSDK's converter rounds them), while light, dark and
// transparent columns stay; the 2.11 structure's line_distance is the line height + 1.
void FontCommandTest::gintShades_data()
{
    QTest::addColumn<QVector<QRgb>>("cell"); // 3 x 1, left to right
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("word");

    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    // The grey on the left and the white on the right are trimmed, which leaves the black column
    // alone: width 1, highest bit set. One step darker, in the next row, the grey stays as a
    // column without ink, so the width is 2 and the bits are 01, or 0x40000000.
    QTest::newRow("216 is white") << QVector<QRgb>{qRgb(216, 216, 216), black, white} << "1"
                                  << "0x80000000";
    QTest::newRow("215 is light") << QVector<QRgb>{qRgb(215, 215, 215), black, white} << "2"
                                  << "0x40000000";
    // The opaque white on the left goes, but the pixel with alpha 127 keeps its column although it
    // has no ink: width 2, bits 10.
    QTest::newRow("transparent counts") << QVector<QRgb>{white, black, qRgba(0, 0, 0, 127)} << "2"
                                        << "0x80000000";
    // The step between black and dark: 43 is ink and 44 is not, but both columns stay, and only
    // the white one is trimmed. The bits are 10.
    QTest::newRow("43 is black, 44 dark")
        << QVector<QRgb>{qRgb(43, 43, 43), qRgb(44, 44, 44), white} << "2"
        << "0x80000000";
    // Trimming would leave nothing here. The glyph keeps a single blank column, since gint takes
    // no glyph narrower than 1 pixel.
    QTest::newRow("all white keeps one column")
        << QVector<QRgb>{white, qRgb(230, 230, 230), white} << "1"
        << "0x00000000";
}

void FontCommandTest::gintShades()
{
    QFETCH(QVector<QRgb>, cell);
    QFETCH(QString, width);
    QFETCH(QString, word);

    // A format with alpha, because one row has a half transparent pixel that must reach the PNG
    // file as it is.
    QImage sheet(3, 1, QImage::Format_ARGB32);
    for (int x = 0; x < 3; ++x)
        sheet.setPixel(x, 0, cell[x]);
    QVERIFY(sheet.save(path("shades.png")));
    const QString output = path("shades.h");
    const Run run =
        runFont(dir.path(),
                {"--size", "3x1", "--borders", "none", "--charset", "'A'", "--target", "gint",
                 "--proportional", "--line-height", "6", "-o", output, "@shades.png"},
                PngSource());
    QVERIFY2(run.status == exit_ok, run.errors.c_str());
    const QString text = QString::fromLatin1(readFile(output));
    // The pattern starts at the end of the array's name and closes with the brace, so a width of 1
    // cannot be met by 10 or by a second entry.
    QVERIFY2(text.contains("_width[1] = { " + width + " }"), qPrintable(text));
    QVERIFY2(text.contains("_glyphs[1] = { " + word), qPrintable(text));
    QVERIFY2(text.contains(".line_height = 6"), qPrintable(text));
    QVERIFY2(text.contains(".line_distance = 7"), qPrintable(text));
}

// Every target's text, from a sheet, a BDF font and a TrueType font, compiles as strict C99
// against the stand-in headers, and the tables hold what their constants say.
void FontCommandTest::compiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("use");

    // The expression reaches for the last entry of the tables through their constants, so a table
    // or macro that is missing or misnamed stops the build.
    const QString ml = QStringLiteral("return font_bits[font_offset[font_COUNT - 1]] + "
                                      "font_width[0] + (int)font_ranges[font_RANGES - 1][1] + "
                                      "font_HEIGHT + font_SPACING;");
    const QString gint = QStringLiteral("return font.glyph_count + font.data_height;");
    const QString gfx = QStringLiteral("return font.glyph[font.last - font.first].xAdvance + "
                                       "font.bitmap[0] + font.yAdvance;");
    const QStringList sheet{"--size",    "3x4",     "--borders",         "none",
                            "--charset", "numeric", "@font_mono_3x4.png"};
    const QStringList bdf{"@small.bdf"};
    const QStringList truetype{"--pixel-size", "8", dejavu};
    // Three kinds of input by four forms of output make twelve rows. The target options go in
    // front, so the font stays the last argument.
    for (const auto& input : {std::make_pair("sheet", sheet), std::make_pair("BDF", bdf),
                              std::make_pair("TrueType", truetype)}) {
        QTest::addRow("%s, ml", input.first) << input.second << ml;
        QTest::addRow("%s, gint", input.first)
            << (QStringList{"--target", "gint"} + input.second) << gint;
        QTest::addRow("%s, gint 2.10", input.first)
            << (QStringList{"--target", "gint", "--gint-struct", "inline"} + input.second) << gint;
        QTest::addRow("%s, gfx", input.first)
            << (QStringList{"--target", "gfx"} + input.second) << gfx;
    }
}

void FontCommandTest::compiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, use);

    const QString work = path("compile");
    QVERIFY(QDir().mkpath(work));
    const Run run = runFont(dir.path(), arguments << "-o" << work + "/font.c", PngSource());
    QVERIFY2(run.status == exit_ok, run.errors.c_str());
    // The headers get the paths they have in the real libraries, and -I points at this folder, so
    // that the generated text can be compiled exactly as written.
    QVERIFY(QDir().mkpath(work + "/gint"));
    QVERIFY(writeFile(work + "/gint/display.h", standin_gint));
    QVERIFY(writeFile(work + "/Adafruit_GFX.h", standin_gfx));
    // The font is included and not compiled on its own, so that main() can use its tables and
    // macros within one translation unit.
    QVERIFY(writeFile(work + "/main.c",
                      "#include \"font.c\"\nint main(void)\n{\n\t" + use.toUtf8() + "\n}\n"));
    const bool inline210 = arguments.contains("inline");
    QProcess gcc;
    // gcc writes its diagnostics to the error channel; merged, they can be read below and shown
    // when the build fails.
    gcc.setProcessChannelMode(QProcess::MergedChannels);
    QStringList flags{"-std=c99", "-pedantic", "-Wall", "-Wextra", "-Werror", "-I", work};
    if (!inline210)
        flags << "-DSTANDIN_GINT_211";
    // The program is built and linked but not run: the exit code of gcc is the verdict, and with
    // -Werror a warning about the generated text is enough to fail it.
    gcc.start("gcc", flags << "-o" << work + "/main" << work + "/main.c");
    QVERIFY(gcc.waitForFinished(120000));
    QVERIFY2(gcc.exitCode() == 0, gcc.readAll().constData());
}

// Input the command cannot take: the message names the file (and line), the status is 1
// and the output file keeps its old bytes.
void FontCommandTest::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    // With a name here, refusals() first writes the content under it; an empty name means that the
    // row uses a file already there or none at all.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    const QByteArray bdf(small_bdf);
    // Without --charset the sheet has to supply the 95 printable ASCII characters. Its 10 cells
    // cover U+0020 to U+0029, so U+002A is the first one left over.
    QTest::newRow("too few cells")
        << QStringList{"--size", "3x4", "--borders", "none", "@font_mono_3x4.png"} << QString()
        << QByteArray()
        << "@font_mono_3x4.png: the sheet holds 10 cells of 3x4, the charset needs 95 (from "
           "U+002A '*' on)";
    QTest::newRow("a sheet without a size")
        << QStringList{"@font_mono_3x4.png"} << QString() << QByteArray()
        << "@font_mono_3x4.png: a glyph sheet is cut into "
           "cells: it needs --size WxH";
    QTest::newRow("not a picture")
        << QStringList{"--size", "8x8", "@bad.png"} << "bad.png" << QByteArray("nothing\n")
        << "@bad.png: No image could be loaded.";
    QTest::newRow("no such file") << QStringList{"--size", "8x8", "@gone.png"} << QString()
                                  << QByteArray() << "@gone.png: No such file or directory";
    QTest::newRow("truncated BDF")
        << QStringList{"@cut.bdf"} << "cut.bdf" << bdf.left(bdf.indexOf("A0\nE0\nA0"))
        << "@cut.bdf:15: truncated: glyph \"A\" has 1 of its 5 BITMAP rows";
    QTest::newRow("a BITMAP row too short")
        << QStringList{"@short.bdf"} << "short.bdf"
        << QByteArray(bdf).replace("E0\nA0\nE0\n20", "E0\nA\nE0\n20")
        << "@short.bdf:27: BITMAP row of glyph \"g\" has 1 hex digits, its width needs 2";
    QTest::newRow("no ENCODING") << QStringList{"@unencoded.bdf"} << "unencoded.bdf"
                                 << QByteArray(bdf).replace("ENCODING 103\n", "")
                                 << "@unencoded.bdf:21: glyph \"g\" has no ENCODING";
    QTest::newRow("a glyph the BDF font lacks")
        << QStringList{"--charset", "'A',U+00E9", "@small.bdf"} << QString() << QByteArray()
        << "@small.bdf: the font has no glyph for U+00E9 'é'";
    // The length is given because the bytes start with a NUL, at which a plain C string would end.
    QTest::newRow("an unreadable TrueType font")
        << QStringList{"--pixel-size", "12", "@broken.ttf"} << "broken.ttf"
        << QByteArray("\x00\x01\x00\x00garbage", 11) << "@broken.ttf: not a font FreeType reads";
    QTest::newRow("a TrueType font without a size")
        << QStringList{dejavu} << QString() << QByteArray()
        << QString(dejavu) + ": a TrueType or OpenType font is drawn at a size: it needs "
                             "--pixel-size N";
    QTest::newRow("a glyph TrueType lacks")
        << QStringList{"--pixel-size", "8", "--charset", "U+4E00", dejavu} << QString()
        << QByteArray() << QString(dejavu) + ": the font has no glyph for U+4E00 '\xe4\xb8\x80'";
    QTest::newRow("a folder with a charset")
        << QStringList{"--size", "2x2", "--charset", "print", "@blocks"} << QString()
        << QByteArray() << "@blocks: the files of a folder name their code points: no --charset";
    QTest::newRow("a glyph too wide for gint")
        << QStringList{"--size", "40x4",     "--borders", "none",     "--charset",
                       "'W'",    "--target", "gint",      "@wide.png"}
        << QString() << QByteArray()
        << "@wide.png: glyph U+0057 'W' is 40 pixels wide; gint draws glyphs 1 to 32 pixels "
           "wide";
}

void FontCommandTest::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    if (!file.isEmpty())
        QVERIFY(writeFile(path(file), content));
    const QString output = path("kept.h");
    // Old content to lose: a command that opened its output before it had checked the input would
    // leave the file empty or cut short.
    QVERIFY(writeFile(output, "old\n"));
    const Run run = runFont(dir.path(), arguments << "-o" << output, PngSource());
    // The '@' of the expected message is replaced by the folder, as runFont() does for the
    // arguments, so the rows can be written without knowing the temporary path.
    QCOMPARE(QString::fromStdString(run.errors),
             "bitloom-convert: " + QString(message).replace("@", dir.path() + "/") + "\n");
    QCOMPARE(run.status, int(exit_failed));
    QCOMPARE(readFile(output), QByteArray("old\n"));
}

// Options refused by the option table before anything is read.
void FontCommandTest::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("gint's title for ml")
        << QStringList{"--title", "A", "@small.bdf"} << "--title needs --target gint";
    QTest::newRow("gint's structure for gfx")
        << QStringList{"--target", "gfx", "--gint-struct", "inline", "@small.bdf"}
        << "--gint-struct needs --target gint";
    QTest::newRow("bad charset") << QStringList{"--charset", "print,U+0041-", "@small.bdf"}
                                 << "--charset \"print,U+0041-\": " + [] {
                                        std::vector<char32_t> codes;
                                        std::string error;
                                        parse_charset("print,U+0041-", &codes, &error);
                                        return QString::fromStdString(error);
                                    }();
    QTest::newRow("unknown target") << QStringList{"--target", "u8g2", "@small.bdf"}
                                    << "--target \"u8g2\": expected ml, gint or gfx";
    QTest::newRow("unknown flag") << QStringList{"--target", "gint", "--flags", "bold,wide",
                                                 "@small.bdf"}
                                  << "--flags \"bold,wide\": expected bold, italic, serif or "
                                     "mono, separated by commas";
    QTest::newRow("missing what") << QStringList{"--missing", "warn", "@small.bdf"}
                                  << "--missing \"warn\": expected error or skip";
    // 0 lies just below the accepted range of 1 to 255.
    QTest::newRow("pixel size") << QStringList{"--pixel-size", "0", dejavu}
                                << "--pixel-size \"0\": expected a number from 1 to 255";
    QTest::newRow("standard input")
        << QStringList{"-"} << "font reads a file or a folder, not standard input";
    QTest::newRow("two fonts") << QStringList{"@small.bdf", "@small.bdf"}
                               << "one FONT expected, 2 given";
}

void FontCommandTest::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const Run run = runFont(dir.path(), arguments, PngSource());
    QCOMPARE(run.status, int(exit_usage));
    QCOMPARE(QString::fromStdString(run.errors), message + "\n");
}

// What the program without FreeType or without a picture reader cannot read is declined
// before anything is read through the source or written.
void FontCommandTest::declined_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("sourceDeclines");

    QTest::newRow("TrueType without a renderer")
        << QStringList{"--pixel-size", "12", dejavu} << false;
    // The same arguments are refused for the missing size when a renderer is there, as
    // refusals_data() shows. Without one the command must decline before it looks at the size, so
    // that the program that can draw the font tells the user.
    QTest::newRow("TrueType without a renderer, even without a size")
        << QStringList{dejavu} << false;
    QTest::newRow("a sheet the source declines")
        << QStringList{"--size", "3x4", "--charset", "numeric", "@font_mono_3x4.png"} << true;
    QTest::newRow("a folder the source declines")
        << QStringList{"--size", "2x2", "@blocks"} << true;
}

void FontCommandTest::declined()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, sourceDeclines);

    const QString output = path("declined.h");
    QVERIFY(writeFile(output, "old\n"));
    const PngSource source(sourceDeclines);
    // The renderer is null for every row. The sheet and the folder do not need it and are declined
    // by the source alone.
    const Run run =
        runFont(dir.path(), arguments << "-o" << output << "--depfile" << path("declined.d"),
                source, nullptr);
    QCOMPARE(run.status, exit_declined);
    QCOMPARE(QString::fromStdString(run.errors), QString());
    // A TrueType font is declined without asking the source. Otherwise one question is enough, for
    // the folder with several pictures too: the first decline ends the run.
    QCOMPARE(source.reads, sourceDeclines ? 1 : 0);
    QCOMPARE(readFile(output), QByteArray("old\n"));
    QVERIFY(!QFile::exists(path("declined.d")));
}

// Warnings are told and the font written all the same: a glyph left out, ink clipped.
void FontCommandTest::warnings()
{
    const QString bdf = path("clipped.bdf");
    // The hyphen is moved 2 pixels to the right. Its two pixels then lie in columns 2 and 3, while
    // an advance of 3 gives columns 0 to 2, so the second pixel is clipped.
    QVERIFY(writeFile(bdf, QByteArray(small_bdf).replace("BBX 2 1 0 2", "BBX 2 1 2 2")));
    const QString output = path("warned.h");
    const Run run =
        runFont(dir.path(),
                {"--charset", "'-',U+00E9,'A'", "--missing", "skip", "-o", output, "@clipped.bdf"},
                PngSource());
    QCOMPARE(run.status, int(exit_ok));
    const QString file = bdf;
    // The exact text fixes the order as well: the clipped glyph is told ahead of the one left out.
    QCOMPARE(QString::fromStdString(run.errors),
             "bitloom-convert: " + file +
                 ": glyph \"hyphen\" (U+002D '-'): ink outside its cell is clipped\n"
                 "bitloom-convert: " +
                 file + ": the font has no glyph for U+00E9 'é', left out\n");
    // The two glyphs kept, in the charset's order: one range each.
    const QByteArray text = readFile(output);
    // The newline closes the number, so that 2 cannot be met by 20.
    QVERIFY2(text.contains("#define font_COUNT 2\n"), text.constData());
    QVERIFY2(text.contains("#define font_RANGES 2\n"), text.constData());
}

// A folder's block pictures make the blocks of the gint font description's example, and the
// depfile names every file read: each block picture, not the files that name no code point;
// Make reads it back.
void FontCommandTest::depfile()
{
    const QString output = path("blocks.h");
    const QString rules = path("blocks.d");
    const Run run = runFont(dir.path(),
                            {"--size", "2x2", "--borders", "none", "--target", "gint", "-o", output,
                             "--depfile", rules, "@blocks"},
                            PngSource());
    QVERIFY2(run.status == exit_ok, run.errors.c_str());
    const QByteArray text = readFile(output);
    // Again the start in the upper 20 bits and the count in the lower 12: 0x41 with 3 glyphs from
    // 41.png, 0x3b1 with 2 from U+03B1.png.
    QVERIFY2(text.contains("0x00041003, 0x003b1002"), text.constData());
    QVERIFY(writeFile(path("Makefile"), "include blocks.d\n"));
    QProcess make;
    make.setWorkingDirectory(dir.path());
    // -p prints make's database of rules, -n keeps it from running any recipe. So the depfile is
    // judged by what make understood, escapes included, and not by its spelling.
    make.start("make", {"-s", "-p", "-n", "-f", "Makefile", output});
    QVERIFY(make.waitForFinished(60000));
    const QString database = QString::fromLocal8Bit(make.readAllStandardOutput());
    // What follows the target and its colon, up to the end of the line, are the prerequisites; the
    // rest of the database could mention other files.
    const QString rule = database.section(output + ":", 1, 1).section('\n', 0, 0);
    QVERIFY2(rule.contains(path("blocks/41.png")), qPrintable(rule));
    QVERIFY2(rule.contains(path("blocks/U+03B1.png")), qPrintable(rule));
    QVERIFY2(!rule.contains("notes"), qPrintable(rule));
}

// QImage reads and writes pictures without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(FontCommandTest)
#include "tst_fontcommand.moc"
