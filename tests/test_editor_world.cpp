// The running world follows the editor: the collision of the painted cells changes in the space
// and nothing else does, bodies answer at once, and any series of edits ends with the collision
// a fresh build of the final map makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <set>

#include "editor/cut_bodies.hpp"
#include "editor/edit_model.hpp"
#include "editor/level_save.hpp"
#include "editor/live_collision.hpp"
#include "level/builtin_levels.hpp"
#include "support/test_support.hpp"
#include "world_fixture.hpp"

namespace quorvale {
namespace {

using testing::OpenTestWindow;

tiled::MapObject Box(double x, double y, double w, double h) {
    tiled::MapObject o;
    o.shape = tiled::MapObject::Shape::Rectangle;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    return o;
}

tiled::MapObject Polygon(std::vector<tiled::Point> points) {
    tiled::MapObject o;
    o.shape = tiled::MapObject::Shape::Polygon;
    o.points = std::move(points);
    return o;
}

// A 12 x 10 foreground of 24-pixel cells, solid by tile shapes (1 a block, 2 a slope, 3 a
// boulder, 4 a half block), with a floor of blocks on row 6 and an empty bounds table.
LevelDescription ShapesLevel() {
    LevelDescription level;
    LayerDescription fg;
    fg.name = "foreground";
    fg.role = LayerRole::Foreground;
    fg.tileSet = {"L1", {"L1TileSet.png", {}}, 24, 24, 0, 19, {}, {}, {}};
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
        CurrentLevel->Init(kSubStepsPerFrame);
        CurrentLevel->LoadDescription(std::make_shared<const LevelDescription>(level));
        model_.emplace(level);
        live_.emplace(*CurrentLevel);
    }
    void TearDown() override {
        live_.reset();
        EndGame();
    }
    void Step(int frames) {
        for (int i = 0; i < frames * CurrentLevel->_steps; ++i) World().DoStep(CurrentLevel->_dt);
    }
    CPSpace& World() { return *CurrentLevel->_FGLayer->spaceMap; }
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

TEST_F(EditorWorld, ErasedGroundDropsARestingBallAndNewRockStopsIt) {
    Load(ShapesLevel());
    constexpr float kRadius = 15.0f;
    auto ball = TBall::Spawn(CurrentLevel->_FGLayer, Vec2(150.0f, 120.0f));
    Step(90);
    ASSERT_NEAR(ball->_body->GetPosition().GetY(), 144.0f - kRadius, 1.0f) << "resting on the floor of row 6";

    model_->BeginStroke({3, 6}, true);
    Apply(model_->ContinueStroke({9, 6}));
    model_->EndStroke();
    EXPECT_EQ(FreshSegments(), StaticSegmentsOf(World()));
    // Free fall for 1/6 s from rest: 600 / 2 * (1/6)^2 = 8.3 pixels.
    Step(10);
    EXPECT_NEAR(ball->_body->GetPosition().GetY(), 129.0f + 8.3f, 1.0f);

    // Rock drawn as bounds this time: the top sides of row 9 (y = 216).
    model_->SetLayer(EditLayer::Bounds);
    model_->Choose(1);
    Apply(model_->FillRectangle({0, 9}, {11, 9}, false));
    Step(120);
    EXPECT_NEAR(ball->_body->GetPosition().GetY(), 216.0f - kRadius, 1.0f);
    EXPECT_NEAR(ball->_body->GetVelocity().GetY(), 0.0f, 5.0f);
    EXPECT_EQ(FreshSegments(), StaticSegmentsOf(World()));
}

// One bounds cell painted in level 0 puts in its four sides and touches no other shape.
TEST_F(EditorWorld, PaintingACellLeavesEveryOtherSegmentInPlace) {
    Load(Level0Description());
    auto ids = [&] {
        std::set<uint32_t> found;
        World().EachShape([&](const ShapeInfo& s) {
            if (s.isStatic) found.insert(s.hashId);
        });
        return found;
    };
    const std::set<uint32_t> before = ids();
    model_->SetLayer(EditLayer::Bounds);
    model_->Choose(15);
    ASSERT_EQ(model_->ValueAt(EditLayer::Bounds, {40, 2}), 0);
    Apply(model_->Paint({40, 2}));
    const std::set<uint32_t> after = ids();
    EXPECT_EQ(after.size(), before.size() + 4);
    EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
    EXPECT_EQ(live_->SegmentsRemoved(), 0);
    EXPECT_EQ(live_->Added().size(), 4u);

    Apply(model_->Undo());
    EXPECT_EQ(ids(), before);
    EXPECT_EQ(live_->SegmentsRemoved(), 4);
}

// Seeded: strokes, rectangles, fills, growth past the edges, undos and redos in the foreground's
// shapes and in the bounds, each applied to the running world as it happens.
TEST_F(EditorWorld, TenThousandRandomEditsEndWithTheCollisionOfAFreshBuild) {
    Load(ShapesLevel());
    std::mt19937 random(19);
    auto pick = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
    auto cell = [&] { return Cell{pick(-1, 15), pick(-1, 12)}; };
    const std::vector<int32_t> tiles = {0, 1, 1, 2, 3, 4, 5};
    for (int i = 0; i < 10000; ++i) {
        model_->SetLayer(pick(0, 2) == 0 ? EditLayer::Bounds : EditLayer::Foreground);
        if (model_->Layer() == EditLayer::Bounds) {
            model_->Choose(BoundCodePalette()[static_cast<size_t>(pick(0, 16))]);
        } else {
            model_->Choose(tiles[static_cast<size_t>(pick(0, 6))]);
        }
        switch (pick(0, 5)) {
            case 0:
            case 1: {
                const bool erase = pick(0, 3) == 0;
                Apply(model_->BeginStroke(cell(), erase));
                for (int n = pick(0, 3); n > 0; --n) Apply(model_->ContinueStroke(cell()));
                model_->EndStroke();
                break;
            }
            case 2: Apply(model_->FillRectangle(cell(), cell(), pick(0, 1) == 0)); break;
            case 3: Apply(model_->FloodFill(cell())); break;
            case 4: Apply(model_->Undo()); break;
            case 5: Apply(model_->Redo()); break;
        }
        if (i % 2500 == 2499) {
            ASSERT_EQ(FreshSegments(), StaticSegmentsOf(World())) << "after edit " << i;
        }
    }
    EXPECT_GT(model_->EditedCells(), 0);
    EXPECT_EQ(FreshSegments(), StaticSegmentsOf(World()));
    // Every step still held undone (older ones were dropped): the collision follows back too.
    while (model_->UndoDepth() > 0) Apply(model_->Undo());
    EXPECT_EQ(FreshSegments(), StaticSegmentsOf(World()));
}

// What is saved reads back as the edited level and builds the collision the running world has.
TEST_F(EditorWorld, ASavedMapLoadsIntoTheWorldItWasSavedFrom) {
    Load(ShapesLevel());
    model_->Choose(2);
    model_->BeginStroke({1, 2}, false);
    Apply(model_->ContinueStroke({14, 3}));  // past the right edge: the map grows to 15 columns
    model_->EndStroke();
    model_->SetLayer(EditLayer::Bounds);
    model_->Choose(-127);
    Apply(model_->FillRectangle({2, 8}, {5, 9}, false));
    test::TempDir dir;
    const std::string file = dir.File("edited.tmj");
    EXPECT_EQ(SaveLevel(model_->Level(), file), "Saved " + file);

    const MapLevel read = ReadLevel(file);
    ASSERT_EQ(DescriptionProblem(read.level), "");
    const LayerDescription& saved = *read.level.Foreground();
    const LayerDescription& edited = *model_->Level().Foreground();
    EXPECT_EQ(saved.mapW, 15);
    EXPECT_EQ(saved.tiles, edited.tiles);
    EXPECT_EQ(saved.bounds, edited.bounds);
    EXPECT_EQ(read.level.playerStart, model_->Level().playerStart);
    TLevel reloaded;
    reloaded.Init(kSubStepsPerFrame);
    reloaded.LoadDescription(std::make_shared<const LevelDescription>(read.level));
    EXPECT_EQ(StaticSegmentsOf(*reloaded._FGLayer->spaceMap), StaticSegmentsOf(World()));
}

TEST_F(EditorWorld, ASaveThatCannotBeWrittenWritesNothing) {
    Load(ShapesLevel());
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("taken.tmj"));  // a folder where the map would go
    const std::string note = SaveLevel(model_->Level(), dir.File("taken.tmj"));
    EXPECT_EQ(note.rfind("Not saved: ", 0), 0u) << note;
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1u) << "no tile set or picture written beside it";

    EXPECT_EQ(SaveTarget("maps/mine.tmj", false, 0), "maps/mine.tmj");
    const std::string stamped = SaveTarget("level0", true, 0);
    EXPECT_EQ(stamped.rfind("quorvale-level-", 0), 0u);
    EXPECT_EQ(stamped.size(), std::string("quorvale-level-YYYYMMDD-HHMMSS.tmj").size());
}

// The game on the small level, with its player's squid at (36, 60).
class EditorGame : public EditorWorld {
protected:
    void SetUp() override {
        chosen_ = ChosenLevel();
        OpenTestWindow();
        PrepareGame();
        ChooseLevel({std::make_shared<const LevelDescription>(ShapesLevel()), "shapes-fixture"});
        StartGame();
        model_.emplace(ShapesLevel());
        live_.emplace(*CurrentLevel);
    }
    void TearDown() override {
        EditorWorld::TearDown();
        ChooseLevel(chosen_);
    }
    CutBodies PaintBlock(Cell cell) {
        model_->SetLayer(EditLayer::Foreground);
        model_->Choose(1);
        Apply(model_->Paint(cell));
        return ClearBodiesCutBy(live_->Added());
    }
    float FastestBody() {
        float fastest = 0.0f;
        World().EachShape([&](const ShapeInfo& s) {
            if (s.isStatic || !s.object) return;
            const CPVect v = s.object->GetBody()->GetVelocity();
            fastest = std::max(fastest, std::hypot(v.x, v.y));
        });
        return fastest;
    }
    LevelChoice chosen_;
};

TEST_F(EditorGame, RockPaintedOverBodiesTakesThemOutAndLeavesTheRestingOnes) {
    // A ball, a released squid and the player each get a block painted over them; a ball resting
    // on the floor sees the floor's run made again beside it and stays.
    auto resting = TBall::Spawn(CurrentLevel->_FGLayer, Vec2(250.0f, 125.0f));
    Step(60);
    ASSERT_NEAR(resting->_body->GetPosition().GetY(), 129.0f, 1.0f);
    const CutBodies floor = PaintBlock({8, 5});  // on the floor, left of the ball (x 192..216)
    EXPECT_EQ(floor.balls, 0);
    EXPECT_EQ(TBall::Count(), 1);

    const int32_t squidsAndSegments = TSquid::Count();
    auto ball = TBall::Spawn(CurrentLevel->_FGLayer, Vec2(132.0f, 36.0f));                    // in cell 5,1
    auto squid = TSquid::Spawn(CurrentLevel->_FGLayer, Vec2(180.0f, 84.0f), kReleasedSquid);  // in cell 7,3
    ASSERT_GT(TSquid::Count(), squidsAndSegments + 1);
    const CutBodies ballCut = PaintBlock({5, 1});
    EXPECT_EQ(ballCut.balls, 1);
    EXPECT_EQ(TBall::Count(), 1);
    const CutBodies squidCut = PaintBlock({7, 3});
    EXPECT_EQ(squidCut.squids, 1);
    EXPECT_EQ(TSquid::Count(), squidsAndSegments) << "the squid went, and its tentacle with it";

    PlayerSquid->MoveTo(Vec2(132.0f, 84.0f));  // in cell 5,3
    Step(1);
    const CutBodies playerCut = PaintBlock({5, 3});
    EXPECT_TRUE(playerCut.player);
    EXPECT_NEAR(PlayerSquid->_body->GetPosition().GetX(), 36.0f, 0.5f);
    EXPECT_NEAR(PlayerSquid->_body->GetPosition().GetY(), 60.0f, 0.5f);
    EXPECT_NE(PlayerNotice(), "");
    for (int i = 0; i < 30; ++i) {
        Step(1);
        EXPECT_LT(FastestBody(), 3000.0f) << "frame " << i;
    }
    EXPECT_NEAR(resting->_body->GetPosition().GetY(), 129.0f, 1.0f);
}

}  // namespace
}  // namespace quorvale
