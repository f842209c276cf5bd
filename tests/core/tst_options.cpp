// The option table, its argument walker and its help against the command line as it was
// before the table: options-today.json beside this test holds, for each row of the tables
// below, what that parser made of the arguments (the request's fields, or the text the
// program printed and its exit status), the keys a manifest's entry took and the keys it
// missed. Literal rows and the help files beside this test pin the texts as well.
#include "ProgramRun.h"

#include "helptext.h"
#include "nametables.h"
#include "optionparser.h"
#include "options.h"
#include "reporter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

namespace {

// Must spell a bool the way the records do, as 1 or 0: these texts are compared as they stand, so
// another spelling would fail each row that compares a bool field.
QString yes(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Decodes as UTF-8, so bytes that are no UTF-8 come out as U+FFFD. Where exact bytes matter, the
// tests go through QByteArray::fromStdString or std::string instead.
QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

// Puts a bar between the values, so the pictures "-", "-o" and "--wrap" become "-|-o|--wrap". An
// empty vector and a vector holding one empty string both give an empty text.
QString joined(const std::vector<std::string>& values)
{
    QStringList list;
    for (const std::string& value : values)
        list << text(value);
    return list.join(QLatin1Char('|'));
}

// The request as "field=value" lines, as options-today.json holds the old parser's.
QStringList fieldsOf(const Request& request)
{
    // The result is compared as a whole list, so the order, the labels and the number of lines
    // must stay those of the records in options-today.json. Enumerations go in as their numbers:
    // putting an enumerator before the others shifts them and shows up here, even when the parser
    // itself has not changed.
    const ConvertSettings& s = request.settings;
    return {
        "command=" + text(request.command),
        "picture=" + text(request.picture),
        "pictures=" + joined(request.pictures),
        "tileset=" + text(request.tileset),
        "output=" + text(request.output),
        "outputDir=" + text(request.outputDir),
        "depfile=" + text(request.depfile),
        "manifest=" + text(request.manifest),
        "tiled=" + text(request.tiled),
        "tilesetOut=" + text(request.tilesetOut),
        "tileProperty=" + text(request.tileProperty),
        "jobs=" + QString::number(request.jobs),
        "scale=" + QString::number(request.scale),
        "constants=" + yes(request.constants),
        "acceptUnmatched=" + yes(request.acceptUnmatched),
        "sync=" + yes(request.sync),
        "layoutGiven=" + yes(s.layoutGiven),
        "given=" + joined(request.given),
        "kind=" + QString::number(int(s.kind)),
        "name=" + text(s.name),
        "variant=" + yes(s.variant),
        "spaces=" + yes(s.form.spaces),
        "wrap=" + yes(s.form.wrap),
        "hex=" + yes(s.form.hex),
        "size=" + QString::number(s.width) + 'x' + QString::number(s.height),
        "borders=" + QString::number(int(s.borders)),
        "layout=" + QString::number(int(s.layout)),
        "mask=" + yes(s.rules.mask),
        "polarity=" + QString::number(int(s.rules.polarity)),
        "gray=" + yes(s.rules.gray),
        "threshold=" + QString::number(s.rules.threshold),
        "invert=" + yes(s.rules.invert),
        "dither=" + QString::number(int(s.rules.dither)),
        "frames=" + yes(s.frames),
        "flips=" + yes(s.indices.flips),
        "indexBytes=" + QString::number(s.indices.indexBytes),
        "empty=" + QString::number(s.indices.empty),
        "extended=" + yes(s.extended()),
        "pngRoadTakes=" + yes(png_road_takes(request)),
    };
}

// Puts the program's name in front, since parse_arguments takes the vector in the form of main's
// argv, where the first word is no argument. An empty list therefore still gives one element.
std::vector<std::string> argvOf(const QStringList& arguments)
{
    std::vector<std::string> argv{"bitloom-convert"};
    for (const QString& argument : arguments)
        argv.push_back(argument.toStdString());
    return argv;
}

// What the program prints for a parse that asks for no conversion.
Run printedBy(const ParsedArguments& parsed)
{
    // Meant for a parse whose result is not Convert: a result other than PrintText is treated as a
    // usage error, so a Convert passed in here would come out as a refusal. Help and version go to
    // standard output, refusals to standard error.
    Run run;
    if (parsed.result == Parsed::PrintText) {
        run.status = exit_ok;
        run.out = QByteArray::fromStdString(parsed.text);
    } else {
        // The message goes through Reporter rather than being put together here, so the
        // "bitloom-convert: " in front and the line breaks are the reporter's own. The hint is
        // added with plain and gets no prefix.
        Reporter report;
        report.error(parsed.text);
        report.plain(parsed.hint);
        // open_memstream owns and grows this buffer and sets told and size when the stream is
        // flushed or closed. That is why fclose stands in the condition below, ahead of the line
        // that reads them. The buffer is released with free, which also takes the null left behind
        // when no stream could be opened.
        char* told = nullptr;
        std::size_t size = 0;
        std::FILE* stream = open_memstream(&told, &size);
        // Status and text are set together, and after the stream has closed well. If a step fails,
        // run keeps the values it was made with, so the comparison of the caller has no
        // half-written message to work on.
        if (stream && report.flush(stream) && std::fclose(stream) == 0) {
            run.err = QByteArray(told, int(size));
            run.status = exit_usage;
        }
        std::free(told);
    }
    return run;
}

// A value that is no array gives an empty list, and an item that is no string gives an empty text.
// A record without the field asked for therefore looks like an empty one, which is why the tests
// check that the record itself exists before they compare.
QStringList stringsOf(const QJsonValue& value)
{
    QStringList strings;
    for (const QJsonValue& item : value.toArray())
        strings << item.toString();
    return strings;
}

// What the old parser gave for the current row of a table: its record in options-today.json.
QJsonObject pinnedRecord(const char* section)
{
    // Read once, at the first call, and kept for the rest of the run. A file that cannot be opened
    // or parsed leaves an empty object; each lookup then comes back empty and the callers stop at
    // their "no pinned record of this row" check.
    static const QJsonObject pinned = [] {
        QFile file(QStringLiteral(BITLOOM_SOURCE_DIR "/tests/core/options-today.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }();
    // The record is found by section and then by the name of the data row that is running. Row
    // names are thus keys into the file: renaming a row in a _data function cuts it off from its
    // record. The call makes sense only from a test that is running a row.
    return pinned.value(QLatin1String(section))
        .toObject()
        .value(QString::fromUtf8(QTest::currentDataTag()))
        .toObject();
}

// The text a pinned record says the program printed.
Run pinnedRun(const QJsonObject& record)
{
    // A record without a status gives -1, so it cannot pass for a successful run with status 0.
    // Absent texts become empty ones.
    Run run;
    run.status = record.value(QLatin1String("status")).toInt(-1);
    run.out = record.value(QLatin1String("out")).toString().toUtf8();
    run.err = record.value(QLatin1String("err")).toString().toUtf8();
    return run;
}

} // namespace

// Qt Test pairs the slots by name: x_data fills the table, then x runs once for each row of it,
// and QFETCH picks the columns by the names given to addColumn. A test made of such a pair needs
// both slots declared here. Four tests look their rows up in options-today.json, in the sections
// "parses", "brokenBytes", "keys" and "missing"; the others hold their expectations in this file,
// in the help files, or take them from Qt.
class TestOptions : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();

    void sameAsTodaysProgram_data();
    void sameAsTodaysProgram();
    void brokenBytesShownAsToday_data();
    void brokenBytesShownAsToday();
    void shownTextAsQtDecodesIt_data();
    void shownTextAsQtDecodesIt();
    void knownTexts_data();
    void knownTexts();
    void knownRequests_data();
    void knownRequests();
    void helpMatchesItsFile_data();
    void helpMatchesItsFile();

    void manifestKeysAsToday_data();
    void manifestKeysAsToday();
    void gintOptions_data();
    void gintOptions();
    void missingKeysAsToday_data();
    void missingKeysAsToday();
    void integersReadAsQtReadsThem_data();
    void integersReadAsQtReadsThem();

    void nameTablesMakeTheMessages_data();
    void nameTablesMakeTheMessages();
    void arrayNamesRefusedAsToday_data();
    void arrayNamesRefusedAsToday();
    void copyCommandSpellsTheWindowsOrder_data();
    void copyCommandSpellsTheWindowsOrder();
    void shellWordReadsBack_data();
    void shellWordReadsBack();

    void placeFormsFileLineColumn_data();
    void placeFormsFileLineColumn();
    void reporterFlushesInOrder();
    void coreIncludesNoQt();

  private:
    // The folder handed to runProgram by the tests that start sh. It is removed together with this
    // object.
    QTemporaryDir dir;
};

void TestOptions::initTestCase()
{
    // Qt Test runs initTestCase before the other slots and skips them if it fails, so an unusable
    // folder or an unbuilt program is told once, here, and not as a row of odd failures later.
    QVERIFY(dir.isValid());
    QVERIFY(QFile::exists(QStringLiteral(BITLOOM_CONVERT_PATH)));
}

void TestOptions::sameAsTodaysProgram_data()
{
    QTest::addColumn<QStringList>("arguments");

    // The name is more than a label: pinnedRecord looks the row up under it, so it must be unique
    // in this table and equal to the key in the "parses" section. A new row needs a record there,
    // holding the same arguments.
    const auto row = [](const char* name, const QStringList& arguments) {
        QTest::newRow(name) << arguments;
    };
    // Help and version, with and without a command, in either order.
    row("help", {"--help"});
    row("short help", {"-h"});
    row("version", {"--version"});
    row("short version", {"-v"});
    // These pairs swap the order of the two letters, with and without a command, so that a change
    // in which of the two wins is noticed. For -hv without a command knownTexts spells the answer
    // out: the version.
    row("help and version without command", {"-hv"});
    row("version and help without command", {"-vh"});
    row("help and version of a command", {"image", "-hv"});
    row("version and help of a command", {"image", "-vh"});
    row("version of a command", {"image", "--version"});
    row("help before the command", {"--help", "set"});
    row("help after the pictures", {"image", "a.png", "--help"});
    row("help with an unknown option and no command", {"--foo", "--help"});
    row("help of a command with an unknown option", {"image", "--help", "--foo"});
    row("help of a command given a value", {"image", "--help=1"});
    for (const char* command :
         {"image", "set", "map", "tiles", "tiled", "manifest", "decode", "preview"})
        QTest::addRow("help of %s", command) << QStringList{command, "--help"};

    // Commands.
    row("no arguments", {});
    row("unknown command", {"tile", "plain.png"});
    row("command in capitals", {"Image", "a.png"});
    row("empty command", {"", "a.png"});
    // In this row and in the two that put "image" behind -o and --tileset, the word could be the
    // option's value or the command. The records fix which reading holds.
    row("value taken for the command", {"--name", "image", "a.png"});
    row("option of no command", {"--foo"});
    row("output takes the command", {"-o", "image", "a.png"});
    row("tileset takes the command", {"--tileset", "image", "a.png"});
    // After a single dash the letters count one by one: -xy is told as the two unknown options x
    // and y. So -help is not the long name but a string of short options that begins with h.
    row("long name after one dash", {"image", "-help", "a.png"});
    row("long name with a value after one dash", {"image", "-version", "a.png"});
    row("flag given a value without command", {"--wrap=1"});
    row("missing value without command", {"--name"});

    // The walker's ways.
    row("unknown option", {"image", "--reverse", "plain.png"});
    row("unknown option before the command", {"--foo", "image", "s.png"});
    row("unknown compacted option", {"image", "-vx", "a.png"});
    row("unknown compacted options", {"image", "-xy", "a.png"});
    row("unknown long options", {"image", "--foo", "--bar", "a.png"});
    row("unknown equals sign", {"image", "-=", "a.png"});
    row("empty long name", {"image", "--=x", "a.png"});
    row("option in capitals", {"image", "--NAME", "x", "a.png"});
    row("abbreviated option", {"image", "--nam", "x", "a.png"});
    row("flag given a value", {"image", "--wrap=1", "a.png"});
    row("short flag given a value", {"image", "-h=3"});
    row("missing value", {"image", "plain.png", "--name"});
    row("missing short value", {"image", "plain.png", "-o"});
    row("missing compacted value", {"image", "plain.png", "-vo"});
    // Two problems in one command line. The record fixes which is told, and so the order in which
    // the parser reports them; the same goes for the next row, which has two value problems.
    row("value problem before an unknown option", {"image", "--foo", "--wrap=2", "a.png"});
    row("last value problem wins", {"image", "--wrap=2", "a.png", "--name"});
    row("non-ASCII short option", {"image", "-\u00e9", "a.png"});
    // One character of four UTF-8 bytes, which a QString holds as two units of 16 bits. A walker
    // that steps by bytes would see four options here, so the row fixes how such a character is
    // cut and shown.
    row("short option beyond 16 bits", {"image", QString::fromUtf8("-\xf0\x9f\x98\x80"), "a.png"});
    row("options after --", {"image", "--", "--wrap"});
    row("empty name", {"image", "--name=", "a.png"});
    // An output given as an empty text is not the same as no output at all; this row and the next
    // reach it by a separate word and by an equals sign with nothing behind it.
    row("empty output", {"image", "-o", "", "plain.png"});
    row("empty short output", {"image", "-o=", "plain.png"});
    row("help of all Qt options", {"image", "--help-all", "plain.png"});

    // Each command's refusals.
    row("variant of a map", {"map", "--variant", "--tileset", "p.png", "--size", "5x3", "p.png"});
    row("wrap of a set", {"set", "--wrap", "--size", "5x3", "plain.png"});
    row("size of an image", {"image", "--size", "5x3", "plain.png"});
    row("missing size", {"set", "plain.png"});
    // The sizes differ from "8x8" by one thing each: a part left out, a third part, blanks, a line
    // break at the end, a sign, a capital X, a zero, or a number too large for an int. The line
    // break is written as \n in the row's name, and the key in options-today.json has to be spelt
    // in that form too.
    for (const char* size : {"8", "8x", "x8", "ax8", "8x8x8", "8 x 8", "8x8\n", "99999999999x8",
                             "+8x8", " 8x8", "0x8", "5x-3", "-0x-0", "8X8", ""})
        QTest::addRow("size \"%s\"", QByteArray(size).replace('\n', "\\n").constData())
            << QStringList{"set", "--size", size, "plain.png"};
    row("map with zero element size", {"map", "--tileset", "p.png", "--size", "0x0", "p.png"});
    row("empty tileset name", {"map", "--tileset", "", "--size", "5x3", "plain.png"});
    row("unknown borders", {"set", "--size", "5x3", "--borders", "lines", "plain.png"});
    row("borders in capitals", {"set", "--size", "5x3", "--borders", "None", "plain.png"});
    row("map without tileset", {"map", "--size", "5x3", "plain.png"});
    row("map without anything", {"map", "plain.png"});
    row("no picture", {"image"});
    row("no picture after options", {"image", "--wrap"});
    row("one name for two pictures", {"image", "--name", "a", "plain.png", "plain.png"});
    row("output and output folder", {"image", "-o", "a.h", "--output-dir", "out", "plain.png"});
    row("depfile of standard output", {"image", "--depfile", "a.d", "plain.png"});
    row("depfile of a dash", {"image", "--depfile", "a.d", "-o", "-", "plain.png"});
    row("no threads", {"set", "--size", "5x3", "-j", "0", "plain.png"});
    row("threads not a number", {"image", "-jo", "plain.png"});
    row("no manifest", {"manifest"});
    row("two manifests", {"manifest", "a.yaml", "b.yaml"});
    row("option of a picture for a manifest", {"manifest", "--size", "8x8", "a.yaml"});
    row("mask of a manifest", {"manifest", "--mask", "a.yaml"});
    row("empty output folder", {"image", "--output-dir=", "a.png"});
    row("empty depfile", {"image", "--depfile", "", "-o", "a.h", "a.png"});
    row("unknown polarity", {"image", "--mask", "--mask-polarity", "xor", "a.png"});
    row("polarity without mask", {"image", "--mask-polarity", "opaque", "a.png"});
    row("unknown dither", {"image", "--dither", "ordered", "a.png"});
    row("unknown layout", {"image", "--layout", "ml32", "a.png"});
    // Here --variant meets another layout, xbm. Further down, the image row with every option
    // pairs it with --layout variant, which stands among the requests that convert.
    row("variant and another layout", {"image", "--variant", "--layout", "xbm", "a.png"});
    row("gray and threshold", {"set", "--size", "8x8", "--gray", "--threshold", "100", "a.png"});
    row("gray and dither", {"image", "--gray", "--dither", "atkinson", "a.png"});
    // Besides numbers that may lie out of range, this list holds spellings that other readers of
    // numbers accept: hexadecimal, a group separator, a decimal point, an exponent. The list after
    // it names its rows in percent encoding, because blanks and control characters would be
    // unreadable there: " 200" is the row threshold "%20200" read.
    for (const char* threshold :
         {"766", "-1", "99999999999", "", "0x10", "1,0", "1.0", "1e2", "2 00", "++5", "abc"})
        QTest::addRow("threshold \"%s\"", threshold)
            << QStringList{"image", "--threshold", threshold, "a.png"};
    // Read as numbers: these reach the check against --gray.
    for (const char* threshold :
         {" 200", "+200", "\t5\n", "-0", "007", "\u22120", "\u00a0+7\u3000", "+7\v"})
        QTest::addRow("threshold \"%s\" read",
                      QByteArray(threshold).toPercentEncoding().constData())
            << QStringList{"image", "--gray", "--threshold", QString::fromUtf8(threshold), "a.png"};
    row("frames of standard input", {"image", "--frames", "-"});
    row("scale without output", {"preview", "--scale", "2", "a.png"});
    for (const char* scale : {"0", "65", "abc"})
        QTest::addRow("scale \"%s\"", scale)
            << QStringList{"preview", "--scale", scale, "-o", "a.png", "b.png"};
    // The value of --empty is out of range as well, since two-byte indices hold up to 65535 and
    // this is 99999. Rows with two problems fix which one is told first, and a row whose index
    // bytes are read as 2 after all is still refused.
    for (const char* bytes : {"3", "0", "x", "2 ", ""})
        QTest::addRow("index bytes \"%s\"", bytes)
            << QStringList{"map",           "--tileset", "t.png",   "--size", "8x8",
                           "--index-bytes", bytes,       "--empty", "99999",  "m.png"};
    // Without --index-bytes the range is 0 to 255. So 300 would fit two bytes and 70000 would not
    // even fit those, which gives the message two cases to tell apart; -1 lies below both ranges
    // and x is no number.
    for (const char* empty : {"70000", "-1", "300", "x"})
        QTest::addRow("empty \"%s\"", empty)
            << QStringList{"map", "--tileset", "t.png", "--size", "8x8", "--empty", empty, "m.png"};
    // 65536 is the first value past the two-byte range, whose last value, 65535, is taken by the
    // map row with every option.
    row("empty beyond two bytes", {"tiles", "--size", "8x8", "--tileset-out", "t.png",
                                   "--index-bytes", "2", "--empty", "65536", "l.png"});
    row("tiled of a tileset on standard input",
        {"map", "--tileset", "-", "--size", "8x8", "--tiled", "m.tmx", "m.png"});
    // A path that leads to standard output without being spelt as a dash, so a check for "-" alone
    // would not notice it.
    row("tiled to standard output",
        {"map", "--tileset", "t.png", "--size", "8x8", "--tiled", "/dev/stdout", "m.png"});
    row("empty tiled", {"map", "--tileset", "t.png", "--size", "8x8", "--tiled=", "m.png"});
    row("tiled of two pictures",
        {"map", "--tileset", "t.png", "--size", "8x8", "--tiled", "m.tmx", "a.png", "b.png"});
    row("tiles without size", {"tiles", "l.png"});
    row("tiles without tileset out", {"tiles", "--size", "8x8", "l.png"});
    row("tiles with tileset out to standard output",
        {"tiles", "--size", "8x8", "--tileset-out", "-", "l.png"});
    row("tiles empty tileset out", {"tiles", "--size", "8x8", "--tileset-out", "", "l.png"});
    row("tiles of two levels", {"tiles", "--size", "8x8", "--tileset-out", "t.png", "a", "b"});
    row("tiles without level", {"tiles", "--size", "8x8", "--tileset-out", "t.png"});
    row("tiled without map", {"tiled"});
    row("tiled of two maps", {"tiled", "a.tmx", "b.tmx"});
    row("empty tile property", {"tiled", "--tile-property", "", "a.tmx"});
    row("tile property of a map", {"map", "--tile-property", "solid", "a.png"});
    row("decode without file", {"decode"});
    row("decode of two files", {"decode", "a.c", "b.c"});
    row("decode with mask", {"decode", "--mask", "a.c"});
    row("preview without picture", {"preview"});
    row("preview of two pictures", {"preview", "a.png", "b.png"});
    row("preview with layout", {"preview", "--layout", "xbm", "a.png"});
    for (const char* name : {"int", "main", "__x", "_X", "1a", "a-b", "caf\u00e9", "asm", "_Bool"})
        QTest::addRow("name \"%s\"", name)
            << QStringList{"image", "--name", QString::fromUtf8(name), "a.png"};

    // Requests that convert: every option of every command, and the walker's ways to a value.
    row("image with every option",
        {"image",    "--variant",       "--no-spaces", "--wrap",      "--name", "s",
         "--mask",   "--mask-polarity", "opaque",      "--threshold", "200",    "--invert",
         "--dither", "bayer8",          "--layout",    "variant",     "--hex",  "--frames",
         "-o",       "out.h",           "--constants", "--depfile",   "a.d",    "--jobs",
         "3",        "--sync",          "a.png"});
    row("image gray in pages", {"image", "--layout", "pages", "--gray", "--mask", "a.png"});
    row("image dithered", {"image", "--dither", "floyd-steinberg", "--layout", "ml16", "a.png"});
    row("images to a folder",
        {"image", "--output-dir", "out", "--depfile", "a.d", "a.png", "b.png", "-"});
    row("set with every option",
        {"set",      "--size", "8x16",        "--borders", "none",     "--variant",   "--name",
         "tiles",    "--mask", "--threshold", "0",         "--invert", "--dither",    "atkinson",
         "--layout", "ml",     "--hex",       "-o",        "s.h",      "--constants", "--depfile",
         "s.d",      "-j",     "1",           "--sync",    "t.png"});
    row("set gray", {"set", "--size", "8x8", "--borders", "separation", "--gray", "t.png"});
    // The values sit at edges where they can: 65535 is the largest --empty for two-byte indices,
    // and -j2 has its value joined to the letter, while the other rows with -j mostly give it as a
    // separate word.
    row("map with every option", {"map",
                                  "--tileset",
                                  "t.png",
                                  "--size",
                                  "8x16",
                                  "--borders",
                                  "separation",
                                  "--name",
                                  "lvl",
                                  "-o",
                                  "m.h",
                                  "--constants",
                                  "--accept-unmatched",
                                  "--flips",
                                  "--index-bytes",
                                  "2",
                                  "--empty",
                                  "65535",
                                  "--tiled",
                                  "m.tmx",
                                  "--depfile",
                                  "m.d",
                                  "-j2",
                                  "--sync",
                                  "m.png"});
    row("map of several pictures", {"map", "--tileset=t.png", "--size=8x8", "a.png", "b.png"});
    row("tiles with every option",
        {"tiles", "--size",  "8x8",      "--borders",   "none",    "--name",
         "lvl",   "-o",      "x.h",      "--constants", "--flips", "--index-bytes",
         "2",     "--empty", "7",        "--tiled",     "l.tmx",   "--tileset-out",
         "t.png", "--sync",  "level.png"});
    row("tiled with every option",
        {"tiled", "--name", "lvl", "-o", "x.h", "--constants", "--index-bytes", "1", "--empty", "0",
         "--tile-property", "solid", "--sync", "map.tmx"});
    row("manifest with every option", {"manifest", "-o", "a.h", "--accept-unmatched", "--depfile",
                                       "a.d", "-j", "2", "--sync", "a.yaml"});
    row("manifest to a folder", {"manifest", "--output-dir", "out", "a.yaml"});
    row("decode with every option",
        {"decode", "--size", "8x8", "--name", "s", "--mask-polarity", "opaque", "--invert",
         "--layout", "ml16", "-o", "x.png", "--sync", "in.c"});
    row("preview with every option",
        {"preview", "--mask", "--threshold", "100", "--invert", "--dither", "bayer4", "--scale",
         "3", "-o", "p.png", "--sync", "a.png"});
    row("output joined", {"image", "-ofoo.h", "a.png"});
    // The equals sign after a short option is not part of the value: knownRequests spells out that
    // -o=foo2.h means foo2.h. Without the sign, as in -ofoo.h, the rest of the word is the value.
    row("output after equals", {"image", "-o=foo2.h", "a.png"});
    row("long output after equals", {"image", "--output=x", "a.png"});
    row("name after equals", {"image", "--name=x", "a.png"});
    // The value has an equals sign of its own, so the output field shows at which of the two signs
    // the word was cut.
    row("value with equals", {"image", "--output=a=b", "a.png"});
    // The letters are read in turn until one takes a value; j does, and the rest of the word, 4,
    // is that value.
    row("compacted flag and value", {"image", "-vj4", "a.png"});
    row("last value wins", {"image", "-o", "a.h", "-o", "b.h", "--name", "x", "--name=y", "a.png"});
    row("flag twice", {"image", "--wrap", "--wrap", "a.png"});
    row("option before the command", {"--wrap", "image", "a.png"});
    row("options after the pictures", {"image", "a.png", "--wrap", "-o", "x.h"});
    row("dash is a picture", {"image", "-"});
    row("double dash ends the options", {"image", "--", "-x.png", "--wrap"});
    row("value that looks like an option", {"image", "-o", "--wrap", "a.png"});
    row("the PNG road's run", {"image", "--name", "s", "-o", "x.h", "-j", "2", "--sync", "a.png"});
    // This row and the two after it add one thing each to a plain run, and the pngRoadTakes line
    // of fieldsOf shows whether png_road_takes still accepts the request.
    row("constants leave the PNG road", {"image", "--constants", "a.png"});
    row("a rule leaves the PNG road", {"image", "--mask", "a.png"});
    row("two pictures leave the PNG road's run", {"image", "a.png", "b.png"});
    row("threshold with blanks", {"image", "--threshold", " 200 ", "a.png"});
    row("threshold with a plus", {"image", "--threshold", "+200", "a.png"});
}

// The font command is new beside today's program: its usage lines, its line in the list of
// commands and its name in the messages are left out of a text compared with today's.
QByteArray withoutFontCommand(QByteArray text)
{
    // Turns "manifest, decode, preview or font" back into "manifest, decode or preview". The
    // replacement has to put the "or" one name earlier, so cutting out the last name would not do.
    text.replace("decode, preview or font", "decode or preview");
    // The cut begins at the line break before font's usage line and ends before the blank line
    // that closes the usage block, which stays. All lines between go too, so font's usage may run
    // over several lines, but it has to be the last command of the block: a command listed after
    // it would be cut out with it.
    const int usage = text.indexOf("\n       bitloom-convert font ");
    if (usage >= 0)
        text.remove(usage, text.indexOf("\n\n", usage + 1) - usage);
    // Matched byte for byte, blanks included. If the wording of this line changes in the help, it
    // must change here as well, or it stays in the text and the comparison fails.
    text.replace("  font      a glyph sheet, BDF or TrueType font as the tables that draw text\n",
                 "");
    return text;
}

void TestOptions::sameAsTodaysProgram()
{
    QFETCH(QStringList, arguments);

    // The parser is called inside this process rather than by starting the program, so the request
    // itself can be compared, not just what gets printed.
    const ParsedArguments parsed = parse_arguments(argvOf(arguments));
    const QJsonObject old = pinnedRecord("parses");
    QVERIFY2(!old.isEmpty(), "no pinned record of this row");
    // Guards against a row whose arguments were edited while its record was not: without it the
    // fields of one command line would be compared with those of another, and the failure would
    // point at the parser.
    QCOMPARE(stringsOf(old.value(QLatin1String("arguments"))), arguments);
    const QStringList oldFields = stringsOf(old.value(QLatin1String("fields")));
    // In a record, result 0 stands for a conversion and other values for a text that was printed.
    // A conversion is compared by its fields alone, and nothing below applies to it.
    if (parsed.result == Parsed::Convert) {
        QCOMPARE(old.value(QLatin1String("result")).toInt(-1), 0);
        QCOMPARE(fieldsOf(parsed.request), oldFields);
        return;
    }
    // If the old parser accepted what is now refused, the failure lists the fields it had made,
    // which says more than two unequal numbers.
    QVERIFY2(old.value(QLatin1String("result")).toInt(-1) != 0,
             qPrintable(oldFields.join(QLatin1Char('\n'))));
    Run expected = pinnedRun(old);
    const Run run = printedBy(parsed);
    // The help of image, set, decode, preview and the general one list gint's and the fonts'
    // options, and decode's and preview's tileset, screen and terminal ones, which today's
    // program lacks: those are pinned by their files, which helpMatchesItsFile checks line by
    // line.
    const QByteArray usage("Usage: bitloom-convert ");
    bool pinnedByFile = false;
    // A text that begins with the usage line and comes with status 0 is a help text. The version
    // line and the refusals fall through and are compared with the record.
    if (expected.status == 0 && expected.out.startsWith(usage)) {
        // The word after the usage prefix, up to the next blank: a text beginning "Usage:
        // bitloom-convert set " gives "set".
        const QByteArray command =
            expected.out.mid(usage.size(), expected.out.indexOf(' ', usage.size()) - usage.size());
        // The general help lists usage lines of the commands as well, so its first word can look
        // like a command's. The "Options:" heading is what tells the two apart; without it the
        // file is general.txt, whatever the word was.
        const bool ofCommand = expected.out.contains("\nOptions:\n");
        // So do map's and the manifest's, which list the packing, the C file and the warnings.
        if (!ofCommand || command == "image" || command == "set" || command == "decode" ||
            command == "preview" || command == "map" || command == "manifest") {
            // QFINDTESTDATA gives an empty path when it finds no such file, and the open below
            // then fails the row.
            QFile pinned(QFINDTESTDATA(
                QStringLiteral("help/%1.txt")
                    .arg(QString::fromLatin1(ofCommand ? command : QByteArray("general")))));
            QVERIFY(pinned.open(QIODevice::ReadOnly));
            // Replaces the recorded text with the help as it stands in the file. That file already
            // has the font command in it, so the program's text must then be compared as it is;
            // pinnedByFile remembers this for the comparison below.
            expected.out = pinned.readAll();
            pinnedByFile = true;
        }
    }
    // QCOMPARE leaves the function at the first difference. With the texts ahead of the status, a
    // failing row shows what was printed and not merely that two numbers differ.
    QCOMPARE(withoutFontCommand(run.err), expected.err);
    QCOMPARE(pinnedByFile ? run.out : withoutFontCommand(run.out), expected.out);
    QCOMPARE(run.status, expected.status);
}

void TestOptions::brokenBytesShownAsToday_data()
{
    // The column holds bytes and not a QString, because decoding would turn the broken sequences
    // into U+FFFD before the parser had seen them.
    QTest::addColumn<QByteArrayList>("arguments");

    // The literal is split because a \x escape takes in all the hexadecimal digits that follow:
    // written in one piece, the b would become part of the escape. The 8 in the size row is set
    // apart for the same reason.
    QTest::newRow("name") << QByteArrayList{"image", "--name",
                                            "a\xff"
                                            "b",
                                            "a.png"};
    // The first two bytes of a three-byte sequence, with the text ending before the third.
    QTest::newRow("name cut short") << QByteArrayList{"image", "--name", "a\xe2\x82", "a.png"};
    // These three bytes have the form of UTF-8 but would encode a surrogate, which UTF-8 does not
    // allow.
    QTest::newRow("surrogate name") << QByteArrayList{"image", "--name=\xed\xa0\x80", "a.png"};
    QTest::newRow("short option") << QByteArrayList{"image", "-\xff", "a.png"};
    QTest::newRow("short options cut short") << QByteArrayList{"image", "-\xf0\x9f\x98", "a.png"};
    // An overlong two-byte form followed by o, the letter of an option that takes a value. The
    // record shows where the walker goes on after the bad bytes and whether that letter is still
    // seen.
    QTest::newRow("short options overlong") << QByteArrayList{"image", "-\xc0\x80o", "a.png"};
    QTest::newRow("long option") << QByteArrayList{"image", "--\xfe\xff", "a.png"};
    QTest::newRow("command") << QByteArrayList{"\xe9t\xe9", "a.png"};
    QTest::newRow("size") << QByteArrayList{"set", "--size",
                                            "8\xd7"
                                            "8",
                                            "a.png"};
}

void TestOptions::brokenBytesShownAsToday()
{
    QFETCH(QByteArrayList, arguments);

    // QProcess passes its arguments as text, so sh hands these bytes on as they are.
    QString script = QStringLiteral("exec \"$0\"");
    // Built next to the script from the same bytes, for the second half of the test, which calls
    // the parser directly.
    std::vector<std::string> argv{"bitloom-convert"};
    for (const QByteArray& argument : arguments) {
        // Each argument becomes "$(printf '...')" with its bytes as octal escapes. The double
        // quotes keep the shell from splitting it. A command substitution drops line breaks at the
        // end and cannot carry a zero byte, so a row with either would not arrive as written.
        script += QStringLiteral(" \"$(printf '");
        // One backslash and three octal digits for a byte: a, which is 97, becomes \141 and 0xff
        // becomes \377. The step through unsigned char matters where char is signed, since a
        // negative value would turn into a huge uint. The fixed width keeps a short number such as
        // \070 from running into what follows.
        for (const char c : argument)
            script += QStringLiteral("\\%1").arg(uint(static_cast<unsigned char>(c)), 3, 8,
                                                 QLatin1Char('0'));
        script += QStringLiteral("')\"");
        argv.push_back(argument.toStdString());
    }
    // The path after the script becomes $0 of the shell, which the script then runs with exec. The
    // program takes the shell's place, so the status seen here is its own.
    const Run printed = runProgram(QStringLiteral("sh"), dir.path(),
                                   {"-c", script, QStringLiteral(BITLOOM_CONVERT_PATH)});
    const QJsonObject old = pinnedRecord("brokenBytes");
    QVERIFY2(!old.isEmpty(), "no pinned record of this row");
    // The record keeps the arguments in hexadecimal, because JSON holds text and could not store
    // broken UTF-8. The name row's second value, for one, is 61ff62.
    QStringList hexes;
    for (const QByteArray& argument : arguments)
        hexes << QString::fromLatin1(argument.toHex());
    QCOMPARE(stringsOf(old.value(QLatin1String("argumentsHex"))), hexes);
    const Run expected = pinnedRun(old);
    // The program prints what the walker gives, and that is what the old parser printed.
    QCOMPARE(withoutFontCommand(printed.err), expected.err);
    QCOMPARE(withoutFontCommand(printed.out), expected.out);
    QCOMPARE(printed.status, expected.status);
    // The same bytes once more, this time straight into parse_arguments. If the run above fails
    // and this does not, the difference lies in the way from main to the output and not in the
    // parser.
    const Run run = printedBy(parse_arguments(argv));
    QCOMPARE(withoutFontCommand(run.err), expected.err);
    QCOMPARE(withoutFontCommand(run.out), expected.out);
    QCOMPARE(run.status, expected.status);
}

void TestOptions::shownTextAsQtDecodesIt_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // The sequences stand at the edges of UTF-8. c280 is the first valid two-byte form and c1bf an
    // overlong one; ed9fbf is the last character before the surrogates and eda080 the first
    // surrogate; f48fbfbf is U+10FFFF and f4908080 lies past it; efbfbe and efb790 are
    // noncharacters. The sequences cut short, at the end or before another character, show how
    // many replacement characters stand for a broken run.
    for (const char* bytes : {"plain",
                              "caf\xc3\xa9",
                              "\xff",
                              "\x80",
                              "\xc1\xbf",
                              "\xc2\x80",
                              "\xe2\x82",
                              "\xe2\x82\xac",
                              "\xe2\x82x",
                              "\xe2x\x82",
                              "\xe0\x80\x80",
                              "\xed\x9f\xbf",
                              "\xed\xa0\x80",
                              "\xef\xbf\xbe",
                              "\xef\xb7\x90",
                              "\xf0\x9f\x98\x80",
                              "\xf0\x9f\x98",
                              "\xf0\x80\x80\x80",
                              "\xf4\x8f\xbf\xbf",
                              "\xf4\x90\x80\x80",
                              "\xf5\x80\x80\x80",
                              "a\xf0",
                              "\xf0\x9f",
                              "\xc3"})
        QTest::addRow("%s", QByteArray(bytes).toHex().constData()) << QByteArray(bytes);
}

void TestOptions::shownTextAsQtDecodesIt()
{
    QFETCH(QByteArray, bytes);

    // Here Qt itself is the expectation, not a record. fromUtf8 puts U+FFFD in place of broken
    // bytes and toUtf8 writes that back as bytes, so shown_text has to agree on which bytes are
    // broken and also on how many marks replace them.
    QCOMPARE(QByteArray::fromStdString(shown_text(bytes.toStdString())),
             QString::fromUtf8(bytes).toUtf8());
}

void TestOptions::knownTexts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    const QByteArray general("Try \"bitloom-convert --help\".\n");
    const QByteArray image("Try \"bitloom-convert image --help\".\n");
    const QByteArray commands("image, set, map, tiles, tiled, manifest, decode, preview or font\n");
    // Makes a whole refusal out of its message: nothing on standard output, the usage status, and
    // on standard error the program's name, the message and the hint on a line of its own. The
    // hint must bring its own line break.
    const auto refused = [](const char* name, const QStringList& arguments,
                            const QByteArray& message, const QByteArray& hint) {
        QTest::newRow(name) << arguments << int(exit_usage) << QByteArray()
                            << "bitloom-convert: " + message + '\n' + hint;
    };
    // The version comes from the build's definition, so raising it needs no change in these rows.
    QTest::newRow("version") << QStringList{"--version"} << int(exit_ok)
                             << QByteArray("bitloom-convert " BITLOOM_VERSION "\n") << QByteArray();
    // The letter h stands first and the version is printed all the same: without a command the
    // order of the letters does not decide.
    QTest::newRow("version before help without command")
        << QStringList{"-hv"} << int(exit_ok) << QByteArray("bitloom-convert " BITLOOM_VERSION "\n")
        << QByteArray();
    refused("no arguments", {}, "missing command: " + commands.trimmed(), general);
    refused("unknown command", {"tile", "a.png"}, "unknown command \"tile\": " + commands.trimmed(),
            general);
    refused("flag given a value", {"image", "--wrap=1", "a.png"},
            "Unexpected value after '--wrap'.", image);
    refused("first unknown compacted option", {"image", "-vx", "a.png"}, "Unknown option 'x'.",
            image);
    // Unknown options are gathered rather than told one at a time, and listed in the order of the
    // command line without their dashes. A single one gets the other wording, with the name in
    // quotes, as in the row above.
    refused("several unknown options", {"image", "-xy", "--foo", "a.png"},
            "Unknown options: x, y, foo.", image);
    refused("option in capitals", {"image", "--NAME", "x", "a.png"}, "Unknown option 'NAME'.",
            image);
    // The hint names image, so the command is found although an unknown option stands before it.
    refused("unknown option before the command", {"--foo", "image", "s.png"},
            "Unknown option 'foo'.", image);
    // Given but empty: the equals sign makes this a value, so the complaint is about the name
    // itself. With --name as the last word, in the next row, there is no value at all and the text
    // is another one.
    refused("empty name", {"image", "--name=", "a.png"},
            "--name \"\": not a C identifier, or a C keyword", image);
    refused("missing value", {"image", "a.png", "--name"}, "Missing value after '--name'.", image);
    refused("missing short value", {"image", "a.png", "-o"}, "Missing value after '-o'.", image);
    refused("missing size", {"set", "a.png"}, "set needs --size WxH",
            "Try \"bitloom-convert set --help\".\n");
    refused("unknown borders", {"map", "--tileset", "t", "--size", "8x8", "--borders", "x", "m"},
            "--borders \"x\": expected none, separation or full",
            "Try \"bitloom-convert map --help\".\n");
    // 300 is a number that reads well and would fit two bytes, so the message gives the range of
    // the default width and names the option that widens it.
    refused("empty above one byte",
            {"map", "--tileset", "t", "--size", "8x8", "--empty", "300", "m"},
            "--empty 300: one-byte indices hold 0 to 255 (--index-bytes 2 holds up to 65535)",
            "Try \"bitloom-convert map --help\".\n");
}

void TestOptions::knownTexts()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    // Compared with the literals and without a record, so these rows hold whatever
    // options-today.json says. The texts are not passed through withoutFontCommand either: the
    // list of commands here ends in font.
    const Run run = printedBy(parse_arguments(argvOf(arguments)));
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
    QCOMPARE(run.status, status);
}

void TestOptions::knownRequests_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("pictures");
    QTest::addColumn<QString>("given");

    QTest::newRow("output joined")
        << QStringList{"image", "-ofoo.h", "a.png"} << QStringLiteral("foo.h")
        << QStringLiteral("a.png") << QStringLiteral("output");
    QTest::newRow("output after equals")
        << QStringList{"image", "-o=foo2.h", "a.png"} << QStringLiteral("foo2.h")
        << QStringLiteral("a.png") << QStringLiteral("output");
    // --output and -o are one option, so y replaces x although the spelling differs. The name
    // appears once in given, and so does wrap, given twice. Their order is not that of the command
    // line, where output came first.
    QTest::newRow("last value wins, given once")
        << QStringList{"image", "--output=x", "a.png", "-o", "y", "--wrap", "--wrap"}
        << QStringLiteral("y") << QStringLiteral("a.png") << QStringLiteral("wrap|output");
    // A lone dash is a picture and not an option. What comes after the double dash is a picture
    // too, even -o and --wrap, so no output is set and given stays empty.
    QTest::newRow("double dash and dash")
        << QStringList{"image", "-", "--", "-o", "--wrap"} << QString()
        << QStringLiteral("-|-o|--wrap") << QString();
    QTest::newRow("option before the command")
        << QStringList{"--no-spaces", "image", "a.png"} << QString() << QStringLiteral("a.png")
        << QStringLiteral("no-spaces");
}

void TestOptions::knownRequests()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(QString, pictures);
    QFETCH(QString, given);

    const ParsedArguments parsed = parse_arguments(argvOf(arguments));
    // Checked first, because the fields below say something only for a parse that converts. The
    // casts let a failure print the two numbers.
    QCOMPARE(int(parsed.result), int(Parsed::Convert));
    QCOMPARE(text(parsed.request.output), output);
    QCOMPARE(joined(parsed.request.pictures), pictures);
    QCOMPARE(joined(parsed.request.given), given);
}

void TestOptions::helpMatchesItsFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");

    QTest::newRow("general") << QStringList{"--help"} << QStringLiteral("general.txt");
    // A further command needs its name in this list and its help in a file of the same name.
    // Unlike the table of sameAsTodaysProgram, this one includes font.
    for (const char* command :
         {"image", "set", "map", "tiles", "tiled", "manifest", "decode", "preview", "font"})
        QTest::addRow("%s", command)
            << QStringList{command, "--help"} << QStringLiteral("%1.txt").arg(command);
}

void TestOptions::helpMatchesItsFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);

    QFile help(QFINDTESTDATA("help/" + file));
    QVERIFY(help.open(QIODevice::ReadOnly));
    const ParsedArguments parsed = parse_arguments(argvOf(arguments));
    QCOMPARE(int(parsed.result), int(Parsed::PrintText));
    // Compared byte by byte, line breaks and blanks included, so a change to the help has to be
    // made in the file in the same step.
    QCOMPARE(QByteArray::fromStdString(parsed.text), help.readAll());
}

void TestOptions::manifestKeysAsToday_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // The place in this array is the number that the test casts to Kind, so the names must stay in
    // the order of that enumeration: image 0, set 1, map 2.
    const char* const kinds[] = {"image", "set", "map"};
    // Each pair is tried with all three kinds, also where the key belongs to another kind, such as
    // a tileset for an image. Names of options like jobs or help are among them, as is a key in
    // the wrong case, so the records also say which words are no keys.
    const struct
    {
        const char* key;
        // The text a manifest would hold for the key. A flag has one as well, which is why variant
        // comes with true, false and yes.
        const char* value;
    } entries[] = {
        {"size", "99999999999x8"},
        {"size", "8x8x"},
        {"threshold", "x"},
        {"size", "8x8"},
        {"size", "0x8"},
        {"size", "big"},
        {"borders", "none"},
        {"borders", "lines"},
        {"variant", "true"},
        {"variant", "false"},
        {"variant", "yes"},
        {"no-spaces", "true"},
        {"wrap", "true"},
        {"name", "hero"},
        {"name", "int"},
        {"mask", "true"},
        {"mask-polarity", "opaque"},
        {"mask-polarity", "x"},
        {"gray", "true"},
        {"threshold", " 100"},
        {"threshold", "800"},
        {"invert", "true"},
        {"dither", "bayer4"},
        {"dither", "x"},
        {"layout", "xbm"},
        {"layout", "x"},
        {"hex", "true"},
        {"frames", "true"},
        {"tileset", "t.png"},
        {"tileset", ""},
        {"accept-unmatched", "true"},
        {"flips", "true"},
        {"index-bytes", "2"},
        {"index-bytes", "3"},
        {"empty", "7"},
        {"empty", "-2"},
        {"tiled", "m.tmx"},
        {"output", "x.h"},
        {"jobs", "2"},
        {"constants", "true"},
        {"sync", "true"},
        {"help", "true"},
        {"file", "a.png"},
        {"Name", "x"},
        {"scale", "2"},
    };
    for (int kind = 0; kind < 3; ++kind)
        for (const auto& entry : entries)
            QTest::addRow("%s %s \"%s\"", kinds[kind], entry.key, entry.value)
                << kind << QString::fromLatin1(entry.key) << QString::fromLatin1(entry.value);
}

void TestOptions::manifestKeysAsToday()
{
    QFETCH(int, kind);
    QFETCH(QString, key);
    QFETCH(QString, value);

    Request request;
    // The kind is set by hand because apply_key takes it as an argument of its own, while the
    // comparison of fields at the end includes the kind line of the request.
    request.settings.kind = Kind(kind);
    // An empty text means that the key was taken; otherwise it is the message.
    const std::string problem =
        apply_key(Kind(kind), key.toStdString(), value.toStdString(), &request);
    const QJsonObject old = pinnedRecord("keys");
    QVERIFY2(!old.isEmpty(), "no pinned record of this row");
    QCOMPARE(old.value(QLatin1String("kind")).toInt(-1), kind);
    QCOMPARE(old.value(QLatin1String("key")).toString(), key);
    QCOMPARE(old.value(QLatin1String("value")).toString(), value);
    // An image's and a set's entries also take gint's keys, which today's list lacks.
    QString told = text(problem);
    const QString gintKeys = QStringLiteral(", target, profile, gint-struct, no-include");
    // The message about an unknown key lists the keys the kind does take, so it grows with each
    // new one. The steps below cut the newer keys out again; messages of other sorts are left
    // alone and must match the record as they are.
    if (kind != int(Kind::Map) && told.startsWith(QLatin1String("unknown key"))) {
        // Asked before it is cut: remove would do nothing if the keys were absent or in another
        // order, and the failure would then appear later, in the comparison with the record, where
        // its cause is harder to see.
        QVERIFY2(told.contains(gintKeys), qPrintable(told));
        told.remove(gintKeys);
    }
    // An image's entries also take dedup-frames and aseprite, which today's list lacks.
    if (kind == int(Kind::Image) && told.startsWith(QLatin1String("unknown key"))) {
        // The check includes frames, to fix the place of the two new keys right behind it. The cut
        // leaves frames standing, because the older list has it too.
        QVERIFY2(told.contains(QLatin1String(", frames, dedup-frames, aseprite")),
                 qPrintable(told));
        told.remove(QStringLiteral(", dedup-frames, aseprite"));
    }
    // Every kind's entries also take name-prefix and compress, last of the keys, and a set's
    // names before them.
    const QString newKeys = kind == int(Kind::Set)
                                ? QStringLiteral(", names, name-prefix, compress")
                                : QStringLiteral(", name-prefix, compress");
    if (told.startsWith(QLatin1String("unknown key"))) {
        // chop takes off as many characters as newKeys has, whatever they are, so the text has to
        // end in exactly these keys. A key added after them must be added to newKeys too.
        QVERIFY2(told.endsWith(newKeys), qPrintable(told));
        told.chop(newKeys.size());
    }
    QCOMPARE(told, old.value(QLatin1String("problem")).toString());
    // Compared after a refusal as well, so a key that is turned down and has still changed part of
    // the request is noticed.
    QCOMPARE(fieldsOf(request), stringsOf(old.value(QLatin1String("fields"))));
}

// gint's options: what they set, and the usage errors of those that cannot go together,
// on the command line and as a manifest's keys alike.
void TestOptions::gintOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem");  // empty: accepted
    QTest::addColumn<QString>("settings"); // target, profile, generation, include
    // A row expects either a problem or settings. Rows with a problem leave settings at its empty
    // default, which the test then does not look at. The four words are the target, the profile,
    // the generation and the include, so "gint none pointer include" is a gint target without a
    // forced profile.
    const auto row = [](const char* name, const QStringList& arguments, const char* problem,
                        const char* settings = "") {
        QTest::newRow(name) << arguments << QString::fromUtf8(problem)
                            << QString::fromUtf8(settings);
    };
    row("default", {"image", "a.png"}, "", "ml none pointer include");
    row("gint", {"image", "--target", "gint", "a.png"}, "", "gint none pointer include");
    row("ml given", {"image", "--target", "ml", "a.png"}, "", "ml none pointer include");
    row("every gint option on a set",
        {"set", "--size", "8x8", "--target", "gint", "--profile", "gray_alpha", "--gint-struct",
         "inline", "--no-include", "a.png"},
        "", "gint gray_alpha inline none");
    row("forced mono", {"image", "--target", "gint", "--profile", "mono", "a.png"}, "",
        "gint mono pointer include");
    // The counterpart of the conflicts further down: these options may stand beside gint, and the
    // row fails if one of them is put among those that exclude it.
    row("one-bit rules and hex go along",
        {"image", "--target", "gint", "--threshold", "200", "--invert", "--dither", "bayer4",
         "--mask", "--hex", "--frames", "a.gif"},
        "", "gint none pointer include");
    row("gfx is for fonts", {"image", "--target", "gfx", "a.png"},
        "--target \"gfx\": expected ml or gint");
    row("unknown profile", {"image", "--target", "gint", "--profile", "grey", "a.png"},
        "--profile \"grey\": expected mono, mono_alpha, gray or gray_alpha");
    row("unknown generation", {"image", "--target", "gint", "--gint-struct", "flat", "a.png"},
        "--gint-struct \"flat\": expected pointer or inline");
    // This row and the two about the generation and the include show that a gint option is refused
    // both with no target and with ml given outright.
    row("profile without gint", {"image", "--profile", "gray", "a.png"},
        "--profile needs --target gint");
    row("generation with ml",
        {"set", "--size", "8x8", "--target", "ml", "--gint-struct", "inline", "a.png"},
        "--gint-struct needs --target gint");
    row("no include without gint", {"image", "--no-include", "a.png"},
        "--no-include needs --target gint");
    row("variant", {"image", "--target", "gint", "--variant", "a.png"},
        "--target gint and --variant: one or the other");
    row("layout", {"image", "--target", "gint", "--layout", "ml", "a.png"},
        "--target gint and --layout: one or the other");
    row("gray", {"set", "--size", "8x8", "--target", "gint", "--gray", "a.png"},
        "--target gint and --gray: one or the other");
    row("mask polarity",
        {"image", "--target", "gint", "--mask", "--mask-polarity", "opaque", "a.png"},
        "--target gint and --mask-polarity: one or the other");
    row("no spaces", {"image", "--target", "gint", "--no-spaces", "a.png"},
        "--target gint and --no-spaces: one or the other");
    row("wrap", {"image", "--target", "gint", "--wrap", "a.png"},
        "--target gint and --wrap: one or the other");
    // A map does not know the option at all, so the refusal comes from the parser as an unknown
    // option and not from the check for conflicts.
    row("not for maps", {"map", "--tileset", "t.png", "--size", "8x8", "--target", "gint", "a.png"},
        "Unknown option 'target'.");
}

void TestOptions::gintOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);
    QFETCH(QString, settings);

    // Writes the settings in the form of the table's last column. The profile is optional and is
    // read only when it holds a value. The word none appears both for no profile and for no
    // include; its place tells which is meant.
    const auto told = [](const Request& request) {
        const ConvertSettings& s = request.settings;
        return QStringLiteral("%1 %2 %3 %4")
            .arg(name_of(target_names, s.target))
            .arg(s.gint.profile ? name_of(gint_profile_names, *s.gint.profile) : "none")
            .arg(name_of(gint_struct_names, s.gint.generation))
            .arg(s.gint.include ? "include" : "none");
    };
    const ParsedArguments parsed = parse_arguments(argvOf(arguments));
    if (problem.isEmpty()) {
        QCOMPARE(int(parsed.result), int(Parsed::Convert));
        QCOMPARE(told(parsed.request), settings);
    } else {
        const Run run = printedBy(parsed);
        QCOMPARE(run.status, int(exit_usage));
        // Only the first line is compared. The hint after it names the command and would differ
        // between the image and the set rows.
        QCOMPARE(QString::fromUtf8(run.err.left(run.err.indexOf('\n'))),
                 "bitloom-convert: " + problem);
    }
    // The map row is there for the parser's refusal alone; the rest of the test covers images and
    // sets.
    if (arguments[0] == "map")
        return;

    // The same as a manifest's entry: its keys, then the conflicts of the whole entry.
    Request entry;
    const Kind kind = arguments[0] == "set" ? Kind::Set : Kind::Image;
    entry.settings.kind = kind;
    std::string wrong;
    // Walks the row without its first word, the command, and its last, the picture. Rows must
    // therefore end in exactly one picture and use long options, since two characters are cut off
    // as the dashes. The walk ends at the first key that is refused, so the message kept is that
    // of the earliest problem.
    for (int i = 1; i < arguments.size() - 1 && wrong.empty(); ++i) {
        const QString key = arguments[i].mid(2);
        const OptionRow* option = find_option(key.toStdString());
        QVERIFY(option);
        // An option without a value spelling in the table is a flag, which a manifest writes as
        // true. Otherwise the next word is the value, and the index moves past it: --size 8x8
        // becomes the key size with the value 8x8.
        const QString value = option->value ? arguments[++i] : QStringLiteral("true");
        wrong = apply_key(kind, key.toStdString(), value.toStdString(), &entry);
    }
    // Asked after all keys are in, because a conflict concerns the entry as a whole: while the
    // keys are still coming, a profile without a target may simply be waiting for it.
    if (wrong.empty())
        wrong = conflict_of(entry);
    // A key's message names the key without the dashes of its option.
    QString expected = problem;
    // The quote, colon and blank mark a message about a value: --target "gfx": expected ml or gint
    // becomes target "gfx": expected ml or gint. Conflicts such as "--target gint and --wrap: one
    // or the other" hold no quotes and keep their dashes.
    if (expected.startsWith(QLatin1String("--")) && expected.contains(QLatin1String("\": ")))
        expected.remove(0, 2);
    QCOMPARE(text(wrong), expected);
    if (problem.isEmpty())
        QCOMPARE(told(entry), settings);
}

void TestOptions::missingKeysAsToday_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("given");

    // The kinds are numbers cast to Kind, as in manifestKeysAsToday. Nothing, each of the two keys
    // alone and both together are tried with each kind, also where the kind has no use for a
    // tileset.
    for (int kind = 0; kind < 3; ++kind) {
        QTest::addRow("kind %d, nothing", kind) << kind << QStringList();
        QTest::addRow("kind %d, size", kind) << kind << QStringList{"size"};
        QTest::addRow("kind %d, tileset", kind) << kind << QStringList{"tileset"};
        QTest::addRow("kind %d, both", kind) << kind << QStringList{"tileset", "size"};
    }
}

void TestOptions::missingKeysAsToday()
{
    QFETCH(int, kind);
    QFETCH(QStringList, given);

    std::vector<std::string> names;
    for (const QString& name : given)
        names.push_back(name.toStdString());
    // The check for an empty record matters here above all: a text that is not there reads as
    // empty, which would look just like the answer that no key is missing.
    const QJsonObject old = pinnedRecord("missing");
    QVERIFY2(!old.isEmpty(), "no pinned record of this row");
    QCOMPARE(old.value(QLatin1String("kind")).toInt(-1), kind);
    QCOMPARE(stringsOf(old.value(QLatin1String("given"))), given);
    QCOMPARE(text(missing_key(Kind(kind), names)), old.value(QLatin1String("missing")).toString());
}

void TestOptions::integersReadAsQtReadsThem_data()
{
    QTest::addColumn<QString>("number");

    for (const char* number : {"0",
                               "7",
                               "-7",
                               "+7",
                               " 7",
                               "7 ",
                               "\t7\n",
                               "\v7\f",
                               "\r7",
                               "007",
                               "-0",
                               "+-7",
                               "--7",
                               "+",
                               "-",
                               "",
                               " ",
                               "7 7",
                               "7a",
                               "a7",
                               "0x10",
                               "1,000",
                               "1.0",
                               "1e3",
                               "2147483647",
                               "2147483648",
                               "-2147483648",
                               "-2147483649",
                               "99999999999999999999",
                               "+ 7",
                               "7+",
                               "\u22127",
                               "\u00a07\u00a0",
                               "\u30007\u2029",
                               "\u20027",
                               "\u00857",
                               "\u0667",
                               "\uff17"})
        QTest::addRow("\"%s\"", QByteArray(number).toPercentEncoding().constData())
            << QString::fromUtf8(number);
}

void TestOptions::integersReadAsQtReadsThem()
{
    QFETCH(QString, number);

    bool expectedOk = false;
    // The base is given as 10, so a prefix such as 0x is not taken as a sign of another base. When
    // toInt fails it returns 0, which makes 0 the expected value of each refused text.
    int expected = number.toInt(&expectedOk, 10);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // The options are read as Qt 5 read them, whichever Qt the programs are built on; Qt 6
    // no longer takes U+2212 as a minus sign nor the blanks beyond ASCII around a number.
    const struct
    {
        const char16_t* text;
        int value;
    } qt5Only[] = {{u"\u22127", -7},
                   {u"\u00a07\u00a0", 7},
                   {u"\u30007\u2029", 7},
                   {u"\u20027", 7},
                   {u"\u00857", 7}};
    // Replaces Qt's answer for these five texts only. For all others, the refused ones included,
    // the answer of the Qt in use stands.
    for (const auto& row : qt5Only) {
        if (number == QString::fromUtf16(row.text)) {
            expectedOk = true;
            expected = row.value;
        }
    }
#endif
    // A value that no row expects, so that a variable left untouched is noticed. Since a refused
    // number is expected to give 0, read_qt_int has to write 0 when it fails and not leave the old
    // value in place.
    int value = -12345;
    const bool ok = read_qt_int(number.toStdString(), &value);
    QCOMPARE(ok, expectedOk);
    QCOMPARE(value, expected);
}

void TestOptions::nameTablesMakeTheMessages_data()
{
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("expected");

    // Both texts are made while the table is filled; the test itself only compares them. The names
    // come from the tables, in the order of the tables, with commas and an "or" before the last.
    QTest::newRow("borders") << text(unexpected_name("--borders", "x", border_names))
                             << QStringLiteral(
                                    "--borders \"x\": expected none, separation or full");
    // The first polarity is itself called "and", so the text reads oddly but is right: the two
    // choices are and, opaque. With two names there is no comma.
    QTest::newRow("polarities") << text(unexpected_name("--mask-polarity", "x", polarity_names))
                                << QStringLiteral("--mask-polarity \"x\": expected and or opaque");
    QTest::newRow("dithers")
        << text(unexpected_name("--dither", "x", dither_names))
        << QStringLiteral("--dither \"x\": expected floyd-steinberg, atkinson, bayer4 or bayer8");
    QTest::newRow("layouts") << text(unexpected_name("--layout", "x", layout_names))
                             << QStringLiteral(
                                    "--layout \"x\": expected ml, variant, ml16, xbm or pages");
    QTest::newRow("kinds") << text(unexpected_name("kind", "x", kind_names))
                           << QStringLiteral("kind \"x\": expected image, set or map");
    QTest::newRow("commands") << text(command_list())
                              << QStringLiteral(
                                     "image, set, map, tiles, tiled, manifest, decode, preview "
                                     "or font");
    // The help names each option's choices as the table does.
    QTest::newRow("borders value")
        << text(value_spelling(border_names)) << QString::fromLatin1(find_option("borders")->value);
    // Both sides come from the program: one made from the name table, the other held by the
    // option's row. A name added to one of them alone fails here.
    QTest::newRow("polarity value") << text(value_spelling(polarity_names))
                                    << QString::fromLatin1(find_option("mask-polarity")->value);
    QTest::newRow("dither value") << text(value_spelling(dither_names))
                                  << QString::fromLatin1(find_option("dither")->value);
    QTest::newRow("layout value") << text(value_spelling(layout_names))
                                  << QString::fromLatin1(find_option("layout")->value);
    // With a single name there is neither a comma nor an "or" to put in.
    const char* const one[] = {"a"};
    QTest::newRow("one name") << text(choice_list(one, 1)) << QStringLiteral("a");
}

void TestOptions::nameTablesMakeTheMessages()
{
    QFETCH(QString, made);
    QFETCH(QString, expected);

    QCOMPARE(made, expected);
}

void TestOptions::arrayNamesRefusedAsToday_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");

    // Near misses that must pass: keywords in another case or with a letter more or less, such as
    // Int, asm_ and typeof_unqua, and underscores that do not stand at the start in a reserved
    // form, as in x__y and _a_B. Keywords thus count as whole words and with their case.
    for (const char* name : {"sprite", "_x", "a1", "A_b_2", "_frame", "Int", "mains", "asm_",
                             "_a_B", "x__y", "typeof_unqua", "Alignas"})
        QTest::addRow("%s", name) << QString::fromLatin1(name) << QString();
    const QString notC = QStringLiteral("not a C identifier, or a C keyword");
    // _Alignas, _Thread_local and _Decimal32 also begin with an underscore and a capital, yet they
    // get this message and not the one about reserved names. The keywords must therefore be looked
    // up before the reserved forms.
    for (const char* name : {"", "1a", "a-b", "a b", "int", "static_assert", "typeof_unqual",
                             "_Alignas", "_Thread_local", "_Decimal32", "while", "auto"})
        QTest::addRow("bad \"%s\"", name) << QString::fromLatin1(name) << notC;
    const QString reserved =
        QStringLiteral("reserved in C (main, and names beginning with __ or _ and a capital)");
    // _Bool2 is no keyword, so its start decides; "__" shows that the two underscores suffice with
    // nothing after them.
    for (const char* name : {"main", "__frame", "__", "_Bool2", "_X"})
        QTest::addRow("reserved \"%s\"", name) << QString::fromLatin1(name) << reserved;
}

void TestOptions::arrayNamesRefusedAsToday()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);

    // An empty text means that the name is accepted.
    QCOMPARE(text(array_name_problem(name.toStdString())), refusal);
}

void TestOptions::copyCommandSpellsTheWindowsOrder_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("spaces");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<int>("dither");
    QTest::addColumn<bool>("mask");
    QTest::addColumn<int>("polarity");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("command");

    // With the settings at their defaults the command is just the kind and the path. The path
    // holds a blank so that the quoting shows in each row.
    QTest::newRow("plain image") << int(Kind::Image) << true << false << default_threshold << false
                                 << 0 << false << 0 << QString()
                                 << QStringLiteral("bitloom-convert image '/p/a b.png'");
    QTest::newRow("image with everything")
        << int(Kind::Image) << false << true << 200 << true << int(Dither::Bayer8) << true
        << int(MaskPolarity::Opaque) << QStringLiteral("hero")
        << QStringLiteral("bitloom-convert image '/p/a b.png' --no-spaces --wrap --name hero "
                          "--threshold 200 --invert --dither bayer8 --mask --mask-polarity "
                          "opaque");
    // The polarity differs from the default but has no effect without a mask, so it is not spelt.
    QTest::newRow("polarity without mask")
        << int(Kind::Image) << true << false << default_threshold << false << 0 << false
        << int(MaskPolarity::Opaque) << QString()
        << QStringLiteral("bitloom-convert image '/p/a b.png'");
    // A set always brings its size and borders here, but not the blanks and the wrapping, although
    // the row sets both away from their defaults. The threshold 0 is spelt: what counts is that it
    // differs from default_threshold, not that it is zero.
    QTest::newRow("set") << int(Kind::Set) << false << true << 0 << false
                         << int(Dither::FloydSteinberg) << true << 0 << QString()
                         << QStringLiteral("bitloom-convert set '/p/a b.png' --size 8x16 --borders "
                                           "separation --threshold 0 --dither floyd-steinberg "
                                           "--mask");
    // The kind's own name is the default, so it is not spelt; a name needing quotes is quoted.
    QTest::newRow("image named image")
        << int(Kind::Image) << true << false << default_threshold << false << 0 << false << 0
        << QStringLiteral("image") << QStringLiteral("bitloom-convert image '/p/a b.png'");
    // The same name as in the row above, but for a set it is not the default and has to be spelt.
    QTest::newRow("set named image")
        << int(Kind::Set) << true << false << default_threshold << false << 0 << false << 0
        << QStringLiteral("image")
        << QStringLiteral(
               "bitloom-convert set '/p/a b.png' --size 8x16 --borders separation --name image");
    QTest::newRow("name with a quote")
        << int(Kind::Image) << true << false << default_threshold << false << 0 << false << 0
        << QString::fromUtf8("h\u00e9ro's")
        << QString::fromUtf8("bitloom-convert image '/p/a b.png' --name 'h\u00e9ro'\\''s'");
}

void TestOptions::copyCommandSpellsTheWindowsOrder()
{
    QFETCH(int, kind);
    QFETCH(bool, spaces);
    QFETCH(bool, wrap);
    QFETCH(int, threshold);
    QFETCH(bool, invert);
    QFETCH(int, dither);
    QFETCH(bool, mask);
    QFETCH(int, polarity);
    QFETCH(QString, name);
    QFETCH(QString, command);

    ConvertSettings settings;
    settings.form.spaces = spaces;
    settings.form.wrap = wrap;
    // Size and borders are the same for all rows. The set rows expect them as 8x16 and separation,
    // and the image rows show that an image leaves them out.
    settings.width = 8;
    settings.height = 16;
    settings.borders = Separation;
    settings.rules.threshold = threshold;
    settings.rules.invert = invert;
    settings.rules.dither = Dither(dither);
    settings.rules.mask = mask;
    settings.rules.polarity = MaskPolarity(polarity);
    settings.name = name.toStdString();
    const std::vector<std::string> words = command_words(Kind(kind), "/p/a b.png", settings);
    // joined puts bars between the words, and these are turned into blanks here. A row whose name
    // or path held a bar would have that changed too.
    QCOMPARE(joined(words).replace(QLatin1Char('|'), QLatin1Char(' ')), command);
}

void TestOptions::shellWordReadsBack_data()
{
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<bool>("bare");

    QTest::newRow("plain path") << QByteArray("/p/a-b_c.d/e@f%g+h=i:j,k.png") << true;
    QTest::newRow("blank") << QByteArray("a b.png") << false;
    // An empty word must come out quoted; bare, it would vanish from the command line and the
    // words after it would move up.
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("quotes") << QByteArray("it's \"x\"") << false;
    // Left bare, the line break would end the command instead of belonging to the word.
    QTest::newRow("line break at the end") << QByteArray("a.png\n") << false;
    QTest::newRow("non-ASCII") << QByteArray("h\xc3\xa9ro.png") << false;
    QTest::newRow("shell signs") << QByteArray("$(echo x) `y` \\ ; & ! * ~") << false;
}

void TestOptions::shellWordReadsBack()
{
    QFETCH(QByteArray, word);
    QFETCH(bool, bare);

    const std::string quoted = shell_word(word.toStdString());
    // Bare means that shell_word gave the word back unchanged. This half of the test notices
    // needless quotes, the shell below notices quotes that are lacking.
    QCOMPARE(quoted == word.toStdString(), bare);
    // A real shell reads the word back as it was.
    const Run read = runProgram(QStringLiteral("sh"), dir.path(),
                                {"-c", QStringLiteral("printf '%s|' ") + text(quoted)});
    QCOMPARE(read.status, 0);
    // The bar marks the end of the word, so an empty word or a line break at its end can be seen.
    // It also shows a word that was split: printf repeats its format, and an unquoted "a b.png"
    // would give "a|b.png|" instead of "a b.png|".
    QCOMPARE(read.out, word + '|');
}

void TestOptions::placeFormsFileLineColumn_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("place");

    QTest::newRow("file only") << "a.yaml" << 0 << 0 << "a.yaml: ";
    QTest::newRow("no line, a column") << "a.yaml" << 0 << 5 << "a.yaml: ";
    QTest::newRow("line") << "map.tmx" << 12 << 0 << "map.tmx:12: ";
    QTest::newRow("line and column") << "s.c" << 3 << 17 << "s.c:3:17: ";
    QTest::newRow("negative column") << "s.c" << 3 << -1 << "s.c:3: ";
    // Placeholders in a name stay as they are.
    QTest::newRow("percent in the name") << "a%1%2.c" << 4 << 2 << "a%1%2.c:4:2: ";
    // The name is not checked: an empty one leaves its place empty and the numbers stay. The text
    // ends in a colon and a blank, so a message can follow directly.
    QTest::newRow("empty name") << "" << 1 << 1 << ":1:1: ";
}

void TestOptions::placeFormsFileLineColumn()
{
    QFETCH(QString, file);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, place);

    QCOMPARE(text(Reporter::place(file.toStdString(), line, column)), place);
}

void TestOptions::reporterFlushesInOrder()
{
    Reporter report;
    report.error("cannot read");
    report.note("a.png is 200 x 80 pixels");
    report.warning("indices wrap");
    report.errorAt("a.c", 2, 7, "expected '}'");
    report.plain("  row 1, column 2");
    // The reporter only collects until it is flushed; each of the five calls has added one line.
    QCOMPARE(report.lines().size(), std::size_t(5));

    QTemporaryFile file;
    QVERIFY(file.open());
    // A second handle on the file that QTemporaryFile keeps open. The stream writes, while the
    // first handle stays at the start and can read all of it afterwards.
    std::FILE* stream = std::fopen(QFile::encodeName(file.fileName()).constData(), "w");
    QVERIFY(stream);
    QVERIFY(report.flush(stream));
    // Closed before the file is read, so that nothing is left in the stream's buffer.
    std::fclose(stream);
    // A flush that succeeds also empties the list, so a second one would not print the lines
    // again.
    QVERIFY(report.lines().empty());
    QCOMPARE(file.readAll(), QByteArray("bitloom-convert: cannot read\n"
                                        "bitloom-convert: note: a.png is 200 x 80 pixels\n"
                                        "bitloom-convert: indices wrap\n"
                                        "bitloom-convert: a.c:2:7: expected '}'\n"
                                        "  row 1, column 2\n"));

    // A stream that takes nothing is told.
    std::FILE* full = std::fopen("/dev/full", "w");
    QVERIFY(full);
    report.error("lost");
    // /dev/full takes the open and fails the writes for want of space. As stdio may keep a short
    // text in its buffer, flush has to push it out of the stream to learn of the failure;
    // otherwise this line would be lost without a word.
    QVERIFY(!report.flush(full));
    std::fclose(full);
}

void TestOptions::coreIncludesNoQt()
{
    // The files of the option table; the rest of core/ is checked where it is built.
    const QDir core(QStringLiteral(BITLOOM_SOURCE_DIR "/core"));
    // The multiline option lets ^ match at the start of each line instead of only at the start of
    // the file. The pattern covers includes in angle brackets whose name begins with a capital Q,
    // with blanks allowed around the #.
    const QRegularExpression qtHeader(QStringLiteral("^\\s*#\\s*include\\s*<Q"),
                                      QRegularExpression::MultilineOption);
    // The list is kept by hand. The text of each file is searched on its own and includes are not
    // followed, so a new file of the option table has to be added here. A file that was renamed
    // fails to open, and the message gives its name.
    for (const char* source : {"choices.h", "helptext.cpp", "helptext.h", "nametables.cpp",
                               "nametables.h", "optionparser.cpp", "optionparser.h", "options.cpp",
                               "options.h", "reporter.cpp", "reporter.h", "settings.h"}) {
        QFile file(core.filePath(QLatin1String(source)));
        QVERIFY2(file.open(QIODevice::ReadOnly), source);
        QVERIFY2(!qtHeader.match(QString::fromUtf8(file.readAll())).hasMatch(), source);
    }
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
