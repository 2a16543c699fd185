#include "level/level_description.hpp"

#include <cmath>
#include <cstdlib>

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

LevelDescription Level0Description() {
    LevelDescription level;
    level.name = "level0";

    LayerDescription background;
    background.name = "background";
    background.role = LayerRole::Background;
    background.tileSet = {"BACK1", {"BACK1TileSet.png", {}}, 40, 24, 0, 28, Back1Sequences, {}};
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
    foreground.tileSet = {"L1", {"L1TileSet.png", {}}, 24, 24, 0, 19, L1Sequences, {}};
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
