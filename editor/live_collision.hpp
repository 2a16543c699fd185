// Keeps a running level in step with the editor: the layers' cells and the foreground's static
// collision follow each edit. Only the segments that differ are taken out of the space or put in:
// a bound code's sides for each changed bounds cell, the tile shapes' edges that the changed
// foreground cells make or unmake (with the edges their neighbours shared with them), and the
// border when the map grows or shrinks. The rest of the level's collision stays as it was built.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "editor/edit_model.hpp"
#include "level/level.hpp"

namespace quorvale {

// A static segment as the space holds it: its ends, its radius and its collision type.
struct StaticSegment {
    CPVect a, b;
    float radius = 0.0f;
    int32_t type = 0;

    auto Key() const { return std::tuple(a.x, a.y, b.x, b.y, radius, type); }
    bool operator<(const StaticSegment& other) const { return Key() < other.Key(); }
    bool operator==(const StaticSegment& other) const { return Key() == other.Key(); }
};

// Every static segment of a space, sorted (the order the space took them in is left out).
std::vector<StaticSegment> StaticSegmentsOf(const CPSpace& space);

class LiveCollision {
public:
    // Takes over the static segments the level's foreground has built.
    explicit LiveCollision(TLevel& level);

    // Brings the level's layers and collision to `model`'s level after `result`, the edit that
    // `model` has just made.
    void Apply(const EditModel& model, const EditResult& result);

    // The segments the last Apply put in: whatever a body overlaps among them has been painted
    // over it.
    const std::vector<StaticSegment>& Added() const { return added_; }
    int64_t SegmentsRemoved() const { return removed_; }

private:
    void Remove(const StaticSegment& segment);
    void Add(const StaticSegment& segment);
    void ChangeBoundCell(Cell cell, int32_t before, int32_t after);
    void FollowTileShapes(const LayerDescription& foreground);
    void MoveBorder();
    std::vector<StaticSegment> Border() const;

    TLevel* level_;  // not owned: the session holding this is reset with the level
    std::multimap<StaticSegment, const CPShape*> held_;
    std::vector<StaticSegment> shapeEdges_;  // the tile shapes' segments now in the space, sorted
    std::vector<StaticSegment> border_;
    std::vector<StaticSegment> added_;
    int64_t removed_ = 0;
    size_t hashedFor_ = 0;  // the static shapes the hash was last sized for
};

}  // namespace quorvale
