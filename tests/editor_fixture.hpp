// The small level the editor's world tests paint on, and a fixture that loads it with the editor's
// model and live collision beside it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "editor/edit_model.hpp"
#include "editor/live_collision.hpp"
#include "world_fixture.hpp"

namespace quorvale::testing {

inline tiled::MapObject Box(double x, double y, double w, double h) {
    tiled::MapObject o;
    o.shape = tiled::MapObject::Shape::Rectangle;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    return o;
}

inline tiled::MapObject Polygon(std::vector<tiled::Point> points) {
    tiled::MapObject o;
    o.shape = tiled::MapObject::Shape::Polygon;
    o.points = std::move(points);
    return o;
}

// A 12 x 10 foreground of 24-pixel cells, solid by tile shapes (1 a block, 2 a slope, 3 a
// boulder, 4 a half block), with a floor of blocks on row 6 and an empty bounds table.
inline LevelDescription ShapesLevel() {
    LevelDescription level;
    LayerDescription fg;
    fg.name = "foreground";
    fg.role = LayerRole::Foreground;
    fg.tileSet = {"L1", {"L1TileSet.png", {}}, 24, 24, 0, 19, {}, {}, {}, {}, {}};
    fg.tileSet.shapes[1] = {Box(0, 0, 24, 24)};
    fg.tileSet.shapes[2] = {Polygon({{0, 24}, {24, 0}, {24, 24}})};
    tiled::MapObject boulder = Box(2, 2, 20, 20);
    boulder.shape = tiled::MapObject::Shape::Ellipse;
    fg.tileSet.shapes[3] = {boulder};
    fg.tileSet.shapes[4] = {Box(0, 12, 24, 12)};
    fg.mapW = 12;
    fg.mapH = 10;
    fg.tiles = IntTable(10, IntRow(12, 0));
    for (int32_t x = 0; x < 12; ++x) fg.tiles[6][static_cast<size_t>(x)] = 1;
    fg.bounds = IntTable(10, IntRow(12, 0));
    level.layers = {fg};
    level.gravity = Vec2(0.0f, 600.0f);
    level.playerStart = Vec2(36.0f, 60.0f);
    return level;
}

class EditorWorld : public ::testing::Test {
protected:
    void Load(const LevelDescription& level) {
        OpenTestWindow();
        PrepareGame();
        Game().CurrentLevel->Init(kSubStepsPerFrame);
        Game().CurrentLevel->LoadDescription(std::make_shared<const LevelDescription>(level));
        model_.emplace(level);
        live_.emplace(*Game().CurrentLevel);
    }
    void TearDown() override {
        live_.reset();
        EndGame();
    }
    void Step(int frames) {
        for (int i = 0; i < frames * Game().CurrentLevel->_steps; ++i) World().DoStep(Game().CurrentLevel->_dt);
    }
    CPSpace& World() { return *Game().CurrentLevel->_FGLayer->spaceMap; }
    void Apply(const EditResult& result) { live_->Apply(*model_, result); }

    // The collision a fresh level makes of the model's map.
    std::vector<StaticSegment> FreshSegments() {
        TLevel fresh;
        fresh.Init(kSubStepsPerFrame);
        fresh.LoadDescription(std::make_shared<const LevelDescription>(model_->Level()));
        return StaticSegmentsOf(*fresh._FGLayer->spaceMap);
    }

    std::optional<EditModel> model_;
    std::optional<LiveCollision> live_;
};

}  // namespace quorvale::testing
