#include "bench/heap_top.hpp"

#include <cmath>
#include <limits>

namespace quorvale::bench {
namespace {

constexpr float kNothing = std::numeric_limits<float>::infinity();

// Where the falling centre first comes within `reach` of the point p.
float TouchOnPoint(float x, CPVect p, float reach) {
    const float dx = x - p.x;
    if (std::fabs(dx) >= reach) return kNothing;
    return p.y - std::sqrt(reach * reach - dx * dx);
}

// Where the falling centre first comes within `reach` of the segment's upper side (its ends are
// points of their own). An upright segment has no upper side.
float TouchOnSide(float x, const LevelSegment& s, float reach) {
    const float dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (dx == 0.0f || length == 0.0f) return kNothing;
    // The unit normal that points up (towards smaller y).
    float nx = -dy / length, ny = dx / length;
    if (ny > 0.0f) {
        nx = -nx;
        ny = -ny;
    }
    const CPVect a{s.a.x + nx * reach, s.a.y + ny * reach}, b{s.b.x + nx * reach, s.b.y + ny * reach};
    if (x < std::fmin(a.x, b.x) || x > std::fmax(a.x, b.x)) return kNothing;
    return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

}  // namespace

float FirstTouchY(float x, float radius, const std::vector<CPVect>& balls, const std::vector<LevelSegment>& level) {
    float touch = kNothing;
    for (const CPVect& ball : balls) touch = std::fmin(touch, TouchOnPoint(x, ball, 2.0f * radius));
    for (const LevelSegment& s : level) {
        const float reach = radius + s.radius;
        touch = std::fmin(
            touch,
            std::fmin(TouchOnSide(x, s, reach), std::fmin(TouchOnPoint(x, s.a, reach), TouchOnPoint(x, s.b, reach))));
    }
    return touch;
}

}  // namespace quorvale::bench
