// A level as data: its tile sets, its layers in drawing order, the world's gravity and the player's
// start. TLevel::Load builds any description the same way; level 0's built-in tables are one
// (Level0Description), a Tiled map read from a file is another (level/tiled_level.hpp).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "level/level_objects.hpp"
#include "maps/gid_mapper.hpp"
#include "maps/tiled_map.hpp"
#include "physics/vect.hpp"
#include "tiles/int_table.hpp"
#include "tiles/layer.hpp"

namespace quorvale {

// A tile set's picture: a built-in picture by its registered name, or the bytes of a PNG file.
struct TilePicture {
    std::string builtIn;            // "L1TileSet.png"; empty for a picture given as bytes
    std::vector<std::uint8_t> png;  // the PNG file's bytes when builtIn is empty

    bool operator==(const TilePicture&) const = default;
};

// The files a tile set was read from, as the map named them, so that a save writes it back under
// the same names. Both empty for a tile set no map gave as it is (built in, or composed from
// several of a map's tile sets).
struct TileSetFiles {
    std::string source;  // the external tile set's path as the map wrote it; empty inside the map
    std::string image;   // its picture's path as written, relative to the file that names it

    bool operator==(const TileSetFiles&) const = default;
};

// Where a tile set's values came from in the map it was read from, so that a save writes the
// cells back as the gids they were. A tile set drawn as the map's own has value v as tile v - 1
// of the map's tile set `tileset`; a composed one (several tile sets, flips, margins) has value v
// as cells[v - 1]. Sequence s is shown by the animated tile sequences[s - 1].
struct MapTiles {
    bool fromMap = false;
    std::size_t tileset = 0;
    std::vector<tiled::TileCell> cells;
    std::vector<tiled::TileCell> sequences;

    // The tile a value shows in the map, or none (0, or a value the map had no tile for).
    std::optional<tiled::TileCell> CellOf(int32_t value) const;
    bool operator==(const MapTiles&) const = default;
};

struct TileSetDescription {
    std::string name;  // "L1"; also names its files when no map gave them (TileSetFiles)
    TilePicture picture;
    int32_t tileW = 0, tileH = 0;
    int32_t overlap = 0;    // rows are drawn tileH - overlap apart
    int32_t tileCount = 0;  // cells cut from the picture, left to right then down
    // Animated sequences, steps of (tile value, duration in draws, a number not read); tile value
    // -s shows sequence s.
    IntTable sequences;
    // Collision drawn on tiles, by tile value (an animated tile by its sequence's negative
    // number): Tiled's collision shapes in the tile's pixels.
    std::map<int32_t, std::vector<tiled::MapObject>> shapes;
    tiled::Properties properties;  // kept for writing back
    TileSetFiles files;            // where a map had it; a save writes it back there
    MapTiles mapTiles;             // which of the map's tiles its values are

    bool operator==(const TileSetDescription&) const = default;
};

// How a layer follows the camera: its scroll is the camera's times numerator / denominator,
// truncated toward zero (level 0's background: 1/3 across and -1/3 down).
struct ParallaxFactor {
    int32_t numerator = 1;
    int32_t denominator = 1;

    int32_t Apply(int32_t cameraScroll) const;
    double Value() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }
    bool operator==(const ParallaxFactor&) const = default;
};

// The nearest factor with a small denominator: Tiled stores 1/3 as 0.333333.
ParallaxFactor ParallaxFromDouble(double value);

// One static segment in the layer's pixels (collision drawn as shapes instead of bound codes).
struct SegmentDescription {
    float ax = 0, ay = 0, bx = 0, by = 0;
    bool operator==(const SegmentDescription&) const = default;
};

enum class LayerRole { Background, Foreground, Decoration };

struct LayerDescription {
    std::string name;
    LayerRole role = LayerRole::Decoration;
    TileSetDescription tileSet;
    int32_t mapW = 0, mapH = 0;
    IntTable tiles;   // tile values, [row][column]
    IntTable bounds;  // bound codes, [row][column]; empty for none
    int32_t shiftX = 0, shiftY = 0;
    int32_t repeatX = kRepeatNone, repeatY = kRepeatNone;
    ParallaxFactor parallaxX, parallaxY;
    float opacity = 1.0f;
    bool visible = true;
    tiled::Properties properties;  // kept for writing back

    bool operator==(const LayerDescription&) const = default;
};

struct LevelDescription {
    std::string name;                      // "level0", or the map file it was read from
    std::vector<LayerDescription> layers;  // drawing order; one foreground, at most one background
    CPVect gravity{0.0f, 600.0f};
    CPVect playerStart{450.0f, 300.0f};
    tiled::Properties properties;  // the map's own properties that the game does not read
    TileSetFiles boundFiles;       // the bound-code tile set's files, when a map had one
    // The tile sets of the map file the level was read from, as they were read: a save of that map
    // writes them back unchanged and its cells by the same gids (MapTiles). Empty for a level no
    // map file gave (level 0 and the built-in maps, whose saves name tile sets of their own).
    std::vector<tiled::Tileset> mapTilesets;
    LevelObjects objects;  // what its object layers hold (none in level 0)

    const LayerDescription* Foreground() const;
    const LayerDescription* Background() const;
};

// The static segments of the collision shapes of a layer's tiles, in its pixels, less every edge
// that two shapes share (so bodies roll across joined tiles), with horizontal and vertical edges
// that lie on one line end to end joined into one segment: the horizontal runs from the top, then
// the vertical ones from the left, then every slanted edge in cell order.
// Ellipses are polygons of kEllipseSides sides.
inline constexpr int32_t kEllipseSides = 16;
std::vector<SegmentDescription> CollisionSegments(const LayerDescription& layer);
// What those segments cost before they are made: the edges of every cell's shapes (shared ones
// and runs not yet taken out, so never fewer than CollisionSegments gives: what working them out
// costs), and the segments a layer's bound codes make, one per solid side.
int64_t CollisionEdgeCount(const LayerDescription& layer);
// The same for one cell of each tile value that has shapes.
std::map<int32_t, int64_t> CollisionEdgesByTile(const TileSetDescription& tileSet);
int64_t BoundSegmentCount(const LayerDescription& layer);

// The side of the cells of the world's spatial hashes, in pixels.
inline constexpr float kWorldHashCellSize = 30.0f;
// What the world's static hash pays to take a foreground's segments (its bound codes', its
// collision shapes' and the border's): the hash cells their boxes cover, each one visited, and
// the pairs of segments that share a cell, since each one added walks the list of those already
// there. `collision` is CollisionSegments(layer). Counting stops once either passes its limit.
struct StaticHashCost {
    int64_t cells = 0;
    int64_t pairs = 0;
};
StaticHashCost StaticHashCostOf(const LayerDescription& layer, const std::vector<SegmentDescription>& collision,
                                int64_t maxCells, int64_t maxPairs);
// The outline of one collision shape in its tile's pixels, and whether it closes on itself.
struct ShapeOutline {
    std::vector<tiled::Point> points;
    bool closed = true;
};
ShapeOutline OutlineOf(const tiled::MapObject& shape);

// The description of level 0, from its built-in tables and pictures.
LevelDescription Level0Description();

// What is wrong with a description that the level cannot be built from, or empty: no foreground,
// two of a role, a layer whose tables do not match its size, a tile set without cells.
std::string DescriptionProblem(const LevelDescription& level);

}  // namespace quorvale
