// A Tiled map as Tiled itself describes it: the model that the map readers fill and the map
// writer writes. It knows nothing of the game; level/ turns it into a level description and back.
//
// The readers hand over a model that is already plain: group layers are flattened into the layers
// they hold (their opacity, visibility, offset and parallax factors composed into each), an
// infinite map's chunks are gathered into one rectangle per layer, external tile sets are read
// and stored in `tilesets` with `source` naming the file they came from, and every tile layer's
// data is decoded into global tile ids, flip flags kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvale::tiled {

// The flag bits of a global tile id; the rest is the id (0 an empty cell).
inline constexpr uint32_t kFlippedHorizontally = 0x80000000u;
inline constexpr uint32_t kFlippedVertically = 0x40000000u;
inline constexpr uint32_t kFlippedDiagonally = 0x20000000u;
inline constexpr uint32_t kRotatedHexagonal120 = 0x10000000u;
inline constexpr uint32_t kFlagBits =
    kFlippedHorizontally | kFlippedVertically | kFlippedDiagonally | kRotatedHexagonal120;
// The greatest id a gid can hold below its flag bits.
inline constexpr uint32_t kMaxGid = ~kFlagBits;

// Limits on what a map may ask for; a map beyond them is refused, never half-read. Each bounds a
// cost before it is paid, so that a map (or a link that carries one) inside all of them loads in
// about two seconds and a gigabyte at most. The readers here check most of them; the level made
// from a map (level/tiled_level) checks those about what it builds: pictures decoded and composed,
// the world's collision segments and their grid, and gravity.
inline constexpr int32_t kMaxLayerSide = 4096;                       // cells, either side of one layer
inline constexpr int64_t kMaxCellsInAll = 4 * 1024 * 1024;           // cells summed over all tile layers
inline constexpr int32_t kMaxPictureSide = 8192;                     // pixels, either side of a tile set picture
inline constexpr int64_t kMaxPicturePixelsInAll = 16 * 1024 * 1024;  // pixels of every picture decoded or composed
inline constexpr int64_t kMaxFileBytes = 64 * 1024 * 1024;           // bytes of one file (a .tmx.gz once inflated)
inline constexpr int64_t kMaxBytesInAll = 64 * 1024 * 1024;          // bytes of the map and its tile set files together
inline constexpr int32_t kMaxGroupDepth = 64;                        // group layers inside group layers
inline constexpr int32_t kMaxNesting = 128;                          // JSON arrays and objects inside one another
inline constexpr int64_t kMaxValuesPerFile = 10000000;  // JSON values and keys, or XML elements and attributes
inline constexpr int64_t kMaxTextBytes = 65536;         // bytes of one string (layer data aside)
inline constexpr int32_t kMaxTileSets = 256;            // tile sets of one map
inline constexpr int64_t kMaxObjects = 65536;           // objects and tile collision shapes in all
// Points of one polygon or polyline, a tile's collision shape or a level object alike: what a
// polygon or polyline costs grows with its points in all (kMaxShapePointsInAll), and a concave
// polygon object's split into convex parts with the square of one polygon's.
inline constexpr int64_t kMaxShapePoints = 4096;
inline constexpr int64_t kMaxShapePointsInAll = 262144;     // points of every polygon and polyline
inline constexpr int64_t kMaxAnimationFrames = 1024;        // frames of one tile's animation
inline constexpr int64_t kMaxAnimationFramesInAll = 65536;  // frames of every animation
inline constexpr int64_t kMaxShapeEdges = 4 * 1024 * 1024;  // edges of the foreground cells' collision shapes
inline constexpr int64_t kMaxStaticSegments = 131072;       // static collision segments: the foreground's
                                                            // and the object layers' static polylines'
inline constexpr int64_t kMaxHashCells = 4 * 1024 * 1024;   // cells of the world's collision grid they cover
inline constexpr int64_t kMaxHashPairs = 50000000;          // pairs of them that share a cell of that grid
// Shapes objects make: a convex part of a box, disc or polygon each, a rope's disc each. Shapes
// that overlap at the start are each tested against all the others in the first step, so this
// bounds that step (measured: docs/benchmarks.md, "Objects in levels").
inline constexpr int64_t kMaxObjectShapes = 4096;
// Pairs of moving objects' shapes that start in one cell of the world's grid (362 boxes in one
// place; measured: 256 take 0.2 s to load and step once, 512 take 1.7 s, 1,024 take 22 s).
inline constexpr int64_t kMaxObjectOverlaps = 65536;
inline constexpr int32_t kMaxRopeDiscs = 256;  // discs of one rope
// Corners of a polygon object made a body: a concave one is split into convex parts by ear
// clipping, whose cost grows with the square of its corners (their cube at worst), where a tile's
// collision polygon or a polyline costs in its points alone (kMaxShapePoints).
inline constexpr int32_t kMaxBodyPolygonCorners = 256;
inline constexpr double kMaxCoordinate = 33554432.0;   // pixels: |x|, |y|, sizes and points of objects
                                                       // (the widest map: 4,096 cells of 8,192 pixels)
inline constexpr double kMaxObjectReach = 10000000.0;  // pixels: an object made part of the world
                                                       // (its place, size and points; a float there
                                                       // still tells pixels apart)
inline constexpr double kMaxGravity = 100000.0;        // pixels per second squared, either axis

// A custom property. `type` is Tiled's: string, int, float, bool, color, file, object (class
// properties are kept as their JSON text with type "class"). `value` is the text Tiled writes
// for it ("true"/"false" for bool, "#aarrggbb" for colour).
struct Property {
    std::string name;
    std::string type = "string";
    std::string value;
    std::string propertyType;  // a class property's class name, kept for writing back
    bool operator==(const Property&) const = default;
};
using Properties = std::vector<Property>;

// The property named `name`, or nullptr.
const Property* FindProperty(const Properties& properties, const std::string& name);
// A class property's members as properties of their own (numbers as float, booleans as bool, text
// as string, nested classes as class); none for any other property.
Properties ClassMembers(const Property& property);

struct Point {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Point&) const = default;
};

// A text object's text and how Tiled shows it; kept to be written back, never drawn.
struct ObjectText {
    std::string text;
    std::string fontFamily;  // empty: Tiled's default
    int32_t pixelSize = 16;
    bool wrap = false;
    std::string color;  // "#rrggbb" / "#aarrggbb"; empty: black
    bool bold = false, italic = false, underline = false, strikeout = false;
    bool kerning = true;
    std::string hAlign = "left", vAlign = "top";
    bool operator==(const ObjectText&) const = default;
};

struct MapObject {
    enum class Shape { Rectangle, Ellipse, Polygon, Polyline, Point };
    int32_t id = 0;
    std::string name;
    std::string type;  // Tiled 1.8 "type" (later "class")
    Shape shape = Shape::Rectangle;
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0, rotation = 0.0;  // pixels, degrees
    std::vector<Point> points;  // polygon and polyline vertices, relative to (x, y)
    bool visible = true;
    uint32_t gid = 0;  // a tile object's global tile id with flags, else 0
    Properties properties;
    // An instance of a template: the template file as written. Only what the instance itself
    // says is read and written back; the template's own fields stay in its file.
    std::string templateFile;
    std::optional<ObjectText> text;  // a text object
    bool operator==(const MapObject&) const = default;
};

struct AnimationFrame {
    uint32_t tileId = 0;  // local id in the same tile set
    uint32_t durationMs = 0;
    bool operator==(const AnimationFrame&) const = default;
};

// What a tile set says about one of its tiles.
struct TileInfo {
    uint32_t id = 0;  // local id
    std::vector<AnimationFrame> animation;
    std::vector<MapObject> collision;  // the tile collision editor's shapes, tile pixels
    Properties properties;
    std::string type;
    bool operator==(const TileInfo&) const = default;
};

struct Tileset {
    uint32_t firstGid = 1;
    std::string source;  // as written in the map for an external tile set, else empty
    std::string name;
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t spacing = 0, margin = 0;
    int32_t tileCount = 0, columns = 0;
    std::string image;                // the picture's path as written (relative to the file that names it)
    std::filesystem::path imagePath;  // the same, resolved against that file's folder
    int32_t imageWidth = 0, imageHeight = 0;
    // The picture's pixels of this colour are transparent ("#rrggbb", as Tiled's JSON writes it;
    // TMX's trans="rrggbb"); empty for none.
    std::string transparentColor;
    int32_t tileOffsetX = 0, tileOffsetY = 0;
    std::vector<TileInfo> tiles;  // only tiles that carry something, ascending local id
    Properties properties;
    bool operator==(const Tileset&) const = default;
};

struct Layer {
    enum class Kind { Tiles, Objects, Image };
    Kind kind = Kind::Tiles;
    int32_t id = 0;
    std::string name;
    std::string type;  // Tiled 1.9+ "class", kept
    bool visible = true;
    double opacity = 1.0;
    double offsetX = 0.0, offsetY = 0.0;  // pixels
    double parallaxX = 1.0, parallaxY = 1.0;
    std::string tintColor;
    Properties properties;
    // Tiles: a rectangle of width x height cells whose top left cell is (startX, startY) in the
    // map's cells (non-zero only for infinite maps), row by row, global ids with flags.
    int32_t startX = 0, startY = 0;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> gids;
    // Objects, and the colour Tiled shows them in ("#rrggbb" / "#aarrggbb", empty: its default).
    std::vector<MapObject> objects;
    std::string color;
    // Image layers: the picture as written; the game does not draw them.
    std::string image;
    bool operator==(const Layer&) const = default;
};

struct Map {
    std::string orientation = "orthogonal";
    std::string renderOrder = "right-down";
    int32_t width = 0, height = 0;  // cells (for an infinite map, the chunks' extent)
    int32_t tileWidth = 0, tileHeight = 0;
    bool infinite = false;
    std::string backgroundColor;  // "#rrggbb" / "#aarrggbb" or empty
    int32_t nextLayerId = 1, nextObjectId = 1;
    Properties properties;
    std::vector<Tileset> tilesets;  // ascending firstGid
    std::vector<Layer> layers;      // in drawing order, groups flattened
    bool operator==(const Map&) const = default;
};

// A tile set that names its picture but neither its tile count nor the picture's size (a TSX
// written by hand may leave them out): Tiled counts its tiles from the picture once it has read it,
// and so does CountTilesFromPicture, with the columns and rows that fit the picture's size, margin
// and spacing.
bool TileCountUnknown(const Tileset& tileset);
void CountTilesFromPicture(Tileset& tileset, int32_t pictureWidth, int32_t pictureHeight);

// A refusal: the one line to show, "FILE: WHERE: WHAT" (WHERE a line or JSON path where known).
class MapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number as Tiled writes it: whole numbers without a fraction, others as the shortest text that
// reads back to the same double. And the strict reading of such text (decimal only, the whole
// text, finite). Written by hand because the browser build's library has no floating-point
// to_chars or from_chars.
std::string FormatNumber(double value);
bool ParseDouble(std::string_view text, double& out);

// Reads the bytes of a file named by a map (the map itself, external tile sets, pictures), or
// nullopt when there is none. On the desktop it reads the file system; in the page, the files
// dropped on it.
using FileReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;
FileReader DiskReader();

// Reads a map by its name's ending: .tmj or .json (Tiled JSON), .tmx, .tmx.gz (TMX, gzip
// compressed). Throws MapError for anything malformed, unsupported or beyond the limits;
// isometric, staggered and hexagonal maps are refused.
Map ReadMap(const std::filesystem::path& file, const FileReader& read);

// Tiled JSON: the map, with every tile set written as an external .tsj named by its `source`
// (embedded where `source` is empty). Layer data as CSV-style arrays.
std::string WriteMapJson(const Map& map);
std::string WriteTilesetJson(const Tileset& tileset);

}  // namespace quorvale::tiled
