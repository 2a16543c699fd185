// Concave polygons split into convex parts for the physics, which collides convex shapes only.
#include <cmath>
#include <cstddef>
#include <vector>

#include "level/level_objects.hpp"

namespace quorvale {
namespace {

struct P {
    double x, y;
};

double Cross(P o, P a, P b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double TwiceArea(const std::vector<P>& poly) {
    double sum = 0.0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const P a = poly[i], b = poly[(i + 1) % poly.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// Inside or on the edge of the positively wound triangle abc.
bool InTriangle(P p, P a, P b, P c) { return Cross(a, b, p) >= 0.0 && Cross(b, c, p) >= 0.0 && Cross(c, a, p) >= 0.0; }

using Part = std::vector<size_t>;  // indices into the polygon's corners, positively wound

// Ear clipping: an ear is a convex corner whose triangle holds no other remaining corner.
// Corners on a straight line are dropped as they come (their triangle has no area).
bool Triangulate(const std::vector<P>& poly, std::vector<Part>& triangles) {
    std::vector<size_t> left(poly.size());
    for (size_t i = 0; i < left.size(); ++i) left[i] = i;
    size_t misses = 0;
    size_t at = 0;
    while (left.size() > 3) {
        if (misses > left.size()) return false;  // no ear: the outline crosses itself
        const size_t n = left.size();
        const size_t ia = left[(at + n - 1) % n], ib = left[at % n], ic = left[(at + 1) % n];
        const double turn = Cross(poly[ia], poly[ib], poly[ic]);
        bool ear = turn > 0.0;
        for (size_t k = 0; ear && k < n; ++k) {
            const size_t j = left[k];
            if (j == ia || j == ib || j == ic) continue;
            if (InTriangle(poly[j], poly[ia], poly[ib], poly[ic])) ear = false;
        }
        if (turn == 0.0) {
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(at % n));
            misses = 0;
            continue;
        }
        if (ear) {
            triangles.push_back({ia, ib, ic});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(at % n));
            misses = 0;
            continue;
        }
        at = (at + 1) % n;
        ++misses;
    }
    if (left.size() == 3 && Cross(poly[left[0]], poly[left[1]], poly[left[2]]) > 0.0) triangles.push_back(left);
    return !triangles.empty();
}

bool Convex(const std::vector<P>& poly, const Part& part) {
    const size_t n = part.size();
    for (size_t i = 0; i < n; ++i) {
        if (Cross(poly[part[i]], poly[part[(i + 1) % n]], poly[part[(i + 2) % n]]) < 0.0) return false;
    }
    return true;
}

// The two parts joined along an edge they share (u to v in `a`, v to u in `b`), or empty.
Part Joined(const Part& a, const Part& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        const size_t u = a[i], v = a[(i + 1) % a.size()];
        for (size_t j = 0; j < b.size(); ++j) {
            if (b[j] != v || b[(j + 1) % b.size()] != u) continue;
            Part out;
            // a from v round to u, then b's corners strictly between u and v.
            for (size_t k = 0; k < a.size(); ++k) out.push_back(a[(i + 1 + k) % a.size()]);
            for (size_t k = 2; k < b.size(); ++k) out.push_back(b[(j + k) % b.size()]);
            return out;
        }
    }
    return {};
}

}  // namespace

std::vector<std::vector<CPVect>> ConvexParts(const std::vector<CPVect>& polygon) {
    std::vector<P> poly;
    for (CPVect v : polygon) poly.push_back({v.x, v.y});
    if (poly.size() < 3) return {};
    const double area = TwiceArea(poly);
    if (area == 0.0) return {};
    if (area < 0.0) {
        for (size_t i = 0, j = poly.size() - 1; i < j; ++i, --j) std::swap(poly[i], poly[j]);
    }
    std::vector<Part> parts;
    if (!Triangulate(poly, parts)) return {};
    // Merging: the first pair that stays convex is joined, and the search starts again, so the
    // result depends on the corners alone.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < parts.size() && !merged; ++i) {
            for (size_t j = i + 1; j < parts.size() && !merged; ++j) {
                Part joined = Joined(parts[i], parts[j]);
                if (joined.empty() || !Convex(poly, joined)) continue;
                parts[i] = std::move(joined);
                parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
            }
        }
    }
    std::vector<std::vector<CPVect>> out;
    for (const Part& part : parts) {
        std::vector<CPVect> corners;
        for (size_t i : part) corners.push_back(Vec2(static_cast<float>(poly[i].x), static_cast<float>(poly[i].y)));
        out.push_back(std::move(corners));
    }
    return out;
}

}  // namespace quorvale
