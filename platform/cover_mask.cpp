#include "platform/detail/cover_mask.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvale {
namespace {

constexpr float kSnapMargin = 1.0f / 32.0f;

// Pixel indices that fit the frame; boxes far outside it (or not finite) are clamped first.
int32_t Clamp(float v, int32_t most) {
    if (!(v > 0.0f)) return 0;
    if (v > static_cast<float>(most)) return most;
    return static_cast<int32_t>(v);
}

// The bits [from, to) of one word.
std::uint64_t Bits(int32_t from, int32_t to) {
    const std::uint64_t high = to >= 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << to) - 1;
    const std::uint64_t low = (std::uint64_t{1} << from) - 1;
    return high & ~low;
}

}  // namespace

void CoverMask::Reset(int32_t width, int32_t height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    words_ = (width_ + 63) / 64;
    bits_.assign(static_cast<std::size_t>(words_) * static_cast<std::size_t>(height_), 0);
}

// A pixel's centre is (px + 0.5, py + 0.5). Strictly inside: x0 < px + 0.5 < x1, with a margin
// larger than the rasteriser's snapping of vertices to its sub-pixel grid.
CoverMask::Span CoverMask::Inner(const ScreenBox& b) const {
    const float x0 = b.x0 + kSnapMargin, x1 = b.x1 - kSnapMargin, y0 = b.y0 + kSnapMargin, y1 = b.y1 - kSnapMargin;
    return {Clamp(std::floor(x0 - 0.5f) + 1.0f, width_),
            Clamp(std::ceil(x1 - 0.5f), width_),
            Clamp(std::floor(y0 - 0.5f) + 1.0f, height_),
            Clamp(std::ceil(y1 - 0.5f), height_)};
}

// Inside or on the edge, with the same margin outwards: x0 <= px + 0.5 <= x1.
CoverMask::Span CoverMask::Outer(const ScreenBox& b) const {
    const float x0 = b.x0 - kSnapMargin, x1 = b.x1 + kSnapMargin, y0 = b.y0 - kSnapMargin, y1 = b.y1 + kSnapMargin;
    return {Clamp(std::ceil(x0 - 0.5f), width_),
            Clamp(std::floor(x1 - 0.5f) + 1.0f, width_),
            Clamp(std::ceil(y0 - 0.5f), height_),
            Clamp(std::floor(y1 - 0.5f) + 1.0f, height_)};
}

void CoverMask::Cover(const ScreenBox& box) {
    const Span s = Inner(box);
    if (s.x0 >= s.x1 || s.y0 >= s.y1) return;
    const int32_t w0 = s.x0 / 64, w1 = (s.x1 - 1) / 64;
    for (int32_t y = s.y0; y < s.y1; ++y) {
        std::uint64_t* row = &bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(words_)];
        for (int32_t w = w0; w <= w1; ++w) {
            row[w] |= Bits(w == w0 ? s.x0 % 64 : 0, w == w1 ? (s.x1 - 1) % 64 + 1 : 64);
        }
    }
}

bool CoverMask::Hides(const ScreenBox& box) const {
    const Span s = Outer(box);
    if (s.x0 >= s.x1 || s.y0 >= s.y1) return true;
    const int32_t w0 = s.x0 / 64, w1 = (s.x1 - 1) / 64;
    for (int32_t y = s.y0; y < s.y1; ++y) {
        const std::uint64_t* row = &bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(words_)];
        for (int32_t w = w0; w <= w1; ++w) {
            const std::uint64_t want = Bits(w == w0 ? s.x0 % 64 : 0, w == w1 ? (s.x1 - 1) % 64 + 1 : 64);
            if ((row[w] & want) != want) return false;
        }
    }
    return true;
}

}  // namespace quorvale
