#include "level/level.hpp"

#include "level/level0_tables.hpp"
#include "platform/kit.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {
namespace {

constexpr float kOneSixtieth = 0.016666668f;  // 1/60 in single precision
// Cells about a ball's size, about four per shape: measured fastest with balls alone and with
// many squids. The moving shapes' hash grows with their number, since the left button adds 60
// balls a second and nothing caps them.
constexpr float kHashCellSize = 30.0f;
constexpr int32_t kHashCellsPerShape = 4;
constexpr int32_t kSolverIterations = 10;
constexpr CPVect kWorldGravity{0.0f, 600.0f};

// Truncation toward zero, kept defined for targets beyond the integer range (a body flung far
// away) by holding them at the range's ends.
int32_t TruncateToInt(float v) {
    constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
    if (!(v == v)) return 0;
    if (v >= kLimit) return static_cast<int32_t>(kLimit);
    if (v <= -kLimit) return -static_cast<int32_t>(kLimit);
    return static_cast<int32_t>(v);
}

// A tile set of level 0 and the layer drawn from it.
struct LayerPlan {
    const char* identifier;  // the picture is "<identifier>TileSet.png"
    int32_t tileW, tileH, overlap, tileCount;
    const IntTable& sequences;
    const IntTable& map;
    int32_t mapW, mapH;
    const IntTable& boundMap;
};

const LayerPlan kBack1{"BACK1", 40, 24, 0, 28, Back1Sequences, Back1Map, 18, 19, Back1BoundMap};
const LayerPlan kL1{"L1", 24, 24, 0, 19, L1Sequences, L1Map, 84, 32, L1BoundMap};

std::shared_ptr<TTileSet> CreateTileSet(const LayerPlan& plan) {
    auto tileSet = std::make_shared<TTileSet>();
    tileSet->Init(plan.identifier, plan.tileW, plan.tileH, plan.overlap, plan.tileCount, plan.sequences);
    return tileSet;
}

std::shared_ptr<TLayer> CreateLayer(const LayerPlan& plan, const std::shared_ptr<TTileSet>& tileSet) {
    auto layer = std::make_shared<TLayer>();
    layer->Init(tileSet, plan.map, plan.mapW, plan.mapH);
    layer->SetBoundMap(plan.boundMap);
    return layer;
}

}  // namespace

std::shared_ptr<TTileSet> CreateBack1TileSet() { return CreateTileSet(kBack1); }
std::shared_ptr<TLayer> CreateBack1Layer(const std::shared_ptr<TTileSet>& tileSet) { return CreateLayer(kBack1, tileSet); }
std::shared_ptr<TTileSet> CreateL1TileSet() { return CreateTileSet(kL1); }
std::shared_ptr<TLayer> CreateL1Layer(const std::shared_ptr<TTileSet>& tileSet) { return CreateLayer(kL1, tileSet); }

int32_t TLevel::Init(int32_t steps) {
    _steps = steps;
    _dt = steps != 0 ? kOneSixtieth / static_cast<float>(steps) : 0.0f;
    return 0;
}

int32_t TLevel::Load(int32_t lvl) {
    _lvl = lvl;
    if (lvl == 0) {
        _BGTileSet = CreateBack1TileSet();
        _BGLayer = CreateBack1Layer(_BGTileSet);
        _BGLayer->ShiftY = 20;
        _BGLayer->HorzRepPat = kRepeatWrap;
        _BGLayer->VertRepPat = kRepeatHold;
        _FGTileSet = CreateL1TileSet();
        _FGLayer = CreateL1Layer(_FGTileSet);
        _FGLayer->spaceMap->SetGravity(kWorldGravity);
    }
    // Only level 0 exists; before it has been built there is no world to configure.
    if (!_FGLayer) return 0;
    CPSpace& world = *_FGLayer->spaceMap;
    world.ResizeStaticHash(kHashCellSize, kHashCellsPerShape * world.StaticShapeCount());
    world.UseGrowingActiveHash(kHashCellSize, kHashCellsPerShape);
    world.SetIterations(kSolverIterations);
    // Balls pass through the border (and leave the level); everything else is held in.
    world.AddCollisionPairFunc(kBallCollisionType, kBorderCollisionType, nullptr, nullptr);
    _maxScrollH = _FGLayer->maxLevelH - WindowHeight();
    _maxScrollW = _FGLayer->maxLevelW - WindowWidth();
    return 0;
}

int32_t TLevel::update(int32_t, CPVect target) {
    if (!_FGLayer) return 0;
    TLayer& fg = *_FGLayer;
    fg.ScrollY = TruncateToInt(target.GetY());
    fg.ScrollX = TruncateToInt(target.GetX());
    for (int32_t i = 0; i < _steps; ++i) fg.spaceMap->DoStep(_dt);
    // The lower bound comes last, so a level smaller than the window ends at scroll 0.
    if (fg.ScrollX > _maxScrollW) fg.ScrollX = _maxScrollW;
    if (fg.ScrollY > _maxScrollH) fg.ScrollY = _maxScrollH;
    if (fg.ScrollX < 0) fg.ScrollX = 0;
    if (fg.ScrollY < 0) fg.ScrollY = 0;
    _BGLayer->ScrollTo(fg.ScrollX / 3, (-fg.ScrollY) / 3);
    fg.ScrollTo(fg.ScrollX, fg.ScrollY);
    return 0;
}

int32_t TLevel::Draw() {
    if (!_FGLayer) return 0;
    _BGLayer->Draw();
    _FGLayer->Draw();
    return 0;
}

}  // namespace quorvale
