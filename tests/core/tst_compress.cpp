/*
 * Packs byte arrays, unpacks them again and checks both directions, first against streams written
 * by hand and then against each other. The slots work in pairs: one ending in _data fills a table,
 * and Qt Test runs the slot of the same name once per row, fetching the columns by name.
 * Generators with fixed seeds make the input, so a failing row fails again on the next run.
 * Damaged, cut and altered streams go through unpackGuarded, which reports a write past the output
 * as a result of its own. The last slots unpack into rectangles of a 1024-byte screen and check
 * the names of the methods.
 */
#include "compress.h"

#define BITLOOM_UNPACK_IMPLEMENTATION
#include "bitloom/unpack.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QtTest>

#include <vector>

// Lets the enum travel through the test tables, which store their cells as QVariant. Bytes needs
// no such line, since Qt handles a std::vector of a type it already knows.
Q_DECLARE_METATYPE(Compression)

using Bytes = std::vector<std::uint8_t>;

namespace {

// Takes ints so that a row can mix characters, shifts and plain numbers; the low eight bits are
// kept, so 2 | 1 << 4 becomes the byte 18.
Bytes bytesOf(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(std::uint8_t(v));
    return out;
}

Bytes noise(std::size_t size, quint32 seed)
{
    // The same seed gives the same bytes on each run, and two different seeds keep blocks from
    // repeating one another by construction.
    QRandomGenerator random(seed);
    Bytes out(size);
    for (auto& b : out)
        b = std::uint8_t(random.bounded(256));
    return out;
}

// Screen-like bytes: runs of white and black with noisy edges, and a dither pattern that
// repeats every four rows of 16 bytes.
Bytes screenLike(std::size_t size, quint32 seed)
{
    QRandomGenerator random(seed);
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) {
        // From byte 64 on, three draws in four copy the byte 64 back, which is four rows of 16.
        // The test on i comes first because out[i - 64] does not exist before that. The remaining
        // draws give a random byte one time in three and otherwise 0x00 or 0xFF with equal chance.
        if (i >= 64 && random.bounded(4) != 0)
            out[i] = out[i - 64];
        else
            out[i] = random.bounded(3) == 0 ? std::uint8_t(random.bounded(256))
                                            : (random.bounded(2) ? 0x00 : 0xFF);
    }
    return out;
}

// Far repeats only: a block of noise, then the same block again much later.
Bytes farRepeat(std::size_t gap)
{
    Bytes block = noise(300, 7);
    Bytes out = block;
    // A seed other than the block's is needed here: with 7 again the filler would start with the
    // same 300 bytes and offer a nearer repeat. The second block starts 300 + gap bytes after the
    // first, so a gap of 5000 means a match 5300 back.
    Bytes filler = noise(gap, 8);
    out.insert(out.end(), filler.begin(), filler.end());
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

QByteArray hex(const Bytes& bytes)
{
    // Gives QCOMPARE a text to print, so that a mismatch shows both byte sequences as hex pairs.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())).toHex(' ');
}

// Unpacks into a buffer with guard bytes after size; fails the test if one changes.
std::size_t unpackGuarded(const Bytes& stream, std::size_t size, Bytes* out)
{
    constexpr std::size_t guard = 64;
    Bytes buffer(size + guard, 0xA5);
    // The decoder is told about size bytes although the buffer holds 64 more, so a write slightly
    // past the room lands in memory the test owns and can inspect. A changed guard byte returns
    // std::size_t(-1), which differs from 0, the result for a refused stream, and leaves *out as
    // it was.
    const std::size_t n = bitloom_unpack_bounded(stream.data(), stream.size(), buffer.data(), size);
    for (std::size_t i = size; i < buffer.size(); ++i)
        if (buffer[i] != 0xA5)
            return std::size_t(-1);
    // Drops the guard so that *out can be compared with the original data directly. Places the
    // decoder did not reach still hold 0xA5.
    buffer.resize(size);
    *out = buffer;
    return n;
}

} // namespace

class TestCompress : public QObject
{
    Q_OBJECT

  private slots:
    void handWorkedStreams_data();
    void handWorkedStreams();
    void roundTrips_data();
    void roundTrips();
    void autoKeepsTheSmallestAndNeverMoreThanRaw_data();
    void autoKeepsTheSmallestAndNeverMoreThanRaw();
    void damagedStreamsGiveZero_data();
    void damagedStreamsGiveZero();
    void cutAndFlippedStreamsStayInside_data();
    void cutAndFlippedStreamsStayInside();
    void vramTakesTheRectangleOnly_data();
    void vramTakesTheRectangleOnly();
    void vramRefusesWhatDoesNotFit_data();
    void vramRefusesWhatDoesNotFit();
    void namesOfTheMethods();
};

// Streams worked out by hand from the format the header describes: the encoder writes them
// and the decoder reads them back.
void TestCompress::handWorkedStreams_data()
{
    // A stream starts with the method byte, then the unpacked size, then the payload length. Both
    // numbers are in groups of seven bits, low group first, with the top bit set while another
    // group follows. In the first row 1, 6, 5 means method 1, six bytes out and five bytes of
    // payload.
    QTest::addColumn<Compression>("method");
    QTest::addColumn<Bytes>("data");
    QTest::addColumn<Bytes>("stream");
    // Run of four 5s (129 = 4 + 125, then the byte), two bytes as they are (count less one).
    QTest::newRow("rle run then bytes")
        << Compression::Rle << bytesOf({5, 5, 5, 5, 1, 2}) << bytesOf({1, 6, 5, 129, 5, 1, 1, 2});
    // 128 bytes as they are need one count of 127; the 129th a second count.
    Bytes literal(129);
    // Neighbouring values all differ, so the encoder finds no run and has to write plain bytes.
    for (std::size_t i = 0; i < literal.size(); ++i)
        literal[i] = std::uint8_t(i);
    // Size 129 is the groups 129, 1 (1 + 1 * 128). The payload is 1 + 128 + 1 + 1 = 131 bytes, so
    // its groups are 131, 1 (3 + 1 * 128). The closing 127 is the first count.
    Bytes literalStream = bytesOf({1, 129, 1, 131, 1, 127});
    literalStream.insert(literalStream.end(), literal.begin(), literal.begin() + 128);
    // The second count: one byte less one is 0, followed by that byte, whose value is 128.
    literalStream.push_back(0);
    literalStream.push_back(128);
    QTest::newRow("rle 129 bytes, two counts, sizes in two groups")
        << Compression::Rle << literal << literalStream;
    // a b c as they are (flags 0, 1, 2 clear), then a near match 3 back, 6 long:
    // (6 - 2) << 4 | (3 - 1).
    QTest::newRow("lzss bytes then an overlapping near match")
        << Compression::Lzss << bytesOf({'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'})
        << bytesOf({2, 9, 5, 0x08, 'a', 'b', 'c', 0x42});
    // 300 zeros (size 300 in two groups: 0xAC 0x02): one byte, then a far match 1 back, 299
    // long = 3 + 255 (all 8 length bits of the narrowest window set) + 41 more: the word
    // 255 << 7 | 0, high byte first with its top bit set.
    QTest::newRow("lzss far match with its extra byte")
        << Compression::Lzss << Bytes(300, 0)
        << bytesOf({2, 0xAC, 0x02, 5, 0x02, 0x00, 0xFF, 0x80, 41});
    // Noise, then the same 40 bytes 200 back: a far match in a window of 256 (method
    // 2 | 1 << 4), the word (40 - 3) << 8 | (200 - 1).
    Bytes far = noise(240, 11);
    std::copy(far.begin(), far.begin() + 40, far.begin() + 200);
    // Size 240 has the low group 112, written with its top bit as 240, and the high group 1. The
    // two zeros hold the place of the payload length, which is known only after the payload has
    // been built.
    Bytes farStream = bytesOf({2 | 1 << 4, 240, 1, 0, 0});
    std::size_t payload = 0;
    for (std::size_t i = 0; i < 200; ++i) {
        // A flag byte precedes each eight items, and here it is 0 because all eight are plain
        // bytes. The 200 bytes fill exactly 25 such groups, which makes the payload 225 so far and
        // leaves the match to open a new group.
        if (i % 8 == 0) {
            farStream.push_back(0);
            ++payload;
        }
        farStream.push_back(far[i]);
        ++payload;
    }
    // Bit 0 set marks the first item of this group as a match. The word 37 << 8 | 199 follows with
    // its high byte first and the top bit of that byte set, the mark of a far match.
    farStream.push_back(0x01);
    farStream.push_back(0x80 | 37);
    farStream.push_back(199);
    payload += 3;
    // With the last three bytes the payload is 228: low group 100, stored as 228 with its top bit,
    // and high group 1.
    farStream[3] = std::uint8_t(payload & 0x7F) | 0x80;
    farStream[4] = std::uint8_t(payload >> 7);
    QTest::newRow("lzss far match in a wider window") << Compression::Lzss << far << farStream;
}

void TestCompress::handWorkedStreams()
{
    QFETCH(Compression, method);
    QFETCH(Bytes, data);
    QFETCH(Bytes, stream);
    const auto packed = pack(method, data.data(), data.size());
    QVERIFY(packed);
    QCOMPARE(hex(packed->bytes), hex(stream));
    Bytes out(data.size());
    // Reads the stream from the table, not the encoder's result, and through the call that takes
    // no stream length, so the decoder has to find the end from the header.
    QCOMPARE(bitloom_unpack(stream.data(), out.data(), out.size()), data.size());
    QCOMPARE(hex(out), hex(data));
}

void TestCompress::roundTrips_data()
{
    QTest::addColumn<Bytes>("data");
    // The value 129 also serves as a run count in the hand-worked stream; here it has to survive
    // as data. With one byte of data, the check for too little room runs with a room of zero.
    QTest::newRow("one byte") << bytesOf({0x81});
    QTest::newRow("two bytes") << bytesOf({0, 0});
    QTest::newRow("three equal bytes") << bytesOf({7, 7, 7});
    QTest::newRow("white screen") << Bytes(1024, 0x00);
    QTest::newRow("black screen") << Bytes(1024, 0xFF);
    QTest::newRow("noise screen") << noise(1024, 1);
    QTest::newRow("screen-like") << screenLike(1024, 2);
    // Runs of 1 to 139 equal bytes, each of another value so that neighbours do not join. A run is
    // counted as its length + 125, so one count byte reaches 255 - 125 = 130 at most and the
    // longer runs have to be split.
    QTest::newRow("runs of every length") << [] {
        Bytes b;
        for (int n = 1; n < 140; ++n)
            b.insert(b.end(), std::size_t(n), std::uint8_t(n));
        return b;
    }();
    QTest::newRow("a repeat 5000 bytes back") << farRepeat(5000);
    QTest::newRow("a repeat 30000 bytes back") << farRepeat(30000);
    QTest::newRow("sheet of 64 screens") << screenLike(65536, 3);
}

void TestCompress::roundTrips()
{
    QFETCH(Bytes, data);
    for (Compression method : {Compression::Rle, Compression::Lzss, Compression::Auto}) {
        const auto packed = pack(method, data.data(), data.size());
        // Auto gives no result when packing would not make the data smaller. A method asked for by
        // name has to give a stream even when that stream is longer than the data.
        if (method == Compression::Auto && !packed)
            continue; // the raw bytes stay: checked below
        QVERIFY(packed);
        QVERIFY(packed->method != Compression::Auto);
        Bytes out;
        QCOMPARE(unpackGuarded(packed->bytes, data.size(), &out), data.size());
        QVERIFY2(out == data, compressionName(method));
        // The stream's own length bounds the reading without packed_size; more room is fine.
        Bytes roomy(data.size() + 10, 0);
        // The result is the size from the header, not the room, although ten more bytes were on
        // offer.
        QCOMPARE(bitloom_unpack(packed->bytes.data(), roomy.data(), roomy.size()), data.size());
        QVERIFY(std::equal(data.begin(), data.end(), roomy.begin()));
        // Less room than the stream holds writes nothing past it and fails.
        QCOMPARE(unpackGuarded(packed->bytes, data.size() - 1, &out), std::size_t(0));
    }
}

void TestCompress::autoKeepsTheSmallestAndNeverMoreThanRaw_data()
{
    QTest::addColumn<Bytes>("data");
    QTest::addColumn<bool>("packs");
    // Read only where packs is true; rows that stay raw return before it is compared, so their
    // value has no effect.
    QTest::addColumn<Compression>("expected");
    QTest::newRow("noise stays raw") << noise(1024, 4) << false << Compression::Rle;
    QTest::newRow("one byte stays raw") << bytesOf({0}) << false << Compression::Rle;
    // Ten equal bytes take five as run lengths: 1, 10, 2, 135, 'a', where 135 = 10 + 125. In lzss
    // the three header bytes are followed by at least a flag byte, the 'a' and a match of one
    // byte, which makes six.
    QTest::newRow("a short run: run lengths") << Bytes(10, 'a') << true << Compression::Rle;
    QTest::newRow("screen-like: lzss") << screenLike(1024, 5) << true << Compression::Lzss;
}

void TestCompress::autoKeepsTheSmallestAndNeverMoreThanRaw()
{
    QFETCH(Bytes, data);
    QFETCH(bool, packs);
    QFETCH(Compression, expected);
    const auto chosen = pack(Compression::Auto, data.data(), data.size());
    QCOMPARE(bool(chosen), packs);
    const std::size_t rle = packRle(data.data(), data.size()).size();
    const std::size_t lzss = packLzss(data.data(), data.size()).size();
    // Without a stream there is nothing to dereference, so these rows end here. The comparison
    // includes equality: a stream as long as the data is no gain and the data stays raw.
    if (!packs) {
        QVERIFY(std::min(rle, lzss) >= data.size());
        return;
    }
    QCOMPARE(chosen->method, expected);
    QCOMPARE(chosen->bytes.size(), std::min(rle, lzss));
    QVERIFY(chosen->bytes.size() < data.size());
}

void TestCompress::damagedStreamsGiveZero_data()
{
    QTest::addColumn<Bytes>("stream");
    // The room offered for the output. Most rows break a single rule and are well formed
    // otherwise, so that no other check can refuse them first.
    QTest::addColumn<int>("size");
    QTest::newRow("no method") << bytesOf({0, 3, 1, 0, 9}) << 3;
    QTest::newRow("unknown method") << bytesOf({3, 1, 2, 0, 9}) << 1;
    QTest::newRow("lzss with stray bits") << bytesOf({2 | 0x80, 1, 2, 0, 9}) << 1;
    QTest::newRow("more than the room") << bytesOf({1, 4, 2, 129, 9}) << 3;
    QTest::newRow("an empty asset") << bytesOf({1, 0, 0}) << 4;
    // The groups add up to 4, and the run of four 9s behind them is valid and fits; the number of
    // groups is what gets the stream refused.
    QTest::newRow("size field of five groups")
        << bytesOf({1, 0x84, 0x80, 0x80, 0x80, 0, 2, 129, 9}) << 8;
    QTest::newRow("length past the data") << bytesOf({1, 4, 3, 129, 9}) << 4;
    QTest::newRow("rle copy past the data") << bytesOf({1, 4, 3, 3, 9, 9}) << 4;
    QTest::newRow("rle run without its byte") << bytesOf({1, 4, 1, 129}) << 4;
    QTest::newRow("rle makes too few") << bytesOf({1, 5, 2, 129, 9}) << 5;
    // The room of 8 would take the run of four, so the size of 3 in the header is what has to stop
    // it.
    QTest::newRow("rle makes too many") << bytesOf({1, 3, 2, 129, 9}) << 8;
    QTest::newRow("rle bytes after the end") << bytesOf({1, 4, 4, 129, 9, 0, 1}) << 8;
    // 0x11 is a match of (1 + 2) = 3 bytes from (1 + 1) = 2 back, but a single byte has been
    // written so far.
    QTest::newRow("lzss near match before the start") << bytesOf({2, 4, 3, 0x02, 'a', 0x11}) << 4;
    QTest::newRow("lzss near match past the end") << bytesOf({2, 4, 3, 0x02, 'a', 0x30}) << 4;
    QTest::newRow("lzss far match cut") << bytesOf({2, 4, 3, 0x02, 'a', 0x80}) << 4;
    QTest::newRow("lzss far match before the start")
        << bytesOf({2, 4, 4, 0x02, 'a', 0x80, 0x01}) << 4;
    // Without its top bit the word is 0x0080. Its low seven bits give a distance of 1 and the bits
    // above them a length of 1 + 3 = 4, which after the 'a' makes five bytes where four are
    // announced.
    QTest::newRow("lzss far match past the end") << bytesOf({2, 4, 4, 0x02, 'a', 0x80, 0x80}) << 4;
    QTest::newRow("lzss extra byte missing") << bytesOf({2, 9, 4, 0x02, 'a', 0xFF, 0x80}) << 9;
    QTest::newRow("lzss flag byte alone") << bytesOf({2, 1, 3, 0x00, 'a', 0x00}) << 1;
    QTest::newRow("lzss byte past the end") << bytesOf({2, 1, 3, 0x00, 'a', 'b'}) << 1;
}

void TestCompress::damagedStreamsGiveZero()
{
    QFETCH(Bytes, stream);
    QFETCH(int, size);
    Bytes out;
    // Zero shows two things at once: the stream was refused, and no guard byte changed, since that
    // would have given std::size_t(-1).
    QCOMPARE(unpackGuarded(stream, std::size_t(size), &out), std::size_t(0));
}

// Every cut of a stream fails within the bytes left, and every single flipped bit either
// fails or unpacks inside the room: what the fuzzer checks at length, here on every method.
void TestCompress::cutAndFlippedStreamsStayInside_data()
{
    QTest::addColumn<Compression>("method");
    QTest::addColumn<Bytes>("data");
    QTest::newRow("rle screen-like") << Compression::Rle << screenLike(1024, 6);
    QTest::newRow("lzss screen-like") << Compression::Lzss << screenLike(1024, 6);
    QTest::newRow("lzss long runs") << Compression::Lzss << Bytes(2000, 0x55);
    QTest::newRow("lzss far repeat") << Compression::Lzss << farRepeat(3000);
}

void TestCompress::cutAndFlippedStreamsStayInside()
{
    QFETCH(Compression, method);
    QFETCH(Bytes, data);
    const Bytes stream = pack(method, data.data(), data.size())->bytes;
    Bytes out;
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
        // A copy of exactly cut bytes, so that the sanitizers see a read past it.
        const Bytes shorter(stream.begin(), stream.begin() + std::ptrdiff_t(cut));
        QCOMPARE(unpackGuarded(shorter, data.size(), &out), std::size_t(0));
    }
    // Works on bytes 0, 3, 6 and so on, and flips their eight bits one at a time, each in a fresh
    // copy, so that a single bit differs from the valid stream.
    for (std::size_t at = 0; at < stream.size(); at += 3)
        for (int bit = 0; bit < 8; ++bit) {
            Bytes flipped = stream;
            flipped[at] ^= std::uint8_t(1 << bit);
            const std::size_t n = unpackGuarded(flipped, data.size(), &out);
            QVERIFY2(n != std::size_t(-1), "wrote past the room");
            // A flipped bit in a plain byte still gives a stream that unpacks, to other data, so
            // the contents are not compared here.
            QVERIFY(n == 0 || n <= data.size());
        }
}

void TestCompress::vramTakesTheRectangleOnly_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("whole screen") << 0 << 0 << 128 << 64;
    // A width of 17 takes three bytes a row, so bytes 1 to 3 of rows 3 to 12 change, the unused
    // bits of the third byte included.
    QTest::newRow("17 x 10 at 8, 3") << 8 << 3 << 17 << 10;
    QTest::newRow("bottom right corner") << 120 << 60 << 8 << 4;
    QTest::newRow("one pixel") << 64 << 0 << 1 << 1;
    QTest::newRow("wide band") << 16 << 20 << 112 << 9;
}

void TestCompress::vramTakesTheRectangleOnly()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, width);
    QFETCH(int, height);
    const int rowBytes = (width + 7) / 8;
    const Bytes picture = screenLike(std::size_t(rowBytes * height), 9);
    for (Compression method : {Compression::Rle, Compression::Lzss}) {
        const Bytes stream = pack(method, picture.data(), picture.size())->bytes;
        Bytes vram(1024, 0xA5);
        QCOMPARE(bitloom_unpack_vram(stream.data(), vram.data(), x, y, width, height),
                 picture.size());
        for (int row = 0; row < 64; ++row)
            for (int col = 0; col < 16; ++col) {
                // The rectangle is counted in whole bytes: it starts at column x / 8 and is
                // rowBytes wide. The screen bytes outside it must still hold the 0xA5 they were
                // filled with.
                const bool inside =
                    row >= y && row < y + height && col >= x / 8 && col < x / 8 + rowBytes;
                const int expected =
                    inside ? picture[std::size_t((row - y) * rowBytes + col - x / 8)] : 0xA5;
                if (vram[std::size_t(row * 16 + col)] != expected)
                    QFAIL(qPrintable(QStringLiteral("%1: byte %2 of row %3")
                                         .arg(compressionName(method))
                                         .arg(col)
                                         .arg(row)));
            }
    }
}

void TestCompress::vramRefusesWhatDoesNotFit_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Length of the data in the stream. In the rows with a bad position it equals what the
    // rectangle takes, such as 2 * 4 = 8 for 16 x 4, so the position alone causes the refusal; the
    // last row gives 9 instead.
    QTest::addColumn<int>("streamBytes");
    QTest::newRow("x between bytes") << 3 << 0 << 8 << 8 << 8;
    QTest::newRow("past the right edge") << 120 << 0 << 16 << 4 << 8;
    QTest::newRow("past the bottom") << 0 << 60 << 8 << 5 << 5;
    QTest::newRow("left of the screen") << -8 << 0 << 8 << 1 << 1;
    QTest::newRow("no pixels") << 0 << 0 << 0 << 4 << 1;
    QTest::newRow("stream of another size") << 0 << 0 << 16 << 4 << 9;
}

void TestCompress::vramRefusesWhatDoesNotFit()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, streamBytes);
    const Bytes picture = screenLike(std::size_t(streamBytes), 10);
    const Bytes stream = packLzss(picture.data(), picture.size());
    Bytes vram(1024, 0xA5);
    QCOMPARE(
        bitloom_unpack_vram_bounded(stream.data(), stream.size(), vram.data(), x, y, width, height),
        std::size_t(0));
    // A refusal must come before the first write, since even a partly drawn picture would fail
    // here.
    QVERIFY(std::all_of(vram.begin(), vram.end(), [](std::uint8_t b) { return b == 0xA5; }));
}

void TestCompress::namesOfTheMethods()
{
    for (Compression c : {Compression::Rle, Compression::Lzss, Compression::Auto})
        QCOMPARE(compressionNamed(compressionName(c)), std::optional<Compression>(c));
    QCOMPARE(compressionNamed("zlib"), std::optional<Compression>());
    // The names are matched with regard to case, so upper case finds no method.
    QCOMPARE(compressionNamed("LZSS"), std::optional<Compression>());
}

// The tests use no event loop, so no application object is made.
QTEST_APPLESS_MAIN(TestCompress)
#include "tst_compress.moc"
