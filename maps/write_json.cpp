// Tiled 1.8's JSON map and tile set formats, written with nlohmann-json in Tiled's own key order.
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "maps/reading.hpp"
#include "maps/tiled_map.hpp"

namespace quorvale::tiled {

namespace {

using Json = nlohmann::ordered_json;

// Written under "version" in a map and in a tile set of its own file; the program version beside
// it goes under "tiledversion". An embedded tile set carries neither, as the map around it already
// does.
constexpr const char* kFormatVersion = "1.8";
constexpr const char* kTiledVersion = "1.8.2";

// Whole numbers as integers, as Tiled writes them; others as the shortest exact text.
Json Number(double value) {
    // The bound keeps the cast to int64_t within range and the integer exact: 16.0 becomes 16,
    // while 0.5 and 1e15 stay doubles. Infinity and NaN stay doubles too, and the library dumps
    // those as null.
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e15) {
        return static_cast<int64_t>(value);
    }
    return value;
}

// Ends the whole write with a line such as "property 'speed': 'fast' is not a float value". Being
// noreturn, it lets PropertyValue go on after a failed parse without a return of its own.
[[noreturn]] void FailValue(const Property& p) {
    throw MapError("property '" + p.name + "': '" + p.value + "' is not a " + p.type + " value");
}

// Turns the model's text back into a JSON value of the property's own type: "12" as int gives the
// number 12, "true" as bool gives true. Text that does not fit its type throws instead of being
// written as a string.
Json PropertyValue(const Property& p) {
    if (p.type == "int" || p.type == "object") {
        int64_t value = 0;
        if (!reading::ParseInt64(p.value, value)) FailValue(p);
        return value;
    }
    if (p.type == "float") {
        double value = 0;
        if (!reading::ParseDouble(p.value, value)) FailValue(p);
        return Number(value);
    }
    if (p.type == "bool") {
        if (p.value != "true" && p.value != "false") FailValue(p);
        return p.value == "true";
    }
    if (p.type == "class") {
        // With exceptions off, malformed text cannot throw the library's own error past the
        // MapError that callers expect. The ordered type keeps the members in the order of the
        // stored text.
        Json value = Json::parse(p.value, nullptr, /*allow_exceptions=*/false);
        if (!value.is_object()) FailValue(p);  // a parse error leaves a discarded value
        return value;
    }
    // string, color and file properties end here, and so does a type not named above: their text
    // is written unchanged.
    return p.value;
}

// Adds nothing when there are no properties, so that no empty list appears. Keys keep the order in
// which they are inserted, so where a caller makes this call decides where "properties" stands. If
// a value is refused, the exception leaves before `out` has been changed.
void PutProperties(Json& out, const Properties& properties) {
    if (properties.empty()) return;
    Json list = Json::array();
    for (const Property& p : properties) {
        Json entry;
        entry["name"] = p.name;
        if (!p.propertyType.empty()) entry["propertytype"] = p.propertyType;
        entry["type"] = p.type;
        entry["value"] = PropertyValue(p);
        list.push_back(std::move(entry));
    }
    out["properties"] = std::move(list);
}

Json Points(const std::vector<Point>& points) {
    Json list = Json::array();
    // A braced list whose elements are all pairs starting with a string becomes a JSON object,
    // here one with "x" and "y".
    for (const Point& p : points) list.push_back({{"x", Number(p.x)}, {"y", Number(p.y)}});
    return list;
}

// Leaves out what equals ObjectText's initial values, so the comparisons here must change together
// with those: a pixelSize of 16 is not written, 17 is.
Json Text(const ObjectText& t) {
    Json out;
    if (t.bold) out["bold"] = true;
    if (!t.color.empty()) out["color"] = t.color;
    if (!t.fontFamily.empty()) out["fontfamily"] = t.fontFamily;
    if (t.hAlign != "left") out["halign"] = t.hAlign;
    if (t.italic) out["italic"] = true;
    if (!t.kerning) out["kerning"] = false;
    if (t.pixelSize != 16) out["pixelsize"] = t.pixelSize;
    if (t.strikeout) out["strikeout"] = true;
    // Written even when empty; with every other field at its default, the value would otherwise be
    // null instead of an object.
    out["text"] = t.text;
    if (t.underline) out["underline"] = true;
    if (t.vAlign != "top") out["valign"] = t.vAlign;
    if (t.wrap) out["wrap"] = true;
    return out;
}

// A template's instance says only what it changes: every field written would override the
// template's own. What differs from a field's default is what the instance said (it reads back
// the same).
Json TemplateInstance(const MapObject& o) {
    Json out;
    if (o.shape == MapObject::Shape::Ellipse) out["ellipse"] = true;
    if (o.gid != 0) out["gid"] = o.gid;
    if (o.height != 0.0) out["height"] = Number(o.height);
    out["id"] = o.id;
    if (!o.name.empty()) out["name"] = o.name;
    if (o.shape == MapObject::Shape::Point) out["point"] = true;
    if (o.shape == MapObject::Shape::Polygon) out["polygon"] = Points(o.points);
    if (o.shape == MapObject::Shape::Polyline) out["polyline"] = Points(o.points);
    PutProperties(out, o.properties);
    if (o.rotation != 0.0) out["rotation"] = Number(o.rotation);
    out["template"] = o.templateFile;
    if (o.text) out["text"] = Text(*o.text);
    if (!o.type.empty()) out["type"] = o.type;
    if (!o.visible) out["visible"] = false;
    if (o.width != 0.0) out["width"] = Number(o.width);
    // The position is written even at 0, as are the id and the template's name, unlike the size
    // and rotation above.
    out["x"] = Number(o.x);
    out["y"] = Number(o.y);
    return out;
}

Json Object(const MapObject& o) {
    // An instance must branch off before the full form below, which writes name, size, rotation
    // and visibility even at their defaults and would so override the template's.
    if (!o.templateFile.empty()) return TemplateInstance(o);
    Json out;
    // A rectangle has no key of its own: it is the shape left when none of ellipse, point, polygon
    // and polyline is written.
    if (o.shape == MapObject::Shape::Ellipse) out["ellipse"] = true;
    if (o.gid != 0) out["gid"] = o.gid;
    out["height"] = Number(o.height);
    out["id"] = o.id;
    out["name"] = o.name;
    if (o.shape == MapObject::Shape::Point) out["point"] = true;
    if (o.shape == MapObject::Shape::Polygon) out["polygon"] = Points(o.points);
    if (o.shape == MapObject::Shape::Polyline) out["polyline"] = Points(o.points);
    PutProperties(out, o.properties);
    out["rotation"] = Number(o.rotation);
    if (o.text) out["text"] = Text(*o.text);
    out["type"] = o.type;
    out["visible"] = o.visible;
    out["width"] = Number(o.width);
    out["x"] = Number(o.x);
    out["y"] = Number(o.y);
    return out;
}

Json Objects(const std::vector<MapObject>& objects) {
    Json list = Json::array();
    for (const MapObject& o : objects) list.push_back(Object(o));
    return list;
}

Json Tile(const TileInfo& tile) {
    Json out;
    if (!tile.animation.empty()) {
        Json frames = Json::array();
        for (const AnimationFrame& f : tile.animation)
            frames.push_back({{"duration", f.durationMs}, {"tileid", f.tileId}});
        out["animation"] = std::move(frames);
    }
    out["id"] = tile.id;
    if (!tile.collision.empty()) {
        // The shapes go inside an object group, as on a map layer. TileInfo holds nothing about
        // the group itself, so its other fields are constants.
        out["objectgroup"] = {{"draworder", "index"},
                              {"name", ""},
                              {"objects", Objects(tile.collision)},
                              {"opacity", 1},
                              {"type", "objectgroup"},
                              {"visible", true},
                              {"x", 0},
                              {"y", 0}};
    }
    PutProperties(out, tile.properties);
    if (!tile.type.empty()) out["type"] = tile.type;
    return out;
}

// The fields of a tile set wherever it is written; `firstGid` only inside a map.
Json TilesetBody(const Tileset& t, bool inMap) {
    // Inside a map the body gets "firstgid"; in a file of its own it gets the versions and "type"
    // instead. The first id belongs to the map, since another map may give the same tile set a
    // different one.
    Json out;
    out["columns"] = t.columns;
    if (inMap) out["firstgid"] = t.firstGid;
    // The path goes out as it was written, not as the resolved imagePath, so it stays relative to
    // the file that names it.
    if (!t.image.empty()) out["image"] = t.image;
    // A size known without a picture path is still written; both sides are left out only when
    // there is no path and both are 0.
    if (!t.image.empty() || t.imageWidth != 0 || t.imageHeight != 0) {
        out["imageheight"] = t.imageHeight;
        out["imagewidth"] = t.imageWidth;
    }
    out["margin"] = t.margin;
    out["name"] = t.name;
    PutProperties(out, t.properties);
    out["spacing"] = t.spacing;
    out["tilecount"] = t.tileCount;
    if (!inMap) out["tiledversion"] = kTiledVersion;
    out["tileheight"] = t.tileHeight;
    if (t.tileOffsetX != 0 || t.tileOffsetY != 0) out["tileoffset"] = {{"x", t.tileOffsetX}, {"y", t.tileOffsetY}};
    if (!t.tiles.empty()) {
        Json tiles = Json::array();
        for (const TileInfo& tile : t.tiles) tiles.push_back(Tile(tile));
        out["tiles"] = std::move(tiles);
    }
    out["tilewidth"] = t.tileWidth;
    if (!t.transparentColor.empty()) out["transparentcolor"] = t.transparentColor;
    if (!inMap) {
        out["type"] = "tileset";
        out["version"] = kFormatVersion;
    }
    return out;
}

// Layer data is written a row to a line, as Tiled does, not a number to a line: the rows stand in
// the document as marker strings until the document is dumped. Should a file's own strings hold
// a marker's text, the document is built again with plain arrays instead.
class DataRows {
public:
    explicit DataRows(bool plain) : plain_(plain) {}

    // Stores the rows and returns the string that stands in for them; in plain mode it returns an
    // ordinary array and stores nothing. The marker's number is the size of rows_ before the push,
    // hence the index of its own text. Ids 1, 2, 3, 4 with a width of 2 give "[1, 2," and "3, 4]"
    // on two lines.
    Json Mark(const std::vector<uint32_t>& gids, int32_t width) {
        if (plain_) return gids;
        const std::string marker = std::string(kMarker) + std::to_string(rows_.size()) + "\x01";
        std::string text = "[";
        for (size_t i = 0; i < gids.size(); ++i) {
            // The test of width comes first because a remainder by zero is undefined; without a
            // width, the ids stay on one line.
            if (i != 0) text += (width > 0 && i % static_cast<size_t>(width) == 0) ? ",\n" : ", ";
            text += std::to_string(gids[i]);
        }
        text += "]";
        rows_.push_back(std::move(text));
        return marker;
    }

    // The dumped document with each marker (written by the library as "\u0001quorvale-data-N\u0001")
    // replaced by its rows, or nullopt when the markers are not exactly the ones put in.
    std::optional<std::string> Dump(const Json& document) const {
        // Bytes that are not valid UTF-8 are replaced rather than making the dump throw. Control
        // characters are escaped even though other non-ASCII text is not, which is why the search
        // below looks for the escaped form.
        std::string text = document.dump(1, ' ', false, Json::error_handler_t::replace);
        if (plain_) return text + "\n";
        const std::string escaped = "\"\\u0001quorvale-data-";
        size_t found = 0;
        for (size_t at = text.find(escaped); at != std::string::npos; at = text.find(escaped, at + 1)) ++found;
        // Counted before anything is replaced: with two tile layers and a layer name that begins
        // like a marker, three are found against two rows, and the caller has to build the
        // document again.
        if (found != rows_.size()) return std::nullopt;
        for (size_t i = 0; i < rows_.size(); ++i) {
            // The closing part keeps numbers apart: without it, the search for marker 1 could stop
            // at marker 10.
            const std::string marker = escaped + std::to_string(i) + "\\u0001\"";
            const size_t at = text.find(marker);
            if (at == std::string::npos) return std::nullopt;
            // The marker includes both its quotes, so an array takes the place of the string. The
            // rows hold just digits, brackets, commas and white space, so they cannot bring in a
            // new marker.
            text.replace(at, marker.size(), rows_[i]);
        }
        return text + "\n";
    }

private:
    static constexpr const char* kMarker = "\x01quorvale-data-";
    bool plain_;
    // Indexed by marker number and filled by Mark, so Dump must be given the document built with
    // this same object.
    std::vector<std::string> rows_;
};

// Offsets of 0 and parallax factors of 1 are left out, matching Layer's initial values; opacity is
// written even at 1.
void PutLayerCommon(Json& out, const Layer& l) {
    if (!l.type.empty()) out["class"] = l.type;
    out["id"] = l.id;
    out["name"] = l.name;
    if (l.offsetX != 0.0) out["offsetx"] = Number(l.offsetX);
    if (l.offsetY != 0.0) out["offsety"] = Number(l.offsetY);
    out["opacity"] = Number(l.opacity);
    if (l.parallaxX != 1.0) out["parallaxx"] = Number(l.parallaxX);
    if (l.parallaxY != 1.0) out["parallaxy"] = Number(l.parallaxY);
    PutProperties(out, l.properties);
    if (!l.tintColor.empty()) out["tintcolor"] = l.tintColor;
}

Json TileLayer(const Layer& l, bool infinite, DataRows& rows) {
    Json out;
    if (infinite) {
        // One chunk holds the whole rectangle, so that it reads back as the same rectangle.
        Json chunks = Json::array();
        // An empty layer gets an empty chunk list rather than a chunk without cells. A layer of 40
        // x 20 cells starting at (-16, 0) becomes one chunk with x -16, y 0, width 40 and height
        // 20.
        if (l.width > 0 && l.height > 0) {
            chunks.push_back({{"data", rows.Mark(l.gids, l.width)},
                              {"height", l.height},
                              {"width", l.width},
                              {"x", l.startX},
                              {"y", l.startY}});
        }
        out["chunks"] = std::move(chunks);
    } else {
        out["data"] = rows.Mark(l.gids, l.width);
    }
    out["height"] = l.height;
    PutLayerCommon(out, l);
    if (infinite) {
        out["startx"] = l.startX;
        out["starty"] = l.startY;
    }
    out["type"] = "tilelayer";
    out["visible"] = l.visible;
    out["width"] = l.width;
    // These stay 0 in an infinite map too: the place of the cells is carried by the start fields
    // and the chunk.
    out["x"] = 0;
    out["y"] = 0;
    return out;
}

// This function has the struct's name and hides it from here on, so the type is spelled
// tiled::Layer; before a "::" plain Layer still means the struct, as that lookup passes over
// functions.
Json Layer(const tiled::Layer& l, bool infinite, DataRows& rows) {
    if (l.kind == Layer::Kind::Tiles) return TileLayer(l, infinite, rows);
    Json out;
    if (l.kind == Layer::Kind::Objects && !l.color.empty()) out["color"] = l.color;
    if (l.kind == Layer::Kind::Objects) out["draworder"] = "topdown";
    if (l.kind == Layer::Kind::Image) out["image"] = l.image;
    PutLayerCommon(out, l);
    if (l.kind == Layer::Kind::Objects) out["objects"] = Objects(l.objects);
    // Tile layers have returned above, so what is not an object layer here is an image layer.
    out["type"] = l.kind == Layer::Kind::Objects ? "objectgroup" : "imagelayer";
    out["visible"] = l.visible;
    out["x"] = 0;
    out["y"] = 0;
    return out;
}

}  // namespace

namespace {

std::optional<std::string> MapDocument(const Map& map, bool plainData) {
    // The markers belong to one document, so each attempt starts with rows of its own.
    DataRows rows(plainData);
    Json out;
    if (!map.backgroundColor.empty()) out["backgroundcolor"] = map.backgroundColor;
    out["compressionlevel"] = -1;
    out["height"] = map.height;
    out["infinite"] = map.infinite;
    Json layers = Json::array();
    for (const tiled::Layer& l : map.layers) layers.push_back(Layer(l, map.infinite, rows));
    out["layers"] = std::move(layers);
    out["nextlayerid"] = map.nextLayerId;
    out["nextobjectid"] = map.nextObjectId;
    out["orientation"] = map.orientation;
    PutProperties(out, map.properties);
    out["renderorder"] = map.renderOrder;
    out["tiledversion"] = kTiledVersion;
    out["tileheight"] = map.tileHeight;
    Json tilesets = Json::array();
    for (const Tileset& t : map.tilesets) {
        if (t.source.empty()) {
            tilesets.push_back(TilesetBody(t, true));
        } else {
            // An external tile set leaves just its first id and its file name in the map; its
            // contents come from WriteTilesetJson.
            tilesets.push_back({{"firstgid", t.firstGid}, {"source", t.source}});
        }
    }
    out["tilesets"] = std::move(tilesets);
    out["tilewidth"] = map.tileWidth;
    out["type"] = "map";
    out["version"] = kFormatVersion;
    out["width"] = map.width;
    return rows.Dump(out);
}

}  // namespace

std::string WriteMapJson(const Map& map) {
    if (std::optional<std::string> text = MapDocument(map, false)) return *text;
    // Plain mode puts in no markers and its Dump returns text in every case, so the result can be
    // dereferenced unchecked.
    return *MapDocument(map, true);
}

std::string WriteTilesetJson(const Tileset& tileset) {
    // A tile set holds no layer data, so it is dumped directly, with the same indent and
    // replacement of invalid UTF-8 as a map. A property value that does not fit its type throws
    // MapError here as well.
    return TilesetBody(tileset, false).dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace quorvale::tiled
