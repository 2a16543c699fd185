// The running world follows the editor: the collision of the painted cells changes in the space
// and nothing else does, bodies answer at once, and a saved map builds the collision the world
// had (random series of edits: test_editor_random.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/editor_host.hpp"
#include "editor/cut_bodies.hpp"
#include "editor/edit_model.hpp"
#include "editor/editor_host.hpp"
#include "editor/level_save.hpp"
#include "editor/live_collision.hpp"
#include "level/builtin_levels.hpp"
#include "support/editor_fixture.hpp"
#include "support/test_support.hpp"

namespace quorvale {
namespace {

using testing::EditorWorld;
using testing::OpenTestWindow;
using testing::ShapesLevel;

TEST_F(EditorWorld, ErasedGroundDropsARestingBallAndNewRockStopsIt) {
    Load(ShapesLevel());
    constexpr float kRadius = 15.0f;
    auto ball = TBall::Spawn(testing::GameForegroundRef(), Vec2(150.0f, 120.0f));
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

// The editor knows the game only through its host: the squid the host names as the player is the
// one brought back (by the host) when rock is painted over it, whatever the game's own player is.
class HostOfOneSquid final : public EditorHost {
public:
    HostOfOneSquid(std::shared_ptr<TLevel> level, const TSquid* player) : level_(std::move(level)), player_(player) {}
    std::shared_ptr<TLevel> Level() const override { return level_; }
    const TSquid* Player() const override { return player_; }
    CPVect PointerInLevel() const override { return Vec2(0.0f, 0.0f); }
    const std::string& LevelName() const override { return name_; }
    void MovePlayerStart(CPVect) override {}
    void BringPlayerBack() override { ++broughtBack; }
    int32_t broughtBack = 0;

private:
    std::shared_ptr<TLevel> level_;
    const TSquid* player_;
    std::string name_ = "host-fixture";
};

TEST_F(EditorWorld, RockOverTheHostsPlayerAsksTheHostToBringItBack) {
    Load(ShapesLevel());
    // A squid in cell 10,3 (its tentacle along row 3 to the left) and a ball in cell 5,1.
    auto player = TSquid::Spawn(Game().CurrentLevel->_FGLayer, Vec2(252.0f, 84.0f), kReleasedSquid);
    auto ball = TBall::Spawn(Game().CurrentLevel->_FGLayer, Vec2(132.0f, 36.0f));
    HostOfOneSquid host(Game().CurrentLevel, player.get());
    model_->SetLayer(EditLayer::Foreground);
    model_->Choose(1);

    Apply(model_->Paint({5, 1}));
    const CutBodies overBall = ClearBodiesCutBy(host, live_->Added());
    EXPECT_EQ(overBall.balls, 1);
    EXPECT_FALSE(overBall.player);
    EXPECT_EQ(host.broughtBack, 0);

    Apply(model_->Paint({10, 3}));
    const CutBodies overPlayer = ClearBodiesCutBy(host, live_->Added());
    EXPECT_TRUE(overPlayer.player);
    EXPECT_EQ(overPlayer.squids, 0) << "the host's player is not taken out of the world";
    EXPECT_EQ(host.broughtBack, 1);
    EXPECT_NE(player->_body, nullptr);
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
    std::vector<std::string> own;
    EXPECT_EQ(SaveLevel(model_->Level(), file, own), "Saved " + file);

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
    std::vector<std::string> own;
    const std::string note = SaveLevel(model_->Level(), dir.File("taken.tmj"), own);
    EXPECT_EQ(note.rfind("Not saved: ", 0), 0u) << note;
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1u) << "no tile set or picture written beside it";

    EXPECT_EQ(SaveTarget("maps/mine.tmj", false, 0), "maps/mine.tmj");
    // A TMX map is kept: the JSON map goes beside it.
    EXPECT_EQ(SaveTarget("maps/mine.tmx", false, 0), "maps/mine.tmj");
    EXPECT_EQ(SaveTarget("maps/mine.tmx.gz", false, 0), "maps/mine.tmj");
    const std::string stamped = SaveTarget("level0", true, 0);
    EXPECT_EQ(stamped.rfind("quorvale-level-", 0), 0u);
    EXPECT_EQ(stamped.size(), std::string("quorvale-level-YYYYMMDD-HHMMSS.tmj").size());
}

// A TMX map and its .tsx tile set are kept as they are: the save is a .tmj of the map's name beside
// them, which names the .tsx as the TMX did (neither it nor its picture is written again), and it
// reads back as the same level.
TEST(EditorSave, ATmxMapIsSavedBesideItselfAndKept) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("pictures"));
    std::filesystem::copy_file(std::string(QUORVALE_SOURCE_DIR) + "/tests/data/maps/pictures/a.png",
                               dir.File("pictures/a.png"));
    test::WriteTextFile(dir.File("rock.tsx"),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<tileset name=\"a\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"8\" columns=\"4\">\n"
                        " <image source=\"pictures/a.png\" width=\"64\" height=\"32\"/>\n</tileset>\n");
    test::WriteTextFile(dir.File("cave.tmx"),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<map orientation=\"orthogonal\" width=\"4\" height=\"2\" tilewidth=\"16\" tileheight=\"16\">\n"
                        " <tileset firstgid=\"1\" source=\"rock.tsx\"/>\n"
                        " <layer id=\"1\" name=\"ground\" width=\"4\" height=\"2\">\n"
                        "  <data encoding=\"csv\">1,2,3,4,\n5,6,7,8</data>\n </layer>\n</map>\n");
    const std::string map = dir.File("cave.tmx");
    const MapLevel loaded = ReadLevel(map);
    std::map<std::string, std::string> before;
    for (const char* name : {"cave.tmx", "rock.tsx", "pictures/a.png"})
        before[name] = test::ReadTextFile(dir.File(name));

    const std::string target = SaveTarget(map, false, 0);
    EXPECT_EQ(target, dir.File("cave.tmj"));
    std::vector<std::string> own = FilesOfLoadedMap(loaded.level, map);
    EXPECT_EQ(SaveLevel(loaded.level, target, own), "Saved " + target);
    for (const auto& [name, bytes] : before) EXPECT_EQ(test::ReadTextFile(dir.File(name)), bytes) << name;
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
        files.insert(std::filesystem::relative(entry.path(), dir.Path()).generic_string());
    }
    EXPECT_EQ(files, (std::set<std::string>{"cave.tmj", "cave.tmx", "pictures", "pictures/a.png", "rock.tsx"}));
    const MapLevel saved = ReadLevel(target);
    // The .tmj names the TSX tile set as the TMX did, not a copy of it.
    ASSERT_EQ(saved.level.mapTilesets.size(), 1u);
    EXPECT_EQ(saved.level.mapTilesets[0].source, "rock.tsx");
    EXPECT_EQ(saved.level.Foreground()->tiles, loaded.level.Foreground()->tiles);
    EXPECT_EQ(saved.level.Foreground()->tileSet.picture, loaded.level.Foreground()->tileSet.picture);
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
        live_.emplace(testing::GameLevel());
    }
    void TearDown() override {
        EditorWorld::TearDown();
        ChooseLevel(chosen_);
    }
    CutBodies PaintBlock(Cell cell) {
        model_->SetLayer(EditLayer::Foreground);
        model_->Choose(1);
        Apply(model_->Paint(cell));
        return ClearBodiesCutBy(GameForEditor(), live_->Added());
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
    auto resting = TBall::Spawn(testing::GameForegroundRef(), Vec2(250.0f, 125.0f));
    Step(60);
    ASSERT_NEAR(resting->_body->GetPosition().GetY(), 129.0f, 1.0f);
    const CutBodies floor = PaintBlock({8, 5});  // on the floor, left of the ball (x 192..216)
    EXPECT_EQ(floor.balls, 0);
    EXPECT_EQ(TBall::Count(), 1);

    const int32_t squidsAndSegments = TSquid::Count();
    auto ball = TBall::Spawn(testing::GameForegroundRef(), Vec2(132.0f, 36.0f));                    // in cell 5,1
    auto squid = TSquid::Spawn(testing::GameForegroundRef(), Vec2(180.0f, 84.0f), kReleasedSquid);  // in cell 7,3
    ASSERT_GT(TSquid::Count(), squidsAndSegments + 1);
    const CutBodies ballCut = PaintBlock({5, 1});
    EXPECT_EQ(ballCut.balls, 1);
    EXPECT_EQ(TBall::Count(), 1);
    const CutBodies squidCut = PaintBlock({7, 3});
    EXPECT_EQ(squidCut.squids, 1);
    EXPECT_EQ(TSquid::Count(), squidsAndSegments) << "the squid went, and its tentacle with it";

    testing::Player()->MoveTo(Vec2(132.0f, 84.0f));  // in cell 5,3
    Step(1);
    const CutBodies playerCut = PaintBlock({5, 3});
    EXPECT_TRUE(playerCut.player);
    EXPECT_NEAR(testing::Player()->_body->GetPosition().GetX(), 36.0f, 0.5f);
    EXPECT_NEAR(testing::Player()->_body->GetPosition().GetY(), 60.0f, 0.5f);
    EXPECT_NE(PlayerNotice(), "");
    for (int i = 0; i < 30; ++i) {
        Step(1);
        EXPECT_LT(FastestBody(), 3000.0f) << "frame " << i;
    }
    EXPECT_NEAR(resting->_body->GetPosition().GetY(), 129.0f, 1.0f);
}

// The editor's S moves the start: the player's squid, painted over, comes back there instead.
TEST_F(EditorGame, AMovedStartIsWhereThePlayerComesBack) {
    MovePlayerStart(Vec2(200.0f, 60.0f));
    testing::Player()->MoveTo(Vec2(132.0f, 84.0f));  // in cell 5,3
    Step(1);
    EXPECT_TRUE(PaintBlock({5, 3}).player);
    EXPECT_NEAR(testing::Player()->_body->GetPosition().GetX(), 200.0f, 0.5f);
    EXPECT_NEAR(testing::Player()->_body->GetPosition().GetY(), 60.0f, 0.5f);
    // A new start of the game takes the level's own start again.
    EndGame();
    PrepareGame();
    StartGame();
    EXPECT_EQ(PlayerStart(), Vec2(36.0f, 60.0f));
    live_.reset();
    live_.emplace(testing::GameLevel());
}

}  // namespace
}  // namespace quorvale
