/*
 * Checks the encoder, text writer and parser for gint's bopti_image_t images. Pictures are
 * encoded, written as C text in both struct forms, parsed back and decoded to shades, and each
 * stage is compared with bytes worked out by hand or with shades known from how the picture was
 * made. Further tests hand the text to the host's gcc and to a SuperH compiler, which read it
 * without the parser, so a mistake shared by writer and parser would still show. The request tests
 * at the end go through option keys, picture loading and declaration together. The helpers first
 * defined are shared by the slots, which keep no state between them.
 */
#include "gint.h"
#include "gintrequest.h"
#include "loading.h"
#include "options.h"
#include "pixels.h"
#include "pngcolours.h"
#include "qimagecolours.h"
#include "qtpictures.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

// Qt's meta-type system has to know these types before they can be columns of a test table.
Q_DECLARE_METATYPE(GintProfile)
Q_DECLARE_METATYPE(GintShade)
Q_DECLARE_METATYPE(GintStruct)
Q_DECLARE_METATYPE(Dither)

namespace {

// The test's own folder: the worked examples' pictures and the stand-in headers are
// found from it.
QDir sourceDir()
{
    // A relative __FILE__ is resolved against the working directory, so in that case the test has
    // to be run from where the compiler was started.
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir();
}

// Only the path is built here; a file that cannot be read shows up later as a null QImage.
QString vector(const QString& file)
{
    return sourceDir().filePath(QStringLiteral("gint/") + file);
}

// The inline struct belongs to the gint210 header and the pointer struct to gint211. Text of one
// form does not fit the other header, so the folder must follow the generation the text was
// written for.
QString standIn(GintStruct generation)
{
    return sourceDir().filePath(generation == GintStruct::Inline ? "../support/gint210"
                                                                 : "../support/gint211");
}

// The picture's RGBA8 bytes, as a reader hands them to the encoder.
Rgba8Picture rgbaOf(const QImage& image)
{
    // This format is not premultiplied, so the colour under a half transparent pixel reaches the
    // encoder unscaled.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    Rgba8Picture picture;
    picture.width = rgba.width();
    picture.height = rgba.height();
    picture.pixels.resize(std::size_t(4) * picture.width * picture.height);
    // Rows are copied one at a time because QImage finds each through its own line address, while
    // the picture's pixels follow one another with no gap: pixel x, y starts at byte 4 * (y *
    // width + x).
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(picture.pixels.data() + std::size_t(4) * picture.width * y,
                    rgba.constScanLine(y), std::size_t(4) * picture.width);
    return picture;
}

// A 32-bit QImage's rows as stored (B, G, R, A on a little-endian machine), copied into
// the encoder's buffer: the colour channels in another order and a view without rows of
// its own.
class StoredRows final : public GintPictureView
{
  public:
    // The constructor converts the picture, so it may be given in any format QImage can convert,
    // and the view keeps its own image.
    explicit StoredRows(const QImage& image) : image_(image.convertToFormat(QImage::Format_ARGB32))
    {
    }
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    // The buffer must have room for 4 * width bytes. The returned pointer is that same buffer, so
    // a row's bytes last only until the caller fills the buffer with the next row.
    const std::uint8_t* row(int y, std::uint8_t* buffer) const override
    {
        std::memcpy(buffer, image_.constScanLine(y), std::size_t(4) * image_.width());
        return buffer;
    }

  private:
    const QImage image_;
};

// "aa800000 00000000" as bytes.
QByteArray hexBytes(const char* text)
{
    // The spaces in the examples only group the digits into 32-bit words, eight digits each.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The bytes are copied, so the result may outlive the vector.
QByteArray bytesOf(const std::vector<std::uint8_t>& data)
{
    return QByteArray(reinterpret_cast<const char*>(data.data()), int(data.size()));
}

// The word is laid out most significant byte first, as a big-endian machine stores it. For a gray
// image 9 wide and 3 high it is 82009003: the top bit says gray, the rest of the first byte is
// profile 2, then come twelve bits of width (009) and twelve of height (003).
QByteArray headerOf(const GintImage& image)
{
    const std::uint32_t word = gint_header(image.profile, image.width, image.height);
    const char bytes[4] = {char(word >> 24), char(word >> 16), char(word >> 8), char(word)};
    return QByteArray(bytes, 4);
}

// A refused picture gives a warning and the default image, not a stop, because QCOMPARE and
// QVERIFY can only end the function they stand in. The caller's own comparisons then fail. With no
// forced profile the encoder chooses one.
GintImage encoded(const Rgba8Picture& picture, std::optional<GintProfile> forced = std::nullopt)
{
    GintImage image;
    GintProblem problem;
    const bool done = gint_encode(Rgba8Cells(picture), forced, &image, &problem);
    if (!done)
        qWarning("not encoded: %s", problem.message().c_str());
    return image;
}

// A refused text is reported as line:column: message and the parse result is returned as it
// stands. Callers therefore compare the number of images before they index the list with [].
GintParsed parsedText(const std::string& text)
{
    GintParsed parsed;
    GintParseError error;
    if (!parse_gint_text(text.data(), text.size(), &parsed, &error))
        qWarning("%d:%d: %s", error.line, error.column, error.message.c_str());
    return parsed;
}

// A random picture of the shades the profile holds, with at least one of each that makes
// it need that profile: greys over each shade's whole range and its bounds, and colours
// whose shade is known, opaque from alpha 128 and transparent below.
struct RandomPicture
{
    // Both members run row by row: shade i belongs to the four bytes starting at 4 * i, which is
    // pixel i % width, i / width.
    Rgba8Picture rgba;
    std::vector<GintShade> shades;
};

// The shades are recorded as the pixels are made, without asking gint_shade, so they can serve as
// an independent answer. The same generator state gives the same picture, so adding or removing a
// draw changes all the pictures that follow it.
RandomPicture randomPicture(QRandomGenerator& random, GintProfile profile, int width, int height)
{
    // The index is the shade's number: 0 black, 1 dark, 2 light, 3 white. Transparent has no entry
    // and must be handled before these tables are used.
    static const int lowest[4] = {0, 44, 128, 216}, highest[4] = {43, 127, 215, 255};
    struct Colour
    {
        int r, g, b;
        GintShade shade;
    };
    // The sum of the channels does not settle a shade: 43 + 43 + 47 = 133 is black here, while 0 +
    // 0 + 131 = 131 is dark. That is why such colours are listed with their shades and not drawn
    // at random.
    static const Colour colours[] = {
        {255, 0, 0, GintShade::Dark},    {0, 255, 0, GintShade::Dark},
        {0, 0, 255, GintShade::Dark},    {255, 255, 0, GintShade::Light},
        {0, 255, 255, GintShade::Light}, {255, 0, 255, GintShade::Light},
        {200, 10, 10, GintShade::Dark},  {43, 43, 47, GintShade::Black},
        {0, 0, 131, GintShade::Dark},    {215, 215, 211, GintShade::Light},
    };
    // Only shades the profile can hold are drawn from, otherwise encoding would need a richer
    // profile than the one asked for.
    std::vector<GintShade> held;
    for (int s = 0; s < 5; ++s)
        if (gint_profile_holds(profile, GintShade(s)))
            held.push_back(GintShade(s));
    RandomPicture picture;
    picture.rgba.width = width;
    picture.rgba.height = height;
    picture.rgba.pixels.resize(std::size_t(4) * width * height);
    picture.shades.resize(std::size_t(width) * height);
    for (std::size_t i = 0; i < picture.shades.size(); ++i) {
        GintShade shade = held[random.bounded(int(held.size()))];
        std::uint8_t* p = picture.rgba.pixels.data() + 4 * i;
        // The colour under a transparent pixel is random, which shows that it has no influence on
        // the shade. A quarter of these pixels take alpha 127, the last value that is still
        // transparent, and the rest lie anywhere from 0 to 127.
        if (shade == GintShade::Transparent) {
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t(random.bounded(256));
            p[3] = std::uint8_t(random.bounded(4) == 0 ? 127 : random.bounded(128));
        } else {
            // Of the eight kinds, 0 takes a listed colour, 1 the lowest gray of the shade, 2 the
            // highest, and the others any gray between. A colour whose shade the profile cannot
            // hold falls through to the last case.
            const int kind = random.bounded(8);
            const Colour& colour = colours[random.bounded(int(sizeof colours / sizeof *colours))];
            if (kind == 0 && gint_profile_holds(profile, colour.shade)) {
                // The colour brings its own shade, which replaces the one drawn above and is the
                // one recorded for the pixel.
                shade = colour.shade;
                p[0] = std::uint8_t(colour.r);
                p[1] = std::uint8_t(colour.g);
                p[2] = std::uint8_t(colour.b);
            } else {
                const int s = int(shade);
                // For dark, the last case gives 44 + bounded(84), which is 44 to 127 with both
                // ends included.
                const int v = kind == 1   ? lowest[s]
                              : kind == 2 ? highest[s]
                                          : lowest[s] + random.bounded(highest[s] - lowest[s] + 1);
                p[0] = p[1] = p[2] = std::uint8_t(v);
            }
            // A third of the opaque pixels have an alpha from 128 to 255, so partly transparent
            // ones must encode just like solid ones.
            p[3] = std::uint8_t(random.bounded(3) == 0 ? 128 + random.bounded(128) : 255);
        }
        picture.shades[i] = shade;
    }
    // One pixel of each kind the profile needs, so that it is the smallest.
    const int size = int(picture.shades.size());
    const int first = random.bounded(size);
    int at = first;
    // Each call writes one pixel and moves on to another. The step from the first is between 1 and
    // size - 1, so it never comes back to it: with 4 pixels and first 3, the next is 0, 1 or 2. In
    // a picture of one pixel the second call overwrites the first, so a sure gray_alpha picture
    // needs at least two.
    auto put = [&](GintShade shade, int v, int alpha) {
        const std::size_t i = std::size_t(at);
        at = size > 1 ? (first + 1 + random.bounded(size - 1)) % size : first;
        std::uint8_t* p = picture.rgba.pixels.data() + 4 * i;
        p[0] = p[1] = p[2] = std::uint8_t(v);
        p[3] = std::uint8_t(alpha);
        picture.shades[i] = shade;
    };
    // Without a gray pixel the encoder could choose a mono profile, and without a transparent one
    // a profile that has no opaque layer.
    if (gint_profile_gray(profile))
        put(GintShade::Dark, 100, 255);
    if (gint_profile_alpha(profile))
        put(GintShade::Transparent, 0, 0);
    return picture;
}

const GintProfile allProfiles[] = {GintProfile::Mono, GintProfile::MonoAlpha, GintProfile::Gray,
                                   GintProfile::GrayAlpha};
const GintStruct bothGenerations[] = {GintStruct::Pointer, GintStruct::Inline};

// Runs a program to its end and hands back what it printed, errors included, so that a compiler's
// messages can be shown by the failing check. A crash counts as failure as much as a non-zero exit
// code does, and so does a program that could not be started.
bool run(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // After two minutes, or when the program does not start, there may be no output at all, so a
    // sentence naming the program takes its place.
    if (!process.waitForFinished(120000)) {
        *output = "did not finish: " + program.toUtf8();
        return false;
    }
    *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Comparing hexadecimal text makes a failure show the differing bytes in readable form.
QByteArray hexText(const QByteArray& bytes)
{
    return bytes.toHex();
}

} // namespace

// A slot with a partner ending in _data runs once per row of it. The tests that need a compiler
// skip themselves, or that part of their checks, where none is installed.
class TestGint : public QObject
{
    Q_OBJECT

  private slots:
    void workedExamplesGiveTheirBytes_data();
    void workedExamplesGiveTheirBytes();
    void grayAlphaTextIsTheWorkedOne();
    void shadesFollowTheConverterBounds_data();
    void shadesFollowTheConverterBounds();
    void randomPicturesRoundTrip_data();
    void randomPicturesRoundTrip();
    void refusals_data();
    void refusals();
    void sideOver4095IsRefused_data();
    void sideOver4095IsRefused();
    void oneBitRulesGiveMonoImages_data();
    void oneBitRulesGiveMonoImages();
    void setTextNamesEveryElement();
    void textOptions();
    void badTextIsRefused_data();
    void badTextIsRefused();
    void everyCutOfATextIsReadOrRefused();
    void hostCompilerReadsEveryFieldAndDraws_data();
    void hostCompilerReadsEveryFieldAndDraws();
    void superHObjectHoldsTheBytes_data();
    void superHObjectHoldsTheBytes();
    void requestsGiveTheirText_data();
    void requestsGiveTheirText();
};

// Every worked example of the format, with its profile chosen or forced, and the crop of
// columns 2 to 4 as gint's converter's area.x:2 area.width:5 gives it.
void TestGint::workedExamplesGiveTheirBytes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("forced"); // -1: chosen
    QTest::addColumn<QRect>("crop");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("data");
    // A null rectangle stands for no crop.
    const QRect whole;
    // One word holds up to 32 pixels, the leftmost in the highest bit. In the first row aa8 is
    // 101010101, so the even columns of the nine are black, and the other 23 bits stay 0.
    QTest::newRow("mono") << "ex_mono.png" << -1 << whole << hexBytes("00009003")
                          << hexBytes("aa800000 00000000 f0800000");
    // Each row has an opaque word before its black word. In the first row db0 is 110110110,
    // leaving columns 2, 5 and 8 transparent, and 920 makes columns 0, 3 and 6 black; the opaque
    // ones left over are white.
    QTest::newRow("mono_alpha") << "ex_mono_alpha.png" << -1 << whole << hexBytes("01009003")
                                << hexBytes("db000000 92000000 00800000 00800000 ff800000 "
                                            "00000000");
    // The two words of a row are light, then dark. Both bits set mean black, only the second dark,
    // only the first light, none white. In the first row aa and cc therefore start black, dark,
    // light, white.
    QTest::newRow("gray") << "ex_gray.png" << -1 << whole << hexBytes("82009003")
                          << hexBytes("aa800000 cc800000 55000000 33000000 f0800000 0f800000");
    QTest::newRow("gray_alpha") << "ex_gray_alpha.png" << -1 << whole << hexBytes("83009003")
                                << hexBytes("f7800000 a5000000 c6000000 55000000 11000000 "
                                            "05000000 f0800000 a0000000 60800000");
    // At 34 pixels a row takes two columns of words, and the layers of one column stay together:
    // light and dark for x 0 to 31, then light and dark for x 32 and 33. The third and fourth
    // words thus make x 32 light and x 33 dark.
    QTest::newRow("two words a row") << "ex_wide_gray.png" << -1 << whole << hexBytes("82022002")
                                     << hexBytes("80000000 80000000 80000000 40000000 "
                                                 "00000001 80000000 80000000 80000000");
    QTest::newRow("forced mono_alpha") << "ex_bwb.png" << int(GintProfile::MonoAlpha) << whole
                                       << hexBytes("01003001") << hexBytes("e0000000 a0000000");
    QTest::newRow("forced gray") << "ex_bwb.png" << int(GintProfile::Gray) << whole
                                 << hexBytes("82003001") << hexBytes("a0000000 a0000000");
    // The same black, white, black row gains an opaque word with its three bits set, followed by
    // equal light and dark words.
    QTest::newRow("forced gray_alpha")
        << "ex_bwb.png" << int(GintProfile::GrayAlpha) << whole << hexBytes("83003001")
        << hexBytes("e0000000 a0000000 a0000000");
    // Columns 2 to 4 of the gray example's first row are 101 in aa and 001 in cc, which gives a0
    // and 20 once they are moved to the left edge.
    QTest::newRow("crop") << "ex_gray.png" << -1 << QRect(2, 0, 3, 3) << hexBytes("82003003")
                          << hexBytes("a0000000 20000000 40000000 c0000000 c0000000 20000000");
    QTest::newRow("thresholds") << "ex_thresholds.png" << -1 << whole << hexBytes("83008001")
                                << hexBytes("fd000000 99000000 e1000000");
    // Red, green, blue dark; cyan, magenta, yellow light.
    QTest::newRow("colours") << "ex_colours.png" << -1 << whole << hexBytes("82006001")
                             << hexBytes("1c000000 e0000000");
}

void TestGint::workedExamplesGiveTheirBytes()
{
    QFETCH(QString, file);
    QFETCH(int, forced);
    QFETCH(QRect, crop);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, data);
    QImage picture(vector(file));
    QVERIFY2(!picture.isNull(), qPrintable(file));
    if (!crop.isNull())
        picture = picture.copy(crop);
    // A negative number leaves the profile to the encoder; any other is the profile's own number.
    const GintImage image =
        encoded(rgbaOf(picture),
                forced < 0 ? std::nullopt : std::optional<GintProfile>(GintProfile(forced)));
    QCOMPARE(hexText(headerOf(image)), hexText(header));
    QCOMPARE(hexText(bytesOf(image.data)), hexText(data));
    // The bytes of a 32-bit QImage pixel lie in the order StoredRows describes only on a
    // little-endian machine, so other machines leave this out. The profile found above is forced,
    // so that only the way of reading the rows differs.
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        GintImage stored;
        GintProblem problem;
        QVERIFY(gint_encode(StoredRows(picture), image.profile, &stored, &problem));
        QCOMPARE(hexText(bytesOf(stored.data)), hexText(data));
    }
    // Both generations' texts read back to the same fields and bytes.
    for (GintStruct generation : bothGenerations) {
        GintTextOptions options;
        options.generation = generation;
        const GintParsed parsed = parsedText(gint_text(image, "example", options));
        QCOMPARE(int(parsed.images.size()), 1);
        QCOMPARE(parsed.images[0].name, std::string("example"));
        QCOMPARE(parsed.images[0].generation, generation);
        QCOMPARE(hexText(headerOf(parsed.images[0].image)), hexText(header));
        QCOMPARE(hexText(bytesOf(parsed.images[0].image.data)), hexText(data));
    }
}

void TestGint::grayAlphaTextIsTheWorkedOne()
{
    // The picture is 9 x 3 with three layers, so each row takes 3 words of 4 bytes. That makes 36
    // bytes in all, and with twelve values to a line each line of text happens to be one row.
    const GintImage image = encoded(rgbaOf(QImage(vector("ex_gray_alpha.png"))));
    const char* const data = "\t0xf7, 0x80, 0x00, 0x00, 0xa5, 0x00, 0x00, 0x00, 0xc6, 0x00, "
                             "0x00, 0x00,\n"
                             "\t0x55, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x05, 0x00, "
                             "0x00, 0x00,\n"
                             "\t0xf0, 0x80, 0x00, 0x00, 0xa0, 0x00, 0x00, 0x00, 0x60, 0x80, "
                             "0x00, 0x00,\n";
    const std::string pointer = std::string("#include <gint/display.h>\n\n"
                                            "static const uint8_t gray_alpha_data[36] "
                                            "__attribute__((aligned(4))) = {\n") +
                                data +
                                "};\n"
                                "const bopti_image_t gray_alpha = {\n"
                                "\t.gray = 1, .profile = 3, .width = 9, .height = 3,\n"
                                "\t.data = (uint8_t *)gray_alpha_data,\n"
                                "};\n";
    QCOMPARE(QString::fromStdString(gint_text(image, "gray_alpha")),
             QString::fromStdString(pointer));
    std::string inlined = std::string("const bopti_image_t gray_alpha = {\n"
                                      "\t.gray = 1, .profile = 3, .width = 9, .height = 3,\n"
                                      "\t.data = {\n") +
                          data + "\t},\n};\n";
    // The inline form indents the values once more.
    for (std::size_t at = inlined.find("\t0x"); at != std::string::npos;
         at = inlined.find("\t0x", at + 2))
        inlined.insert(at, "\t");
    GintTextOptions options;
    options.generation = GintStruct::Inline;
    options.include = false;
    QCOMPARE(QString::fromStdString(gint_text(image, "gray_alpha", options)),
             QString::fromStdString(inlined));
}

void TestGint::shadesFollowTheConverterBounds_data()
{
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("a");
    QTest::addColumn<GintShade>("shade");
    // Each pair is a gray level and its shade's number, taken on both sides of each bound: 43 is
    // still black and 44 is dark.
    const int greys[][2] = {{0, 0},   {43, 0},  {44, 1},  {127, 1},
                            {128, 2}, {215, 2}, {216, 3}, {255, 3}};
    for (const auto& grey : greys)
        QTest::addRow("grey %d", grey[0])
            << grey[0] << grey[0] << grey[0] << 255 << GintShade(grey[1]);
    QTest::newRow("red") << 255 << 0 << 0 << 255 << GintShade::Dark;
    QTest::newRow("green") << 0 << 255 << 0 << 255 << GintShade::Dark;
    QTest::newRow("blue") << 0 << 0 << 255 << 255 << GintShade::Dark;
    QTest::newRow("yellow") << 255 << 255 << 0 << 255 << GintShade::Light;
    QTest::newRow("cyan") << 0 << 255 << 255 << 255 << GintShade::Light;
    QTest::newRow("magenta") << 255 << 0 << 255 << 255 << GintShade::Light;
    QTest::newRow("200 10 10") << 200 << 10 << 10 << 255 << GintShade::Dark;
    // Nearer dark by the exact sum (133), black once each channel is rounded down.
    QTest::newRow("rounded to black") << 43 << 43 << 47 << 255 << GintShade::Black;
    QTest::newRow("rounded to light") << 215 << 215 << 211 << 255 << GintShade::Light;
    QTest::newRow("alpha 127") << 0 << 0 << 0 << 127 << GintShade::Transparent;
    QTest::newRow("alpha 128") << 0 << 0 << 0 << 128 << GintShade::Black;
    QTest::newRow("alpha 0 white") << 255 << 255 << 255 << 0 << GintShade::Transparent;
}

void TestGint::shadesFollowTheConverterBounds()
{
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    QFETCH(int, a);
    QFETCH(GintShade, shade);
    QCOMPARE(gint_shade(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(a)), shade);
    // The colour decode gives the shade is of that shade.
    const GintColour colour = gint_colour(shade);
    // This makes decoding and encoding again stable. It also means that the colour for transparent
    // must have an alpha below 128.
    QCOMPARE(gint_shade(colour.r, colour.g, colour.b, colour.a), shade);
    // And through the encoder, in the middle of a word.
    Rgba8Picture picture;
    // With 33 pixels the row needs a second word, and x 17 lies inside the first. The rest is
    // opaque white, so a bit put one place too far left would show at x 16.
    picture.width = 33;
    picture.height = 1;
    picture.pixels.assign(4 * 33, 255);
    std::uint8_t* p = picture.pixels.data() + 4 * 17;
    p[0] = std::uint8_t(r);
    p[1] = std::uint8_t(g);
    p[2] = std::uint8_t(b);
    p[3] = std::uint8_t(a);
    // The profile is forced to gray_alpha because it can hold the five shades, so one check serves
    // all the rows.
    const std::vector<GintShade> shades = gint_shades(encoded(picture, GintProfile::GrayAlpha));
    QCOMPARE(int(shades.size()), 33);
    QCOMPARE(shades[17], shade);
    QCOMPARE(shades[16], GintShade::White);
}

// Every profile in both generations, widths across the 32-bit word boundaries and every
// height from 1 to 40.
void TestGint::randomPicturesRoundTrip_data()
{
    QTest::addColumn<GintProfile>("profile");
    QTest::addColumn<GintStruct>("generation");
    for (GintProfile profile : allProfiles)
        for (GintStruct generation : bothGenerations)
            QTest::addRow("%s %s", gint_profile_name(profile), gint_struct_name(generation))
                << profile << generation;
}

void TestGint::randomPicturesRoundTrip()
{
    QFETCH(GintProfile, profile);
    QFETCH(GintStruct, generation);
    // Profile and generation each change the seed, so the eight rows draw different pictures, and
    // each draws the same ones on the next run.
    QRandomGenerator random(0x9117u + 8 * unsigned(profile) + unsigned(generation));
    std::vector<int> widths;
    for (int w = 1; w <= 70; ++w)
        widths.push_back(w);
    for (int w = 95; w <= 130; ++w)
        widths.push_back(w);
    GintTextOptions options;
    options.generation = generation;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // Since 7 and 40 share no factor, stepping by 7 visits the forty heights in turn before
        // repeating. The first picture is 1 x 2, which leaves room for both the gray and the
        // transparent pixel that gray_alpha needs.
        const int width = widths[i], height = 1 + int((i * 7 + 1) % 40);
        const RandomPicture picture = randomPicture(random, profile, width, height);
        const GintImage image = encoded(picture.rgba);
        // No profile was forced, so this checks the choice: the picture was given pixels that no
        // smaller profile could hold.
        QCOMPARE(image.profile, profile);
        const GintParsed parsed = parsedText(gint_text(image, "picture", options));
        QCOMPARE(int(parsed.images.size()), 1);
        const GintImage& back = parsed.images[0].image;
        QCOMPARE(back.profile, profile);
        QCOMPARE(back.width, width);
        QCOMPARE(back.height, height);
        QCOMPARE(back.data, image.data);
        const std::vector<GintShade> shades = gint_shades(back);
        // The shades are compared in one go and searched only on failure. The loop ends because
        // the lists are known to differ there, and the index is turned into x and y for the
        // message.
        if (shades != picture.shades) {
            std::size_t at = 0;
            while (shades[at] == picture.shades[at])
                ++at;
            QFAIL(qPrintable(QStringLiteral("%1 x %2: pixel %3, %4 decodes as %5, was %6")
                                 .arg(width)
                                 .arg(height)
                                 .arg(at % width)
                                 .arg(at / width)
                                 .arg(gint_shade_name(shades[at]))
                                 .arg(gint_shade_name(picture.shades[at]))));
        }
        // A richer profile holds the same shades.
        if (profile != GintProfile::GrayAlpha)
            QVERIFY(gint_shades(encoded(picture.rgba, GintProfile::GrayAlpha)) == picture.shades);
    }
}

// The pixel named is the first one, going along the row, that the forced profile cannot hold. The
// positions match the worked bytes: in ex_mono_alpha the first clear opaque bit is at x 2.
void TestGint::refusals_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<GintProfile>("forced");
    QTest::addColumn<QString>("message");
    QTest::newRow("gray as mono")
        << "ex_gray.png" << GintProfile::Mono
        << "has dark gray at x 1, y 0, which the profile mono cannot hold";
    QTest::newRow("gray as mono_alpha")
        << "ex_gray.png" << GintProfile::MonoAlpha
        << "has dark gray at x 1, y 0, which the profile mono_alpha cannot hold";
    QTest::newRow("light first") << "ex_thresholds.png" << GintProfile::MonoAlpha
                                 << "has dark gray at x 1, y 0, which the profile mono_alpha "
                                    "cannot hold";
    QTest::newRow("gray_alpha as gray")
        << "ex_gray_alpha.png" << GintProfile::Gray
        << "has transparent at x 4, y 0, which the profile gray cannot hold";
    QTest::newRow("mono_alpha as mono")
        << "ex_mono_alpha.png" << GintProfile::Mono
        << "has transparent at x 2, y 0, which the profile mono cannot hold";
    QTest::newRow("mono_alpha as gray")
        << "ex_mono_alpha.png" << GintProfile::Gray
        << "has transparent at x 2, y 0, which the profile gray cannot hold";
    // The position counts across the whole row and not inside a word: this pixel is bit 0 of the
    // second word and is reported as x 32.
    QTest::newRow("light in the second word")
        << "ex_wide_gray.png" << GintProfile::Mono
        << "has light gray at x 32, y 0, which the profile mono cannot hold";
}

void TestGint::refusals()
{
    QFETCH(QString, file);
    QFETCH(GintProfile, forced);
    QFETCH(QString, message);
    GintImage image;
    // The odd width is a marker that shows whether a refused encode writes to the image it was
    // given.
    image.width = 77;
    GintProblem problem;
    // The picture is a temporary that lives until the end of this statement, which covers the
    // whole encode.
    QVERIFY(!gint_encode(Rgba8Cells(rgbaOf(QImage(vector(file)))), forced, &image, &problem));
    QCOMPARE(problem.kind, GintProblem::ProfileTooSmall);
    QCOMPARE(QString::fromStdString(problem.message()), message);
    QCOMPARE(image.width, 77); // left as it was
    QVERIFY(image.data.empty());
}

// Width and height each have twelve bits in the header, so 4095 is the largest side. A width of
// 4096 would reach bit 24, where the profile stands, and a height of 4096 would read as a width of
// 1.
void TestGint::sideOver4095IsRefused_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("refused");
    QTest::newRow("4095 wide") << 4095 << 1 << false;
    QTest::newRow("4095 high") << 1 << 4095 << false;
    QTest::newRow("4096 wide") << 4096 << 1 << true;
    QTest::newRow("4096 high") << 1 << 4096 << true;
}

void TestGint::sideOver4095IsRefused()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, refused);
    Rgba8Picture picture;
    picture.width = width;
    picture.height = height;
    // Zero bytes are transparent pixels. The size limit does not depend on the content, so the
    // plainest picture will do.
    picture.pixels.assign(std::size_t(4) * width * height, 0);
    GintImage image;
    GintProblem problem;
    QCOMPARE(gint_encode(Rgba8Cells(picture), std::nullopt, &image, &problem), !refused);
    if (refused) {
        QCOMPARE(problem.kind, GintProblem::TooLarge);
        QCOMPARE(QString::fromStdString(problem.message()),
                 QStringLiteral("is %1 x %2 pixels, more than gint's 4095 x 4095")
                     .arg(width)
                     .arg(height));
    } else {
        // The low 24 bits are masked out because the high byte holds the profile and the gray bit,
        // which are no concern here.
        QCOMPARE(image.width, width);
        QCOMPARE(gint_header(image.profile, image.width, image.height) & 0xffffffu,
                 std::uint32_t(width) << 12 | std::uint32_t(height));
    }
    // Through the one-bit entry too.
    BitPlane plane(width, height);
    // A null second plane means that there is no mask, and its stride of 0 is then of no use.
    GintOneBit planes{width, height, plane.row(0), plane.stride, nullptr, 0};
    QCOMPARE(gint_encode_one_bit(planes, std::nullopt, &image, &problem), !refused);
    // And from a file's header, before the picture is read: the same refusal, as a sentence.
    QCOMPARE(QString::fromStdString(gint_size_problem(width, height)),
             refused
                 ? QStringLiteral("The picture is %1 x %2 pixels, more than gint's 4095 x 4095.")
                       .arg(width)
                       .arg(height)
                 : QString());
}

// Bitloom's own rules (threshold, invert, dithering, the mask) give the planes; a mono or
// mono_alpha image holds exactly their bits.
void TestGint::oneBitRulesGiveMonoImages_data()
{
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<Dither>("dither");
    QTest::addColumn<bool>("mask");
    // The rows vary threshold, inversion, dithering and mask, alone and in pairs, since inverting
    // the black plane must not touch the mask.
    QTest::newRow("default") << default_threshold << false << Dither::None << false;
    QTest::newRow("threshold 100") << 100 << false << Dither::None << false;
    QTest::newRow("invert") << default_threshold << true << Dither::None << false;
    QTest::newRow("floyd-steinberg")
        << default_threshold << false << Dither::FloydSteinberg << false;
    QTest::newRow("bayer8 mask") << default_threshold << false << Dither::Bayer8 << true;
    QTest::newRow("invert mask") << 500 << true << Dither::None << true;
}

void TestGint::oneBitRulesGiveMonoImages()
{
    QFETCH(int, threshold);
    QFETCH(bool, invert);
    QFETCH(Dither, dither);
    QFETCH(bool, mask);
    QRandomGenerator random(77);
    // The widths lie at and around multiples of 32, where the number of words in a row changes: 32
    // pixels take one word, 33 take two and 97 take four.
    for (int width : {1, 31, 32, 33, 64, 97}) {
        QImage picture(width, 11, QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < width; ++x)
                picture.setPixel(x, y,
                                 qRgba(random.bounded(256), random.bounded(256),
                                       random.bounded(256), random.bounded(256)));
        OneBitRules rules;
        rules.threshold = threshold;
        rules.invert = invert;
        rules.dither = dither;
        rules.transparentClear = mask;
        // The planes come from the functions that the one-bit rules are written in, so this test
        // checks how they are packed into an image and not the rules themselves.
        const BitPlane black = one_bit_plane(picture, rules);
        const BitPlane opaque = mask_plane(picture, MaskPolarity::Opaque);
        // The mask pointer decides whether there is a mask; the stride is handed over in either
        // case. Both planes are locals that must stay alive while the pointers in this struct are
        // in use.
        const GintOneBit planes{width,
                                picture.height(),
                                black.row(0),
                                black.stride,
                                mask ? opaque.row(0) : nullptr,
                                opaque.stride};
        GintImage image;
        GintProblem problem;
        QVERIFY(gint_encode_one_bit(planes, std::nullopt, &image, &problem));
        // The profile follows from the mask: with one it is mono_alpha, without one mono, whatever
        // alpha the random pixels have.
        QCOMPARE(image.profile, mask ? GintProfile::MonoAlpha : GintProfile::Mono);
        const std::vector<GintShade> shades = gint_shades(image);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < width; ++x) {
                // Transparency is looked at first, because a pixel the mask leaves out has no
                // colour, even where the black plane has its bit set.
                const GintShade expected = mask && !opaque.bit(x, y) ? GintShade::Transparent
                                           : black.bit(x, y)         ? GintShade::Black
                                                                     : GintShade::White;
                QCOMPARE(shades[std::size_t(y) * width + x], expected);
            }
        // A request with the same rules gives the same image from the picture's colours.
        ConvertSettings settings;
        settings.target = Target::Gint;
        settings.rules.threshold = threshold;
        settings.rules.invert = invert;
        settings.rules.dither = dither;
        settings.rules.mask = mask;
        // A gint request that sets none of these rules keeps the picture's gray shades, so it
        // gives another image and is not compared.
        if (gint_one_bit(settings)) {
            const QImageColours colours(picture);
            const GintDeclaration declaration = gint_declaration(settings, {&colours}, "rules");
            QVERIFY2(declaration.problem.empty(), declaration.problem.c_str());
            const GintParsed parsed = parsedText(declaration.text);
            QCOMPARE(int(parsed.images.size()), 1);
            QCOMPARE(parsed.images[0].image.profile, image.profile);
            QVERIFY(gint_shades(parsed.images[0].image) == shades);
        }
        // Forced richer profiles hold it; mono cannot hold the mask's transparent pixels.
        GintImage gray;
        QVERIFY(gint_encode_one_bit(planes, GintProfile::GrayAlpha, &gray, &problem));
        QVERIFY(gint_shades(gray) == shades);
        if (mask) {
            // The refusal has to name a pixel that the mask really clears, which is checked
            // against the plane and not against a fixed position.
            QVERIFY(!gint_encode_one_bit(planes, GintProfile::Mono, &gray, &problem));
            QCOMPARE(problem.shade, GintShade::Transparent);
            QVERIFY(!opaque.bit(problem.x, problem.y));
        }
    }
}

// A set is written as its images, named after the set with _0, _1 and so on, then a count and an
// array of pointers to them. The images have to come first because C needs them declared before
// their addresses are taken.
void TestGint::setTextNamesEveryElement()
{
    const std::vector<GintImage> images = {encoded(rgbaOf(QImage(vector("ex_mono.png")))),
                                           encoded(rgbaOf(QImage(vector("ex_gray.png")))),
                                           encoded(rgbaOf(QImage(vector("ex_bwb.png"))))};
    for (GintStruct generation : bothGenerations) {
        GintTextOptions options;
        options.generation = generation;
        const std::string text = gint_set_text(images, "tiles", options);
        const std::string end = "\n#define tiles_COUNT 3\n"
                                "const bopti_image_t *const tiles[3] = {\n"
                                "\t&tiles_0,\n\t&tiles_1,\n\t&tiles_2,\n};\n";
        // The size is compared first, because for a shorter text the subtraction would wrap around
        // to a huge position.
        QVERIFY2(text.size() > end.size() &&
                     text.compare(text.size() - end.size(), end.size(), end) == 0,
                 text.c_str());
        const GintParsed parsed = parsedText(text);
        QCOMPARE(int(parsed.images.size()), 3);
        QCOMPARE(int(parsed.sets.size()), 1);
        QCOMPARE(parsed.sets[0].name, std::string("tiles"));
        QCOMPARE(parsed.sets[0].members,
                 (std::vector<std::string>{"tiles_0", "tiles_1", "tiles_2"}));
        // The elements keep the profiles they were encoded with: the gray one stands between two
        // mono ones in the same set.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(parsed.images[i].name, "tiles_" + std::to_string(i));
            QCOMPARE(parsed.images[i].image.profile, images[i].profile);
            QCOMPARE(parsed.images[i].image.data, images[i].data);
        }
    }
    // Frames count under their own name.
    GintTextOptions frames;
    // The option replaces only the word after the set's name, so walk_COUNT becomes walk_FRAMES.
    frames.count = "FRAMES";
    const std::string text = gint_set_text(images, "walk", frames);
    QVERIFY2(text.find("\n#define walk_FRAMES 3\nconst bopti_image_t *const walk[3] = {\n") !=
                 std::string::npos,
             text.c_str());
}

void TestGint::textOptions()
{
    const GintImage image = encoded(rgbaOf(QImage(vector("ex_bwb.png"))));
    GintTextOptions options;
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the text begins with these words.
    QCOMPARE(gint_text(image, "b", options).rfind("#include <gint/display.h>\n\nstatic const", 0),
             std::size_t(0));
    options.include = false;
    // A row of three pixels takes one word, hence the 4 bytes.
    QCOMPARE(gint_text(image, "b", options).rfind("static const uint8_t b_data[4] ", 0),
             std::size_t(0));
    options.generation = GintStruct::Inline;
    QCOMPARE(gint_text(image, "b", options).rfind("const bopti_image_t b = {\n", 0),
             std::size_t(0));
    // A long text comes in pieces, with the values twelve a line.
    Rgba8Picture picture;
    // The picture is all transparent, so it is stored as mono_alpha: (4095 + 31) / 32 = 128 words
    // in each of two layers over 64 rows, which is 65536 bytes. At about six characters a value
    // the text is far longer than one piece may be.
    picture.width = 4095;
    picture.height = 64;
    picture.pixels.assign(std::size_t(4) * picture.width * picture.height, 0);
    const GintImage big = encoded(picture);
    std::vector<std::size_t> pieces;
    std::string text;
    const std::string name = "big";
    QVERIFY(write_gint_text(&big, &name, 1, nullptr, GintTextOptions(),
                            [&](const char* data, std::size_t n) {
                                pieces.push_back(n);
                                text.append(data, n);
                                return true;
                            }));
    QVERIFY(pieces.size() > 4);
    // The bound on a piece is what keeps a large image from being built up in memory as one text.
    for (std::size_t n : pieces)
        QVERIFY(n < 100 * 1024);
    QCOMPARE(parsedText(text).images.at(0).image.data, big.data);
    // A write that stops, stops the text.
    int calls = 0;
    // The callback accepts two pieces and turns down the third. A count of exactly 3 shows that
    // nothing more is offered after a refusal, and the false result reaches the caller.
    QVERIFY(!write_gint_text(&big, &name, 1, nullptr, GintTextOptions(),
                             [&](const char*, std::size_t) { return ++calls < 3; }));
    QCOMPARE(calls, 3);
    GintStruct generation;
    QVERIFY(gint_struct_from_name("inline", &generation) && generation == GintStruct::Inline);
    // A name must match exactly: neither a plural nor another spelling is taken.
    QVERIFY(!gint_struct_from_name("pointers", &generation));
    GintProfile profile;
    QVERIFY(gint_profile_from_name("gray_alpha", &profile) && profile == GintProfile::GrayAlpha);
    QVERIFY(!gint_profile_from_name("grey", &profile));
}

// Lines and columns count from 1. A fault in a single value is reported where that value stands,
// one that concerns the whole declaration at its name, which in these texts is column 21.
void TestGint::badTextIsRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("message");
    const QByteArray fields = ".gray = 0, .profile = 0, .width = 3, .height = 1, ";
    // Three pixels need one 32-bit word, so 4 bytes are due and two are given.
    QTest::newRow("short data") << "const bopti_image_t b = { " + fields + ".data = { 1, 2 } };"
                                << 1 << 21
                                << "b holds 2 bytes of data, but a 3 x 1 mono image takes 4";
    // The data has the right length, two layers of one word, so the gray field is the only thing
    // wrong.
    QTest::newRow("gray bit") << QByteArray(
                                     "const bopti_image_t b = { .gray = 0, .profile = 2, "
                                     ".width = 3, .height = 1, .data = { 0,0,0,0,0,0,0,0 } };")
                              << 1 << 21 << "b: gray is 0 but the profile gray needs 1";
    // The text ends just after the number, so the refusal must come from the number itself and not
    // from what follows it.
    QTest::newRow("width over 4095")
        << QByteArray("const bopti_image_t b = { .gray = 0, .profile = 0, .width = 4096,") << 1
        << 61 << "value out of range (0 to 4095)";
    // The tab counts as one column: the dot is in column 2 and the name starts in column 3.
    QTest::newRow("unknown field") << QByteArray("const bopti_image_t b = {\n\t.depth = 1 };") << 2
                                   << 3 << "bopti_image_t has no field depth";
    QTest::newRow("no array") << "const bopti_image_t b = { " + fields +
                                     ".data = (uint8_t *)b_data };"
                              << 1 << 96 << "b_data is not a byte array declared before";
    QTest::newRow("array size") << QByteArray("static const uint8_t b_data[5] = { 1, 2 };") << 1
                                << 22 << "b_data is declared with 5 bytes but holds 2";
    QTest::newRow("no height") << QByteArray("const bopti_image_t b = { .gray = 0, .profile = 0, "
                                             ".width = 3, .data = { 0, 0, 0, 0 } };")
                               << 1 << 21 << "b has no height";
    // An unclosed comment is reported where it opens, not at the end of the text.
    QTest::newRow("comment") << QByteArray("/* open") << 1 << 1 << "comment is not closed";
    QTest::newRow("set member") << QByteArray("const bopti_image_t *const s[1] = { &x };") << 1
                                << 38 << "x is not an image of the text";
    QTest::newRow("nothing") << QByteArray("#include <gint/display.h>\n") << 1 << 1
                             << "no bopti_image_t in the text";
    QTest::newRow("byte over 255") << QByteArray("static const uint8_t d[1] = { 256 };") << 1 << 31
                                   << "value out of range (0 to 255)";
}

void TestGint::badTextIsRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, message);
    // The position is compared as well as the message, so a change in where the parser notices a
    // fault shows up here even if the wording stays.
    GintParsed parsed;
    GintParseError error;
    QVERIFY(!parse_gint_text(text.constData(), std::size_t(text.size()), &parsed, &error));
    QCOMPARE(QString::fromStdString(error.message), message);
    QCOMPARE(error.line, line);
    QCOMPARE(error.column, column);
}

// A text cut anywhere is refused with a position inside it, or reads as the images it still
// holds whole; nothing is read past its end.
void TestGint::everyCutOfATextIsReadOrRefused()
{
    const std::vector<GintImage> images = {encoded(rgbaOf(QImage(vector("ex_gray_alpha.png")))),
                                           encoded(rgbaOf(QImage(vector("ex_wide_gray.png"))))};
    for (GintStruct generation : bothGenerations) {
        GintTextOptions options;
        options.generation = generation;
        // The comments at both ends let some cuts fall inside a comment of either kind. A cut in
        // the last one leaves the set whole, so such a text must be read and not refused.
        const std::string text = "/* sprites */\n" + gint_set_text(images, "s", options) + "// end";
        // The first cut is the empty text, for which the parser is handed a size of 0 and has to
        // give a refusal with a position and a message.
        for (std::size_t cut = 0; cut < text.size(); ++cut) {
            // A copy of its own, so that a read past the cut is a read past the buffer.
            const std::vector<char> part(text.begin(), text.begin() + std::ptrdiff_t(cut));
            GintParsed parsed;
            GintParseError error;
            if (!parse_gint_text(part.data(), part.size(), &parsed, &error)) {
                QVERIFY(error.line >= 1 && error.column >= 1);
                QVERIFY(!error.message.empty());
                continue;
            }
            QVERIFY(parsed.images.size() <= images.size());
            // Declarations are read from the front, so the images that survive a cut are the first
            // ones and can be compared by index.
            for (std::size_t i = 0; i < parsed.images.size(); ++i)
                QCOMPARE(parsed.images[i].image.data, images[i].data);
        }
    }
}

// The text of every worked example and of random pictures of every profile, compiled by
// the host's gcc against the stand-in header of its generation, prints back every field
// and data byte; a blitter in C written from gint's drawing rules draws each image over a
// random screen in mono and in the gray engine's two planes.
void TestGint::hostCompilerReadsEveryFieldAndDraws_data()
{
    QTest::addColumn<GintStruct>("generation");
    QTest::newRow("pointer") << GintStruct::Pointer;
    QTest::newRow("inline") << GintStruct::Inline;
}

void TestGint::hostCompilerReadsEveryFieldAndDraws()
{
    QFETCH(GintStruct, generation);
    const QString gcc = QStandardPaths::findExecutable(QStringLiteral("gcc"));
    if (gcc.isEmpty())
        QSKIP("gcc is not installed");
    // The name becomes a C identifier and also the first word of the program's output for this
    // image.
    struct Case
    {
        std::string name;
        GintImage image;
        std::vector<GintShade> shades;
    };
    std::vector<Case> cases;
    for (const char* file : {"ex_mono", "ex_mono_alpha", "ex_gray", "ex_gray_alpha", "ex_wide_gray",
                             "ex_thresholds", "ex_colours"}) {
        Case c{file, encoded(rgbaOf(QImage(vector(QString(file) + ".png")))), {}};
        // The files' shades come from decoding the image itself, so for these the program checks
        // the drawing against the decoder. The random pictures below bring shades known
        // beforehand.
        c.shades = gint_shades(c.image);
        cases.push_back(c);
    }
    QRandomGenerator random(2011);
    for (GintProfile profile : allProfiles)
        for (int width : {1, 32, 33, 70, 96, 130}) {
            // The height is at most 40 and the width at most 130, so a picture has no more than
            // 5200 pixels and fits the program's screens of 8192 with their closing zero.
            const RandomPicture picture =
                randomPicture(random, profile, width, 1 + random.bounded(40));
            cases.push_back(
                {std::string("r_") + gint_profile_name(profile) + "_" + std::to_string(width),
                 encoded(picture.rgba), picture.shades});
        }
    std::string program;
    GintTextOptions options;
    options.generation = generation;
    for (const Case& c : cases) {
        program += gint_text(c.image, c.name, options) + "\n";
        // One include at the top is enough for the whole program, so it is switched off after the
        // first image.
        options.include = false;
    }
    // The program prints five lines per image: the fields, the data in hexadecimal, and three
    // lines with a screen before and after drawing, for the mono screen and the light and dark
    // planes. In draw, alpha is 0 or 1 and doubles as the number of layers to skip before the
    // first colour layer. The format and the order of the random draws must match the expected
    // text built below.
    program += R"(#include <stdio.h>
#include <string.h>

static unsigned state;
static int randomBit(void)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state & 1;
}

/* The word of layer k, row y, word column c, and its bit for pixel x. */
static int layerBit(const bopti_image_t *img, const uint8_t *data, int k, int x, int y)
{
    int columns = (img->width + 31) / 32;
    int layers = img->profile == 0 ? 1 : img->profile == 3 ? 3 : 2;
    const uint8_t *w = data + 4 * ((y * columns + x / 32) * layers + k);
    unsigned long word = (unsigned long)w[0] << 24 | (unsigned long)w[1] << 16 |
                         (unsigned long)w[2] << 8 | w[3];
    return (word >> (31 - x % 32)) & 1;
}

/* Draws as gint does: with an opaque layer, its 0 bits leave the screen alone; a gray
   image is not drawn on the mono screen; a mono image in gray mode sets both buffers. */
static void draw(const bopti_image_t *img, const uint8_t *data, char *mono, char *light,
                 char *dark)
{
    int alpha = img->profile == 1 || img->profile == 3;
    int x, y;
    for (y = 0; y < (int)img->height; y++)
        for (x = 0; x < (int)img->width; x++) {
            int at = y * img->width + x;
            if (alpha && !layerBit(img, data, 0, x, y))
                continue;
            if (img->gray) {
                light[at] = '0' + layerBit(img, data, alpha, x, y);
                dark[at] = '0' + layerBit(img, data, alpha + 1, x, y);
            } else {
                int black = layerBit(img, data, alpha, x, y);
                mono[at] = '0' + black;
                light[at] = dark[at] = '0' + black;
            }
        }
}

static char screens[3][2][8192];

static void show(const char *name, const bopti_image_t *img, const uint8_t *data, unsigned size)
{
    int n = img->width * img->height, i, s;
    unsigned b;
    printf("%s %u %u %u %u %u\n", name, (unsigned)img->gray, (unsigned)img->profile,
           (unsigned)img->width, (unsigned)img->height, size);
    for (b = 0; b < size; b++)
        printf("%02x", data[b]);
    printf("\n");
    for (s = 0; s < 3; s++) {
        for (i = 0; i < n; i++)
            screens[s][0][i] = screens[s][1][i] = '0' + randomBit();
        screens[s][0][n] = screens[s][1][n] = 0;
    }
    /* The mono screen only sees a mono image. */
    if (!img->gray)
        draw(img, data, screens[0][1], screens[1][1], screens[2][1]);
    else {
        static char spare[8192];
        memcpy(spare, screens[0][1], sizeof spare);
        draw(img, data, spare, screens[1][1], screens[2][1]);
    }
    for (s = 0; s < 3; s++)
        printf("%s %s\n", screens[s][0], screens[s][1]);
}

int main(void)
{
)";
    QByteArray expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string data =
            generation == GintStruct::Inline ? c.name + ".data" : c.name + "_data";
        // The inline struct ends in a flexible array member, whose size C cannot give, so the
        // number is written into the program. The pointer form has a real array to measure.
        const std::string size = generation == GintStruct::Inline
                                     ? std::to_string(c.image.data.size())
                                     : "sizeof " + c.name + "_data";
        // The seed starts at 1 because this generator, made of shifts and exclusive ors, would
        // stay at 0 for good.
        program += "\tstate = " + std::to_string(i + 1) + ";\n\tshow(\"" + c.name + "\", &" +
                   c.name + ", " + data + ", " + size + ");\n";
        // The parser only follows the name of the array; here the compiled program confirms that
        // the struct points at it.
        if (generation == GintStruct::Pointer)
            program += "\tif (" + c.name + ".data != " + c.name + "_data) return 1;\n";
        expected += QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                        .arg(QString::fromStdString(c.name))
                        .arg(gint_profile_gray(c.image.profile) ? 1 : 0)
                        .arg(int(c.image.profile))
                        .arg(c.image.width)
                        .arg(c.image.height)
                        .arg(c.image.data.size())
                        .toUtf8();
        expected += bytesOf(c.image.data).toHex() + "\n";
        // The screens the program draws on, made with the same generator.
        unsigned state = unsigned(i + 1);
        const int n = c.image.width * c.image.height;
        QByteArray before[3];
        for (QByteArray& screen : before)
            for (int p = 0; p < n; ++p) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                screen += char('0' + (state & 1));
            }
        QByteArray after[3] = {before[0], before[1], before[2]};
        for (int p = 0; p < n; ++p) {
            const GintShade shade = c.shades[std::size_t(p)];
            // A transparent pixel leaves what was on the three screens, so the random background
            // has to show through.
            if (shade == GintShade::Transparent)
                continue;
            // A gray image is not drawn on the mono screen, so its first pair is expected to be
            // unchanged. A mono image writes to all three.
            if (!gint_profile_gray(c.image.profile))
                after[0][p] = shade == GintShade::Black ? '1' : '0';
            // Black sets both planes, light only this one, dark only the next one, and white
            // clears both.
            after[1][p] = shade == GintShade::Black || shade == GintShade::Light ? '1' : '0';
            after[2][p] = shade == GintShade::Black || shade == GintShade::Dark ? '1' : '0';
        }
        for (int s = 0; s < 3; ++s)
            expected += before[s] + " " + after[s] + "\n";
    }
    program += "\treturn 0;\n}\n";
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile source(dir.filePath("images.c"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write(program.data(), qint64(program.size()));
    source.close();
    // The inline form initialises a flexible array member: a GNU extension.
    const QString standard = generation == GintStruct::Inline ? "-std=gnu99" : "-std=c99";
    QStringList arguments = {standard,          "-Wall", "-Wextra",
                             "-Werror",         "-I",    standIn(generation),
                             source.fileName(), "-o",    dir.filePath("images")};
    // The pointer form is plain C99 and is held to it strictly. The inline form would be rejected
    // under this flag because of the extension it uses.
    if (generation == GintStruct::Pointer)
        arguments.prepend("-pedantic-errors");
    QByteArray output;
    QVERIFY2(run(gcc, arguments, &output), output.constData());
    QProcess images;
    images.start(dir.filePath("images"), QStringList());
    QVERIFY(images.waitForFinished(60000));
    QCOMPARE(images.exitCode(), 0);
    // The final newline gives an empty last piece on both sides, so the counts still agree.
    // Comparing line by line makes a failure show one line instead of the whole output.
    const QList<QByteArray> got = images.readAllStandardOutput().split('\n');
    const QList<QByteArray> want = expected.split('\n');
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i)
        QCOMPARE(got[i], want[i]);
}

// Compiled for the calculator's big-endian SuperH, the image is its header word and (gint
// 2.11) a pointer relocated to NAME_data, 4-aligned, or (gint 2.10) the header word and the
// data, exactly the object gint's converter makes.
void TestGint::superHObjectHoldsTheBytes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<GintStruct>("generation");
    for (const char* file :
         {"ex_mono", "ex_mono_alpha", "ex_gray", "ex_gray_alpha", "ex_wide_gray"})
        for (GintStruct generation : bothGenerations)
            QTest::addRow("%s %s", file, gint_struct_name(generation))
                << QString(file) << generation;
}

void TestGint::superHObjectHoldsTheBytes()
{
    QFETCH(QString, file);
    QFETCH(GintStruct, generation);
    const QString gcc = QStandardPaths::findExecutable(QStringLiteral("sh4-linux-gnu-gcc"));
    const QString objcopy = QStandardPaths::findExecutable(QStringLiteral("sh4-linux-gnu-objcopy"));
    const QString readelf = QStandardPaths::findExecutable(QStringLiteral("sh4-linux-gnu-readelf"));
    // The three tools are needed together: one compiles, one takes out a section's bytes and one
    // lists sections and relocations.
    if (gcc.isEmpty() || objcopy.isEmpty() || readelf.isEmpty())
        QSKIP("gcc-sh4-linux-gnu is not installed");
    const GintImage image = encoded(rgbaOf(QImage(vector(file + ".png"))));
    GintTextOptions options;
    options.generation = generation;
    const std::string text = gint_text(image, "img", options);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile source(dir.filePath("img.c"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write(text.data(), qint64(text.size()));
    source.close();
    const QString object = dir.filePath("img.o");
    QByteArray output;
    // Big-endian output comes from -mb. With -fdata-sections each object gets a section named
    // after it, and with -fno-pic the constant holding a pointer stays in .rodata; the section
    // names below rely on both.
    QVERIFY2(run(gcc,
                 {"-mb", "-O2", generation == GintStruct::Inline ? "-std=gnu99" : "-std=c99",
                  "-Wall", "-Wextra", "-Werror", "-ffreestanding", "-fno-pic", "-fdata-sections",
                  "-I", standIn(generation), "-c", source.fileName(), "-o", object},
                 &output),
             output.constData());
    // Returns a section's raw bytes. When objcopy fails its message is returned in their place, so
    // the comparison fails and shows the reason in hexadecimal.
    auto section = [&](const QString& name) {
        const QString bin = dir.filePath(name + ".bin");
        QByteArray log;
        if (!run(objcopy, {"-O", "binary", "--only-section=" + name, object, bin}, &log))
            return QByteArray("objcopy: " + log);
        QFile f(bin);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray header = headerOf(image), data = bytesOf(image.data);
    QByteArray sections;
    QVERIFY(run(readelf, {"-S", "-W", object}, &sections));
    if (generation == GintStruct::Inline) {
        // The data follows the header word directly, with nothing between them, since the struct
        // has no pointer.
        QCOMPARE(section(".rodata.img").toHex(), (header + data).toHex());
        return;
    }
    // The four zero bytes are the pointer's place. The address is not known before linking, so the
    // relocation checked below carries it.
    QCOMPARE(section(".rodata.img").toHex(), (header + QByteArray(4, '\0')).toHex());
    QCOMPARE(section(".rodata.img_data").toHex(), data.toHex());
    // The data is 4-aligned, and the pointer at offset 4 is relocated to it.
    const QRegularExpression aligned(QStringLiteral("\\.rodata\\.img_data\\s.*\\s4\\s*$"),
                                     QRegularExpression::MultilineOption);
    QVERIFY2(aligned.match(QString::fromUtf8(sections)).hasMatch(), sections.constData());
    QByteArray relocations;
    QVERIFY(run(readelf, {"-r", "-W", object}, &relocations));
    // The relocation may name either the array's symbol or the section it lies in, so the prefix
    // is optional. The offset 00000004 is right behind the header word.
    const QRegularExpression pointer(
        QStringLiteral("^00000004\\s+\\S+\\s+R_SH_DIR32\\s+\\S+\\s+(\\.rodata\\.)?img_data \\+ 0"),
        QRegularExpression::MultilineOption);
    QVERIFY2(pointer.match(QString::fromUtf8(relocations)).hasMatch(), relocations.constData());
}

// A request's settings, its pictures and what the text must hold: each image's header and
// data in hexadecimal ("00009003 aa800000 ..."), or "@x,y,w,h" for the bytes gint_encode
// gives for that rectangle of the first picture (a set's element as Qt crops it), or the
// refusal. The options are applied as a manifest's keys are.
void TestGint::requestsGiveTheirText_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("keys"); // "key=value", kind image unless size is given
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QString>("problem");
    const QStringList none;
    QTest::newRow("mono") << QStringList{"ex_mono.png"} << QStringList{"target=gint"}
                          << QStringList{"00009003 aa800000 00000000 f0800000"} << QString();
    QTest::newRow("gray_alpha, inline, no include")
        << QStringList{"ex_gray_alpha.png"}
        << QStringList{"target=gint", "gint-struct=inline", "no-include=true"}
        << QStringList{"83009003 f7800000 a5000000 c6000000 55000000 11000000 05000000 "
                       "f0800000 a0000000 60800000"}
        << QString();
    QTest::newRow("two words a row")
        << QStringList{"ex_wide_gray.png"} << QStringList{"target=gint"}
        << QStringList{"82022002 80000000 80000000 80000000 40000000 00000001 80000000 "
                       "80000000 80000000"}
        << QString();
    QTest::newRow("thresholds") << QStringList{"ex_thresholds.png"} << QStringList{"target=gint"}
                                << QStringList{"83008001 fd000000 99000000 e1000000"} << QString();
    QTest::newRow("forced gray_alpha")
        << QStringList{"ex_bwb.png"} << QStringList{"target=gint", "profile=gray_alpha"}
        << QStringList{"83003001 e0000000 a0000000 a0000000"} << QString();
    QTest::newRow("forced mono, dark gray")
        << QStringList{"ex_gray.png"} << QStringList{"target=gint", "profile=mono"} << none
        << "The picture has dark gray at x 1, y 0, which the profile mono cannot hold.";
    QTest::newRow("forced gray, transparent")
        << QStringList{"ex_mono_alpha.png"} << QStringList{"target=gint", "profile=gray"} << none
        << "The picture has transparent at x 2, y 0, which the profile gray cannot hold.";
    // The picture is 9 x 3, so three elements of 3 x 3 fit side by side with no gap.
    QTest::newRow("set edge to edge")
        << QStringList{"ex_gray.png"} << QStringList{"target=gint", "size=3x3", "borders=none"}
        << QStringList{"@0,0,3,3", "@3,0,3,3", "@6,0,3,3"} << QString();
    // One pixel separates the elements, so they start at x 0, 3 and 6 and at y 0 and 2, and are
    // listed row by row.
    QTest::newRow("set with separation")
        << QStringList{"ex_gray_alpha.png"}
        << QStringList{"target=gint", "size=2x1", "borders=separation"}
        << QStringList{"@0,0,2,1", "@3,0,2,1", "@6,0,2,1", "@0,2,2,1", "@3,2,2,1", "@6,2,2,1"}
        << QString();
    // A border runs around each element, the outer edge included: the first starts at 1, 1 and the
    // next one 3 + 1 pixels further, at x 5.
    QTest::newRow("set with full borders")
        << QStringList{"ex_gray.png"} << QStringList{"target=gint", "size=3x1", "borders=full"}
        << QStringList{"@1,1,3,1", "@5,1,3,1"} << QString();
    QTest::newRow("set, element forced too small")
        << QStringList{"ex_gray.png"}
        << QStringList{"target=gint", "size=3x3", "borders=none", "profile=mono"} << none
        << "Element 0 has dark gray at x 1, y 0, which the profile mono cannot hold.";
    QTest::newRow("set, no whole element")
        << QStringList{"ex_gray.png"} << QStringList{"target=gint", "size=10x3", "borders=none"}
        << none << "Empty set.";
    // This picture is too small to hold one such element, so the size must be checked before the
    // elements are counted, or the answer would be "Empty set."
    QTest::newRow("set, element over 4095")
        << QStringList{"ex_gray.png"} << QStringList{"target=gint", "size=4096x1"} << none
        << "Each element is 4096 x 1 pixels, more than gint's 4095 x 4095.";
    // Bitloom's own one-bit rules give mono, mono_alpha with a mask.
    QTest::newRow("invert") << QStringList{"ex_mono.png"}
                            << QStringList{"target=gint", "invert=true"}
                            << QStringList{"00009003 55000000 ff800000 0f000000"} << QString();
    QTest::newRow("threshold on grays")
        << QStringList{"ex_gray.png"}
        << QStringList{"target=gint", "threshold=300"}
        // Black (0) and dark (85 x 3 = 255) are at most 300; light and white are not.
        << QStringList{"00009003 cc800000 33000000 0f800000"} << QString();
    QTest::newRow("mask") << QStringList{"ex_mono_alpha.png"}
                          << QStringList{"target=gint", "mask=true"}
                          << QStringList{"01009003 db000000 92000000 00800000 00800000 "
                                         "ff800000 00000000"}
                          << QString();
    QTest::newRow("mask, forced mono")
        << QStringList{"ex_mono_alpha.png"}
        << QStringList{"target=gint", "mask=true", "profile=mono"} << none
        << "The picture has transparent at x 2, y 0, which the profile mono cannot hold.";
    // These are the rows of the threshold example cut into threes. Its first row, cc8, is 110 011
    // 001, which gives c0, 60 and 20 as the first words of the three elements.
    QTest::newRow("set under a threshold")
        << QStringList{"ex_gray.png"}
        << QStringList{"target=gint", "size=3x3", "borders=none", "threshold=300"}
        << QStringList{"00003003 c0000000 20000000 00000000", "00003003 60000000 80000000 60000000",
                       "00003003 20000000 c0000000 e0000000"}
        << QString();
    // Each frame chooses its own profile, so a mono and a gray image can stand in one animation.
    QTest::newRow("frames") << QStringList{"ex_mono.png", "ex_gray.png"}
                            << QStringList{"target=gint", "frames=true"}
                            << QStringList{"00009003 aa800000 00000000 f0800000",
                                           "82009003 aa800000 cc800000 55000000 33000000 "
                                           "f0800000 0f800000"}
                            << QString();
    QTest::newRow("frames, one forced too small")
        << QStringList{"ex_mono.png", "ex_gray.png"}
        << QStringList{"target=gint", "frames=true", "profile=mono"} << none
        << "Frame 1 has dark gray at x 1, y 0, which the profile mono cannot hold.";
    QTest::newRow("frames of two sizes")
        << QStringList{"ex_mono.png", "ex_bwb.png"} << QStringList{"target=gint", "frames=true"}
        << none << "The frames differ in size.";
    QTest::newRow("over 4095") << QStringList{"wide:4096x2"} << QStringList{"target=gint"} << none
                               << "The picture is 4096 x 2 pixels, more than gint's 4095 x 4095.";
    QTest::newRow("over 4095, one-bit rules")
        << QStringList{"wide:2x4096"} << QStringList{"target=gint", "invert=true"} << none
        << "The picture is 2 x 4096 pixels, more than gint's 4095 x 4095.";
    // The largest width that is still taken goes through the file readers too, and not only
    // through the encoder.
    QTest::newRow("4095 taken") << QStringList{"wide:4095x1"} << QStringList{"target=gint"}
                                << QStringList{"@0,0,4095,1"} << QString();
}

void TestGint::requestsGiveTheirText()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, images);
    QFETCH(QString, problem);

    Request request;
    // The kind is settled before the keys are applied, because apply_key is told the kind along
    // with each key.
    const bool set = keys.filter(QRegularExpression("^size=")).size() > 0;
    request.settings.kind = set ? Kind::Set : Kind::Image;
    for (const QString& key : keys) {
        // The split is at the first equals sign, so a value could hold another one.
        const int equals = key.indexOf('=');
        const std::string wrong = apply_key(request.settings.kind, key.left(equals).toStdString(),
                                            key.mid(equals + 1).toStdString(), &request);
        QVERIFY2(wrong.empty(), wrong.c_str());
    }
    // Keys that are each accepted may still contradict each other, so the finished request is
    // checked as a whole.
    QVERIFY2(conflict_of(request).empty(), conflict_of(request).c_str());
    const ConvertSettings& settings = request.settings;

    // Each picture read on the PNG road (its colours) and through Qt's loader.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::vector<std::unique_ptr<GintPictureView>> road, qt;
    std::vector<QImage> originals;
    for (int i = 0; i < files.size(); ++i) {
        QString path = vector(files[i]);
        // The form is wide:WIDTHxHEIGHT. The file is made in the temporary folder, since it only
        // matters for its size, and then takes the same road as the others.
        if (files[i].startsWith("wide:")) { // a gray picture of that size, light on the left
            const QStringList size = files[i].mid(5).split('x');
            QImage wide(size[0].toInt(), size[1].toInt(), QImage::Format_RGB32);
            wide.fill(Qt::white);
            wide.setPixel(0, 0, qRgb(150, 150, 150));
            path = dir.filePath(QStringLiteral("wide%1.png").arg(i));
            QVERIFY(wide.save(path));
        }
        std::unique_ptr<GintPictureView> colours;
        QCOMPARE(png_file_colour_view(QFile::encodeName(path).constData(), &colours), 0);
        road.push_back(std::move(colours));
        LoadOutcome outcome = LoadOutcome::Unreadable;
        originals.push_back(load_picture(path, &outcome));
        QCOMPARE(int(outcome), int(LoadOutcome::Loaded));
        qt.push_back(std::make_unique<QImageColours>(originals.back()));
    }
    // The pointers are borrowed from the views, which must stay alive until both declarations are
    // made.
    const auto pointers = [](const std::vector<std::unique_ptr<GintPictureView>>& views) {
        std::vector<const GintPictureView*> list;
        for (const auto& view : views)
            list.push_back(view.get());
        return list;
    };
    // The two readers must lead to the same text and the same refusal, so the choice of reader can
    // never be seen in the result.
    const GintDeclaration byRoad = gint_declaration(settings, pointers(road), "sprite");
    const GintDeclaration byQt = gint_declaration(settings, pointers(qt), "sprite");
    QCOMPARE(QString::fromStdString(byQt.text), QString::fromStdString(byRoad.text));
    QCOMPARE(QString::fromStdString(byQt.problem), QString::fromStdString(byRoad.problem));
    QCOMPARE(QString::fromStdString(byRoad.problem), problem);
    if (!problem.isEmpty()) {
        // A refused request gives no text at all, not even for the elements that came before the
        // one at fault.
        QVERIFY(byRoad.text.empty());
        return;
    }

    // The images, in order, with their headers and bytes.
    const GintParsed parsed = parsedText(byRoad.text);
    QCOMPARE(int(parsed.images.size()), images.size());
    QCOMPARE(byRoad.count, images.size());
    for (int i = 0; i < images.size(); ++i) {
        const GintParsedImage& image = parsed.images[std::size_t(i)];
        QCOMPARE(image.generation, settings.gint.generation);
        QByteArray want;
        // The rectangle is cut from the picture by Qt and encoded alone, so the declaration's own
        // cropping is checked against another one. The element chooses its profile from its own
        // pixels.
        if (images[i].startsWith('@')) {
            const QStringList r = images[i].mid(1).split(',');
            const QImage part =
                originals.front().copy(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
            const GintImage alone = encoded(rgbaOf(part));
            want = headerOf(alone) + bytesOf(alone.data);
        } else {
            want = hexBytes(images[i].toLatin1().constData());
        }
        QCOMPARE(hexText(headerOf(image.image) + bytesOf(image.image.data)), hexText(want));
    }
    // Sets and frames both end in an array of pointers; a single image has neither array nor count
    // and carries the name itself.
    const bool several = set || settings.frames;
    QCOMPARE(int(parsed.sets.size()), several ? 1 : 0);
    const std::string text = byRoad.text;
    if (several) {
        QCOMPARE(parsed.sets[0].name, std::string("sprite"));
        QCOMPARE(int(parsed.sets[0].members.size()), images.size());
        const std::string count = std::string("#define sprite_") +
                                  (settings.frames ? "FRAMES " : "COUNT ") +
                                  std::to_string(images.size()) + "\n";
        QVERIFY2(text.find(count) != std::string::npos, text.c_str());
    } else {
        QCOMPARE(parsed.images[0].name, std::string("sprite"));
    }
    QCOMPARE(text.rfind("#include <gint/display.h>\n", 0) == 0, settings.gint.include);

    // The text compiles against the stand-in header of its generation.
    const QString gcc = QStandardPaths::findExecutable(QStringLiteral("gcc"));
    // The test returns here instead of skipping, so that the checks already made still count as
    // passed.
    if (gcc.isEmpty())
        return;
    QFile source(dir.filePath("sprite.c"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    // A text written without its include needs the line supplied, or bopti_image_t would be
    // unknown to the compiler.
    if (!settings.gint.include)
        source.write("#include <gint/display.h>\n");
    source.write(text.data(), qint64(text.size()));
    source.close();
    const bool inlined = settings.gint.generation == GintStruct::Inline;
    QByteArray output;
    // Only the syntax and types are checked, with warnings as errors, so no object file is
    // written. The language standard again follows the struct form.
    QVERIFY2(run(gcc,
                 {inlined ? "-std=gnu99" : "-std=c99", "-Wall", "-Wextra", "-Werror",
                  "-fsyntax-only", "-I", standIn(settings.gint.generation), source.fileName()},
                 &output),
             output.constData());
}

// QImage and the file classes work without a GUI application object, so the test runs where there
// is no display.
QTEST_GUILESS_MAIN(TestGint)
#include "tst_gint.moc"
