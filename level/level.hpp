// TLevel: the level's tile sets and layers, the world's physics settings, the fixed-step update and
// the parallax camera. It is built from a level description (level/level_description.hpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "level/level_description.hpp"
#include "physics/cp.hpp"
#include "tiles/layer.hpp"
#include "tiles/tileset.hpp"

namespace quorvale {

class TLevel {
public:
    std::shared_ptr<TLayer> _BGLayer;  // null in a level without a background
    std::shared_ptr<TTileSet> _BGTileSet;
    std::shared_ptr<TTileSet> _FGTileSet;
    std::shared_ptr<TLayer> _FGLayer;
    int32_t _lvl = 0;
    int32_t _steps = 0;
    float _dt = 0.0f;
    int32_t _maxScrollH = 0;
    int32_t _maxScrollW = 0;
    // What the level was built from (its tile sets keep references to its sequence tables), and
    // every layer in drawing order, the background and foreground among them.
    std::shared_ptr<const LevelDescription> _description;
    std::vector<std::shared_ptr<TLayer>> _layers;
    // Draws the things of the object layers that stand after that many tile layers, called where
    // they stand among the tile layers; set by whoever built them (objects/level_things), which
    // knows the object layers as they are now (the editor adds and changes them).
    std::function<void(size_t)> _drawObjectLayersAfter;

    void Init(int32_t steps);
    // Level 0 from its built-in tables; another number builds nothing and only applies the world's
    // settings to the level already there.
    void Load(int32_t lvl);
    // Builds the described level (DescriptionProblem must have found nothing wrong with it).
    void LoadDescription(std::shared_ptr<const LevelDescription> description);
    // One frame: the scroll from the target, the physics sub-steps (_steps of Init), clamping and
    // parallax.
    void update(CPVect target);
    void Draw();

private:
    void DrawObjectLayersAfter(size_t tileLayers);
};

// The foreground's collision around one point, with no picture, for asking whether a squid fits
// there before the level is built: the cells within `reach` pixels of it (and a margin) to either
// side and below, and every cell above it up to the top, so that the line straight up that tells
// rock from air crosses the sides it crosses in the whole level. Its layer's border lies on the
// level's own edges where they are within reach, and beyond reach elsewhere; `origin` is where the
// layer's (0, 0) lies in the level. Building only this much keeps a large map's load from making
// its world twice.
struct CollisionWindow {
    std::shared_ptr<const LayerDescription> cells;  // what the layer was built from (it refers to it)
    std::shared_ptr<TLayer> layer;
    CPVect origin;
};
CollisionWindow CollisionAround(const LayerDescription& foreground, CPVect point, float reach);

// Sizes the static shapes' hash for the number the world holds now (a few cells per shape); the
// level does it once built, the editor again when its painting has made many more.
void SizeStaticHash(TLevel& level);

// The physics steps of one frame: three fixed steps of 1/180 s.
inline constexpr int32_t kSubStepsPerFrame = 3;

// Collision types of the world's moving shapes, one bit each so that a room query can name a set
// of them (the level's own segments are type 0).
inline constexpr int32_t kBallCollisionType = 1;
inline constexpr int32_t kSquidCollisionType = 2;
inline constexpr int32_t kTentacleCollisionType = 4;
// What a map's object layers make: solid objects, chains and ropes.
inline constexpr int32_t kObjectCollisionType = 8;

// Level 0's tile sets and layers straight from its tables, as the level built them before it was
// built from a description: kept for comparison with the described level 0.
std::shared_ptr<TTileSet> CreateBack1TileSet();
std::shared_ptr<TLayer> CreateBack1Layer(const std::shared_ptr<TTileSet>& tileSet);
std::shared_ptr<TTileSet> CreateL1TileSet();
std::shared_ptr<TLayer> CreateL1Layer(const std::shared_ptr<TTileSet>& tileSet);

}  // namespace quorvale
