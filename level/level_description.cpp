/*
 * Works out what a level description implies before the level is built: the static segments its
 * tiles' collision shapes make, what those and the bound codes will cost the physics, and whether
 * the tables are usable. Collision passes through a chain of steps: shapes become outlines once
 * per tile value, outlines become edges cell by cell, edges that coincide drop out, and straight
 * runs are joined. Edges are compared by coordinates rounded to a thousandth of a pixel, while the
 * segments themselves keep their floats. The counting functions repeat the chain's rule for how
 * many edges an outline has, so the two must change together. No state is kept between calls.
 */
#include "level/level_description.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdlib>
#include <map>
#include <numbers>
#include <tuple>
#include <unordered_map>

#include "level/level0_tables.hpp"
#include "maths/exact_maths.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {

// A camera at 100 with the factor -1/3 gives -100 / 3 = -33, and one at -100 gives 33, so both
// directions round alike. A zero denominator holds the layer at 0 instead of dividing by it.
int32_t ParallaxFactor::Apply(int32_t cameraScroll) const {
    if (denominator == 0) return 0;
    // Formed wide: a factor above 1 must not overflow at the far end of a big level.
    const int64_t scaled = static_cast<int64_t>(cameraScroll) * numerator / denominator;
    // A quotient past the 32-bit range stays at its end; narrowing it as it is would not keep its
    // value.
    if (scaled > INT32_MAX) return INT32_MAX;
    if (scaled < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

// Tries denominators from 1 upwards and takes the first that fits, so the fraction comes out in
// its lowest terms. For 0.333333, 1 and 2 miss by about a third, while 3 gives 0.999999, near
// enough to 1, hence 1/3. Infinity and NaN give the default factor 1/1.
ParallaxFactor ParallaxFromDouble(double value) {
    if (!std::isfinite(value)) return {};
    // The limit keeps the numerators below within 32 bits: at most 1000 * 64 in the loop and 1000
    // * 10000 after it.
    constexpr double kLimit = 1000.0;
    if (value > kLimit) value = kLimit;
    if (value < -kLimit) value = -kLimit;
    // The smallest denominator that gives the value to within what a written decimal keeps.
    for (int32_t denominator = 1; denominator <= 64; ++denominator) {
        const double scaled = value * denominator;
        const double nearest = std::round(scaled);
        // The tolerance grows with the denominator because the error was multiplied by it too; the
        // factor itself is thus always within 0.0001 of the value.
        if (std::fabs(scaled - nearest) < 1e-4 * denominator) {
            return {static_cast<int32_t>(nearest), denominator};
        }
    }
    // No small denominator fits, so four decimals are kept: 0.0123 becomes 123/10000.
    return {static_cast<int32_t>(std::lround(value * 10000.0)), 10000};
}

// Gives the first layer of that role as a pointer into `layers`, good only until that vector
// changes or the description goes. Null means there is none, which DescriptionProblem reports.
const LayerDescription* LevelDescription::Foreground() const {
    for (const LayerDescription& layer : layers) {
        if (layer.role == LayerRole::Foreground) return &layer;
    }
    return nullptr;
}

// Null is an ordinary answer here, since DescriptionProblem accepts a level without a background.
const LayerDescription* LevelDescription::Background() const {
    for (const LayerDescription& layer : layers) {
        if (layer.role == LayerRole::Background) return &layer;
    }
    return nullptr;
}

// Lays the points out from the shape's own position first, then turns and moves them together. A
// 10 by 4 rectangle at (100, 50) turned 90 degrees takes its corner (10, 0) to (100, 60). A point
// shape gives no points, and callers must expect that.
ShapeOutline OutlineOf(const tiled::MapObject& shape) {
    ShapeOutline outline;
    std::vector<tiled::Point>& points = outline.points;
    switch (shape.shape) {
        case tiled::MapObject::Shape::Rectangle:
            points = {{0, 0}, {shape.width, 0}, {shape.width, shape.height}, {0, shape.height}};
            break;
        case tiled::MapObject::Shape::Ellipse:
            // The first corner is the middle of the right side, and with y downwards the corners
            // run clockwise on screen.
            for (int32_t k = 0; k < kEllipseSides; ++k) {
                const double a = 2.0 * std::numbers::pi * k / kEllipseSides;
                points.push_back({shape.width / 2 * (1 + maths::Cos(a)), shape.height / 2 * (1 + maths::Sin(a))});
            }
            break;
        case tiled::MapObject::Shape::Polygon:
        case tiled::MapObject::Shape::Polyline:
            points = shape.points;
            // `closed` starts out true, so of the shapes only a polyline ends up open.
            outline.closed = shape.shape == tiled::MapObject::Shape::Polygon;
            break;
        case tiled::MapObject::Shape::Point: break;
    }
    // Tiled turns a shape about its own position, clockwise in degrees.
    const double turn = shape.rotation * std::numbers::pi / 180.0;
    const double cs = maths::Cos(turn), sn = maths::Sin(turn);
    // The new point is complete before it is assigned, so y is still worked out from the old x.
    for (tiled::Point& p : points) p = {shape.x + p.x * cs - p.y * sn, shape.y + p.x * sn + p.y * cs};
    return outline;
}

namespace {

// A coordinate to a thousandth of a pixel: edges that meet or coincide are found by these.
int64_t Quantized(float v) { return static_cast<int64_t>(std::llround(static_cast<double>(v) * 1000.0)); }

// An edge by its ends, the same whichever way round it runs.
struct EdgeKey {
    int64_t ax, ay, bx, by;
    auto operator<=>(const EdgeKey&) const = default;
};

// Puts the smaller end first. Two neighbouring squares may run their common side in opposite
// directions, yet (0, 0) to (24, 0) and (24, 0) to (0, 0) both get the key 0, 0, 24000, 0.
EdgeKey KeyOf(const SegmentDescription& s) {
    std::pair<int64_t, int64_t> a{Quantized(s.ax), Quantized(s.ay)}, b{Quantized(s.bx), Quantized(s.by)};
    if (b < a) std::swap(a, b);
    return {a.first, a.second, b.first, b.second};
}

// Every tile's shapes as outlines, worked out once per tile rather than once per cell.
std::map<int32_t, std::vector<ShapeOutline>> OutlinesByTile(
    const std::map<int32_t, std::vector<tiled::MapObject>>& shapes) {
    std::map<int32_t, std::vector<ShapeOutline>> outlines;
    for (const auto& [tile, objects] : shapes) {
        std::vector<ShapeOutline>& list = outlines[tile];
        for (const tiled::MapObject& shape : objects) list.push_back(OutlineOf(shape));
    }
    return outlines;
}

// Every edge of every cell's shapes, in the layer's pixels, in cell order.
std::vector<SegmentDescription> CellEdges(const LayerDescription& layer) {
    const std::map<int32_t, std::vector<ShapeOutline>> outlines = OutlinesByTile(layer.tileSet.shapes);
    std::vector<SegmentDescription> all;
    const double tw = layer.tileSet.tileW, th = layer.tileSet.tileH;
    for (size_t r = 0; r < layer.tiles.size(); ++r) {
        for (size_t c = 0; c < layer.tiles[r].size(); ++c) {
            // Value 0 is an empty cell whatever the shapes hold; a negative value goes on to find
            // the shapes of its animated sequence.
            if (layer.tiles[r][c] == 0) continue;
            const auto found = outlines.find(layer.tiles[r][c]);
            if (found == outlines.end()) continue;
            const double ox = static_cast<double>(c) * tw, oy = static_cast<double>(r) * th;
            for (const ShapeOutline& outline : found->second) {
                const size_t n = outline.points.size();
                if (n < 2) continue;
                // A closed rectangle has 4 edges and an open line of 3 points has 2. A closed
                // outline of two points counts one edge: its way back would have the same key, and
                // UnsharedEdges would then drop both.
                const size_t edges = outline.closed && n > 2 ? n : n - 1;
                for (size_t k = 0; k < edges; ++k) {
                    const tiled::Point a = outline.points[k], b = outline.points[(k + 1) % n];
                    const SegmentDescription s{static_cast<float>(ox + a.x),
                                               static_cast<float>(oy + a.y),
                                               static_cast<float>(ox + b.x),
                                               static_cast<float>(oy + b.y)};
                    // Ends that fall together as floats would make an edge without a direction.
                    if (s.ax != s.bx || s.ay != s.by) all.push_back(s);
                }
            }
        }
    }
    return all;
}

// The edges no two cells share: a shared one lies inside solid ground. Found by sorting the
// edges' keys, which for millions of edges is much faster than a map of counts.
std::vector<SegmentDescription> UnsharedEdges(const std::vector<SegmentDescription>& all) {
    struct Keyed {
        EdgeKey key;
        size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i) keyed.push_back({KeyOf(all[i]), i});
    // The order among equal keys does not matter, since a group of them is dropped as a whole.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) { return x.key < y.key; });
    std::vector<bool> alone(all.size(), false);
    // Walks the groups of equal keys. An edge found three times goes just like one found twice,
    // and it makes no difference whether the copies come from two cells or from two shapes of one
    // tile.
    for (size_t i = 0; i < keyed.size();) {
        size_t j = i + 1;
        while (j < keyed.size() && keyed[j].key == keyed[i].key) ++j;
        if (j == i + 1) alone[keyed[i].index] = true;
        i = j;
    }
    std::vector<SegmentDescription> kept;
    // Going through the edges by their first index restores the cell order that the sort lost.
    for (size_t i = 0; i < all.size(); ++i) {
        if (alone[i]) kept.push_back(all[i]);
    }
    return kept;
}

// A horizontal or vertical edge: `line` is the coordinate it keeps, [from, to] the span it covers
// on the other axis.
struct AxisEdge {
    // Quantized, with `from` never above `to`; JoinRuns relies on that to compare and extend runs.
    int64_t line, from, to;
    SegmentDescription segment;  // from the `from` end to the `to` end
};

// Edges of one direction that lie on one line end to end become one segment per straight run:
// fewer static shapes to build and to test, and no joint for a ball to meet.
void JoinRuns(std::vector<AxisEdge>& edges, bool horizontal, std::vector<SegmentDescription>& out) {
    std::sort(edges.begin(), edges.end(), [](const AxisEdge& a, const AxisEdge& b) {
        return std::tie(a.line, a.from, a.to) < std::tie(b.line, b.from, b.to);
    });
    // Spans 0-24, 24-48 and 60-72 on one line give two runs, 0-48 and 60-72. An edge must begin
    // exactly where the run ends, so a gap or an overlap starts a new run.
    for (size_t i = 0; i < edges.size();) {
        SegmentDescription run = edges[i].segment;
        int64_t end = edges[i].to;
        size_t j = i + 1;
        for (; j < edges.size() && edges[j].line == edges[i].line && edges[j].from == end; ++j) {
            end = edges[j].to;
            // The run reaches on to this edge's far end.
            if (horizontal) {
                // Just the coordinate along the run moves; the one across stays the first edge's,
                // which agrees with the others to the rounding.
                run.bx = edges[j].segment.bx;
            } else {
                run.by = edges[j].segment.by;
            }
        }
        out.push_back(run);
        i = j;
    }
}

// Turns the edge to run left to right if needed, because JoinRuns extends a run at its b end
// alone.
AxisEdge Horizontal(const SegmentDescription& s) {
    const bool forward = Quantized(s.ax) <= Quantized(s.bx);
    const SegmentDescription d = forward ? s : SegmentDescription{s.bx, s.by, s.ax, s.ay};
    return {Quantized(d.ay), Quantized(d.ax), Quantized(d.bx), d};
}

// The same with the axes exchanged: x is the line the edge keeps, and it runs downwards.
AxisEdge Vertical(const SegmentDescription& s) {
    const bool forward = Quantized(s.ay) <= Quantized(s.by);
    const SegmentDescription d = forward ? s : SegmentDescription{s.bx, s.by, s.ax, s.ay};
    return {Quantized(d.ax), Quantized(d.ay), Quantized(d.by), d};
}

// Horizontal runs (top to bottom, left to right), then vertical ones, then every slanted edge as
// it came.
std::vector<SegmentDescription> JoinedEdges(const std::vector<SegmentDescription>& edges) {
    std::vector<AxisEdge> horizontal, vertical;
    std::vector<SegmentDescription> slanted;
    for (const SegmentDescription& s : edges) {
        // The test uses rounded values, so an edge from (0, 0) to (24, 0.0004) counts as
        // horizontal and can be joined.
        if (Quantized(s.ay) == Quantized(s.by)) {
            horizontal.push_back(Horizontal(s));
        } else if (Quantized(s.ax) == Quantized(s.bx)) {
            vertical.push_back(Vertical(s));
        } else {
            slanted.push_back(s);
        }
    }
    std::vector<SegmentDescription> joined;
    JoinRuns(horizontal, true, joined);
    JoinRuns(vertical, false, joined);
    joined.insert(joined.end(), slanted.begin(), slanted.end());
    return joined;
}

}  // namespace

// Follows CellEdges' rule without making an edge. Edges without length are counted here although
// CellEdges drops them, so the number can be too high but not too low. A tile with nothing but
// point shapes is listed with 0.
std::map<int32_t, int64_t> CollisionEdgesByTile(const TileSetDescription& tileSet) {
    std::map<int32_t, int64_t> edgesOfTile;
    for (const auto& [tile, outlines] : OutlinesByTile(tileSet.shapes)) {
        int64_t edges = 0;
        for (const ShapeOutline& outline : outlines) {
            const auto n = static_cast<int64_t>(outline.points.size());
            if (n >= 2) edges += outline.closed && n > 2 ? n : n - 1;
        }
        edgesOfTile[tile] = edges;
    }
    return edgesOfTile;
}

// Adds a ready number per cell, so 1000 cells of a tile with one rectangle give 4000 without a
// segment being made.
int64_t CollisionEdgeCount(const LayerDescription& layer) {
    const std::map<int32_t, int64_t> edgesOfTile = CollisionEdgesByTile(layer.tileSet);
    int64_t total = 0;
    if (edgesOfTile.empty()) return total;
    for (const IntRow& row : layer.tiles) {
        for (int32_t value : row) {
            if (value == 0) continue;
            const auto found = edgesOfTile.find(value);
            if (found != edgesOfTile.end()) total += found->second;
        }
    }
    return total;
}

int64_t BoundSegmentCount(const LayerDescription& layer) {
    int64_t total = 0;
    for (const IntRow& row : layer.bounds) {
        for (int32_t code : row) total += SidesOfBoundCode(code).count;
    }
    return total;
}

// Plays the insertion through with counts alone, for the bound codes' segments, the collision
// segments and the four border walls. Once a limit is passed the figures are no longer totals;
// they tell only that the limit was passed.
StaticHashCost StaticHashCostOf(const LayerDescription& layer, const std::vector<SegmentDescription>& collision,
                                int64_t maxCells, int64_t maxPairs) {
    StaticHashCost cost;
    std::unordered_map<uint64_t, int64_t> inCell;
    // The cells a segment's box covers, as Chipmunk's hash finds them: floor of each side over
    // the cell size.
    auto add = [&](double ax, double ay, double bx, double by, double radius) {
        if (cost.cells > maxCells || cost.pairs > maxPairs) return;
        const double size = kWorldHashCellSize;
        // A flat segment from (0, 0) to (90, 0) covers columns 0 to 3, four cells of 30 pixels, as
        // an end on a cell's edge belongs to the next cell too.
        const auto l = static_cast<int64_t>(std::floor((std::min(ax, bx) - radius) / size));
        const auto r = static_cast<int64_t>(std::floor((std::max(ax, bx) + radius) / size));
        const auto b = static_cast<int64_t>(std::floor((std::min(ay, by) - radius) / size));
        const auto t = static_cast<int64_t>(std::floor((std::max(ay, by) + radius) / size));
        cost.cells += (r - l + 1) * (t - b + 1);
        // The cell count comes from a multiplication, so a huge box is turned away here before its
        // cells are walked.
        if (cost.cells > maxCells) return;
        for (int64_t i = l; i <= r; ++i) {
            for (int64_t j = b; j <= t; ++j) {
                // Both indices go through 32 unsigned bits; otherwise a negative row would spread
                // its sign over the column's half of the key.
                const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(i)) << 32) | static_cast<uint32_t>(j);
                // Adds the number already in the cell, then counts this one: three segments in one
                // cell give 0 + 1 + 2 = 3 pairs.
                cost.pairs += inCell[key]++;
            }
        }
    };
    const int32_t tw = layer.tileSet.tileW, th = layer.tileSet.tileH;
    for (size_t r = 0; r < layer.bounds.size(); ++r) {
        for (size_t c = 0; c < layer.bounds[r].size(); ++c) {
            if (SidesOfBoundCode(layer.bounds[r][c]).count == 0) continue;
            const BoundSegments made =
                SegmentsOfBoundCode(layer.bounds[r][c], static_cast<int32_t>(c), static_cast<int32_t>(r), tw, th);
            for (int32_t i = 0; i < made.count; ++i) {
                const auto& [a, b] = made.segment[static_cast<size_t>(i)];
                add(a.x, a.y, b.x, b.y, 0.0);
            }
        }
    }
    for (const SegmentDescription& s : collision) add(s.ax, s.ay, s.bx, s.by, 0.0);
    const double w = static_cast<double>(layer.mapW) * tw, h = static_cast<double>(layer.mapH) * th;
    add(0, 0, w, 0, kBorderRadius);
    add(w, 0, w, h, kBorderRadius);
    add(w, h, 0, h, kBorderRadius);
    add(0, h, 0, 0, kBorderRadius);
    return cost;
}

// Two full square tiles side by side give 8 edges; both copies of the common side go, 6 remain,
// and joining the tops and the bottoms leaves 4 segments. The steps must keep this order, because
// a joined run no longer matches the single edges it was made of.
std::vector<SegmentDescription> CollisionSegments(const LayerDescription& layer) {
    if (layer.tileSet.shapes.empty()) return {};
    return JoinedEdges(UnsharedEdges(CellEdges(layer)));
}

// Copies the constant tables, so the result can be changed freely. Those tables are filled during
// start-up, so this must be called from running code.
LevelDescription Level0Description() {
    LevelDescription level;
    level.name = "level0";

    LayerDescription background;
    background.name = "background";
    background.role = LayerRole::Background;
    // The values go by position, in the order of TileSetDescription's fields: 40 by 24 pixels,
    // overlap 0, 28 cells. A field added in the middle of that struct shifts them.
    background.tileSet = {"BACK1", {"BACK1TileSet.png", {}}, 40, 24, 0, 28, Back1Sequences, {}, {}, {}, {}};
    background.mapW = 18;
    background.mapH = 19;
    background.tiles = Back1Map;
    background.bounds = Back1BoundMap;
    background.shiftY = 20;
    background.repeatX = kRepeatWrap;
    background.repeatY = kRepeatHold;
    // It follows the camera at a third across; down, at a third the other way.
    background.parallaxX = {1, 3};
    // With the camera scrolled 90 both ways, this layer scrolls 30 across and -30 down.
    background.parallaxY = {-1, 3};

    LayerDescription foreground;
    foreground.name = "foreground";
    foreground.role = LayerRole::Foreground;
    foreground.tileSet = {"L1", {"L1TileSet.png", {}}, 24, 24, 0, 19, L1Sequences, {}, {}, {}, {}};
    foreground.mapW = 84;
    foreground.mapH = 32;
    foreground.tiles = L1Map;
    foreground.bounds = L1BoundMap;

    // The background comes first so that the foreground is drawn over it.
    level.layers = {std::move(background), std::move(foreground)};
    return level;
}

namespace {

// Each row is measured, since rows are separate vectors and may differ in length. The sizes must
// already be known to be positive: a negative one would turn into a huge unsigned number.
bool TableFits(const IntTable& table, int32_t width, int32_t height) {
    if (table.size() != static_cast<size_t>(height)) return false;
    for (const IntRow& row : table) {
        if (row.size() != static_cast<size_t>(width)) return false;
    }
    return true;
}

}  // namespace

// Reports the first problem met, layer by layer, and looks at the number of foregrounds and
// backgrounds only after that.
std::string DescriptionProblem(const LevelDescription& level) {
    int32_t foregrounds = 0, backgrounds = 0;
    for (const LayerDescription& layer : level.layers) {
        foregrounds += layer.role == LayerRole::Foreground ? 1 : 0;
        backgrounds += layer.role == LayerRole::Background ? 1 : 0;
        const TileSetDescription& set = layer.tileSet;
        // An overlap equal to the cell height would put the rows 0 pixels apart.
        if (set.tileW <= 0 || set.tileH <= 0 || set.overlap < 0 || set.overlap >= set.tileH || set.tileCount < 0) {
            return "layer '" + layer.name + "': its tile set '" + set.name + "' has no usable cell size";
        }
        if (layer.mapW <= 0 || layer.mapH <= 0 || !TableFits(layer.tiles, layer.mapW, layer.mapH) ||
            (!layer.bounds.empty() && !TableFits(layer.bounds, layer.mapW, layer.mapH))) {
            return "layer '" + layer.name + "': its tables do not match its size";
        }
        if (layer.parallaxX.denominator == 0 || layer.parallaxY.denominator == 0) {
            return "layer '" + layer.name + "': a parallax factor divides by zero";
        }
    }
    if (foregrounds != 1) return foregrounds == 0 ? "no foreground layer" : "more than one foreground layer";
    if (backgrounds > 1) return "more than one background layer";
    return "";
}

// Values above 0 count from 1, so value 5 is tile 4 of the map's tile set, or cells[4] when the
// set was composed. With three cells, value 5 has no tile.
std::optional<tiled::TileCell> MapTiles::CellOf(int32_t value) const {
    if (!fromMap || value == 0) return std::nullopt;
    if (value < 0) {
        // Widened before the sign is turned, because the lowest 32-bit number has no positive
        // counterpart. Value -1 becomes 1 and so the first sequence.
        const auto s = static_cast<size_t>(-static_cast<int64_t>(value));
        if (s > sequences.size()) return std::nullopt;
        return sequences[s - 1];
    }
    if (cells.empty()) return tiled::TileCell{tileset, static_cast<uint32_t>(value - 1), 0};
    if (static_cast<size_t>(value) > cells.size()) return std::nullopt;
    return cells[static_cast<size_t>(value) - 1];
}

}  // namespace quorvale
