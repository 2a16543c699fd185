// TTentacle: a chain of small bodies hanging from a parent body, tied with two pin joints per
// link, sinking under a gravity of its own and drawn as fading discs joined by faint lines.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "objects/listed_object.hpp"
#include "physics/cp.hpp"
#include "tiles/layer.hpp"

namespace quorvale {

// A link pinned between other bodies or a wall makes its joints and the contacts fight, and an
// unlimited joint then turns the fight into bursts of thousands of pixels per second. Capped at
// this force a pinned link only stretches. The cap also binds in ordinary motion (a tentacle
// swinging under its own weight pulls harder than this), so the chain is a little soft: every
// stored run is the capped world's (docs/choices.md).
inline constexpr float kTentacleLinkMaxForce = 20000.0f;
// But a bounded force loses to a heavy enough pile: balls wedged between two segments, or a pile
// pushing a squid one way and its tentacle the other, pull a link apart, and a long rain tore the
// player's tentacle over hundreds of pixels and through the floor. So a link also has a longest
// stretch, held by moving the outer segment back after each physics step (no force, nothing to
// win against): a segment is never farther than this beyond its link's length from the one before
// it, or from its squid. The stored runs never reach it (4.5 px at most; the player steered hard,
// 4.7 px).
inline constexpr float kTentacleLinkLongestStretch = 8.0f;

// The way a tentacle is laid out when it is made: straight from its parent, to the left unless
// another direction is asked for.
inline constexpr CPVect kTentacleLeft{-1.0f, 0.0f};

// Where a tentacle laid straight along a direction puts each segment: the body's position, and its
// circle's centre in the world and radius; every body is turned by the same angle.
struct SegmentPlace {
    CPVect body;
    CPVect circle;
    float circleRadius = 0.0f;
};
struct TentacleLayout {
    std::vector<SegmentPlace> segments;  // count + 1 of them, from the parent outwards
    float degrees = 0.0f;                // the turn of every segment body
    std::vector<CPVect> rectCorners;     // the rectangle of segments 1.., in body axes
};

class TTentacle;
// Made by the first Create.
extern std::optional<ObjectList<TTentacle>> TentacleList;
extern std::shared_ptr<TLayer> TentacleLayer;

class TTentacle : public ListedObject<TTentacle, TentacleList, TentacleLayer> {
public:
    std::vector<std::shared_ptr<CPCircleShape>> _ShapePivot;
    std::vector<std::shared_ptr<CPBody>> _BodyRect;
    std::vector<std::shared_ptr<CPPolyShape>> _ShapeRect;
    std::vector<std::shared_ptr<CPPinJoint>> _joint;
    float _Size = 0.0f;
    float _Radius = 0.0f;
    int32_t _life = 0;

    void Init(const std::shared_ptr<TLayer>& layer, const std::shared_ptr<CPBody>& parent, CPVect anchor, int32_t count,
              float size, float radius, float mass, int32_t life, float elasticity, float friction,
              CPVect direction = kTentacleLeft);
    void update();
    // Takes joints, shapes and segment bodies out of the world and the tentacle out of the list.
    void remove();
    void Draw();
    int32_t Count();

    // The layout of a tentacle of `count` + 1 segments whose parent, not turned, is at `origin`.
    static TentacleLayout Layout(CPVect origin, CPVect direction, int32_t count, float size, float radius);
    // Lays this tentacle out again from its parent at `origin`, at rest.
    void LayOutAgain(CPVect origin, CPVect direction);
    static void applyVelocity(CPBody& body, CPVect gravity, float damping, float dt);
    // The segments of every tentacle in the list.
    static int32_t CountAll();

    static void drawCircleShape(const CPCircleShape& circle);
    static void drawPolyShape(const CPPolyShape& polygon);
    static void drawSegmentShape(const CPSegmentShape& segment);

private:
    void AddSegment(CPSpace& space, const std::shared_ptr<CPBody>& parent, CPVect anchor, const TentacleLayout& layout,
                    CPVect direction, float mass, float elasticity, float friction);
};

}  // namespace quorvale
