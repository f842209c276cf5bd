/*
 * Turns a map in memory into TMX and .tsx text and writes the two as a pair. The text builders
 * touch no files; tiled_map_files joins them and works out the references between map, tileset and
 * picture. write_tiled_map first checks the paths for clashes, then hands both texts to
 * write_outputs in one call. The ids come from each layer's gids alone, so these must be filled in
 * before a map gets here.
 */
#include "tiledwriter.h"

#include "filepaths.h"
#include "output.h"
#include "tilemap.h"
#include "xmlwriter.h"

namespace {

// One layer's ids as Tiled writes them: one map row a line, a comma after every id
// but the last. Row by row, so that no text the size of the layer is built.
void writeCsv(XmlWriter& xml, const TileLayer& layer, int width, int height)
{
    std::string row;
    xml.characters("\n");
    for (int y = 0; y < height; ++y) {
        row.clear();
        for (int x = 0; x < width; ++x) {
            // Widened before multiplying, so a large map does not overflow int. In a map 3 wide, x
            // = 1 of row 2 is cell 7. Cells past the end of gids are written as 0, which keeps the
            // count at width * height.
            const size_t i = size_t(y) * width + x;
            row += std::to_string(i < layer.gids.size() ? layer.gids[i] : 0u);
            // The comma stays at the end of a row too, except the last: a 3 x 2 map gives "1,2,3,"
            // and then "4,5,6".
            if (y != height - 1 || x != width - 1)
                row += ',';
        }
        row += '\n';
        xml.characters(row);
    }
}

} // namespace

std::string tmx_text(const TileMap& map, const std::string& tsxSource)
{
    std::string text;
    XmlWriter xml(&text);
    xml.startDocument();
    xml.startElement("map");
    xml.attribute("version", "1.8");
    xml.attribute("orientation", "orthogonal");
    xml.attribute("renderorder", "right-down");
    xml.attribute("width", map.width);
    xml.attribute("height", map.height);
    xml.attribute("tilewidth", map.tileWidth);
    xml.attribute("tileheight", map.tileHeight);
    xml.attribute("infinite", "0");
    // Layers are numbered from 1 below, so this is the first free id: 3 for a map of two layers.
    xml.attribute("nextlayerid", static_cast<long long>(map.layers.size()) + 1);
    xml.attribute("nextobjectid", "1");

    // The attributes that follow belong to this element, and no endElement answers it; one added
    // here would close the map too early.
    xml.emptyElement("tileset");
    xml.attribute("firstgid", map.tileset.firstgid);
    xml.attribute("source", tsxSource);

    int id = 1;
    for (const TileLayer& layer : map.layers) {
        xml.startElement("layer");
        xml.attribute("id", id++);
        xml.attribute("name", layer.name);
        xml.attribute("width", map.width);
        xml.attribute("height", map.height);
        xml.startElement("data");
        xml.attribute("encoding", "csv");
        writeCsv(xml, layer, map.width, map.height);
        xml.endElement();
        xml.endElement();
    }
    xml.endElement();
    xml.endDocument();
    return text;
}

std::string tsx_text(const Tileset& tileset, const std::string& imageSource)
{
    std::string text;
    XmlWriter xml(&text);
    xml.startDocument();
    xml.startElement("tileset");
    xml.attribute("version", "1.8");
    xml.attribute("name", tileset.name);
    xml.attribute("tilewidth", tileset.tileWidth);
    xml.attribute("tileheight", tileset.tileHeight);
    xml.attribute("spacing", tileset.spacing);
    xml.attribute("margin", tileset.margin);
    xml.attribute("tilecount", tileset.tileCount);
    xml.attribute("columns", tileset.columns);

    xml.emptyElement("image");
    xml.attribute("source", imageSource);
    xml.attribute("width", tileset.imageWidth);
    xml.attribute("height", tileset.imageHeight);

    // Both levels are sorted maps, so tiles come out by index and properties by name, and an
    // unchanged tileset gives the same text each time.
    for (const auto& tile : tileset.properties) {
        if (tile.second.empty())
            continue;
        xml.startElement("tile");
        xml.attribute("id", tile.first);
        xml.startElement("properties");
        for (const auto& property : tile.second) {
            xml.emptyElement("property");
            xml.attribute("name", property.first);
            xml.attribute("value", property.second);
        }
        xml.endElement();
        xml.endElement();
    }
    xml.endElement();
    xml.endDocument();
    return text;
}

std::vector<TiledFile> tiled_map_files(const TileMap& map, const std::string& tmxPath,
                                       const std::string& tsxPath)
{
    std::vector<TiledFile> files(2);
    files[0].path = tsxPath;
    // Each reference is relative to the file that holds it: the picture to the .tsx here, the .tsx
    // to the map below. Swapping the bases would break the links when the two lie in different
    // folders.
    files[0].text = tsx_text(map.tileset, relative_file_path(tsxPath, map.tileset.image));
    files[1].path = tmxPath;
    files[1].text = tmx_text(map, relative_file_path(tmxPath, tsxPath));
    return files;
}

bool write_tiled_map(const TileMap& map, const std::string& tmxPath, const std::string& tsxPath,
                     std::string* error)
{
    // Checked as every output of a run is: neither file over the other or the tileset.
    *error = output_clash({tsxPath, tmxPath}, {map.tileset.image});
    // error is assigned even when nothing clashes, so it may not be null; an empty message is what
    // lets the write go on.
    if (!error->empty())
        return false;
    // Passed on together, not one by one, so that write_outputs can treat map and tileset as one
    // set of outputs.
    std::vector<OutputText> outputs;
    for (const TiledFile& file : tiled_map_files(map, tmxPath, tsxPath))
        outputs.push_back({file.path, text_source(file.text)});
    // An outcome other than Failed counts as success.
    return write_outputs(outputs, error) != WriteOutcome::Failed;
}
