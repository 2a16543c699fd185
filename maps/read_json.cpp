// Tiled's JSON map and tile set formats (.tmj, .tsj, .json) read with nlohmann-json.
#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "maps/reading.hpp"

namespace quorvale::tiled::reading {

namespace {

using nlohmann::json;

// One pass over the text before it is parsed into values, with nothing kept but counts: where
// and why it fails to parse (through the parser's own callbacks, without the exception it would
// throw), and whether it nests deeper, holds more values or longer strings than the limits allow.
// Parsing with nlohmann's callback instead costs time quadratic in the number of values; this pass,
// like the parse after it, is linear. The depth matters beyond the parse: the library's dump and
// comparisons recurse, so a deep value from outside would otherwise reach the stack's end.
class TextScan : public nlohmann::json_sax<json> {
public:
    // A handler that returns false ends the parse at once, so the first limit passed is the one
    // reported.
    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    // Layer data is the one text that may be long: base64 cells, bounded by the cell limits.
    bool string(string_t& text) override {
        // The flag is taken and cleared together, so the exemption covers just the string that
        // directly follows a `data` key.
        const bool data = lastKeyIsData_;
        lastKeyIsData_ = false;
        return Value() && (data || Text(text.size()));
    }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Value() && Enter(); }
    bool key(string_t& text) override {
        lastKeyIsData_ = text == "data";
        // Keys count as values as well: {"a": 1} takes three from the limit, one each for the
        // object, the key and the number.
        return Value() && Text(text.size());
    }
    bool end_object() override { return Leave(); }
    bool start_array(std::size_t) override { return Value() && Enter(); }
    bool end_array() override { return Leave(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
        // The library's text: "[json.exception.parse_error.101] parse error at line 1, column 2: ...".
        const std::string what = error.what();
        // The search starts at "parse error" with a space, which skips the "parse_error" inside
        // the brackets; the first ": " after it ends the line and column. What follows is the bare
        // reason. If no such text is found, the whole message is kept.
        const size_t colon = what.find(": ", what.find("parse error"));
        problem = colon == std::string::npos ? what : what.substr(colon + 2);
        // The parser's position is the number of bytes read so far, counted from 1, so one less is
        // the index of the last byte it read.
        line = LineAt(text_, static_cast<int64_t>(position) - 1);
        return false;
    }

    explicit TextScan(std::string_view text) : text_(text) {}
    std::string problem;  // empty when the text is fit to parse
    int64_t line = 0;     // where it failed to parse, or 0 for a limit

private:
    bool Value() {
        if (++values_ <= kMaxValuesPerFile) return true;
        return Stop("more than " + std::to_string(kMaxValuesPerFile) + " values");
    }
    bool Enter() {
        // A `data` member that is an array or object gives up the exemption here, so long strings
        // inside it are held to the text limit like others.
        lastKeyIsData_ = false;
        if (++depth_ <= kMaxNesting) return true;
        return Stop("nested more than " + std::to_string(kMaxNesting) + " deep");
    }
    bool Leave() {
        --depth_;
        lastKeyIsData_ = false;
        return true;
    }
    bool Text(size_t bytes) {
        if (static_cast<int64_t>(bytes) <= kMaxTextBytes) return true;
        return Stop("a string of " + std::to_string(bytes) + " bytes; at most " + std::to_string(kMaxTextBytes) +
                    " are read");
    }
    // Leaves `line` at 0, by which ParseJson knows that there is no line to name in the message.
    bool Stop(std::string why) {
        problem = std::move(why);
        return false;
    }

    std::string_view text_;
    int64_t values_ = 0;
    int32_t depth_ = 0;
    bool lastKeyIsData_ = false;
};

json ParseJson(const std::string& text, const Place& place) {
    TextScan scan(text);
    // The result can be ignored: each path in TextScan that stops the parse has first put its
    // reason into `problem`. The tree is built below only when that is empty.
    json::sax_parse(text, &scan, nlohmann::detail::input_format_t::json, /*strict=*/true);
    if (!scan.problem.empty()) {
        if (scan.line > 0) place.At("line " + std::to_string(scan.line)).Fail(scan.problem);
        place.Fail(scan.problem);
    }
    json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) place.Fail("not JSON");  // the scan has found every fault the parse finds
    return value;
}

// Join and Index build the paths that refusals show, such as layers[2].objects[0].gid. The top
// object's path is empty, so its members appear without a leading dot.
std::string Join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }
std::string Index(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// Typed access to one JSON object, every refusal naming the member's path.
class Object {
public:
    // Holds references to the value and the place, and copies only the path. The parsed tree and
    // the Place must therefore outlive the Object, and the tree must not change while one is in
    // use.
    Object(const json& value, std::string path, const Place& file)
        : value_(value), path_(std::move(path)), file_(file) {
        if (!value_.is_object()) file_.At(Where()).Fail("expected an object");
    }

    std::string Where() const { return path_.empty() ? "(top)" : path_; }
    std::string PathOf(const std::string& key) const { return Join(path_, key); }
    Place At(const std::string& key) const { return file_.At(PathOf(key)); }
    const Place& File() const { return file_; }

    // A member that is null counts as missing, so it takes the fallback in the typed readers and
    // is refused by Get.
    bool Has(const std::string& key) const { return value_.contains(key) && !value_.at(key).is_null(); }
    const json& Get(const std::string& key) const {
        if (!Has(key)) file_.At(Where()).Fail("'" + key + "' missing");
        return value_.at(key);
    }

    int64_t Int(const std::string& key, int64_t fallback, int64_t min, int64_t max) const {
        // The fallback is returned without a range check, so it may lie outside min and max. The
        // tile sizes use this: they fall back to 0 although the least allowed is 1, and their
        // callers test separately that the member is there.
        if (!Has(key)) return fallback;
        const json& v = value_.at(key);
        int64_t out = 0;
        // Unsigned comes first because the library's is_number_integer is true for unsigned values
        // too. Compared after the cast, 18446744073709551615 would have become -1 and passed a
        // range that allows negatives, as the tile offsets do. The comparison needs a max that is
        // not negative.
        if (v.is_number_unsigned()) {
            const auto u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(max)) FailRange(key, min, max);
            out = static_cast<int64_t>(u);
        } else if (v.is_number_integer()) {
            out = v.get<int64_t>();
        } else if (v.is_number_float() && std::isfinite(v.get<double>()) &&
                   std::floor(v.get<double>()) == v.get<double>() && std::fabs(v.get<double>()) < 9e15) {
            out = static_cast<int64_t>(v.get<double>());
        } else {
            FailRange(key, min, max);
        }
        if (out < min || out > max) FailRange(key, min, max);
        return out;
    }
    int64_t RequiredInt(const std::string& key, int64_t min, int64_t max) const {
        // Called for its refusal alone: once it returns, the member is there and the fallback of 0
        // below cannot be used.
        Get(key);
        return Int(key, 0, min, max);
    }
    int32_t Int32(const std::string& key, int32_t fallback, int32_t min, int32_t max) const {
        // The cast loses nothing, since the limits and the fallback are themselves 32 bits wide.
        return static_cast<int32_t>(Int(key, fallback, min, max));
    }

    double Number(const std::string& key, double fallback) const {
        if (!Has(key)) return fallback;
        const json& v = value_.at(key);
        if (!v.is_number() || !std::isfinite(v.get<double>())) At(key).Fail("expected a number");
        return v.get<double>();
    }
    bool Bool(const std::string& key, bool fallback) const {
        if (!Has(key)) return fallback;
        const json& v = value_.at(key);
        if (!v.is_boolean()) At(key).Fail("expected true or false");
        return v.get<bool>();
    }
    std::string String(const std::string& key, const std::string& fallback = "") const {
        if (!Has(key)) return fallback;
        const json& v = value_.at(key);
        if (!v.is_string()) At(key).Fail("expected a string");
        return v.get<std::string>();
    }
    // The array at key (an empty one when missing).
    const json& Array(const std::string& key) const {
        // Static, because a reference is returned and must outlast the call. Callers can loop over
        // a missing list without a test of their own.
        static const json kEmpty = json::array();
        if (!Has(key)) return kEmpty;
        const json& v = value_.at(key);
        if (!v.is_array()) At(key).Fail("expected an array");
        return v;
    }

private:
    [[noreturn]] void FailRange(const std::string& key, int64_t min, int64_t max) const {
        At(key).Fail("expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    }

    const json& value_;
    std::string path_;
    const Place& file_;
};

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();

// The text a property keeps for its JSON value, chosen by the declared type. A value of another
// JSON type is refused rather than converted: an `int` of "5" fails, while an `int` of 5.0 becomes
// "5".
std::string PropertyText(const Property& p, const json& v, const Place& place) {
    if (p.type == "string" || p.type == "color" || p.type == "file") {
        if (!v.is_string()) place.Fail("expected a string value");
        return v.get<std::string>();
    }
    if (p.type == "int" || p.type == "object") {
        // The test must come before the dump below, which would write an unsigned value above the
        // signed 64-bit range without complaint.
        if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            place.Fail("a whole number beyond 64 bits");
        }
        if (v.is_number_integer()) return v.dump();
        if (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>() &&
            std::fabs(v.get<double>()) < 9e15) {
            return std::to_string(static_cast<int64_t>(v.get<double>()));
        }
        place.Fail("expected a whole number value");
    }
    if (p.type == "float") {
        if (!v.is_number()) place.Fail("expected a number value");
        return FormatNumber(v.get<double>());
    }
    if (p.type == "bool") {
        if (!v.is_boolean()) place.Fail("expected true or false");
        return v.get<bool>() ? "true" : "false";
    }
    // Every type not handled above is read as a class. Its members stay together as JSON text,
    // which ClassMembers parses again when they are wanted one by one.
    if (!v.is_object()) place.Fail("expected an object value for a class property");
    return v.dump();
}

Properties ReadProperties(const Object& owner) {
    Properties properties;
    const json& list = owner.Array("properties");
    for (size_t i = 0; i < list.size(); ++i) {
        const Object o(list[i], Index(owner.PathOf("properties"), i), owner.File());
        Property p;
        p.name = o.String("name");
        p.type = o.String("type", "string");
        p.propertyType = o.String("propertytype");
        // The type is checked before the value is read, because PropertyText picks its reading by
        // the type and would take an unknown one for a class. A missing or null value is refused
        // by Get, so there is no default value.
        RequirePropertyType(p.type, o.At("type"));
        p.value = PropertyText(p, o.Get("value"), o.At("value"));
        properties.push_back(std::move(p));
    }
    return properties;
}

std::vector<Point> ReadPoints(const Object& o, const std::string& key) {
    std::vector<Point> points;
    const json& list = o.Array(key);
    // The count is checked before the loop, so an overlong list is refused before any of its
    // points are stored. A point without x or y takes 0 for it.
    RequireShapePointCount(static_cast<int64_t>(list.size()), o.At(key));
    for (size_t i = 0; i < list.size(); ++i) {
        const Object p(list[i], Index(o.PathOf(key), i), o.File());
        points.push_back({p.Number("x", 0.0), p.Number("y", 0.0)});
    }
    return points;
}

// Members that are left out get the defaults given here: 16 pixels, kerning on, aligned left and
// top, the other styles off. A missing colour stays an empty string, which leaves its meaning to
// the user of the text.
ObjectText ReadText(const Object& t) {
    ObjectText text;
    text.text = t.String("text");
    text.fontFamily = t.String("fontfamily");
    text.pixelSize = t.Int32("pixelsize", 16, 1, 4096);
    text.wrap = t.Bool("wrap", false);
    text.color = t.String("color");
    text.bold = t.Bool("bold", false);
    text.italic = t.Bool("italic", false);
    text.underline = t.Bool("underline", false);
    text.strikeout = t.Bool("strikeout", false);
    text.kerning = t.Bool("kerning", true);
    text.hAlign = t.String("halign", "left");
    text.vAlign = t.String("valign", "top");
    return text;
}

// `gids` is null for the collision shapes of a tile, which belong to a tile set and have no map to
// look a gid up in. Objects of a map's layers pass the map's check.
MapObject ReadObject(const Object& o, const GidCheck* gids) {
    MapObject object;
    object.id = o.Int32("id", 0, 0, kInt32Max);
    object.name = o.String("name");
    // The class name may stand under either key; `class` wins when both are present.
    object.type = o.Has("class") ? o.String("class") : o.String("type");
    object.x = o.Number("x", 0.0);
    object.y = o.Number("y", 0.0);
    object.width = o.Number("width", 0.0);
    object.height = o.Number("height", 0.0);
    object.rotation = o.Number("rotation", 0.0);
    object.visible = o.Bool("visible", true);
    object.templateFile = o.String("template");
    if (o.Has("gid")) {
        // The whole 32-bit range is allowed, not just kMaxGid, because the highest bits of a gid
        // carry the flips.
        object.gid = static_cast<uint32_t>(o.Int("gid", 0, 0, 0xFFFFFFFFll));
        if (gids != nullptr) gids->RequireKnown(object.gid, o.At("gid"));
    }
    // Later tests override earlier ones, so an object that claims several shapes gets one: polygon
    // before polyline, then point, then ellipse. With none of them the shape keeps its default.
    if (o.Bool("ellipse", false)) object.shape = MapObject::Shape::Ellipse;
    if (o.Bool("point", false)) object.shape = MapObject::Shape::Point;
    if (o.Has("polygon")) {
        object.shape = MapObject::Shape::Polygon;
        object.points = ReadPoints(o, "polygon");
    } else if (o.Has("polyline")) {
        object.shape = MapObject::Shape::Polyline;
        object.points = ReadPoints(o, "polyline");
    }
    if (o.Has("text")) object.text = ReadText(Object(o.Get("text"), o.PathOf("text"), o.File()));
    object.properties = ReadProperties(o);
    // Comes after every field is filled in, since it is handed the finished object.
    TakeObject(object, o.File().At(o.Where()));
    return object;
}

std::vector<MapObject> ReadObjects(const Object& owner, const GidCheck* gids) {
    std::vector<MapObject> objects;
    const json& list = owner.Array("objects");
    for (size_t i = 0; i < list.size(); ++i) {
        objects.push_back(ReadObject(Object(list[i], Index(owner.PathOf("objects"), i), owner.File()), gids));
    }
    return objects;
}

TileInfo ReadTile(const Object& o) {
    TileInfo tile;
    tile.id = static_cast<uint32_t>(o.RequiredInt("id", 0, kMaxGid));
    tile.type = o.Has("class") ? o.String("class") : o.String("type");
    if (o.Has("image")) o.At("image").Fail("tile sets made of separate pictures are not supported");
    const json& frames = o.Array("animation");
    // The number of frames is counted before the loop stores any of them.
    TakeAnimation(static_cast<int64_t>(frames.size()), o.At("animation"));
    for (size_t i = 0; i < frames.size(); ++i) {
        const Object f(frames[i], Index(o.PathOf("animation"), i), o.File());
        // Both members are required, so a frame without a tile or a duration is refused instead of
        // being read as tile 0 or as 0 milliseconds.
        tile.animation.push_back({static_cast<uint32_t>(f.RequiredInt("tileid", 0, kMaxGid)),
                                  static_cast<uint32_t>(f.RequiredInt("duration", 0, kInt32Max))});
    }
    if (o.Has("objectgroup"))
        tile.collision = ReadObjects(Object(o.Get("objectgroup"), o.PathOf("objectgroup"), o.File()), nullptr);
    tile.properties = ReadProperties(o);
    return tile;
}

// The fields a tile set has wherever it is stored (in the map or in a file of its own).
Tileset ReadTilesetBody(const Object& o, const std::filesystem::path& file) {
    // The first gid is not set here, as it belongs to the map that uses the tile set; ReadTilesets
    // fills it in for sets stored in the map.
    Tileset t;
    t.name = o.String("name");
    t.tileWidth = o.Int32("tilewidth", 0, 1, kMaxPictureSide);
    t.tileHeight = o.Int32("tileheight", 0, 1, kMaxPictureSide);
    // Int32 lets a missing size through as 0, so presence is tested here, before FinishTileset is
    // handed the set.
    if (!o.Has("tilewidth") || !o.Has("tileheight")) o.File().At(o.Where()).Fail("a tile set without its tile size");
    t.spacing = o.Int32("spacing", 0, 0, kMaxPictureSide);
    t.margin = o.Int32("margin", 0, 0, kMaxPictureSide);
    t.tileCount = o.Int32("tilecount", 0, 0, static_cast<int32_t>(kMaxGid));
    t.columns = o.Int32("columns", 0, 0, kMaxPictureSide);
    t.image = o.String("image");
    // `file` is whichever file the tile set is stored in: the map for an embedded set, the set's
    // own file otherwise. The same picture name can thus lead to different paths.
    if (!t.image.empty()) t.imagePath = Resolve(file, t.image);
    t.imageWidth = o.Int32("imagewidth", 0, 0, static_cast<int32_t>(kInt32Max));
    t.imageHeight = o.Int32("imageheight", 0, 0, static_cast<int32_t>(kInt32Max));
    if (o.Has("transparentcolor"))
        t.transparentColor = TransparentColour(o.String("transparentcolor"), o.At("transparentcolor"));
    if (o.Has("tileoffset")) {
        const Object offset(o.Get("tileoffset"), o.PathOf("tileoffset"), o.File());
        t.tileOffsetX = offset.Int32("x", 0, -kMaxPictureSide, kMaxPictureSide);
        t.tileOffsetY = offset.Int32("y", 0, -kMaxPictureSide, kMaxPictureSide);
    }
    const json& tiles = o.Array("tiles");
    for (size_t i = 0; i < tiles.size(); ++i) {
        t.tiles.push_back(ReadTile(Object(tiles[i], Index(o.PathOf("tiles"), i), o.File())));
    }
    // Files may list tiles in any order. The stable sort leaves them ascending by id, with entries
    // of the same id still in file order.
    std::stable_sort(t.tiles.begin(), t.tiles.end(), [](const TileInfo& a, const TileInfo& b) { return a.id < b.id; });
    t.properties = ReadProperties(o);
    // Whether `tilecount` was given is passed along because the field alone cannot tell: a missing
    // count and a written 0 both leave 0.
    FinishTileset(t, o.Has("tilecount"), o.File().At(o.Where()));
    return t;
}

// Reads one map per instance: the cell budgets add up over all its layers and are not reset. Tile
// sets must be read before layers, because cells and objects are checked against them.
class JsonMapReader {
public:
    JsonMapReader(const std::filesystem::path& file, const FileReader& read)
        : file_(file), read_(read), place_{DisplayName(file), ""} {}

    Map Read(const std::string& text) {
        // The Objects made during the read refer into this tree, so it stays here until the map is
        // complete.
        const json root = ParseJson(text, place_);
        const Object top(root, "", place_);
        if (top.Has("type") && top.String("type") != "map")
            top.At("type").Fail("not a map (type '" + top.String("type") + "')");
        Map map;
        map.orientation = top.String("orientation", "orthogonal");
        RequireOrthogonal(map.orientation, top.At("orientation"));
        map.renderOrder = top.String("renderorder", "right-down");
        map.infinite = top.Bool("infinite", false);
        // `infinite` has to be read before this, as it chooses the limit. An infinite map's stated
        // size may exceed a layer's side, since its layers are bounded by their own extents.
        map.width = top.Int32("width", 0, 0, map.infinite ? static_cast<int32_t>(kInt32Max) : kMaxLayerSide);
        map.height = top.Int32("height", 0, 0, map.infinite ? static_cast<int32_t>(kInt32Max) : kMaxLayerSide);
        map.tileWidth = top.Int32("tilewidth", 0, 1, kMaxPictureSide);
        map.tileHeight = top.Int32("tileheight", 0, 1, kMaxPictureSide);
        if (!top.Has("tilewidth") || !top.Has("tileheight")) place_.Fail("the map has no tile size");
        map.backgroundColor = top.String("backgroundcolor");
        map.nextLayerId = top.Int32("nextlayerid", 1, 0, static_cast<int32_t>(kInt32Max));
        map.nextObjectId = top.Int32("nextobjectid", 1, 0, static_cast<int32_t>(kInt32Max));
        map.properties = ReadProperties(top);
        ReadTilesets(top, map);
        // Built only now because it needs the complete, ordered tile sets, hence the optional.
        // ReadLayers dereferences it without a test, so this must come first.
        gids_.emplace(map.tilesets);
        ReadLayers(top, GroupFrame{}, map);
        // Waits for the layers, because the extent of an infinite map follows from what they hold.
        if (map.infinite) SetInfiniteExtent(map);
        return map;
    }

private:
    void ReadTilesets(const Object& top, Map& map) {
        const json& list = top.Array("tilesets");
        RequireTileSetCount(static_cast<int64_t>(list.size()), top.At("tilesets"));
        for (size_t i = 0; i < list.size(); ++i) {
            const Object o(list[i], Index("tilesets", i), place_);
            const auto firstGid = static_cast<uint32_t>(o.RequiredInt("firstgid", 1, kMaxGid));
            if (o.Has("source")) {
                map.tilesets.push_back(ReadExternalTileset(file_, o.String("source"), firstGid, read_, o.At("source")));
            } else {
                Tileset t = ReadTilesetBody(o, file_);
                t.firstGid = firstGid;
                map.tilesets.push_back(std::move(t));
            }
        }
        // The file may list its tile sets in any order, but GidMapper's binary search needs
        // ascending first gids.
        OrderTilesets(map.tilesets, top.At("tilesets"));
    }

    // Flattens the tree of groups: a group adds no layer itself but hands its settings down in the
    // frame, and the layers inside it are appended where it stood. For A, a group of B and C, then
    // D, the map gets A, B, C, D.
    void ReadLayers(const Object& owner, const GroupFrame& frame, Map& map) {
        const json& list = owner.Array("layers");
        for (size_t i = 0; i < list.size(); ++i) {
            const Object o(list[i], Index(owner.PathOf("layers"), i), place_);
            Layer layer = ReadCommon(o);
            const std::string type = o.String("type");
            if (type == "group") {
                // Tested before descending, so the recursion has a fixed bound. The general
                // nesting limit of the scan is a separate one.
                if (frame.depth >= kMaxGroupDepth) o.At("layers").Fail("groups nested too deep");
                ReadLayers(o, frame.Inside(layer), map);
                continue;
            }
            if (type == "tilelayer") {
                ReadTileData(o, map.infinite, layer);
            } else if (type == "objectgroup") {
                layer.kind = Layer::Kind::Objects;
                layer.objects = ReadObjects(o, &*gids_);
                layer.color = o.String("color");
            } else if (type == "imagelayer") {
                layer.kind = Layer::Kind::Image;
                layer.image = o.String("image");
            } else {
                // A layer without a `type` ends up here too, with an empty name in the message.
                o.At("type").Fail("unknown layer type '" + type + "'");
            }
            // Applied after the layer's own values are read, so that the groups' settings are
            // combined with them and not overwritten by them.
            frame.ApplyTo(layer);
            map.layers.push_back(std::move(layer));
        }
    }

    Layer ReadCommon(const Object& o) {
        Layer layer;
        layer.id = o.Int32("id", 0, 0, static_cast<int32_t>(kInt32Max));
        layer.name = o.String("name");
        layer.type = o.String("class");
        layer.visible = o.Bool("visible", true);
        layer.opacity = o.Number("opacity", 1.0);
        if (layer.opacity < 0.0 || layer.opacity > 1.0) o.At("opacity").Fail("expected a number from 0 to 1");
        layer.offsetX = o.Number("offsetx", 0.0);
        layer.offsetY = o.Number("offsety", 0.0);
        layer.parallaxX = o.Number("parallaxx", 1.0);
        layer.parallaxY = o.Number("parallaxy", 1.0);
        layer.tintColor = o.String("tintcolor");
        layer.properties = ReadProperties(o);
        return layer;
    }

    // Reads the cells of a whole layer or of one chunk, whichever `owner` is; the caller checks
    // the size of `rect` and charges it to a budget first. The result is in rows, `rect` wide.
    std::vector<uint32_t> ReadCells(const Object& owner, const std::string& encoding, const std::string& compression,
                                    const CellRect& rect) {
        const Place at = owner.At("data");
        const json& data = owner.Get("data");
        if (encoding == "base64") {
            if (!data.is_string()) at.Fail("expected base64 text");
            // Taken by reference, because this text may be very long and a copy would double it.
            return DecodeBase64(data.get_ref<const std::string&>(), compression, rect, at);
        }
        if (!data.is_array()) at.Fail("expected an array of tile ids");
        // The count must match exactly, as cells are placed by index and width: a 4 by 3 rectangle
        // needs 12, and with 11 the last row would fall short.
        if (static_cast<int64_t>(data.size()) != rect.Cells())
            FailCellCount(static_cast<int64_t>(data.size()), rect, at);
        std::vector<uint32_t> gids;
        gids.reserve(data.size());
        for (size_t i = 0; i < data.size(); ++i) {
            const json& v = data[i];
            // The library stores parsed non-negative whole numbers as unsigned; the second test
            // admits one held as signed. Unlike Int, this refuses 1.0.
            if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() >= 0)) {
                owner.File().At(Index(owner.PathOf("data"), i)).Fail("expected a tile id");
            }
            const auto gid = v.get<uint64_t>();
            // Ids keep their flip bits, so anything up to 32 bits is allowed here; whether a tile
            // set has the tile is left to RequireKnown.
            if (gid > 0xFFFFFFFFull) owner.File().At(Index(owner.PathOf("data"), i)).Fail("a tile id beyond 32 bits");
            gids.push_back(static_cast<uint32_t>(gid));
        }
        return gids;
    }

    void ReadTileData(const Object& o, bool infinite, Layer& layer) {
        layer.kind = Layer::Kind::Tiles;
        const std::string encoding = o.String("encoding", "csv");
        if (encoding != "csv" && encoding != "base64") o.At("encoding").Fail("unknown encoding '" + encoding + "'");
        const std::string compression = o.String("compression");
        RequireCompressionKnown(compression, o.At("compression"));
        // A layer of an infinite map without chunks is read below as one rectangle. In a finite
        // map `chunks` is ignored, and `data` is required.
        if (infinite && o.Has("chunks")) return ReadChunks(o, encoding, compression, layer);
        const CellRect rect{o.Int32("width", 0, 0, static_cast<int32_t>(kInt32Max)),
                            o.Int32("height", 0, 0, static_cast<int32_t>(kInt32Max)),
                            "layer"};
        // The side limit and the budget both come before ReadCells, so a layer that states a huge
        // size is refused before its cells are decoded.
        RequireLayerSide(rect.width, rect.height, o.File().At(o.Where()));
        budget_.Take(rect.Cells(), o.File().At(o.Where()));
        layer.width = rect.width;
        layer.height = rect.height;
        // startx and starty belong to infinite maps' layers; a finite layer starts at the map's corner.
        layer.gids = ReadCells(o, encoding, compression, rect);
        gids_->RequireKnown(layer.gids, layer.width, layer.startX, layer.startY, o.At("data"));
        if (infinite) DropEmptyExtent(layer);
    }

    // An infinite map's chunks gathered into one rectangle: their extent is checked against the
    // limits before anything is allocated. The chunks' own cells count against a budget of their
    // own, so that many overlapping chunks cannot make the reader decode without end.
    void ReadChunks(const Object& o, const std::string& encoding, const std::string& compression, Layer& layer) {
        // Works in two passes: the first reads only positions and sizes, so that GatherChunks can
        // fix the layer's rectangle, and the second decodes the cells and places them.
        const json& list = o.Array("chunks");
        std::vector<ChunkHeader> headers;
        for (size_t i = 0; i < list.size(); ++i) {
            const Object c(list[i], Index(o.PathOf("chunks"), i), place_);
            // Corners may be negative, and they are kept in 64 bits so that a far edge such as
            // 2147483640 + 16 does not overflow.
            ChunkHeader h{c.RequiredInt("x", kInt32Min, kInt32Max),
                          c.RequiredInt("y", kInt32Min, kInt32Max),
                          {c.Int32("width", 0, 0, kMaxLayerSide), c.Int32("height", 0, 0, kMaxLayerSide), "chunk"}};
            decoded_.Take(h.rect.Cells(), c.File().At(c.Where()));
            headers.push_back(h);
        }
        GatherChunks(headers, budget_, layer, o.At("chunks"));
        for (size_t i = 0; i < list.size(); ++i) {
            // The first pass pushed one header per list entry, skipping none, so the same index
            // fits both.
            const ChunkHeader& h = headers[i];
            // An empty chunk has nothing to place, and skipping it here means that it may lack
            // `data`, which ReadCells would refuse.
            if (h.rect.Cells() == 0) continue;
            const Object c(list[i], Index(o.PathOf("chunks"), i), place_);
            const std::vector<uint32_t> cells = ReadCells(c, encoding, compression, h.rect);
            gids_->RequireKnown(
                cells, h.rect.width, static_cast<int32_t>(h.x), static_cast<int32_t>(h.y), c.At("data"));
            PlaceChunk(h, cells, layer);
        }
    }

    std::filesystem::path file_;
    // Refers to the caller's reader, which therefore has to last as long as this object;
    // ReadJsonMap uses both within a single call.
    const FileReader& read_;
    Place place_;
    // Charged with what the layers hold in the finished map, while `decoded_` is charged with
    // chunk cells as stored, overlaps included.
    CellBudget budget_;
    CellBudget decoded_;
    std::optional<GidCheck> gids_;
};

}  // namespace

Map ReadJsonMap(const std::filesystem::path& file, const std::string& text, const FileReader& read) {
    // A named local, so that it lasts until the read has finished; a temporary would end on this
    // line.
    const TallyScope tally;
    return JsonMapReader(file, read).Read(text);
}

Tileset ReadJsonTileset(const std::filesystem::path& file, const std::string& text, const FileReader&) {
    const TallyScope tally;
    const Place place{DisplayName(file), ""};
    const json root = ParseJson(text, place);
    const Object top(root, "", place);
    if (top.Has("type") && top.String("type") != "tileset") top.At("type").Fail("not a tile set");
    // A tile set file must hold the tile set itself, so following a map's `source` takes one step
    // and cannot run in a circle.
    if (top.Has("source")) top.At("source").Fail("a tile set file that names another");
    return ReadTilesetBody(top, file);
}

}  // namespace quorvale::tiled::reading
