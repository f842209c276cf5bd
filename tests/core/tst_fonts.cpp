/*
 * Tests the path from a picture sheet, a block folder, a BDF text or a TrueType file to a Font,
 * from there to C text for three targets, and back from that text to a Font. Small helpers build
 * the inputs and turn glyphs into rows of '#' and '.', so that a failure shows as a drawing. The
 * strongest checks compile the written text together with a C program held here as a string, run
 * it, and compare its output with glyphs placed independently. Slots ending in _data supply the
 * rows that the slot of the same name fetches. State shared between tests is small: the temporary
 * directory and the compiler's name, which initTestCase sets before the first compile.
 */
#include "bdf.h"
#include "charset.h"
#include "fontreading.h"
#include "fonts.h"
#include "fonttext.h"
#include "truetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "FontStandins.h"
#include "TestPictures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Fonts from sheets, block folders and BDF files, written for MonochromeLib, gint and Adafruit
// GFX: hand-worked glyphs and texts, gint objects byte for byte, and each text compiled by gcc
// and drawn by a renderer written from its format's description.
class FontsTest : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test runs this slot before the others, whatever its place in the list. The slots ending
    // in _data are not tests themselves: each is called before its namesake, which then runs once
    // per row.
    void initTestCase();
    void gintObjects_data();
    void gintObjects();
    void cellsPastTheCharset();
    void unicodeIndex();
    void gintTrimming();
    void gintShades();
    void proportionalSheet();
    void mlText();
    void gfxText();
    void sheetErrors_data();
    void sheetErrors();
    void blockNames_data();
    void blockNames();
    void blockErrors();
    void bdfPlacement();
    void bdfClipping();
    void bdfMissing();
    void bdfErrors_data();
    void bdfErrors();
    void drawnText_data();
    void drawnText();
    void wideTexts();
    void trueType_data();
    void trueType();
    void trueTypeErrors();
    void textRoundTrip_data();
    void textRoundTrip();
    void textErrors_data();
    void textErrors();
    void sheetWidths();
    void drawnLines_data();
    void drawnLines();

  private:
    // Holds the sources and programs of the compiled tests, one subdirectory per data tag and
    // variant, so a run does not pick up another's font.c. The directory is deleted with the test
    // object.
    QTemporaryDir dir_;
};

// A QTest column stores its values as QVariant, so Font has to be known to the meta-type system
// before addColumn<Font> and QFETCH(Font, ...) are used below.
Q_DECLARE_METATYPE(Font)

namespace {

// The cells the one-bit rules read, made from a QImage as the picture readers make them.
Picture pictureOf(const QImage& source)
{
    // ARGB32 holds colours that are not multiplied by alpha, so a half-transparent pixel still
    // gives its own channel values to the sum below.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    Picture picture;
    picture.width = image.width();
    picture.height = image.height();
    picture.hasAlpha = image.hasAlphaChannel();
    // The cast comes before the multiplication, so the product is computed in std::size_t and not
    // in int.
    picture.cells.resize(std::size_t(picture.width) * picture.height);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // A cell packs two facts into 16 bits: the sum of the three channels, 0 for black to
            // 765 for white, and the picture_opaque flag for an alpha of 128 or more. The colour
            // (40, 40, 40) at full alpha becomes 120 | picture_opaque. Single channels cannot be
            // recovered from the sum, which is what gintShades is about.
            picture.cells[std::size_t(y) * picture.width + x] = std::uint16_t(
                (qRed(c) + qGreen(c) + qBlue(c)) | (qAlpha(c) >= 128 ? picture_opaque : 0));
        }
    return picture;
}

// The RGBA8 rows the gint converter's shades are judged from.
Rgba8Picture rgbaOf(const QImage& source)
{
    // RGBA8888 fixes the order of the bytes in memory as red, green, blue, alpha on any machine,
    // unlike ARGB32, which is defined as a 32-bit number.
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    Rgba8Picture picture;
    picture.width = image.width();
    picture.height = image.height();
    // Appends 4 bytes per pixel and row, not the scan line's own length, so the rows lie one after
    // another without padding and pixel (x, y) starts at byte 4 * (y * width + x).
    for (int y = 0; y < image.height(); ++y)
        picture.pixels.insert(picture.pixels.end(), image.constScanLine(y),
                              image.constScanLine(y) + 4 * image.width());
    return picture;
}

// Loads a picture from fontdata as cells; despite its name it has nothing to do with std::vector.
// A missing picture aborts the whole run through qFatal, because QVERIFY can only return from a
// void function.
Picture vector(const QString& name)
{
    const QString path = QFINDTESTDATA(QStringLiteral("fontdata/") + name);
    QImage image(path);
    if (image.isNull())
        qFatal("missing test picture %s", qPrintable(name));
    return pictureOf(image);
}

// Parses a charset written as on the command of a test, such as "numeric" or "'a'-'b'", into code
// points in glyph order. A parse error is a mistake in the test itself, so it aborts instead of
// failing one row.
std::vector<char32_t> charset(const char* listed)
{
    std::vector<char32_t> codes;
    std::string error;
    if (!parse_charset(listed, &codes, &error))
        qFatal("%s", error.c_str());
    return codes;
}

// Turns a glyph into one string per row. The ink holds one byte per pixel, row after row, with the
// glyph's own width as stride, while the number of rows comes from the font: all glyphs share
// font.height. A glyph of width 0 gives font.height empty strings.
QStringList glyphRows(const Font& font, const Glyph& glyph)
{
    QStringList rows;
    for (int y = 0; y < font.height; ++y) {
        QString row;
        for (int x = 0; x < glyph.width; ++x)
            row += QLatin1Char(glyph.ink[std::size_t(y) * glyph.width + x] ? '#' : '.');
        rows << row;
    }
    return rows;
}

// Collects what write_font_text hands to its callback, piece by piece, into one string. The
// callback accepts each piece by returning true. A font that is refused aborts the run, so tests
// that expect a refusal call write_font_text directly, as wideTexts does.
std::string textOf(const Font& font, const FontTextOptions& options)
{
    std::string text, error;
    const bool ok = write_font_text(
        font, options,
        [&](const char* data, std::size_t size) {
            text.append(data, size);
            return true;
        },
        &error);
    if (!ok)
        qFatal("font text: %s", error.c_str());
    return text;
}

// The name "font" is part of the contract with the C programs above, which refer to font,
// font.glyph_count and so on, and with the expected texts that spell out font_bits or font_index.
// The default generation, Pointer, needs STANDIN_GINT_211 defined when the text is compiled for
// gint.
FontTextOptions optionsFor(FontTarget target, GintStruct generation = GintStruct::Pointer)
{
    FontTextOptions options;
    options.name = "font";
    options.target = target;
    options.generation = generation;
    return options;
}

// Returns false when the file cannot be opened or fewer bytes are taken than given. The QFile
// closes when the function returns, so the compiler started afterwards finds the text on disk.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Draws argv[1] (UTF-8) on a 128-pixel line whose top is row 0 and prints the rows 0 to
// argv[2] - 1, columns 0 to argv[3] - 1, as '#' and '.'. The ML drawing is docs/fonts.md's
// draw_text (drawtext.c, taken from the document) over an ML_bmp_or that ors a sprite into
// the screen; the gint one follows the
// font description (blocks, index, one stream a glyph); the GFX one follows Adafruit's
// drawChar (cropped bitmaps placed from the baseline, argv[4] rows below the top).
const char renderer[] = R"(#include <stdio.h>
#include <stdlib.h>
#include "font.c"

static unsigned char screen[64][128];

static void plot(int x, int y)
{
	if (x >= 0 && x < 128 && y >= 0 && y < 64)
		screen[y][x] = 1;
}

#if !defined(TARGET_ML)
static unsigned long next_code(const unsigned char **s)
{
	unsigned long c = *(*s)++;
	int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
	if (more)
		c &= 0x3f >> more;
	while (more-- > 0)
		c = c << 6 | (*(*s)++ & 0x3f);
	return c;
}
#endif

#if defined(TARGET_ML)
static void ML_bmp_or(const unsigned char *bmp, int x, int y, int width, int height)
{
	int stride = (width + 7) / 8, i, j;
	for (j = 0; j < height; j++)
		for (i = 0; i < width; i++)
			if (bmp[j * stride + i / 8] & (0x80 >> (i % 8)))
				plot(x + i, y + j);
}

#include "drawtext.c"
#elif defined(TARGET_GINT)
static void draw_text(const char *text, int x, int y)
{
	const unsigned char *s = (const unsigned char *)text;
	while (*s) {
		unsigned long code = next_code(&s);
		unsigned long before = 0;
		int b, found = -1, width, i;
		uint32_t const *data;
		for (b = 0; b < font.block_count; b++) {
			if (code >= font.blocks[b].start && code < font.blocks[b].start + font.blocks[b].length) {
				found = (int)(before + code - font.blocks[b].start);
				break;
			}
			before += font.blocks[b].length;
		}
		if (found < 0)
			continue;
		if (font.prop) {
			unsigned long word = font.glyph_index[found / 8];
			for (i = found & ~7; i < found; i++)
				word += (font.glyph_width[i] * font.data_height + 31) / 32;
			data = font.data + word;
			width = font.glyph_width[found];
		} else {
			data = font.data + (unsigned long)found * font.storage_size;
			width = font.width;
		}
		for (i = 0; i < width * font.data_height; i++)
			if (data[i / 32] & (0x80000000u >> (i % 32)))
				plot(x + i % width, y + i / width);
		x += width + font.char_spacing;
	}
}
#elif defined(TARGET_GFX)
static int baseline;
static void draw_text(const char *text, int x, int y)
{
	const unsigned char *s = (const unsigned char *)text;
	while (*s) {
		unsigned long code = next_code(&s);
		const GFXglyph *g;
		unsigned bit = 0;
		int xx, yy;
		if (code < font.first || code > font.last)
			continue;
		g = &font.glyph[code - font.first];
		for (yy = 0; yy < g->height; yy++)
			for (xx = 0; xx < g->width; xx++, bit++)
				if (font.bitmap[g->bitmapOffset + bit / 8] & (0x80 >> (bit % 8)))
					plot(x + g->xOffset + xx, y + baseline + g->yOffset + yy);
		x += g->xAdvance;
	}
}
#endif

int main(int argc, char **argv)
{
	int rows, columns, x, y;
	if (argc < 4)
		return 2;
	rows = atoi(argv[2]);
	columns = atoi(argv[3]);
#if defined(TARGET_GFX)
	baseline = argc > 4 ? atoi(argv[4]) : 0;
#endif
	draw_text(argv[1], 0, 0);
	for (y = 0; y < rows; y++) {
		for (x = 0; x < columns; x++)
			putchar(screen[y][x] ? '#' : '.');
		putchar('\n');
	}
	return 0;
}
)";

// Writes the gint font as fxconv lays out its object: the structure (28 bytes for a
// monospaced font, 32 for a proportional one), then title, blocks, glyph words, index and
// widths, the object padded to 4 bytes; pointers as offsets from the object's start and
// every number big-endian. Printed as hex.
const char gint_object[] = R"(#include <stdio.h>
#include <string.h>
#include "font.c"

static unsigned char object[65536];
static unsigned long size;

static void put(unsigned long value, int bytes)
{
	while (bytes-- > 0)
		object[size++] = (unsigned char)(value >> (8 * bytes));
}

static void align(void)
{
	while (size % 4)
		object[size++] = 0;
}

int main(void)
{
	unsigned long head = font.prop ? 32 : 28, title = 0, blocks, data, index = 0, widths = 0;
	unsigned long words = 0, i, flags;
	for (i = 0; i < font.glyph_count; i++)
		words += ((font.prop ? font.glyph_width[i] : font.width) * font.data_height + 31) / 32;
	size = head;
	if (font.name) {
		title = size;
		for (i = 0; i <= strlen(font.name); i++)
			put((unsigned char)font.name[i], 1);
		align();
	}
	blocks = size;
	for (i = 0; i < font.block_count; i++)
		put((unsigned long)font.blocks[i].start << 12 | font.blocks[i].length, 4);
	data = size;
	for (i = 0; i < words; i++)
		put(font.data[i], 4);
	if (font.prop) {
		index = size;
		for (i = 0; i < (font.glyph_count + 7) / 8; i++)
			put(font.glyph_index[i], 2);
		widths = size;
		for (i = 0; i < font.glyph_count; i++)
			put(font.glyph_width[i], 1);
	}
	align();
	flags = (unsigned long)font.bold << 7 | font.italic << 6 | font.serif << 5 | font.mono << 4 | font.prop;
	i = size;
	size = 0;
	put(title, 4);
	put(flags, 1);
	put(font.line_height, 1);
	put(font.data_height, 1);
	put(font.block_count, 1);
	put(font.glyph_count, 4);
	put(font.char_spacing, 1);
#ifdef STANDIN_GINT_211
	put(font.line_distance, 1);
#else
	put(0, 1);
#endif
	put(0, 2);
	put(blocks, 4);
	put(data, 4);
	if (font.prop) {
		put(index, 4);
		put(widths, 4);
	} else {
		put(font.width, 2);
		put(font.storage_size, 2);
	}
	for (size = 0; size < i; size++)
		printf("%02x", object[size]);
	putchar('\n');
	return 0;
}
)";

// Name of the host C compiler, set by initTestCase and read by compileAndRun. It is looked up on
// the PATH when the process starts.
QString compiler;

// The first C block of docs/fonts.md: the lookup and draw_text that the document shows.
QByteArray documentedDrawText()
{
    // BITLOOM_DOCS_DIR has to be defined by the build as a string literal, since it is joined to
    // "/fonts.md" at compile time.
    QFile file(QStringLiteral(BITLOOM_DOCS_DIR "/fonts.md"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read docs/fonts.md");
    const QByteArray text = file.readAll();
    // Both searches include the line feed before the fence, so only a fence at the start of a line
    // counts. The opening mark is 6 bytes long, so the code starts at start + 6, and it runs up to
    // and including the line feed at end. With start 10 and end 30, mid(16, 15) takes bytes 16 to
    // 30. Searching from start + 1 keeps the closing fence behind the opening one.
    const int start = text.indexOf("\n```c\n");
    const int end = text.indexOf("\n```\n", start + 1);
    if (start < 0 || end < 0)
        qFatal("docs/fonts.md shows no C block");
    return text.mid(start + 6, end - start - 5);
}

// Compiles the program with the font text as font.c, strict C99 with every warning an
// error, runs it with arguments and returns its output, or fails.
bool compileAndRun(const QString& dir, const std::string& fontText, const char* program,
                   const QStringList& defines, const QStringList& arguments, QString* output)
{
    // Creating the gint subdirectory creates dir as well, which the files written next depend on.
    QDir().mkpath(dir + QStringLiteral("/gint"));
    // The same set of files is written for each target, and the defines decide which of them
    // main.c uses. Here font.c is not compiled on its own: main.c includes it, and so can reach
    // the static tables in it. A write that fails ends the chain at once.
    if (!writeText(dir + QStringLiteral("/drawtext.c"), documentedDrawText()) ||
        !writeText(dir + QStringLiteral("/gint/display.h"), standin_gint) ||
        !writeText(dir + QStringLiteral("/Adafruit_GFX.h"), standin_gfx) ||
        !writeText(dir + QStringLiteral("/font.c"), QByteArray::fromStdString(fontText)) ||
        !writeText(dir + QStringLiteral("/main.c"), program)) {
        *output = QStringLiteral("cannot write the sources");
        return false;
    }
    QStringList args{QStringLiteral("-std=c99"),
                     QStringLiteral("-Wall"),
                     QStringLiteral("-Wextra"),
                     QStringLiteral("-pedantic"),
                     QStringLiteral("-Werror"),
                     QStringLiteral("-I"),
                     dir};
    // Each define becomes one argument, for example -DTARGET_GFX, and picks the branch of the
    // renderer.
    for (const QString& d : defines)
        args << QStringLiteral("-D") + d;
    args << QStringLiteral("-o") << dir + QStringLiteral("/main")
         << dir + QStringLiteral("/main.c");
    // Merging the channels puts the compiler's messages, which go to standard error, into the text
    // that readAll returns below.
    QProcess gcc;
    gcc.setProcessChannelMode(QProcess::MergedChannels);
    gcc.start(compiler, args);
    // waitForFinished also returns false when gcc cannot be started or needs more than two
    // minutes. On failure the output holds the messages followed by the font text, so the lines
    // they name can be looked up in the test log.
    if (!gcc.waitForFinished(120000) || gcc.exitCode() != 0) {
        *output = QString::fromLocal8Bit(gcc.readAll()) + QString::fromStdString(fontText);
        return false;
    }
    // Runs the program just built. The arguments matter only to the renderer, which returns 2 when
    // it gets fewer than three; gint_object takes none. The exit code is checked before the
    // output, so a half-printed drawing is not mistaken for a wrong one.
    QProcess run;
    run.start(dir + QStringLiteral("/main"), arguments);
    if (!run.waitForFinished(60000) || run.exitCode() != 0) {
        *output = QStringLiteral("the program failed");
        return false;
    }
    *output = QString::fromLatin1(run.readAllStandardOutput());
    // From here on the caller compares: true says only that the program was built and ended with
    // code 0, not that its output is right.
    return true;
}

// The digits sheet of 3 x 4 glyphs, drawn as the worked example gives them.
const QStringList digitRows[10] = {
    {"###", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", "###"}, {"##.", "..#", ".#.", "###"},
    {"###", ".##", "..#", "###"}, {"#.#", "#.#", "###", "..#"}, {"###", "##.", "..#", "##."},
    {".##", "#..", "###", "###"}, {"###", "..#", ".#.", ".#."}, {"###", "###", "#.#", "###"},
    {"###", "###", "..#", "##."},
};

// Builds the font of ten digits whose glyphs are drawn in digitRows, with cells of 3 x 4 pixels
// and neither border nor padding. Several tests use it as the known good monospaced font, so a
// change to its sheet or options shows up in the expected texts below.
Font digitsFont(InkRule rule = InkRule::bitloom)
{
    const Picture sheet = vector(QStringLiteral("font_mono_3x4.png"));
    Font font;
    std::string error;
    FontOptions options;
    options.ink = rule;
    if (!font_from_sheet(PictureCells(sheet), charset("numeric"), {3, 4, SheetBorders::none, 0},
                         options, &font, &error))
        qFatal("%s", error.c_str());
    return font;
}

// A proportional sheet of 5 x 3 cells: 'v', 'i', a space without ink and 'l', with a gray
// pixel (light: not ink by Bitloom's rule) in the space's cell.
const QStringList proportionalSheetRows = {
    "#...#.#........#..",
    ".#.#..#...2....#..",
    "..#...#........##.",
};

// Builds the four-glyph proportional font with a chosen ink rule. A spaceWidth of -1 leaves the
// width of the cell without ink to the converter; another value sets it, as proportionalSheet
// checks with 4.
Font proportionalFont(InkRule rule = InkRule::bitloom, int spaceWidth = -1)
{
    // The cells are 5 wide but the sheet is 18: three full cells and one of 3 columns is
    // not a cell, so widen it to four cells.
    QStringList rows = proportionalSheetRows;
    // The rows grow from 18 to 20 columns, which is 4 cells of 5. The last cell, 'l', then has its
    // ink in columns 0 and 1 and blank columns after it, which the trimming removes.
    for (QString& row : rows)
        row += QStringLiteral("..");
    const Picture sheet = pictureOf(pictureFromRows(rows));
    Font font;
    std::string error;
    FontOptions options;
    options.ink = rule;
    options.proportional = true;
    options.spaceWidth = spaceWidth;
    if (!font_from_sheet(PictureCells(sheet), charset("'v','i',' ','l'"),
                         {5, 3, SheetBorders::none, 0}, options, &font, &error))
        qFatal("%s", error.c_str());
    return font;
}

// A BDF font of ascent 5 and descent 2: 'A' on the baseline, 'g' and 'j' below it (j also
// one column in), '-' two rows above it.
const char small_bdf[] = R"(STARTFONT 2.1
FONT -test-small
SIZE 7 75 75
FONTBOUNDINGBOX 4 7 0 -2
STARTPROPERTIES 2
FONT_ASCENT 5
FONT_DESCENT 2
ENDPROPERTIES
CHARS 4
STARTCHAR A
ENCODING 65
SWIDTH 500 0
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
STARTCHAR j
ENCODING 106
DWIDTH 3 0
BBX 2 6 1 -2
BITMAP
40
00
40
40
40
80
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

// The glyphs of small_bdf as full cells of 7 rows, in the order of the file: 'A', 'g', 'j', '-'.
// Fonts read without a charset are in code point order instead, so '-' is glyph 0 there but entry
// 3 here. Each row is as wide as the glyph's DWIDTH, not its BBX: 'A' has a box of 3 columns and a
// cell of 4.
const QStringList bdfCells[4] = {
    {".#..", "#.#.", "###.", "#.#.", "#.#.", "....", "...."},
    {"....", "....", "###.", "#.#.", "###.", "..#.", "##.."},
    {"...", "..#", "...", "..#", "..#", "..#", ".#."},
    {"...", "...", "##.", "...", "...", "...", "..."},
};

// Parses a BDF text and converts it without a charset, so the font takes the glyphs of the file.
// The text must end with a zero byte, because its length comes from strlen. Callers that care
// about warnings pass a vector; for the others they are collected in a local one and dropped.
Font bdfFont(const char* text = small_bdf, std::vector<std::string>* warnings = nullptr)
{
    BdfFont bdf;
    std::string error;
    if (!read_bdf(text, std::strlen(text), "small.bdf", &bdf, &error))
        qFatal("%s", error.c_str());
    Font font;
    std::vector<std::string> ignored;
    if (!font_from_bdf(bdf, nullptr, false, FontOptions(), &font, warnings ? warnings : &ignored,
                       &error))
        qFatal("%s", error.c_str());
    return font;
}

// The BDF font and a blank of two columns.
Font spacedFont()
{
    // The blank is appended last, though U+0020 comes before the other code points, so that '-',
    // 'A', 'g' and 'j' keep the indexes 0 to 3 that drawnLines_data places by. Its ink is 2 x 7
    // zero bytes, which keeps the rule that ink holds width * height entries.
    Font font = bdfFont();
    Glyph blank;
    blank.code = ' ';
    blank.width = 2;
    blank.ink.assign(std::size_t(2 * font.height), 0);
    font.glyphs.push_back(blank);
    return font;
}

// Glyph rows placed by hand: each glyph's cell rows side by side, spacing blank columns
// between them, cut or padded to columns.
QString placed(const QList<QStringList>& glyphs, int spacing, int columns)
{
    QString out;
    // The row count comes from the first glyph, so the other glyphs in the list need at least as
    // many rows. An empty list gives an empty string.
    const int rows = glyphs.isEmpty() ? 0 : glyphs[0].size();
    for (int y = 0; y < rows; ++y) {
        QString row;
        // Blank columns follow each glyph, the last one included. The padding below makes the row
        // columns long either way: for "9x0" the two digits fill 3 + 1 + 3 + 1 = 8 columns and two
        // more are added to reach 10.
        for (const QStringList& glyph : glyphs)
            row += glyph[y] + QString(spacing, QLatin1Char('.'));
        // The last argument, true, lets leftJustified also cut a row that is too long; without it
        // such a row would be left as it is and the lines would differ in length from the
        // renderer's.
        row = row.leftJustified(columns, QLatin1Char('.'), true);
        out += row + QLatin1Char('\n');
    }
    return out;
}

} // namespace

// A failed check here makes Qt Test skip the test functions, so none of them writes into a
// directory that was not created.
void FontsTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    compiler = QStringLiteral("gcc");
}

void FontsTest::gintObjects_data()
{
    // The source names a picture, or a folder of block pictures when charsetText is empty. The
    // last column is the expected object in hex, one string per 32-bit word, as the C program
    // gint_object prints it.
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("proportional");
    QTest::addColumn<QString>("charsetText");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<int>("cellHeight");
    QTest::addColumn<int>("padding");
    QTest::addColumn<bool>("bordered");
    QTest::addColumn<QString>("object");

    // Read word by word: no title; flags 0, line height 4, data height 4, one block; 10 glyphs;
    // spacing 1; blocks at byte 28 and data at 32; width 3 and one word per glyph. The block
    // 0003000a is 0x30 << 12 | 10. The digit '0', rows 111 101 101 111, gives the bits f6f, set at
    // the top of its word.
    const QString mono = QStringLiteral("00000000"
                                        "00040401"
                                        "0000000a"
                                        "01000000"
                                        "0000001c"
                                        "00000020"
                                        "00030001"
                                        "0003000a"
                                        "f6f00000"
                                        "59700000"
                                        "c5700000"
                                        "ecf00000"
                                        "b7900000"
                                        "f8e00000"
                                        "73f00000"
                                        "e5200000"
                                        "fef00000"
                                        "fce00000");
    QTest::newRow("monospaced digits")
        << "font_mono_3x4.png" << false << "numeric" << 3 << 4 << 0 << false << mono;
    // The picture differs but the expected object is the same one, so padding and borders must
    // leave no trace in the glyphs.
    QTest::newRow("padding and border")
        << "font_mono_3x4_pad1_border1.png" << false << "numeric" << 3 << 4 << 1 << true << mono;
    // Here the title "Ab" takes 4 bytes at 32 with its zero and padding, the block follows at 36
    // and ten glyph words at 40. That puts the index, 0 and 8, at 80 and the ten widths at 84.
    // They end at 94, so two zero bytes fill the object to 96.
    QTest::newRow("proportional, title, spacing and line height")
        << "font_prop_5x3.png" << true << "numeric" << 5 << 3 << 0 << false
        << QStringLiteral("00000020"
                          "01040301"
                          "0000000a"
                          "02000000"
                          "00000024"
                          "00000028"
                          "00000050"
                          "00000054"
                          "41620000"
                          "0003000a"
                          "e0000000"
                          "cb800000"
                          "f83e0000"
                          "00000000"
                          "80800000"
                          "e8000000"
                          "5c000000"
                          "8a880000"
                          "80000000"
                          "fffe0000"
                          "00000008"
                          "01030501030202050105"
                          "0000");
    // The two blocks start at U+0041 with 3 glyphs and at U+03B1 with 2, which gives 5 glyphs in
    // all. Glyphs are numbered through the blocks in order, so the first glyph of the second block
    // is number 3.
    QTest::newRow("Unicode blocks") << "font_unicode" << false << "" << 2 << 2 << 0 << false
                                    << QStringLiteral("00000000"
                                                      "00020202"
                                                      "00000005"
                                                      "01000000"
                                                      "0000001c"
                                                      "00000024"
                                                      "00020001"
                                                      "00041003"
                                                      "003b1002"
                                                      "80000000"
                                                      "40000000"
                                                      "20000000"
                                                      "f0000000"
                                                      "90000000");
}

// The worked fonts of the gint description, through the gint rule, as an fxconv object.
void FontsTest::gintObjects()
{
    QFETCH(QString, source);
    QFETCH(bool, proportional);
    QFETCH(QString, charsetText);
    QFETCH(int, cellWidth);
    QFETCH(int, cellHeight);
    QFETCH(int, padding);
    QFETCH(bool, bordered);
    QFETCH(QString, object);

    // The layout is taken from the row, so the same body serves bordered and plain sheets, and for
    // a folder it applies to each block picture.
    const SheetLayout layout{cellWidth, cellHeight,
                             bordered ? SheetBorders::full : SheetBorders::none, padding};
    FontOptions options;
    options.ink = InkRule::gint;
    options.proportional = proportional;
    // The first pass writes the structure without line_distance and compiles it without
    // STANDIN_GINT_211. The C program then puts 0 into byte 13, which is what the expected objects
    // hold there.
    FontTextOptions text = optionsFor(FontTarget::gint, GintStruct::Inline);
    // Only the proportional row sets these, and each shows at a known byte of its object: line
    // height 4 in byte 5, spacing 2 in byte 12, and the title at the offset in the first word.
    if (proportional) {
        options.lineHeight = 4;
        options.spacing = 2;
        text.title = "Ab";
    }
    Font font;
    std::string error;
    std::vector<Picture> pictures;
    // An empty charset selects the folder path, where the code points come from the file names
    // instead of a list.
    if (charsetText.isEmpty()) {
        std::vector<BlockPicture> blocks;
        QVERIFY2(list_block_files(QFINDTESTDATA(QStringLiteral("fontdata/") + source).toStdString(),
                                  &blocks, &error),
                 error.c_str());
        // Views are made from these pictures while the loop still adds more, so the elements must
        // not move. Reserving room for all of them first rules out a reallocation.
        pictures.reserve(blocks.size());
        std::vector<PictureCells> views;
        // Each block keeps a pointer to its element in this vector. If emplace_back had to
        // reallocate, the pointers stored for the earlier blocks would dangle.
        views.reserve(blocks.size());
        for (BlockPicture& block : blocks) {
            pictures.push_back(pictureOf(QImage(QString::fromStdString(block.file))));
            views.emplace_back(pictures.back());
            block.picture = &views.back();
        }
        // notes.txt.png is not a block name; 41.png and U+03B1.png are.
        QCOMPARE(int(blocks.size()), 2);
        QVERIFY2(font_from_blocks(blocks, layout, options, &font, &error), error.c_str());
    } else {
        const Picture sheet = vector(source);
        QVERIFY2(font_from_sheet(PictureCells(sheet), charset(charsetText.toLatin1().constData()),
                                 layout, options, &font, &error),
                 error.c_str());
    }
    QString output;
    // The data tag names the directory, and the two later builds add "-211" and "-sh" to it, so
    // the three variants of one row stay apart and can be inspected side by side.
    QVERIFY2(compileAndRun(dir_.filePath(QTest::currentDataTag()), textOf(font, text), gint_object,
                           {}, {}, &output),
             qPrintable(output));
    QCOMPARE(output.trimmed(), object);

    // gint 2.11: the same object with line_distance in byte 13, here the line height + 1.
    text.generation = GintStruct::Pointer;
    // Compiles the text of the same font a second time; only the generation and the define differ,
    // so a change in any other byte of the object is a failure.
    QVERIFY2(compileAndRun(dir_.filePath(QTest::currentDataTag() + QByteArray("-211")),
                           textOf(font, text), gint_object, {QStringLiteral("STANDIN_GINT_211")},
                           {}, &output),
             qPrintable(output));
    QString with211 = object;
    // Two hex digits make a byte, so byte 13 is found at characters 26 and 27. With a line height
    // of 4 they change from 00 to 05; the field width of 2 and the fill '0' keep the leading zero.
    with211.replace(26, 2, QStringLiteral("%1").arg(font.lineHeight + 1, 2, 16, QLatin1Char('0')));
    QCOMPARE(output.trimmed(), with211);

    // Compiled for the calculator itself (big-endian SuperH): the structure's bytes, its
    // pointers left for the linker as zeros, and the glyph words.
    const QString shGcc = QStandardPaths::findExecutable(QStringLiteral("sh4-linux-gnu-gcc"));
    const QString shObjcopy =
        QStandardPaths::findExecutable(QStringLiteral("sh4-linux-gnu-objcopy"));
    // The host checks above have already passed when this line is reached. A machine without the
    // cross compiler therefore reports the row as skipped, not as failed.
    if (shGcc.isEmpty() || shObjcopy.isEmpty())
        QSKIP("gcc-sh4-linux-gnu is not installed");
    const QByteArray bytes = QByteArray::fromHex(with211.toLatin1());
    const int head = proportional ? 32 : 28;
    // The compiled structure is expected to be 32 bytes long for both kinds of font. A monospaced
    // one fills only 28 of them, so zeros are added to the expected bytes.
    QByteArray structure = bytes.left(head) + QByteArray(32 - head, '\0');
    // The pointers are title at 0, blocks at 16, data at 20, and for a proportional font index at
    // 24 and widths at 28. In a monospaced font bytes 24 to 27 hold the width and storage size,
    // which are real numbers and must stay, hence the condition.
    for (const int pointer : {0, 16, 20, 24, 28})
        if (pointer < 24 || proportional)
            structure.replace(pointer, 4, QByteArray(4, '\0'));
    // Reads a big-endian 32-bit offset. The casts to uchar keep bytes of 0x80 and above from
    // turning negative and spoiling the other bits.
    const auto word = [&](int at) {
        return int(uchar(bytes[at])) << 24 | int(uchar(bytes[at + 1])) << 16 |
               int(uchar(bytes[at + 2])) << 8 | int(uchar(bytes[at + 3]));
    };
    // The offsets are read from bytes, not from structure, whose pointers have just been set to
    // zero. The glyph words end where the index starts, or at the end of the object when there is
    // no index. For the digits this is 32 to 72, which is ten words.
    const int dataAt = word(20), dataEnd = proportional ? word(24) : bytes.size();
    const QString sh = dir_.filePath(QTest::currentDataTag() + QByteArray("-sh"));
    QDir().mkpath(sh + QStringLiteral("/gint"));
    QVERIFY(writeText(sh + QStringLiteral("/gint/display.h"), standin_gint));
    QVERIFY(
        writeText(sh + QStringLiteral("/font.c"), QByteArray::fromStdString(textOf(font, text))));
    QProcess gcc;
    gcc.setProcessChannelMode(QProcess::MergedChannels);
    // With -fdata-sections each constant gets a section named after it, which makes .rodata.font
    // and .rodata.font_glyphs available below. The -mb option selects big-endian code, -fno-pic
    // keeps constants that contain addresses in read-only data, and -c stops before linking, so
    // the pointers stay unresolved.
    gcc.start(shGcc, {"-mb", "-O2", "-std=c99", "-pedantic", "-Wall", "-Wextra", "-Werror",
                      "-ffreestanding", "-fno-pic", "-fdata-sections", "-DSTANDIN_GINT_211", "-I",
                      sh, "-c", sh + "/font.c", "-o", sh + "/font.o"});
    QVERIFY(gcc.waitForFinished(120000));
    QVERIFY2(gcc.exitCode() == 0, gcc.readAll().constData());
    // Extracts one section of the object file as raw bytes. If objcopy fails, no file is there to
    // open and the result is empty, which the comparisons below report, since they expect content.
    const auto section = [&](const QString& name) {
        QProcess objcopy;
        objcopy.start(shObjcopy, {"-O", "binary", "--only-section=" + name, sh + "/font.o",
                                  sh + "/" + name + ".bin"});
        objcopy.waitForFinished(60000);
        QFile f(sh + "/" + name + ".bin");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QCOMPARE(section(QStringLiteral(".rodata.font")).toHex(), structure.toHex());
    QCOMPARE(section(QStringLiteral(".rodata.font_glyphs")).toHex(),
             bytes.mid(dataAt, dataEnd - dataAt).toHex());
}

// Cells past the charset are not encoded: the 12-cell sheet gives the 10-cell font.
void FontsTest::cellsPastTheCharset()
{
    // The spare cells stand after the ten that the charset names. Besides the count, the written
    // text is compared with that of the plain sheet, so the spare cells may not change a table or
    // a number either.
    const Picture extra = vector(QStringLiteral("font_mono_3x4_extra.png"));
    Font font;
    std::string error;
    QVERIFY(font_from_sheet(PictureCells(extra), charset("numeric"), {3, 4, SheetBorders::none, 0},
                            FontOptions(), &font, &error));
    QCOMPARE(int(font.glyphs.size()), 10);
    const FontTextOptions text = optionsFor(FontTarget::gint);
    QCOMPARE(textOf(font, text), textOf(digitsFont(), text));
    for (int g = 0; g < 10; ++g)
        QCOMPARE(glyphRows(font, font.glyphs[std::size_t(g)]), digitRows[g]);
}

// Blocks of 3 and 10 proportional glyphs: the index has one entry for every 8 glyphs of the
// whole font, as gint reads it (word 0 for glyph 0, word 8 for glyph 8), not one per block.
void FontsTest::unicodeIndex()
{
    // The blocks hold 3 glyphs from U+0020 and 10 from U+0041. One entry per block would also give
    // two entries here, but the second would be 3 instead of 8, so the values tell the two
    // readings apart.
    std::vector<BlockPicture> blocks;
    std::string error;
    QVERIFY2(list_block_files(QFINDTESTDATA("fontdata/font_unicode_prop").toStdString(), &blocks,
                              &error),
             error.c_str());
    QCOMPARE(int(blocks.size()), 2);
    // Taking blocks[0] as the space relies on the list being in code point order. The pictures and
    // their views are locals of this function, so they outlive the call that reads them through
    // the block pointers.
    const Picture space = pictureOf(QImage(QString::fromStdString(blocks[0].file)));
    const Picture letters = pictureOf(QImage(QString::fromStdString(blocks[1].file)));
    const PictureCells spaceView(space), lettersView(letters);
    blocks[0].picture = &spaceView;
    blocks[1].picture = &lettersView;
    FontOptions options;
    options.ink = InkRule::gint;
    options.proportional = true;
    Font font;
    QVERIFY2(font_from_blocks(blocks, {2, 2, SheetBorders::none, 0}, options, &font, &error),
             error.c_str());
    QCOMPARE(int(font.glyphs.size()), 13);
    const std::string text = textOf(font, optionsFor(FontTarget::gint));
    // Thirteen glyphs need (13 + 7) / 8 = 2 entries. A glyph of at most 2 x 2 pixels fits in one
    // 32-bit word, so glyph 8 begins at word 8.
    QVERIFY2(text.find("static const uint16_t font_index[2] = { 0, 8 };") != std::string::npos,
             text.c_str());
    QVERIFY(text.find("static const uint32_t font_blocks[2] = { 0x00020003, 0x0004100a };") !=
            std::string::npos);
}

// From RGBA rows the gint rule is the converter's own: each channel rounded down to a
// multiple of 4 first, so (129, 0, 0) is dark, not ink, though its sum is a black grey's.
// The sheets of the worked examples give the same glyphs either way.
void FontsTest::gintShades()
{
    // Two pixels make a sheet of two 1 x 1 cells, so each glyph is a single pixel and its ink is
    // the verdict of the rule on that colour. As cells the colours are the sums 129 and 120, and
    // both count as ink.
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(129, 0, 0));
    image.setPixel(1, 0, qRgb(40, 40, 40));
    const Picture cells = pictureOf(image);
    const Rgba8Picture rgba = rgbaOf(image);
    FontOptions options;
    options.ink = InkRule::gint;
    Font fromCells, fromRows;
    std::string error;
    QVERIFY(font_from_sheet(PictureCells(cells), charset("'a'-'b'"), {1, 1, SheetBorders::none, 0},
                            options, &fromCells, &error));
    // The options are left at their defaults here: the Rgba8Cells source is expected to give the
    // gint shading by itself, while the call on cells above has to ask for it through options.ink.
    QVERIFY(font_from_sheet(Rgba8Cells(rgba), charset("'a'-'b'"), {1, 1, SheetBorders::none, 0},
                            FontOptions(), &fromRows, &error));
    QCOMPARE(int(fromRows.glyphs[0].ink[0]), 0);
    QCOMPARE(int(fromRows.glyphs[1].ink[0]), 1);
    QCOMPARE(int(fromCells.glyphs[0].ink[0]), 1);
    QCOMPARE(int(fromCells.glyphs[1].ink[0]), 1);

    for (const char* name : {"font_mono_3x4.png", "font_prop_5x3.png", "font_prop_trim_3x3.png"}) {
        const QImage sheet(QFINDTESTDATA(QStringLiteral("fontdata/") + QLatin1String(name)));
        const Picture sheetCells = pictureOf(sheet);
        const Rgba8Picture sheetRows = rgbaOf(sheet);
        // The flag comes from the file name, so a new proportional sheet in this list needs "prop"
        // in its name. Such sheets have ten cells, which makes the cell width a tenth of the
        // picture's; the other sheet has cells of 3.
        options.proportional = QByteArray(name).contains("prop");
        const SheetLayout layout{options.proportional ? (sheet.width() / 10) : 3, sheet.height(),
                                 SheetBorders::none, 0};
        QVERIFY(font_from_sheet(PictureCells(sheetCells), charset("numeric"), layout, options,
                                &fromCells, &error));
        QVERIFY(font_from_sheet(Rgba8Cells(sheetRows), charset("numeric"), layout, options,
                                &fromRows, &error));
        const FontTextOptions text = optionsFor(FontTarget::gint);
        // Comparing the written texts covers widths, glyph bits and index in one step, and shows
        // the first difference in a readable form.
        QCOMPARE(textOf(fromRows, text), textOf(fromCells, text));
    }
}

// The gint rule trims only white columns: black, light gray and transparent count as used
// (the light pixel then encodes as 0), and an empty cell keeps one column.
void FontsTest::gintTrimming()
{
    // The sheet mixes black, light, transparent and white pixels so that "used" and "ink" differ.
    // Under the gint rule a column may be kept although no pixel in it is encoded as 1.
    const Picture sheet = vector(QStringLiteral("font_prop_trim_3x3.png"));
    FontOptions options;
    options.ink = InkRule::gint;
    options.proportional = true;
    Font font;
    std::string error;
    QVERIFY(font_from_sheet(PictureCells(sheet), charset("numeric"), {3, 3, SheetBorders::none, 0},
                            options, &font, &error));
    // Cell 0: black at column 0, light at 2; cell 1 starts with a transparent column.
    QCOMPARE(font.glyphs[0].width, 3);
    // The light pixel in column 2 widens the glyph to 3 columns but appears as '.', which
    // separates the test for trimming from the test for ink.
    QCOMPARE(glyphRows(font, font.glyphs[0])[0], QStringLiteral("#.."));
    QVERIFY(font.glyphs[1].width >= 1);
    QCOMPARE(font.glyphs[1].ink[0], (unsigned char)0);

    // The same cells by Bitloom's rule: only ink counts.
    options.ink = InkRule::bitloom;
    QVERIFY(font_from_sheet(PictureCells(sheet), charset("numeric"), {3, 3, SheetBorders::none, 0},
                            options, &font, &error));
    // Only the black pixel in column 0 counts now, so the same cell shrinks from 3 columns to 1.
    QCOMPARE(font.glyphs[0].width, 1);
}

void FontsTest::proportionalSheet()
{
    // The cells show the effects of trimming: 'v' fills its 5 columns, 'i' loses blanks on both
    // sides and keeps 1, and 'l' loses those on its right and keeps 2.
    const Font font = proportionalFont();
    QVERIFY(font.proportional);
    QCOMPARE(int(font.glyphs.size()), 4);
    QCOMPARE(glyphRows(font, font.glyphs[0]), QStringList({"#...#", ".#.#.", "..#.."}));
    QCOMPARE(glyphRows(font, font.glyphs[1]), QStringList({"#", "#", "#"}));
    // No ink (the gray pixel is not ink): a third of 5, rounded up.
    QCOMPARE(glyphRows(font, font.glyphs[2]), QStringList({"..", "..", ".."}));
    QCOMPARE(glyphRows(font, font.glyphs[3]), QStringList({"#.", "#.", "##"}));
    QCOMPARE(proportionalFont(InkRule::bitloom, 4).glyphs[2].width, 4);
    // The gint rule: the gray pixel makes its column used, so the "space" is that column.
    const Font gint = proportionalFont(InkRule::gint);
    QCOMPARE(gint.glyphs[2].width, 1);
    QCOMPARE(gint.glyphs[1].width, 1);
}

// The ml text of three digits, worked by hand: one byte a row of 3 pixels.
void FontsTest::mlText()
{
    // Keeping three digits makes the tables short enough to check by eye. The leftmost pixel is
    // the highest bit, so "###" is 11100000 or 224, "#.#" is 160 and ".#." is 64. Four rows of one
    // byte put the glyphs at offsets 0, 4 and 8.
    Font font = digitsFont();
    font.glyphs.resize(3);
    QCOMPARE(QString::fromStdString(textOf(font, optionsFor(FontTarget::ml))),
             QStringLiteral("#define font_HEIGHT 4\n"
                            "#define font_COUNT 3\n"
                            "#define font_SPACING 1\n"
                            "#define font_RANGES 1\n"
                            "static const unsigned long font_ranges[1][2] = {\n"
                            "\t{ 0x0030, 3 },\n"
                            "};\n"
                            "static const unsigned char font_width[3] = { 3, 3, 3 };\n"
                            "static const unsigned short font_offset[3] = { 0, 4, 8 };\n"
                            "static const unsigned char font_bits[12] = { 224, 160, 160, 224, "
                            "64, 192, 64, 224, 192, 32, 64, 224 };\n"));
    // Past 65,535 bytes of bits the offsets are unsigned long.
    Font wide;
    // A row of 255 pixels takes 32 bytes, so a glyph takes 32 * 64 = 2,048 and forty take 81,920.
    // The last glyph starts at 39 * 2,048 = 79,872, which 16 bits cannot hold.
    wide.height = 64;
    wide.glyphs.resize(40);
    for (Glyph& g : wide.glyphs) {
        // The distance of g from the first element is its index, so the code points run from
        // U+0041 without a gap.
        g.code = char32_t(0x41 + (&g - wide.glyphs.data()));
        g.width = 255;
        g.ink.assign(255 * 64, 0);
    }
    const std::string text = textOf(wide, optionsFor(FontTarget::ml));
    QVERIFY(text.find("static const unsigned long font_offset[40]") != std::string::npos);
}

// The GFX text of the BDF font, worked by hand: each glyph cropped to its ink, yOffset from
// the baseline (5 rows down), gaps between code points as empty glyphs.
void FontsTest::gfxText()
{
    Font font = bdfFont();
    font.glyphs.erase(font.glyphs.begin() + 2, font.glyphs.end()); // '-' and 'A'
    // Picks the second and third lines of the text. The dash is two pixels, 11, stored as c0. The
    // rows of 'A', 010 101 111 101 101, run on without a break between rows and give 57 and da;
    // each glyph starts on a new byte.
    QCOMPARE(QString::fromStdString(textOf(font, optionsFor(FontTarget::gfx))).section('\n', 1, 2),
             QStringLiteral("const uint8_t font_bitmaps[] PROGMEM = { 0xc0, 0x57, 0xda };\n"
                            "const GFXglyph font_glyphs[] PROGMEM = {"));
    const std::string text = textOf(font, optionsFor(FontTarget::gfx));
    // The dash lies in row 2 of its cell and the baseline is at row 5, hence yOffset -3. The
    // advance of 4 is the cell's 3 columns plus the spacing of 1.
    QVERIFY(text.find("\t{ 0, 2, 1, 4, 0, -3 }, /* U+002D */\n") != std::string::npos);
    QVERIFY(text.find("\t{ 0, 0, 0, 0, 0, 0 }, /* U+002E */\n") != std::string::npos);
    // The bitmap of 'A' starts at byte 1, after the dash. Its top row is row 0, so yOffset is 0 -
    // 5 = -5, and its advance is 4 + 1.
    QVERIFY(text.find("\t{ 1, 3, 5, 5, 0, -5 }, /* U+0041 */\n") != std::string::npos);
    // The table covers each code point from U+002D to U+0041, 21 entries for two real glyphs,
    // because GFX finds a glyph by subtracting the first code point. The last number is the line
    // height, 7.
    QVERIFY(text.find("font_glyphs, 0x002d, 0x0041, 7 };") != std::string::npos);
}

void FontsTest::sheetErrors_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<int>("padding");
    QTest::addColumn<QString>("message");
    QTest::newRow("too few cells") << 27 << 3 << 0
                                   << "the sheet holds 9 cells of 3x4, the charset needs 10 "
                                      "(from U+0039 '9' on)";
    // Padding surrounds the cell on both sides, so a cell takes 3 + 2 * 1 = 5 columns and 30
    // columns hold 6 of them.
    QTest::newRow("padding leaves too few") << 30 << 3 << 1 << "the sheet holds 6 cells";
    QTest::newRow("no cell") << 30 << 0 << 0 << "the cell size must be from 1x1";
    QTest::newRow("negative padding") << 30 << 3 << -1 << "the padding must be from 0";
}

void FontsTest::sheetErrors()
{
    QFETCH(int, width);
    QFETCH(int, cellWidth);
    QFETCH(int, padding);
    QFETCH(QString, message);
    Picture sheet;
    sheet.width = width;
    // With padding 1 a cell of 4 rows needs 4 + 2 = 6, so the sheet is made high enough and the
    // error can only come from its width.
    sheet.height = padding > 0 ? 6 : 4;
    // The cells are opaque white, a sheet without ink. The layout has to be refused on its
    // measures alone.
    sheet.cells.assign(std::size_t(sheet.width) * sheet.height, 765 | picture_opaque);
    Font font;
    std::string error;
    QVERIFY(!font_from_sheet(PictureCells(sheet), charset("numeric"),
                             {cellWidth, 4, SheetBorders::none, padding}, FontOptions(), &font,
                             &error));
    // The rows give only the start of a message where the rest is of no interest, so the
    // comparison is on the prefix.
    QVERIFY2(QString::fromStdString(error).startsWith(message), error.c_str());
}

void FontsTest::blockNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("first"); // -1: not a block
    QTest::newRow("hex") << "41.png" << 0x41;
    QTest::newRow("U+") << "U+03B1.png" << 0x3b1;
    QTest::newRow("any extension") << "20.bmp" << 0x20;
    // Letters that are hexadecimal digits count as a number, so an ordinary word such as "face" is
    // a valid block name and means U+FACE.
    QTest::newRow("hex word") << "face.png" << 0xface;
    QTest::newRow("notes") << "notes.txt.png" << -1;
    QTest::newRow("no dot") << "41" << -1;
    QTest::newRow("no digits") << "U+.png" << -1;
    // The value 0x110000 is one past U+10FFFF, the last code point, so a name can consist of hex
    // digits and still not be a block.
    QTest::newRow("past Unicode") << "110000.png" << -1;
}

void FontsTest::blockNames()
{
    QFETCH(QString, name);
    QFETCH(int, first);
    // The start is only compared when the name is accepted; for a refused name the content of code
    // is left open.
    char32_t code = 0;
    QCOMPARE(block_file_start(name.toStdString(), &code), first >= 0);
    if (first >= 0)
        QCOMPARE(int(code), first);
}

void FontsTest::blockErrors()
{
    // A picture of 4 x 2 holds two cells of 2 x 2. The block at U+0041 therefore covers U+0041 and
    // U+0042, and the second block, which starts at U+0042, runs into it.
    Picture picture;
    picture.width = 4;
    picture.height = 2;
    picture.cells.assign(8, 765 | picture_opaque);
    const PictureCells view(picture);
    std::vector<BlockPicture> blocks{{0x41, "41.png", &view}, {0x42, "42.png", &view}};
    Font font;
    std::string error;
    QVERIFY(!font_from_blocks(blocks, {2, 2, SheetBorders::none, 0}, FontOptions(), &font, &error));
    QCOMPARE(QString::fromStdString(error),
             QStringLiteral("42.png: starts at U+0042 'B', inside the block before it"));
    // One block is left, so the overlap is gone, and a cell 5 wide cannot fit into a picture 4
    // wide. The message names the file, since a folder may hold many.
    blocks = {{0x41, "41.png", &view}};
    QVERIFY(!font_from_blocks(blocks, {5, 2, SheetBorders::none, 0}, FontOptions(), &font, &error));
    QCOMPARE(QString::fromStdString(error), QStringLiteral("41.png: not one cell of 5x2 fits"));
    QVERIFY(
        !list_block_files(dir_.filePath(QStringLiteral("none")).toStdString(), &blocks, &error));
}

void FontsTest::bdfPlacement()
{
    const Font font = bdfFont();
    // The height is ascent plus descent, 5 + 2. The four glyphs then share one cell height and
    // baseline although their boxes have 5, 5, 6 and 1 rows.
    QCOMPARE(font.height, 7);
    QCOMPARE(font.ascent, 5);
    QVERIFY(font.proportional);
    // In code point order without a charset: '-', 'A', 'g', 'j'.
    QCOMPARE(glyphRows(font, font.glyphs[0]), bdfCells[3]);
    QCOMPARE(glyphRows(font, font.glyphs[1]), bdfCells[0]);
    QCOMPARE(glyphRows(font, font.glyphs[2]), bdfCells[1]);
    QCOMPARE(glyphRows(font, font.glyphs[3]), bdfCells[2]);

    // A charset picks and orders the glyphs.
    BdfFont bdf;
    std::string error;
    // The size is given without the zero byte that ends the C string, which would otherwise be
    // part of the input.
    QVERIFY(read_bdf(small_bdf, sizeof small_bdf - 1, "small.bdf", &bdf, &error));
    Font picked;
    std::vector<std::string> warnings;
    // The order 'j', 'A' is the reverse of the code point order, so glyph 0 can be 'j' only if the
    // charset's order is kept.
    const std::vector<char32_t> codes = charset("'j','A'");
    QVERIFY(font_from_bdf(bdf, &codes, false, FontOptions(), &picked, &warnings, &error));
    QCOMPARE(int(picked.glyphs.size()), 2);
    QCOMPARE(glyphRows(picked, picked.glyphs[0]), bdfCells[2]);
    QVERIFY(warnings.empty());
}

// Ink left of the cell (a negative x offset) and below it is clipped, with a warning.
void FontsTest::bdfClipping()
{
    std::string text = small_bdf;
    // The box is 2 x 4 with its lower left corner at (-1, -3). Its rows fall on cell rows 4 to 7
    // and its columns on -1 and 0. Row 5 has ink only in column -1, and row 7 is below the cell,
    // so two of the four inked rows vanish while rows 4 and 6 keep a pixel in column 0.
    const std::string comma = "STARTCHAR comma\nENCODING 44\nDWIDTH 2 0\nBBX 2 4 -1 -3\nBITMAP\n"
                              "40\n80\n40\n40\nENDCHAR\n";
    text.insert(text.find("ENDFONT"), comma);
    std::vector<std::string> warnings;
    const Font font = bdfFont(text.c_str(), &warnings);
    // Ink is lost both on the left and at the bottom, yet one warning is expected for the glyph,
    // not one per side or pixel. The CHARS line still says 4 although a fifth glyph was added, and
    // that brings no warning either.
    QCOMPARE(int(warnings.size()), 1);
    QCOMPARE(QString::fromStdString(warnings[0]),
             QStringLiteral("glyph \"comma\" (U+002C ','): ink outside its cell is clipped"));
    QCOMPARE(glyphRows(font, font.glyphs[0]),
             QStringList({"..", "..", "..", "..", "#.", "..", "#."}));
}

void FontsTest::bdfMissing()
{
    BdfFont bdf;
    std::string error;
    QVERIFY(read_bdf(small_bdf, sizeof small_bdf - 1, "small.bdf", &bdf, &error));
    // The font has 'A' but no U+00E9. The first call, with false, has to refuse the charset; the
    // second, with true, builds the font from the glyph that exists.
    const std::vector<char32_t> codes = charset("'A',U+00E9");
    Font font;
    std::vector<std::string> warnings;
    QVERIFY(!font_from_bdf(bdf, &codes, false, FontOptions(), &font, &warnings, &error));
    QCOMPARE(QString::fromStdString(error),
             QString::fromUtf8("the font has no glyph for U+00E9 'é'"));
    QVERIFY(font_from_bdf(bdf, &codes, true, FontOptions(), &font, &warnings, &error));
    QCOMPARE(int(font.glyphs.size()), 1);
    // Entry 0 is the note about the glyph left out, so the refused call before it has left no
    // warning in front.
    QCOMPARE(QString::fromStdString(warnings.at(0)),
             QString::fromUtf8("the font has no glyph for U+00E9 'é', left out"));
}

void FontsTest::bdfErrors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    // The rows below edit copies of this text, because QByteArray::replace changes the array it is
    // called on and replaces each match. The search strings therefore carry enough of the lines
    // around them to match in one place. A string that no longer matches leaves a valid font, and
    // bdfErrors then fails because the text is accepted.
    const QByteArray good(small_bdf);
    QTest::newRow("not BDF") << QByteArray("hello\n") << "f.bdf:1: not a BDF font";
    QTest::newRow("truncated in a bitmap")
        << good.left(good.indexOf("A0\nE0\nA0"))
        << "f.bdf:16: truncated: glyph \"A\" has 1 of its 5 BITMAP rows";
    QTest::newRow("truncated before ENDCHAR")
        << good.left(good.indexOf("ENDCHAR")) << "f.bdf:20: truncated: glyph \"A\" has no ENDCHAR";
    QTest::newRow("no ENDFONT") << good.left(good.indexOf("ENDFONT"))
                                << "f.bdf:51: truncated: no ENDFONT";
    QTest::newRow("short row")
        << QByteArray(good).replace("E0\nA0\nE0\n20", "E0\nA\nE0\n20")
        << "f.bdf:28: BITMAP row of glyph \"g\" has 1 hex digits, its width needs 2";
    QTest::newRow("too few rows") << QByteArray(good).replace("C0\nENDCHAR\nENDFONT",
                                                              "ENDCHAR\nENDFONT")
                                  << "f.bdf:50: glyph \"hyphen\" has 0 BITMAP rows, its BBX 1";
    QTest::newRow("no ENCODING") << QByteArray(good).replace("ENCODING 106\n", "")
                                 << "f.bdf:33: glyph \"j\" has no ENCODING";
    QTest::newRow("bad number") << QByteArray(good).replace("BBX 3 5 0 -2", "BBX 3 five 0 -2")
                                << "f.bdf:25: BBX: \"five\" is not a number in range";
    QTest::newRow("huge box") << QByteArray(good).replace("BBX 3 5 0 -2", "BBX 3 4000 0 -2")
                              << "f.bdf:25: BBX size must be from 0 to 1024";
    // Found by the fuzzer: a BITMAP keyword lost at the end of the BBX line.
    QTest::newRow("no BITMAP") << QByteArray(good).replace("BBX 2 1 0 2\nBITMAP",
                                                           "BBX 2 1 0 2 BITMAP")
                               << "f.bdf:45: glyph \"hyphen\" has no BITMAP";
    QTest::newRow("BBX after BITMAP")
        << QByteArray(good).replace("C0\nENDCHAR\nENDFONT", "C0\nBBX 2 1 0 2\nENDCHAR\nENDFONT")
        << "f.bdf:51: BBX after the BITMAP";
    // Found by the fuzzer: a negative bounding box became the glyphs' default box.
    QTest::newRow("negative font box")
        << QByteArray(good).replace("FONTBOUNDINGBOX 4 7 0 -2", "FONTBOUNDINGBOX -42 7 0 -2")
        << "f.bdf:4: FONTBOUNDINGBOX size must be from 0 to 1024";
    QTest::newRow("not hex") << QByteArray(good).replace("40\nA0\nE0", "4G\nA0\nE0")
                             << "f.bdf:16: BITMAP row of glyph \"A\" is not hexadecimal";
}

void FontsTest::bdfErrors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    BdfFont bdf;
    std::string error;
    // The name "f.bdf" is only used as the prefix of the messages; the text comes from memory and
    // no such file is opened.
    QVERIFY(!read_bdf(text.constData(), std::size_t(text.size()), "f.bdf", &bdf, &error));
    QVERIFY2(QString::fromStdString(error).startsWith(message), error.c_str());
}

void FontsTest::drawnText_data()
{
    QTest::addColumn<Font>("font");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The fonts are built once here and copied into the rows. The expected drawings come from the
    // hand-written rows, not from the fonts' glyphs, so an error in the conversion cannot hide on
    // both sides of the comparison.
    const Font digits = digitsFont();
    const Font proportional = proportionalFont();
    const Font bdf = bdfFont();
    QTest::newRow("digits") << digits << "0123456789"
                            << placed({digitRows[0], digitRows[1], digitRows[2], digitRows[3],
                                       digitRows[4], digitRows[5], digitRows[6], digitRows[7],
                                       digitRows[8], digitRows[9]},
                                      1, 60);
    // The renderers pass over a character that the font lacks without moving the pen, so '0'
    // follows '9' at column 4.
    QTest::newRow("digits, unknown characters skipped")
        << digits << "9x0" << placed({digitRows[9], digitRows[0]}, 1, 10);
    const QStringList v{"#...#", ".#.#.", "..#.."}, i{"#", "#", "#"}, space{"..", "..", ".."},
        l{"#.", "#.", "##"};
    QTest::newRow("proportional with a space")
        << proportional << "vi l" << placed({v, i, space, l}, 1, 16);
    QTest::newRow("BDF") << bdf << "Agj-"
                         << placed({bdfCells[0], bdfCells[1], bdfCells[2], bdfCells[3]}, 1, 20);
    // The spacing is changed on a copy after the conversion, so the row tests that the writers
    // take it from the Font. 'j' takes 3 columns and 'A' starts at column 3 + 3 = 6.
    Font spaced = bdf;
    spaced.spacing = 3;
    QTest::newRow("BDF, spacing 3") << spaced << "jA" << placed({bdfCells[2], bdfCells[0]}, 3, 14);
}

// Each target's text compiled with gcc and drawn by its renderer gives the glyphs placed by
// hand from the input, every pixel.
void FontsTest::drawnText()
{
    QFETCH(Font, font);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Each expected row ends with a line feed, so the position of the first one is the number of
    // columns the renderer has to print.
    const int columns = expected.indexOf(QLatin1Char('\n'));
    const struct
    {
        FontTarget target;
        const char* define;
    } targets[] = {{FontTarget::ml, "TARGET_ML"},
                   {FontTarget::gint, "TARGET_GINT"},
                   {FontTarget::gfx, "TARGET_GFX"}};
    // The three targets have to give the same drawing from one font, although GFX stores cropped
    // glyphs and the others whole cells.
    for (const auto& target : targets) {
        QString output;
        const QString dir = dir_.filePath(QTest::currentDataTag() + QByteArray(target.define));
        // The fourth argument, the ascent, is used only by the GFX renderer: its glyph offsets
        // count from the baseline, and adding the ascent turns them back into rows from the top.
        // STANDIN_GINT_211 goes with the generation that optionsFor chooses by default.
        QVERIFY2(compileAndRun(dir, textOf(font, optionsFor(target.target)), renderer,
                               {QString::fromLatin1(target.define), "STANDIN_GINT_211"},
                               {text, QString::number(font.height), QString::number(columns),
                                QString::number(font.ascent)},
                               &output),
                 qPrintable(output));
        QVERIFY2(output == expected, qPrintable(QString::fromLatin1(target.define) + "\n" + output +
                                                "expected\n" + expected));
    }
}

// Fonts the targets cannot hold are refused with the glyph named.
void FontsTest::wideTexts()
{
    Font font = digitsFont();
    // Width and ink are changed together so that the glyph keeps one entry per pixel, 33 * 4. Its
    // only fault is then being one column wider than gint's limit of 32.
    font.glyphs[4].width = 33;
    font.glyphs[4].ink.assign(33 * 4, 0);
    std::string error;
    // Accepts and drops the text; only the result and the error message are of interest.
    const auto sink = [](const char*, std::size_t) { return true; };
    QVERIFY(!write_font_text(font, optionsFor(FontTarget::gint), sink, &error));
    QCOMPARE(QString::fromStdString(error),
             QStringLiteral(
                 "glyph U+0034 '4' is 33 pixels wide; gint draws glyphs 1 to 32 pixels wide"));
    // The code point 0x10000 is the first that does not fit in the 16 bits GFX uses for its first
    // and last characters. The font still has the glyph of 33 columns, but the message expected
    // here is the one about the range.
    font.glyphs[4].code = 0x10000;
    QVERIFY(!write_font_text(font, optionsFor(FontTarget::gfx), sink, &error));
    QVERIFY(QString::fromStdString(error).startsWith(QLatin1String("GFX fonts hold")));
}

namespace {

// Where Debian and Ubuntu install the font. The tests that need it check that it exists and do
// without it otherwise.
const char dejavu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The text as FreeType itself draws it: each glyph's monochrome bitmap at the pen, its top
// bitmap_top rows above the baseline, cut to its cell (the advance wide, ascent + descent
// tall), the pen moving by the rounded advance and the spacing.
QString freetypeDrawn(const QString& text, int pixelSize, int spacing, int columns)
{
    // Gives the reference drawing without the project's own code. The rows are pixels of one line
    // of text, as high as the font's ascent and descent together, and ink past columns is dropped.
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, dejavu, 0, &face) != 0)
        qFatal("FreeType cannot read %s", dejavu);
    // A width of 0 tells FreeType to use the height for both directions.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    // FreeType gives these measures in 64ths of a pixel. Adding 63 before the shift rounds up, so
    // 705, a little over 11 pixels, gives (705 + 63) >> 6 = 12. The descender is negative below
    // the baseline and is negated first, otherwise it would shrink the height.
    const int ascent = int((face->size->metrics.ascender + 63) >> 6);
    const int height = ascent + int((-face->size->metrics.descender + 63) >> 6);
    QVector<QString> rows(height, QString(columns, QLatin1Char('.')));
    int pen = 0;
    for (const QChar c : text) {
        // Loads by UTF-16 unit, which is enough for the texts used here; a character beyond U+FFFF
        // would arrive as two surrogates.
        FT_Load_Char(face, c.unicode(), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
        const FT_GlyphSlot slot = face->glyph;
        // Rounds to the nearest pixel: an advance of 480, which is 7.5 pixels, gives (480 + 32) >>
        // 6 = 8.
        const int advance = int((slot->advance.x + 32) >> 6);
        for (int y = 0; y < int(slot->bitmap.rows); ++y)
            for (int x = 0; x < int(slot->bitmap.width); ++x) {
                // Moves a bitmap pixel into the glyph's cell: bitmap_left is the distance from the
                // pen to the first column, and bitmap_top the height of the first row above the
                // baseline, which lies at row ascent.
                const int cx = slot->bitmap_left + x, cy = ascent - slot->bitmap_top + y;
                // The monochrome bitmap packs 8 pixels per byte with the leftmost in the highest
                // bit, and pitch is the length of a row in bytes. Pixel 9 is found in byte 1 after
                // a shift by 6.
                const bool on =
                    (slot->bitmap.buffer[y * slot->bitmap.pitch + x / 8] >> (7 - x % 8)) & 1;
                // Ink that reaches into a neighbour's cell is dropped, because a converted glyph
                // cannot hold pixels outside its own cell. The last condition keeps the write
                // within the row.
                if (on && cx >= 0 && cx < advance && cy >= 0 && cy < height && pen + cx < columns)
                    rows[cy][pen + cx] = QLatin1Char('#');
            }
        pen += advance + spacing;
    }
    // The face belongs to the library, so it is released first.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    QString out;
    for (const QString& row : rows)
        out += row + QLatin1Char('\n');
    return out;
}

} // namespace

void FontsTest::trueType_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QString>("text");
    // The text has letters that reach below the baseline, digits and a space, so the placing of
    // descenders and the advance of a glyph without ink are both tested.
    QTest::newRow("DejaVu Sans at 8 pixels") << 8 << "Score: 120 gjpq";
    QTest::newRow("DejaVu Sans at 12 pixels") << 12 << "Score: 120 gjpq";
    QTest::newRow("DejaVu Sans at 12 pixels, Latin-1") << 12 << QString::fromUtf8("é€àÿ");
}

// DejaVu Sans through FreeType into each target: the texts drawn by the renderers are what
// FreeType draws itself.
void FontsTest::trueType()
{
    QFETCH(int, pixelSize);
    QFETCH(QString, text);
    if (!QFile::exists(QString::fromLatin1(dejavu)))
        QSKIP("fonts-dejavu-core is not installed");
    // The charset reaches beyond ASCII so that the accented letters and the euro sign of the last
    // row are in the font, and it falls into several ranges of code points that the targets have
    // to look up.
    const std::vector<char32_t> codes = charset("print,U+00A0-U+00FF,U+20AC");
    Font font;
    std::vector<std::string> warnings;
    std::string error;
    QVERIFY2(font_from_truetype(dejavu, pixelSize, &codes, false, FontOptions(), &font, &warnings,
                                &error),
             error.c_str());
    // There are 95 printable ASCII characters, 96 from U+00A0 to U+00FF, and the euro sign. No
    // glyph may be missing, since the call above does not allow any to be left out.
    QCOMPARE(int(font.glyphs.size()), 95 + 96 + 1);
    QVERIFY(font.proportional);
    // The spacing of 1 has to equal the one that default FontOptions give the font, and 120 is the
    // number of columns asked of the renderers below.
    const QString expected = freetypeDrawn(text, pixelSize, 1, 120);
    // Guards against an empty reference: if FreeType drew nothing, blank output from the renderers
    // would pass as correct.
    QVERIFY(expected.contains(QLatin1Char('#')));
    const struct
    {
        FontTarget target;
        const char* define;
    } targets[] = {{FontTarget::ml, "TARGET_ML"},
                   {FontTarget::gint, "TARGET_GINT"},
                   {FontTarget::gfx, "TARGET_GFX"}};
    for (const auto& target : targets) {
        QString output;
        const QString dir = dir_.filePath(QTest::currentDataTag() + QByteArray(target.define));
        QVERIFY2(compileAndRun(dir, textOf(font, optionsFor(target.target)), renderer,
                               {QString::fromLatin1(target.define), "STANDIN_GINT_211"},
                               {text, QString::number(font.height), QStringLiteral("120"),
                                QString::number(font.ascent)},
                               &output),
                 qPrintable(output));
        QVERIFY2(output == expected, qPrintable(QString::fromLatin1(target.define) + "\n" + output +
                                                "expected\n" + expected));
    }
}

void FontsTest::trueTypeErrors()
{
    Font font;
    std::vector<std::string> warnings;
    std::string error;
    const QString notFont = dir_.filePath(QStringLiteral("not-a-font.ttf"));
    // The file exists and can be read, so the refusal concerns its content and not a wrong path.
    QVERIFY(writeText(notFont, "not a font at all"));
    QVERIFY(!font_from_truetype(notFont.toStdString(), 8, nullptr, false, FontOptions(), &font,
                                &warnings, &error));
    QCOMPARE(QString::fromStdString(error),
             notFont + QStringLiteral(": not a font FreeType reads"));
    // Returns instead of skipping, so the check above still counts as passed on a machine without
    // the font.
    if (!QFile::exists(QString::fromLatin1(dejavu)))
        return;
    // U+E000 lies in the private use area, where the font has no glyph. The expected message shows
    // the character itself as its three UTF-8 bytes, ee 80 80.
    const std::vector<char32_t> codes = charset("'A',U+E000");
    QVERIFY(!font_from_truetype(dejavu, 8, &codes, false, FontOptions(), &font, &warnings, &error));
    QCOMPARE(QString::fromStdString(error),
             QString::fromUtf8("the font has no glyph for U+E000 '\xee\x80\x80'"));
}

void FontsTest::textRoundTrip_data()
{
    QTest::addColumn<Font>("font");
    // The target travels as an int, and textRoundTrip casts it back to FontTarget.
    QTest::addColumn<int>("target");
    // The name differs from the "font" used elsewhere, so a reader that assumed a fixed name
    // instead of taking it from the text would be noticed.
    QTest::addColumn<QString>("name");
    Font spaced = bdfFont();
    // Values other than the defaults make sure that spacing and line height are read from the text
    // and not filled in by the reader.
    spaced.spacing = 3;
    spaced.lineHeight = 9;
    const struct
    {
        const char* tag;
        Font font;
    } fonts[] = {{"digits", digitsFont()},
                 {"proportional", proportionalFont()},
                 {"BDF", bdfFont()},
                 {"BDF, spacing 3, line height 9", spaced}};
    // Four fonts and three targets give twelve rows, each tagged with both names.
    for (const auto& font : fonts)
        for (const FontTarget target : {FontTarget::ml, FontTarget::gint, FontTarget::gfx})
            QTest::addRow("%s, %s", font.tag,
                          target == FontTarget::ml     ? "ml"
                          : target == FontTarget::gint ? "gint"
                                                       : "gfx")
                << font.font << int(target) << QStringLiteral("small");
}

// A font's text read back is the same font: written again, the same text; for ml and gint
// the same glyphs too (GFX keeps only the ink, placed from the baseline).
void FontsTest::textRoundTrip()
{
    QFETCH(Font, font);
    QFETCH(int, target);
    QFETCH(QString, name);
    FontTextOptions options = optionsFor(FontTarget(target));
    options.name = name.toStdString();
    // Only the gint text carries a title and flags. The quote in the title has to be escaped in
    // the C string and restored by the reader. For the other targets both stay at their defaults
    // and must be read back as such.
    if (options.target == FontTarget::gint) {
        options.title = "Sm\"all";
        options.flags = gint_flag_bold | gint_flag_serif;
    }
    const std::string text = textOf(font, options);
    // Among other declarations, as a header holds them.
    const std::string header = "#define OTHER_WIDTH 8\nstatic const unsigned char other[2] = "
                               "{ 1, 2 };\n" +
                               text;
    ReadFont read;
    std::string error;
    int line = 0;
    // The text begins with a define and a table that belong to no font, and the reader has to pass
    // over both to find the one font that is there.
    QVERIFY2(read_font_text(header.data(), header.size(), std::string(), &read, &error, &line),
             error.c_str());
    QCOMPARE(read.text.name, options.name);
    QCOMPARE(int(read.text.target), target);
    QCOMPARE(read.text.title, options.title);
    QCOMPARE(read.text.flags, options.flags);
    // Uses the options as they were read, not the ones the test started from, so a setting lost in
    // reading shows up as a difference in the second text.
    FontTextOptions again = read.text;
    QCOMPARE(textOf(read.font, again), text);
    // A cropped GFX glyph does not tell how wide or high its original cell was, so its rows cannot
    // be compared; the equal text above is the whole check for this target.
    if (options.target == FontTarget::gfx)
        return;
    // The counts are compared first because a failed QCOMPARE leaves the function, which keeps the
    // loop below from indexing past the glyphs read.
    QCOMPARE(int(read.font.glyphs.size()), int(font.glyphs.size()));
    for (std::size_t g = 0; g < font.glyphs.size(); ++g)
        QCOMPARE(glyphRows(read.font, read.font.glyphs[g]), glyphRows(font, font.glyphs[g]));
}

namespace {

// The line of the text on which the first of what stands.
int lineOf(const QByteArray& text, const char* what)
{
    // Counts the line feeds before the match and adds 1, since lines are numbered from 1. The
    // string must occur in the text for the number to mean anything.
    return int(text.left(text.indexOf(what)).count('\n')) + 1;
}

} // namespace

void FontsTest::textErrors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    Font digits = digitsFont();
    // Two glyphs keep the tables short enough to be quoted whole in the replacements below.
    digits.glyphs.resize(2);
    const QByteArray ml = QByteArray::fromStdString(textOf(digits, optionsFor(FontTarget::ml)));
    const QByteArray gint = QByteArray::fromStdString(textOf(digits, optionsFor(FontTarget::gint)));
    const QByteArray gfx =
        QByteArray::fromStdString(textOf(bdfFont(), optionsFor(FontTarget::gfx)));
    // The expected lines are looked up in the written text, so a new define or table in the
    // writer's output does not break these rows.
    const int ranges = lineOf(ml, "static const unsigned long font_ranges");
    const int bits = lineOf(ml, "static const unsigned char font_bits");
    const int fontT = lineOf(gint, "const font_t");
    // No declaration is at fault here, so the expected line is 0.
    QTest::newRow("no font") << QByteArray("static const unsigned char x[1] = { 0 };\n")
                             << "the text holds no font (ml tables, a gint font_t or a GFXfont)"
                             << 0;
    QTest::newRow("ml bits too short")
        << QByteArray(ml).replace("font_bits[8] = { 224, 160, 160, 224, 64, 192, 64, 224 }",
                                  "font_bits[7] = { 224, 160, 160, 224, 64, 192, 64 }")
        << "font: glyph U+0031 '1' runs past the bits" << ranges;
    QTest::newRow("ml widths short")
        << QByteArray(ml).replace("font_width[2] = { 3, 3 }", "font_width[1] = { 3 }")
        << "font: 2 glyphs in the ranges, 1 widths and 2 offsets" << ranges;
    // Two code points from U+10FFFF on would include 0x110000, which is past the end of Unicode;
    // the start alone is still valid.
    QTest::newRow("ml range past Unicode")
        << QByteArray(ml).replace("{ 0x0030, 2 }", "{ 0x10ffff, 2 }")
        << "font_ranges: a range runs past U+10FFFF" << ranges;
    QTest::newRow("not a number") << QByteArray(ml).replace("224, 64", "224, 6x4")
                                  << "\"6x4\" is not a number" << bits;
    // Cutting at the last closing brace leaves the table of bits open, and the error names the
    // line where that table begins, not the end of the text.
    QTest::newRow("unclosed braces")
        << ml.left(ml.lastIndexOf('}')) << "the text ends inside braces" << bits;
    QTest::newRow("gint glyphs short")
        << QByteArray(gint).replace("font_glyphs[2] = { 0xf6f00000, 0x59700000 }",
                                    "font_glyphs[1] = { 0xf6f00000 }")
        << "font: glyph U+0031 '1' runs past the glyph data" << fontT;
    // The blocks stay as they were, so the count in the structure contradicts them and neither
    // number alone looks wrong.
    QTest::newRow("gint count") << QByteArray(gint).replace(".glyph_count = 2", ".glyph_count = 3")
                                << "font: .glyph_count is 3, the blocks hold 2" << fontT;
    QTest::newRow("gint without data")
        << QByteArray(gint).replace("\t.data = (uint32_t *)font_glyphs,\n", "")
        << "font: a font_t needs .blocks and .data" << fontT;
    {
        // 100 glyphs of 255 x 4096 that share one glyph's bits: 104 Mi pixels from a small
        // text.
        QByteArray shared = "#define font_HEIGHT 4096\n"
                            "static const unsigned long font_ranges[1][2] = { { 0x20, 100 } };\n"
                            "static const unsigned char font_width[100] = { 255";
        // Fills the table up to 100 widths of 255, the first of which is already in the text
        // above.
        for (int i = 1; i < 100; ++i)
            shared += ", 255";
        shared += " };\nstatic const unsigned short font_offset[100] = { 0";
        for (int i = 1; i < 100; ++i)
            shared += ", 0";
        shared += " };\nstatic const unsigned char font_bits[] = { 0";
        // A glyph needs 32 bytes per row and 4,096 rows, and the table holds exactly these 131,072
        // bytes. As the offsets are all 0, no glyph runs past the bits, and only the limit on the
        // total can refuse the text. At 1,044,480 pixels each, 64 glyphs stay under 67,108,864 and
        // the 65th passes it.
        for (int i = 1; i < 32 * 4096; ++i)
            shared += ",0";
        shared += " };\n";
        QTest::newRow("glyphs that share their bits past 64 Mi pixels")
            << shared << "font: the glyphs hold more than 64 Mi pixels" << 2;
    }
    QTest::newRow("gfx glyph past its bitmap")
        << QByteArray(gfx).replace("{ 0xc0, 0x57, 0xda,", "{ 0xc0,")
        << "font: glyph U+006A 'j' lies outside its bitmap or its cell"
        << lineOf(gfx, "const GFXfont");
}

// Texts that are no font, or whose tables do not fit together, are refused with the line of
// the declaration at fault.
void FontsTest::textErrors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QFETCH(int, line);
    ReadFont read;
    std::string error;
    // Starts at -1 so that a reader that never sets the line is told apart from one that reports 0
    // for "no declaration".
    int at = -1;
    QVERIFY(!read_font_text(text.constData(), std::size_t(text.size()), std::string(), &read,
                            &error, &at));
    QCOMPARE(QString::fromStdString(error), message);
    QCOMPARE(at, line);
}

// Given widths keep each cell's left columns untrimmed, and make the font proportional.
void FontsTest::sheetWidths()
{
    QStringList rows = proportionalSheetRows;
    for (QString& row : rows)
        row += QStringLiteral("..");
    const Picture sheet = pictureOf(pictureFromRows(rows));
    FontOptions options;
    // The widths stand in charset order, one per glyph. The options do not ask for a proportional
    // font, so that property has to follow from the widths.
    options.widths = {5, 2, 0, 3};
    Font font;
    std::string error;
    const SheetLayout layout{5, 3, SheetBorders::none, 0};
    QVERIFY2(font_from_sheet(PictureCells(sheet), charset("'v','i',' ','l'"), layout, options,
                             &font, &error),
             error.c_str());
    QVERIFY(font.proportional);
    QCOMPARE(glyphRows(font, font.glyphs[0]), QStringList({"#...#", ".#.#.", "..#.."}));
    // The ink of 'i' is in column 1 of its cell. The blank column 0 stays, where trimming would
    // have reduced the glyph to a single column.
    QCOMPARE(glyphRows(font, font.glyphs[1]), QStringList({".#", ".#", ".#"}));
    // A width of 0 is accepted and gives a glyph without columns; it does not mean that the width
    // should be worked out.
    QCOMPARE(font.glyphs[2].width, 0);
    QCOMPARE(glyphRows(font, font.glyphs[3]), QStringList({"#..", "#..", "##."}));
    options.widths = {5, 2, 0};
    QVERIFY(!font_from_sheet(PictureCells(sheet), charset("'v','i',' ','l'"), layout, options,
                             &font, &error));
    QCOMPARE(QString::fromStdString(error),
             QStringLiteral("3 widths for the 4 glyphs of the charset"));
    // The width equal to the cell's 5 is fine and 6 is refused, so the limit lies at the cell
    // width itself. The message names the glyph, since the numbers alone would not tell which
    // entry is meant.
    options.widths = {5, 6, 0, 1};
    QVERIFY(!font_from_sheet(PictureCells(sheet), charset("'v','i',' ','l'"), layout, options,
                             &font, &error));
    QCOMPARE(QString::fromStdString(error),
             QStringLiteral("the width of U+0069 'i', 6, is past the cell's 5"));
}

namespace {

// Glyph rows placed by hand on lines of text: each (glyph, column, line) ored into a plane
// of width x height, as '#' and '.' rows.
QString placedLines(const Font& font, const QList<std::tuple<int, int, int>>& glyphs, int width,
                    int height)
{
    // Nothing is clipped here: the caller has to choose a width and height that contain the glyphs
    // placed. The line number counts in steps of font.lineHeight, and blank pixels are skipped, so
    // a glyph never erases another.
    QVector<QString> rows(height, QString(width, QLatin1Char('.')));
    for (const auto& [g, x, line] : glyphs) {
        const QStringList cell = glyphRows(font, font.glyphs[std::size_t(g)]);
        for (int y = 0; y < cell.size(); ++y)
            for (int i = 0; i < cell[y].size(); ++i)
                if (cell[y][i] == QLatin1Char('#'))
                    rows[line * font.lineHeight + y][x + i] = QLatin1Char('#');
    }
    QString out;
    for (const QString& row : rows)
        out += row + QLatin1Char('\n');
    return out;
}

QString planeRows(const BitPlane& plane)
{
    QString out;
    // Reads the plane pixel by pixel through bit(), so the comparison does not depend on how it
    // packs its bits. The size is part of the result: a plane that is one column too wide gives
    // different strings.
    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x)
            out += QLatin1Char(plane.bit(x, y) ? '#' : '.');
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace

void FontsTest::drawnLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("missing");
    // The BDF font with a blank of 2 columns: '-' 0, 'A' 1, 'g' 2, 'j' 3, ' ' 4; advances
    // 3, 4, 4, 3 and 2 (and the spacing, 1), a line 7 rows.
    QTest::newRow("one line") << "Ag-" << 20
                              << placedLines(spacedFont(), {{1, 0, 0}, {2, 5, 0}, {0, 10, 0}}, 13,
                                             7)
                              << "";
    // The drawing is 8 columns wide, not 20: 'g' takes 4, the spacing 1 and 'j' 3. The given width
    // only limits a line, and the plane is as wide as the widest line, without the spacing after
    // its last glyph.
    QTest::newRow("a line feed") << "A\ngj" << 20
                                 << placedLines(spacedFont(), {{1, 0, 0}, {2, 0, 1}, {3, 5, 1}}, 8,
                                                14)
                                 << "";
    // "AA gg": the second word (9 columns) passes 14 columns after "AA " (12): next line.
    QTest::newRow("a word to the next line")
        << "AA gg" << 14
        << placedLines(spacedFont(), {{1, 0, 0}, {1, 5, 0}, {2, 0, 1}, {2, 5, 1}}, 9, 14) << "";
    // A word wider than the line breaks between its glyphs.
    QTest::newRow("a long word") << "AAAA" << 12
                                 << placedLines(spacedFont(),
                                                {{1, 0, 0}, {1, 5, 0}, {1, 0, 1}, {1, 5, 1}}, 9, 14)
                                 << "";
    // The second 'A' stands at column 5, right after the first, so missing characters take no
    // room. Although 'x' occurs twice it is listed once, and the list follows the order of first
    // appearance.
    QTest::newRow("missing characters, once each")
        << QString::fromUtf8("AxéxA") << 20
        << placedLines(spacedFont(), {{1, 0, 0}, {1, 5, 0}}, 9, 7)
        << QString::fromUtf8("U+0078 'x', U+00E9 'é'");
}

// The text drawn as the drawing code draws it, wrapped: the glyphs where they were placed by
// hand.
void FontsTest::drawnLines()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QFETCH(QString, missing);
    // The drawing code adds the characters without a glyph here instead of failing, so the picture
    // and the list are checked side by side.
    std::vector<char32_t> lacking;
    const BitPlane plane = draw_font_text(spacedFont(), text.toStdString(), width, &lacking);
    QCOMPARE(planeRows(plane), expected);
    QStringList named;
    // Names the code points in the same form as the error messages, for example U+0078 'x', and an
    // empty list gives the empty string that most rows expect.
    for (const char32_t code : lacking)
        named << QString::fromStdString(describe_code_point(code));
    QCOMPARE(named.join(QStringLiteral(", ")), missing);
}

// The main function needs no display: QImage works with a core application alone. The class is
// declared in a .cpp file, so the moc output has to be included after it for the slots to be
// found.
QTEST_GUILESS_MAIN(FontsTest)
#include "tst_fonts.moc"
