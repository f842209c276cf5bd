// Fonts where a user meets them, through the built bitloom-convert: a font's text decoded
// back to a sheet that the font command reads again to the same text (the command that does
// so as decode tells it), text previewed in a font as the drawing code places the glyphs,
// and fonts among a manifest's assets, whose header gcc compiles.
#include "FontStandins.h"
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The path is absolute and outside the test's own directory, so the tests that read this font look
// for it first and skip when it is not there.
const char dejavu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Ascent 5, descent 2: 'A' on the baseline, 'g' below it, '-' above it, a blank of 2.
const char small_bdf[] = R"(STARTFONT 2.1
FONT -test-small
SIZE 7 75 75
FONTBOUNDINGBOX 4 7 0 -2
STARTPROPERTIES 2
FONT_ASCENT 5
FONT_DESCENT 2
ENDPROPERTIES
CHARS 4
STARTCHAR space
ENCODING 32
DWIDTH 2 0
BBX 0 0 0 0
BITMAP
ENDCHAR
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
BBX 2 1 1 2
BITMAP
C0
ENDCHAR
ENDFONT
)";

// The cells of the BDF font's glyphs, 7 rows each, as placed by hand from the BDF.
const QStringList cellA{".#..", "#.#.", "###.", "#.#.", "#.#.", "....", "...."};
// In the BDF the box of 'g' is 5 rows high with its bottom 2 below the baseline. The baseline lies
// under row 4 of the line, so the box covers rows 2 to 6. The fourth column is the rest of the
// advance of 4 beside 3 columns of ink.
const QStringList cellG{"....", "....", "###.", "#.#.", "###.", "..#.", "##.."};

// The program runs with dir as its working directory, so relative names in the arguments mean
// files there, and its messages repeat those short names. That lets the tests compare messages
// word for word.
Run convert(const QString& dir, const QStringList& arguments)
{
    return runProgram(QStringLiteral(BITLOOM_CONVERT_PATH), dir, arguments);
}

// A file that cannot be opened gives a text no converter output equals, so a comparison against
// real output fails visibly. Two missing files would compare equal, which is why roundTrip checks
// the status of both runs before it compares their files.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The directory must exist already, since QFile does not create one. An older file of the same
// name is replaced whole.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure too: write gives the number of bytes taken, or -1 on an
    // error.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The words of a command line as a shell splits them: blanks apart, single quotes kept
// together, a backslash outside them taking the next character as it is.
QStringList shellWords(const QString& line)
{
    QStringList words;
    QString word;
    // quoted is true between two single quotes and escaped for the one character after a
    // backslash. any tells that a word has begun even if it has no character yet, so '' gives an
    // empty word while two blanks in a row give none.
    bool quoted = false, any = false, escaped = false;
    for (const QChar c : line) {
        // This test comes before the others so that an escaped quote or blank is text. The shell
        // form 'Bob'\''s score' runs through here once: the quotes close after Bob, the backslash
        // takes the next quote as it is, new quotes open, and the result is the single word Bob's
        // score.
        if (escaped) {
            word += c;
            escaped = false;
        } else if (c == QLatin1Char('\\') && !quoted) {
            // Inside single quotes this branch is not taken: a backslash there falls through to
            // the last branch and stays in the word.
            escaped = true;
            any = true;
        } else if (c == QLatin1Char('\'')) {
            // A quote only switches the state and does not end the word, so quoted and plain parts
            // that touch are joined.
            quoted = !quoted;
            any = true;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (any)
                words << word;
            // Both are reset even if no word was pushed, so that the next word starts empty.
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    // The last word has no blank after it to push it. A line that ends within quotes still gives
    // what was read up to there.
    if (any)
        words << word;
    return words;
}

// The picture's pixels as rows of '#' (dark) and '.'.
QString rowsOf(const QImage& image)
{
    // A picture that could not be loaded has height 0 and gives an empty text, so comparing it
    // with expected rows fails instead of passing unseen.
    QString out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            out += QLatin1Char(qGray(image.pixel(x, y)) < 128 ? '#' : '.');
        out += QLatin1Char('\n');
    }
    return out;
}

// Cells placed by hand: each (cell, column, line) ored into width x lines * 7 rows.
QString placed(const QList<std::tuple<QStringList, int, int>>& cells, int width, int lines)
{
    // Seven is the line height of the BDF font above, ascent 5 and descent 2. Another font needs
    // another number here and in the row index below.
    QVector<QString> rows(lines * 7, QString(width, QLatin1Char('.')));
    // Dots in a cell are passed over, so a cell laid over another adds ink and takes none away.
    // The caller gives a width that holds the ink: "Ag" needs 4 + 1 + 4 = 9 columns, and the ink
    // of a 'g' at column 5 ends at column 7.
    for (const auto& [cell, x, line] : cells)
        for (int y = 0; y < cell.size(); ++y)
            for (int i = 0; i < cell[y].size(); ++i)
                if (cell[y][i] == QLatin1Char('#'))
                    rows[line * 7 + y][x + i] = QLatin1Char('#');
    QString out;
    for (const QString& row : rows)
        out += row + QLatin1Char('\n');
    return out;
}

} // namespace

// The tests share one temporary directory that initTestCase fills, and Qt Test runs that slot
// before the others. They leave their files behind, so a new test needs file names of its own. The
// manifest tests work in subdirectories, because their outputs share the name assets.h.
class FontWaysTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void decodeRefusals_data();
    void decodeRefusals();
    void previewText_data();
    void previewText();
    void previewSources();
    void textBetweenTargets();
    void previewRefusals_data();
    void previewRefusals();
    void manifestFonts();
    void manifestTrueType();
    void manifestRefusals_data();
    void manifestRefusals();

  private:
    // The directory and its contents are removed when the test object is destroyed.
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
};

void FontWaysTest::initTestCase()
{
    QVERIFY(dir.isValid());
    // Without the built program each later test would fail with a less clear message. A failure in
    // initTestCase keeps the others from running.
    QVERIFY(QFile::exists(QStringLiteral(BITLOOM_CONVERT_PATH)));
    QVERIFY(writeFile(path("small.bdf"), small_bdf));
    // The sheets are copied beside small.bdf so that the commands can name them without a path.
    // QFile::copy does not overwrite, which is no obstacle in a new directory.
    for (const char* name : {"font_mono_3x4.png", "font_prop_5x3.png"})
        QVERIFY(
            QFile::copy(QFINDTESTDATA(QStringLiteral("../core/fontdata/") + QLatin1String(name)),
                        path(QLatin1String(name))));
}

void FontWaysTest::roundTrip_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QStringList digits{"font_mono_3x4.png", "--size", "3x4", "--borders", "none",
                             "--charset",         "numeric"};
    // A proportional sheet is listed apart because its glyphs differ in width while the sheet
    // decode writes has equal cells. The spacing has to survive the way there and back as well.
    const QStringList proportional{
        "font_prop_5x3.png", "--size",         "5x3",       "--borders", "none", "--charset",
        "numeric",           "--proportional", "--spacing", "2"};
    // The font's own line is 5 + 2 = 7 rows, so 9 makes the decoded text carry a height that
    // differs from the source font's.
    const QStringList bdf{"small.bdf", "--line-height", "9"};
    // The charset joins a named set and a range further up, which leaves a gap between the codes
    // that the decoded sheet's command has to express.
    const QStringList truetype{dejavu, "--pixel-size", "12", "--charset", "print,U+00E0-U+00FF"};
    const struct
    {
        const char* tag;
        QStringList arguments;
    } fonts[] = {{"digits", digits},
                 {"proportional sheet", proportional},
                 {"BDF", bdf},
                 {"DejaVu Sans at 12 pixels", truetype}};
    // Four fonts and three targets make 12 rows.
    for (const auto& font : fonts)
        for (const char* target : {"ml", "gint", "gfx"}) {
            // A fresh copy for each target keeps the options of one row out of the next.
            QStringList arguments = font.arguments;
            arguments << "--target" << QLatin1String(target) << "--name"
                      << "score";
            // Title and flags go with the gint target alone. The title holds a quote and a blank
            // on purpose: decode has to quote it in the command it prints, and shellWords has to
            // undo that.
            if (QByteArray(target) == "gint")
                arguments << "--title"
                          << "Bob's score"
                          << "--flags"
                          << "bold,mono";
            // The row's name also becomes the name of its files in roundTrip, so two rows must not
            // share one.
            QTest::addRow("%s, %s", font.tag, target) << arguments;
        }
}

// font, decode, then the command decode tells on the sheet: the same text again, and the
// sheet one cell a glyph, sixteen a row.
void FontWaysTest::roundTrip()
{
    QFETCH(QStringList, arguments);
    // The rows are built whether or not the font is there, so the check is made here, and the rows
    // of the other fonts still run.
    if (arguments.front() == QLatin1String(dejavu) && !QFile::exists(QLatin1String(dejavu)))
        QSKIP("fonts-dejavu-core is not installed");
    // Blanks would make the file names need quoting. "BDF, ml" becomes BDF,_ml, and the header,
    // the sheet and the second header are named from it.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    const QString text = tag + ".h", sheet = tag + ".png", again = tag + "-again.h";
    const Run made = convert(dir.path(), QStringList{"font"} << arguments << "-o" << text);
    QVERIFY2(made.status == 0, made.err.constData());
    const Run decoded = convert(dir.path(), {"decode", text, "-o", sheet});
    QVERIFY2(decoded.status == 0, decoded.err.constData());
    // On success decode writes its note to the error stream. Trimming takes off the line feed,
    // which would otherwise stick to the last word of the command.
    const QString told = QString::fromUtf8(decoded.err).trimmed();
    const QString marker = QStringLiteral("read back with: bitloom-convert ");
    QVERIFY2(told.contains(marker), decoded.err.constData());
    // Searching for the marker and cutting behind it leaves the command without the program's
    // name, so the first word is the subcommand.
    const QStringList back = shellWords(told.mid(told.indexOf(marker) + marker.size()));
    QCOMPARE(back.value(0), QStringLiteral("font"));
    QCOMPARE(back.value(1), sheet);
    // mid(0) is a copy, needed because back is const and is read again below for the size.
    const Run read = convert(dir.path(), back.mid(0) << "-o" << again);
    QVERIFY2(read.status == 0, read.err.constData());
    // The whole texts are compared, so name, title, flags, metrics and bits must all come through
    // the sheet unchanged.
    QCOMPARE(contents(path(again)), contents(path(text)));

    // The sheet: the charset's count of cells, sixteen to a row, at the size told.
    const QImage picture(path(sheet));
    QVERIFY(!picture.isNull());
    // If the command held no --size, the index -1 would pick the word "font" as the size. Its
    // number is 0, and the width comparison below would fail.
    const int size = int(back.indexOf(QStringLiteral("--size")));
    const QStringList cell = back.value(size + 1).split(QLatin1Char('x'));
    // The fourth word of decode's note is the number of glyphs. A change in that wording gives 0
    // here, which the next check catches.
    const int glyphs = told.section(QLatin1Char(' '), 3, 3).toInt();
    QVERIFY(glyphs > 0);
    // Fewer than sixteen glyphs make a sheet just as wide as they need: 4 glyphs give 4 cells, not
    // 16.
    QCOMPARE(picture.width(), std::min(glyphs, 16) * cell.value(0).toInt());
    // Adding 15 before the division rounds up: 16 glyphs give 31 / 16 = 1 row, 17 give 32 / 16 =
    // 2.
    QCOMPARE(picture.height(), (glyphs + 15) / 16 * cell.value(1).toInt());
}

void FontWaysTest::decodeRefusals_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("bits too short")
        << QByteArray("#define font_HEIGHT 2\n#define font_SPACING 1\n"
                      "static const unsigned long font_ranges[1][2] = { { 0x41, 2 } };\n"
                      "static const unsigned char font_width[2] = { 3, 3 };\n"
                      "static const unsigned short font_offset[2] = { 0, 2 };\n"
                      "static const unsigned char font_bits[3] = { 1, 2, 3 };\n")
        << "bad.h:3: font: glyph U+0042 'B' runs past the bits";
    // The range has a count of 0. The arrays still hold one element, since standard C has no array
    // of length 0. The message has no line number because it concerns the font as a whole.
    QTest::newRow("no glyph") << QByteArray("#define font_HEIGHT 2\n"
                                            "static const unsigned long font_ranges[1][2] = "
                                            "{ { 0x41, 0 } };\n"
                                            "static const unsigned char font_width[1] = { 0 };\n"
                                            "static const unsigned short font_offset[1] = { 0 };\n"
                                            "static const unsigned char font_bits[1] = { 0 };\n")
                              << "bad.h: the font font holds no glyph";
}

// A font's text that cannot be a sheet: told with the file and line, exit 1, nothing written.
void FontWaysTest::decodeRefusals()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QVERIFY(writeFile(path("bad.h"), text));
    // The rows share this name, so it is removed first. The check at the end then speaks of this
    // run alone.
    QFile::remove(path("bad.png"));
    const Run run = convert(dir.path(), {"decode", "bad.h", "-o", "bad.png"});
    QCOMPARE(run.status, 1);
    // The whole error output is compared, so a second line of any kind would fail the test.
    QCOMPARE(QString::fromUtf8(run.err), "bitloom-convert: " + message + '\n');
    QVERIFY(!QFile::exists(path("bad.png")));
}

void FontWaysTest::previewText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("warning");
    // Advances: 'A' and 'g' 4, '-' 3, the blank 2, and the spacing 1.
    QTest::newRow("one line") << "Ag" << placed({{cellA, 0, 0}, {cellG, 5, 0}}, 9, 1) << "";
    // The picture is as wide as its longest line: "gA" takes 9 columns although "A" above it takes
    // 4. The second line starts 7 rows down.
    QTest::newRow("a line feed") << "A\ngA"
                                 << placed({{cellA, 0, 0}, {cellG, 0, 1}, {cellA, 5, 1}}, 9, 2)
                                 << "";
    // 21 A take 104 columns and a blank 3 more: "AAAAA" (24) would pass 128.
    QList<std::tuple<QStringList, int, int>> wrapped;
    // Each 'A' starts 4 + 1 = 5 columns after the one before. The last one starts at 100 and ends
    // at 104.
    for (int i = 0; i < 21; ++i)
        wrapped.append({cellA, 5 * i, 0});
    for (int i = 0; i < 5; ++i)
        wrapped.append({cellA, 5 * i, 1});
    // The blank at which the line breaks adds nothing to the picture: the width is 104, not 107,
    // and the next word starts at column 0.
    QTest::newRow("wrapped at 128 pixels")
        << QString(21, QLatin1Char('A')) + " AAAAA" << placed(wrapped, 104, 2) << "";
    // The missing glyph leaves no gap. The second 'A' stands at column 5, just as in "AA", and the
    // run still succeeds with a warning.
    QTest::newRow("a character without a glyph")
        << QString::fromUtf8("AéA") << placed({{cellA, 0, 0}, {cellA, 5, 0}}, 9, 1)
        << QString::fromUtf8("bitloom-convert: small.bdf: no glyph for U+00E9 'é'; left out\n");
}

// The text in the BDF font, as a PNG: every glyph where the drawing code puts it.
void FontWaysTest::previewText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(QString, warning);
    const Run run =
        convert(dir.path(), {"preview", "--font", "small.bdf", "--text", text, "-o", "text.png"});
    QVERIFY2(run.status == 0, run.err.constData());
    // For most rows the expected warning is empty, which also makes sure that a plain text draws
    // no message.
    QCOMPARE(QString::fromUtf8(run.err), warning);
    QCOMPARE(rowsOf(QImage(path("text.png"))), expected);
}

// The same text from a font's C text of each target, from its sheet and from its BDF font:
// the same pixels, in the terminal's half blocks as well.
void FontWaysTest::previewSources()
{
    // The text uses all four glyphs of the font, the blank included, so a glyph lost or moved on
    // one of the ways changes the picture.
    const QString text = QStringLiteral("gA-A g");
    const Run fromBdf = convert(dir.path(), {"preview", "--font", "small.bdf", "--text", text});
    QVERIFY2(fromBdf.status == 0, fromBdf.err.constData());
    // The outputs below are only compared with this one. Finding ink here keeps two blank pictures
    // from passing as equal.
    QVERIFY(fromBdf.out.contains("\xe2\x96\x88")); // a full block: ink on both rows
    for (const char* target : {"ml", "gint", "gfx"}) {
        const QString header = QStringLiteral("small-%1.h").arg(QLatin1String(target));
        const Run made =
            convert(dir.path(), {"font", "small.bdf", "--target", target, "-o", header});
        QVERIFY2(made.status == 0, made.err.constData());
        // The preview is not told the target. It has to recognise the form of the text from the
        // header itself.
        const Run shown = convert(dir.path(), {"preview", "--font", header, "--text", text});
        QVERIFY2(shown.status == 0, shown.err.constData());
        QCOMPARE(shown.out, fromBdf.out);
    }
    // Through its sheet: decode's cells, read with the command decode tells.
    const Run decoded = convert(dir.path(), {"decode", "small-ml.h", "-o", "small-sheet.png"});
    // The header comes from the loop above, so this part has to stay after it.
    QVERIFY2(decoded.status == 0, decoded.err.constData());
    const QString told = QString::fromUtf8(decoded.err).trimmed();
    QStringList words = shellWords(told.mid(told.indexOf(QLatin1String("bitloom-convert font"))));
    // The first three words are the program, font and the sheet's file. What remains describes how
    // the sheet is cut, and preview takes the same options as font.
    words = words.mid(3); // the sheet's options
    const Run fromSheet = convert(
        dir.path(), QStringList{"preview", "--font", "small-sheet.png", "--text", text} << words);
    QVERIFY2(fromSheet.status == 0, fromSheet.err.constData());
    QCOMPARE(fromSheet.out, fromBdf.out);
}

// A font's C text is a font command's input too: one target's text made another's is the
// text made from the source font, and the charset picks among its glyphs.
void FontWaysTest::textBetweenTargets()
{
    for (const char* target : {"ml", "gint", "gfx"}) {
        // Without -o the text goes to the output stream, from where it is written to a header
        // below.
        const Run direct = convert(dir.path(), {"font", "small.bdf", "--target", target});
        QVERIFY2(direct.status == 0, direct.err.constData());
        const QString header = QStringLiteral("between-%1.h").arg(QLatin1String(target));
        QVERIFY(writeFile(path(header), direct.out));
        // gint keeps no baseline: from its text, the ml and gint texts alone are the same.
        for (const char* other : {"ml", "gint"}) {
            // The input is now called between-ml.h and not small.bdf, yet the texts must be equal,
            // so the input's file name must not show in them.
            const Run made = convert(dir.path(), {"font", header, "--target", other});
            QVERIFY2(made.status == 0, made.err.constData());
            const Run expected = convert(dir.path(), {"font", "small.bdf", "--target", other});
            QCOMPARE(made.out, expected.out);
        }
    }
    // The characters are given out of code order. Both commands get the same list, so they must
    // treat that order alike, whether the glyphs come from a header or from the BDF.
    const Run picked = convert(dir.path(), {"font", "between-ml.h", "--charset", "'g','A'"});
    const Run expected = convert(dir.path(), {"font", "small.bdf", "--charset", "'g','A'"});
    QVERIFY2(picked.status == 0, picked.err.constData());
    QCOMPARE(picked.out, expected.out);
    // A character named outright in the charset must exist. This differs from preview, which
    // leaves a missing one out with a warning.
    const Run missing = convert(dir.path(), {"font", "between-ml.h", "--charset", "'z'"});
    QCOMPARE(missing.status, 1);
    QCOMPARE(
        QString::fromUtf8(missing.err),
        QStringLiteral("bitloom-convert: between-ml.h: the font has no glyph for U+007A 'z'\n"));
}

void FontWaysTest::previewRefusals_data()
{
    // Status 64 is for a command line that contradicts itself, 1 for a font that cannot be read as
    // asked.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("a font without text")
        << QStringList{"--font", "small.bdf"} << 64 << "--font needs --text TEXT";
    QTest::newRow("text without a font")
        << QStringList{"--text", "A", "font_mono_3x4.png"} << 64 << "--text needs --font FONT";
    QTest::newRow("a font and a picture")
        << QStringList{"--font", "small.bdf", "--text", "A", "font_mono_3x4.png"} << 64
        << "--font draws a text: no PICTURE";
    QTest::newRow("a sheet's option without a font")
        << QStringList{"--size", "3x4", "font_mono_3x4.png"} << 64
        << "--size needs --font FONT or --tileset PICTURE";
    QTest::newRow("dithered text")
        << QStringList{"--font", "small.bdf", "--text", "A", "--dither", "bayer4"} << 64
        << "--font draws a text in black: no --dither";
    // The command line is well formed here, and the need for a size shows once the font turns out
    // to be a picture. Hence status 1.
    QTest::newRow("a sheet without its size")
        << QStringList{"--font", "font_mono_3x4.png", "--text", "1"} << 1
        << "font_mono_3x4.png: a glyph sheet is cut into cells: it needs --size WxH";
    QTest::newRow("a missing font") << QStringList{"--font", "none.bdf", "--text", "1"} << 1
                                    << "none.bdf: No such file or directory";
}

void FontWaysTest::previewRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    const Run run = convert(dir.path(), QStringList{"preview"} << arguments << "-o"
                                                               << "no.png");
    QCOMPARE(run.status, status);
    // Only the first line is compared, because a usage error may be followed by a line that points
    // to the help.
    QCOMPARE(QString::fromUtf8(run.err).section(QLatin1Char('\n'), 0, 0),
             "bitloom-convert: " + message);
    QVERIFY(!QFile::exists(path("no.png")));
}

// Fonts among the pictures of a manifest: each entry's text is the font command's for the
// same keys, the header compiles, and the depfile names the fonts.
void FontWaysTest::manifestFonts()
{
    const QString game = path("game");
    QVERIFY(QDir().mkpath(game));
    QVERIFY(QFile::copy(path("small.bdf"), game + "/small.bdf"));
    // The copy is called digits.png because an entry without a name key is named after its file.
    // The same sheet serves again as icon.png, an ordinary picture.
    QVERIFY(QFile::copy(path("font_mono_3x4.png"), game + "/digits.png"));
    QVERIFY(QFile::copy(path("font_mono_3x4.png"), game + "/icon.png"));
    QVERIFY(writeFile(game + "/assets.yaml", "assets:\n"
                                             "  - file: digits.png\n"
                                             "    kind: font\n"
                                             "    size: 3x4\n"
                                             "    borders: none\n"
                                             "    charset: numeric\n"
                                             "  - file: small.bdf\n"
                                             "    kind: font\n"
                                             "    target: gint\n"
                                             "    name: small_font\n"
                                             "  - file: icon.png\n"));
    const Run run =
        convert(game, {"manifest", "assets.yaml", "-o", "assets.h", "--depfile", "assets.d"});
    QVERIFY2(run.status == 0, run.err.constData());
    const QByteArray header = contents(game + "/assets.h");
    // The options repeat the entry's keys, and --name spells out what the manifest takes from the
    // file's name.
    const Run digits = convert(game, {"font", "digits.png", "--size", "3x4", "--borders", "none",
                                      "--charset", "numeric", "--name", "digits"});
    const Run small =
        convert(game, {"font", "small.bdf", "--target", "gint", "--name", "small_font"});
    // A failed run would leave an empty output, and a header contains the empty text, so both runs
    // must have succeeded before the search.
    QVERIFY(digits.status == 0 && small.status == 0);
    QVERIFY2(header.contains(digits.out), header.constData());
    QVERIFY2(header.contains(small.out), header.constData());
    // The sheet is ten cells of 3 pixels, so as a picture it is 30 wide.
    QVERIFY(header.contains("#define ICON_WIDTH 30"));
    // The font entry must not be converted as a picture as well, which would define its width as a
    // constant.
    QVERIFY(!header.contains("DIGITS_WIDTH"));
    const QByteArray depfile = contents(game + "/assets.d");
    QVERIFY2(depfile.contains("small.bdf") && depfile.contains("digits.png"), depfile.constData());

    // gcc takes the header as it is, beside gint's font_t.
    const QString gcc = QStandardPaths::findExecutable(QStringLiteral("gcc"));
    QVERIFY(!gcc.isEmpty());
    QVERIFY(QDir().mkpath(game + "/gint"));
    // The generated header includes gint's display.h. The option -I . below makes gcc find it in
    // this directory.
    QVERIFY(writeFile(game + "/gint/display.h", standin_gint));
    // The program ends with 0 if every comparison holds and 1 if one fails, so its status alone
    // gives the result.
    QVERIFY(writeFile(game + "/main.c",
                      "#include \"assets.h\"\nint main(void)\n{\n\treturn !(digits_width[0] == 3 "
                      "&& digits_ranges[0][0] == 0x30 && small_font.line_height == 7 && "
                      "small_font.glyph_count == 4 && ICON_WIDTH == 30 && icon[0] == 235);\n}\n"));
    // Warnings are errors, so the header has to be clean C99. Unused constants are let through
    // because main.c reads just some of the header's arrays.
    const Run compiled = runProgram(gcc, game,
                                    {"-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror",
                                     "-Wno-unused-const-variable", "-DSTANDIN_GINT_211", "-I", ".",
                                     "-o", "main", "main.c"});
    QVERIFY2(compiled.status == 0, compiled.err.constData());
    const Run ran = runProgram(game + "/main", game, {});
    QCOMPARE(ran.status, 0);
}

// A TrueType font among a manifest's assets: the program without FreeType hands the whole
// manifest on, and the text is the font command's.
void FontWaysTest::manifestTrueType()
{
    if (!QFile::exists(QLatin1String(dejavu)))
        QSKIP("fonts-dejavu-core is not installed");
    const QString game = path("truetype");
    QVERIFY(QDir().mkpath(game));
    // The copy is named sans.ttf so that the entry's name, taken from the file, is sans, as --name
    // says below.
    QVERIFY(QFile::copy(QLatin1String(dejavu), game + "/sans.ttf"));
    QVERIFY(writeFile(game + "/assets.yaml", "assets:\n"
                                             "  - file: sans.ttf\n"
                                             "    kind: font\n"
                                             "    pixel-size: 8\n"
                                             "    charset: numeric\n"
                                             "    target: gfx\n"));
    const Run run = convert(game, {"manifest", "assets.yaml", "-o", "assets.h"});
    QVERIFY2(run.status == 0, run.err.constData());
    const Run font = convert(game, {"font", "sans.ttf", "--pixel-size", "8", "--charset", "numeric",
                                    "--target", "gfx", "--name", "sans"});
    // This has to hold before the search, since an empty output would be found in any header.
    QVERIFY2(font.status == 0, font.err.constData());
    QVERIFY(contents(game + "/assets.h").contains(font.out));
}

void FontWaysTest::manifestRefusals_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QString>("message");
    QTest::newRow("an image's key") << QByteArray("  - file: small.bdf\n    kind: font\n"
                                                  "    tileset: x.png\n")
                                    << "assets.yaml:4:5: unknown key \"tileset\" for a font: "
                                       "expected file, kind, size";
    QTest::newRow("gint's key without gint")
        << QByteArray("  - file: small.bdf\n    kind: font\n    title: Big\n")
        << "assets.yaml:2:5: small.bdf: title needs target gint";
    QTest::newRow("a BDF font that is truncated")
        << QByteArray("  - file: cut.bdf\n    kind: font\n")
        << "assets.yaml:2:11: cut.bdf:21: truncated: glyph \"A\" has 1 of its 5 BITMAP rows";
    QTest::newRow("two fonts of one name")
        << QByteArray("  - file: small.bdf\n    kind: font\n    name: f\n"
                      "  - file: small.bdf\n    kind: font\n    name: f\n    size: 3x4\n")
        << "assets.yaml:5:11: small.bdf: \"f_HEIGHT\" is also defined for small.bdf "
           "(assets.yaml:2:11)";
}

// A font entry that cannot be converted fails the whole manifest, with its place, and
// nothing is written.
void FontWaysTest::manifestRefusals()
{
    QFETCH(QByteArray, entries);
    QFETCH(QString, message);
    const QString game = path("refused");
    QVERIFY(QDir().mkpath(game));
    // The directory is shared by the rows and QFile::copy fails if the target exists, so the copy
    // of the row before has to go.
    QFile::remove(game + "/small.bdf");
    QVERIFY(QFile::copy(path("small.bdf"), game + "/small.bdf"));
    const QByteArray bdf(small_bdf);
    // The text is cut just before the second bitmap row of 'A', so one of its five rows is left.
    QVERIFY(writeFile(game + "/cut.bdf", bdf.left(bdf.indexOf("A0\nE0\nA0"))));
    QVERIFY(writeFile(game + "/assets.yaml", "assets:\n" + entries));
    const Run run = convert(game, {"manifest", "assets.yaml", "-o", "assets.h"});
    QCOMPARE(run.status, 1);
    // The beginning is enough, and a failure prints the whole error.
    QVERIFY2(QString::fromUtf8(run.err).startsWith("bitloom-convert: " + message),
             run.err.constData());
    QVERIFY(!QFile::exists(game + "/assets.h"));
}

// The tests use no window, and QImage works without a GUI application, so they run without a
// display.
QTEST_GUILESS_MAIN(FontWaysTest)
#include "tst_fontways.moc"
