#include "level/level.hpp"

#include <algorithm>
#include <cmath>

#include "level/level0_tables.hpp"
#include "platform/kit.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {
namespace {

constexpr float kOneSixtieth = 0.016666668f;  // 1/60 in single precision
// Cells about a ball's size, about four per shape: measured fastest with balls alone and with
// many squids. The moving shapes' hash grows with their number, since the left button adds 60
// balls a second and nothing caps them.
constexpr float kHashCellSize = kWorldHashCellSize;
constexpr int32_t kHashCellsPerShape = 4;
constexpr int32_t kSolverIterations = 10;

// Truncation toward zero, kept defined for targets beyond the integer range (a body flung far
// away) by holding them at the range's ends.
int32_t TruncateToInt(float v) {
    constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
    if (!(v == v)) return 0;
    if (v >= kLimit) return static_cast<int32_t>(kLimit);
    if (v <= -kLimit) return -static_cast<int32_t>(kLimit);
    return static_cast<int32_t>(v);
}

// The camera's scroll along one side: within the level, or, for a level narrower (or lower) than
// the window (maxScroll < 0), the level in the middle of the window with the rest black around it.
int32_t CameraScroll(int32_t target, int32_t maxScroll) {
    if (maxScroll < 0) return maxScroll / 2;
    return std::clamp(target, 0, maxScroll);
}

// A tile set of level 0 and the layer drawn from it, straight from the tables.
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

ImageRef LoadTilePicture(const TileSetDescription& set) {
    if (!set.picture.builtIn.empty()) {
        return LoadImageCells("incbin::" + set.picture.builtIn, set.tileW, set.tileH, 0, set.tileCount);
    }
    return LoadImageCellsFromPng(
        set.picture.png.data(), set.picture.png.size(), set.tileW, set.tileH, 0, set.tileCount);
}

// The tile set keeps a reference to the description's sequence table, which the level keeps.
std::shared_ptr<TTileSet> CreateTileSet(const TileSetDescription& set) {
    auto tileSet = std::make_shared<TTileSet>();
    tileSet->InitWithImage(
        set.name, LoadTilePicture(set), set.tileW, set.tileH, set.overlap, set.tileCount, set.sequences);
    return tileSet;
}

std::shared_ptr<TLayer> CreateLayer(const LayerDescription& plan, const std::shared_ptr<TTileSet>& tileSet) {
    auto layer = std::make_shared<TLayer>();
    layer->Init(tileSet, plan.tiles, plan.mapW, plan.mapH);
    layer->ShiftX = plan.shiftX;
    layer->ShiftY = plan.shiftY;
    layer->HorzRepPat = plan.repeatX;
    layer->VertRepPat = plan.repeatY;
    // Only the foreground's collision is the world's; the others' spaces are never stepped.
    if (plan.role == LayerRole::Foreground) {
        for (const SegmentDescription& s : CollisionSegments(plan))
            layer->ExtraSegments.push_back({Vec2(s.ax, s.ay), Vec2(s.bx, s.by)});
    }
    layer->SetBoundMap(plan.bounds);  // an empty table is a map of zeros
    return layer;
}

// The world's settings, on the foreground's space.
void ConfigureWorld(TLevel& level) {
    CPSpace& world = *level._FGLayer->spaceMap;
    SizeStaticHash(level);
    world.UseGrowingActiveHash(kHashCellSize, kHashCellsPerShape);
    world.SetIterations(kSolverIterations);
    // Balls pass through the border (and leave the level); everything else is held in.
    world.AddCollisionPairFunc(kBallCollisionType, kBorderCollisionType, nullptr, nullptr);
    level._maxScrollH = level._FGLayer->maxLevelH - WindowHeight();
    level._maxScrollW = level._FGLayer->maxLevelW - WindowWidth();
}

}  // namespace

CollisionWindow CollisionAround(const LayerDescription& foreground, CPVect point, float reach) {
    const CellPixels cell = CollisionCellPixels(foreground.tileSet.tileW, foreground.tileSet.tileH);
    const int32_t cellW = std::max(cell.w, 1), cellH = std::max(cell.h, 1);
    const int32_t columns = std::max(foreground.mapW, 1), rows = std::max(foreground.mapH, 1);
    // Two cells more than the reach and the border's thickness: the window's own edges (a border,
    // shapes' edges cut open) stay out of it.
    const float margin = std::max(reach, 0.0f) + 2.0f * kBorderRadius;  // the border is that thick
    const auto cellsFor = [margin](int32_t pixels) {
        return static_cast<int32_t>(std::ceil(margin / static_cast<float>(pixels))) + 2;
    };
    const auto cellOf = [](float v, int32_t pixels, int32_t count) {
        const float c = std::floor(std::clamp(v, 0.0f, static_cast<float>(count) * static_cast<float>(pixels)) /
                                   static_cast<float>(pixels));
        return std::clamp(static_cast<int32_t>(c), 0, count - 1);
    };
    const int32_t column = cellOf(point.x, cellW, columns), row = cellOf(point.y, cellH, rows);
    const int32_t left = std::max(0, column - cellsFor(cellW));
    const int32_t right = std::min(columns - 1, column + cellsFor(cellW));
    const int32_t bottom = std::min(rows - 1, row + cellsFor(cellH));

    auto window = std::make_shared<LayerDescription>();
    window->name = foreground.name;
    window->role = foreground.role;
    window->tileSet = foreground.tileSet;
    window->tileSet.picture = {};
    window->mapW = right - left + 1;
    window->mapH = bottom + 1;
    const auto cut = [&](const IntTable& table) {
        IntTable out;
        for (int32_t r = 0; r <= bottom && r < static_cast<int32_t>(table.size()); ++r) {
            const IntRow& from = table[static_cast<size_t>(r)];
            IntRow part;
            for (int32_t c = left; c <= right && c < static_cast<int32_t>(from.size()); ++c) {
                part.push_back(from[static_cast<size_t>(c)]);
            }
            out.push_back(std::move(part));
        }
        return out;
    };
    window->tiles = cut(foreground.tiles);
    window->bounds = cut(foreground.bounds);

    auto tileSet = std::make_shared<TTileSet>();
    const TileSetDescription& set = window->tileSet;
    tileSet->InitWithImage(set.name, nullptr, set.tileW, set.tileH, set.overlap, set.tileCount, set.sequences);
    CollisionWindow out;
    out.layer = CreateLayer(*window, tileSet);
    out.cells = std::move(window);
    out.origin = Vec2(static_cast<float>(left * cellW), 0.0f);
    return out;
}

void SizeStaticHash(TLevel& level) {
    CPSpace& world = *level._FGLayer->spaceMap;
    world.ResizeStaticHash(kHashCellSize, kHashCellsPerShape * world.StaticShapeCount());
}

std::shared_ptr<TTileSet> CreateBack1TileSet() { return CreateTileSet(kBack1); }
std::shared_ptr<TLayer> CreateBack1Layer(const std::shared_ptr<TTileSet>& tileSet) {
    return CreateLayer(kBack1, tileSet);
}
std::shared_ptr<TTileSet> CreateL1TileSet() { return CreateTileSet(kL1); }
std::shared_ptr<TLayer> CreateL1Layer(const std::shared_ptr<TTileSet>& tileSet) { return CreateLayer(kL1, tileSet); }

void TLevel::Init(int32_t steps) {
    _steps = steps;
    _dt = steps != 0 ? kOneSixtieth / static_cast<float>(steps) : 0.0f;
}

void TLevel::Load(int32_t lvl) {
    _lvl = lvl;
    if (lvl == 0) return LoadDescription(std::make_shared<const LevelDescription>(Level0Description()));
    // Only level 0 has a number; before a level has been built there is no world to configure.
    if (_FGLayer) ConfigureWorld(*this);
}

void TLevel::LoadDescription(std::shared_ptr<const LevelDescription> description) {
    _description = std::move(description);
    _layers.clear();
    _BGLayer = _FGLayer = nullptr;
    _BGTileSet = _FGTileSet = nullptr;
    for (const LayerDescription& plan : _description->layers) {
        auto tileSet = CreateTileSet(plan.tileSet);
        auto layer = CreateLayer(plan, tileSet);
        if (plan.role == LayerRole::Background) {
            _BGTileSet = tileSet;
            _BGLayer = layer;
        } else if (plan.role == LayerRole::Foreground) {
            _FGTileSet = tileSet;
            _FGLayer = layer;
        }
        _layers.push_back(std::move(layer));
    }
    if (!_FGLayer) return;
    _FGLayer->spaceMap->SetGravity(_description->gravity);
    ConfigureWorld(*this);
}

void TLevel::update(CPVect target) {
    if (!_FGLayer) return;
    TLayer& fg = *_FGLayer;
    fg.ScrollY = TruncateToInt(target.GetY());
    fg.ScrollX = TruncateToInt(target.GetX());
    for (int32_t i = 0; i < _steps; ++i) fg.spaceMap->DoStep(_dt);
    fg.ScrollX = CameraScroll(fg.ScrollX, _maxScrollW);
    fg.ScrollY = CameraScroll(fg.ScrollY, _maxScrollH);
    // Every other layer follows the camera by its parallax factor (level 0's background: a third).
    const std::vector<LayerDescription>& plans = _description->layers;
    for (size_t i = 0; i < _layers.size(); ++i) {
        if (_layers[i] == _FGLayer) continue;
        _layers[i]->ScrollTo(plans[i].parallaxX.Apply(fg.ScrollX), plans[i].parallaxY.Apply(fg.ScrollY));
    }
    fg.ScrollTo(fg.ScrollX, fg.ScrollY);
}

// Layers in the description's order; one less than opaque is blended at its opacity, and the
// draw state is put back as it was. Object layers are drawn where they stand among them.
void TLevel::Draw() {
    if (!_FGLayer) return;
    const std::vector<LayerDescription>& plans = _description->layers;
    for (size_t i = 0; i < _layers.size(); ++i) {
        DrawObjectLayersAfter(i);
        if (!plans[i].visible) continue;
        if (plans[i].opacity >= 1.0f) {
            _layers[i]->Draw();
            continue;
        }
        const int32_t blend = GetBlend();
        const float alpha = GetAlpha();
        SetBlend(3);
        SetAlpha(plans[i].opacity);
        _layers[i]->Draw();
        SetBlend(blend);
        SetAlpha(alpha);
    }
    DrawObjectLayersAfter(_layers.size());
}

void TLevel::DrawObjectLayersAfter(size_t tileLayers) {
    if (_drawObjectLayersAfter) _drawObjectLayersAfter(tileLayers);
}

}  // namespace quorvale
