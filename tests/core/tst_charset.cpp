/*
 * Feeds parse_charset and describe_code_point from tables of rows and compares what comes back as
 * text. Lists of code points pass through runsOf first, which makes a charset of 256 entries short
 * enough to read in a row while keeping its order visible. Refused charsets are matched on a
 * fragment of the message, so the rest of the wording may change. The rows are independent and
 * share no state.
 */
#include "charset.h"

#include <QTest>

// The charsets as written: names, single code points, ranges, exclusions and overlaps,
// with the list each gives written as runs of hex code points, or the error each gives.
class CharsetTest : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test pairs the slots by name: lists_data fills the table, then lists runs once for each
    // row. A renamed slot must keep its partner's name plus _data.
    void lists_data();
    void lists();
    void errors_data();
    void errors();
    void descriptions_data();
    void descriptions();
};

namespace {

// "30-39,41" for U+0030..U+0039 then U+0041.
QString runsOf(const std::vector<char32_t>& codes)
{
    // Order is kept, not sorted: a run grows just while the next code is exactly one higher. The
    // codes 35, 30 to 34, 36 to 39 give 35,30-34,36-39, because 30 does not follow 35 and 36 does
    // not follow 34. A repeated code would start a new run and so show up. An empty list gives an
    // empty string.
    QStringList runs;
    for (std::size_t i = 0; i < codes.size();) {
        std::size_t j = i;
        // The bound is tested first, so codes[j + 1] is never read past the end.
        while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1)
            ++j;
        QString run = QString::number(uint(codes[i]), 16).toUpper();
        if (j > i)
            run += QLatin1Char('-') + QString::number(uint(codes[j]), 16).toUpper();
        runs << run;
        // j is at least i, so each pass moves on by one code or more and the loop ends.
        i = j + 1;
    }
    return runs.join(QLatin1Char(','));
}

} // namespace

void CharsetTest::lists_data()
{
    // The rows give plain literals, which Qt Test stores as QString, so the columns must have that
    // type.
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("runs");
    QTest::newRow("numeric") << "numeric"
                             << "30-39";
    QTest::newRow("upper") << "upper"
                           << "41-5A";
    QTest::newRow("alpha") << "alpha"
                           << "41-5A,61-7A";
    QTest::newRow("alnum: letters before digits") << "alnum"
                                                  << "41-5A,61-7A,30-39";
    QTest::newRow("print") << "print"
                           << "20-7E";
    QTest::newRow("ascii") << "ascii"
                           << "0-7F";
    QTest::newRow("256chars") << "256chars"
                              << "0-FF";
    // The runs ignore where a code came from: 0x41 and 'B' are neighbours and merge into 41-42,
    // while E9 stays apart.
    QTest::newRow("the three spellings of a point") << "U+00E9,0x41,'B'"
                                                    << "E9,41-42";
    QTest::newRow("lowercase hex and prefix") << "u+00e9,0Xff"
                                              << "E9,FF";
    // Two and three bytes of UTF-8 between the quotes must each count as one character.
    QTest::newRow("quoted UTF-8") << QString::fromUtf8("'é','€'") << "E9,20AC";
    // Inside quotes the comma does not separate parts and the dash does not make a range. Their
    // codes, 2C and 2D, are neighbours, hence the single run.
    QTest::newRow("quoted comma and dash") << "',','-'"
                                           << "2C-2D";
    QTest::newRow("range") << "U+2190-U+2193"
                           << "2190-2193";
    QTest::newRow("range of quoted characters") << "'a'-'c'"
                                                << "61-63";
    QTest::newRow("one-point range") << "0x41-0x41"
                                     << "41";
    // print is 20-7E, and taking out 40 splits it into 20-3F and 41-7E.
    QTest::newRow("the example of the help") << "print,U+00E0-U+00FF,0x2190-0x2193,U+20AC,~U+0040"
                                             << "20-3F,41-7E,E0-FF,2190-2193,20AC";
    // An exclusion applies to the whole list wherever it stands, so 35 is missing even though
    // numeric comes later.
    QTest::newRow("exclusion before what it removes") << "~'5',numeric"
                                                      << "30-34,36-39";
    QTest::newRow("excluded range") << "upper,~'B'-'Y'"
                                    << "41,5A";
    // The 5 stays where it was first named and is left out of the digits that follow.
    QTest::newRow("overlap keeps the first place") << "'5',numeric"
                                                   << "35,30-34,36-39";
    QTest::newRow("repeated names") << "numeric,numeric"
                                    << "30-39";
    QTest::newRow("order kept") << "'z','a'"
                                << "7A,61";
    QTest::newRow("last Unicode point") << "U+10FFFF"
                                        << "10FFFF";
}

void CharsetTest::lists()
{
    QFETCH(QString, listed);
    QFETCH(QString, runs);
    std::vector<char32_t> codes;
    std::string error;
    QVERIFY2(parse_charset(listed.toStdString(), &codes, &error), error.c_str());
    QCOMPARE(runsOf(codes), runs);
}

void CharsetTest::errors_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown name") << "digits"
                                  << "bad charset: \"digits\" is neither a name";
    QTest::newRow("empty") << ""
                           << "an empty part";
    // A comma always promises another part, so nothing after it is an error and not a harmless
    // ending.
    QTest::newRow("trailing comma") << "numeric,"
                                    << "an empty part";
    QTest::newRow("double comma") << "upper,,numeric"
                                  << "an empty part";
    QTest::newRow("bare hex") << "41"
                              << "\"41\" is neither";
    QTest::newRow("bad hex digit") << "U+00G9"
                                   << "\"U+00G9\" is neither";
    // One past the last code point, which the lists accept as U+10FFFF.
    QTest::newRow("past Unicode") << "U+110000"
                                  << "\"U+110000\" is neither";
    QTest::newRow("two characters quoted") << "'ab'"
                                           << "\"'ab'\" is neither";
    QTest::newRow("unclosed quote") << "'a"
                                    << "\"'a\" is neither";
    QTest::newRow("backward range") << "0x42-0x41"
                                    << "\"0x42-0x41\": the range ends before it starts";
    QTest::newRow("range with a name") << "numeric-upper"
                                       << "\"numeric-upper\": a range is two";
    QTest::newRow("open range") << "0x41-"
                                << "\"0x41-\": a range is two";
    // The message quotes the part without its tilde.
    QTest::newRow("exclusion of a bad part") << "numeric,~zz"
                                             << "\"zz\" is neither";
    // Each part is valid alone, but a charset with nothing left is refused and not returned as an
    // empty list.
    QTest::newRow("everything excluded") << "numeric,~numeric"
                                         << "leaves no character";
    // The byte E9 opens a three-byte UTF-8 sequence, and the closing quote cannot continue it.
    // Latin-1 carries it through the QString as one character until the test turns it back into a
    // byte.
    QTest::newRow("bad UTF-8") << QString::fromLatin1("'\xe9'") << "is neither";
}

void CharsetTest::errors()
{
    QFETCH(QString, listed);
    QFETCH(QString, message);
    std::vector<char32_t> codes{1, 2};
    std::string error;
    // Latin-1 rows carry raw bytes: the bad UTF-8 row must reach the parser as one byte.
    const std::string bytes = QTest::currentDataTag() == QByteArray("bad UTF-8")
                                  ? listed.toLatin1().toStdString()
                                  : listed.toStdString();
    QVERIFY(!parse_charset(bytes, &codes, &error));
    QVERIFY2(QString::fromStdString(error).contains(message), error.c_str());
    // Checked on every row, since most of the expected fragments leave this prefix out.
    QVERIFY(QString::fromStdString(error).startsWith(QLatin1String("bad charset: ")));
}

void CharsetTest::descriptions_data()
{
    // The column is uint, so the literals need their u suffix: Qt Test requires the type of the
    // value to match the column.
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("text");
    // Codes are padded to four hex digits, and longer ones such as 1F600 are written in full. The
    // character follows in quotes unless it is a control: 0A, 7F and 85 show the code alone, while
    // the space is still quoted.
    QTest::newRow("letter") << 0x41u << "U+0041 'A'";
    QTest::newRow("e acute") << 0xe9u << QString::fromUtf8("U+00E9 'é'");
    QTest::newRow("euro") << 0x20acu << QString::fromUtf8("U+20AC '€'");
    QTest::newRow("astral") << 0x1f600u << QString::fromUtf8("U+1F600 '😀'");
    QTest::newRow("control") << 0x0au << "U+000A";
    QTest::newRow("delete") << 0x7fu << "U+007F";
    QTest::newRow("C1 control") << 0x85u << "U+0085";
    QTest::newRow("space") << 0x20u << "U+0020 ' '";
}

void CharsetTest::descriptions()
{
    QFETCH(uint, code);
    QFETCH(QString, text);
    // The description is UTF-8 and fromStdString decodes it as such, so the accented and astral
    // rows compare as characters.
    QCOMPARE(QString::fromStdString(describe_code_point(char32_t(code))), text);
}

// The tests handle nothing but strings and numbers, so no application object is created.
QTEST_APPLESS_MAIN(CharsetTest)
#include "tst_charset.moc"
