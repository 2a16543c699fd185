/*
 * Keeps the static segments of the foreground's physics space in step with edits, without
 * rebuilding the layer. The constructor records what the space holds; Apply then turns an edit's
 * changes into Remove and Add calls and brings the game's layers up to the model. Bound codes,
 * tile shapes and the level's border all go through held_, which finds a shape by its segment's
 * value, so a segment must be worked out the same way when it is removed as when it was added.
 */
#include "editor/live_collision.hpp"

#include <algorithm>
#include <iterator>

#include "physics/shape.hpp"
#include "physics/space.hpp"
#include "platform/kit.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {
namespace {

constexpr size_t Index(int32_t v) { return static_cast<size_t>(v); }

// Radius and type are 0 to match how these edges are held in the space. The sort is what lets
// FollowTileShapes compare two lists with set_difference.
std::vector<StaticSegment> ShapeEdgesOf(const std::vector<SegmentDescription>& described) {
    std::vector<StaticSegment> edges;
    edges.reserve(described.size());
    for (const SegmentDescription& s : described) edges.push_back({Vec2(s.ax, s.ay), Vec2(s.bx, s.by), 0.0f, 0});
    std::sort(edges.begin(), edges.end());
    return edges;
}

// The pixel size is derived from the new cell counts: 40 columns of 32-pixel tiles give a
// maxLevelW of 1280. Border reads these sizes, so a resize has to come through here before the
// border moves.
void CopyCells(TLayer& layer, const LayerDescription& described) {
    layer.MapW = described.mapW;
    layer.MapH = described.mapH;
    layer.MapData = described.tiles;
    if (described.role == LayerRole::Foreground) layer.BoundMap = described.bounds;
    layer.maxLevelW = layer.MapW * layer.TileSet->TileW;
    layer.maxLevelH = layer.MapH * layer.TileSet->TileH;
}

}  // namespace

std::vector<StaticSegment> StaticSegmentsOf(const CPSpace& space) {
    std::vector<StaticSegment> segments;
    space.EachShape([&](const ShapeInfo& s) {
        if (s.isStatic && s.kind == ShapeInfo::Kind::Segment) segments.push_back({s.a, s.b, s.radius, s.collisionType});
    });
    std::sort(segments.begin(), segments.end());
    return segments;
}

// Keeps a plain pointer, so the level must outlive this object.
LiveCollision::LiveCollision(TLevel& level) : level_(&level) {
    TLayer& fg = *level_->_FGLayer;
    fg.spaceMap->EachShape([&](const ShapeInfo& s) {
        if (s.isStatic && s.kind == ShapeInfo::Kind::Segment)
            held_.emplace(StaticSegment{s.a, s.b, s.radius, s.collisionType}, s.object);
    });
    // The edges the layer was built with are the starting point for the first comparison; with an
    // empty list, FollowTileShapes would add every one of them again.
    std::vector<SegmentDescription> extra;
    for (const auto& [a, b] : fg.ExtraSegments) extra.push_back({a.GetX(), a.GetY(), b.GetX(), b.GetY()});
    shapeEdges_ = ShapeEdgesOf(extra);
    border_ = Border();
    hashedFor_ = held_.size();
}

std::vector<StaticSegment> LiveCollision::Border() const {
    const TLayer& fg = *level_->_FGLayer;
    const float w = static_cast<float>(fg.maxLevelW), h = static_cast<float>(fg.maxLevelH);
    const CPVect corners[] = {Vec2(0, 0), Vec2(w, 0), Vec2(w, h), Vec2(0, h)};
    std::vector<StaticSegment> border;
    // The modulo closes the loop: the fourth side runs from (0, h) back to (0, 0).
    for (size_t i = 0; i < 4; ++i)
        border.push_back({corners[i], corners[(i + 1) % 4], kBorderRadius, kBorderCollisionType});
    return border;
}

void LiveCollision::Remove(const StaticSegment& segment) {
    auto found = held_.find(segment);
    if (found == held_.end()) return;
    level_->_FGLayer->spaceMap->RemoveStaticShape(found->second);
    // The entry goes together with the shape, since held_ has only a raw pointer to it.
    held_.erase(found);
    ++removed_;
}

void LiveCollision::Add(const StaticSegment& segment) {
    TLayer& fg = *level_->_FGLayer;
    auto shape = CPSegmentShape::Create(fg.staticBodyMap, segment.a, segment.b, segment.radius);
    if (segment.type != 0) shape->SetCollisionType(segment.type);
    shape->SetElasticity(0.0f);
    shape->SetFriction(1.0f);
    fg.spaceMap->AddStaticShape(shape);
    held_.emplace(segment, shape.get());
    added_.push_back(segment);
}

// `before` must be the code the space reflects now, or its edges are not found and stay solid. A
// side both codes share is taken out and put back, so it is listed in added_ too.
void LiveCollision::ChangeBoundCell(Cell cell, int32_t before, int32_t after) {
    const TLayer& fg = *level_->_FGLayer;
    const CellPixels pixels = CollisionCellPixels(fg.TileSet->TileW, fg.TileSet->TileH);
    const BoundSegments gone = SegmentsOfBoundCode(before, cell.x, cell.y, pixels.w, pixels.h);
    for (int32_t i = 0; i < gone.count; ++i) {
        const auto& [a, b] = gone.segment[Index(i)];
        Remove({a, b, 0.0f, 0});
    }
    const BoundSegments made = SegmentsOfBoundCode(after, cell.x, cell.y, pixels.w, pixels.h);
    for (int32_t i = 0; i < made.count; ++i) {
        const auto& [a, b] = made.segment[Index(i)];
        Add({a, b, 0.0f, 0});
    }
}

// The shapes' edges are worked out again from the cells (cheap, no physics), and only those that
// differ from the ones in the space are taken out or put in: the edges of the changed cells, the
// edges their neighbours shared with them, and the joined runs through them.
void LiveCollision::FollowTileShapes(const LayerDescription& foreground) {
    const std::vector<SegmentDescription> described = CollisionSegments(foreground);
    std::vector<StaticSegment> now = ShapeEdgesOf(described);
    std::vector<StaticSegment> gone, made;
    // If the old list is A, B, C and the new one B, C, D, then A is gone and D is made, while B
    // and C keep their shapes.
    std::set_difference(shapeEdges_.begin(), shapeEdges_.end(), now.begin(), now.end(), std::back_inserter(gone));
    std::set_difference(now.begin(), now.end(), shapeEdges_.begin(), shapeEdges_.end(), std::back_inserter(made));
    for (const StaticSegment& s : gone) Remove(s);
    for (const StaticSegment& s : made) Add(s);
    shapeEdges_ = std::move(now);
    // A later rebuild of the layer makes what is in the space now.
    TLayer& fg = *level_->_FGLayer;
    fg.ExtraSegments.clear();
    for (const SegmentDescription& s : described) fg.ExtraSegments.push_back({Vec2(s.ax, s.ay), Vec2(s.bx, s.by)});
}

// border_ still holds the old sides here, which is how they are found once the layer's size has
// changed.
void LiveCollision::MoveBorder() {
    for (const StaticSegment& s : border_) Remove(s);
    border_ = Border();
    for (const StaticSegment& s : border_) Add(s);
}

// Collision follows each change's before and after value, then the layers' cells follow the
// model (the whole table when the size changed, since the cells a shrink drops are out of reach).
void LiveCollision::Apply(const EditModel& model, const EditResult& result) {
    // Emptied on each call, so that added_ covers this edit alone when the session clears the
    // bodies its new segments cut.
    added_.clear();
    TLayer& fg = *level_->_FGLayer;
    const LayerDescription& foreground = *model.Level().Foreground();
    bool tilesChanged = false, backgroundChanged = false;
    for (const CellChange& change : result.changes) {
        switch (change.layer) {
            case EditLayer::Bounds: ChangeBoundCell(change.cell, change.before, change.after); break;
            // Only noted here: a tile's edges can join its neighbours', so they are worked out
            // once, after the whole batch.
            case EditLayer::Foreground: tilesChanged = true; break;
            case EditLayer::Background: backgroundChanged = true; break;
        }
    }
    if (result.foregroundResized) {
        CopyCells(fg, foreground);
        // Negative when the level is smaller than the window: 640 pixels in an 800-pixel window
        // give -160, which the editor's camera treats as 0.
        level_->_maxScrollW = fg.maxLevelW - WindowWidth();
        level_->_maxScrollH = fg.maxLevelH - WindowHeight();
        MoveBorder();
    } else {
        for (const CellChange& change : result.changes) {
            if (change.layer == EditLayer::Background) continue;
            IntTable& table = change.layer == EditLayer::Bounds ? fg.BoundMap : fg.MapData;
            table[Index(change.cell.y)][Index(change.cell.x)] = change.after;
        }
    }
    if (backgroundChanged && level_->_BGLayer) CopyCells(*level_->_BGLayer, *model.Level().Background());
    // Without shapes in the tile set, changing a tile leaves collision as it is.
    if (tilesChanged && !foreground.tileSet.shapes.empty()) FollowTileShapes(foreground);
    // A hash sized for far fewer shapes than it holds makes every query and step walk long lists.
    if (held_.size() > 2 * hashedFor_) {
        // Sized for 100 segments, the hash is left alone up to 200 and sized again at 201; the
        // next time is then past 402.
        SizeStaticHash(*level_);
        hashedFor_ = held_.size();
    }
}

}  // namespace quorvale
