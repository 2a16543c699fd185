// What a benchmark scene holds and where its objects appear. The game scene and the raw Chipmunk
// scene read the same plan, so both start from the same positions and grow the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "bench/level_segment.hpp"
#include "objects/ball.hpp"
#include "objects/squid.hpp"
#include "physics/vect.hpp"

namespace quorvale::bench {

// How the world's shapes are indexed for the broad phase.
enum class Broadphase {
    Level,   // whatever the level's own settings choose
    Old,     // a spatial hash of 10-pixel cells, 2000 cells, for both indexes
    Tree,    // Chipmunk's bounding-box tree for both indexes
    Hash30,  // 30-pixel cells, the moving hash regrown to about four cells per shape
};
const char* BroadphaseName(Broadphase b);
bool ParseBroadphase(const std::string& text, Broadphase& out);

struct SceneSpec {
    // How the scene is built. Filled: balls placed over the level and above it and topped up as
    // they leave, squids released at a grid of places (most of a large fill falls above the
    // level). Pile and Squids: built as a user builds them, through the game's own controls, until
    // the level holds `target` balls or released squids.
    enum class Kind { Filled, Pile, Squids };
    std::string name;
    Kind kind = Kind::Filled;
    int32_t balls = 0;   // Filled: kept topped up to this number
    int32_t squids = 0;  // Filled: released squids, beside the player's
    int32_t target = 0;  // Pile, Squids: what the level holds when measuring starts
};

// Where a held left button rains balls in the rain mode.
inline constexpr CPVect kRainPoint{500.0f, 100.0f};

// Deterministic spawn places over the foreground of level 0.
class ScenePlan {
public:
    ScenePlan();
    // The k-th place of the initial ball fill: the open cells of the level from the bottom row up,
    // then rows above the level.
    CPVect BallPlace(int32_t k) const;
    // Where a ball topping the population up appears: across the level, above the highest ball.
    CPVect TopUpPlace(int32_t k, float highestBallY) const;
    // Where the k-th squid is released: release points left to right on rows from the top of the
    // level down, taken in turn.
    CPVect SquidPlace(int32_t k) const { return squidPlaces_[static_cast<size_t>(k) % squidPlaces_.size()]; }

private:
    std::vector<CPVect> levelBallPlaces_;
    std::vector<CPVect> squidPlaces_;
};

}  // namespace quorvale::bench
