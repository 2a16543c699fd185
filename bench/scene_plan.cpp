#include "bench/scene_plan.hpp"

#include <cmath>

#include "level/level0_tables.hpp"

namespace quorvale::bench {
namespace {

constexpr int32_t kTile = 24;
constexpr float kSpacing = 32.0f;  // a little more than a ball's diameter
constexpr float kLevelWidth = 2016.0f;
constexpr float kLevelHeight = 768.0f;
constexpr float kMargin = 24.0f;  // clear of the side borders

// True when any tile within `reach` pixels of p is drawn in the foreground (solid or decoration).
bool NearTile(CPVect p, float reach) {
    const int32_t c0 = static_cast<int32_t>(std::floor((p.x - reach) / kTile));
    const int32_t c1 = static_cast<int32_t>(std::floor((p.x + reach) / kTile));
    const int32_t r0 = static_cast<int32_t>(std::floor((p.y - reach) / kTile));
    const int32_t r1 = static_cast<int32_t>(std::floor((p.y + reach) / kTile));
    for (int32_t r = r0; r <= r1; ++r) {
        for (int32_t c = c0; c <= c1; ++c) {
            if (r < 0 || c < 0 || r >= static_cast<int32_t>(L1Map.size())) continue;
            const auto& row = L1Map[static_cast<size_t>(r)];
            if (c >= static_cast<int32_t>(row.size())) continue;
            if (row[static_cast<size_t>(c)] != 0 || L1BoundMap[static_cast<size_t>(r)][static_cast<size_t>(c)] != 0)
                return true;
        }
    }
    return false;
}

int32_t Columns() { return static_cast<int32_t>((kLevelWidth - 2.0f * kMargin) / kSpacing); }

}  // namespace

const char* BroadphaseName(Broadphase b) {
    switch (b) {
        case Broadphase::Level: return "level";
        case Broadphase::Old: return "old";
        case Broadphase::Tree: return "tree";
        case Broadphase::Hash30: return "hash30";
    }
    return "?";
}

bool ParseBroadphase(const std::string& text, Broadphase& out) {
    for (Broadphase b : {Broadphase::Level, Broadphase::Old, Broadphase::Tree, Broadphase::Hash30}) {
        if (text == BroadphaseName(b)) {
            out = b;
            return true;
        }
    }
    return false;
}

ScenePlan::ScenePlan() {
    const int32_t columns = Columns();
    for (float y = kLevelHeight - kSpacing; y > kSpacing; y -= kSpacing) {
        for (int32_t c = 0; c < columns; ++c) {
            const CPVect p{kMargin + kSpacing * (static_cast<float>(c) + 0.5f), y};
            if (!NearTile(p, kDroppedBall.radius + 2.0f)) levelBallPlaces_.push_back(p);
        }
    }
    // Rows 70 pixels apart, points 210 apart: room for a squid and its tentacle laid out to its left.
    for (float y = 40.0f; y < 420.0f; y += 70.0f) {
        for (float x = 200.0f; x < kLevelWidth - kMargin; x += 210.0f) {
            const CPVect p{x, y};
            if (!NearTile(p, kReleasedSquid.radius + 2.0f)) squidPlaces_.push_back(p);
        }
    }
}

CPVect ScenePlan::BallPlace(int32_t k) const {
    if (k < static_cast<int32_t>(levelBallPlaces_.size())) return levelBallPlaces_[static_cast<size_t>(k)];
    const int32_t above = k - static_cast<int32_t>(levelBallPlaces_.size());
    const int32_t row = above / Columns(), c = above % Columns();
    // Odd rows are shifted by half a place so that the rows above the level settle into a pile,
    // not a stack of perfect columns.
    const float shift = (row % 2 == 1) ? kSpacing / 2.0f : 0.0f;
    return {kMargin + kSpacing * (static_cast<float>(c) + 0.5f) + shift,
            -kSpacing / 2.0f - kSpacing * static_cast<float>(row)};
}

CPVect ScenePlan::TopUpPlace(int32_t k, float highestBallY) const {
    const int32_t c = (k * 17) % Columns();  // spread along the row, not one column
    const float y = std::fmin(highestBallY - 2.0f * kSpacing, -kSpacing);
    return {kMargin + kSpacing * (static_cast<float>(c) + 0.5f), y};
}

}  // namespace quorvale::bench
