/*
 * Writes pictures as C array text and reads such text back, comparing pixels, bytes or error
 * messages at the end. The usual path runs from a picture through one_bit_plane and pack_plane to
 * a declaration, then through parsed and decode_pictures to images again. Size and layout come
 * from the settings or from the text's own constants and element type, while masks and gray planes
 * are found by the names of the arrays. The helpers log a problem and return what they have, so it
 * is the comparison after them that fails. Two slots also run other programs, ImageMagick's
 * convert and gcc.
 */
#include "TestPictures.h"
#include "bytes.h"
#include "qtdeclarations.h"
#include "encoding.h"
#include "generating.h"
#include "layouts.h"
#include "pixels.h"
#include "qttext.h"
#include "qtpictures.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

// The tables store their cells as QVariant, so an enum used as a column has to be declared to Qt's
// type system first.
Q_DECLARE_METATYPE(Layout)
Q_DECLARE_METATYPE(Dither)
Q_DECLARE_METATYPE(MaskPolarity)

namespace {

// The loops over layouts take their rows from this list, so a layout missing here is left out of
// the round trips, the mask and gray tests and the compile test.
const Layout allLayouts[] = {Layout::Ml, Layout::Variant, Layout::Ml16, Layout::Xbm, Layout::Pages};

ArrayFormat formatFor(Layout layout, bool hex)
{
    ArrayFormat format;
    // The element type follows from the layout, not from the caller: a layout made of words has to
    // be written as unsigned short, or reading it back would take it for bytes.
    format.words = layout_words(layout);
    format.hex = hex;
    return format;
}

// Points into the array's own buffer, so the QByteArray has to outlive the pointer and stay
// unchanged meanwhile. Callers therefore pass named arrays, not temporaries.
const unsigned char* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// The text of a plane in the layout under the name.
QByteArray declarationOf(const BitPlane& plane, Layout layout, const QString& name, bool hex)
{
    // Packs the plane into the bytes of the layout, then writes those bytes as text in the number
    // form that suits the layout.
    const std::vector<unsigned char> bytes = pack_plane(plane, layout);
    return array_declaration_bytes(bytes.data(), int(bytes.size()), name, formatFor(layout, hex));
}

// Parses the text, failing the test with the parser's message when it cannot.
ParsedText parsed(const QByteArray& text)
{
    ParsedText result;
    ParseError error;
    // The warning only puts the place and the message in the log. The result is returned either
    // way, and it is the caller's next check that stops the test.
    if (!parse_declarations(text, &result, &error))
        qWarning("line %d, column %d: %s", error.line, error.column, qPrintable(error.message));
    return result;
}

QVector<QImage> decoded(const QByteArray& text, int width, int height, Layout layout)
{
    DecodeSettings settings;
    settings.width = width;
    settings.height = height;
    settings.layout = layout;
    // Marks the layout as chosen by the caller. Without it the decoder may go by the array's
    // element type, as sizeConstantsGiveSize relies on.
    settings.layoutGiven = true;
    QString problem;
    const QVector<QImage> pictures = decode_pictures(parsed(text), settings, &problem);
    // The problem is logged here because the caller gets the pictures alone. Callers check their
    // number, or take the first with value(0), which gives a null image for an empty list instead
    // of reading past it.
    if (!problem.isEmpty())
        qWarning("%s", qPrintable(problem));
    return pictures;
}

// Runs a program to its end; true when it exits with 0. Its output goes to *output.
bool run(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    // Joins the error output to the normal one, so that a compiler's messages reach *output and
    // can be shown when the check fails.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // False when the program cannot be started, runs longer than two minutes or crashes; *output
    // is not touched then. An exit code other than 0 also gives false, but with the output filled
    // in.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return false;
    *output = process.readAll();
    return process.exitCode() == 0;
}

// The pixels of a picture as '#' (dark), '.' (light) and '-' (transparent).
QStringList pixelsOf(const QImage& image)
{
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Alpha is tested first, so the colour behind a transparent pixel has no influence.
            // Both limits are at 128: a gray of 127 is '#', one of 128 is '.'.
            row += QLatin1Char(qAlpha(p) < 128 ? '-' : qGray(p) < 128 ? '#' : '.');
        }
        rows << row;
    }
    return rows;
}

} // namespace

// Qt Test finds the tests through the private slots. A slot with a partner ending in _data runs
// once for each row the partner adds, the others run once.
class TestDeclarations : public QObject
{
    Q_OBJECT

  private slots:
    void writesNewFormats_data();
    void writesNewFormats();
    void defaultFormatIsWindowText_data();
    void defaultFormatIsWindowText();
    void hexAndWordsWrapAsDecimalDoes_data();
    void hexAndWordsWrapAsDecimalDoes();
    void roundTripGivesRulesPicture_data();
    void roundTripGivesRulesPicture();
    void framesComeBackOneEach();
    void maskComposesBackIntoTransparency_data();
    void maskComposesBackIntoTransparency();
    void grayComposesBackIntoFourShades();
    void sizeConstantsGiveSize_data();
    void sizeConstantsGiveSize();
    void readsWindowDeclarations();
    void readsPlainBraceList();
    void readsOtherToolsDeclarations_data();
    void readsOtherToolsDeclarations();
    void badTextTellsLineAndColumn_data();
    void badTextTellsLineAndColumn();
    void longListReadsAnyTokenAnywhere_data();
    void longListReadsAnyTokenAnywhere();
    void decodeTellsWhatDoesNotFit();
    void sizeConstantsOutOfRangeAreRefused_data();
    void sizeConstantsOutOfRangeAreRefused();
    void manyArraysGroupByName_data();
    void manyArraysGroupByName();
    void loneMaskOrPlaneReadsAsPicture_data();
    void loneMaskOrPlaneReadsAsPicture();
    void everyCutOrChangedTextParsesOrTellsWhere();
    void xbmFileReadsBackInImageMagickAndQt();
    void everyLayoutCompilesAsC();
};

void TestDeclarations::writesNewFormats_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("words");
    QTest::addColumn<QString>("expected");
    // As words the bytes are paired with the high byte first: 255 * 256 + 128 = 65408 and 0 * 256
    // + 5 = 5. In hex the zeros in front are kept, hence 0x00 and 0x0005.
    const QByteArray four = bytesFrom({255, 128, 0, 5});
    QTest::newRow("hex bytes") << four << true << false
                               << QStringLiteral("{ 0xff, 0x80, 0x00, 0x05 }");
    QTest::newRow("words") << four << false << true << QStringLiteral("{ 65408, 5 }");
    QTest::newRow("hex words") << four << true << true << QStringLiteral("{ 0xff80, 0x0005 }");
    QTest::newRow("one hex byte") << bytesFrom({60}) << true << false << QStringLiteral("{ 0x3c }");
    QTest::newRow("word 0") << bytesFrom({0, 0}) << false << true << QStringLiteral("{ 0 }");
    // Three bytes do not divide into words. The empty expected text means that both the list and
    // the declaration have to come out empty.
    QTest::newRow("odd byte count as words") << bytesFrom({1, 2, 3}) << false << true << QString();
}

void TestDeclarations::writesNewFormats()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hex);
    QFETCH(bool, words);
    QFETCH(QString, expected);
    ArrayFormat format;
    format.hex = hex;
    format.words = words;
    QCOMPARE(initializer(bytesOf(bytes), bytes.size(), format), expected);
    const QString declaration = array_declaration(bytesOf(bytes), bytes.size(), "s", format);
    // The number in brackets counts elements, not bytes, so four bytes as words are declared with
    // [2].
    if (expected.isEmpty())
        QVERIFY(declaration.isEmpty());
    else
        QCOMPARE(declaration, QStringLiteral("static const unsigned %1 s[%2] = %3;\n")
                                  .arg(words ? "short" : "char")
                                  .arg(words ? bytes.size() / 2 : bytes.size())
                                  .arg(expected));

    const QByteArray second = bytesFrom({1, 2, 3, 4});
    const unsigned char* rows[] = {bytesOf(bytes), bytesOf(second)};
    // The second row has four bytes and rows_declaration takes one length for its rows, so only
    // table rows of four bytes can take part.
    if (bytes.size() == 4)
        QCOMPARE(rows_declaration(rows, 2, 4, "walk", format),
                 QStringLiteral("static const unsigned %1 walk[2][%2] = {\n\t%3,\n\t%4,\n};\n")
                     .arg(words ? "short" : "char")
                     .arg(words ? 2 : 4)
                     .arg(expected)
                     .arg(initializer(bytesOf(second), 4, format)));
}

void TestDeclarations::defaultFormatIsWindowText_data()
{
    // The two options are kept as ints because the functions compared against take them in that
    // form; ArrayFormat takes them as bool.
    QTest::addColumn<int>("spaces");
    QTest::addColumn<int>("wrap");
    QTest::newRow("spaces") << 1 << 0;
    QTest::newRow("plain") << 0 << 0;
    QTest::newRow("wrap") << 0 << 1;
    QTest::newRow("spaces, wrap") << 1 << 1;
}

void TestDeclarations::defaultFormatIsWindowText()
{
    QFETCH(int, spaces);
    QFETCH(int, wrap);
    OwnedRecord<Image> ml, variant;
    QCOMPARE(encode_image(randomPicture(37, 29, 5), &ml, &variant), 0);
    ArrayFormat format;
    format.spaces = spaces != 0;
    format.wrap = wrap != 0;
    // The same bytes go through two sets of functions, and the texts have to agree in each
    // character, for the whole declaration and for the list alone.
    QCOMPARE(array_declaration_bytes(ml.data, ml.size, "image", format),
             image_declaration_bytes(ml, spaces, wrap));
    QCOMPARE(initializer(ml.data, ml.size, format), generate(ml.data, ml.size, spaces, wrap));

    OwnedRecord<Set> set, setVariant;
    // A sheet of 40 x 16 cut into 8 x 8 gives more than one element, so the text with one brace
    // list per element is compared too. An ArrayFormat left as constructed has to match it.
    QCOMPARE(encode_set(randomPicture(40, 16, 6), 8, 8, NoBorders, &set, &setVariant), 0);
    QCOMPARE(rows_declaration_bytes(set.elements, set.count, set.size, "set", ArrayFormat()),
             set_declaration_bytes(set));
}

void TestDeclarations::hexAndWordsWrapAsDecimalDoes_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("words");
    QTest::addColumn<bool>("spaces");
    for (bool hex : {false, true})
        for (bool words : {false, true})
            for (bool spaces : {false, true})
                QTest::addRow("hex %d, words %d, spaces %d", hex, words, spaces)
                    << hex << words << spaces;
}

void TestDeclarations::hexAndWordsWrapAsDecimalDoes()
{
    QFETCH(bool, hex);
    QFETCH(bool, words);
    QFETCH(bool, spaces);
    ArrayFormat format;
    format.hex = hex;
    format.words = words;
    format.spaces = spaces;
    format.wrap = true;
    // 0xff gives the longest value in each form: 255, 0xff, 65535 or 0xffff. The 400 bytes make
    // enough text for several lines, so there are full lines between the first and the last.
    const QByteArray bytes(400, char(0xff));
    const QStringList lines = initializer(bytesOf(bytes), bytes.size(), format).split('\n');
    QVERIFY(lines.size() > 2);
    // Characters in the longest value. For words the 6 is that of 0xffff; 65535 has only 5, so the
    // limit is one wider than needed there.
    const int widest = words ? 6 : hex ? 4 : 3;
    // Leaves out the last line, which holds whatever remains and may be short. For decimal bytes
    // the longest line allowed is 74 + a blank + 3 digits + a comma = 79.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        // Broken once it holds 75 or more: at most one blank and one value with its comma
        // past 74.
        QVERIFY2(lines[i].size() >= 75 && lines[i].size() <= 76 + widest, qPrintable(lines[i]));
        // A break comes after a comma, never inside a number or in front of the comma.
        QVERIFY(lines[i].endsWith(QLatin1Char(',')));
    }
    QVERIFY(lines.last().endsWith(QStringLiteral(" }")));
}

void TestDeclarations::roundTripGivesRulesPicture_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<int>("width");
    QTest::addColumn<Dither>("dither");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<bool>("hex");
    const struct
    {
        const char* name;
        Dither dither;
        int threshold;
        bool invert;
    } rules[] = {{"default", Dither::None, 383, false},
                 {"threshold 600", Dither::None, 600, false},
                 {"invert", Dither::None, 383, true},
                 {"floyd-steinberg", Dither::FloydSteinberg, 383, false},
                 {"atkinson", Dither::Atkinson, 383, false},
                 {"bayer4", Dither::Bayer4, 250, true},
                 {"bayer8", Dither::Bayer8, 383, false}};
    // The widths lie on both sides of a byte and of a word, where the padding at the end of a row
    // changes: 8 fills a byte, 9 starts another, 17 passes a word. Five layouts, eight widths,
    // seven rules and two number forms make 560 rows.
    for (Layout layout : allLayouts)
        for (int width : {1, 7, 8, 9, 15, 16, 17, 127})
            for (const auto& rule : rules)
                for (bool hex : {false, true})
                    QTest::addRow("%s, width %d, %s%s", qPrintable(layout_name(layout)), width,
                                  rule.name, hex ? ", hex" : "")
                        << layout << width << rule.dither << rule.threshold << rule.invert << hex;
}

void TestDeclarations::roundTripGivesRulesPicture()
{
    QFETCH(Layout, layout);
    QFETCH(int, width);
    QFETCH(Dither, dither);
    QFETCH(int, threshold);
    QFETCH(bool, invert);
    QFETCH(bool, hex);
    // Not a multiple of 8, so the layout that packs eight rows into a byte ends with a page that
    // is partly filled: rows 8 to 10 of the picture use three bits of each byte there.
    const int height = 11;
    OneBitRules rules;
    rules.dither = dither;
    rules.threshold = threshold;
    rules.invert = invert;
    // The seed depends on the width, so each width has its own picture, and the same one in every
    // run.
    const BitPlane plane = one_bit_plane(randomPicture(width, height, quint32(width + 13)), rules);
    const QByteArray text = declarationOf(plane, layout, "sprite", hex);
    const QVector<QImage> pictures = decoded(text, width, height, layout);
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pictures[0].size(), QSize(width, height));
    // The rules were applied once, before packing. The decoded picture is already pure black and
    // white, so turning it into a plane again with the default rules gives its bits back
    // unchanged, even for rows that dither or invert.
    QCOMPARE(one_bit_plane(pictures[0]), plane);
}

void TestDeclarations::framesComeBackOneEach()
{
    const QStringList frames[] = {{"#..", ".#."}, {".#.", "..#"}, {"..#", "#.."}};
    std::vector<std::vector<unsigned char>> bytes;
    std::vector<const unsigned char*> rows;
    for (const QStringList& frame : frames)
        bytes.push_back(pack_plane(one_bit_plane(pictureFromRows(frame)), Layout::Pages));
    // The pointers are collected in a second loop, once the outer vector has stopped growing. They
    // point into its inner vectors, which have to stay alive until the text is written.
    for (const auto& b : bytes)
        rows.push_back(b.data());
    // In this layout a byte holds a column of up to eight pixels, so a 3 x 2 frame takes three
    // bytes, the second 3 in the call. The settings below name no size: it has to come from these
    // constants, whose names start with the array's name in upper case.
    const QByteArray text = "#define WALK_WIDTH 3\n#define WALK_HEIGHT 2\n#define WALK_FRAMES 3\n" +
                            rows_declaration_bytes(rows.data(), 3, 3, "walk", ArrayFormat());
    DecodeSettings settings;
    settings.layout = Layout::Pages;
    settings.layoutGiven = true;
    QString problem;
    const QVector<QImage> pictures = decode_pictures(parsed(text), settings, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(pictures.size(), 3);
    // The frames have to come back in the order of the rows, and the three differ so that a swap
    // would show.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(pixelsOf(pictures[i]), frames[i]);
}

void TestDeclarations::maskComposesBackIntoTransparency_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<MaskPolarity>("polarity");
    for (Layout layout : allLayouts)
        for (MaskPolarity polarity : {MaskPolarity::And, MaskPolarity::Opaque})
            QTest::addRow("%s, %s", qPrintable(layout_name(layout)),
                          polarity == MaskPolarity::And ? "and" : "opaque")
                << layout << polarity;
}

void TestDeclarations::maskComposesBackIntoTransparency()
{
    QFETCH(Layout, layout);
    QFETCH(MaskPolarity, polarity);
    // In the strings '#' is dark and '.' light. Both '-' and '+' have to come back as '-', because
    // one mask bit per pixel can say transparent or not, and nothing of the colour beneath it.
    const QStringList rows{"--##----+", "+-#.#---.", "##..-+---"};
    const QImage sprite = pictureFromRows(rows);
    OneBitRules rules;
    rules.transparentClear = true;
    // The ending _mask ties the second array to the first, so the decoder makes one picture out of
    // the two.
    const QByteArray text = declarationOf(one_bit_plane(sprite, rules), layout, "ship", true) +
                            declarationOf(mask_plane(sprite, polarity), layout, "ship_mask", true);
    DecodeSettings settings;
    settings.width = 9;
    settings.height = 3;
    settings.layout = layout;
    settings.layoutGiven = true;
    // The text does not say which bit value means transparent, so the reader has to be given the
    // polarity the mask was written with.
    settings.polarity = polarity;
    QString problem;
    const QVector<QImage> pictures = decode_pictures(parsed(text), settings, &problem);
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pixelsOf(pictures[0]), QStringList({"--##-----", "--#.#---.", "##..-----"}));
}

void TestDeclarations::grayComposesBackIntoFourShades()
{
    QImage image(23, 7, QImage::Format_RGB32);
    QRandomGenerator random(23);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    const GrayPlanes planes = gray_planes(image);
    for (Layout layout : allLayouts) {
        // The endings _light and _dark mark the two planes of one picture, which is why a single
        // picture is expected from two arrays.
        const QByteArray text = declarationOf(planes.light, layout, "sky_light", false) +
                                declarationOf(planes.dark, layout, "sky_dark", false);
        const QVector<QImage> pictures = decoded(text, 23, 7, layout);
        QCOMPARE(pictures.size(), 1);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const int s = qRed(p) + qGreen(p) + qBlue(p);
                // The sum of the channels runs from 0 to 765 and is cut into four parts, each
                // limit belonging to the darker one: 191 is shade 0, 192 shade 1, 383 still shade
                // 1, 384 shade 2, and 576 the first of shade 3.
                const int shade = s <= 191 ? 0 : s <= 383 ? 1 : s <= 575 ? 2 : 3;
                QCOMPARE(pictures[0].pixel(x, y), gray_colour(shade));
            }
    }
}

void TestDeclarations::sizeConstantsGiveSize_data()
{
    QTest::addColumn<QByteArray>("constants");
    QTest::newRow("upper case") << QByteArray("#define PLAYER_WIDTH 9\n#define PLAYER_HEIGHT 3\n");
    // The height is in hex, so the constants have to be read with the same number forms as the
    // values of an array.
    QTest::newRow("xbm style") << QByteArray("#define player_width 9\n#define player_height 0x3\n");
    // PLAYER_H is defined without a value, and the width is followed by a comment; neither may
    // stop the reading or be taken for a size.
    QTest::newRow("with guards") << QByteArray("#ifndef PLAYER_H\n#define PLAYER_H\n"
                                               "#define PLAYER_WIDTH 9 /* pixels */\n"
                                               "#define PLAYER_HEIGHT 3\n");
}

void TestDeclarations::sizeConstantsGiveSize()
{
    QFETCH(QByteArray, constants);
    const QStringList rows{"#########", "####.....", "#.......#"};
    const QByteArray text = constants + declarationOf(one_bit_plane(pictureFromRows(rows)),
                                                      Layout::Ml16, "player", false);
    // Words say ml16 without being told.
    QString problem;
    // The default settings name neither size nor layout. The size comes from the constants and the
    // layout from the element type unsigned short.
    const QVector<QImage> pictures = decode_pictures(parsed(text), DecodeSettings(), &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pixelsOf(pictures[0]), rows);
}

void TestDeclarations::readsWindowDeclarations()
{
    const QImage picture = pictureFromRows({"#########", "####.....", "#.......#"});
    OwnedRecord<Image> ml, variant;
    QCOMPARE(encode_image(picture, &ml, &variant), 0);
    // Written with spaces and line breaks here and without both for the variant below, so the
    // parser meets the tightest and the loosest text.
    QCOMPARE(pixelsOf(decoded(image_declaration_bytes(ml, 1, 1), 9, 3, Layout::Ml).value(0)),
             pixelsOf(picture));
    QCOMPARE(
        pixelsOf(decoded(image_declaration_bytes(variant, 0, 0), 9, 3, Layout::Variant).value(0)),
        pixelsOf(picture));

    OwnedRecord<Set> set, setVariant;
    // A sheet of 6 x 2 cut into two elements of 3 x 2. The left one holds the first three columns
    // of both rows, the right one the rest.
    QCOMPARE(encode_set(pictureFromRows({"#..##.", ".#.#.#"}), 3, 2, NoBorders, &set, &setVariant),
             0);
    const ParsedText text = parsed(set_declaration_bytes(set));
    QCOMPARE(int(text.arrays.size()), 1);
    QCOMPARE(text.arrays[0].name, QStringLiteral("set"));
    // One array with two rows, not two arrays: each row then becomes a picture of its own.
    QCOMPARE(text.arrays[0].rows, 2);
    const QVector<QImage> elements = decoded(set_declaration_bytes(set), 3, 2, Layout::Ml);
    QCOMPARE(elements.size(), 2);
    QCOMPARE(pixelsOf(elements[0]), QStringList({"#..", ".#."}));
    QCOMPARE(pixelsOf(elements[1]), QStringList({"##.", "#.#"}));
}

void TestDeclarations::readsPlainBraceList()
{
    // The 9 x 3 picture in the xbm layout, written by hand.
    const QVector<QImage> pictures =
        decoded("  { 0xff, 1, 15, 0,\n 0x01, 1, } ;\n", 9, 3, Layout::Xbm);
    QCOMPARE(pictures.size(), 1);
    // The lowest bit is the leftmost pixel in this layout. 0xff, 1 gives eight dark pixels and a
    // ninth from bit 0 of the second byte; 15, 0 gives the four at the left of the middle row.
    QCOMPARE(pixelsOf(pictures[0]), QStringList({"#########", "####.....", "#.......#"}));

    // For ml16, a list of words.
    ParsedText words;
    ParseError error;
    // A bare list has no type in front of it, so the last argument tells the parser to expect
    // words. 61440 is 0xf000, four dark pixels from the left, and 0x8080 sets pixels 0 and 8.
    QVERIFY(parse_declarations("{ 0xff80, 61440, 0x8080 }", &words, &error, true));
    DecodeSettings settings;
    settings.width = 9;
    settings.height = 3;
    QString problem;
    QCOMPARE(pixelsOf(decode_pictures(words, settings, &problem).value(0)),
             QStringList({"#########", "####.....", "#.......#"}));
    // Without that argument the same list is read as bytes, and its first value is already too
    // large.
    QVERIFY(!parse_declarations("{ 0xff80, 61440, 0x8080 }", &words, &error));
    QCOMPARE(error.message, QStringLiteral("value out of range (0 to 255)"));
}

void TestDeclarations::readsOtherToolsDeclarations_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("words");
    QTest::addColumn<QByteArray>("bytes");

    // The lengths are given because a QByteArray made from a bare string ends at the first zero
    // byte, which the four-byte row at the end of the table contains.
    const QByteArray three("\x3c\x42\x81", 3);
    // Nothing stands between the brackets, so there is no declared size to compare with the number
    // of values; the comment in front, with its quotes, has to be skipped.
    QTest::newRow("PROGMEM after the sizes")
        << QByteArray("// 'ball', 8x3px\nconst unsigned char epd_bitmap_ball [] PROGMEM = {\n"
                      "\t0x3c, 0x42, 0x81\n};\n")
        << "epd_bitmap_ball" << false << three;
    QTest::newRow("PROGMEM before the name")
        << QByteArray("static const uint8_t PROGMEM ball[3] = { 0x3C, 0x42, 0x81 };") << "ball"
        << false << three;
    QTest::newRow("PROGMEM first") << QByteArray("const PROGMEM uint8_t ball[] = {0x3c,0x42,0x81};")
                                   << "ball" << false << three;
    QTest::newRow("binary literals")
        << QByteArray("const uint8_t ball[] = {\n  0b00111100,\n  0b01000010,\n  0b10000001,\n};")
        << "ball" << false << three;
    QTest::newRow("unsigned suffixes")
        << QByteArray("static const unsigned char ball[3] = { 0x3cu, 66U, 0x81u };") << "ball"
        << false << three;
    QTest::newRow("const after the type")
        << QByteArray("unsigned char const ball[3] = { 60, 66, 129 };") << "ball" << false << three;
    // The binary number is 0x8100. Words are stored with the high byte first, so the two values
    // give 3c 42 81 00.
    QTest::newRow("uint16_t words with suffixes")
        << QByteArray("const uint16_t ball[] PROGMEM = { 0x3c42u, 0b1000000100000000 };") << "ball"
        << true << QByteArray("\x3c\x42\x81\x00", 4);
}

void TestDeclarations::readsOtherToolsDeclarations()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, name);
    QFETCH(bool, words);
    QFETCH(QByteArray, bytes);

    ParsedText result;
    ParseError error;
    QVERIFY2(parse_declarations(text, &result, &error), qPrintable(error.message));
    QCOMPARE(int(result.arrays.size()), 1);
    QCOMPARE(result.arrays[0].name, name);
    QCOMPARE(result.arrays[0].words, words);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(result.arrays[0].bytes.data()),
                        int(result.arrays[0].bytes.size())),
             bytes);
}

void TestDeclarations::badTextTellsLineAndColumn_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("message");
    // Lines and columns count from 1. The error points at the first character of the number that
    // is out of range: 256 starts at column 40.
    QTest::newRow("value too large") << QByteArray("static const unsigned char a[2] = { 1, 256 };")
                                     << 1 << 40 << QStringLiteral("value out of range (0 to 255)");
    QTest::newRow("word too large") << QByteArray("unsigned short a[] = {\n  65535,\n  65536 };")
                                    << 3 << 3 << QStringLiteral("value out of range (0 to 65535)");
    QTest::newRow("missing comma") << QByteArray("static const unsigned char a[2] = { 1 2 };") << 1
                                   << 39 << QStringLiteral("',' or '}' was expected");
    QTest::newRow("negative value") << QByteArray("unsigned char a[] = { -1 };") << 1 << 23
                                    << QStringLiteral("a number was expected");
    // Points at the bracket with the declared size, not at the list, because only there do the two
    // numbers disagree in a way the reader can see.
    QTest::newRow("size mismatch")
        << QByteArray("\n\nstatic const unsigned char a[3] = { 1, 2 };") << 3 << 29
        << QStringLiteral("the array is declared with [3] but holds 2 values");
    // Rows are counted from 0 in the message, so row 1 is the second. The tab in front of its
    // brace counts as one column, which puts the brace at column 2.
    QTest::newRow("rows of different lengths")
        << QByteArray("unsigned char a[2][2] = {\n\t{ 1, 2 },\n\t{ 3 },\n};") << 3 << 2
        << QStringLiteral("row 1 holds 1 values, the rows before it 2");
    QTest::newRow("not a pixel type")
        << QByteArray("int a[1] = { 1 };") << 1 << 1
        << QStringLiteral("'int' is not a type of pixel data (unsigned char, "
                          "unsigned short)");
    QTest::newRow("unclosed comment") << QByteArray("unsigned char a[] = { 1 }; /* x\n") << 1 << 28
                                      << QStringLiteral("comment is not closed");
    // The place is one past the last character, where the missing sign would have stood.
    QTest::newRow("cut off") << QByteArray("unsigned char a[] = { 1, 2") << 1 << 27
                             << QStringLiteral("',' or '}' was expected before the "
                                               "end of the text");
    // The semicolon is missed only when the next word arrives, so the place is that word, on the
    // line after the list.
    QTest::newRow("missing semicolon") << QByteArray("unsigned char a[] = { 1 }\nunsigned") << 2
                                       << 1 << QStringLiteral("';' was expected");
    QTest::newRow("octal") << QByteArray("unsigned char a[] = { 017 };") << 1 << 23
                           << QStringLiteral("octal numbers are not read; write it in decimal");
    QTest::newRow("not a suffix") << QByteArray("unsigned char a[] = { 17q };") << 1 << 25
                                  << QStringLiteral("unexpected character after a number");
    // One u is a valid suffix, so the error lies on the second, at column 26, not on the number at
    // 23.
    QTest::newRow("suffix twice") << QByteArray("unsigned char a[] = { 17uu };") << 1 << 26
                                  << QStringLiteral("unexpected character after a number");
    QTest::newRow("binary digit 2") << QByteArray("unsigned char a[] = { 0b102 };") << 1 << 27
                                    << QStringLiteral("unexpected character after a number");
    QTest::newRow("binary without digits") << QByteArray("unsigned char a[] = { 0b };") << 1 << 23
                                           << QStringLiteral("a number was expected");
    // A one and eight zeros is 256, one more than a byte holds. Range errors point at the start of
    // the number, errors in its spelling at the character that does not fit.
    QTest::newRow("binary too large") << QByteArray("unsigned char a[] = { 0b100000000 };") << 1
                                      << 23 << QStringLiteral("value out of range (0 to 255)");
    QTest::newRow("empty list") << QByteArray("unsigned char a[] = { };") << 1 << 23
                                << QStringLiteral("a number was expected");
    QTest::newRow("text after a brace list")
        << QByteArray("{ 1, 2 } x") << 1 << 10
        << QStringLiteral("the text goes on after the brace list");
    // The text ends with a line feed, so its end counts as the start of a third, empty line.
    QTest::newRow("no array") << QByteArray("// nothing\n#define A 1\n") << 3 << 1
                              << QStringLiteral("the text holds no array");
}

void TestDeclarations::badTextTellsLineAndColumn()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, message);
    ParsedText result;
    ParseError error;
    QVERIFY(!parse_declarations(text, &result, &error));
    // The message is compared before the place, so a different kind of error shows up as such and
    // not as a wrong column.
    QCOMPARE(error.message, message);
    QCOMPARE(error.line, line);
    QCOMPARE(error.column, column);
}

void TestDeclarations::longListReadsAnyTokenAnywhere_data()
{
    QTest::addColumn<QByteArray>("token"); // in place of one value and its comma
    QTest::addColumn<int>("value");        // what it reads as; -1 for an error
    QTest::addColumn<int>("offset");       // of the error from the token's start
    QTest::addColumn<QString>("message");

    QTest::newRow("one digit") << QByteArray("7, ") << 7 << 0 << QString();
    QTest::newRow("three digits, no blank") << QByteArray("255,") << 255 << 0 << QString();
    QTest::newRow("zero") << QByteArray("0, ") << 0 << 0 << QString();
    QTest::newRow("two blanks") << QByteArray("10,  ") << 10 << 0 << QString();
    QTest::newRow("line feed") << QByteArray("99,\n") << 99 << 0 << QString();
    QTest::newRow("blank before comma") << QByteArray("42 , ") << 42 << 0 << QString();
    QTest::newRow("hex") << QByteArray("0x1f, ") << 31 << 0 << QString();
    QTest::newRow("hex, unsigned") << QByteArray("0x3cu, ") << 60 << 0 << QString();
    QTest::newRow("decimal, U") << QByteArray("60U, ") << 60 << 0 << QString();
    // The suffix and the comma come with no blank after them, so the next number starts right
    // behind.
    QTest::newRow("decimal, UL") << QByteArray("60UL,") << 60 << 0 << QString();
    QTest::newRow("hex, llu") << QByteArray("0X3Cllu, ") << 60 << 0 << QString();
    QTest::newRow("binary") << QByteArray("0b00111100, ") << 60 << 0 << QString();
    QTest::newRow("binary, upper B") << QByteArray("0B1u, ") << 1 << 0 << QString();
    QTest::newRow("comment") << QByteArray("/* x */ 5, ") << 5 << 0 << QString();
    QTest::newRow("256") << QByteArray("256, ") << -1 << 0
                         << QStringLiteral("value out of range (0 to 255)");
    QTest::newRow("four digits") << QByteArray("1000, ") << -1 << 0
                                 << QStringLiteral("value out of range (0 to 255)");
    QTest::newRow("octal") << QByteArray("017, ") << -1 << 0
                           << QStringLiteral("octal numbers are not read; write it in decimal");
    // The first comma ends the value 1; the second stands where a number should, two characters
    // from the start of the token.
    QTest::newRow("two commas") << QByteArray("1,, ") << -1 << 2
                                << QStringLiteral("a number was expected");
    QTest::newRow("letter") << QByteArray("1a, ") << -1 << 1
                            << QStringLiteral("unexpected character after a number");
    // A byte above 127 is negative where char is signed, so it has to be refused as any other
    // character that starts no number.
    QTest::newRow("high byte") << QByteArray("\xb5, ") << -1 << 0
                               << QStringLiteral("a number was expected");
}

// A list long enough to be read many values at a time, with one token in place of each
// value in turn, from the first to past the middle: the values around it and the place of
// an error come out the same wherever it stands.
void TestDeclarations::longListReadsAnyTokenAnywhere()
{
    QFETCH(QByteArray, token);
    QFETCH(int, value);
    QFETCH(int, offset);
    QFETCH(QString, message);

    const int count = 90;
    // The token stops at position 69, so at least 20 ordinary values follow it, and it is never
    // the last item: it brings its own comma, while the last value is followed by the closing
    // brace.
    for (int at = 0; at < 70; ++at) {
        QByteArray text = "{ ";
        std::vector<unsigned char> expected;
        int tokenColumn = 0, tokenLine = 1;
        for (int i = 0; i < count; ++i) {
            if (i == at) {
                // Column of the next character, counted from 1. Without a line feed lastIndexOf
                // gives -1, so the text "{ " of length 2 puts the token at column 3.
                tokenColumn = int(text.size() - text.lastIndexOf('\n'));
                tokenLine = text.count('\n') + 1;
                text += token;
                // For a token that is an error this stores a byte of no meaning, which is not
                // looked at, since the list is compared only after a successful parse.
                expected.push_back(static_cast<unsigned char>(value));
                continue;
            }
            // Neighbouring values differ by 37 and the whole sequence shifts with at, so numbers
            // of one, two and three digits fall at changing places around the token. With at = 0
            // it starts 0, 37, 74, 111.
            const int v = (i * 37 + at) % 256;
            text += QByteArray::number(v) + (i + 1 < count ? ", " : " }");
            expected.push_back(static_cast<unsigned char>(v));
        }
        ParsedText result;
        ParseError error;
        const bool ok = parse_declarations(text, &result, &error);
        if (value >= 0) {
            QVERIFY2(ok, qPrintable(QStringLiteral("token at %1: %2").arg(at).arg(error.message)));
            // Compares the whole list, so a value lost or doubled next to the token is noticed as
            // well as a wrong reading of the token itself.
            QCOMPARE(result.arrays.front().bytes, expected);
        } else {
            QVERIFY2(!ok, qPrintable(QStringLiteral("token at %1 read").arg(at)));
            QCOMPARE(error.message, message);
            QCOMPARE(error.line, tokenLine);
            QCOMPARE(error.column, tokenColumn + offset);
        }
    }
}

void TestDeclarations::loneMaskOrPlaneReadsAsPicture_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("mask") << QByteArray("ship_mask");
    QTest::newRow("dark plane") << QByteArray("ship_dark");
    QTest::newRow("light plane") << QByteArray("ship_light");
}

void TestDeclarations::loneMaskOrPlaneReadsAsPicture()
{
    QFETCH(QByteArray, name);
    const ParsedText text = parsed("static const unsigned char " + name + "[2] = { 128, 64 };\n");
    const PictureArrays arrays = picture_arrays(text);
    // The result points into text.arrays, so text has to stay in place while it is used. With no
    // array called ship beside it, the ending has no special meaning: the array is the picture and
    // keeps its full name.
    QCOMPARE(arrays.picture, &text.arrays.front());
    QCOMPARE(arrays.name, QString::fromLatin1(name));
    QVERIFY(arrays.mask == nullptr && arrays.light == nullptr && arrays.dark == nullptr);
    DecodeSettings settings;
    settings.width = 2;
    settings.height = 2;
    QString problem;
    const QVector<QImage> pictures = decode_pictures(text, settings, &problem);
    QCOMPARE(pictures.size(), 1);
    // One byte per row with the highest bit at the left: 128 is the left pixel, 64 the one beside
    // it.
    QCOMPARE(rowsOf(one_bit_plane(pictures[0])), QStringList({"#.", ".#"}));
}

void TestDeclarations::decodeTellsWhatDoesNotFit()
{
    const QByteArray text = "static const unsigned char image[6] = { 1, 2, 3, 4, 5, 6 };\n";
    QString problem;
    DecodeSettings settings;
    // The text has no constants and the settings no size, and six bytes would fit several shapes,
    // so the decoder has to ask instead of choosing one.
    QVERIFY(decode_pictures(parsed(text), settings, &problem).isEmpty());
    QCOMPARE(problem, QStringLiteral("The picture's size is not known: give it as WxH."));
    settings.width = 9;
    settings.height = 4;
    QVERIFY(decode_pictures(parsed(text), settings, &problem).isEmpty());
    // Nine pixels need two bytes a row, so four rows take 8 and the array holds 6. With three
    // rows, as below, the numbers agree.
    QCOMPARE(problem, QStringLiteral("image holds 6 bytes a picture, but a 9 x 4 picture in the "
                                     "ml layout takes 8."));
    settings.height = 3;
    QCOMPARE(decode_pictures(parsed(text), settings, &problem).size(), 1);
}

void TestDeclarations::sizeConstantsOutOfRangeAreRefused_data()
{
    // Sizes whose product, taken in 64 bits, wraps to a small number: 16 x (2^60 + 8) to
    // 128, 16 x (2^62 + 1) to 16. The array holds 16 bytes, as the wrapped sizes would take.
    QTest::addColumn<QByteArray>("constants");
    QTest::newRow("width of 2^60 + 8")
        << QByteArray("#define pic_width 1152921504606846984\n#define pic_height 16\n");
    QTest::newRow("height of 2^62 + 1")
        << QByteArray("#define PIC_WIDTH 16\n#define PIC_HEIGHT 0x4000000000000001\n");
    // Twice this width does not fit in a signed 64-bit number, so the size has to be refused
    // before the product is relied on.
    QTest::newRow("largest 64-bit width")
        << QByteArray("#define pic_width 9223372036854775807\n#define pic_height 2\n");
    // 67108865 is 2^26 + 1. Nothing overflows here, so this row checks the limit itself.
    QTest::newRow("one pixel past the largest picture")
        << QByteArray("#define pic_width 67108865\n#define pic_height 1\n");
}

void TestDeclarations::sizeConstantsOutOfRangeAreRefused()
{
    QFETCH(QByteArray, constants);
    const QByteArray text = constants + "static const unsigned char pic[16] = { 1, 2, 3, 4, 5, 6, "
                                        "7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };\n";
    QString problem;
    QVERIFY(decode_pictures(parsed(text), DecodeSettings(), &problem).isEmpty());
    // The message has to be the one about a size that is too large. One about the number of bytes
    // would mean that the size had been used in a calculation first.
    QCOMPARE(problem, QStringLiteral("The picture's size is too large."));
}

void TestDeclarations::manyArraysGroupByName_data()
{
    // Texts of many arrays are grouped as a text of a few is: by name, the first of a name.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("picture"); // index of the picture's array
    QTest::addColumn<int>("mask");    // index of its mask, -1 for none
    // Enough arrays for the way of grouping to matter: comparing each name with each other one
    // would take more than a billion comparisons.
    const int count = 40000;
    QByteArray masks, pictures;
    for (int i = 0; i < count; ++i) {
        // The masks run from 1 to 255 and the pictures from 255 down to 1, so no byte is 0 and the
        // first pair is mask 1 with picture 255.
        masks += "const unsigned char x" + QByteArray::number(i) + "_mask[] = { " +
                 QByteArray::number(i % 255 + 1) + " };\n";
        pictures += "const unsigned char x" + QByteArray::number(i) + "[] = { " +
                    QByteArray::number(255 - i % 255) + " };\n";
    }
    // No array is called x0, so the first mask is itself the picture and there is no mask index to
    // expect.
    QTest::newRow("40,000 masks without their pictures") << masks << "x0_mask" << 0 << -1;
    // The pictures come after all the masks, so the one called x0 has the index 40000 while its
    // mask has 0.
    QTest::newRow("40,000 masks, then their pictures") << masks + pictures << "x0" << count << 0;
    QTest::newRow("40,000 pictures, then their masks") << pictures + masks << "x0" << 0 << count;
    // Both names occur twice, in opposite order. The first of each counts: the picture with the
    // value 2 at index 1 and the mask with the value 1 at index 0.
    QTest::newRow("a name given twice")
        << QByteArray("const unsigned char a_mask[] = { 1 };\nconst unsigned char a[] = { 2 };\n"
                      "const unsigned char a[] = { 3 };\nconst unsigned char a_mask[] = { 4 };\n")
        << "a" << 1 << 0;
}

void TestDeclarations::manyArraysGroupByName()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, name);
    QFETCH(int, picture);
    QFETCH(int, mask);
    // Held in a variable because the arrays found are pointers into it, used down to the last
    // loop.
    const ParsedText read = parsed(text);
    const PictureArrays arrays = picture_arrays(read);
    QCOMPARE(arrays.name, name);
    QCOMPARE(arrays.picture, &read.arrays[std::size_t(picture)]);
    QCOMPARE(arrays.mask, mask < 0 ? nullptr : &read.arrays[std::size_t(mask)]);
    QVERIFY(arrays.light == nullptr && arrays.dark == nullptr);

    // The picture decodes from the arrays found: its byte, and its mask's as the alpha.
    DecodeSettings settings;
    settings.width = 8;
    settings.height = 1;
    QString problem;
    const QVector<QImage> frames = decode_pictures(read, settings, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(frames.size(), 1);
    const int bits = arrays.picture->bytes.front();
    const int maskBits = mask < 0 ? 0 : arrays.mask->bytes.front();
    for (int x = 0; x < 8; ++x) {
        const bool dark = (bits >> (7 - x)) & 1;
        // A set mask bit makes the pixel transparent, whatever the picture's bit says. For picture
        // 255 and mask 1 the first seven pixels are black and the last is white with an alpha of
        // 0.
        const bool transparent = mask >= 0 && ((maskBits >> (7 - x)) & 1);
        const QRgb expected =
            transparent ? qRgba(255, 255, 255, 0) : (dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        QCOMPARE(frames[0].pixel(x, 0), expected);
    }
}

// Every prefix of a text, and the text with any one character replaced, either parses or
// is refused with a place inside it and a message.
void TestDeclarations::everyCutOrChangedTextParsesOrTellsWhere()
{
    const QByteArray text = "#define WALK_WIDTH 3 // pixels\n/* two frames */\n"
                            "static const unsigned short walk[2][2] = {\n\t{ 0xa000, 5 },\n"
                            "\t{ 65535, 0 },\n};\nunsigned char b[] = { 1, 2, 255, };\n";
    // Makes sure that the text parses as it stands; otherwise the variants below would be refused
    // for a reason of their own.
    QVERIFY(parsed(text).arrays.size() == 2);
    const auto check = [](const QByteArray& variant) {
        ParsedText result;
        ParseError error;
        // A text that parses has to yield at least one array. A text cut after the first
        // declaration does so, while one holding only constants has to be refused.
        if (parse_declarations(variant, &result, &error))
            return !result.arrays.empty();
        // The end of the text after a final line feed counts as a line, hence the one more. The
        // column is only checked to be 1 or more.
        const int lines = variant.count('\n') + 1;
        return error.line >= 1 && error.line <= lines && error.column >= 1 &&
               !error.message.isEmpty();
    };
    // Starts with the empty text and stops one character short of the whole.
    for (int n = 0; n < text.size(); ++n)
        QVERIFY2(check(text.left(n)), text.left(n).constData());
    // The replacements are signs that open, close or separate something, plus a digit, a letter, a
    // line feed and a zero byte, which must not be mistaken for the end of the text. Each starts
    // from a fresh copy, so one character at most differs.
    for (int i = 0; i < text.size(); ++i)
        for (char c : {'\0', '}', '{', ',', ';', 'x', '9', '/', '*', '#', '\n'}) {
            QByteArray changed = text;
            changed[i] = c;
            QVERIFY2(check(changed), changed.constData());
        }
}

void TestDeclarations::xbmFileReadsBackInImageMagickAndQt()
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    QVERIFY2(!convert.isEmpty(), "ImageMagick's convert is needed (scripts/install-deps.sh)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // None of these widths is a multiple of 8, so each row ends in unused bits that a reader must
    // not take for pixels.
    for (int width : {1, 7, 9, 17}) {
        const QImage picture = randomPicture(width, 5, quint32(width * 3));
        const BitPlane plane = one_bit_plane(picture);
        const std::vector<unsigned char> bytes = pack_plane(plane, Layout::Xbm);
        const QString xbm = dir.filePath(QStringLiteral("f%1.xbm").arg(width));
        const QString png = dir.filePath(QStringLiteral("f%1.png").arg(width));
        QFile file(xbm);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(xbm_file_bytes(bytes.data(), int(bytes.size()), width, 5, "f"));
        // Closing writes out what is still buffered; the readers below open the file by its name
        // and would otherwise find it short.
        file.close();

        QImage byQt(xbm);
        QVERIFY(!byQt.isNull());
        QCOMPARE(pixelsOf(byQt), rowsOf(plane));

        QByteArray output;
        // Converts to PNG so that the picture as ImageMagick understood it can be loaded and
        // compared pixel by pixel.
        QVERIFY2(run(convert, {xbm, png}, &output), output.constData());
        const QImage byImageMagick(png);
        QVERIFY(!byImageMagick.isNull());
        QCOMPARE(pixelsOf(byImageMagick), rowsOf(plane));

        // And Bitloom reads its own file back.
        QFile again(xbm);
        QVERIFY(again.open(QIODevice::ReadOnly));
        DecodeSettings settings;
        settings.layout = Layout::Xbm;
        settings.layoutGiven = true;
        QString problem;
        // The settings name the layout alone; the width and the height come from the constants in
        // the file.
        const QVector<QImage> back = decode_pictures(parsed(again.readAll()), settings, &problem);
        QCOMPARE(problem, QString());
        QCOMPARE(pixelsOf(back.value(0)), rowsOf(plane));
    }
}

void TestDeclarations::everyLayoutCompilesAsC()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QImage sprite = pictureFromRows({"--##----+", "+-#.#---.", "##..-+---"});
    OneBitRules rules;
    rules.transparentClear = true;
    const BitPlane picture = one_bit_plane(sprite, rules);
    const BitPlane mask = mask_plane(sprite);
    QByteArray header, uses;
    int n = 0;
    for (Layout layout : allLayouts)
        for (bool hex : {false, true}) {
            // Ten different names, s0 to s9, because the declarations go into one header and a
            // name used twice would not compile.
            const QString name = QStringLiteral("s%1").arg(n++);
            header += declarationOf(picture, layout, name, hex);
            header += declarationOf(mask, layout, name + "_mask", hex);
            // Frames: the same picture twice.
            const std::vector<unsigned char> bytes = pack_plane(picture, layout);
            const unsigned char* frames[] = {bytes.data(), bytes.data()};
            ArrayFormat format = formatFor(layout, hex);
            // Line breaks are switched on for the frames, so that wrapped lists go through the
            // compiler as well as those on one line.
            format.wrap = true;
            header +=
                rows_declaration_bytes(frames, 2, int(bytes.size()), name + "_frames", format);
            // Reads from each array, since an unused static variable can cause a warning, which
            // -Werror turns into a failure. Indexing the frames with [1][0] also requires them to
            // have two dimensions.
            uses += "    sum += " + name.toUtf8() + "[0] + " + name.toUtf8() + "_mask[0] + " +
                    name.toUtf8() + "_frames[1][0];\n";
        }
    const std::vector<unsigned char> xbm = pack_plane(picture, Layout::Xbm);
    header += xbm_file_bytes(xbm.data(), int(xbm.size()), picture.width, picture.height, "x");
    // Uses the constants for the size along with the bits, so that they have to be valid in an
    // expression and carry the name given above.
    uses += "    sum += x_bits[0] + x_width + x_height;\n";
    QFile h(dir.filePath("sprites.h")), c(dir.filePath("use.c"));
    QVERIFY(h.open(QIODevice::WriteOnly) && c.open(QIODevice::WriteOnly));
    h.write(header);
    c.write("#include \"sprites.h\"\n\nint use(void);\n\nint use(void)\n{\n    int sum = 0;\n" +
            uses + "    return sum;\n}\n");
    // Both files have to be written out before gcc, a process of its own, opens them.
    h.close();
    c.close();
    QByteArray output;
    // Compiles without linking, as there is no main. With -pedantic and -Werror anything outside
    // C99 that gcc reports fails the test, and its messages are shown.
    QVERIFY2(run(QStringLiteral("gcc"),
                 {"-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-c", c.fileName(), "-o",
                  dir.filePath("use.o")},
                 &output),
             output.constData());
}

// QProcess needs an application object, but a core one is enough: QImage works without a window
// system.
QTEST_GUILESS_MAIN(TestDeclarations)
#include "tst_declarations.moc"
