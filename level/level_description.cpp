#include "level/level_description.hpp"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <tuple>

#include "level/level0_tables.hpp"

namespace quorvale {

int32_t ParallaxFactor::Apply(int32_t cameraScroll) const {
    if (denominator == 0) return 0;
    // Formed wide: a factor above 1 must not overflow at the far end of a big level.
    const int64_t scaled = static_cast<int64_t>(cameraScroll) * numerator / denominator;
    if (scaled > INT32_MAX) return INT32_MAX;
    if (scaled < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

ParallaxFactor ParallaxFromDouble(double value) {
    if (!std::isfinite(value)) return {};
    constexpr double kLimit = 1000.0;
    if (value > kLimit) value = kLimit;
    if (value < -kLimit) value = -kLimit;
    // The smallest denominator that gives the value to within what a written decimal keeps.
    for (int32_t denominator = 1; denominator <= 64; ++denominator) {
        const double scaled = value * denominator;
        const double nearest = std::round(scaled);
        if (std::fabs(scaled - nearest) < 1e-4 * denominator) {
            return {static_cast<int32_t>(nearest), denominator};
        }
    }
    return {static_cast<int32_t>(std::lround(value * 10000.0)), 10000};
}

const LayerDescription* LevelDescription::Foreground() const {
    for (const LayerDescription& layer : layers) {
        if (layer.role == LayerRole::Foreground) return &layer;
    }
    return nullptr;
}

const LayerDescription* LevelDescription::Background() const {
    for (const LayerDescription& layer : layers) {
        if (layer.role == LayerRole::Background) return &layer;
    }
    return nullptr;
}

ShapeOutline OutlineOf(const tiled::MapObject& shape) {
    ShapeOutline outline;
    std::vector<tiled::Point>& points = outline.points;
    switch (shape.shape) {
        case tiled::MapObject::Shape::Rectangle:
            points = {{0, 0}, {shape.width, 0}, {shape.width, shape.height}, {0, shape.height}};
            break;
        case tiled::MapObject::Shape::Ellipse:
            for (int32_t k = 0; k < kEllipseSides; ++k) {
                const double a = 2.0 * std::numbers::pi * k / kEllipseSides;
                points.push_back({shape.width / 2 * (1 + std::cos(a)), shape.height / 2 * (1 + std::sin(a))});
            }
            break;
        case tiled::MapObject::Shape::Polygon:
        case tiled::MapObject::Shape::Polyline:
            points = shape.points;
            outline.closed = shape.shape == tiled::MapObject::Shape::Polygon;
            break;
        case tiled::MapObject::Shape::Point: break;
    }
    // Tiled turns a shape about its own position, clockwise in degrees.
    const double turn = shape.rotation * std::numbers::pi / 180.0;
    const double cs = std::cos(turn), sn = std::sin(turn);
    for (tiled::Point& p : points) p = {shape.x + p.x * cs - p.y * sn, shape.y + p.x * sn + p.y * cs};
    return outline;
}

namespace {

// An edge by its ends, the same whichever way round it runs (to a thousandth of a pixel).
using EdgeKey = std::tuple<int64_t, int64_t, int64_t, int64_t>;

EdgeKey KeyOf(const SegmentDescription& s) {
    auto q = [](float v) { return static_cast<int64_t>(std::llround(static_cast<double>(v) * 1000.0)); };
    std::pair<int64_t, int64_t> a{q(s.ax), q(s.ay)}, b{q(s.bx), q(s.by)};
    if (b < a) std::swap(a, b);
    return {a.first, a.second, b.first, b.second};
}

}  // namespace

std::vector<SegmentDescription> CollisionSegments(const LayerDescription& layer) {
    const std::map<int32_t, std::vector<tiled::MapObject>>& shapes = layer.tileSet.shapes;
    std::vector<SegmentDescription> all;
    if (shapes.empty()) return all;
    const double tw = layer.tileSet.tileW, th = layer.tileSet.tileH;
    for (size_t r = 0; r < layer.tiles.size(); ++r) {
        for (size_t c = 0; c < layer.tiles[r].size(); ++c) {
            const auto found = shapes.find(layer.tiles[r][c]);
            if (layer.tiles[r][c] == 0 || found == shapes.end()) continue;
            const double ox = static_cast<double>(c) * tw, oy = static_cast<double>(r) * th;
            for (const tiled::MapObject& shape : found->second) {
                const ShapeOutline outline = OutlineOf(shape);
                const size_t n = outline.points.size();
                if (n < 2) continue;
                const size_t edges = outline.closed && n > 2 ? n : n - 1;
                for (size_t k = 0; k < edges; ++k) {
                    const tiled::Point a = outline.points[k], b = outline.points[(k + 1) % n];
                    const SegmentDescription s{static_cast<float>(ox + a.x), static_cast<float>(oy + a.y),
                                               static_cast<float>(ox + b.x), static_cast<float>(oy + b.y)};
                    if (s.ax != s.bx || s.ay != s.by) all.push_back(s);
                }
            }
        }
    }
    std::map<EdgeKey, int32_t> count;
    for (const SegmentDescription& s : all) ++count[KeyOf(s)];
    std::vector<SegmentDescription> kept;
    for (const SegmentDescription& s : all) {
        if (count[KeyOf(s)] == 1) kept.push_back(s);
    }
    return kept;
}

LevelDescription Level0Description() {
    LevelDescription level;
    level.name = "level0";

    LayerDescription background;
    background.name = "background";
    background.role = LayerRole::Background;
    background.tileSet = {"BACK1", {"BACK1TileSet.png", {}}, 40, 24, 0, 28, Back1Sequences, {}, {}};
    background.mapW = 18;
    background.mapH = 19;
    background.tiles = Back1Map;
    background.bounds = Back1BoundMap;
    background.shiftY = 20;
    background.repeatX = kRepeatWrap;
    background.repeatY = kRepeatHold;
    // It follows the camera at a third across; down, at a third the other way.
    background.parallaxX = {1, 3};
    background.parallaxY = {-1, 3};

    LayerDescription foreground;
    foreground.name = "foreground";
    foreground.role = LayerRole::Foreground;
    foreground.tileSet = {"L1", {"L1TileSet.png", {}}, 24, 24, 0, 19, L1Sequences, {}, {}};
    foreground.mapW = 84;
    foreground.mapH = 32;
    foreground.tiles = L1Map;
    foreground.bounds = L1BoundMap;

    level.layers = {std::move(background), std::move(foreground)};
    return level;
}

namespace {

bool TableFits(const IntTable& table, int32_t width, int32_t height) {
    if (table.size() != static_cast<size_t>(height)) return false;
    for (const IntRow& row : table) {
        if (row.size() != static_cast<size_t>(width)) return false;
    }
    return true;
}

}  // namespace

std::string DescriptionProblem(const LevelDescription& level) {
    int32_t foregrounds = 0, backgrounds = 0;
    for (const LayerDescription& layer : level.layers) {
        foregrounds += layer.role == LayerRole::Foreground ? 1 : 0;
        backgrounds += layer.role == LayerRole::Background ? 1 : 0;
        const TileSetDescription& set = layer.tileSet;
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

}  // namespace quorvale
