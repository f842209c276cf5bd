/*
 * Feeds the same names and paths to the project's writers and path helpers and to Qt, then
 * compares the results. Each test slot runs once for each row of the slot named like it with _data
 * added. For names, the expected document is spelled out call by call on a QXmlStreamWriter and
 * compared byte for byte, so attribute order, indentation and escaping all count. For paths, each
 * helper's result is compared with the QFileInfo or QDir call that answers the same question.
 */
#include "filepaths.h"
#include "tiledwriter.h"
#include "tilemap.h"
#include "xmlwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>
#include <QtTest>

namespace {

// The writer comes from new and holds a pointer to text, so the caller deletes it and keeps the
// array alive until then. The one-space indent is part of the expected bytes.
QXmlStreamWriter* startQt(QByteArray* text)
{
    auto* xml = new QXmlStreamWriter(text);
    xml->setAutoFormatting(true);
    xml->setAutoFormattingIndent(1);
    xml->writeStartDocument();
    return xml;
}

// Decodes UTF-8 by length, so a NUL inside the text survives. Ill-formed bytes become replacement
// characters here, which makes Qt's decoder the reference for the rows with broken UTF-8.
QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The size is passed because a string built from the pointer alone would end at the first NUL:
// "a\0b" would shrink from three bytes to one.
std::string bytes(const QByteArray& text)
{
    return std::string(text.constData(), std::size_t(text.size()));
}

} // namespace

// The Tiled files' text against QXmlStreamWriter's text of the same document, and the paths
// they name each other by against QFileInfo's and QDir's.
class TiledText : public QObject
{
    Q_OBJECT

  private slots:
    void namesAreWrittenAsQtWritesThem_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << QByteArray("ground");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("quotes") << QByteArray("say \"hi\" and 'bye'");
        // The input is plain text, so the ampersand of an "&amp;" already in it has to be escaped
        // once more.
        QTest::newRow("markup") << QByteArray("a & <b> &amp; </layer>");
        // XML readers turn raw tabs and line ends in an attribute into spaces, so it matters
        // whether these are written raw or as character references.
        QTest::newRow("tab newline return") << QByteArray("a\tb\nc\rd\r\n");
        QTest::newRow("only newlines") << QByteArray("\n\n");
        QTest::newRow("non-ASCII") << QByteArray("ünïcödé 地图 😀");
        // The literal is split because a hex escape takes in as many hex digits as follow: \x01
        // and b written together would be read as \x01b.
        QTest::newRow("controls") << QByteArray("a\x01"
                                                "b\x0b\x0c\x1f\x7f"
                                                "c",
                                                9);
        // The length is given because the constructor would otherwise stop at the NUL.
        QTest::newRow("NUL") << QByteArray("a\0b", 3);
        QTest::newRow("noncharacters") << QByteArray("x\xef\xbf\xbe"
                                                     "y\xef\xbf\xbf"
                                                     "z");
        QTest::newRow("leading byte order mark") << QByteArray("\xef\xbb\xbf"
                                                               "bom");
        QTest::newRow("inner byte order mark") << QByteArray("b\xef\xbb\xbf"
                                                             "om");
        QTest::newRow("stray bytes") << QByteArray("\xff\xfe\x80 \xc0\xaf \xe2\x82");
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80\xed\xb0\x80");
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
        QTest::newRow("overlong") << QByteArray("\xe0\x80\xaf\xf0\x80\x80\xaf");
        // The first byte announces a three-byte sequence, but the letter comes where the third
        // byte should be. The test shows whether the letter survives as it does in Qt.
        QTest::newRow("cut before a letter") << QByteArray("\xe2\x82"
                                                           "A");
    }

    // Puts one name through a map, a tileset and the bare writer in turn. QCOMPARE leaves the slot
    // at the first mismatch, so a failure in the map hides the later two. Each Qt writer is
    // deleted before its comparison and so does not leak on that exit.
    void namesAreWrittenAsQtWritesThem()
    {
        QFETCH(QByteArray, name);
        const std::string text = bytes(name);

        // A map: the name as a layer's and as the tileset's source.
        TileMap map;
        map.width = 2;
        map.height = 2;
        map.tileWidth = 8;
        map.tileHeight = 6;
        TileLayer layer;
        layer.name = text;
        // Four gids fill the 2 x 2 layer row by row. 0x80000002 has the top bit set and must come
        // out as the unsigned decimal 2147483650, not as a negative number.
        layer.gids = {1, 0, 0x80000002u, 3};
        // Two layers with the same name show that ids come from position: 1 and 2, which makes
        // nextlayerid 3.
        map.layers = {layer, layer};
        QByteArray expected;
        QXmlStreamWriter* xml = startQt(&expected);
        xml->writeStartElement("map");
        // The list fixes the order of the attributes; the QMap sorts by key and serves just to
        // look up the values.
        for (const char* attribute :
             {"version", "orientation", "renderorder", "width", "height", "tilewidth", "tileheight",
              "infinite", "nextlayerid", "nextobjectid"}) {
            static const QMap<QString, QString> values = {{"version", "1.8"},
                                                          {"orientation", "orthogonal"},
                                                          {"renderorder", "right-down"},
                                                          {"width", "2"},
                                                          {"height", "2"},
                                                          {"tilewidth", "8"},
                                                          {"tileheight", "6"},
                                                          {"infinite", "0"},
                                                          {"nextlayerid", "3"},
                                                          {"nextobjectid", "1"}};
            xml->writeAttribute(attribute, values.value(attribute));
        }
        xml->writeEmptyElement("tileset");
        xml->writeAttribute("firstgid", "1");
        xml->writeAttribute("source", q(text));
        for (int id = 1; id <= 2; ++id) {
            xml->writeStartElement("layer");
            xml->writeAttribute("id", QString::number(id));
            xml->writeAttribute("name", q(text));
            xml->writeAttribute("width", "2");
            xml->writeAttribute("height", "2");
            xml->writeStartElement("data");
            xml->writeAttribute("encoding", "csv");
            // The text starts with a line end, and each row but the last ends in a comma: "1,0,"
            // and then "2147483650,3".
            xml->writeCharacters("\n");
            xml->writeCharacters("1,0,\n");
            xml->writeCharacters("2147483650,3\n");
            xml->writeEndElement();
            xml->writeEndElement();
        }
        xml->writeEndDocument();
        delete xml;
        QCOMPARE(QByteArray::fromStdString(tmx_text(map, text)), expected);

        // A tileset: the name as its own, its picture's, and a property's name and value.
        Tileset tileset;
        tileset.name = text;
        // 17 pixels hold two 8-pixel tiles and the 1 pixel of spacing between them.
        tileset.imageWidth = 17;
        tileset.imageHeight = 7;
        tileset.tileWidth = 8;
        tileset.tileHeight = 6;
        tileset.spacing = 1;
        tileset.columns = 2;
        tileset.tileCount = 2;
        tileset.properties[0][text] = text;
        tileset.properties[0]["plain"] = "1";
        // Indexing creates an empty entry for tile 1. The expected text has no element for it, so
        // a tile without properties must be left out.
        tileset.properties[1];
        // The array is used again, so the map's text has to go first.
        expected.clear();
        xml = startQt(&expected);
        xml->writeStartElement("tileset");
        xml->writeAttribute("version", "1.8");
        xml->writeAttribute("name", q(text));
        xml->writeAttribute("tilewidth", "8");
        xml->writeAttribute("tileheight", "6");
        xml->writeAttribute("spacing", "1");
        xml->writeAttribute("margin", "0");
        xml->writeAttribute("tilecount", "2");
        xml->writeAttribute("columns", "2");
        xml->writeEmptyElement("image");
        xml->writeAttribute("source", q(text));
        xml->writeAttribute("width", "17");
        xml->writeAttribute("height", "7");
        xml->writeStartElement("tile");
        xml->writeAttribute("id", "0");
        xml->writeStartElement("properties");
        // Walks the tileset's own container, so the expected order is right wherever the row's
        // name falls relative to "plain".
        for (const auto& property : tileset.properties[0]) {
            xml->writeEmptyElement("property");
            xml->writeAttribute("name", q(property.first));
            xml->writeAttribute("value", q(property.second));
        }
        // Closes properties, tile and tileset, which are still open here.
        xml->writeEndDocument();
        delete xml;
        QCOMPARE(QByteArray::fromStdString(tsx_text(tileset, text)), expected);

        // Characters, and elements closed with no content, by the writer itself.
        std::string written;
        // Covers an element closed at once, an empty element, two character runs in a row, and a
        // document ended with a and d open. In the "empty" row, characters() gets no text, so d
        // must still close the way Qt closes it after an empty write.
        XmlWriter mine(&written);
        mine.startDocument();
        mine.startElement("a");
        mine.characters(text);
        mine.startElement("b");
        mine.endElement();
        mine.emptyElement("c");
        mine.startElement("d");
        mine.characters(text);
        mine.characters(text);
        mine.endDocument();
        expected.clear();
        xml = startQt(&expected);
        xml->writeStartElement("a");
        xml->writeCharacters(q(text));
        xml->writeStartElement("b");
        xml->writeEndElement();
        xml->writeEmptyElement("c");
        xml->writeStartElement("d");
        xml->writeCharacters(q(text));
        xml->writeCharacters(q(text));
        xml->writeEndDocument();
        delete xml;
        QCOMPARE(QByteArray::fromStdString(written), expected);
    }

    // Qt works these answers out from the text of the paths, so none of the files has to exist.
    // Relative rows are resolved against the working folder, which both sides share.
    void pathsAreNamedAsQtNamesThem_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("same folder") << "/a/map.tmx"
                                     << "/a/tiles.png";
        QTest::newRow("sub-folder") << "/a/map.tmx"
                                    << "/a/art/tiles.png";
        // From the folder /a/b/c to /a is two steps up, giving "../../tiles.png".
        QTest::newRow("up two") << "/a/b/c/map.tmx"
                                << "/a/tiles.png";
        QTest::newRow("across") << "/a/b/map.tmx"
                                << "/a/c/d/tiles.png";
        QTest::newRow("root") << "/map.tmx"
                              << "/tiles.png";
        QTest::newRow("from root") << "/map.tmx"
                                   << "/x/y/tiles.png";
        QTest::newRow("to root") << "/x/y/map.tmx"
                                 << "/";
        // These clean up to /a/map.tmx and /a/c/t.png, so the relative path is "c/t.png".
        QTest::newRow("dots and doubled slashes") << "/a//./b/../map.tmx"
                                                  << "/a/./c//t.png";
        QTest::newRow("above the root") << "/../map.tmx"
                                        << "/a/../../t.png";
        // With a slash at the end, the file name is empty and the folder is /a/b itself, not /a.
        QTest::newRow("trailing slash") << "/a/b/"
                                        << "/a/t.png";
        QTest::newRow("relative") << "map.tmx"
                                  << "art/tiles.png";
        QTest::newRow("relative up") << "../map.tmx"
                                     << "./x/../tiles.png";
        QTest::newRow("dot") << "."
                             << "tiles.png";
        QTest::newRow("empty") << ""
                               << "a/b";
        // The complete base name runs to the last dot: "c.d.e" gives "c.d" and ".map.tmx" gives
        // ".map".
        QTest::newRow("dotted names") << "/a.b/.map.tmx"
                                      << "/a.b/c.d.e";
        // "..." and "..b" are ordinary folder names and must not be taken for a step up.
        QTest::newRow("three dots") << "/a/.../m.tmx"
                                    << "/a/..b/t.png";
        QTest::newRow("non-ASCII") << "/ü/地图.tmx"
                                   << "/ü/ï/t.png";
    }

    void pathsAreNamedAsQtNamesThem()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const std::string f = from.toStdString();
        const std::string t = to.toStdString();
        QCOMPARE(q(absolute_file_path(f)), QFileInfo(from).absoluteFilePath());
        QCOMPARE(q(absolute_file_path(t)), QFileInfo(to).absoluteFilePath());
        // The relative path starts at the folder that holds from, not at from itself.
        QCOMPARE(q(relative_file_path(f, t)),
                 QFileInfo(from).absoluteDir().relativeFilePath(QFileInfo(to).absoluteFilePath()));
        QCOMPARE(q(complete_base_name(t)), QFileInfo(to).completeBaseName());
        QCOMPARE(q(complete_base_name(f)), QFileInfo(from).completeBaseName());
        // Uses dir() and not absoluteDir(), so a relative path is not made absolute here.
        QCOMPARE(q(beside(f, "x.tsx")), QFileInfo(from).dir().filePath("x.tsx"));
        QCOMPARE(q(beside(t, "x.tsx")), QFileInfo(to).dir().filePath("x.tsx"));
    }
};

QTEST_GUILESS_MAIN(TiledText)
#include "tst_tiledtext.moc"
