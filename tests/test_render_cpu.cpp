// The CPU renderer's own pixels: the fill rule of its rasteriser, pictures copied and sampled in
// both blend modes, lines, glyphs, and the window's pass on the CPU. The kit records what a test
// draws; the renderer draws that batch, and the test reads its frame.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "platform/detail/cpu_renderer.hpp"
#include "platform/detail/cpu_view.hpp"
#include "platform/detail/font.hpp"
#include "platform/detail/image_store.hpp"
#include "support/kit_fixture.hpp"

namespace quorvale {
namespace {

using namespace quorvale::testing;

constexpr int kWidth = 64, kHeight = 48;

FixedPoint At(double x, double y) { return {std::llround(x * 256.0), std::llround(y * 256.0)}; }

// How many times each pixel is drawn by the polygons.
std::map<std::pair<int, int>, int> Coverage(const std::vector<std::vector<FixedPoint>>& polygons) {
    std::map<std::pair<int, int>, int> times;
    std::vector<Span> spans;
    for (const auto& polygon : polygons) {
        ConvexSpans(polygon, kWidth, 0, kHeight, spans);
        for (const Span& s : spans) {
            for (int x = s.x0; x < s.x1; ++x) ++times[{x, s.y}];
        }
    }
    return times;
}

TEST(CpuRasteriser, DrawsThePixelsWhoseCentresAreInside) {
    struct Case {
        const char* what;
        std::vector<FixedPoint> polygon;
        int pixels;  // how many it must draw
    };
    const Case cases[] = {
        {"a 3 x 4 rectangle at whole pixels", {At(2, 3), At(5, 3), At(5, 7), At(2, 7)}, 12},
        {"the same wound the other way", {At(2, 7), At(5, 7), At(5, 3), At(2, 3)}, 12},
        {"a rectangle whose edges run through pixel centres: left and bottom taken",
         {At(2.5, 3.5), At(5.5, 3.5), At(5.5, 7.5), At(2.5, 7.5)},
         12},
        {"a sliver between two centres", {At(2.6, 3), At(3.4, 3), At(3.4, 7), At(2.6, 7)}, 0},
        {"no area", {At(2, 3), At(5, 3), At(8, 3)}, 0},
        {"clipped by the frame", {At(-10, -10), At(3, -10), At(3, 2), At(-10, 2)}, 6},
    };
    for (const Case& c : cases) {
        const auto times = Coverage({c.polygon});
        int drawn = 0;
        for (const auto& [pixel, n] : times) {
            EXPECT_EQ(n, 1) << c.what;
            drawn += n;
        }
        EXPECT_EQ(drawn, c.pixels) << c.what;
    }
    // The rectangle through centres takes the column on its left edge (x = 2) but not the one on
    // its right (x = 5), the row on its bottom edge (y = 7) but not the one on its top (y = 3), as
    // GL draws it (its rows run up the screen: its top edge is the screen's bottom).
    const auto times = Coverage({{At(2.5, 3.5), At(5.5, 3.5), At(5.5, 7.5), At(2.5, 7.5)}});
    EXPECT_EQ(times.count({1, 4}), 0u);
    EXPECT_EQ(times.count({2, 4}), 1u);
    EXPECT_EQ(times.count({4, 4}), 1u);
    EXPECT_EQ(times.count({5, 4}), 0u);
    EXPECT_EQ(times.count({3, 3}), 0u);
    EXPECT_EQ(times.count({3, 4}), 1u);
    EXPECT_EQ(times.count({3, 7}), 1u);
    EXPECT_EQ(times.count({3, 8}), 0u);
}

TEST(CpuRasteriser, PolygonsSharingEdgesDrawEachPixelOnce) {
    // A quad split along its diagonal, and a fan around a centre at fractions of a pixel whose
    // spokes run through pixel centres: each pixel of the whole exactly once.
    const std::vector<FixedPoint> quad{At(1.5, 1.5), At(20.5, 4.5), At(24.5, 30.5), At(3.5, 25.5)};
    const auto whole = Coverage({quad});
    const auto halves = Coverage({{quad[0], quad[1], quad[2]}, {quad[0], quad[2], quad[3]}});
    EXPECT_EQ(whole, halves);
    std::vector<std::vector<FixedPoint>> fan;
    const FixedPoint centre = At(30.5, 20.5);
    const std::vector<FixedPoint> rim{At(40.5, 20.5),
                                      At(37.5, 27.5),
                                      At(30.5, 30.5),
                                      At(23.5, 27.5),
                                      At(20.5, 20.5),
                                      At(23.5, 13.5),
                                      At(30.5, 10.5),
                                      At(37.5, 13.5)};
    for (std::size_t i = 0; i < rim.size(); ++i) fan.push_back({centre, rim[i], rim[(i + 1) % rim.size()]});
    const auto times = Coverage(fan);
    EXPECT_EQ(times, Coverage({rim}));
    for (const auto& [pixel, n] : times) EXPECT_EQ(n, 1) << pixel.first << ", " << pixel.second;
}

// Every pixel of random triangles and quads, corners at random 1/256 places and often on pixel
// centres and edges (ties for the fill rule), against each centre tested one by one.
TEST(CpuRasteriser, SpansAreThePixelsWhoseCentresTheEdgeTestsTake) {
    std::uint32_t seed = 99;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    auto coordinate = [&](int extent) -> int64_t {
        const int64_t whole = next(extent + 20) - 10;
        return whole * 256 + (next(3) == 0 ? 128 : next(2) == 0 ? 0 : next(256));
    };
    std::vector<Span> spans;
    int drawn = 0;
    for (int polygon = 0; polygon < 600; ++polygon) {
        std::vector<FixedPoint> corners;
        if (polygon % 2 == 0) {
            for (int i = 0; i < 3; ++i) corners.push_back({coordinate(kWidth), coordinate(kHeight)});
        } else {  // a turned rectangle about a centre
            const int64_t cx = coordinate(kWidth), cy = coordinate(kHeight);
            const int64_t ux = next(4000) - 2000, uy = next(4000) - 2000, k = next(3) + 1;
            corners = {{cx - ux - uy / k, cy - uy + ux / k},
                       {cx + ux - uy / k, cy + uy + ux / k},
                       {cx + ux + uy / k, cy + uy - ux / k},
                       {cx - ux + uy / k, cy - uy - ux / k}};
        }
        const int top = next(kHeight / 2), bottom = std::min(top + next(kHeight), kHeight);
        ConvexSpans(corners, kWidth, top, bottom, spans);
        std::map<std::pair<int, int>, int> got;
        for (const Span& s : spans) {
            for (int x = s.x0; x < s.x1; ++x) ++got[{x, s.y}];
        }
        // Clockwise on the screen (the shoelace sum positive), edge by edge.
        int64_t area = 0;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const FixedPoint& a = corners[i];
            const FixedPoint& b = corners[(i + 1) % corners.size()];
            area += a.x * b.y - b.x * a.y;
        }
        std::map<std::pair<int, int>, int> want;
        for (int y = std::max(top, 0); y < std::min(bottom, kHeight) && area != 0; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const int64_t px = x * 256 + 128, py = y * 256 + 128;
                bool inside = true;
                for (std::size_t i = 0; i < corners.size() && inside; ++i) {
                    FixedPoint a = corners[i], b = corners[(i + 1) % corners.size()];
                    if (area < 0) std::swap(a, b);
                    const int64_t dx = b.x - a.x, dy = b.y - a.y;
                    const int64_t e = dx * (py - a.y) - dy * (px - a.x);
                    const bool takes = dy < 0 || (dy == 0 && dx < 0);
                    inside = e > 0 || (e == 0 && takes);
                }
                if (inside) ++want[{x, y}];
            }
        }
        EXPECT_EQ(got, want) << "polygon " << polygon << " area " << area << " rows " << top << ".." << bottom << ": "
                             << [&] {
                                    std::string text;
                                    for (const FixedPoint& c : corners)
                                        text += "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") ";
                                    return text;
                                }();
        drawn += static_cast<int>(want.size());
    }
    EXPECT_GT(drawn, 20000);  // the polygons cover something
}

// The bilinear filter of the fast path (SSE2 on x86-64, words of two lanes elsewhere) against the
// sum worked out tap by tap, over random taps and fractions and every extreme.
TEST(CpuFilter, EveryFilterGivesTheTapByTapSum) {
    std::uint32_t seed = 3;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    int checked = 0;
    for (int i = 0; i < 200000; ++i) {
        std::array<std::uint32_t, 4> taps{next(), next(), next(), next()};
        if (i % 7 == 0) taps = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu};
        if (i % 11 == 0) taps[static_cast<std::size_t>(i % 4)] = 0;
        const std::uint32_t fx = i % 13 == 0 ? 0 : i % 17 == 0 ? 255 : next() & 0xff;
        const std::uint32_t fy = i % 19 == 0 ? 0 : i % 23 == 0 ? 255 : next() & 0xff;
        std::uint32_t expected = 0;
        for (int k = 0; k < 4; ++k) {
            auto c = [&](std::size_t t) { return taps[t] >> (8 * k) & 0xffu; };
            const std::uint32_t sum =
                c(0) * (256 - fx) * (256 - fy) + c(1) * fx * (256 - fy) + c(2) * (256 - fx) * fy + c(3) * fx * fy;
            expected |= ((sum + 32768) >> 16) << (8 * k);
        }
        ASSERT_EQ(BilinearTexel(taps[0], taps[1], taps[2], taps[3], fx, fy), expected) << i;
        ASSERT_EQ(BilinearTexelPortable(taps[0], taps[1], taps[2], taps[3], fx, fy), expected) << i;
        ++checked;
    }
    EXPECT_EQ(checked, 200000);
}

// The sampled-picture kernel the build uses (SSE2 on x86-64) against the portable one, bit for bit:
// random runs over a small atlas of random texels (clear and opaque patches among them), shifted by
// a fraction of a pixel (one texel a pixel, the path of highlights) and under any affine map, some
// reaching past the picture so that taps are held at its edge, in both blend modes.
TEST(CpuKernels, SampledRunsGiveThePortableBits) {
    constexpr int kAtlasW = 48, kAtlasH = 40;
    std::uint32_t seed = 77;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::vector<std::uint8_t> atlas(static_cast<std::size_t>(kAtlasW) * kAtlasH * 4);
    for (std::size_t i = 0; i < atlas.size(); ++i) {
        const std::size_t texel = i / 4, x = texel % kAtlasW, y = texel / kAtlasW;
        const bool alpha = i % 4 == 3;
        atlas[i] = static_cast<std::uint8_t>(next());
        if (alpha && x < 12) atlas[i] = 0;                         // a clear patch
        if (alpha && x >= 12 && x < 20 && y < 20) atlas[i] = 255;  // an opaque one
    }
    int runs = 0, differing = 0;
    for (int i = 0; i < 20000; ++i) {
        SampledRun run;
        run.atlas = atlas.data();
        run.stride = kAtlasW;
        run.lowX = next() % 8;
        run.highX = run.lowX + 8 + next() % 30;
        run.lowY = next() % 8;
        run.highY = run.lowY + 4 + next() % 24;
        run.solid = i % 3 == 0;
        const bool shifted = i % 2 == 0;
        run.stepU = shifted ? 65536 : static_cast<int64_t>(next() % 160000) - 80000;
        run.stepV = shifted ? 0 : static_cast<int64_t>(next() % 160000) - 80000;
        // Mostly inside the clamp, sometimes a texel or two beyond it.
        run.u = (run.lowX - 1 + static_cast<int64_t>(next() % 12)) * 65536 + next() % 65536;
        run.v = (run.lowY - 1 + static_cast<int64_t>(next() % 8)) * 65536 + next() % 65536;
        const auto count = static_cast<int32_t>(1 + next() % 40);
        std::vector<std::uint32_t> frame(static_cast<std::size_t>(count));
        for (std::uint32_t& p : frame) p = next() | next() << 24 | 0xff000000u;
        std::vector<std::uint32_t> portable = frame;
        DrawSampledRunPortable(run, portable.data(), count);
        DrawSampledRun(run, frame.data(), count);
        differing += frame != portable;
        ++runs;
    }
    EXPECT_EQ(differing, 0) << "of " << runs << " runs";
}

// Draws what the test drew through the kit, and answers the frame.
class CpuFrame : public ::testing::Test {
protected:
    void SetUp() override {
        OpenFresh();
        renderer_.Init(kWidth, kHeight);
    }
    const std::vector<std::uint32_t>& Render(int red = 0, int green = 0, int blue = 0) {
        renderer_.BeginFrame(red, green, blue);
        for (const DrawnPrimitive& p : RecordedPrimitives()) renderer_.Add(p);
        renderer_.Render();
        Cls();
        return renderer_.Pixels();
    }
    static std::array<std::uint32_t, 3> Rgb(std::uint32_t p) { return {p & 0xff, p >> 8 & 0xff, p >> 16 & 0xff}; }
    static std::uint32_t At(const std::vector<std::uint32_t>& f, int x, int y) {
        return f[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
    }
    // A picture of w x h texels of the given colour and alpha, loaded as an image.
    static ImageRef Plain(const std::string& name, int w, int h, std::array<std::uint8_t, 4> rgba) {
        Picture p;
        p.width = w;
        p.height = h;
        for (int i = 0; i < w * h; ++i) p.rgba.insert(p.rgba.end(), rgba.begin(), rgba.end());
        RegisterPicture(name, p);
        return LoadImageResource("incbin::" + name);
    }
    CpuRenderer renderer_{Images()};
};

TEST_F(CpuFrame, CopiesAPictureShownOneToOneTexelForTexel) {
    RegisterPicture("cpu-cells.png", CellPicture(2, 1, 4));
    const ImageRef cells = LoadImageCells("incbin::cpu-cells.png", 4, 4, 0, 2);
    ASSERT_TRUE(cells);
    DrawImageFrame(*cells, 10, 20, 1);
    const auto& frame = Render(7, 8, 9);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(Rgb(At(frame, 10 + x, 20 + y)), (std::array<std::uint32_t, 3>{1, 10u + x, 20u + y}));
        }
    }
    EXPECT_EQ(Rgb(At(frame, 9, 20)), (std::array<std::uint32_t, 3>{7, 8, 9}));
    EXPECT_EQ(Rgb(At(frame, 14, 20)), (std::array<std::uint32_t, 3>{7, 8, 9}));
    EXPECT_EQ(Rgb(At(frame, 10, 24)), (std::array<std::uint32_t, 3>{7, 8, 9}));
}

TEST_F(CpuFrame, AlphaTestsAtHalfAndBlendsAsGlRoundsIt) {
    struct Case {
        int blend;
        std::uint8_t texelAlpha;
        float alpha;
        std::array<std::uint32_t, 3> expected;  // texel (red, 100, 0) drawn over (0, 50, 250)
        std::uint8_t texelRed = 200;
    };
    const Case cases[] = {
        {1, 128, 1.0f, {200, 100, 0}},  // 128 / 255 is at least half
        {1, 127, 1.0f, {0, 50, 250}},   // below half: dropped
        {1, 255, 0.5f, {200, 100, 0}},  // alpha 0.5 is 128 / 255
        {1, 255, 0.49f, {0, 50, 250}},  // 125 / 255
        // 200 a / 255 + 0 (255 - a) / 255 with a = 128, and so on, each product rounded.
        {3, 128, 1.0f, {100, 75, 125}},
        {3, 255, 0.25f, {50, 62, 187}},  // alpha 0.25 is 64 / 255; 25.1 + 37.45 gives 62
        {3, 0, 1.0f, {0, 50, 250}},
        // 229 x 152 / 255 is 136.502, which GL's blending gives as 136.
        {3, 152, 1.0f, {136, 80, 101}, 229},
    };
    int n = 0;
    for (const Case& c : cases) {
        const ImageRef image =
            Plain("cpu-alpha-" + std::to_string(n++) + ".png", 2, 2, {c.texelRed, 100, 0, c.texelAlpha});
        ASSERT_TRUE(image);
        SetBlend(c.blend);
        SetAlpha(c.alpha);
        DrawImageFrame(*image, 5, 5, 0);
        const auto& frame = Render(0, 50, 250);
        EXPECT_EQ(Rgb(At(frame, 5, 5)), c.expected)
            << "blend " << c.blend << ", texel alpha " << int{c.texelAlpha} << ", alpha " << c.alpha;
    }
}

TEST_F(CpuFrame, ATurnedOrScaledPlainPictureKeepsItsColourToItsEdges) {
    const ImageRef image = Plain("cpu-plain.png", 8, 8, {90, 160, 30, 255});
    ASSERT_TRUE(image);
    struct Case {
        float degrees, scale;
    };
    for (const Case c : {Case{30.0f, 1.0f}, Case{90.0f, 1.0f}, Case{0.0f, 1.7f}, Case{-47.5f, 2.3f}}) {
        SetDrawRotation(c.degrees);
        SetDrawScale(c.scale, c.scale);
        DrawImageFrame(*image, 30, 20, 0);
        const auto& frame = Render();
        int drawn = 0;
        for (const std::uint32_t p : frame) {
            if (Rgb(p) == std::array<std::uint32_t, 3>{0, 0, 0}) continue;
            EXPECT_EQ(Rgb(p), (std::array<std::uint32_t, 3>{90, 160, 30})) << c.degrees << " degrees";
            ++drawn;
        }
        // About the picture's area on the screen.
        const double area = 64.0 * c.scale * c.scale;
        EXPECT_NEAR(drawn, area, 4.0 * 8.0 * c.scale) << c.degrees << " degrees";
    }
}

TEST_F(CpuFrame, AQuarterTurnMovesEveryTexelWhole) {
    RegisterPicture("cpu-turn.png", CellPicture(1, 1, 4));
    const ImageRef image = LoadImageResource("incbin::cpu-turn.png");
    ASSERT_TRUE(image);
    SetDrawRotation(90.0f);
    DrawImageFrame(*image, 20, 10, 0);  // handle at the top left: the picture turns about it
    const auto& frame = Render();
    // Texel (x, y) lands on pixel (20 - 1 - y, 10 + x).
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(Rgb(At(frame, 19 - y, 10 + x)), (std::array<std::uint32_t, 3>{0, 10u + x, 20u + y}))
                << "texel " << x << ", " << y;
        }
    }
}

TEST_F(CpuFrame, LinesCoverTheirPixelsAndTheLastOnlyWhenAsked) {
    SetColor(255, 0, 0);
    DrawLine(10, 10, 20, 10, 1);
    DrawLine(10, 12, 20, 12, 0);
    DrawLine(30, 5, 30, 15, 1);
    const auto& frame = Render();
    auto red = [&](int x, int y) { return Rgb(At(frame, x, y))[0] == 255; };
    for (int x = 10; x <= 20; ++x) EXPECT_TRUE(red(x, 10)) << x;
    EXPECT_FALSE(red(9, 10));
    EXPECT_FALSE(red(21, 10));
    EXPECT_FALSE(red(15, 9));
    EXPECT_FALSE(red(15, 11));
    for (int x = 10; x < 20; ++x) EXPECT_TRUE(red(x, 12)) << x;
    EXPECT_FALSE(red(20, 12));
    for (int y = 5; y <= 15; ++y) EXPECT_TRUE(red(30, y)) << y;
    EXPECT_FALSE(red(30, 16));
    EXPECT_FALSE(red(31, 10));
}

TEST_F(CpuFrame, TextIsTheFontsPixelsInTheColour) {
    SetColor(0, 200, 100);
    DrawString("Aq", 3, 2);
    const auto& frame = Render();
    for (int i = 0; i < 2; ++i) {
        const int code = i == 0 ? 'A' : 'q';
        for (int row = 0; row < kFontCellHeight; ++row) {
            for (int col = 0; col < kFontCellWidth; ++col) {
                const auto expected = FontPixel(code, col, row) ? std::array<std::uint32_t, 3>{0, 200, 100}
                                                                : std::array<std::uint32_t, 3>{0, 0, 0};
                EXPECT_EQ(Rgb(At(frame, 3 + i * kFontAdvance + col, 2 + row)), expected) << char(code) << col << row;
            }
        }
    }
}

// A busy frame: pictures opaque and see-through, whole and turned, scaled, tinted, in both modes;
// lines of several widths, ovals, text, some beyond the frame's edges.
void DrawBusyFrame() {
    Picture holes = CellPicture(2, 2, 16);
    for (std::size_t i = 3; i < holes.rgba.size(); i += 4) holes.rgba[i] = static_cast<std::uint8_t>((i * 37) % 256);
    RegisterPicture("cpu-busy-holes.png", holes);
    RegisterPicture("cpu-busy-solid.png", CellPicture(2, 2, 16));
    const ImageRef seeThrough = LoadImageCells("incbin::cpu-busy-holes.png", 16, 16, 0, 4);
    const ImageRef solid = LoadImageCells("incbin::cpu-busy-solid.png", 16, 16, 0, 4);
    ASSERT_TRUE(seeThrough && solid);
    std::uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    for (int y = 0; y < 768; y += 16) {
        for (int x = 0; x < 1024; x += 16)
            DrawImageFrame(*solid, static_cast<float>(x), static_cast<float>(y), next(4));
    }
    // A layer of see-through tiles over it, untinted, alpha-tested (a masked copy) and blended.
    for (int y = 0; y < 768; y += 32) {
        SetBlend(y % 64 == 0 ? 1 : 3);
        for (int x = 0; x < 1024; x += 16)
            DrawImageFrame(*seeThrough, static_cast<float>(x), static_cast<float>(y), next(4));
    }
    for (int i = 0; i < 400; ++i) {
        SetBlend(next(2) == 0 ? 1 : 3);
        SetColor(next(256), next(256), next(256));
        SetAlpha(static_cast<float>(next(101)) / 100.0f);
        if (next(3) == 0) {  // untinted, as balls are drawn
            SetColor(255, 255, 255);
            SetAlpha(1.0f);
        }
        const bool turned = next(2) == 0;
        SetDrawRotation(turned ? static_cast<float>(next(3600)) / 10.0f : 0.0f);
        const float scale = next(3) == 0 ? 0.5f + static_cast<float>(next(300)) / 100.0f : 1.0f;
        SetDrawScale(scale, scale);
        const float x =
            static_cast<float>(next(1200) - 80) + (next(2) == 0 ? 0.0f : static_cast<float>(next(100)) / 100.0f);
        const float y =
            static_cast<float>(next(900) - 60) + (next(2) == 0 ? 0.0f : static_cast<float>(next(100)) / 100.0f);
        switch (next(5)) {
            case 0: DrawImageFrame(*solid, x, y, next(4)); break;
            case 1: DrawImageFrame(*seeThrough, x, y, next(4)); break;
            case 2:
                SetLineWidth(static_cast<float>(1 + next(5)));
                DrawLine(
                    x, y, x + static_cast<float>(next(200) - 100), y + static_cast<float>(next(200) - 100), next(2));
                break;
            case 3: DrawOval(x, y, static_cast<float>(1 + next(90)), static_cast<float>(1 + next(60))); break;
            default: DrawString("Quorvale 123", x, y); break;
        }
    }
}

// Banded over threads or not, with the fast paths (row copies, masked copies, plain fills, clear
// quads skipped) or without: the same bytes.
TEST(CpuRenderer, BandsAndFastPathsGiveTheGeneralPathsBytes) {
    OpenFresh();
    DrawBusyFrame();
    const std::vector<DrawnPrimitive> batch = RecordedPrimitives();
    ASSERT_GT(batch.size(), 3000u);
    auto render = [&](int bands, bool fast) {
        CpuRenderer renderer(Images());
        renderer.Init(1024, 768, bands);
        renderer.UseFastPaths(fast);
        for (int frame = 0; frame < 2; ++frame) {  // the workers draw a second frame too
            renderer.BeginFrame(10, 20, 30);
            for (const DrawnPrimitive& p : batch) renderer.Add(p);
            renderer.Render();
        }
        return renderer.Pixels();
    };
    const std::vector<std::uint32_t> general = render(1, false);
    std::size_t drawn = 0;
    for (const std::uint32_t p : general) drawn += (p & 0xffffffu) != (10u | 20u << 8 | 30u << 16);
    EXPECT_GT(drawn, 700000u);
    struct Case {
        int bands;
        bool fast;
    };
    for (const Case c : {Case{1, true}, Case{2, false}, Case{3, true}, Case{8, true}, Case{13, false}}) {
        const std::vector<std::uint32_t> pixels = render(c.bands, c.fast);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) differ += pixels[i] != general[i];
        EXPECT_EQ(differ, 0u) << c.bands << " bands, fast paths " << (c.fast ? "on" : "off");
    }
}

// The window's pass: a 4 x 2 frame of distinct pixels shown in drawables of several sizes.
class CpuWindowPass : public ::testing::Test {
protected:
    static constexpr int kFrameW = 4, kFrameH = 2;
    std::vector<std::uint32_t> frame_ = [] {
        std::vector<std::uint32_t> f;
        for (int y = 0; y < kFrameH; ++y) {
            for (int x = 0; x < kFrameW; ++x)
                f.push_back(static_cast<std::uint32_t>(40 * x) | (100u + 50 * y) << 8 | 7u << 16 | 0xff000000u);
        }
        return f;
    }();
    std::vector<std::uint32_t> Show(int dw, int dh, bool blueFirst = false) {
        const Letterbox box = Letterbox::Fit(kFrameW, kFrameH, WindowGeometry{dw, dh, dw, dh});
        std::vector<std::uint32_t> out(static_cast<std::size_t>(dw) * dh, 0x12345678u);
        view_.Draw(frame_.data(), box, out.data(), static_cast<std::size_t>(dw), blueFirst);
        return out;
    }
    CpuView view_;
};

TEST_F(CpuWindowPass, WholeScalesAreBlocksAndBarsBlack) {
    const auto out = Show(12, 8);  // 3 x: 12 x 6 in the middle, a bar of one row above and below
    for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(out[static_cast<std::size_t>(x)], 0xff000000u);
        EXPECT_EQ(out[static_cast<std::size_t>(7 * 12 + x)], 0xff000000u);
    }
    for (int y = 1; y < 7; ++y) {
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(out[static_cast<std::size_t>(y * 12 + x)],
                      frame_[static_cast<std::size_t>((y - 1) / 3 * kFrameW + x / 3)]);
        }
    }
    const auto swapped = Show(4, 2, true);
    EXPECT_EQ(swapped[1], 0xff000000u | 7u | 100u << 8 | 40u << 16);
}

TEST_F(CpuWindowPass, BelowOneEachPixelIsTheMeanOfThoseItCovers) {
    const auto out = Show(2, 1);  // half: each drawable pixel covers 2 x 2 frame pixels
    for (int x = 0; x < 2; ++x) {
        const std::uint32_t r = (40 * 2 * x + 40 * (2 * x + 1)) / 2, g = 125;  // (100 + 150) / 2
        EXPECT_EQ(out[static_cast<std::size_t>(x)], r | g << 8 | 7u << 16 | 0xff000000u) << x;
    }
}

TEST_F(CpuWindowPass, SharpBilinearIsFlatInsideAPixelAndBlendsOnlyAtItsEdge) {
    const auto out = Show(10, 5);  // 2.5 x
    // Column 0 and 1 lie inside frame pixel 0; column 2 straddles pixels 0 and 1.
    auto red = [&](int x, int y) { return out[static_cast<std::size_t>(y * 10 + x)] & 0xff; };
    EXPECT_EQ(red(0, 0), 0u);
    EXPECT_EQ(red(1, 0), 0u);
    EXPECT_GT(red(2, 0), 0u);
    EXPECT_LT(red(2, 0), 40u);
    EXPECT_EQ(red(3, 0), 40u);
    EXPECT_EQ(red(9, 0), 120u);
}

// The pass drawn a run of rows at a time (as the renderer's threads share it) gives the pass drawn
// whole, at whole, sharp and box scales and one to one.
TEST(CpuWindowPassRows, RunsOfRowsGiveTheWholePass) {
    std::vector<std::uint32_t> frame(64 * 48);
    std::uint32_t seed = 7;
    for (std::uint32_t& p : frame) {
        seed = seed * 1664525u + 1013904223u;
        p = seed | 0xff000000u;
    }
    for (const auto& [w, h] :
         {std::pair{64, 48}, std::pair{128, 96}, std::pair{150, 100}, std::pair{41, 37}, std::pair{200, 61}}) {
        const Letterbox box = Letterbox::Fit(64, 48, WindowGeometry{w, h, w, h});
        CpuView whole, rows;
        std::vector<std::uint32_t> a(static_cast<std::size_t>(w) * h), b(a.size());
        whole.Draw(frame.data(), box, a.data(), static_cast<std::size_t>(w), true);
        rows.Prepare(box);
        for (const auto& [first, last] : {std::pair{0, h / 3}, std::pair{h / 3, h / 3 + 1}, std::pair{h / 3 + 1, h}}) {
            rows.DrawRows(frame.data(),
                          box,
                          first,
                          last - first,
                          b.data() + static_cast<std::size_t>(first) * w,
                          static_cast<std::size_t>(w),
                          true);
        }
        EXPECT_TRUE(a == b) << w << " x " << h;
    }
}

// The separable pass (across once per frame row, then down; SSE2 where the build has it) against
// every pixel summed from its own taps, at whole and sharp scales in both channel orders, the
// full screen's 1.40625 among them (1440 x 1080 of 1024 x 768, with bars).
TEST(CpuWindowPassRows, TheSeparablePassGivesThePerPixelSums) {
    std::vector<std::uint32_t> frame(1024 * 768);
    std::uint32_t seed = 11;
    for (std::uint32_t& p : frame) {
        seed = seed * 1664525u + 1013904223u;
        p = seed | 0xff000000u;
        if (seed % 5 == 0) p |= 0x00ffffffu;  // channels at 255, where the sums are largest
    }
    for (const auto& [w, h] :
         {std::pair{1920, 1080}, std::pair{2048, 1536}, std::pair{1500, 1000}, std::pair{1025, 769}}) {
        const Letterbox box = Letterbox::Fit(1024, 768, WindowGeometry{w, h, w, h});
        for (const bool blueFirst : {false, true}) {
            CpuView separable, perPixel;
            perPixel.UseSeparablePass(false);
            std::vector<std::uint32_t> a(static_cast<std::size_t>(w) * h), b(a.size());
            separable.Draw(frame.data(), box, a.data(), static_cast<std::size_t>(w), blueFirst);
            perPixel.Draw(frame.data(), box, b.data(), static_cast<std::size_t>(w), blueFirst);
            std::size_t differ = 0;
            for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
            EXPECT_EQ(differ, 0u) << w << " x " << h << (blueFirst ? ", blue first" : "");
        }
    }
}

}  // namespace
}  // namespace quorvale
