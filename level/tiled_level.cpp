#include "level/tiled_level.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "maths/exact_maths.hpp"
#include "platform/kit.hpp"
#include "platform/picture.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {
namespace {

using tiled::MapError;

constexpr double kDrawsPerSecond = 60.0;
constexpr int32_t kComposedColumns = 16;

// These names are both read and written here. One that is read into a field must also be listed in
// the matching Unread call, or a save would write it twice: once from the field and once from the
// kept properties.
const std::string kRole = "role";
const std::string kRepeatX = "repeat_x";
const std::string kRepeatY = "repeat_y";
const std::string kOverlap = "overlap";
const std::string kGravityX = "gravity_x";
const std::string kGravityY = "gravity_y";
const std::string kPlayerObject = "player";

// The first property of that name wins. The pointer refers into `properties` and is null when the
// name is missing.
const tiled::Property* PropertyNamed(const tiled::Properties& properties, const std::string& name) {
    for (const tiled::Property& p : properties) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

// A missing property and an empty one look the same to the caller, so both lead to the default
// role or repeat mode.
std::string PropertyText(const tiled::Properties& properties, const std::string& name) {
    const tiled::Property* p = PropertyNamed(properties, name);
    return p ? p->value : std::string();
}

// Every property but those the game reads, kept to be written back.
tiled::Properties Unread(const tiled::Properties& properties, std::initializer_list<std::string> read) {
    // The kept properties stay in their order; MapFromLevel appends them after the ones it writes
    // from fields.
    tiled::Properties kept;
    for (const tiled::Property& p : properties) {
        if (std::find(read.begin(), read.end(), p.name) == read.end()) kept.push_back(p);
    }
    return kept;
}

// Being noreturn lets functions such as RepeatFromText and GidIndex::Find end in a refusal without
// a return value.
[[noreturn]] void Refuse(const std::string& file, const std::string& where, const std::string& what) {
    throw MapError(file + ": " + where + ": " + what);
}

// The fallback stands in for a missing property only. One that is present but does not parse is
// refused, so a typing error in the map does not silently become the default.
double NumberProperty(const tiled::Properties& properties, const std::string& name, double fallback,
                      const std::string& file, const std::string& where) {
    const tiled::Property* p = PropertyNamed(properties, name);
    if (!p) return fallback;
    double value = 0.0;
    if (!tiled::ParseDouble(p->value, value)) {
        Refuse(file, where + " property '" + name + "'", "'" + p->value + "' is not a number");
    }
    return value;
}

// The inverse of RepeatText. A missing property arrives as empty text and means no repeat, which
// is why MapFromLevel can leave the property out for kRepeatNone.
int32_t RepeatFromText(const std::string& text, const std::string& file, const std::string& where) {
    if (text.empty() || text == "none") return kRepeatNone;
    if (text == "wrap") return kRepeatWrap;
    if (text == "hold") return kRepeatHold;
    Refuse(file, where, "'" + text + "' is not a repeat mode (none, wrap or hold)");
}

std::string RepeatText(int32_t repeat) {
    if (repeat == kRepeatWrap) return "wrap";
    if (repeat == kRepeatHold) return "hold";
    return "none";
}

// Halves round away from zero (2.5 to 3, -2.5 to -3). Clamping comes first so that the result fits
// an int32_t even for absurd offsets in a map.
int32_t RoundToInt(double v) { return static_cast<int32_t>(std::lround(std::clamp(v, -1e9, 1e9))); }

// --- Pictures --------------------------------------------------------------------------------

Picture DecodeBytes(const std::vector<std::uint8_t>& bytes) { return DecodePng(bytes.data(), bytes.size()); }

// Gives the PNG bytes for either kind of picture. A built-in name that is not found gives an empty
// vector, and the caller has to notice that.
std::vector<std::uint8_t> TilePictureBytes(const TilePicture& picture) {
    if (picture.builtIn.empty()) return picture.png;
    const auto bytes = BuiltInResource(picture.builtIn);
    if (!bytes) return {};
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

// Tiled's transparent colour ("#rrggbb"): every opaque pixel of that colour made transparent, as
// Tiled masks it. True when a pixel changed.
bool ClearColour(Picture& picture, const std::string& colour) {
    unsigned value = 0;
    const char* digits = colour.data() + (colour.starts_with('#') ? 1 : 0);
    const auto [end, error] = std::from_chars(digits, colour.data() + colour.size(), value, 16);
    if (error != std::errc() || end - digits != 6) return false;  // the readers let no other through
    const auto r = static_cast<std::uint8_t>(value >> 16), g = static_cast<std::uint8_t>(value >> 8),
               b = static_cast<std::uint8_t>(value);
    bool changed = false;
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
        std::uint8_t* p = &picture.rgba[i];
        if (p[0] == r && p[1] == g && p[2] == b && p[3] == 255) {
            p[0] = p[1] = p[2] = p[3] = 0;
            changed = true;
        }
    }
    return changed;
}

// The pictures of a map's tile sets, each read and decoded once.
class PictureCache {
public:
    // Keeps references to the map and the reader, so both must outlive the cache; LevelFromMap
    // creates it on its stack around its own parameters.
    PictureCache(const tiled::Map& map, std::string file, const tiled::FileReader& read)
        : map_(map), file_(std::move(file)), read_(read) {}

    // The reference stays good while other tile sets are loaded, because a std::map does not move
    // its elements on insertion. Pixels relies on the same.
    const std::vector<std::uint8_t>& Bytes(size_t tileset) {
        Load(tileset);
        return bytes_[tileset];
    }
    const Picture& Pixels(size_t tileset) {
        Load(tileset);
        return pictures_[tileset];
    }

    // Every picture decoded or composed counts against kMaxPicturePixelsInAll, by its header's
    // size before a pixel of it is decoded.
    void TakePixels(int64_t width, int64_t height, const std::string& where) {
        pixels_ += width * height;
        if (pixels_ > tiled::kMaxPicturePixelsInAll) {
            Refuse(file_,
                   where,
                   "the map's pictures hold more than " + std::to_string(tiled::kMaxPicturePixelsInAll) +
                       " pixels in all");
        }
    }

private:
    void Load(size_t index) {
        if (pictures_.count(index)) return;
        const tiled::Tileset& set = map_.tilesets[index];
        const std::string where = "tile set '" + set.name + "'";
        if (set.image.empty()) Refuse(file_, where, "it has no picture (tile sets of single images are not read)");
        const std::optional<std::string> text = read_ ? read_(set.imagePath) : std::nullopt;
        if (!text) Refuse(file_, where, "its picture '" + set.image + "' cannot be read");
        bytesRead_ += static_cast<int64_t>(text->size());
        if (bytesRead_ > tiled::kMaxBytesInAll) {
            Refuse(file_,
                   where,
                   "the map's pictures are more than " + std::to_string(tiled::kMaxBytesInAll) + " bytes in all");
        }
        std::vector<std::uint8_t> bytes(text->begin(), text->end());
        int32_t width = 0, height = 0;
        if (!ReadPngSize(bytes.data(), bytes.size(), width, height)) {
            Refuse(file_, where, "its picture '" + set.image + "' is not a readable PNG");
        }
        if (width > tiled::kMaxPictureSide || height > tiled::kMaxPictureSide) {
            Refuse(file_,
                   where,
                   "its picture is " + std::to_string(width) + " x " + std::to_string(height) + ", larger than " +
                       std::to_string(tiled::kMaxPictureSide) + " x " + std::to_string(tiled::kMaxPictureSide));
        }
        TakePixels(width, height, where);
        Picture picture = DecodeBytes(bytes);
        if (picture.empty()) Refuse(file_, where, "its picture '" + set.image + "' is not a readable PNG");
        // The game draws the picture's own transparency: the keyed colour becomes part of it.
        if (!set.transparentColor.empty() && ClearColour(picture, set.transparentColor)) bytes = EncodePng(picture);
        bytes_[index] = std::move(bytes);
        pictures_[index] = std::move(picture);
    }

    const tiled::Map& map_;
    std::string file_;
    const tiled::FileReader& read_;
    std::map<size_t, std::vector<std::uint8_t>> bytes_;
    std::map<size_t, Picture> pictures_;
    int64_t pixels_ = 0, bytesRead_ = 0;
};

// Trusts the map's own column count when it is positive, else counts the cells that fit. The last
// column has no spacing after it, so one spacing is added before dividing: width 72, margin 1,
// spacing 2 and tile width 16 give (72 - 2 + 2) / 18 = 4. The result is at least 1 because callers
// divide by it.
int32_t ColumnsOf(const tiled::Tileset& set, int32_t pictureWidth) {
    if (set.columns > 0) return set.columns;
    const int32_t step = set.tileWidth + set.spacing;
    return step > 0 ? std::max(1, (pictureWidth - 2 * set.margin + set.spacing) / step) : 1;
}

// True when the picture holds every cell of the tile set, margin and spacing counted.
bool HoldsCells(const tiled::Tileset& set, const Picture& picture) {
    if (set.tileCount <= 0) return true;
    const int32_t columns = ColumnsOf(set, picture.width);
    // Rounded up, since a partly filled last row still needs its full height: 10 tiles in 4
    // columns take 3 rows.
    const int32_t rows = (set.tileCount + columns - 1) / columns;
    // The spacing lies between cells and not after the last, so one is taken off again. The 64-bit
    // product keeps large counts from overflowing.
    const int64_t right = set.margin + static_cast<int64_t>(columns) * (set.tileWidth + set.spacing) - set.spacing;
    const int64_t bottom = set.margin + static_cast<int64_t>(rows) * (set.tileHeight + set.spacing) - set.spacing;
    return right <= picture.width + set.margin && bottom <= picture.height + set.margin;
}

// --- Tiles of a map --------------------------------------------------------------------------

using TileRef = tiled::TileCell;

// The map's gids read as tiles, a gid of no tile set refused.
class GidIndex {
public:
    GidIndex(const tiled::Map& map, std::string file) : mapper_(map.tilesets), file_(std::move(file)) {}

    TileRef Find(uint32_t gid, const std::string& where) const {
        if (const std::optional<TileRef> tile = TryFind(gid)) return *tile;
        Refuse(file_, where, "tile " + std::to_string(gid & ~tiled::kFlagBits) + " belongs to no tile set");
    }

    std::optional<TileRef> TryFind(uint32_t gid) const { return mapper_.CellOf(gid); }

private:
    tiled::GidMapper mapper_;
    std::string file_;
};

// Null means that the tile has no extra data, neither animation nor collision, and is drawn
// plainly.
const tiled::TileInfo* InfoOf(const tiled::Tileset& set, uint32_t local) {
    for (const tiled::TileInfo& info : set.tiles) {
        if (info.id == local) return &info;
    }
    return nullptr;
}

// Only the exact text "true" counts, which is also what MapFromLevel writes.
bool IsBoundTileSet(const tiled::Tileset& set) { return PropertyText(set.properties, kBoundTileSetProperty) == "true"; }

// Copies one cell into `out` at (ox, oy), turned as the flip flags say (diagonal first, then
// horizontal, then vertical, as Tiled applies them).
void CopyCell(const tiled::Tileset& set, const Picture& from, uint32_t local, uint32_t flips, Picture& out, int32_t ox,
              int32_t oy) {
    const int32_t w = set.tileWidth, h = set.tileHeight;
    const int32_t columns = ColumnsOf(set, from.width);
    const int32_t sx = set.margin + static_cast<int32_t>(local % static_cast<uint32_t>(columns)) * (w + set.spacing);
    const int32_t sy = set.margin + static_cast<int32_t>(local / static_cast<uint32_t>(columns)) * (h + set.spacing);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            int32_t u = x, v = y;
            if (flips & tiled::kFlippedVertically) v = h - 1 - v;
            if (flips & tiled::kFlippedHorizontally) u = w - 1 - u;
            if (flips & tiled::kFlippedDiagonally) std::swap(u, v);
            const int32_t px = sx + u, py = sy + v;
            if (px < 0 || py < 0 || px >= from.width || py >= from.height) continue;
            const size_t src =
                (static_cast<size_t>(py) * static_cast<size_t>(from.width) + static_cast<size_t>(px)) * 4;
            const size_t dst =
                (static_cast<size_t>(oy + y) * static_cast<size_t>(out.width) + static_cast<size_t>(ox + x)) * 4;
            std::copy_n(from.rgba.begin() + static_cast<std::ptrdiff_t>(src),
                        4,
                        out.rgba.begin() + static_cast<std::ptrdiff_t>(dst));
        }
    }
}

// Carries a point forward, so the order is diagonal, horizontal, vertical, the opposite of
// CopyCell's. It mirrors with w - x rather than w - 1 - x because these are positions on the
// tile's outline and not pixel indices: the left edge 0 must land on the right edge w.
tiled::Point Flipped(tiled::Point p, uint32_t flips, double w, double h) {
    if (flips & tiled::kFlippedDiagonally) std::swap(p.x, p.y);
    if (flips & tiled::kFlippedHorizontally) p.x = w - p.x;
    if (flips & tiled::kFlippedVertically) p.y = h - p.y;
    return p;
}

// A tile's collision shapes as the tile is shown turned: each outline becomes a polygon (or a
// polyline) of the turned points.
std::vector<tiled::MapObject> TurnedShapes(const tiled::Tileset& set, const tiled::TileInfo& info, uint32_t flips) {
    // Unturned shapes are passed on as they are, so a rectangle or an ellipse keeps its kind and
    // can be written back as such.
    if (flips == 0) return info.collision;
    std::vector<tiled::MapObject> turned;
    for (const tiled::MapObject& shape : info.collision) {
        // A rectangle or ellipse is first reduced to its outline, because only a list of points
        // can be turned freely. The outline is already in the tile's pixels, so the new object
        // needs no position of its own.
        const ShapeOutline outline = OutlineOf(shape);
        tiled::MapObject out;
        out.shape = outline.closed ? tiled::MapObject::Shape::Polygon : tiled::MapObject::Shape::Polyline;
        for (const tiled::Point& p : outline.points)
            out.points.push_back(Flipped(p, flips, set.tileWidth, set.tileHeight));
        turned.push_back(std::move(out));
    }
    return turned;
}

// What the layer conversion needs from LevelFromMap, by reference. It must not outlive that call.
struct LayerContext {
    const tiled::Map& map;
    const std::string& file;
    const GidIndex& gids;
    PictureCache& pictures;
};

// Zero means an empty cell in both tables this is used for, tile values and bound codes. The sizes
// must not be negative, since they are cast to size_t.
IntTable EmptyTable(int32_t width, int32_t height) {
    return IntTable(static_cast<size_t>(height), IntRow(static_cast<size_t>(width), 0));
}

// A layer drawn with one tile set as it is: tile value = local id + 1, animated tiles as sequences.
void TilesDirect(LayerContext& c, const tiled::Layer& layer, size_t index, LayerDescription& out) {
    const tiled::Tileset& set = c.map.tilesets[index];
    const std::string where = "tile set '" + set.name + "'";
    const Picture& picture = c.pictures.Pixels(index);
    if (!HoldsCells(set, picture)) Refuse(c.file, where, "its picture holds fewer cells than its tile count");
    TileSetDescription& ts = out.tileSet;
    ts.name = set.name;
    ts.picture.png = c.pictures.Bytes(index);
    ts.files = {set.source, set.image};
    ts.tileW = set.tileWidth;
    ts.tileH = set.tileHeight;
    ts.overlap = RoundToInt(NumberProperty(set.properties, kOverlap, 0.0, c.file, where));
    ts.tileCount = set.tileCount;
    ts.properties = Unread(set.properties, {kOverlap});
    ts.mapTiles.fromMap = true;
    ts.mapTiles.tileset = index;
    std::map<uint32_t, int32_t> sequenceOf;
    for (const tiled::TileInfo& info : set.tiles) {
        if (info.animation.empty()) continue;
        ts.mapTiles.sequences.push_back({index, info.id, 0});
        IntRow steps;
        for (const tiled::AnimationFrame& frame : info.animation) {
            steps.insert(steps.end(),
                         {static_cast<int32_t>(frame.tileId) + 1, DrawsFromMilliseconds(frame.durationMs), 0});
        }
        ts.sequences.push_back(std::move(steps));
        sequenceOf[info.id] = -static_cast<int32_t>(ts.sequences.size());
    }
    for (const tiled::TileInfo& info : set.tiles) {
        if (info.collision.empty()) continue;
        const auto animated = sequenceOf.find(info.id);
        ts.shapes[animated != sequenceOf.end() ? animated->second : static_cast<int32_t>(info.id) + 1] = info.collision;
    }
    const std::string layerWhere = "layer '" + layer.name + "'";
    for (int32_t r = 0; r < layer.height; ++r) {
        for (int32_t col = 0; col < layer.width; ++col) {
            const uint32_t gid =
                layer.gids[static_cast<size_t>(r) * static_cast<size_t>(layer.width) + static_cast<size_t>(col)];
            if ((gid & ~tiled::kFlagBits) == 0) continue;
            const TileRef tile = c.gids.Find(gid, layerWhere);
            const auto animated = sequenceOf.find(tile.local);
            out.tiles[static_cast<size_t>(r)][static_cast<size_t>(col)] =
                animated != sequenceOf.end() ? animated->second : static_cast<int32_t>(tile.local) + 1;
        }
    }
}

// A layer drawn from several tile sets, flipped tiles or cells with margins and spacing: every
// different tile it shows (turned as it is shown, with the frames of its animation) becomes one
// cell of a picture of its own.
void TilesComposed(LayerContext& c, const tiled::Layer& layer, const std::set<size_t>& used, LayerDescription& out) {
    const std::string where = "layer '" + layer.name + "'";
    const tiled::Tileset& first = c.map.tilesets[*used.begin()];
    for (size_t index : used) {
        const tiled::Tileset& set = c.map.tilesets[index];
        if (set.tileWidth != first.tileWidth || set.tileHeight != first.tileHeight) {
            Refuse(
                c.file, where, "its tile sets '" + first.name + "' and '" + set.name + "' have different tile sizes");
        }
    }
    std::map<TileRef, int32_t> cellOf;  // tile -> cell of the composed picture
    std::vector<TileRef> cells;
    auto cellFor = [&](TileRef tile) {
        auto [it, added] = cellOf.emplace(tile, static_cast<int32_t>(cells.size()));
        if (added) cells.push_back(tile);
        return it->second;
    };
    std::map<TileRef, int32_t> sequenceOf;
    TileSetDescription& ts = out.tileSet;
    for (int32_t r = 0; r < layer.height; ++r) {
        for (int32_t col = 0; col < layer.width; ++col) {
            const uint32_t gid =
                layer.gids[static_cast<size_t>(r) * static_cast<size_t>(layer.width) + static_cast<size_t>(col)];
            if ((gid & ~tiled::kFlagBits) == 0) continue;
            const TileRef tile = c.gids.Find(gid, where);
            if ((tile.flips & tiled::kFlippedDiagonally) && first.tileWidth != first.tileHeight) {
                Refuse(c.file, where, "a diagonally flipped tile is not square");
            }
            const tiled::Tileset& set = c.map.tilesets[tile.tileset];
            const tiled::TileInfo* info = InfoOf(set, tile.local);
            int32_t value = 0;
            if (info && !info->animation.empty()) {
                auto found = sequenceOf.find(tile);
                if (found == sequenceOf.end()) {
                    IntRow steps;
                    for (const tiled::AnimationFrame& frame : info->animation) {
                        const int32_t cell = cellFor({tile.tileset, frame.tileId, tile.flips});
                        steps.insert(steps.end(), {cell + 1, DrawsFromMilliseconds(frame.durationMs), 0});
                    }
                    ts.sequences.push_back(std::move(steps));
                    found = sequenceOf.emplace(tile, -static_cast<int32_t>(ts.sequences.size())).first;
                }
                value = found->second;
            } else {
                value = cellFor(tile) + 1;
            }
            out.tiles[static_cast<size_t>(r)][static_cast<size_t>(col)] = value;
        }
    }
    const int32_t columns =
        std::min<int32_t>(kComposedColumns, std::max<int32_t>(1, static_cast<int32_t>(cells.size())));
    const int32_t rows = (static_cast<int32_t>(cells.size()) + columns - 1) / columns;
    Picture composed;
    composed.width = columns * first.tileWidth;
    composed.height = std::max(rows, 1) * first.tileHeight;
    if (composed.width > tiled::kMaxPictureSide || composed.height > tiled::kMaxPictureSide) {
        Refuse(c.file, where, "it shows more different tiles than one picture of 8192 x 8192 holds");
    }
    c.pictures.TakePixels(composed.width, composed.height, where);
    composed.rgba.assign(static_cast<size_t>(composed.width) * static_cast<size_t>(composed.height) * 4, 0);
    for (size_t k = 0; k < cells.size(); ++k) {
        const TileRef& tile = cells[k];
        const tiled::Tileset& set = c.map.tilesets[tile.tileset];
        const Picture& from = c.pictures.Pixels(tile.tileset);
        if (!HoldsCells(set, from)) {
            Refuse(c.file, "tile set '" + set.name + "'", "its picture holds fewer cells than its tile count");
        }
        const int32_t kk = static_cast<int32_t>(k);
        CopyCell(set,
                 from,
                 tile.local,
                 tile.flips,
                 composed,
                 (kk % columns) * first.tileWidth,
                 (kk / columns) * first.tileHeight);
    }
    for (const auto& [tile, value] : sequenceOf) {
        const tiled::TileInfo* info = InfoOf(c.map.tilesets[tile.tileset], tile.local);
        if (info && !info->collision.empty())
            ts.shapes[value] = TurnedShapes(c.map.tilesets[tile.tileset], *info, tile.flips);
    }
    for (size_t k = 0; k < cells.size(); ++k) {
        const TileRef& tile = cells[k];
        const tiled::TileInfo* info = InfoOf(c.map.tilesets[tile.tileset], tile.local);
        if (info && !info->collision.empty()) {
            ts.shapes[static_cast<int32_t>(k) + 1] = TurnedShapes(c.map.tilesets[tile.tileset], *info, tile.flips);
        }
    }
    ts.mapTiles.fromMap = true;
    ts.mapTiles.cells = cells;
    ts.mapTiles.sequences.resize(ts.sequences.size());
    for (const auto& [tile, value] : sequenceOf) ts.mapTiles.sequences[static_cast<size_t>(-value) - 1] = tile;
    ts.name = layer.name;
    ts.picture.png = EncodePng(composed);
    ts.tileW = first.tileWidth;
    ts.tileH = first.tileHeight;
    ts.overlap = RoundToInt(NumberProperty(first.properties, kOverlap, 0.0, c.file, "tile set '" + first.name + "'"));
    ts.tileCount = static_cast<int32_t>(cells.size());
}

LayerDescription LayerFromMap(LayerContext& c, const tiled::Layer& layer, LayerRole role) {
    const std::string where = "layer '" + layer.name + "'";
    LayerDescription out;
    out.name = layer.name;
    out.role = role;
    out.mapW = std::max(layer.width, 1);
    out.mapH = std::max(layer.height, 1);
    if (layer.gids.size() != static_cast<size_t>(layer.width) * static_cast<size_t>(std::max(layer.height, 0))) {
        Refuse(c.file, where, "its cells do not fill its size");
    }
    out.tiles = EmptyTable(out.mapW, out.mapH);
    out.shiftX = -RoundToInt(layer.offsetX);
    out.shiftY = -RoundToInt(layer.offsetY);
    out.repeatX = RepeatFromText(PropertyText(layer.properties, kRepeatX), c.file, where + " property 'repeat_x'");
    out.repeatY = RepeatFromText(PropertyText(layer.properties, kRepeatY), c.file, where + " property 'repeat_y'");
    // The foreground is the world: it moves with the camera whatever the map says.
    if (role != LayerRole::Foreground) {
        out.parallaxX = ParallaxFromDouble(layer.parallaxX);
        out.parallaxY = ParallaxFromDouble(layer.parallaxY);
    }
    out.opacity = static_cast<float>(std::clamp(layer.opacity, 0.0, 1.0));
    out.visible = layer.visible;
    out.properties = Unread(layer.properties, {kRole, kRepeatX, kRepeatY});

    std::set<size_t> used;
    bool flipped = false;
    for (uint32_t gid : layer.gids) {
        if ((gid & ~tiled::kFlagBits) == 0) continue;
        const TileRef tile = c.gids.Find(gid, where);
        used.insert(tile.tileset);
        flipped = flipped || tile.flips != 0;
    }
    for (size_t index : used) {
        if (IsBoundTileSet(c.map.tilesets[index])) {
            Refuse(
                c.file, where, "it is drawn with the bound-code tile set: name it 'bounds' (or give it role 'bounds')");
        }
    }
    if (used.empty()) {
        // Nothing to draw: a tile set of no cells, on the map's grid.
        out.tileSet.name = layer.name;
        out.tileSet.tileW = std::max(c.map.tileWidth, 1);
        out.tileSet.tileH = std::max(c.map.tileHeight, 1);
        return out;
    }
    const tiled::Tileset& only = c.map.tilesets[*used.begin()];
    if (used.size() == 1 && !flipped && only.margin == 0 && only.spacing == 0) {
        TilesDirect(c, layer, *used.begin(), out);
    } else {
        TilesComposed(c, layer, used, out);
    }
    return out;
}

// --- Layer roles -----------------------------------------------------------------------------

struct Roles {
    // The pointers refer into the map's layers, so the map must stay unchanged while this is used.
    // LevelFromMap also counts on entry i being the source of level layer i.
    std::vector<std::pair<const tiled::Layer*, LayerRole>> drawn;  // map order
    const tiled::Layer* bounds = nullptr;
};

// Roles stated by a property are settled first, and the layers left over fill the gaps by order.
// Ends with exactly one foreground or a refusal, which the callers rely on.
Roles AssignRoles(const tiled::Map& map, const std::string& file) {
    Roles roles;
    std::vector<const tiled::Layer*> unassigned;
    std::map<const tiled::Layer*, LayerRole> chosen;
    bool haveForeground = false, haveBackground = false;
    for (const tiled::Layer& layer : map.layers) {
        if (layer.kind != tiled::Layer::Kind::Tiles) continue;
        const std::string role = PropertyText(layer.properties, kRole);
        const std::string where = "layer '" + layer.name + "' property 'role'";
        // The name alone is enough, but only without a role property: a layer called "bounds" with
        // role "decoration" is drawn.
        if (role == "bounds" || (role.empty() && layer.name == "bounds")) {
            if (roles.bounds) Refuse(file, where, "a second bounds layer");
            roles.bounds = &layer;
        } else if (role == "foreground" || role == "background") {
            // Refers to the flag of whichever role this is, so one check serves both. A hidden
            // layer with either role is still taken, unlike hidden decorations.
            bool& have = role == "foreground" ? haveForeground : haveBackground;
            if (have) Refuse(file, where, "a second " + role + " layer");
            have = true;
            chosen[&layer] = role == "foreground" ? LayerRole::Foreground : LayerRole::Background;
        } else if (role == "decoration") {
            if (layer.visible) chosen[&layer] = LayerRole::Decoration;
        } else if (!role.empty()) {
            Refuse(file, where, "'" + role + "' is not a role (foreground, background, decoration or bounds)");
        } else if (layer.visible) {
            // A hidden layer without a role is left out of the level, so a sketch layer switched
            // off in Tiled does not shift the order-based roles.
            unassigned.push_back(&layer);
        }
    }
    // By order: of two or more, the first is the background and the second the foreground.
    size_t next = 0;
    // Three plain layers become background, foreground and decoration. A single one is the
    // foreground, and once a background is named, the first plain layer is the foreground too.
    if (!haveBackground && !haveForeground && unassigned.size() >= 2) {
        chosen[unassigned[next++]] = LayerRole::Background;
    }
    if (!haveForeground && next < unassigned.size()) {
        chosen[unassigned[next++]] = LayerRole::Foreground;
        haveForeground = true;
    }
    for (; next < unassigned.size(); ++next) chosen[unassigned[next]] = LayerRole::Decoration;
    if (!haveForeground) Refuse(file, "layers", "no tile layer to play on");
    // Walks the map again because `chosen` is sorted by address; the drawing order has to come
    // from the map.
    for (const tiled::Layer& layer : map.layers) {
        const auto it = chosen.find(&layer);
        if (it != chosen.end()) roles.drawn.emplace_back(&layer, it->second);
    }
    return roles;
}

IntTable BoundCodes(const LayerContext& c, const tiled::Layer& bounds, const LayerDescription& foreground,
                    int32_t foregroundStartX, int32_t foregroundStartY) {
    IntTable codes = EmptyTable(foreground.mapW, foreground.mapH);
    const std::vector<int32_t>& codeOf = BoundTileSetCodes();
    if (bounds.gids.size() != static_cast<size_t>(bounds.width) * static_cast<size_t>(std::max(bounds.height, 0))) {
        Refuse(c.file, "layer '" + bounds.name + "'", "its cells do not fill its size");
    }
    // An infinite map's layers cover rectangles of their own: cell (col, r) of the foreground is
    // the bounds layer's cell (col + dx, r + dy).
    const int32_t dx = foregroundStartX - bounds.startX, dy = foregroundStartY - bounds.startY;
    for (int32_t r = 0; r < foreground.mapH; ++r) {
        for (int32_t col = 0; col < foreground.mapW; ++col) {
            const int64_t br = static_cast<int64_t>(r) + dy, bc = static_cast<int64_t>(col) + dx;
            if (br < 0 || bc < 0 || br >= bounds.height || bc >= bounds.width) continue;
            const uint32_t gid = bounds.gids[static_cast<size_t>(br * bounds.width + bc)];
            if ((gid & ~tiled::kFlagBits) == 0) continue;
            // The cell's place is spelt out only for a refusal: building it for every cell costs
            // more than the lookup.
            const std::optional<TileRef> tile = c.gids.TryFind(gid);
            if (!tile || !IsBoundTileSet(c.map.tilesets[tile->tileset]) || tile->local >= codeOf.size()) {
                const std::string where =
                    "layer '" + bounds.name + "' cell (" + std::to_string(col) + ", " + std::to_string(r) + ")";
                if (!tile) c.gids.Find(gid, where);
                Refuse(c.file, where, "a bounds layer holds only tiles of the bound-code tile set");
            }
            codes[static_cast<size_t>(r)][static_cast<size_t>(col)] = codeOf[tile->local];
        }
    }
    return codes;
}

// The world's pull, within what its bodies can fall through for an hour without leaving the
// reach of Chipmunk's spatial hash.
double GravityProperty(const tiled::Properties& properties, const std::string& name, double fallback,
                       const std::string& file) {
    const double value = NumberProperty(properties, name, fallback, file, "map");
    if (std::fabs(value) > tiled::kMaxGravity) {
        Refuse(file,
               "map property '" + name + "'",
               tiled::FormatNumber(value) + " is beyond the " + tiled::FormatNumber(tiled::kMaxGravity) +
                   " pixels per second squared gravity may have");
    }
    return value;
}

// The static polylines of a level's objects as segments, and the boxes its static solids may
// cover as their diagonals: what they put in the world's static hash, for its cost.
std::vector<SegmentDescription> StaticObjectSegments(const LevelObjects& objects) {
    std::vector<SegmentDescription> out;
    for (const ObjectPlan& plan : objects.objects) {
        if (plan.kind == ObjectKind::Chain) {
            for (size_t i = 1; i < plan.points.size(); ++i) {
                out.push_back({plan.points[i - 1].x, plan.points[i - 1].y, plan.points[i].x, plan.points[i].y});
            }
        } else if (plan.kind == ObjectKind::Solid && !plan.dynamic) {
            // Its reach from its centre whichever way it is turned: the box it may cover.
            double reach = 0.0;
            for (const ConvexPart& part : plan.parts) {
                for (const CPVect& p : part.corners) reach = std::max<double>(reach, maths::Hypot(p.x, p.y));
                if (part.corners.empty()) {
                    reach = std::max<double>(reach, maths::Hypot(part.centre.x, part.centre.y) + part.radius);
                }
            }
            out.push_back({static_cast<float>(plan.position.x - reach),
                           static_cast<float>(plan.position.y - reach),
                           static_cast<float>(plan.position.x + reach),
                           static_cast<float>(plan.position.y + reach)});
        }
    }
    return out;
}

// Shapes of moving bodies that start in one place are each tested against all the others there,
// and the solver's work grows faster still: the pairs of dynamic solids' shapes that share a cell
// of the world's grid at the start (by each body's reach around its centre) are counted, and the
// cells they cover, before any is made.
void RequireFewOverlaps(const LevelObjects& objects, const std::string& file) {
    std::unordered_map<uint64_t, int64_t> shapesInCell;
    int64_t cells = 0, pairs = 0;
    for (const ObjectPlan& plan : objects.objects) {
        if (plan.kind != ObjectKind::Solid || !plan.dynamic) continue;
        double reach = 0.0;
        for (const ConvexPart& part : plan.parts) {
            for (const CPVect& p : part.corners) reach = std::max<double>(reach, maths::Hypot(p.x, p.y));
            if (part.corners.empty()) {
                reach = std::max<double>(reach, maths::Hypot(part.centre.x, part.centre.y) + part.radius);
            }
        }
        const double size = kWorldHashCellSize;
        const auto l = static_cast<int64_t>(std::floor((plan.position.x - reach) / size));
        const auto r = static_cast<int64_t>(std::floor((plan.position.x + reach) / size));
        const auto t = static_cast<int64_t>(std::floor((plan.position.y - reach) / size));
        const auto b = static_cast<int64_t>(std::floor((plan.position.y + reach) / size));
        cells += (r - l + 1) * (b - t + 1);
        if (cells > tiled::kMaxHashCells) {
            Refuse(file,
                   "objects",
                   "their moving bodies cover more than " + std::to_string(tiled::kMaxHashCells) +
                       " cells of the world's grid");
        }
        const auto parts = static_cast<int64_t>(plan.parts.size());
        for (int64_t i = l; i <= r; ++i) {
            for (int64_t j = t; j <= b; ++j) {
                int64_t& inCell =
                    shapesInCell[(static_cast<uint64_t>(static_cast<uint32_t>(i)) << 32) | static_cast<uint32_t>(j)];
                pairs += inCell * parts;
                inCell += parts;
            }
        }
        if (pairs > tiled::kMaxObjectOverlaps) {
            Refuse(file,
                   "objects",
                   "more than " + std::to_string(tiled::kMaxObjectOverlaps) +
                       " pairs of their moving shapes start in one cell of the world's grid");
        }
    }
}

// Every shape a level's objects make is counted before one is made: a solid's convex parts, a
// rope's discs (as objects/level_things lays them: a link every kRopeLinkSpacing pixels at most).
void RequireFewObjectShapes(const LevelObjects& objects, const std::string& file) {
    int64_t shapes = 0;
    for (const ObjectPlan& plan : objects.objects) {
        if (plan.kind == ObjectKind::Solid) shapes += static_cast<int64_t>(plan.parts.size());
        if (plan.kind == ObjectKind::Rope) shapes += RopeDiscCount(plan);
    }
    if (shapes > tiled::kMaxObjectShapes) {
        Refuse(file,
               "objects",
               "they make " + std::to_string(shapes) + " shapes (convex parts and rope discs); at most " +
                   std::to_string(tiled::kMaxObjectShapes) + " are made");
    }
    RequireFewOverlaps(objects, file);
}

// The foreground's collision segments are counted before one of them is made: each costs a
// static shape in the world's hash. The edges of its cells' shapes are counted first, since
// working out which of them remain (shared ones left out, runs joined) costs in their number.
// Answers how many segments its cells' shapes make.
size_t RequireFewSegments(const LayerDescription& foreground, const LevelObjects& objects, const std::string& file) {
    const std::string where = "layer '" + foreground.name + "'";
    const int64_t edges = CollisionEdgeCount(foreground);
    if (edges > tiled::kMaxShapeEdges) {
        Refuse(file,
               where,
               "its cells' collision shapes have " + std::to_string(edges) + " edges; at most " +
                   std::to_string(tiled::kMaxShapeEdges) + " are read");
    }
    RequireFewObjectShapes(objects, file);
    std::vector<SegmentDescription> collision = CollisionSegments(foreground);
    const size_t shapeSegments = collision.size();
    const std::vector<SegmentDescription> objectStatics = StaticObjectSegments(objects);
    const int64_t segments = BoundSegmentCount(foreground) + static_cast<int64_t>(shapeSegments);
    if (segments + static_cast<int64_t>(objectStatics.size()) > tiled::kMaxStaticSegments) {
        const std::string ofObjects =
            objectStatics.empty() ? ""
                                  : " and the object layers' static things " + std::to_string(objectStatics.size());
        Refuse(file,
               where,
               "its bound codes and tile collision shapes make " + std::to_string(segments) + " segments" + ofObjects +
                   "; at most " + std::to_string(tiled::kMaxStaticSegments) + " are made");
    }
    collision.insert(collision.end(), objectStatics.begin(), objectStatics.end());
    // Few segments can still cost the world's hash without end: a long slanted one covers a
    // square of its cells, and many in one cell are each compared with all the others there.
    const StaticHashCost cost = StaticHashCostOf(foreground, collision, tiled::kMaxHashCells, tiled::kMaxHashPairs);
    const std::string grid =
        " of the world's " + std::to_string(static_cast<int32_t>(kWorldHashCellSize)) + "-pixel grid";
    if (cost.cells > tiled::kMaxHashCells) {
        Refuse(file,
               where,
               "its collision segments cover more than " + std::to_string(tiled::kMaxHashCells) + " cells" + grid);
    }
    if (cost.pairs > tiled::kMaxHashPairs) {
        Refuse(file,
               where,
               "more than " + std::to_string(tiled::kMaxHashPairs) + " pairs of its collision segments share cells" +
                   grid);
    }
    return shapeSegments;
}

// The first object named "player" in any object layer, in map pixels including its layer's offset;
// the caller still has to subtract the world's origin. Without one the description keeps its
// default start.
std::optional<CPVect> PlayerStart(const tiled::Map& map) {
    for (const tiled::Layer& layer : map.layers) {
        if (layer.kind != tiled::Layer::Kind::Objects) continue;
        for (const tiled::MapObject& object : layer.objects) {
            if (object.name == kPlayerObject) {
                return Vec2(static_cast<float>(object.x + layer.offsetX), static_cast<float>(object.y + layer.offsetY));
            }
        }
    }
    return std::nullopt;
}

// The tile sets that tile objects show, with their pictures, so that a save can name them again.
void KeepTileObjectSets(const tiled::Map& map, const GidIndex& gids, PictureCache& pictures, LevelObjects& objects) {
    std::set<size_t> used;
    for (const ObjectLayerPlan& layer : objects.layers) {
        for (const tiled::MapObject& o : layer.source.objects) {
            if (o.gid == 0 || !o.templateFile.empty()) continue;
            if (const std::optional<TileRef> tile = gids.TryFind(o.gid)) used.insert(tile->tileset);
        }
    }
    for (size_t i : used) objects.tileSets.push_back({map.tilesets[i], pictures.Bytes(i)});
}

// For each of the map's layers, how many of the drawn tile layers come before it.
std::vector<size_t> DrawnBefore(const tiled::Map& map, const Roles& roles) {
    std::vector<size_t> before;
    size_t drawn = 0;
    for (const tiled::Layer& layer : map.layers) {
        before.push_back(drawn);
        for (const auto& [d, role] : roles.drawn) {
            if (d == &layer) ++drawn;
        }
    }
    return before;
}

// A tile object's picture: its tile cut from the tile set's picture, turned by its flip bits.
std::optional<ObjectTile> CutTileObject(void* context, uint32_t gid) {
    LayerContext& c = *static_cast<LayerContext*>(context);
    const TileRef tile = c.gids.Find(gid, "a tile object");
    const tiled::Tileset& set = c.map.tilesets[tile.tileset];
    const Picture& from = c.pictures.Pixels(tile.tileset);
    Picture cell;
    cell.width = (tile.flips & tiled::kFlippedDiagonally) ? set.tileHeight : set.tileWidth;
    cell.height = (tile.flips & tiled::kFlippedDiagonally) ? set.tileWidth : set.tileHeight;
    cell.rgba.assign(static_cast<size_t>(cell.width) * static_cast<size_t>(cell.height) * 4, 0);
    if (cell.width == cell.height || !(tile.flips & tiled::kFlippedDiagonally)) {
        CopyCell(set, from, tile.local, tile.flips, cell, 0, 0);
    } else {
        return std::nullopt;  // a non-square tile turned a quarter
    }
    ObjectTile out;
    out.png = EncodePng(cell);
    out.width = cell.width;
    out.height = cell.height;
    if (out.png.empty()) return std::nullopt;
    return out;
}

}  // namespace

void RequireObjectLimits(const LevelObjects& objects, const std::string& file) {
    RequireFewObjectShapes(objects, file);
}

// A code's place in this list is its local tile id in the map files: tile 0 is code 1, tile 15 is
// -127. Reordering or inserting codes would change the meaning of maps already saved, so new ones
// can go only at the end.
const std::vector<int32_t>& BoundTileSetCodes() {
    static const std::vector<int32_t> codes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -127, -128};
    return codes;
}

int32_t DrawsFromMilliseconds(uint32_t ms) {
    if (ms == 0) return 0;
    // A frame shorter than half a draw still shows for one.
    const double draws = std::round(static_cast<double>(ms) * kDrawsPerSecond / 1000.0);
    return static_cast<int32_t>(std::clamp(draws, 1.0, 2147483647.0));
}

// Rounds to whole milliseconds, finely enough to read back the same: 1 draw becomes 17 ms, and
// that is 1.02 draws, so 1 again.
uint32_t MillisecondsFromDraws(int32_t draws) {
    if (draws <= 0) return 0;
    return static_cast<uint32_t>(std::llround(static_cast<double>(draws) * 1000.0 / kDrawsPerSecond));
}

namespace {

// The map with every tile set whose count waits for its picture counted from the picture's size
// (a copy only when there is one), read through the level's own picture cache.
const tiled::Map& WithTilesCounted(const tiled::Map& map, PictureCache& pictures, std::optional<tiled::Map>& copy) {
    for (size_t i = 0; i < map.tilesets.size(); ++i) {
        if (!tiled::TileCountUnknown(map.tilesets[i])) continue;
        if (!copy) copy = map;
        const Picture& picture = pictures.Pixels(i);
        tiled::CountTilesFromPicture(copy->tilesets[i], picture.width, picture.height);
    }
    return copy ? *copy : map;
}

}  // namespace

MapLevel LevelFromMap(const tiled::Map& given, const std::string& file, const tiled::FileReader& read) {
    if (given.orientation != "orthogonal")
        Refuse(file, "map", "only orthogonal maps are read, not '" + given.orientation + "'");
    MapLevel result;
    LevelDescription& level = result.level;
    level.name = file;
    // The cache reads the pictures by the tile sets' paths, which counting leaves as they are.
    PictureCache pictures(given, file, read);
    std::optional<tiled::Map> counted;
    const tiled::Map& map = WithTilesCounted(given, pictures, counted);
    const GidIndex gids(map, file);
    LayerContext context{map, file, gids, pictures};
    const Roles roles = AssignRoles(map, file);
    const tiled::Layer* foregroundLayer = nullptr;
    for (const auto& [layer, role] : roles.drawn) {
        level.layers.push_back(LayerFromMap(context, *layer, role));
        if (role == LayerRole::Foreground) foregroundLayer = layer;
    }
    LayerDescription& foreground =
        *std::find_if(level.layers.begin(), level.layers.end(), [](const LayerDescription& l) {
            return l.role == LayerRole::Foreground;
        });
    // The world's origin is the foreground's top left cell (not cell (0, 0) of an infinite map):
    // the other layers are moved to stay where they are drawn against it.
    const double originX = static_cast<double>(foregroundLayer->startX) * foreground.tileSet.tileW;
    const double originY = static_cast<double>(foregroundLayer->startY) * foreground.tileSet.tileH;
    for (size_t i = 0; i < level.layers.size(); ++i) {
        const tiled::Layer& layer = *roles.drawn[i].first;
        LayerDescription& plan = level.layers[i];
        plan.shiftX -= RoundToInt(static_cast<double>(layer.startX) * plan.tileSet.tileW - originX);
        plan.shiftY -= RoundToInt(static_cast<double>(layer.startY) * plan.tileSet.tileH - originY);
    }
    if (foregroundLayer->parallaxX != 1.0 || foregroundLayer->parallaxY != 1.0) {
        result.notes.push_back(file + ": layer '" + foregroundLayer->name +
                               "': the foreground moves with the camera; its parallax factor is not used");
    }
    if (roles.bounds) {
        foreground.bounds =
            BoundCodes(context, *roles.bounds, foreground, foregroundLayer->startX, foregroundLayer->startY);
        const auto boundSet = std::find_if(map.tilesets.begin(), map.tilesets.end(), IsBoundTileSet);
        if (boundSet != map.tilesets.end()) level.boundFiles = {boundSet->source, boundSet->image};
    }
    ObjectReading objects = LevelObjectsFromMap(map,
                                                file,
                                                DrawnBefore(map, roles),
                                                Vec2(static_cast<float>(originX), static_cast<float>(originY)),
                                                CutTileObject,
                                                &context);
    const size_t shapeSegments = RequireFewSegments(foreground, objects.objects, file);
    if (!roles.bounds && shapeSegments == 0) {
        result.notes.push_back(file + ": no bounds layer and no tile collision shapes: the level has its border only");
    }
    level.gravity = Vec2(static_cast<float>(GravityProperty(map.properties, kGravityX, 0.0, file)),
                         static_cast<float>(GravityProperty(map.properties, kGravityY, 600.0, file)));
    if (const auto start = PlayerStart(map)) {
        result.playerPointGiven = true;
        level.playerStart = Vec2(static_cast<float>(start->x - originX), static_cast<float>(start->y - originY));
    }
    level.properties = Unread(map.properties, {kGravityX, kGravityY});
    level.mapTilesets = map.tilesets;
    level.objects = std::move(objects.objects);
    KeepTileObjectSets(map, gids, pictures, level.objects);
    result.notes.insert(result.notes.end(), objects.notes.begin(), objects.notes.end());
    const std::string problem = DescriptionProblem(level);
    if (!problem.empty()) Refuse(file, "map", problem);
    return result;
}

// --- Writing ---------------------------------------------------------------------------------

namespace {

// The bound-code tile set's picture: each tile drawn as the sides it makes solid.
std::vector<std::uint8_t> PaintBoundTiles(int32_t tileW, int32_t tileH, int32_t columns) {
    const std::vector<int32_t>& codes = BoundTileSetCodes();
    const int32_t count = static_cast<int32_t>(codes.size());
    const int32_t rows = (count + columns - 1) / columns;
    Picture picture;
    picture.width = columns * tileW;
    picture.height = rows * tileH;
    // Transparent apart from the painted sides, so that the art shows through when the layer is
    // switched on over it.
    picture.rgba.assign(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4, 0);
    auto plot = [&](int32_t x, int32_t y, bool edge) {
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
        std::uint8_t* p =
            &picture.rgba[(static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 4];
        const std::uint8_t colour[4] = {255, static_cast<std::uint8_t>(edge ? 64 : 200), 32, 255};
        std::copy_n(colour, 4, p);
    };
    // An eighth of the shorter side but never below 2 pixels: 4 for 32-pixel tiles, 2 for 8-pixel
    // ones.
    const int32_t thick = std::max(2, std::min(tileW, tileH) / 8);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t ox = (k % columns) * tileW, oy = (k / columns) * tileH;
        const CellSides sides = SidesOfBoundCode(codes[static_cast<size_t>(k)]);
        // Sides are painted one over another, so a code that makes several shows them all in one
        // tile.
        for (int32_t i = 0; i < sides.count; ++i) {
            for (int32_t y = 0; y < tileH; ++y) {
                for (int32_t x = 0; x < tileW; ++x) {
                    bool on = false;
                    switch (sides.side[static_cast<size_t>(i)]) {
                        case CellSide::Top: on = y < thick; break;
                        case CellSide::Left: on = x < thick; break;
                        case CellSide::Bottom: on = y >= tileH - thick; break;
                        case CellSide::Right: on = x >= tileW - thick; break;
                        case CellSide::FallingDiagonal:
                            // On the line from the top left to the bottom right x * tileH equals y
                            // * tileW. The difference grows with the tile size, so the threshold
                            // is scaled too: for 32 x 32 and thickness 4, |32(x - y)| < 128 means
                            // within 4 pixels.
                            on = std::abs(x * tileH - y * tileW) < thick * std::max(tileW, tileH);
                            break;
                        case CellSide::RisingDiagonal:
                            // The same test with y counted from the bottom, for the line from the
                            // bottom left to the top right.
                            on = std::abs(x * tileH - (tileH - 1 - y) * tileW) < thick * std::max(tileW, tileH);
                            break;
                    }
                    if (on) plot(ox + x, oy + y, true);
                }
            }
        }
    }
    return EncodePng(picture);
}

// The value is text whatever the type says; numbers and booleans are passed already formatted.
tiled::Property StringProperty(const std::string& name, const std::string& value, const std::string& type = "string") {
    tiled::Property p;
    p.name = name;
    p.type = type;
    p.value = value;
    return p;
}

// Where a tile set and its picture go, as the map names them: under the names the map it was read
// from gave them (a picture's path relative to its tile set's file), or, for a tile set no map
// gave as it is, under names of the export's own: `prefix` and its name. A .tsx the map named is
// written anew as a .tsj of the export's own (a JSON map names JSON tile sets; the .tsx stays as
// it was) that shows the same picture.
struct TileSetNames {
    std::string source;       // empty: written inside the map
    std::string image;        // as the tile set's file names it
    std::string picturePath;  // relative to the map's folder
};

bool IsJsonTileSet(const std::string& source) { return source.ends_with(".tsj") || source.ends_with(".json"); }

// The same path serves as image and picturePath wherever the tile set is inside the map or its new
// file stands in the map's folder. A JSON tile set keeps its own relative image name, and only the
// path for writing is worked out from it. For a replaced .tsx the image is named from the map's
// folder instead, because the new file no longer stands beside the old one.
TileSetNames NamesOf(const TileSetFiles& files, const std::string& name, const std::string& pictureName,
                     const std::string& prefix) {
    if (files.image.empty()) return {prefix + name + ".tsj", prefix + pictureName, prefix + pictureName};
    if (files.source.empty()) return {"", files.image, files.image};
    if (IsJsonTileSet(files.source)) return {files.source, files.image, FileBeside(files.source, files.image)};
    const std::string picture = FileBeside(files.source, files.image);
    return {prefix + name + ".tsj", picture, picture};
}

struct WrittenTileSet {
    // Points into the level being exported, at the first layer that uses this tile set.
    const TileSetDescription* description = nullptr;
    // An index and not a pointer, since map.tilesets still grows while these are collected.
    size_t mapIndex = 0;
    std::map<int32_t, uint32_t> carrierOf;  // sequence number -> local id of the tile that carries it
};

}  // namespace

// Works on the text of the paths alone, without touching the disk: "sets/a.tsj" with
// "../img/a.png" gives "img/a.png". The result has forward slashes on every platform, as map files
// need.
std::string FileBeside(const std::string& namingFile, const std::string& relative) {
    return (std::filesystem::path(namingFile).parent_path() / relative).lexically_normal().generic_string();
}

namespace {

// The tile set of the level's `kept` in the written map, found there by file or by name, else
// added after its last tile set with its picture.
size_t WrittenTileSetOf(const KeptTileSet& kept, ExportedLevel& out) {
    const tiled::Tileset& set = kept.set;
    auto same = [&](const tiled::Tileset& t) {
        return t.source.empty() || set.source.empty() ? t.name == set.name && t.image == set.image
                                                      : t.source == set.source;
    };
    std::vector<tiled::Tileset>& sets = out.map.tilesets;
    const auto found = std::find_if(sets.begin(), sets.end(), same);
    if (found != sets.end()) return static_cast<size_t>(found - sets.begin());
    tiled::Tileset added = set;
    added.firstGid = static_cast<uint32_t>(tiled::GidMapper(sets).EndGid());
    sets.push_back(std::move(added));
    out.pictures.emplace_back(FileBeside(set.source.empty() ? std::string("map") : set.source, set.image), kept.png);
    return sets.size() - 1;
}

// A tile object's gid in the written map: the same tile, turned the same way, of its tile set
// there (0 for a gid of none of the tile sets the level kept). The mapper carries the three
// flips; the hexagonal turn, which no orthogonal map uses, rides along as the map had it.
uint32_t WrittenGid(uint32_t gid, const LevelObjects& objects, const tiled::GidMapper& read, ExportedLevel& out) {
    const std::optional<tiled::TileCell> cell = read.CellOf(gid);
    if (!cell) return 0;
    const size_t written = WrittenTileSetOf(objects.tileSets[cell->tileset], out);
    return tiled::GidMapper(out.map.tilesets).GidOf({written, cell->local, cell->flips}) |
           (gid & tiled::kRotatedHexagonal120);
}

// The level's object layers as the map had them (moved to the written map's origin, tile objects
// renumbered to its tile sets), each where it was drawn among the tile layers; the player's start
// goes to its `player` point, or to a layer of its own when none has one (as for level 0).
int32_t PutObjectLayers(const LevelDescription& level, ExportedLevel& out, int32_t nextLayerId) {
    tiled::Map& map = out.map;
    const LevelObjects& objects = level.objects;
    std::vector<tiled::Tileset> readSets;
    for (const KeptTileSet& kept : objects.tileSets) readSets.push_back(kept.set);
    const tiled::GidMapper read(readSets);
    int32_t nextObjectId = 1;
    bool placedPlayer = false;
    std::vector<tiled::Layer> kept;
    for (const ObjectLayerPlan& plan : objects.layers) {
        tiled::Layer layer = plan.source;
        layer.id = nextLayerId++;
        for (tiled::MapObject& o : layer.objects) {
            o.x -= objects.origin.x;
            o.y -= objects.origin.y;
            if (o.gid != 0) o.gid = WrittenGid(o.gid, objects, read, out);
            if (o.name == kPlayerObject && o.shape == tiled::MapObject::Shape::Point && !placedPlayer) {
                o.x = level.playerStart.x - layer.offsetX;
                o.y = level.playerStart.y - layer.offsetY;
                placedPlayer = true;
            }
            nextObjectId = std::max(nextObjectId, o.id + 1);
        }
        kept.push_back(std::move(layer));
    }
    // Where each goes: after that many of the written tile layers (the hidden bounds layer is
    // not one of the level's).
    for (size_t i = kept.size(); i-- > 0;) {
        size_t at = 0, tileLayers = 0;
        while (at < map.layers.size() && tileLayers < objects.layers[i].drawnAfter) {
            if (map.layers[at].kind == tiled::Layer::Kind::Tiles && map.layers[at].name != kBoundTileSetName)
                ++tileLayers;
            ++at;
        }
        map.layers.insert(map.layers.begin() + static_cast<std::ptrdiff_t>(at), std::move(kept[i]));
    }
    if (!placedPlayer) {
        tiled::Layer layer;
        layer.kind = tiled::Layer::Kind::Objects;
        layer.id = nextLayerId++;
        layer.name = "objects";
        tiled::MapObject player;
        player.id = nextObjectId++;
        player.name = kPlayerObject;
        player.shape = tiled::MapObject::Shape::Point;
        player.x = level.playerStart.x;
        player.y = level.playerStart.y;
        layer.objects.push_back(std::move(player));
        map.layers.push_back(std::move(layer));
    }
    map.nextObjectId = nextObjectId;
    return nextLayerId;
}

bool HasBounds(const LayerDescription& foreground) {
    return std::any_of(foreground.bounds.begin(), foreground.bounds.end(), [](const IntRow& row) {
        return std::any_of(row.begin(), row.end(), [](int32_t code) { return SidesOfBoundCode(code).count > 0; });
    });
}

// The bound-code tile set from `firstGid` on, at the foreground's cell size, and its picture.
void AddBoundTileset(const LayerDescription& foreground, uint32_t firstGid, const TileSetNames& names,
                     ExportedLevel& out) {
    constexpr int32_t kBoundColumns = 6;
    tiled::Tileset set;
    set.firstGid = firstGid;
    set.name = kBoundTileSetName;
    set.source = names.source;
    set.tileWidth = foreground.tileSet.tileW;
    set.tileHeight = foreground.tileSet.tileH;
    set.tileCount = static_cast<int32_t>(BoundTileSetCodes().size());
    set.columns = kBoundColumns;
    set.image = names.image;
    set.imageWidth = kBoundColumns * set.tileWidth;
    set.imageHeight = ((set.tileCount + kBoundColumns - 1) / kBoundColumns) * set.tileHeight;
    set.properties.push_back(StringProperty(kBoundTileSetProperty, "true", "bool"));
    // Each tile names its code, for the level maker in Tiled; the game reads the tile's place.
    for (size_t k = 0; k < BoundTileSetCodes().size(); ++k) {
        tiled::TileInfo info;
        info.id = static_cast<uint32_t>(k);
        info.properties.push_back(StringProperty("code", std::to_string(BoundTileSetCodes()[k]), "int"));
        set.tiles.push_back(std::move(info));
    }
    out.pictures.emplace_back(names.picturePath, PaintBoundTiles(set.tileWidth, set.tileHeight, kBoundColumns));
    out.map.tilesets.push_back(std::move(set));
}

// Where the foreground's bound codes go, when it has any: the bound-code tile set among the map's
// own (kept) tile sets when it holds every code, else one added after the last tile set. The
// added one is named as the level read it (boundFiles), except beside kept tile sets, whose map
// names its own bound-code file, which stays as it was: there it takes names of the export's own.
std::optional<size_t> PlaceBoundTileSet(const LevelDescription& level, const std::string& prefix, ExportedLevel& out) {
    const LayerDescription& foreground = *level.Foreground();
    if (!HasBounds(foreground)) return std::nullopt;
    std::vector<tiled::Tileset>& sets = out.map.tilesets;
    const auto kept = sets.begin() + static_cast<std::ptrdiff_t>(out.keptTilesets);
    const auto own = std::find_if(sets.begin(), kept, IsBoundTileSet);
    if (own != kept && own->tileCount >= static_cast<int32_t>(BoundTileSetCodes().size())) {
        return static_cast<size_t>(own - sets.begin());
    }
    const uint64_t firstGid = tiled::GidMapper(sets).EndGid();
    if (firstGid + BoundTileSetCodes().size() > tiled::kMaxGid) {
        Refuse(level.name, "bounds", "the map's tile sets leave no gids for the bound-code tile set");
    }
    const TileSetFiles files = out.keptTilesets == 0 ? level.boundFiles : TileSetFiles{};
    AddBoundTileset(foreground,
                    static_cast<uint32_t>(firstGid),
                    NamesOf(files, kBoundTileSetName, kBoundTileSetName + ".png", prefix),
                    out);
    return sets.size() - 1;
}

// The tile of the written map that a layer's non-zero tile value shows (none: no tile there).
using CellOfValue = std::function<std::optional<tiled::TileCell>(size_t layer, int32_t value)>;

// A tile layer of the level with its cells as gids.
tiled::Layer TileLayer(const LevelDescription& level, size_t index, const CellOfValue& cellOf,
                       const tiled::GidMapper& gids) {
    const LayerDescription& plan = level.layers[index];
    tiled::Layer layer;
    layer.name = plan.name;
    layer.visible = plan.visible;
    layer.opacity = plan.opacity;
    layer.offsetX = -plan.shiftX;
    layer.offsetY = -plan.shiftY;
    layer.parallaxX = plan.parallaxX.Value();
    layer.parallaxY = plan.parallaxY.Value();
    const char* role = plan.role == LayerRole::Foreground   ? "foreground"
                       : plan.role == LayerRole::Background ? "background"
                                                            : "decoration";
    layer.properties.push_back(StringProperty(kRole, role));
    if (plan.repeatX != kRepeatNone) layer.properties.push_back(StringProperty(kRepeatX, RepeatText(plan.repeatX)));
    if (plan.repeatY != kRepeatNone) layer.properties.push_back(StringProperty(kRepeatY, RepeatText(plan.repeatY)));
    layer.properties.insert(layer.properties.end(), plan.properties.begin(), plan.properties.end());
    layer.width = plan.mapW;
    layer.height = plan.mapH;
    layer.gids.reserve(static_cast<size_t>(plan.mapW) * static_cast<size_t>(plan.mapH));
    for (const IntRow& row : plan.tiles) {
        for (int32_t v : row) {
            if (v == 0) {
                layer.gids.push_back(0);
                continue;
            }
            const std::optional<tiled::TileCell> cell = cellOf(index, v);
            const uint32_t gid = cell ? gids.GidOf(*cell) : 0;
            if (gid == 0) {
                Refuse(level.name,
                       "layer '" + plan.name + "'",
                       "tile value " + std::to_string(v) + " is no tile of the map's tile sets");
            }
            layer.gids.push_back(gid);
        }
    }
    return layer;
}

// The foreground's bound codes as a hidden layer, each code the tile of the sides it makes (its
// selector) in the bound-code tile set `boundSet`.
tiled::Layer BoundsLayer(const LayerDescription& foreground, size_t boundSet, const tiled::GidMapper& gids) {
    tiled::Layer bounds;
    bounds.name = kBoundTileSetName;
    bounds.visible = false;  // shown in Tiled on demand, over the art
    bounds.properties.push_back(StringProperty(kRole, "bounds"));
    bounds.width = foreground.mapW;
    bounds.height = foreground.mapH;
    const std::vector<int32_t>& codes = BoundTileSetCodes();
    for (const IntRow& row : foreground.bounds) {
        for (int32_t code : row) {
            const auto it = std::find(codes.begin(), codes.end(), code % 256);
            bounds.gids.push_back(
                it == codes.end() ? 0 : gids.GidOf({boundSet, static_cast<uint32_t>(it - codes.begin()), 0}));
        }
    }
    return bounds;
}

// The layers in the level's order (the bounds, hidden, after the foreground), the object layers
// the level keeps (with the player's start) and the map's properties.
void PutLayers(const LevelDescription& level, std::optional<size_t> boundSet, const CellOfValue& cellOf,
               ExportedLevel& out) {
    tiled::Map& map = out.map;
    const tiled::GidMapper gids(map.tilesets);
    int32_t nextLayerId = 1;
    for (size_t i = 0; i < level.layers.size(); ++i) {
        map.layers.push_back(TileLayer(level, i, cellOf, gids));
        map.layers.back().id = nextLayerId++;
        if (level.layers[i].role == LayerRole::Foreground && boundSet) {
            map.layers.push_back(BoundsLayer(level.layers[i], *boundSet, gids));
            map.layers.back().id = nextLayerId++;
        }
    }

    map.nextLayerId = PutObjectLayers(level, out, nextLayerId);

    map.properties.push_back(StringProperty(kGravityX, tiled::FormatNumber(level.gravity.x), "float"));
    map.properties.push_back(StringProperty(kGravityY, tiled::FormatNumber(level.gravity.y), "float"));
    map.properties.insert(map.properties.end(), level.properties.begin(), level.properties.end());
}

// --- The tile sets of a level of its own ---

// The tile sets written for a level that keeps no map's: one per different description, in the
// layers' order.
struct OwnTileSets {
    std::vector<WrittenTileSet> written;
    std::vector<size_t> setOfLayer;  // layer -> index into `written`
};

// `name`, or name-2, name-3... where the map already has a tile set of that name.
std::string FreeTileSetName(const tiled::Map& map, const std::string& name) {
    std::string free = name;
    for (int32_t n = 2;
         std::any_of(
             map.tilesets.begin(), map.tilesets.end(), [&](const tiled::Tileset& s) { return s.name == free; }) ||
         free == kBoundTileSetName;
         ++n) {
        free = name + "-" + std::to_string(n);
    }
    return free;
}

// The tile set of `ts` after the map's last, with its picture.
void AddOwnTileSet(const LevelDescription& level, const TileSetDescription& ts, const std::string& prefix,
                   ExportedLevel& out) {
    tiled::Map& map = out.map;
    const std::string name = FreeTileSetName(map, ts.name);
    const std::vector<std::uint8_t> bytes = TilePictureBytes(ts.picture);
    const Picture picture = DecodeBytes(bytes);
    if (picture.empty()) Refuse(level.name, "tile set '" + ts.name + "'", "its picture cannot be read");
    // Two tile sets read from one file (which the level has since told apart) cannot both go
    // back to it: the second takes names of the export's own.
    const bool fileTaken =
        !ts.files.source.empty() && std::any_of(map.tilesets.begin(), map.tilesets.end(), [&](const tiled::Tileset& s) {
            return s.source == ts.files.source;
        });
    const TileSetNames names = NamesOf(fileTaken ? TileSetFiles{} : ts.files,
                                       name,
                                       ts.picture.builtIn.empty() ? name + ".png" : ts.picture.builtIn,
                                       prefix);
    tiled::Tileset set;
    set.firstGid = static_cast<uint32_t>(tiled::GidMapper(map.tilesets).EndGid());
    set.name = name;
    set.source = names.source;
    set.tileWidth = ts.tileW;
    set.tileHeight = ts.tileH;
    set.tileCount = ts.tileCount;
    set.columns = std::max(1, picture.width / ts.tileW);
    set.image = names.image;
    set.imageWidth = picture.width;
    set.imageHeight = picture.height;
    if (ts.overlap != 0) set.properties.push_back(StringProperty(kOverlap, std::to_string(ts.overlap), "int"));
    set.properties.insert(set.properties.end(), ts.properties.begin(), ts.properties.end());
    out.pictures.emplace_back(names.picturePath, bytes);
    map.tilesets.push_back(std::move(set));
}

// Each sequence the layers of written tile set `w` show is carried by the tile of its first step,
// which no cell may show plainly.
void CarrySequences(const LevelDescription& level, const OwnTileSets& own, size_t w, WrittenTileSet& written,
                    tiled::Tileset& set) {
    const TileSetDescription& ts = *written.description;
    std::set<int32_t> plain, sequences;
    for (size_t i = 0; i < level.layers.size(); ++i) {
        if (own.setOfLayer[i] != w) continue;
        for (const IntRow& row : level.layers[i].tiles) {
            for (int32_t v : row) {
                if (v > 0) plain.insert(v);
                if (v < 0) sequences.insert(-v);
            }
        }
    }
    const std::string where = "tile set '" + ts.name + "'";
    for (int32_t s : sequences) {
        if (static_cast<size_t>(s) > ts.sequences.size())
            Refuse(level.name, where, "a cell shows sequence " + std::to_string(s) + ", which it lacks");
        const IntRow& steps = ts.sequences[static_cast<size_t>(s - 1)];
        tiled::TileInfo info;
        for (size_t k = 0; k + 2 < steps.size(); k += 3) {
            if (steps[k] < 1 || steps[k] > ts.tileCount || steps[k + 1] <= 0) {
                Refuse(level.name, where, "sequence " + std::to_string(s) + " has a step no tile animation can say");
            }
            info.animation.push_back({static_cast<uint32_t>(steps[k] - 1), MillisecondsFromDraws(steps[k + 1])});
        }
        if (info.animation.empty() || plain.count(steps[0]) ||
            std::any_of(set.tiles.begin(), set.tiles.end(), [&](const tiled::TileInfo& t) {
                return t.id == static_cast<uint32_t>(steps[0] - 1);
            })) {
            Refuse(level.name, where, "sequence " + std::to_string(s) + " has no tile of its own to carry it");
        }
        info.id = static_cast<uint32_t>(steps[0] - 1);
        written.carrierOf[s] = info.id;
        set.tiles.push_back(std::move(info));
    }
}

// Collision shapes ride on the tile of their value, or on the tile that carries their sequence.
void PutShapes(const WrittenTileSet& written, tiled::Tileset& set) {
    const TileSetDescription& ts = *written.description;
    for (const auto& [value, shapes] : ts.shapes) {
        uint32_t local = 0;
        if (value > 0 && value <= ts.tileCount) {
            local = static_cast<uint32_t>(value - 1);
        } else if (value < 0 && written.carrierOf.count(-value)) {
            local = written.carrierOf.at(-value);
        } else {
            continue;  // shown by no cell
        }
        auto it =
            std::find_if(set.tiles.begin(), set.tiles.end(), [&](const tiled::TileInfo& t) { return t.id == local; });
        if (it == set.tiles.end()) {
            set.tiles.push_back({});
            it = set.tiles.end() - 1;
            it->id = local;
        }
        it->collision = shapes;
    }
    std::sort(set.tiles.begin(), set.tiles.end(), [](const tiled::TileInfo& a, const tiled::TileInfo& b) {
        return a.id < b.id;
    });
}

OwnTileSets AddOwnTileSets(const LevelDescription& level, const std::string& prefix, ExportedLevel& out) {
    OwnTileSets own;
    for (const LayerDescription& layer : level.layers) {
        const auto same = std::find_if(own.written.begin(), own.written.end(), [&](const WrittenTileSet& w) {
            return *w.description == layer.tileSet;
        });
        own.setOfLayer.push_back(static_cast<size_t>(same - own.written.begin()));
        if (same != own.written.end()) continue;
        AddOwnTileSet(level, layer.tileSet, prefix, out);
        own.written.push_back({&layer.tileSet, out.map.tilesets.size() - 1, {}});
    }
    for (size_t w = 0; w < own.written.size(); ++w) {
        tiled::Tileset& set = out.map.tilesets[own.written[w].mapIndex];
        CarrySequences(level, own, w, own.written[w], set);
        PutShapes(own.written[w], set);
    }
    return own;
}

// The tile a value shows in the tile sets written for its layer: value v is tile v - 1, a
// sequence the tile that carries it.
CellOfValue OwnCellOf(const LevelDescription& level, const OwnTileSets& own) {
    return [&level, &own](size_t i, int32_t v) -> std::optional<tiled::TileCell> {
        const LayerDescription& plan = level.layers[i];
        if (v > plan.tileSet.tileCount) {
            Refuse(
                level.name, "layer '" + plan.name + "'", "tile value " + std::to_string(v) + " is beyond its tile set");
        }
        const WrittenTileSet& written = own.written[own.setOfLayer[i]];
        if (v > 0) return tiled::TileCell{written.mapIndex, static_cast<uint32_t>(v - 1), 0};
        const auto carrier = written.carrierOf.find(-v);
        if (carrier == written.carrierOf.end()) return std::nullopt;
        return tiled::TileCell{written.mapIndex, carrier->second, 0};
    };
}

// The tile a value shows in the map's own tile sets, for a level read from a map.
CellOfValue KeptCellOf(const LevelDescription& level) {
    return [&level](size_t i, int32_t v) { return level.layers[i].tileSet.mapTiles.CellOf(v); };
}

}  // namespace

// A level read from a map file keeps that map's tile sets as they were read (none of them written
// again), each cell the gid it was read as or the gid of the map's tile it was painted with.
// Any other level gets tile sets of its own.
ExportedLevel MapFromLevel(const LevelDescription& level, const std::string& prefix) {
    const std::string problem = DescriptionProblem(level);
    if (!problem.empty()) Refuse(level.name, "level", problem);
    const LayerDescription& foreground = *level.Foreground();
    ExportedLevel out;
    out.map.width = foreground.mapW;
    out.map.height = foreground.mapH;
    out.map.tileWidth = foreground.tileSet.tileW;
    out.map.tileHeight = foreground.tileSet.tileH;

    OwnTileSets own;
    CellOfValue cellOf;
    if (!level.mapTilesets.empty()) {
        out.map.tilesets = level.mapTilesets;
        out.keptTilesets = out.map.tilesets.size();
        cellOf = KeptCellOf(level);
    } else {
        own = AddOwnTileSets(level, prefix, out);
        cellOf = OwnCellOf(level, own);
    }
    const std::optional<size_t> boundSet = PlaceBoundTileSet(level, prefix, out);
    PutLayers(level, boundSet, cellOf, out);
    return out;
}

}  // namespace quorvale
