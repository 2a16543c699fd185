// The small level the editor's world tests paint on, and fixtures that load it with the editor's
// model and live collision beside it: in the world alone, or in the program playing it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor_host.hpp"
#include "editor/cut_bodies.hpp"
#include "editor/edit_model.hpp"
#include "editor/level_save.hpp"
#include "editor/live_collision.hpp"
#include "level/tiled_level.hpp"
#include "objects/level_things.hpp"
#include "support/program_fixture.hpp"
#include "support/world_fixture.hpp"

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

// The collision a fresh build of `level` makes.
inline std::vector<StaticSegment> FreshSegmentsOf(const LevelDescription& level) {
    TLevel fresh;
    fresh.Init(kSubStepsPerFrame);
    fresh.LoadDescription(std::make_shared<const LevelDescription>(level));
    return StaticSegmentsOf(*fresh._FGLayer->spaceMap);
}

// The level a saved map reads back as, through the files a save would write.
inline LevelDescription ThroughSavedFiles(const LevelDescription& level) {
    std::map<std::string, std::string> files;
    for (auto& [path, text] : SavedLevelFiles(level, "out/made.tmj", SavedNames::AfterTheMap)) files[path] = text;
    const tiled::FileReader read = [files](const std::filesystem::path& path) -> std::optional<std::string> {
        const auto it = files.find(path.generic_string());
        if (it == files.end()) return std::nullopt;
        return it->second;
    };
    return LevelFromMap(tiled::ReadMap("out/made.tmj", read), "out/made.tmj", read).level;
}

class EditorWorld : public ::testing::Test {
protected:
    void Load(const LevelDescription& level) {
        OpenTestWindow();
        PrepareGame();
        GameLevel().Init(kSubStepsPerFrame);
        GameLevel().LoadDescription(std::make_shared<const LevelDescription>(level));
        model_.emplace(level);
        live_.emplace(GameLevel());
    }
    void TearDown() override {
        live_.reset();
        EndGame();
    }
    void Step(int frames) {
        for (int i = 0; i < frames * GameLevel()._steps; ++i) World().DoStep(GameLevel()._dt);
    }
    CPSpace& World() { return GameWorld(); }
    void Apply(const EditResult& result) { live_->Apply(*model_, result); }
    // An edit that may have changed the objects: the world's things follow it too, as the
    // editor's own session has them follow.
    ThingsFollowed ApplyWithObjects(const EditResult& result) {
        Apply(result);
        if (!result.objectsChanged) return {};
        return FollowLevelThings(GameLevel(), model_->SharedObjects());
    }
    // The things of a world built from scratch from the model's level as its saved map reads
    // back. The level is built anew for it, and then again from the model for the test to go on.
    std::vector<BuiltThing> FreshThingsFromSavedMap() {
        GameLevel().LoadDescription(std::make_shared<const LevelDescription>(ThroughSavedFiles(model_->Level())));
        std::vector<BuiltThing> built = BuiltLevelThings();
        GameLevel().LoadDescription(std::make_shared<const LevelDescription>(model_->Level()));
        live_.emplace(GameLevel());
        return built;
    }

    // The collision a fresh level makes of the model's map.
    std::vector<StaticSegment> FreshSegments() { return FreshSegmentsOf(model_->Level()); }

    std::optional<EditModel> model_;
    std::optional<LiveCollision> live_;
};

// The program playing a level, with the editor's model of it and the world following each edit as
// the editor makes it follow (the bodies a painted cell cuts taken out); frames go through the
// program's own frame while the edits come.
class EditorProgram : public ::testing::Test {
protected:
    void Start(const LevelDescription& level) {
        chosen_ = ChosenLevel();
        ChooseLevel({std::make_shared<const LevelDescription>(level), "edited-fixture"});
        StartHeadlessProgram();
        model_.emplace(level);
        live_.emplace(GameLevel());
    }
    void TearDown() override {
        live_.reset();
        CloseHeadlessProgram();
        ChooseLevel(chosen_);
    }
    void Apply(const EditResult& result) {
        live_->Apply(*model_, result);
        ClearBodiesCutBy(GameForEditor(), live_->Added());
    }
    [[nodiscard]] FrameResult PlayFrame() { return RunOneFrame(frames_); }
    // The collision a fresh level makes of the model's map.
    std::vector<StaticSegment> FreshSegments() { return FreshSegmentsOf(model_->Level()); }

    std::optional<EditModel> model_;
    std::optional<LiveCollision> live_;
    LevelChoice chosen_;
    int32_t frames_ = 0;
};

}  // namespace quorvale::testing
