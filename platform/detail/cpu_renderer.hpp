// The CPU renderer: the kit's batch drawn into a frame in memory, with no GL at all. Every
// primitive is drawn in submission order with integer arithmetic on positions snapped to 1/256 of
// a pixel (and doubles only where IEEE rounds them exactly), so a frame's bytes are the same on
// every build and processor.
//
// It draws what the GL renderer draws, the same way (renderer.hpp): pixels whose centres lie in a
// primitive's triangles, the shared edge of two triangles drawn once; mode 1 writes a texel at
// least half opaque and drops the rest, mode 3 blends with the fragment's alpha. Pictures shown one
// to one (upright, at whole pixels, at their own size) are copied texel for texel, which is also
// what GL gives there; turned or scaled pictures are sampled bilinearly with 8-bit weights. A
// picture and the highlight over it are drawn as the two pictures they are.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/detail/image_store.hpp"
#include "platform/detail/pixel_kernels.hpp"
#include "platform/picture.hpp"
#include "platform/recorder.hpp"

namespace quorvale {

// A point in 1/256 of a pixel, as the rasteriser sees it.
struct FixedPoint {
    int64_t x = 0;
    int64_t y = 0;
};

// Pixels of one row, [x0, x1), that a primitive covers.
struct Span {
    int32_t y = 0;
    int32_t x0 = 0;
    int32_t x1 = 0;
};

// The rows of a convex polygon (corners in either winding) within rows [top, bottom) of a frame
// `width` pixels wide: every
// pixel whose centre is inside, or on an edge the fill rule gives it (left edges and bottom edges
// in screen rows, y down: GL's top-left rule in its rows, which run up), so that polygons sharing an edge never both draw a pixel on it.
void ConvexSpans(std::span<const FixedPoint> corners, int32_t width, int32_t top, int32_t bottom,
                 std::vector<Span>& spans);
// Pixel words (R in the low byte, then G and B) as R, G, B, A bytes, opaque, on any byte order.
void PixelWordsToRgba(const std::uint32_t* words, std::size_t count, std::uint8_t* rgba);
// A coordinate in pixels to 1/256 of a pixel, rounded to the nearest; far beyond any frame it is
// held at a bound that keeps the edge arithmetic in 64 bits.
int64_t SnapToSubpixel(float pixels);

class CpuRenderer {
public:
    explicit CpuRenderer(const ImageStore& images) : images_(images) {}
    ~CpuRenderer();
    CpuRenderer(const CpuRenderer&) = delete;
    CpuRenderer& operator=(const CpuRenderer&) = delete;

    // A frame of width x height, drawn by `bands` threads at once, each its own rows: the bytes
    // are the same for any number.
    void Init(int32_t width, int32_t height, int32_t bands = 1);
    // One band per core, up to 8.
    static int32_t DefaultBands();
    void BeginFrame(int32_t red, int32_t green, int32_t blue);
    void Add(const DrawnPrimitive& primitive);
    // Draws the batch into the frame and starts an empty one.
    void Render();
    // Runs job(band, bands) for every band at once, band 0 on this thread, each other on its
    // worker, and returns when all are done (the window's pass shares the renderer's threads).
    void RunOnBands(const std::function<void(std::size_t, std::size_t)>& job);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The frame's pixels, top row first, one word each: R in the low byte, then G, B and A (255).
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
    bool Rendered() const { return rendered_; }
    bool ReadFrame(Picture& picture, std::string& error) const;
    // Off: every pixel takes the general path (tint, alpha test or blend), which the row copies,
    // masked copies and plain fills must match bit for bit.
    void UseFastPaths(bool on) { fastPaths_ = on; }

private:
    struct Style {
        std::uint32_t r = 255, g = 255, b = 255, a = 255;
        bool solid = true;  // blend mode 1
    };
    // The atlas rectangle of a picture: texels [x0, x1) x [y0, y1); and how far from its centre,
    // in texels, filtering can give anything but a clear texel (StoredImage::reach; below 0 when
    // not known, as for glyphs).
    struct TexelRect {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float reach = -1.0f;
    };
    // One thread's share of the frame: blocks of 8 rows dealt out in turn, so that a pile at the
    // bottom of the view is drawn by every thread; and the spans it works out.
    struct Band {
        int32_t index = 0, count = 1;
        std::vector<Span> spans;
        bool Owns(int32_t y) const { return count == 1 || (y >> 3) % count == index; }
    };
    void DrawBand(Band& band);
    void Work(std::size_t band);
    void StopWorkers();
    void Draw(const DrawnPrimitive& p, Band& band);
    void DrawPicture(const std::array<ScreenPoint, 4>& corners, const TexelRect& rect, bool opaque, const Style& style,
                     Band& band);
    void CopyExact(int32_t left, int32_t top, const TexelRect& rect, bool opaque, const Style& style, const Band& band);
    void SampleQuad(const std::array<ScreenPoint, 4>& corners, const TexelRect& rect, const Style& style, Band& band);
    // Cuts the spans to the disc outside which the quad's picture is clear.
    static void KeepToReach(const std::array<ScreenPoint, 4>& corners, const TexelRect& rect, std::vector<Span>& spans);
    void FillPolygon(std::span<const FixedPoint> corners, const Style& style, Band& band);
    void DrawLine(const DrawnPrimitive& p, const Style& style, Band& band);
    void DrawOval(const DrawnPrimitive& p, const Style& style, Band& band);
    void DrawTriangle(const DrawnPrimitive& p, const Style& style, Band& band);

    const ImageStore& images_;
    int32_t width_ = 0, height_ = 0;
    std::vector<std::uint32_t> pixels_;
    std::vector<DrawnPrimitive> batch_;
    std::vector<Band> bands_;
    std::uint32_t clear_ = 0;
    bool rendered_ = false;
    bool fastPaths_ = true;
    // The workers drawing bands 1 and up: woken by a new generation, each counts itself off.
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::uint64_t generation_ = 0;
    const std::function<void(std::size_t, std::size_t)>* job_ = nullptr;  // what the workers run
    std::size_t pending_ = 0;
    bool stopping_ = false;
};

}  // namespace quorvale
