#include "platform/pair_quad.hpp"

#include <algorithm>
#include <cmath>

namespace quorvale {
namespace {

struct Box {
    float x0, y0, x1, y1;
    bool Empty() const { return !(x0 < x1 && y0 < y1); }
};

// The texel-to-screen map of a drawn picture: screen = origin + s * across + t * down, with s and
// t from 0 to 1 over the picture. A parallelogram, as every rotated and scaled picture is.
struct PictureMap {
    ScreenPoint origin, across, down;
    float det = 0.0f;
    TexelBox texels;

    // The picture's texels at a screen point (outside the picture for points outside its quad).
    void TexelsAt(float x, float y, float& u, float& v) const {
        const float dx = x - origin.x, dy = y - origin.y;
        const float s = (dx * down.y - dy * down.x) / det;
        const float t = (across.x * dy - across.y * dx) / det;
        u = texels.u0 + s * (texels.u1 - texels.u0);
        v = texels.v0 + t * (texels.v1 - texels.v0);
    }
};

bool MapOf(const PairPicture& p, PictureMap& map) {
    const auto& c = p.corners;
    map.origin = c[0];
    map.across = {c[1].x - c[0].x, c[1].y - c[0].y};
    map.down = {c[3].x - c[0].x, c[3].y - c[0].y};
    map.texels = p.texels;
    map.det = map.across.x * map.down.y - map.across.y * map.down.x;
    const float skewX = c[2].x - (c[1].x + c[3].x - c[0].x), skewY = c[2].y - (c[1].y + c[3].y - c[0].y);
    const bool parallelogram = std::fabs(skewX) < 1e-3f && std::fabs(skewY) < 1e-3f;
    return parallelogram && std::fabs(map.det) > 1e-6f && p.texels.u1 > p.texels.u0 && p.texels.v1 > p.texels.v0;
}

// The upright box of the screen where the picture can show anything: its quad's box, cut down to
// the circle of its reach around its centre.
Box VisibleBox(const PairPicture& p, const PictureMap& map) {
    const auto& c = p.corners;
    Box box{std::min({c[0].x, c[1].x, c[2].x, c[3].x}), std::min({c[0].y, c[1].y, c[2].y, c[3].y}),
            std::max({c[0].x, c[1].x, c[2].x, c[3].x}), std::max({c[0].y, c[1].y, c[2].y, c[3].y})};
    const float texelsPerWidth = p.texels.u1 - p.texels.u0, texelsPerHeight = p.texels.v1 - p.texels.v0;
    const float scale = std::max(std::hypot(map.across.x, map.across.y) / texelsPerWidth,
                                 std::hypot(map.down.x, map.down.y) / texelsPerHeight);
    const float radius = p.reach * scale;
    const float cx = (c[0].x + c[2].x) * 0.5f, cy = (c[0].y + c[2].y) * 0.5f;
    return {std::max(box.x0, cx - radius), std::max(box.y0, cy - radius), std::min(box.x1, cx + radius),
            std::min(box.y1, cy + radius)};
}

}  // namespace

bool ComposePair(const PairPicture& bottom, const PairPicture& top, std::array<QuadCorner, 4>& out) {
    PictureMap low, high;
    if (!MapOf(bottom, low) || !MapOf(top, high)) return false;
    const Box a = VisibleBox(bottom, low), b = VisibleBox(top, high);
    if (a.Empty() || b.Empty()) return false;
    const Box both{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
    const float area = (both.x1 - both.x0) * (both.y1 - both.y0);
    if (area > std::fabs(low.det) + std::fabs(high.det)) return false;
    const ScreenPoint corners[4] = {{both.x0, both.y0}, {both.x1, both.y0}, {both.x1, both.y1}, {both.x0, both.y1}};
    for (int i = 0; i < 4; ++i) {
        QuadCorner& q = out[static_cast<std::size_t>(i)];
        q.x = corners[i].x;
        q.y = corners[i].y;
        low.TexelsAt(q.x, q.y, q.u, q.v);
        high.TexelsAt(q.x, q.y, q.u2, q.v2);
    }
    return true;
}

}  // namespace quorvale
