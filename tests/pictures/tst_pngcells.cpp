// The PNG road's cells and colours against Qt's reader: wherever png_cells takes a file,
// loading it (load_picture) and reading its pixels as the one-bit rules read them (the sum
// of red, green and blue of QImage::pixel, the stored value of a premultiplied pixel;
// opaque where alpha is at least 128 after a conversion to ARGB32, everywhere for a
// picture without alpha) gives the same cells, and png_colours gives the colours of the
// conversion to ARGB32 (what gint's encoder reads). The files are the seed corpus's PNGs and a
// table written here: every colour type and bit depth, with and without tRNS, interlaced or not,
// odd sizes, and 16-bit samples at the edges of their rounding to 8 bits.
#include "QtCells.h"
#include "encoding.h"
#include "loading.h"
#include "picture.h"
#include "pngcells.h"
#include "pngchunks.h"
#include "pngcolours.h"
#include "pngroad.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

void appendBe32(QByteArray& out, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char(v >> shift));
}

QByteArray be16(unsigned v)
{
    return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v));
}

QByteArray chunk(const char* type, const QByteArray& body)
{
    const QByteArray typed = QByteArray(type, 4) + body;
    QByteArray out;
    appendBe32(out, quint32(body.size()));
    out += typed;
    appendBe32(out, png_crc(reinterpret_cast<const unsigned char*>(typed.constData()),
                            std::size_t(typed.size())));
    return out;
}

struct PngKind
{
    const char* name;
    int colour;
    int depth;
};

int channelsOf(int colour)
{
    return colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
}

// Samples from a fixed seed, every third one from the values that matter: both ends, each
// side of 127/128 (alpha and the threshold), and each side of the 16-bit rounding.
std::vector<unsigned> makeSamples(const PngKind& k, int count, int paletteSize, quint32 seed)
{
    static const unsigned near16[] = {0,     128,   129,   32639, 32640, 32767,
                                      32768, 32895, 32896, 65407, 65535};
    static const unsigned near8[] = {0, 1, 126, 127, 128, 129, 254, 255};
    const unsigned top = k.depth == 16 ? 65535u : (1u << k.depth) - 1u;
    quint32 state = seed * 2654435761u + 1u;
    std::vector<unsigned> values(static_cast<std::size_t>(count));
    for (unsigned& v : values) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        if (k.colour == 3)
            v = state % unsigned(paletteSize);
        else if (k.depth < 8 || state % 3 != 0)
            v = state % (top + 1);
        else
            v = k.depth == 16 ? near16[state / 3 % 11] : near8[state / 3 % 8];
    }
    return values;
}

// A PNG of the samples (channels a pixel, row by row), filter types Sub and None in turn.
QByteArray writePng(const PngKind& k, int width, int height, const std::vector<unsigned>& samples,
                    bool interlaced, const QByteArray& palette, const QByteArray& trns)
{
    struct Pass
    {
        int x0, y0, dx, dy;
    };
    const std::vector<Pass> passes =
        interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                   : std::vector<Pass>{{0, 0, 1, 1}};
    const int channels = channelsOf(k.colour);
    const int bpp = qMax(1, channels * k.depth / 8);
    QByteArray raw;
    int row = 0;
    for (const Pass& p : passes) {
        const int w = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
        const int h = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
        for (int j = 0; j < h && w > 0; ++j, ++row) {
            QByteArray line;
            quint32 acc = 0;
            int bits = 0;
            for (int i = 0; i < w; ++i) {
                const int x = p.x0 + i * p.dx, y = p.y0 + j * p.dy;
                for (int c = 0; c < channels; ++c) {
                    const unsigned v = samples[(std::size_t(y) * width + x) * channels + c];
                    if (k.depth == 16) {
                        line += be16(v);
                    } else {
                        acc = (acc << k.depth) | v;
                        if ((bits += k.depth) == 8) {
                            line.append(char(acc));
                            acc = 0;
                            bits = 0;
                        }
                    }
                }
            }
            if (bits > 0)
                line.append(char(acc << (8 - bits)));
            const bool sub = row % 2 == 1;
            raw.append(char(sub ? 1 : 0));
            for (int i = 0; i < line.size(); ++i)
                raw.append(sub && i >= bpp ? char(line[i] - line[i - bpp]) : line[i]);
        }
    }
    QByteArray header;
    appendBe32(header, quint32(width));
    appendBe32(header, quint32(height));
    header += char(k.depth);
    header += char(k.colour);
    header += QByteArray(2, '\0');
    header += char(interlaced ? 1 : 0);
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    file += chunk("IHDR", header);
    if (!palette.isEmpty())
        file += chunk("PLTE", palette);
    if (!trns.isEmpty())
        file += chunk("tRNS", trns);
    file += chunk("IDAT", qCompress(raw).mid(4)); // without Qt's length in front
    file += chunk("IEND", QByteArray());
    return file;
}

QString describe(const Picture& picture, std::size_t i)
{
    const std::uint16_t cell = picture.cells[i];
    return QStringLiteral("(%1, %2): sum %3%4")
        .arg(int(i % std::size_t(picture.width)))
        .arg(int(i / std::size_t(picture.width)))
        .arg(cell & picture_sum_bits)
        .arg(cell & picture_opaque ? QString() : QStringLiteral(", transparent"));
}

// Where the road gives colours (for gint), they are Qt's after a conversion to ARGB32,
// alpha and the colour of transparent pixels too; the road takes the files png_cells takes.
void compareColours(const unsigned char* data, std::size_t size, int cellsCode, const QImage& image)
{
    Rgba8Picture road;
    const int code = png_colours(data, size, &road);
    if (code != cellsCode) {
        QTest::qFail(
            qPrintable(
                QStringLiteral("png_colours gives %1, png_cells %2").arg(code).arg(cellsCode)),
            __FILE__, __LINE__);
        return;
    }
    if (code != 0)
        return;
    std::unique_ptr<GintPictureView> lazy;
    if (png_colour_view(data, size, &lazy) != 0 || !lazy) {
        QTest::qFail("png_colour_view refuses what png_colours takes", __FILE__, __LINE__);
        return;
    }
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (road.width != argb.width() || road.height != argb.height() ||
        lazy->width() != argb.width() || lazy->height() != argb.height()) {
        QTest::qFail("another size than Qt's", __FILE__, __LINE__);
        return;
    }
    // The view's rows are asked for last first, then in order: unfiltered once, in any order.
    std::vector<std::uint8_t> buffer(4 * std::size_t(argb.width()));
    const auto compareRow = [&](int y) {
        const std::uint8_t* rows[2] = {road.pixels.data() + 4 * std::size_t(y) * road.width,
                                       lazy->row(y, buffer.data())};
        for (const std::uint8_t* row : rows)
            for (int x = 0; x < argb.width(); ++x) {
                const QRgb qt = argb.pixel(x, y);
                const std::uint8_t* p = row + 4 * std::size_t(x);
                const QRgb ours = qRgba(p[0], p[1], p[2], p[3]);
                if (ours == qt)
                    continue;
                QTest::qFail(qPrintable(QStringLiteral("(%1, %2): %3 %4, Qt %5 (format %6)")
                                            .arg(x)
                                            .arg(y)
                                            .arg(row == rows[0] ? "road" : "view")
                                            .arg(ours, 8, 16, QLatin1Char('0'))
                                            .arg(qt, 8, 16, QLatin1Char('0'))
                                            .arg(int(image.format()))),
                             __FILE__, __LINE__);
                return false;
            }
        return true;
    };
    if (!compareRow(argb.height() - 1))
        return;
    for (int y = 0; y < argb.height(); ++y)
        if (!compareRow(y))
            return;
}

// Where the road gives cells, Qt gives the same, and the road's one-bit bytes and colours
// too. Returns whether the road took the file.
bool compareCells(const QByteArray& file)
{
    const auto* data = reinterpret_cast<const unsigned char*>(file.constData());
    Picture road;
    const int code = png_cells(data, std::size_t(file.size()), &road);
    if (code != 0) {
        Rgba8Picture colours;
        std::unique_ptr<GintPictureView> view;
        if (png_colours(data, std::size_t(file.size()), &colours) != code ||
            png_colour_view(data, std::size_t(file.size()), &view) != code)
            QTest::qFail("png_colours and png_cells take different files", __FILE__, __LINE__);
    }
    Image ml{0, nullptr};
    const int oneBit = encode_png(data, std::size_t(file.size()), &ml, nullptr, nullptr);
    release_image(&ml);
    if (code != 0) {
        if (code != 1)
            QTest::qFail("png_cells failed on a small picture", __FILE__, __LINE__);
        return false;
    }
    if (oneBit != 0) {
        QTest::qFail("png_cells took a file encode_png leaves to Qt", __FILE__, __LINE__);
        return true;
    }
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    LoadOutcome outcome = LoadOutcome::Unreadable;
    const QImage image = load_picture(&buffer, &outcome);
    if (outcome != LoadOutcome::Loaded) {
        QTest::qFail("the road took a file that the loader refuses", __FILE__, __LINE__);
        return true;
    }
    const Picture qt = qtCells(image);
    if (road.width != qt.width || road.height != qt.height) {
        QTest::qFail("another size than Qt's", __FILE__, __LINE__);
        return true;
    }
    for (std::size_t i = 0; i < qt.cells.size(); ++i) {
        if (road.cells[i] != qt.cells[i]) {
            const QString text = QStringLiteral("road %1, Qt %2 (format %3)")
                                     .arg(describe(road, i), describe(qt, i))
                                     .arg(int(image.format()));
            QTest::qFail(qPrintable(text), __FILE__, __LINE__);
            return true;
        }
    }
    if (road.hasAlpha != qt.hasAlpha)
        QTest::qFail("hasAlpha differs from Qt's", __FILE__, __LINE__);
    compareColours(data, std::size_t(file.size()), code, image);
    return true;
}

} // namespace

class PngCellsTest : public QObject
{
    Q_OBJECT

  private slots:
    void generated_data();
    void generated();
    void transparencyEdges_data();
    void transparencyEdges();
    void corpus();
};

void PngCellsTest::generated_data()
{
    QTest::addColumn<QByteArray>("file");
    const std::vector<PngKind> kinds = {
        {"gray1", 0, 1},    {"gray2", 0, 2},       {"gray4", 0, 4},         {"gray8", 0, 8},
        {"gray16", 0, 16},  {"gray+alpha8", 4, 8}, {"gray+alpha16", 4, 16}, {"rgb8", 2, 8},
        {"rgb16", 2, 16},   {"rgba8", 6, 8},       {"rgba16", 6, 16},       {"palette1", 3, 1},
        {"palette2", 3, 2}, {"palette4", 3, 4},    {"palette8", 3, 8},
    };
    const QSize sizes[] = {{1, 1}, {7, 3}, {9, 5}, {17, 13}};
    quint32 seed = 1;
    for (const PngKind& k : kinds) {
        const int colours = k.colour == 3 ? qMin(1 << k.depth, 6 + k.depth) : 0;
        QByteArray palette;
        for (int i = 0; i < colours; ++i) // sums on both sides of the threshold
            palette += QByteArray(1, char(40 * i)) + char(255 - 37 * i) + char(128 + i);
        const bool keyable = k.colour == 0 || k.colour == 2 || k.colour == 3;
        for (bool transparent : {false, true}) {
            if (transparent && !keyable)
                continue;
            for (bool interlaced : {false, true}) {
                for (const QSize& size : sizes) {
                    std::vector<unsigned> samples =
                        makeSamples(k, size.width() * size.height() * channelsOf(k.colour),
                                    qMax(colours, 1), seed++);
                    QByteArray trns;
                    if (transparent && k.colour == 3) {
                        const unsigned char alphas[] = {0, 127, 128, 255, 1, 254};
                        trns = QByteArray(reinterpret_cast<const char*>(alphas), qMin(colours, 6));
                    } else if (transparent) {
                        // The key is the colour of the pixel in the middle.
                        const std::size_t middle =
                            std::size_t(size.width() * size.height() / 2) * channelsOf(k.colour);
                        for (int c = 0; c < channelsOf(k.colour); ++c)
                            trns += be16(samples[middle + std::size_t(c)]);
                    }
                    QTest::addRow("%s%s%s %dx%d", k.name, transparent ? " tRNS" : "",
                                  interlaced ? " interlaced" : "", size.width(), size.height())
                        << writePng(k, size.width(), size.height(), samples, interlaced, palette,
                                    trns);
                }
            }
        }
    }
}

// tRNS chunks that libpng reads its own way: a second one, which it drops; a palette's
// alpha longer than the palette or before it, which it drops too (left to Qt here); a
// colour key of more than 8 bits on 8-bit samples, of which it compares the low byte.
void PngCellsTest::transparencyEdges_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("taken");
    const PngKind palette8{"palette8", 3, 8};
    const PngKind rgb8{"rgb8", 2, 8};
    QByteArray palette;
    for (int i = 0; i < 4; ++i)
        palette += QByteArray(1, char(40 * i)) + char(255 - 37 * i) + char(128 + i);
    const std::vector<unsigned> indices = makeSamples(palette8, 35, 4, 5);
    std::vector<unsigned> rgb = makeSamples(rgb8, 35 * 3, 1, 6);
    rgb[0] = 1;
    rgb[1] = 2;
    rgb[2] = 3;
    const QByteArray alphas("\x00\x10", 2);
    const QByteArray key = be16(1) + be16(2) + be16(3);
    const auto secondTrns = [](QByteArray file, const QByteArray& body) {
        const int end = file.indexOf("tRNS") + 4 + body.size() + 4;
        return file.insert(end, chunk("tRNS", body));
    };
    QTest::newRow("palette, two tRNS")
        << secondTrns(writePng(palette8, 7, 5, indices, false, palette, alphas),
                      QByteArray("\xff\xff", 2))
        << true;
    QTest::newRow("rgb8, two tRNS")
        << secondTrns(writePng(rgb8, 7, 5, rgb, false, QByteArray(), key),
                      be16(9) + be16(9) + be16(9))
        << true;
    QTest::newRow("palette, tRNS longer than PLTE")
        << writePng(palette8, 7, 5, indices, false, palette, QByteArray(6, '\x10')) << false;
    {
        QByteArray file = writePng(palette8, 7, 5, indices, false, palette, alphas);
        const int at = file.indexOf("tRNS") - 4;
        const QByteArray trns = file.mid(at, 12 + alphas.size());
        file.remove(at, trns.size());
        file.insert(file.indexOf("PLTE") - 4, trns);
        QTest::newRow("palette, tRNS before PLTE") << file << false;
    }
    QTest::newRow("rgb8, key of 257, 258, 259")
        << writePng(rgb8, 7, 5, rgb, false, QByteArray(), be16(257) + be16(258) + be16(259))
        << true;
}

void PngCellsTest::transparencyEdges()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, taken);
    QCOMPARE(compareCells(file), taken);
}

void PngCellsTest::generated()
{
    QFETCH(QByteArray, file);
    const bool taken = compareCells(file);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(taken, "the road left a plain PNG to Qt");
}

// The seed corpus's PNGs (after the road fuzzer's four header bytes): Qt's, ImageMagick's
// and hand-made ones. Most are taken; the rest are left to Qt.
void PngCellsTest::corpus()
{
    const QDir dir(QStringLiteral(BITLOOM_FUZZ_CORPUS));
    int taken = 0;
    int pngs = 0;
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray png = file.readAll().mid(4);
        if (!png.startsWith("\x89PNG"))
            continue;
        ++pngs;
        const bool took = compareCells(png);
        if (QTest::currentTestFailed()) {
            qWarning("in %s", qPrintable(name));
            return;
        }
        taken += took ? 1 : 0;
    }
    QVERIFY(pngs > 10);
    QVERIFY(taken > pngs / 2);
}

QTEST_GUILESS_MAIN(PngCellsTest)
#include "tst_pngcells.moc"
