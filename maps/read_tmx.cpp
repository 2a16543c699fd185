// TMX maps and TSX tile sets read with pugixml. Every refusal names the line of the element it
// is about (pugixml's byte offset, turned into a line only when a refusal needs it).
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <vector>

#include "maps/reading.hpp"

namespace quorvale::tiled::reading {

namespace {

// Both bounds are held as 64-bit values because they go to Int, which compares in 64 bits before
// Int32 narrows the result.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();

// The parsed document and the text it came from, for the places of refusals.
class Document {
public:
    // Tiled writes UTF-8; other bytes would reach the model's strings and could not be written
    // back as JSON, so they are refused here, with their line.
    Document(const std::filesystem::path& file, const std::string& text) : text_(text), file_(DisplayName(file)) {
        // This runs before pugixml sees the text. FirstBadUtf8 gives a byte offset or -1, and a
        // bad byte at offset 0 must be refused too, hence the test for >= 0.
        if (const int64_t bad = FirstBadUtf8(text); bad >= 0) {
            Place(file_, "line " + std::to_string(LineAt(text_, bad))).Fail("not UTF-8 text");
        }
        RequireFewParts();
        // Naming the encoding keeps pugixml from guessing another and converting the text, so the
        // offsets it reports count bytes of this same text and LineAt can use them.
        const pugi::xml_parse_result result =
            doc_.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!result) {
            Place(file_, "line " + std::to_string(LineAt(text_, result.offset))).Fail(result.description());
        }
        // This has to follow the parse, since only then are character references turned into the
        // bytes that are checked.
        RequireUtf8Values();
    }

    const pugi::xml_document& Root() const { return doc_; }
    const std::string& File() const { return file_; }
    // Only the byte offset is kept here; the newlines are counted in Place::Fail. A null node has
    // the offset -1, for which Fail writes no line number.
    Place At(const pugi::xml_node& node) const { return Place(file_, "").AtOffset(text_, node.offset_debug()); }
    [[noreturn]] void Fail(const pugi::xml_node& node, const std::string& what) const { At(node).Fail(what); }

    // A missing attribute gives the fallback without a range check, while one that is present must
    // parse and lie in range. For pixelsize (fallback 16, range 1 to 4096), no attribute gives 16,
    // but "0" and "" are both refused.
    int64_t Int(const pugi::xml_node& node, const char* name, int64_t fallback, int64_t min, int64_t max) const {
        const pugi::xml_attribute a = node.attribute(name);
        if (!a) return fallback;
        int64_t value = 0;
        if (!ParseInt64(a.value(), value) || value < min || value > max) {
            Fail(node,
                 std::string(name) + "=\"" + Shorten(a.value()) + "\": expected a whole number from " +
                     std::to_string(min) + " to " + std::to_string(max));
        }
        return value;
    }
    // The cast keeps the value only if min and max both fit in 32 bits, so callers must pass such
    // bounds.
    int32_t Int32(const pugi::xml_node& node, const char* name, int32_t fallback, int64_t min, int64_t max) const {
        return static_cast<int32_t>(Int(node, name, fallback, min, max));
    }
    // Presence is checked first, so the 0 handed to Int as a fallback is never returned. That is
    // why min may be above 0, as it is for tile sizes.
    int64_t RequiredInt(const pugi::xml_node& node, const char* name, int64_t min, int64_t max) const {
        if (!node.attribute(name)) Fail(node, std::string("<") + node.name() + "> without " + name);
        return Int(node, name, 0, min, max);
    }
    // ParseDouble accepts finite decimal text alone, so no infinity or NaN from the file gets past
    // this point.
    double Number(const pugi::xml_node& node, const char* name, double fallback) const {
        const pugi::xml_attribute a = node.attribute(name);
        if (!a) return fallback;
        double value = 0;
        if (!ParseDouble(a.value(), value)) {
            Fail(node, std::string(name) + "=\"" + Shorten(a.value()) + "\": expected a number");
        }
        return value;
    }
    // TMX writes flags as 0 and 1.
    bool Flag(const pugi::xml_node& node, const char* name, bool fallback) const {
        // An attribute that is present but empty is not a missing one: visible="" is refused
        // rather than given the fallback.
        const pugi::xml_attribute a = node.attribute(name);
        if (!a) return fallback;
        const std::string value = a.value();
        if (value == "1" || value == "true") return true;
        if (value == "0" || value == "false") return false;
        Fail(node, std::string(name) + "=\"" + Shorten(value) + "\": expected 0 or 1");
    }
    static std::string String(const pugi::xml_node& node, const char* name) { return node.attribute(name).value(); }

private:
    // Each element and attribute costs tens of bytes once parsed: their number, bounded above by
    // the text's '<' and '=' characters, is checked before the parse pays for them.
    void RequireFewParts() const {
        // Closing tags and signs inside text are counted as well, so the count can only be too
        // high. <tile id="3"/> counts as two, one for '<' and one for '='.
        const auto parts = std::count_if(text_.begin(), text_.end(), [](char c) { return c == '<' || c == '='; });
        if (parts > kMaxValuesPerFile) {
            Place(file_, "").Fail("more than " + std::to_string(kMaxValuesPerFile) + " elements and attributes");
        }
    }

    // A character reference can still name what UTF-8 cannot hold (&#xD800; comes out as a
    // surrogate's bytes): every attribute and text is checked once, without recursion.
    void RequireUtf8Values() const {
        // The pending nodes are light handles into doc_, kept on the heap, so deep nesting cannot
        // use up the call stack. The last child is taken first, so with several faults the one
        // reported need not be the first in the file.
        std::vector<pugi::xml_node> pending = {doc_};
        while (!pending.empty()) {
            const pugi::xml_node node = pending.back();
            pending.pop_back();
            // Text is a node of its own with a value, while an element's value is empty, so this
            // one test covers both.
            if (FirstBadUtf8(node.value()) >= 0) Fail(node, "not UTF-8 text");
            // Layer data (and an infinite map's chunks) is the one text that may be long: its cells
            // are bounded by the cell limits.
            const std::string_view owner = node.parent().name();
            // The owner is the parent because the characters inside <data> belong to a text node
            // below it. All other texts are held to RequireTextSize.
            if (owner != "data" && owner != "chunk") RequireTextSize(std::strlen(node.value()), At(node));
            for (const pugi::xml_attribute& a : node.attributes()) {
                if (FirstBadUtf8(a.value()) >= 0) Fail(node, std::string(a.name()) + ": not UTF-8 text");
                RequireTextSize(std::strlen(a.value()), At(node));
            }
            for (const pugi::xml_node& child : node.children()) pending.push_back(child);
        }
    }

    static std::string Shorten(const std::string& text) {
        // A value of 33 bytes is shown as its first 32 and "...", so a refusal stays readable
        // whatever the attribute holds.
        return text.size() <= 32 ? text : text.substr(0, 32) + "...";
    }

    // This is a view of the caller's string and not a copy: the string must outlive the Document,
    // which reads it again whenever a refusal needs a line number.
    std::string_view text_;
    std::string file_;
    pugi::xml_document doc_;
};

// The Tiled 1.9+ "class" attribute where there is one, else 1.8's "type".
std::string ClassOf(const pugi::xml_node& node) {
    // Presence decides, not content: an empty "class" still wins over a filled "type".
    if (node.attribute("class")) return node.attribute("class").value();
    return node.attribute("type").value();
}

// --- Properties --------------------------------------------------------------------------------

nlohmann::json ClassMembers(const Document& doc, const pugi::xml_node& properties, int depth);

// One member of a class property, as Tiled writes it in JSON.
nlohmann::json MemberValue(const Document& doc, const pugi::xml_node& p, int depth) {
    // A property without a type is a string in TMX.
    const std::string type = p.attribute("type") ? p.attribute("type").value() : "string";
    const std::string value = p.attribute("value") ? p.attribute("value").value() : p.text().get();
    // ClassMembers and MemberValue call each other, and the depth passed along is what ends the
    // recursion. A class without <properties> passes a null node, which has no children and so
    // gives an empty object.
    if (type == "class") return ClassMembers(doc, p.child("properties"), depth + 1);
    if (type == "int" || type == "object") {
        // An "object" value is the id of another object, so it is read as a whole number and
        // stored as a JSON number, not as text.
        int64_t n = 0;
        if (!ParseInt64(value, n)) doc.Fail(p, "expected a whole number value");
        return n;
    }
    if (type == "float") {
        double n = 0;
        if (!ParseDouble(value, n)) doc.Fail(p, "expected a number value");
        return n;
    }
    if (type == "bool") {
        if (value != "true" && value != "false") doc.Fail(p, "expected true or false");
        return value == "true";
    }
    // Strings, colours and file names stay the text they are.
    return value;
}

nlohmann::json ClassMembers(const Document& doc, const pugi::xml_node& properties, int depth) {
    // The outermost class property starts at depth 0. The limit bounds this recursion and also the
    // one in dump(), which walks the finished value.
    if (depth > kMaxGroupDepth) doc.Fail(properties, "class properties nested too deep");
    nlohmann::json members = nlohmann::json::object();
    for (const pugi::xml_node& p : properties.children("property")) {
        // Assignment by key means that of two members with the same name the later one stays. The
        // object sorts its keys, so the written JSON does not follow the order of the file.
        members[p.attribute("name").value()] = MemberValue(doc, p, depth);
    }
    return members;
}

std::string PropertyText(const Document& doc, const pugi::xml_node& node, const Property& p) {
    // Text with line breaks is written as the element's content rather than as an attribute.
    const std::string value = node.attribute("value") ? node.attribute("value").value() : node.text().get();
    // Numbers are parsed and written again, so that equal values end up as equal text: "+7" and
    // "007" both become "7".
    if (p.type == "int" || p.type == "object") {
        int64_t n = 0;
        if (!ParseInt64(value, n)) doc.Fail(node, "property '" + p.name + "': expected a whole number value");
        return std::to_string(n);
    }
    if (p.type == "float") {
        double n = 0;
        if (!ParseDouble(value, n)) doc.Fail(node, "property '" + p.name + "': expected a number value");
        // FormatNumber drops a fraction that is zero, so "3.0" is kept as "3" and "2.50" as "2.5".
        return FormatNumber(n);
    }
    if (p.type == "bool") {
        if (value != "true" && value != "false") doc.Fail(node, "property '" + p.name + "': expected true or false");
        return value;
    }
    // A class value is stored as JSON text in the property's single string. dump() throws on
    // strings that are not UTF-8, which the Document constructor has already refused.
    if (p.type == "class") return ClassMembers(doc, node.child("properties"), 0).dump();
    return value;
}

Properties ReadProperties(const Document& doc, const pugi::xml_node& owner) {
    Properties properties;
    // An owner without <properties> gives a null node, whose empty range leaves the result empty.
    for (const pugi::xml_node& node : owner.child("properties").children("property")) {
        Property p;
        p.name = node.attribute("name").value();
        p.type = node.attribute("type") ? node.attribute("type").value() : "string";
        p.propertyType = node.attribute("propertytype").value();
        // The type must be checked before PropertyText runs, because that function hands the text
        // of a type it does not know back unchanged.
        RequirePropertyType(p.type, doc.At(node));
        p.value = PropertyText(doc, node, p);
        // Properties keep the order of the file, and two with the same name are both kept.
        properties.push_back(std::move(p));
    }
    return properties;
}

// --- Objects -------------------------------------------------------------------------------------

std::vector<Point> ReadPoints(const Document& doc, const pugi::xml_node& node) {
    std::vector<Point> points;
    const std::string text = node.attribute("points").value();
    size_t at = 0;
    // Pairs are parted by spaces: "0,0 16,0 16,16" gives three points. Looking for ' ' alone is
    // enough for literal tabs and line breaks, as pugixml's default parse turns those into spaces
    // within attributes.
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at == text.size()) break;
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view pair(text.data() + at, end - at);
        const size_t comma = pair.find(',');
        Point p;
        // The missing comma is tested first, because npos + 1 wraps to 0 and would make the whole
        // pair the y value. A second comma, as in "1,2,3", leaves "2,3" for y, which ParseDouble
        // refuses.
        if (comma == std::string_view::npos || !ParseDouble(pair.substr(0, comma), p.x) ||
            !ParseDouble(pair.substr(comma + 1), p.y)) {
            doc.Fail(node, "points=\"...\": '" + std::string(pair.substr(0, 32)) + "' is not x,y");
        }
        points.push_back(p);
        // The end is either a space or the end of the text, and the next round skips the space, so
        // the loop always moves on.
        at = end;
    }
    return points;
}

// The number of "x,y" pairs in a points attribute, counted before any is read.
int64_t PointCount(const pugi::xml_node& node) {
    // The splitting must stay the same as in ReadPoints, or the limit would be checked against a
    // different number than is read. The view avoids copying the attribute.
    const std::string_view text = node.attribute("points").value();
    int64_t count = 0;
    for (size_t at = 0; at < text.size();) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at == text.size()) break;
        ++count;
        while (at < text.size() && text[at] != ' ') ++at;
    }
    return count;
}

std::vector<Point> ReadPointList(const Document& doc, const pugi::xml_node& node) {
    // The count is checked first, so a list that is too long is refused before the vector of
    // points grows.
    RequireShapePointCount(PointCount(node), doc.At(node));
    return ReadPoints(doc, node);
}

ObjectText ReadText(const Document& doc, const pugi::xml_node& node) {
    ObjectText text;
    // This is the element's direct text, or an empty string if it has none.
    text.text = node.child_value();
    text.fontFamily = node.attribute("fontfamily").value();
    // The fallbacks here and below are the values TMX leaves out when they apply: 16 pixels, no
    // styles, and kerning on.
    text.pixelSize = doc.Int32(node, "pixelsize", 16, 1, 4096);
    text.wrap = doc.Flag(node, "wrap", false);
    text.color = node.attribute("color").value();
    text.bold = doc.Flag(node, "bold", false);
    text.italic = doc.Flag(node, "italic", false);
    text.underline = doc.Flag(node, "underline", false);
    text.strikeout = doc.Flag(node, "strikeout", false);
    text.kerning = doc.Flag(node, "kerning", true);
    // The alignments are set only when the attribute is there, so otherwise the defaults of
    // ObjectText stay in place.
    if (node.attribute("halign")) text.hAlign = node.attribute("halign").value();
    if (node.attribute("valign")) text.vAlign = node.attribute("valign").value();
    return text;
}

// A null `gids` means there are no tile sets to check a tile against, as for the collision shapes
// inside a tile set. Then any 32-bit gid is accepted.
MapObject ReadObject(const Document& doc, const pugi::xml_node& node, const GidCheck* gids) {
    MapObject o;
    o.templateFile = node.attribute("template").value();
    o.id = doc.Int32(node, "id", 0, 0, kInt32Max);
    o.name = node.attribute("name").value();
    o.type = ClassOf(node);
    o.x = doc.Number(node, "x", 0.0);
    o.y = doc.Number(node, "y", 0.0);
    o.width = doc.Number(node, "width", 0.0);
    o.height = doc.Number(node, "height", 0.0);
    o.rotation = doc.Number(node, "rotation", 0.0);
    o.visible = doc.Flag(node, "visible", true);
    if (node.attribute("gid")) {
        // The range is the full 32 bits because the flag bits sit above the tile's number. They
        // stay in o.gid; Known and the message mask them out.
        o.gid = static_cast<uint32_t>(doc.Int(node, "gid", 0, 0, 0xFFFFFFFFll));
        if (gids != nullptr && !gids->Known(o.gid)) {
            doc.Fail(node, "tile " + std::to_string(o.gid & ~kFlagBits) + " is beyond every tile set");
        }
    }
    // The shape is told by a child element. If there are several, a later test overrides an
    // earlier one, so a polygon wins over an ellipse or a point, and a polyline counts only
    // without a polygon.
    if (node.child("ellipse")) o.shape = MapObject::Shape::Ellipse;
    if (node.child("point")) o.shape = MapObject::Shape::Point;
    if (const pugi::xml_node polygon = node.child("polygon")) {
        o.shape = MapObject::Shape::Polygon;
        o.points = ReadPointList(doc, polygon);
    } else if (const pugi::xml_node polyline = node.child("polyline")) {
        o.shape = MapObject::Shape::Polyline;
        o.points = ReadPointList(doc, polyline);
    }
    if (const pugi::xml_node text = node.child("text")) o.text = ReadText(doc, text);
    o.properties = ReadProperties(doc, node);
    // This comes last because it needs the finished position, size and points. It checks their
    // reach and then charges the object to the tally of the read.
    TakeObject(o, doc.At(node));
    return o;
}

std::vector<MapObject> ReadObjects(const Document& doc, const pugi::xml_node& group, const GidCheck* gids) {
    const auto children = group.children("object");
    std::vector<MapObject> objects;
    // The number of objects is not counted beforehand: ReadObject charges each one as it is read,
    // so the loop stops with a refusal once the total passes the limit.
    for (const pugi::xml_node& node : children) objects.push_back(ReadObject(doc, node, gids));
    return objects;
}

// --- Tile sets -----------------------------------------------------------------------------------

TileInfo ReadTile(const Document& doc, const pugi::xml_node& node) {
    TileInfo tile;
    tile.id = static_cast<uint32_t>(doc.RequiredInt(node, "id", 0, kMaxGid));
    tile.type = ClassOf(node);
    if (node.child("image")) doc.Fail(node.child("image"), "tile sets made of separate pictures are not supported");
    const auto frames = node.child("animation").children("frame");
    // The frames are counted and charged before any is stored. Without an <animation> the range is
    // empty and the charge is 0.
    TakeAnimation(std::distance(frames.begin(), frames.end()), doc.At(node.child("animation")));
    for (const pugi::xml_node& frame : frames) {
        tile.animation.push_back({static_cast<uint32_t>(doc.RequiredInt(frame, "tileid", 0, kMaxGid)),
                                  static_cast<uint32_t>(doc.RequiredInt(frame, "duration", 0, kInt32Max))});
    }
    // A tile set does not know the gids of the map that uses it, so its collision shapes are read
    // without a gid check.
    if (const pugi::xml_node group = node.child("objectgroup")) tile.collision = ReadObjects(doc, group, nullptr);
    tile.properties = ReadProperties(doc, node);
    return tile;
}

// The fields a tile set has wherever it is stored (in the map or in a .tsx of its own).
Tileset ReadTilesetBody(const Document& doc, const pugi::xml_node& node, const std::filesystem::path& file) {
    // firstGid is not read here, since it belongs to the map's reference to the tile set and not
    // to the tile set; ReadTileset sets it for one stored in the map.
    Tileset t;
    t.name = node.attribute("name").value();
    t.tileWidth = static_cast<int32_t>(doc.RequiredInt(node, "tilewidth", 1, kMaxPictureSide));
    t.tileHeight = static_cast<int32_t>(doc.RequiredInt(node, "tileheight", 1, kMaxPictureSide));
    t.spacing = doc.Int32(node, "spacing", 0, 0, kMaxPictureSide);
    t.margin = doc.Int32(node, "margin", 0, 0, kMaxPictureSide);
    t.tileCount = doc.Int32(node, "tilecount", 0, 0, kMaxGid);
    t.columns = doc.Int32(node, "columns", 0, 0, kMaxPictureSide);
    if (const pugi::xml_node offset = node.child("tileoffset")) {
        t.tileOffsetX = doc.Int32(offset, "x", 0, -kMaxPictureSide, kMaxPictureSide);
        t.tileOffsetY = doc.Int32(offset, "y", 0, -kMaxPictureSide, kMaxPictureSide);
    }
    if (const pugi::xml_node image = node.child("image")) {
        t.image = image.attribute("source").value();
        // The picture's path is relative to the file that holds this element, so `file` must be
        // the .tsx for a tile set of its own and the map for one stored inside it.
        if (!t.image.empty()) t.imagePath = Resolve(file, t.image);
        // Any 32-bit size passes here, and FinishTileset then holds it to the picture limit with a
        // message that gives both sides.
        t.imageWidth = doc.Int32(image, "width", 0, 0, kInt32Max);
        t.imageHeight = doc.Int32(image, "height", 0, 0, kInt32Max);
        if (image.attribute("trans"))
            t.transparentColor = TransparentColour(image.attribute("trans").value(), doc.At(image));
    }
    for (const pugi::xml_node& tile : node.children("tile")) t.tiles.push_back(ReadTile(doc, tile));
    // FinishTileset finds a tile described twice by comparing neighbours, so the tiles must be in
    // order of id before it is called.
    std::stable_sort(t.tiles.begin(), t.tiles.end(), [](const TileInfo& a, const TileInfo& b) { return a.id < b.id; });
    t.properties = ReadProperties(doc, node);
    // The size, margin, spacing and picture must be set by now, as a missing count is worked out
    // from them. The flag tells an absent tilecount from tilecount="0", which both leave 0 in the
    // field.
    FinishTileset(t, static_cast<bool>(node.attribute("tilecount")), doc.At(node));
    return t;
}

// --- Maps ----------------------------------------------------------------------------------------

class TmxMapReader {
public:
    // One reader serves one map: it parses in the constructor, and Read then fills the map. It
    // keeps a reference to `read`, which must stay alive until Read returns.
    TmxMapReader(const std::filesystem::path& file, const std::string& text, const FileReader& read)
        : file_(file), doc_(file, text), read_(read) {}

    Map Read() {
        const pugi::xml_node root = doc_.Root().document_element();
        if (std::string(root.name()) != "map") doc_.Fail(root, "not a TMX map (<" + std::string(root.name()) + ">)");
        Map map;
        map.orientation = root.attribute("orientation") ? root.attribute("orientation").value() : "orthogonal";
        RequireOrthogonal(map.orientation, doc_.At(root));
        map.renderOrder = root.attribute("renderorder") ? root.attribute("renderorder").value() : "right-down";
        // This is read before the size because it chooses the size limit. An infinite map's stated
        // size allocates nothing and is replaced at the end, so any 32-bit value is let through.
        map.infinite = doc_.Flag(root, "infinite", false);
        const int64_t maxSide = map.infinite ? kInt32Max : kMaxLayerSide;
        map.width = doc_.Int32(root, "width", 0, 0, maxSide);
        map.height = doc_.Int32(root, "height", 0, 0, maxSide);
        map.tileWidth = static_cast<int32_t>(doc_.RequiredInt(root, "tilewidth", 1, kMaxPictureSide));
        map.tileHeight = static_cast<int32_t>(doc_.RequiredInt(root, "tileheight", 1, kMaxPictureSide));
        map.backgroundColor = root.attribute("backgroundcolor").value();
        map.nextLayerId = doc_.Int32(root, "nextlayerid", 1, 0, kInt32Max);
        map.nextObjectId = doc_.Int32(root, "nextobjectid", 1, 0, kInt32Max);
        map.properties = ReadProperties(doc_, root);
        const auto tilesets = root.children("tileset");
        // The number of tile sets is checked before the first is read, since each may name a
        // further file to load.
        RequireTileSetCount(std::distance(tilesets.begin(), tilesets.end()), doc_.At(root));
        for (const pugi::xml_node& node : tilesets) map.tilesets.push_back(ReadTileset(node));
        OrderTilesets(map.tilesets, doc_.At(root));
        // Object gids and layer cells are checked against this while layers are read, so it must
        // be built from all the tile sets before ReadLayers dereferences it.
        gids_.emplace(map.tilesets);
        ReadLayers(root, GroupFrame{}, map);
        // This needs the finished layers, because the size of an infinite map is the rectangle
        // around their cells.
        if (map.infinite) SetInfiniteExtent(map);
        return map;
    }

private:
    Tileset ReadTileset(const pugi::xml_node& node) {
        // The first gid is at least 1 because 0 marks an empty cell.
        const auto firstGid = static_cast<uint32_t>(doc_.RequiredInt(node, "firstgid", 1, kMaxGid));
        if (node.attribute("source")) {
            return ReadExternalTileset(file_, node.attribute("source").value(), firstGid, read_, doc_.At(node));
        }
        Tileset t = ReadTilesetBody(doc_, node, file_);
        t.firstGid = firstGid;
        return t;
    }

    // Groups leave no layer of their own: their children join the one flat list in file order, and
    // what a group sets reaches them through `frame`.
    void ReadLayers(const pugi::xml_node& owner, const GroupFrame& frame, Map& map) {
        for (const pugi::xml_node& node : owner.children()) {
            if (node.type() != pugi::node_element) continue;
            const std::string kind = node.name();
            // <properties>, <tileset> and other children of the owner are passed over here, before
            // ReadCommon would take them for layers.
            if (kind != "layer" && kind != "objectgroup" && kind != "imagelayer" && kind != "group") continue;
            Layer layer = ReadCommon(node);
            if (kind == "group") {
                // The check comes before the recursive call, so deep nesting ends in a refusal and
                // not in an exhausted stack.
                if (frame.depth >= kMaxGroupDepth) doc_.Fail(node, "groups nested too deep");
                // Inside returns a new frame and leaves this one as it was, so the next sibling of
                // the group is not affected by it.
                ReadLayers(node, frame.Inside(layer), map);
                continue;
            }
            if (kind == "layer") {
                ReadTileData(node, map.infinite, layer);
            } else if (kind == "objectgroup") {
                layer.kind = Layer::Kind::Objects;
                layer.objects = ReadObjects(doc_, node, &*gids_);
                layer.color = node.attribute("color").value();
            } else {
                layer.kind = Layer::Kind::Image;
                layer.image = node.child("image").attribute("source").value();
            }
            // This must run once, after the layer's own values are read, because the group's
            // values are multiplied and added onto them.
            frame.ApplyTo(layer);
            map.layers.push_back(std::move(layer));
        }
    }

    Layer ReadCommon(const pugi::xml_node& node) const {
        Layer layer;
        layer.id = doc_.Int32(node, "id", 0, 0, kInt32Max);
        layer.name = node.attribute("name").value();
        layer.type = node.attribute("class").value();
        layer.visible = doc_.Flag(node, "visible", true);
        layer.opacity = doc_.Number(node, "opacity", 1.0);
        // Groups pass through here too, so every factor is from 0 to 1 and their product stays in
        // that range.
        if (layer.opacity < 0.0 || layer.opacity > 1.0) doc_.Fail(node, "opacity: expected a number from 0 to 1");
        layer.offsetX = doc_.Number(node, "offsetx", 0.0);
        layer.offsetY = doc_.Number(node, "offsety", 0.0);
        layer.parallaxX = doc_.Number(node, "parallaxx", 1.0);
        layer.parallaxY = doc_.Number(node, "parallaxy", 1.0);
        layer.tintColor = node.attribute("tintcolor").value();
        layer.properties = ReadProperties(doc_, node);
        return layer;
    }

    // One layer's or chunk's cells from the text or <tile> elements of `node`.
    std::vector<uint32_t> ReadCells(const pugi::xml_node& node, const std::string& encoding,
                                    const std::string& compression, const CellRect& rect) const {
        const Place at = doc_.At(node);
        // ReadTileData has already refused unknown encodings, so whatever is neither CSV nor
        // base64 here has no encoding and uses <tile> elements.
        if (encoding == "csv") return DecodeCsv(node.text().get(), rect, at);
        if (encoding == "base64") return DecodeBase64(node.text().get(), compression, rect, at);
        // <tile gid="..."/> elements, one a cell; counted without being kept beyond the layer.
        std::vector<uint32_t> gids;
        gids.reserve(static_cast<size_t>(rect.Cells()));
        int64_t count = 0;
        for (const pugi::xml_node& tile : node.children("tile")) {
            // A <tile> without a gid is an empty cell, 0.
            const auto gid = static_cast<uint32_t>(doc_.Int(tile, "gid", 0, 0, 0xFFFFFFFFll));
            if (++count <= rect.Cells()) gids.push_back(gid);
        }
        if (count != rect.Cells()) FailCellCount(count, rect, at);
        return gids;
    }

    void ReadTileData(const pugi::xml_node& node, bool infinite, Layer& layer) {
        layer.kind = Layer::Kind::Tiles;
        const pugi::xml_node data = node.child("data");
        if (!data) doc_.Fail(node, "a tile layer without <data>");
        const std::string encoding = data.attribute("encoding").value();
        if (!encoding.empty() && encoding != "csv" && encoding != "base64") {
            doc_.Fail(data, "unknown encoding '" + encoding + "'");
        }
        const std::string compression = data.attribute("compression").value();
        RequireCompressionKnown(compression, doc_.At(data));
        if (!compression.empty() && encoding != "base64") doc_.Fail(data, compression + " compression without base64");
        // An infinite map whose <data> has no chunks is read below like a finite layer, with the
        // layer's own width and height.
        if (infinite && data.child("chunk")) return ReadChunks(data, encoding, compression, layer);
        const CellRect rect{
            doc_.Int32(node, "width", 0, 0, kInt32Max), doc_.Int32(node, "height", 0, 0, kInt32Max), "layer"};
        // Both limits come before ReadCells, which reserves or inflates as much as the rectangle
        // asks for. A short compressed text could otherwise claim a huge layer.
        RequireLayerSide(rect.width, rect.height, doc_.At(node));
        budget_.Take(rect.Cells(), doc_.At(node));
        layer.width = rect.width;
        layer.height = rect.height;
        layer.gids = ReadCells(data, encoding, compression, rect);
        RequireKnown(layer.gids, rect.width, 0, 0, data);
        if (infinite) DropEmptyExtent(layer);
    }

    void ReadChunks(const pugi::xml_node& data, const std::string& encoding, const std::string& compression,
                    Layer& layer) {
        // Chunks are read in two passes: the headers give the rectangle and its cost, and only
        // then are cells decoded into it. headers[i] and nodes[i] belong to the same chunk.
        std::vector<ChunkHeader> headers;
        std::vector<pugi::xml_node> nodes;
        for (const pugi::xml_node& chunk : data.children("chunk")) {
            // The position stays 64-bit in the header so that x + width cannot overflow for a
            // chunk near the end of the 32-bit range.
            ChunkHeader h{doc_.RequiredInt(chunk, "x", kInt32Min, kInt32Max),
                          doc_.RequiredInt(chunk, "y", kInt32Min, kInt32Max),
                          {doc_.Int32(chunk, "width", 0, 0, kMaxLayerSide),
                           doc_.Int32(chunk, "height", 0, 0, kMaxLayerSide),
                           "chunk"}};
            // The cells to decode are charged apart from those of the layer, as chunks may
            // overlap. Two 16 x 16 chunks at one place are 512 cells to decode but fill only 256.
            decoded_.Take(h.rect.Cells(), doc_.At(chunk));
            headers.push_back(h);
            nodes.push_back(chunk);
        }
        GatherChunks(headers, budget_, layer, doc_.At(data));
        for (size_t i = 0; i < headers.size(); ++i) {
            const ChunkHeader& h = headers[i];
            // GatherChunks leaves empty chunks out of the rectangle, so placing one could point
            // outside it. Their text is not decoded.
            if (h.rect.Cells() == 0) continue;
            const std::vector<uint32_t> cells = ReadCells(nodes[i], encoding, compression, h.rect);
            // The chunk's position is passed so that a refusal names the cell by its map
            // coordinates and not by its place in the chunk.
            RequireKnown(cells, h.rect.width, static_cast<int32_t>(h.x), static_cast<int32_t>(h.y), nodes[i]);
            // Where chunks overlap, the later one in the file overwrites the earlier.
            PlaceChunk(h, cells, layer);
        }
    }

    void RequireKnown(const std::vector<uint32_t>& gids, int32_t width, int32_t startX, int32_t startY,
                      const pugi::xml_node& node) const {
        gids_->RequireKnown(gids, width, startX, startY, doc_.At(node));
    }

    std::filesystem::path file_;
    Document doc_;
    const FileReader& read_;
    // Cells stored in the layers, summed over the whole map; a layer made of chunks counts with
    // its full rectangle, gaps included.
    CellBudget budget_;
    // Cells decoded from chunks, summed over the whole map and held to the same limit on their
    // own.
    CellBudget decoded_;
    // Empty until Read has all the tile sets; ReadLayers and RequireKnown dereference it without a
    // test.
    std::optional<GidCheck> gids_;
};

}  // namespace

Map ReadTmxMap(const std::filesystem::path& file, const std::string& text, const FileReader& read) {
    // The scope is declared before the reader because reading objects and animations charges
    // ReadTally::Current(), which needs an open tally.
    const TallyScope tally;
    return TmxMapReader(file, text, read).Read();
}

Tileset ReadTsxTileset(const std::filesystem::path& file, const std::string& text, const FileReader&) {
    const TallyScope tally;
    const Document doc(file, text);
    const pugi::xml_node root = doc.Root().document_element();
    if (std::string(root.name()) != "tileset")
        doc.Fail(root, "not a TSX tile set (<" + std::string(root.name()) + ">)");
    // A tile set file must hold the tile set itself, so references cannot form a chain or a loop.
    if (root.attribute("source")) doc.Fail(root, "a tile set file that names another");
    return ReadTilesetBody(doc, root, file);
}

}  // namespace quorvale::tiled::reading
