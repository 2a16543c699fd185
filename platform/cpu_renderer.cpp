#include "platform/detail/cpu_renderer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "maths/exact_maths.hpp"
#include "platform/detail/font.hpp"
#include "platform/detail/pixel_kernels.hpp"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace quorvale {
namespace {

constexpr int64_t kSubpixels = 256;     // per pixel
constexpr int64_t kHalfPixel = 128;     // a pixel's centre, from its corner
constexpr int64_t kFarthest = 1 << 20;  // a million pixels: far outside any frame
constexpr int64_t kTexelOne = 1 << 16;  // texel coordinates in 16.16

int64_t FloorDiv(int64_t n, int64_t d) {  // d > 0
    const int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}
int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

// x / 255 rounded to the nearest, for x in 0..255 * 255.
std::uint32_t Div255(std::uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// x * y / 255 for 8-bit x and y, as blending hardware and Mesa's llvmpipe round it: (t + t / 256 +
// 128) / 256 for t = x y. It is x y / 255 to the nearest but just below some halves (229 x 152 gives
// 136, where 136.502 rounds to 137); blending with it gives GL's bytes.
std::uint32_t BlendProduct(std::uint32_t x, std::uint32_t y) {
    const std::uint32_t t = x * y;
    return (t + (t >> 8) + 128) >> 8;
}

std::uint32_t Pack(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16 | 0xff000000u; }
// A texel's 4 bytes as one pixel word (R in the low byte), whatever the machine's byte order.
inline std::uint32_t TexelWord(const std::uint8_t* t) {
    return static_cast<std::uint32_t>(t[0]) | static_cast<std::uint32_t>(t[1]) << 8 |
           static_cast<std::uint32_t>(t[2]) << 16 | static_cast<std::uint32_t>(t[3]) << 24;
}
std::uint32_t Red(std::uint32_t p) { return p & 0xff; }
std::uint32_t Green(std::uint32_t p) { return (p >> 8) & 0xff; }
std::uint32_t Blue(std::uint32_t p) { return (p >> 16) & 0xff; }

std::uint32_t AlphaByte(float alpha) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
}

// One fragment of colour (r, g, b) and alpha a (0..255) onto the pixel: mode 1 writes it where it is
// at least half opaque, mode 3 blends it.
inline void Shade(std::uint32_t& pixel, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a,
                  bool solid) {
    if (solid) {
        if (a >= 128) pixel = Pack(r, g, b);
        return;
    }
    const std::uint32_t keep = 255 - a;
    auto mix = [a, keep](std::uint32_t source, std::uint32_t frame) {
        return std::min<std::uint32_t>(255, BlendProduct(source, a) + BlendProduct(frame, keep));
    };
    pixel = Pack(mix(r, Red(pixel)), mix(g, Green(pixel)), mix(b, Blue(pixel)));
}

// A texel (R, G, B, A bytes) tinted by the style's colour and alpha, onto the pixel; untinted (white
// at full alpha) the texel is the fragment.
inline void ShadeTexel(std::uint32_t& pixel, const std::uint32_t* texel, std::uint32_t r, std::uint32_t g,
                       std::uint32_t b, std::uint32_t a, bool solid, bool untinted) {
    if (untinted) {
        Shade(pixel, texel[0], texel[1], texel[2], texel[3], solid);
        return;
    }
    Shade(pixel, Div255(texel[0] * r), Div255(texel[1] * g), Div255(texel[2] * b), Div255(texel[3] * a), solid);
}

// As the GL renderer tells them (renderer.cpp): an upright rectangle at whole pixels, exactly as
// large as its part of the atlas.
bool ShownOneToOne(const std::array<ScreenPoint, 4>& c, int32_t width, int32_t height) {
    auto whole = [](float v) { return v == std::floor(v); };
    return whole(c[0].x) && whole(c[0].y) && c[1].y == c[0].y && c[3].x == c[0].x && c[2].x == c[1].x &&
           c[2].y == c[3].y && c[1].x - c[0].x == static_cast<float>(width) &&
           c[3].y - c[0].y == static_cast<float>(height);
}

// The fill rule's choice for an edge from a to b of a polygon wound clockwise on the screen: a
// pixel centre exactly on it is drawn for left edges (going up the screen) and bottom edges (going
// left). It is GL's top-left rule in GL's own window rows, which run up the screen: a horizontal
// line two pixels wide at a whole row is drawn on that row and the one below it, by both renderers.
bool TakesCentresOnIt(const FixedPoint& a, const FixedPoint& b) {
    const int64_t dx = b.x - a.x, dy = b.y - a.y;
    return dy < 0 || (dy == 0 && dx < 0);
}

}  // namespace

void PixelWordsToRgba(const std::uint32_t* words, std::size_t count, std::uint8_t* rgba) {
    if constexpr (std::endian::native == std::endian::little) {  // a word's bytes are R, G, B, A already
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t opaque = words[i] | 0xff000000u;
            std::memcpy(rgba + i * 4, &opaque, 4);
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i, rgba += 4) {
        rgba[0] = static_cast<std::uint8_t>(words[i]);
        rgba[1] = static_cast<std::uint8_t>(words[i] >> 8);
        rgba[2] = static_cast<std::uint8_t>(words[i] >> 16);
        rgba[3] = 255;  // a screen is opaque
    }
}

int64_t SnapToSubpixel(float pixels) {
    if (!(pixels == pixels)) return 0;  // NaN: nowhere in particular, and nothing is drawn there
    const double fixed = std::clamp(static_cast<double>(pixels) * kSubpixels,
                                    -static_cast<double>(kFarthest) * kSubpixels,
                                    static_cast<double>(kFarthest) * kSubpixels);
    return std::llround(fixed);
}

void ConvexSpans(std::span<const FixedPoint> corners, int32_t width, int32_t top, int32_t bottom,
                 std::vector<Span>& spans) {
    spans.clear();
    const std::size_t n = corners.size();
    if (n < 3) return;
    int64_t area = 0;
    int64_t minY = corners[0].y, maxY = corners[0].y;
    for (std::size_t i = 0; i < n; ++i) {
        const FixedPoint& a = corners[i];
        const FixedPoint& b = corners[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
        minY = std::min(minY, a.y);
        maxY = std::max(maxY, a.y);
    }
    if (area == 0) return;  // no inside: GL draws nothing for it either
    // Edges of the clockwise winding: a, b, and whether centres on it are drawn.
    struct Edge {
        FixedPoint a, b;
        bool takes;
    };
    std::array<Edge, 16> edges{};
    const std::size_t count = std::min<std::size_t>(n, edges.size());
    for (std::size_t i = 0; i < count; ++i) {
        FixedPoint a = corners[i], b = corners[(i + 1) % n];
        if (area < 0) std::swap(a, b);
        edges[i] = Edge{a, b, TakesCentresOnIt(a, b)};
    }
    const int64_t firstRow = std::max<int64_t>(top, CeilDiv(minY - kHalfPixel, kSubpixels));
    const int64_t lastRow = std::min<int64_t>(bottom - 1, FloorDiv(maxY - kHalfPixel, kSubpixels));
    if (firstRow > lastRow) return;
    // Inside an edge is dx (py - ay) - dy (px - ax) > 0 (>= 0 where the edge takes centres), that
    // is A px >= K with A = -dy; at pixel centres px = 256 x + 128, py = 256 y + 128. Each edge's
    // bound on x is a quotient whose numerator moves by 256 dx a row: it is divided once, then
    // stepped with its remainder, giving every row's quotient exactly.
    struct Walk {
        int kind = 0;       // 0: level (a row is in or out), 1: a bound on the left, 2: on the right
        int64_t value = 0;  // level: K - 0; a bound: the quotient
        int64_t rest = 0, divisor = 1, stepValue = 0, stepRest = 0;
        void Step() {
            value += stepValue;
            rest += stepRest;
            if (rest >= divisor) {
                rest -= divisor;
                ++value;
            }
        }
    };
    std::array<Walk, 16> walks{};
    const int64_t cy0 = firstRow * kSubpixels + kHalfPixel;
    for (std::size_t i = 0; i < count; ++i) {
        const Edge& e = edges[i];
        const int64_t dx = e.b.x - e.a.x, dy = e.b.y - e.a.y;
        const int64_t a = -dy;
        const int64_t k = (e.takes ? 0 : 1) - (dx * (cy0 - e.a.y) + dy * e.a.x);  // K falls by 256 dx a row
        Walk& w = walks[i];
        if (a == 0) {
            w.kind = 0;
            w.value = k;
            w.stepValue = -kSubpixels * dx;
            continue;
        }
        // Left (A > 0): x >= ceil((K - 128 A) / 256 A) = -floor((128 A - K) / 256 A).
        // Right (A < 0): x < floor((-K - 128 |A|) / 256 |A|) + 1. Both numerators rise by 256 dx.
        const int64_t magnitude = a > 0 ? a : -a;
        const int64_t numerator = a > 0 ? kHalfPixel * a - k : -k - kHalfPixel * magnitude;
        w.kind = a > 0 ? 1 : 2;
        w.divisor = kSubpixels * magnitude;
        w.value = FloorDiv(numerator, w.divisor);
        w.rest = numerator - w.value * w.divisor;
        w.stepValue = FloorDiv(kSubpixels * dx, w.divisor);
        w.stepRest = kSubpixels * dx - w.stepValue * w.divisor;
    }
    for (int64_t y = firstRow; y <= lastRow; ++y) {
        int64_t left = 0, right = width;  // [left, right)
        for (std::size_t i = 0; i < count; ++i) {
            Walk& w = walks[i];
            if (w.kind == 0) {
                if (w.value > 0) right = left;
                w.value += w.stepValue;
                continue;
            }
            if (w.kind == 1) {
                left = std::max(left, -w.value);
            } else {
                right = std::min(right, w.value + 1);
            }
            w.Step();
        }
        if (left < right)
            spans.push_back({static_cast<int32_t>(y), static_cast<int32_t>(left), static_cast<int32_t>(right)});
    }
}

CpuRenderer::~CpuRenderer() { StopWorkers(); }

void CpuRenderer::Init(int32_t width, int32_t height, int32_t bands) {
    StopWorkers();
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Pack(0, 0, 0));
    batch_.reserve(4096);
    const int32_t count = std::clamp(bands, 1, std::max(height, 1));
    bands_.assign(static_cast<std::size_t>(count), Band{});
    for (int32_t i = 0; i < count; ++i) {
        bands_[static_cast<std::size_t>(i)].index = i;
        bands_[static_cast<std::size_t>(i)].count = count;
    }
    // The first band is drawn by the thread that renders; each other band by a worker of its own.
    for (std::size_t i = 1; i < bands_.size(); ++i) workers_.emplace_back([this, i] { Work(i); });
}

void CpuRenderer::StopWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    stopping_ = false;
}

void CpuRenderer::Work(std::size_t band) {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
        }
        (*job_)(band, bands_.size());
        {
            std::lock_guard lock(mutex_);
            --pending_;
        }
        done_.notify_one();
    }
}

int32_t CpuRenderer::DefaultBands() {
    // Rows split over the cores; more bands than that only wait for each other.
    return static_cast<int32_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

void CpuRenderer::BeginFrame(int32_t red, int32_t green, int32_t blue) {
    batch_.clear();
    auto channel = [](int32_t v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    clear_ = Pack(channel(red), channel(green), channel(blue));
}

void CpuRenderer::Add(const DrawnPrimitive& primitive) { batch_.push_back(primitive); }

// Every band draws the whole batch into its own rows: a pixel sees the same operations in the same
// order however the frame is banded, so the bytes do not depend on the number of cores.
void CpuRenderer::Render() {
    RunOnBands([this](std::size_t band, std::size_t) { DrawBand(bands_[band]); });
    batch_.clear();
    rendered_ = true;
}

void CpuRenderer::RunOnBands(const std::function<void(std::size_t, std::size_t)>& job) {
    job_ = &job;
    if (!workers_.empty()) {
        {
            std::lock_guard lock(mutex_);
            pending_ = workers_.size();
            ++generation_;
        }
        wake_.notify_all();
    }
    job(0, bands_.size());
    if (!workers_.empty()) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return pending_ == 0; });
    }
    job_ = nullptr;
}

void CpuRenderer::DrawBand(Band& band) {
    for (int32_t y = 0; y < height_; ++y) {
        if (!band.Owns(y)) continue;
        std::fill(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_,
                  pixels_.begin() + static_cast<std::ptrdiff_t>(y + 1) * width_,
                  clear_);
    }
    for (const DrawnPrimitive& p : batch_) Draw(p, band);
}

bool CpuRenderer::ReadFrame(Picture& picture, std::string& error) const {
    if (!rendered_) {
        error = "no frame has been presented yet";
        return false;
    }
    picture.width = width_;
    picture.height = height_;
    picture.rgba.resize(pixels_.size() * 4);
    PixelWordsToRgba(pixels_.data(), pixels_.size(), picture.rgba.data());
    return true;
}

void CpuRenderer::Draw(const DrawnPrimitive& p, Band& band) {
    Style style;
    style.r = static_cast<std::uint32_t>(std::clamp(p.red, 0, 255));
    style.g = static_cast<std::uint32_t>(std::clamp(p.green, 0, 255));
    style.b = static_cast<std::uint32_t>(std::clamp(p.blue, 0, 255));
    style.a = AlphaByte(p.alpha);
    style.solid = p.blend != 3;
    switch (p.kind) {
        case DrawnPrimitive::Kind::Image: {
            const StoredImage* image = images_.Find(p.imageId);
            if (image == nullptr || p.frame < 0 || static_cast<std::size_t>(p.frame) >= image->frames.size()) return;
            const auto frame = static_cast<std::size_t>(p.frame);
            const AtlasSpot spot = image->frames[frame];
            DrawPicture(p.corners,
                        TexelRect{spot.x, spot.y, spot.x + image->width, spot.y + image->height, image->reach[frame]},
                        image->opaque[frame],
                        style,
                        band);
            return;
        }
        case DrawnPrimitive::Kind::Glyph: {
            if (p.frame < kFontFirstCode || p.frame > kFontLastCode) return;
            const AtlasSpot spot = images_.Glyph(p.frame);
            DrawPicture(p.corners,
                        TexelRect{spot.x, spot.y, spot.x + kFontCellWidth, spot.y + kFontCellHeight},
                        false,
                        style,
                        band);
            return;
        }
        case DrawnPrimitive::Kind::Line: DrawLine(p, style, band); return;
        case DrawnPrimitive::Kind::Oval: DrawOval(p, style, band); return;
        case DrawnPrimitive::Kind::Triangle: DrawTriangle(p, style, band); return;
    }
}

void CpuRenderer::DrawPicture(const std::array<ScreenPoint, 4>& corners, const TexelRect& rect, bool opaque,
                              const Style& style, Band& band) {
    if (ShownOneToOne(corners, rect.x1 - rect.x0, rect.y1 - rect.y0) && std::abs(corners[0].x) < kFarthest &&
        std::abs(corners[0].y) < kFarthest) {
        CopyExact(static_cast<int32_t>(corners[0].x), static_cast<int32_t>(corners[0].y), rect, opaque, style, band);
        return;
    }
    SampleQuad(corners, rect, style, band);
}

#if defined(__wasm_simd128__)
namespace {

// CopyExact's untinted solid rows in the page, four pixels at a time: the texels as pixel words with
// alpha 255, every one (opaque) or those at least half opaque, the alpha byte's top bit (masked).
// Answers how many of `count` were copied (a multiple of 4).
int32_t CopyRowSimd128(const std::uint8_t* src, std::uint32_t* dst, int32_t count, bool masked) {
    const v128_t opaque = wasm_u32x4_splat(0xff000000u);
    int32_t done = 0;
    for (; done + 4 <= count; done += 4, src += 16, dst += 4) {
        const v128_t texel = wasm_v128_load(src);
        const v128_t word = wasm_v128_or(texel, opaque);
        wasm_v128_store(dst, masked ? wasm_v128_bitselect(word, wasm_v128_load(dst), wasm_i32x4_shr(texel, 31)) : word);
    }
    return done;
}

}  // namespace
#endif

// Texel (tx, ty) for screen pixel (tx - rect.x0 + left, ...): no filtering, as GL gives at texel
// centres. An opaque picture drawn solid and untinted is a copy of its rows.
void CpuRenderer::CopyExact(int32_t left, int32_t top, const TexelRect& rect, bool opaque, const Style& style,
                            const Band& band) {
    const int32_t x0 = std::max(left, 0), x1 = std::min(left + rect.x1 - rect.x0, width_);
    const int32_t y0 = std::max(top, 0), y1 = std::min(top + rect.y1 - rect.y0, height_);
    if (x0 >= x1 || y0 >= y1) return;
    const Atlas& atlas = images_.GetAtlas();
    const auto* texels = reinterpret_cast<const std::uint8_t*>(atlas.Pixels().data());
    const bool untinted = fastPaths_ && style.r == 255 && style.g == 255 && style.b == 255 && style.a == 255;
    for (int32_t y = y0; y < y1; ++y) {
        if (!band.Owns(y)) continue;
        const std::uint8_t* src =
            texels + (static_cast<std::size_t>(rect.y0 + y - top) * static_cast<std::size_t>(atlas.Width()) +
                      static_cast<std::size_t>(rect.x0 + x0 - left)) *
                         4;
        std::uint32_t* dst = &pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x0];
        // The frame stays opaque: a texel at least half opaque is written with alpha 255, as
        // the general path writes it.
        int32_t x = x0;
#if defined(__wasm_simd128__)
        if (style.solid && untinted) {
            const int32_t copied = CopyRowSimd128(src, dst, x1 - x0, !opaque);
            x += copied;
            src += 4 * copied;
            dst += copied;
        }
#endif
        if (style.solid && opaque && untinted) {
            for (; x < x1; ++x, src += 4, ++dst) *dst = TexelWord(src) | 0xff000000u;
            continue;
        }
        if (style.solid && untinted) {  // alpha-tested: a masked copy
            for (; x < x1; ++x, src += 4, ++dst) {
                if (src[3] >= 128) *dst = TexelWord(src) | 0xff000000u;
            }
            continue;
        }
        for (; x < x1; ++x, src += 4, ++dst) {
            const std::uint32_t texel[4] = {src[0], src[1], src[2], src[3]};
            ShadeTexel(*dst, texel, style.r, style.g, style.b, style.a, style.solid, untinted);
        }
    }
}

// A turned or scaled picture: each pixel centre is taken back to the picture's texels through the
// quad's own affine map (corner 0 its texel corner, corners 1 and 3 along its rows and columns),
// in 16.16 texels, and filtered bilinearly with 8-bit weights.
void CpuRenderer::SampleQuad(const std::array<ScreenPoint, 4>& c, const TexelRect& rect, const Style& style,
                             Band& band) {
    std::array<FixedPoint, 4> fixed;
    for (std::size_t i = 0; i < 4; ++i) fixed[i] = {SnapToSubpixel(c[i].x), SnapToSubpixel(c[i].y)};
    ConvexSpans(fixed, width_, 0, height_, band.spans);
    if (fastPaths_ && rect.reach >= 0.0f) KeepToReach(c, rect, band.spans);
    if (band.spans.empty()) return;
    const double e1x = static_cast<double>(c[1].x) - c[0].x, e1y = static_cast<double>(c[1].y) - c[0].y;
    const double e2x = static_cast<double>(c[3].x) - c[0].x, e2y = static_cast<double>(c[3].y) - c[0].y;
    const double det = e1x * e2y - e1y * e2x;
    if (det == 0.0) return;
    const double texelsU = rect.x1 - rect.x0, texelsV = rect.y1 - rect.y0;
    // The map's steps per pixel, and its value at the centre of the pixel at the quad's top left
    // (the same place in every band).
    const double uPerX = e2y * texelsU / det, uPerY = -e2x * texelsU / det;
    const double vPerX = -e1y * texelsV / det, vPerY = e1x * texelsV / det;
    const auto originX =
        static_cast<int32_t>(FloorDiv(std::min({fixed[0].x, fixed[1].x, fixed[2].x, fixed[3].x}), kSubpixels));
    const auto originY =
        static_cast<int32_t>(FloorDiv(std::min({fixed[0].y, fixed[1].y, fixed[2].y, fixed[3].y}), kSubpixels));
    const double ox = originX + 0.5 - c[0].x, oy = originY + 0.5 - c[0].y;
    const double u0 = rect.x0 + (ox * e2y - oy * e2x) * texelsU / det;
    const double v0 = rect.y0 + (e1x * oy - e1y * ox) * texelsV / det;
    auto fixedTexels = [](double t) { return std::llround(std::clamp(t, -1.0e9, 1.0e9) * kTexelOne); };
    const int64_t stepUX = fixedTexels(uPerX), stepUY = fixedTexels(uPerY);
    const int64_t stepVX = fixedTexels(vPerX), stepVY = fixedTexels(vPerY);
    const int64_t startU = fixedTexels(u0), startV = fixedTexels(v0);

    const Atlas& atlas = images_.GetAtlas();
    const auto* texels = atlas.Pixels().data();
    const auto stride = static_cast<std::size_t>(atlas.Width());
    // The gutter repeats the edge texels: the four taps stay within it.
    const int64_t lowX = rect.x0 - 1, highX = rect.x1 - 1, lowY = rect.y0 - 1, highY = rect.y1 - 1;
    const bool untinted = fastPaths_ && style.r == 255 && style.g == 255 && style.b == 255 && style.a == 255;
    SampledRun run;
    run.atlas = texels;
    run.stride = stride;
    run.stepU = stepUX;
    run.stepV = stepVX;
    run.lowX = lowX;
    run.highX = highX;
    run.lowY = lowY;
    run.highY = highY;
    run.solid = style.solid;
    for (const Span& s : band.spans) {
        if (!band.Owns(s.y)) continue;
        int64_t u = startU + (s.x0 - originX) * stepUX + (s.y - originY) * stepUY - kTexelOne / 2;
        int64_t v = startV + (s.x0 - originX) * stepVX + (s.y - originY) * stepVY - kTexelOne / 2;
        std::uint32_t* dst = &pixels_[static_cast<std::size_t>(s.y) * static_cast<std::size_t>(width_) + s.x0];
        if (untinted) {
            run.u = u;
            run.v = v;
            DrawSampledRun(run, dst, s.x1 - s.x0);
            continue;
        }
        for (int32_t x = s.x0; x < s.x1; ++x, u += stepUX, v += stepVX, ++dst) {
            const int64_t tx = std::clamp(u >> 16, lowX, highX), ty = std::clamp(v >> 16, lowY, highY);
            const auto fx = static_cast<std::uint32_t>((u >> 8) & 0xff),
                       fy = static_cast<std::uint32_t>((v >> 8) & 0xff);
            const std::uint8_t* t00 =
                &texels[(static_cast<std::size_t>(ty) * stride + static_cast<std::size_t>(tx)) * 4];
            const std::uint8_t* t10 = t00 + 4;
            const std::uint8_t* t01 = t00 + stride * 4;
            const std::uint8_t* t11 = t01 + 4;
            // Four clear taps give a clear texel, which neither mode draws.
            if (fastPaths_ && (t00[3] | t10[3] | t01[3] | t11[3]) == 0) continue;
            const std::uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy,
                                w11 = fx * fy;
            std::uint32_t texel[4];
            for (int k = 0; k < 4; ++k) {
                texel[k] = (t00[k] * w00 + t10[k] * w10 + t01[k] * w01 + t11[k] * w11 + 32768) >> 16;
            }
            ShadeTexel(*dst, texel, style.r, style.g, style.b, style.a, style.solid, false);
        }
    }
}

// A pixel whose sampling point is farther than the reach from the picture's centre filters only
// clear taps, and a clear texel changes nothing in either mode. On the screen that point is
// farther than the reach times the map's largest stretch (its largest singular value); half a
// texel and half a pixel more cover the map's rounding many times over.
void CpuRenderer::KeepToReach(const std::array<ScreenPoint, 4>& c, const TexelRect& rect, std::vector<Span>& spans) {
    const double texelsU = rect.x1 - rect.x0, texelsV = rect.y1 - rect.y0;
    const double e1x = static_cast<double>(c[1].x) - c[0].x, e1y = static_cast<double>(c[1].y) - c[0].y;
    const double e2x = static_cast<double>(c[3].x) - c[0].x, e2y = static_cast<double>(c[3].y) - c[0].y;
    const double ax = e1x / texelsU, ay = e1y / texelsU, bx = e2x / texelsV, by = e2y / texelsV;
    const double squares = ax * ax + ay * ay + bx * bx + by * by, det = ax * by - ay * bx;
    const double stretch = std::sqrt((squares + std::sqrt(std::max(0.0, squares * squares - 4.0 * det * det))) * 0.5);
    const double radius = (static_cast<double>(rect.reach) + 0.5) * stretch + 0.5;
    if (!(radius < 1.0e6)) return;  // too large to cut anything (or not a number)
    const double cx = c[0].x + (e1x + e2x) * 0.5, cy = c[0].y + (e1y + e2y) * 0.5;
    std::size_t kept = 0;
    for (const Span& s : spans) {
        const double dy = s.y + 0.5 - cy, rest = radius * radius - dy * dy;
        if (rest < 0.0) continue;
        const double half = std::sqrt(rest);
        const auto from = static_cast<int32_t>(std::clamp(std::floor(cx - half - 0.5), -1.0e9, 1.0e9));
        const auto to = static_cast<int32_t>(std::clamp(std::ceil(cx + half - 0.5) + 1.0, -1.0e9, 1.0e9));
        const Span cut{s.y, std::max(s.x0, from), std::min(s.x1, to)};
        if (cut.x0 < cut.x1) spans[kept++] = cut;
    }
    spans.resize(kept);
}

// Lines, ovals and triangles are drawn with the atlas's white block: the fragment is the colour and alpha.
void CpuRenderer::FillPolygon(std::span<const FixedPoint> corners, const Style& style, Band& band) {
    ConvexSpans(corners, width_, 0, height_, band.spans);
    for (const Span& s : band.spans) {
        if (!band.Owns(s.y)) continue;
        std::uint32_t* row = &pixels_[static_cast<std::size_t>(s.y) * static_cast<std::size_t>(width_)];
        if (style.solid && fastPaths_) {
            if (style.a >= 128) std::fill(row + s.x0, row + s.x1, Pack(style.r, style.g, style.b));
            continue;
        }
        for (int32_t x = s.x0; x < s.x1; ++x) Shade(row[x], style.r, style.g, style.b, style.a, style.solid);
    }
}

// The GL renderer's quad for a line (renderer.cpp, AddLine), operation for operation.
void CpuRenderer::DrawLine(const DrawnPrimitive& p, const Style& style, Band& band) {
    if (!(p.lineWidth > 0.0f)) return;
    const float x0 = p.corners[0].x + 0.5f, y0 = p.corners[0].y + 0.5f;
    const float x1 = p.corners[1].x + 0.5f, y1 = p.corners[1].y + 0.5f;
    float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    const bool lastPixel = p.frame != 0;
    if (length < 1.0e-4f) {
        if (!lastPixel) return;
        dx = 1.0f;
        dy = 0.0f;
    } else {
        dx /= length;
        dy /= length;
    }
    const float half = p.lineWidth * 0.5f;
    const float nx = -dy * half, ny = dx * half;
    const float sx = x0 - dx * 0.5f, sy = y0 - dy * 0.5f;
    const float tail = lastPixel ? 0.5f : -0.5f;
    const float ex = x1 + dx * tail, ey = y1 + dy * tail;
    const std::array<FixedPoint, 4> quad{{{SnapToSubpixel(sx + nx), SnapToSubpixel(sy + ny)},
                                          {SnapToSubpixel(ex + nx), SnapToSubpixel(ey + ny)},
                                          {SnapToSubpixel(ex - nx), SnapToSubpixel(ey - ny)},
                                          {SnapToSubpixel(sx - nx), SnapToSubpixel(sy - ny)}}};
    FillPolygon(quad, style, band);
}

// A filled triangle at its corners, as the GL renderer puts them (renderer.cpp).
void CpuRenderer::DrawTriangle(const DrawnPrimitive& p, const Style& style, Band& band) {
    const auto& c = p.corners;
    const std::array<FixedPoint, 3> triangle{{{SnapToSubpixel(c[0].x), SnapToSubpixel(c[0].y)},
                                              {SnapToSubpixel(c[1].x), SnapToSubpixel(c[1].y)},
                                              {SnapToSubpixel(c[2].x), SnapToSubpixel(c[2].y)}}};
    FillPolygon(triangle, style, band);
}

// The GL renderer's fan of triangles for an oval (renderer.cpp, AddOval), with this code's own
// cosine and sine so that the corners are the same everywhere.
void CpuRenderer::DrawOval(const DrawnPrimitive& p, const Style& style, Band& band) {
    const auto& c = p.corners;
    const float cx = (c[0].x + c[2].x) * 0.5f, cy = (c[0].y + c[2].y) * 0.5f;
    const float ux = (c[1].x - c[0].x) * 0.5f, uy = (c[1].y - c[0].y) * 0.5f;
    const float vx = (c[3].x - c[0].x) * 0.5f, vy = (c[3].y - c[0].y) * 0.5f;
    const float radius = std::max(std::sqrt(ux * ux + uy * uy), std::sqrt(vx * vx + vy * vy));
    const int segments = std::clamp(static_cast<int>(radius * 2.0f) + 8, 12, 96);
    const float step = 6.28318530717958647692f / static_cast<float>(segments);
    const FixedPoint centre{SnapToSubpixel(cx), SnapToSubpixel(cy)};
    float px = cx + ux, py = cy + uy;
    for (int i = 1; i <= segments; ++i) {
        const float t = step * static_cast<float>(i);
        const auto ct = static_cast<float>(maths::Cos(t)), st = static_cast<float>(maths::Sin(t));
        const float qx = cx + ct * ux + st * vx, qy = cy + ct * uy + st * vy;
        const std::array<FixedPoint, 3> triangle{
            {centre, {SnapToSubpixel(px), SnapToSubpixel(py)}, {SnapToSubpixel(qx), SnapToSubpixel(qy)}}};
        FillPolygon(triangle, style, band);
        px = qx;
        py = qy;
    }
}

}  // namespace quorvale
