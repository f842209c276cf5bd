/*
 * Checks the text written for C byte arrays: the bare initialiser that generate makes, and the
 * image, set and map declarations built around it. Short inputs are compared with texts spelled
 * out in the data rows, long ones with referenceInitialiser, a slower second writing of the same
 * rules, so a change of format has to be made there too. Qt Test runs a slot ending in _data
 * first, then the slot of the same name once per row, where QFETCH reads the columns by name. The
 * records under test borrow raw pointers into local arrays, which must outlive the call.
 */
#include "bytes.h"
#include "encoding.h"
#include "generating.h"
#include "qttext.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtTest>

namespace {

// The pointer is borrowed from the array, so it holds only while the array lives unchanged. The
// callers keep the array in a local variable across the call to generate.
const unsigned char* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// The initialiser written the slow, obvious way: one value at a time, measuring the current
// line with lastIndexOf after each comma.
QString referenceInitialiser(const QByteArray& bytes, int spaces, int wrap)
{
    // The opening brace and its space count toward the first line. With values of 255 and spaces,
    // 14 values give 2 + 13 x 5 + 4 = 71 characters and the 15th brings the line to 76, where it
    // breaks.
    QString text = QStringLiteral("{ ");
    // The last value is written after the loop because it takes no comma and no break may follow
    // it. The array must hold at least one byte, or at(last) would be asked for index -1.
    const int last = bytes.size() - 1;
    for (int i = 0; i < last; ++i) {
        // Going through uchar keeps a byte of 255 from being written as -1 where char is signed.
        text += QStringLiteral("%1,").arg(qlonglong(uchar(bytes.at(i))), 0, 10, QLatin1Char(' '));
        // Before the first break lastIndexOf gives -1, so the difference is the length plus one.
        // Later it counts the newline too, again one more than the line holds. Either way a line
        // breaks once it has 75 characters, its comma included, and the newline replaces the space
        // rather than following it.
        if (wrap != 0 && text.size() - text.lastIndexOf(QLatin1Char('\n')) > 75)
            text += QLatin1Char('\n');
        else if (spaces != 0)
            text += QLatin1Char(' ');
    }
    text += QStringLiteral("%1 }").arg(qlonglong(uchar(bytes.at(last))), 0, 10, QLatin1Char(' '));
    return text;
}

// The newlines themselves are not counted, and a text ending in a newline would give a last length
// of 0.
QVector<int> lineLengths(const QString& text)
{
    QVector<int> lengths;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        lengths.append(line.size());
    return lengths;
}

} // namespace

// The class has no fields, so no slot depends on what another one left behind and a single test or
// row can be run alone.
class TestGenerating : public QObject
{
    Q_OBJECT

  private slots:
    void writesWorkedExamples_data();
    void writesWorkedExamples();
    void wrapBreaksLinesOnceTheyHold75_data();
    void wrapBreaksLinesOnceTheyHold75();
    void matchesValueByValueWritingOnRandomRuns_data();
    void matchesValueByValueWritingOnRandomRuns();
    void imageDeclarationWrapsInitialiser_data();
    void imageDeclarationWrapsInitialiser();
    void setDeclarationHoldsOneRowPerElement_data();
    void setDeclarationHoldsOneRowPerElement();
    void mapDeclarationHoldsEveryCell_data();
    void mapDeclarationHoldsEveryCell();
    void recordWithoutBytesGivesNoDeclaration();
};

// A flag is on for any value but zero, so the rows with 2 expect the same text as those with 1.
void TestGenerating::writesWorkedExamples_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("spaces");
    QTest::addColumn<int>("wrap");
    QTest::addColumn<QString>("expected");

    const QByteArray three = bytesFrom({0, 255, 16});
    QTest::newRow("three, plain") << three << 0 << 0 << QStringLiteral("{ 0,255,16 }");
    QTest::newRow("three, spaces") << three << 1 << 0 << QStringLiteral("{ 0, 255, 16 }");
    // The whole text is 12 characters, far below the 75 at which a line breaks, so the wrap flag
    // changes nothing.
    QTest::newRow("three, wrap stays on one line")
        << three << 0 << 1 << QStringLiteral("{ 0,255,16 }");
    QTest::newRow("three, spaces and wrap") << three << 1 << 1 << QStringLiteral("{ 0, 255, 16 }");
    QTest::newRow("three, spaces flag 2") << three << 2 << 0 << QStringLiteral("{ 0, 255, 16 }");
    QTest::newRow("three, both flags 2") << three << 2 << 2 << QStringLiteral("{ 0, 255, 16 }");
    QTest::newRow("three, wrap flag 2") << three << 0 << 2 << QStringLiteral("{ 0,255,16 }");
    // A lone value has no comma, so there is nothing to put a space or a break after, and the nine
    // flag pairs share one expected text.
    for (int spaces : {0, 1, 2}) {
        for (int wrap : {0, 1, 2}) {
            const QByteArray name =
                "single byte, flags " + QByteArray::number(spaces) + " " + QByteArray::number(wrap);
            QTest::newRow(name.constData())
                << bytesFrom({7}) << spaces << wrap << QStringLiteral("{ 7 }");
        }
    }
    QTest::newRow("two, spaces") << bytesFrom({0, 255}) << 1 << 0 << QStringLiteral("{ 0, 255 }");
    QTest::newRow("two, plain") << bytesFrom({0, 255}) << 0 << 0 << QStringLiteral("{ 0,255 }");
    // The values sit on both sides of the steps from one digit to two and from two to three.
    QTest::newRow("digit counts") << bytesFrom({0, 9, 10, 99, 100, 255}) << 1 << 0
                                  << QStringLiteral("{ 0, 9, 10, 99, 100, 255 }");
    QTest::newRow("single zero") << bytesFrom({0}) << 0 << 0 << QStringLiteral("{ 0 }");
    QTest::newRow("single 255") << bytesFrom({255}) << 1 << 1 << QStringLiteral("{ 255 }");
}

void TestGenerating::writesWorkedExamples()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, spaces);
    QFETCH(int, wrap);
    QFETCH(QString, expected);

    QCOMPARE(generate(bytesOf(bytes), bytes.size(), spaces, wrap), expected);
}

void TestGenerating::wrapBreaksLinesOnceTheyHold75_data()
{
    QTest::addColumn<int>("spaces");
    QTest::addColumn<int>("wrap");
    QTest::addColumn<QVector<int>>("valuesPerLine");
    QTest::addColumn<QVector<int>>("lengths");

    // A full value takes 5 characters with its comma and space. The second line has no brace, so
    // 15 values reach only 74 and a 16th is needed: 15 x 5 + 4 = 79. The 9 values left give 8 x 5
    // + 3 and the closing 2, which is 45.
    QTest::newRow("spaces") << 1 << 1 << QVector<int>{15, 16, 9} << QVector<int>{76, 79, 45};
    QTest::newRow("spaces, flags 2")
        << 2 << 2 << QVector<int>{15, 16, 9} << QVector<int>{76, 79, 45};
    // Without spaces a value takes 4 characters: 2 + 19 x 4 = 78 on the first line, 19 x 4 = 76 on
    // the second, and "255,255 }" is 9.
    QTest::newRow("no spaces") << 0 << 1 << QVector<int>{19, 19, 2} << QVector<int>{78, 76, 9};
    QTest::newRow("no spaces, wrap flag 2")
        << 0 << 2 << QVector<int>{19, 19, 2} << QVector<int>{78, 76, 9};
}

void TestGenerating::wrapBreaksLinesOnceTheyHold75()
{
    QFETCH(int, spaces);
    QFETCH(int, wrap);
    QFETCH(QVector<int>, valuesPerLine);
    QFETCH(QVector<int>, lengths);

    // Forty bytes of 255 are written with three digits each, which makes the line lengths easy to
    // work out; the values per line in the rows add up to this 40.
    const QByteArray bytes(40, char(255));
    const QString text = generate(bytesOf(bytes), bytes.size(), spaces, wrap);

    QCOMPARE(lineLengths(text), lengths);
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QString separator = spaces != 0 ? QStringLiteral(", ") : QStringLiteral(",");
    for (int i = 0; i < lines.size(); ++i) {
        QStringList values;
        for (int k = 0; k < valuesPerLine.at(i); ++k)
            values.append(QStringLiteral("255"));
        QString expected = values.join(separator);
        if (i == 0)
            expected.prepend(QStringLiteral("{ "));
        // A broken line keeps its comma but has no space after it; only the last line carries the
        // closing brace.
        expected += i == lines.size() - 1 ? QStringLiteral(" }") : QStringLiteral(",");
        QCOMPARE(lines.at(i), expected);
    }
    // With spaces off, the two left are the ones inside the braces, so a break must not bring in a
    // space either.
    if (spaces == 0)
        QCOMPARE(text.count(QLatin1Char(' ')), 2);
}

void TestGenerating::matchesValueByValueWritingOnRandomRuns_data()
{
    QTest::addColumn<int>("spaces");
    QTest::addColumn<int>("wrap");

    for (int spaces : {0, 1, 2}) {
        for (int wrap : {0, 1, 2}) {
            const QByteArray name =
                "spaces " + QByteArray::number(spaces) + ", wrap " + QByteArray::number(wrap);
            QTest::newRow(name.constData()) << spaces << wrap;
        }
    }
}

void TestGenerating::matchesValueByValueWritingOnRandomRuns()
{
    QFETCH(int, spaces);
    QFETCH(int, wrap);

    // Each flag pair gets a seed of its own, from 1000 to 1022, so a failing run comes back
    // unchanged when the row is run again.
    QRandomGenerator random(quint32(1000 + 10 * spaces + wrap));
    for (int run = 0; run < 300; ++run) {
        const int length = 1 + int(random.bounded(600));
        // Pick the digit count first so that short values are as frequent as long ones
        // and lines end at every possible length.
        const int ranges[3][2] = {{0, 10}, {10, 100}, {100, 256}};
        const int digits = int(random.bounded(3));
        const bool mixed = random.bounded(2) == 0;
        QByteArray bytes;
        for (int i = 0; i < length; ++i) {
            // The upper ends are exclusive, so 256 lets 255 be drawn. A mixed run picks a digit
            // count for each byte, the others keep one count for the whole run.
            const int* range = ranges[mixed ? random.bounded(3) : quint32(digits)];
            bytes.append(char(random.bounded(range[0], range[1])));
        }
        const QString expected = referenceInitialiser(bytes, spaces, wrap);
        const QString actual = generate(bytesOf(bytes), bytes.size(), spaces, wrap);
        // The comparison reports only the two texts, so the warning adds the input bytes from
        // which the run can be rebuilt.
        if (actual != expected)
            qWarning("run %d, %d bytes: %s", run, length, bytes.toHex(' ').constData());
        QCOMPARE(actual, expected);
    }
}

void TestGenerating::imageDeclarationWrapsInitialiser_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("spaces");
    QTest::addColumn<int>("wrap");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two bytes, spaces")
        << bytesFrom({255, 0}) << 2 << 0 << QString()
        << QStringLiteral("static const unsigned char image[2] = { 255, 0 };\n");
    QTest::newRow("two bytes, plain")
        << bytesFrom({255, 0}) << 0 << 0 << QString()
        << QStringLiteral("static const unsigned char image[2] = { 255,0 };\n");
    QTest::newRow("other name") << bytesFrom({1, 2, 3}) << 1 << 0 << QStringLiteral("logo")
                                << QStringLiteral(
                                       "static const unsigned char logo[3] = { 1, 2, 3 };\n");
    // The name is put in as it stands, place markers and all.
    QTest::newRow("name holding place markers")
        << bytesFrom({255, 0}) << 1 << 0 << QStringLiteral("a%1%2")
        << QStringLiteral("static const unsigned char a%1%2[2] = { 255, 0 };\n");
    // The declaration's own text does not count toward the first line's 75 characters.
    const QByteArray long255(40, char(255));
    // The text before the brace is 39 characters, so the first line of the declaration comes to 39
    // + 76 = 115. If it were counted, the initialiser would break earlier than it does on its own.
    QTest::newRow("wrapped") << long255 << 2 << 2 << QString()
                             << QStringLiteral("static const unsigned char image[40] = ") +
                                    referenceInitialiser(long255, 1, 1) + QStringLiteral(";\n");
}

void TestGenerating::imageDeclarationWrapsInitialiser()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, spaces);
    QFETCH(int, wrap);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    // The record takes a pointer to writable bytes. Calling data() on the copy detaches it from
    // the fetched array, and the copy stays alive until the text is compared.
    QByteArray buffer = bytes;
    const Image image{int(buffer.size()), reinterpret_cast<unsigned char*>(buffer.data())};
    // An empty name column means that the argument is left out, which tests the default name as
    // well.
    const QString text = name.isEmpty() ? image_declaration(image, spaces, wrap)
                                        : image_declaration(image, spaces, wrap, name);
    QCOMPARE(text, expected);
}

void TestGenerating::setDeclarationHoldsOneRowPerElement_data()
{
    QTest::addColumn<QList<QByteArray>>("elements");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two one-byte elements")
        << QList<QByteArray>{bytesFrom({128}), bytesFrom({0})} << QString()
        << QStringLiteral("static const unsigned char set[2][1] = {\n\t{ 128 },\n\t{ 0 },\n};\n");
    // Four elements of three bytes make the two dimensions differ, so writing them in the wrong
    // order would show.
    QTest::newRow("count before size")
        << QList<QByteArray>{bytesFrom({1, 2, 3}), bytesFrom({4, 5, 6}), bytesFrom({7, 8, 9}),
                             bytesFrom({10, 11, 12})}
        << QString()
        << QStringLiteral("static const unsigned char set[4][3] = {\n\t{ 1, 2, 3 },\n"
                          "\t{ 4, 5, 6 },\n\t{ 7, 8, 9 },\n\t{ 10, 11, 12 },\n};\n");
    QTest::newRow("other name")
        << QList<QByteArray>{bytesFrom({9, 99})} << QStringLiteral("tiles")
        << QStringLiteral("static const unsigned char tiles[1][2] = {\n\t{ 9, 99 },\n};\n");
    QTest::newRow("name holding place markers")
        << QList<QByteArray>{bytesFrom({9, 99})} << QStringLiteral("t%2%3")
        << QStringLiteral("static const unsigned char t%2%3[1][2] = {\n\t{ 9, 99 },\n};\n");
    // Rows are written with spaces and never wrapped.
    const QByteArray long255(40, char(255));
    // The row holds 2 + 40 x 3 + 39 x 2 + 2 = 202 characters and still must not break.
    QTest::newRow("long element stays on one line")
        << QList<QByteArray>{long255} << QString()
        << QStringLiteral("static const unsigned char set[1][40] = {\n\t") +
               referenceInitialiser(long255, 1, 0) + QStringLiteral(",\n};\n");
}

void TestGenerating::setDeclarationHoldsOneRowPerElement()
{
    QFETCH(QList<QByteArray>, elements);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    QVector<unsigned char*> table;
    // The table keeps a pointer to each element's bytes in list order. The list must not change
    // after this loop, or the pointers could be left dangling.
    for (QByteArray& element : elements)
        table.append(reinterpret_cast<unsigned char*>(element.data()));
    // The second and third values stay 8 while the elements hold from 1 to 40 bytes, so the row
    // length in the text has to come from the fourth.
    const Set set{int(elements.size()), 8, 8, int(elements.first().size()), table.data()};
    const QString text = name.isEmpty() ? set_declaration(set) : set_declaration(set, name);
    QCOMPARE(text, expected);
}

void TestGenerating::mapDeclarationHoldsEveryCell_data()
{
    QTest::addColumn<QByteArray>("cells");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // The map is written as one flat array: two rows of three cells give map[6], with no trace of
    // the width.
    QTest::newRow("two rows")
        << bytesFrom({0, 1, 2, 255, 4, 5}) << 3 << QString()
        << QStringLiteral("static const unsigned char map[6] = { 0, 1, 2, 255, 4, 5 };\n");
    QTest::newRow("single cell") << bytesFrom({7}) << 1 << QString()
                                 << QStringLiteral("static const unsigned char map[1] = { 7 };\n");
    QTest::newRow("other name") << bytesFrom({3, 4}) << 1 << QStringLiteral("level")
                                << QStringLiteral(
                                       "static const unsigned char level[2] = { 3, 4 };\n");
    QTest::newRow("name holding place markers")
        << bytesFrom({3, 4}) << 1 << QStringLiteral("m%2")
        << QStringLiteral("static const unsigned char m%2[2] = { 3, 4 };\n");
    const QByteArray long255(40, char(255));
    QTest::newRow("long map stays on one line")
        << long255 << 8 << QString()
        << QStringLiteral("static const unsigned char map[40] = ") +
               referenceInitialiser(long255, 1, 0) + QStringLiteral(";\n");
}

void TestGenerating::mapDeclarationHoldsEveryCell()
{
    QFETCH(QByteArray, cells);
    QFETCH(int, width);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    // The width has to divide the number of cells; 6 cells of width 3 give a height of 2.
    const int height = int(cells.size()) / width;
    const Map map{int(cells.size()), width, height, reinterpret_cast<unsigned char*>(cells.data())};
    const QString text = name.isEmpty() ? map_declaration(map) : map_declaration(map, name);
    QCOMPARE(text, expected);
}

// A null data pointer gives an empty text whatever the sizes say. The sizes here are not zero, so
// it is the pointer that must be checked before a byte is read.
void TestGenerating::recordWithoutBytesGivesNoDeclaration()
{
    const Image image{6, nullptr};
    QCOMPARE(image_declaration(image, 1, 0), QString());
    QCOMPARE(image_declaration(image, 2, 2, QStringLiteral("logo")), QString());

    const Set set{2, 8, 8, 8, nullptr};
    QCOMPARE(set_declaration(set), QString());

    const Map map{4, 2, 2, nullptr};
    QCOMPARE(map_declaration(map), QString());
}

// The moc output is included after this because the Q_OBJECT class is declared in a source file
// and not in a header.
QTEST_MAIN(TestGenerating)
#include "tst_generating.moc"
