// The renderer's savings: quads that opaque tiles drawn later hide are left out, and a ball with
// its highlight is one quad composed in the shader. Each must give the pixels that drawing every
// primitive as submitted gives (plain drawing): exactly, but where both pictures of a joined pair
// show. There the frame buffer no longer rounds to 8 bits between the two, and the composed
// colour and alpha are rounded once instead: one level apart on most such pixels, two or three on
// a few of the balls' rims, where both pictures are partly transparent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/game.hpp"
#include "objects/ball.hpp"
#include "platform/cover_mask.hpp"
#include "platform/kit.hpp"
#include "platform/pair_quad.hpp"
#include "platform/recorder.hpp"
#include "platform/run_options.hpp"
#include "support/test_support.hpp"

namespace quorvale {
namespace {

// --- The mask of covered pixels ----------------------------------------------------------------

struct MaskCase {
    const char* name;
    std::vector<ScreenBox> covers;
    ScreenBox query;
    bool hidden;
};

class CoverMaskCases : public ::testing::TestWithParam<MaskCase> {};

TEST_P(CoverMaskCases, HidesOnlyWhatIsCoveredEverywhere) {
    const MaskCase& c = GetParam();
    CoverMask mask;
    mask.Reset(1024, 768);
    for (const ScreenBox& box : c.covers) mask.Cover(box);
    EXPECT_EQ(mask.Hides(c.query), c.hidden);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, CoverMaskCases,
    ::testing::Values(
        MaskCase{"inside", {{0, 0, 48, 24}}, {10, 5, 30, 20}, true},
        MaskCase{"sticksOut", {{0, 0, 48, 24}}, {40, 0, 60, 24}, false},
        MaskCase{"oneRowShort", {{0, 0, 48, 24}}, {0, 0, 48, 25}, false},
        MaskCase{"twoTilesSideBySide", {{0, 0, 24, 24}, {24, 0, 48, 24}}, {10, 0, 40, 24}, true},
        MaskCase{"itselfAtFractionalPlace", {{10.3f, 0, 34.3f, 24}}, {10.3f, 0, 34.3f, 24}, true},
        // Pixel centres exactly on an edge may be drawn by the quad under and not by the cover.
        MaskCase{"centresOnTheEdge", {{10.5f, 0, 34.5f, 24}}, {10.5f, 0, 34.5f, 24}, false},
        MaskCase{"acrossWordBoundary", {{60, 0, 200, 10}}, {63, 2, 130, 8}, true},
        MaskCase{"oneColumnLeftOfTheCover", {{60, 0, 200, 10}}, {59, 2, 130, 8}, false},
        MaskCase{"nothingCovered", {}, {100, 100, 120, 120}, false},
        MaskCase{"offScreenIsNeverSeen", {}, {-100, -100, -50, -50}, true},
        MaskCase{"onScreenPartCovered", {{0, 0, 100, 100}}, {-50, -50, 50, 50}, true},
        MaskCase{"rightEdgeOfTheScreen", {{1000, 700, 1030, 800}}, {1010, 750, 1100, 900}, true}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

// --- One quad for two pictures -----------------------------------------------------------------

// A 32 x 32 picture at texels (100, 200), centred on (cx, cy), turned by `degrees`.
PairPicture Picture32(float cx, float cy, float degrees, float reach = 16.8f) {
    const float r = degrees * 3.14159265f / 180.0f, c = std::cos(r), s = std::sin(r);
    PairPicture p;
    const float corners[4][2] = {{-16, -16}, {16, -16}, {16, 16}, {-16, 16}};
    for (int i = 0; i < 4; ++i) {
        p.corners[static_cast<std::size_t>(i)] = {cx + corners[i][0] * c - corners[i][1] * s,
                                                  cy + corners[i][0] * s + corners[i][1] * c};
    }
    p.texels = {100, 200, 132, 232};
    p.reach = reach;
    return p;
}

TEST(PairQuad, ABallAndItsHighlightBecomeOneUprightQuadAroundBoth) {
    std::array<QuadCorner, 4> q;
    ASSERT_TRUE(ComposePair(Picture32(300.25f, 200.5f, 33.0f), Picture32(300.25f, 200.5f, 0.0f), q));
    // The box: the highlight's quad, widened to the reach of the turned ball (16.8 > 16).
    EXPECT_NEAR(q[0].x, 300.25f - 16.8f, 1e-3f);
    EXPECT_NEAR(q[0].y, 200.5f - 16.8f, 1e-3f);
    EXPECT_NEAR(q[2].x, 300.25f + 16.8f, 1e-3f);
    EXPECT_NEAR(q[2].y, 200.5f + 16.8f, 1e-3f);
    // The upright highlight keeps its one-to-one texels, continued past its edges.
    EXPECT_NEAR(q[0].u2, 100.0f - 0.8f, 1e-3f);
    EXPECT_NEAR(q[2].v2, 232.0f + 0.8f, 1e-3f);
    // Both pictures' centres meet at the box's centre: the mean of opposite corners.
    EXPECT_NEAR((q[0].u + q[2].u) * 0.5f, 116.0f, 1e-3f);
    EXPECT_NEAR((q[0].v + q[2].v) * 0.5f, 216.0f, 1e-3f);
    // The turned ball's texels turn the other way: its top-left corner texel lies inside the box.
    const float r = 33.0f * 3.14159265f / 180.0f;
    const float du = (q[1].u - q[0].u) / (q[1].x - q[0].x), dv = (q[1].v - q[0].v) / (q[1].x - q[0].x);
    EXPECT_NEAR(du, std::cos(r), 1e-4f);
    EXPECT_NEAR(dv, -std::sin(r), 1e-4f);
}

TEST(PairQuad, PicturesFarApartOrMisshapenStayTwoQuads) {
    std::array<QuadCorner, 4> q;
    EXPECT_FALSE(ComposePair(Picture32(100, 100, 0), Picture32(160, 100, 0), q));
    PairPicture bent = Picture32(100, 100, 0);
    bent.corners[2].x += 3.0f;  // no parallelogram: its texels are no single affine map
    EXPECT_FALSE(ComposePair(bent, Picture32(100, 100, 0), q));
    PairPicture flat = Picture32(100, 100, 0);
    flat.corners[2].y = flat.corners[3].y = flat.corners[0].y;
    EXPECT_FALSE(ComposePair(flat, Picture32(100, 100, 0), q));
}

// --- Pixels, plain against saving --------------------------------------------------------------

struct FrameDiff {
    int differing = 0;     // pixels with any channel different
    int beyondOne = 0;     // pixels with a channel more than one level apart
    int largest = 0;       // the largest channel difference
    int outsideBalls = 0;  // differing pixels away from every ball
};

struct Circle {
    float x, y, r;
};

FrameDiff Compare(const Picture& a, const Picture& b, const std::vector<Circle>& balls = {}) {
    FrameDiff d;
    EXPECT_EQ(a.rgba.size(), b.rgba.size());
    for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        int most = 0;
        for (std::size_t c = 0; c < 3; ++c) most = std::max(most, std::abs(a.rgba[i + c] - b.rgba[i + c]));
        if (most == 0) continue;
        ++d.differing;
        d.beyondOne += most > 1 ? 1 : 0;
        d.largest = std::max(d.largest, most);
        const float px = static_cast<float>((i / 4) % static_cast<std::size_t>(a.width)) + 0.5f;
        const float py = static_cast<float>((i / 4) / static_cast<std::size_t>(a.width)) + 0.5f;
        const bool onBall = std::any_of(balls.begin(), balls.end(), [&](const Circle& c) {
            return std::hypot(px - c.x, py - c.y) <= c.r;
        });
        d.outsideBalls += onBall ? 0 : 1;
    }
    return d;
}

// Rounded once instead of twice: at most 3 levels, more than one on under 0.3 % of the frame.
void ExpectWithinRounding(const FrameDiff& d, int pixels, const std::string& where) {
    EXPECT_LE(d.largest, 3) << where;
    EXPECT_LE(d.beyondOne * 1000, pixels * 3) << where << ": " << d.beyondOne << " pixels more than one level apart";
}

Picture Solid(int width, int height, std::array<std::uint8_t, 4> rgba) {
    Picture p;
    p.width = width;
    p.height = height;
    for (int i = 0; i < width * height; ++i) p.rgba.insert(p.rgba.end(), rgba.begin(), rgba.end());
    return p;
}

void RegisterPicture(const std::string& name, const Picture& picture) {
    static std::vector<std::unique_ptr<std::vector<std::uint8_t>>> keep;
    keep.push_back(std::make_unique<std::vector<std::uint8_t>>(EncodePng(picture)));
    RegisterResource(name, keep.back()->data(), keep.back()->size());
}

void OpenWindow(bool plain, std::vector<ScriptEvent> script = {}) {
    RunOptions options;
    options.headless = true;
    options.plainDrawing = plain;
    options.script = std::move(script);
    ConfigureKit(options);
    ASSERT_EQ(OpenGraphicsWindow(1024, 768, 0, 60, 0), 1) << KitError();
}

Picture Presented() {
    std::string error;
    Picture frame = PresentedFrame(error);
    EXPECT_EQ(error, "");
    return frame;
}

class SavingsDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterEmbeddedPictures();
        RegisterPicture("sky.png", Solid(40, 24, {90, 160, 230, 255}));
        RegisterPicture("earth.png", Solid(24, 24, {200, 110, 40, 255}));
        Picture holed = Solid(24, 24, {30, 140, 30, 255});
        for (int y = 8; y < 16; ++y)
            for (int x = 8; x < 16; ++x) holed.rgba[static_cast<std::size_t>(y * 24 + x) * 4 + 3] = 0;
        RegisterPicture("holed.png", holed);
    }
    void TearDown() override { CloseGraphicsWindow(); }

    // Where DrawScene puts its balls.
    static Circle BallAt(int i) {
        return {40.0f + static_cast<float>(i % 20) * 23.7f + static_cast<float>(i / 20) * 300.0f,
                440.0f + static_cast<float>((i * 7) % 11) * 9.3f, 17.0f};
    }

    // Layers of tiles as the game draws them (the background at a fractional place, the
    // foreground on whole pixels), a few dozen balls with their highlights at any angle and
    // place, some over each other, and a line of text.
    static void DrawScene(float backgroundShift) {
        SetAutoCentreHandles(0);
        const ImageRef sky = LoadImageResource("incbin::sky.png", -1);
        const ImageRef earth = LoadImageResource("incbin::earth.png", -1);
        const ImageRef holed = LoadImageResource("incbin::holed.png", -1);
        SetAutoCentreHandles(1);
        const ImageRef ball = LoadImageResource("incbin::ball.png", -1);
        const ImageRef reflect = LoadImageResource("incbin::reflect.png", -1);
        Cls();
        SetBlend(1);
        for (int y = 0; y < 768; y += 24)
            for (int x = -40; x < 1064; x += 40) DrawImageFrame(*sky, static_cast<float>(x) + backgroundShift, static_cast<float>(y), 0);
        for (int y = 480; y < 768; y += 24)
            for (int x = 0; x < 1024; x += 24) DrawImageFrame((x / 24) % 7 == 3 ? *holed : *earth, static_cast<float>(x), static_cast<float>(y), 0);
        SetBlend(3);
        for (int i = 0; i < 60; ++i) {
            const float x = BallAt(i).x, y = BallAt(i).y;
            SetDrawRotation(static_cast<float>(i) * 37.3f);
            DrawImageFrame(*ball, x, y, 0);
            SetDrawRotation(0.0f);
            DrawImageFrame(*reflect, x, y, 0);
        }
        SetBlend(1);
        DrawString(" Dynamics Object :60", 0.0f, 12.0f);
        Flip(-1);
    }
};

TEST_F(SavingsDraw, SceneOfTilesBallsAndTextMatchesPlainDrawing) {
    for (const float shift : {0.0f, 13.0f / 3.0f}) {
        OpenWindow(true);
        DrawScene(shift);
        const Picture plain = Presented();
        EXPECT_EQ(LastFrameSavings().hiddenQuads, 0);
        EXPECT_EQ(LastFrameSavings().joinedPairs, 0);
        CloseGraphicsWindow();

        OpenWindow(false);
        DrawScene(shift);
        const Picture saving = Presented();
        const DrawSavings savings = LastFrameSavings();
        // The earth's 12 rows of 43 hide the sky's tiles wholly behind them (all but the holed
        // columns and the row the earth starts on when the sky sits between pixels).
        EXPECT_GE(savings.hiddenQuads, 100) << "shift " << shift;
        EXPECT_EQ(savings.joinedPairs, 60);
        std::vector<Circle> balls;
        for (int i = 0; i < 60; ++i) balls.push_back(BallAt(i));
        const FrameDiff diff = Compare(plain, saving, balls);
        EXPECT_EQ(diff.outsideBalls, 0) << "shift " << shift;
        ExpectWithinRounding(diff, 1024 * 768, "shift " + std::to_string(shift));
        RecordProperty(shift == 0.0f ? "differing_pixels_whole" : "differing_pixels_fractional", diff.differing);
        CloseGraphicsWindow();
    }
}

// A tile with a transparent hole hides nothing: the sky shows through the hole.
TEST_F(SavingsDraw, HoledTilesHideNothing) {
    OpenWindow(false);
    DrawScene(0.0f);
    const Picture frame = Presented();
    EXPECT_EQ(test::PixelAt(frame, 3 * 24 + 12, 720 + 12), (std::array<int, 4>{90, 160, 230, 255}));
    EXPECT_EQ(test::PixelAt(frame, 2 * 24 + 12, 720 + 12), (std::array<int, 4>{200, 110, 40, 255}));
}

// The game itself, scrolled and raining balls over the level, with a released squid: every few
// frames the saving frame matches the plain one.
TEST_F(SavingsDraw, GameFramesMatchPlainDrawing) {
    std::vector<ScriptEvent> script = {
        {0, ScriptEvent::Kind::MouseMove, 500, 100}, {0, ScriptEvent::Kind::MouseDown, 1, 0},
        {30, ScriptEvent::Kind::KeyDown, 39, 0},      {60, ScriptEvent::Kind::MouseMove, 700, 200},
        {70, ScriptEvent::Kind::MouseDown, 2, 0},     {71, ScriptEvent::Kind::MouseUp, 2, 0},
        {100, ScriptEvent::Kind::KeyUp, 39, 0},       {100, ScriptEvent::Kind::KeyDown, 38, 0},
        {120, ScriptEvent::Kind::KeyUp, 38, 0},
    };
    constexpr int kFrames = 150, kEvery = 30;
    std::vector<Picture> frames[2];
    for (const bool plain : {true, false}) {
        OpenWindow(plain, script);
        LoadBallImages();
        PrepareGame();
        StartGame();
        for (int frame = 1; frame <= kFrames; ++frame) {
            GameFrame();
            if (frame % kEvery == 0) frames[plain ? 0 : 1].push_back(Presented());
        }
        if (!plain) {
            EXPECT_GT(LastFrameSavings().hiddenQuads, 50);
            EXPECT_GT(LastFrameSavings().joinedPairs, 50);
        }
        EndGame();
        CloseGraphicsWindow();
    }
    ASSERT_EQ(frames[0].size(), frames[1].size());
    for (std::size_t i = 0; i < frames[0].size(); ++i) {
        ExpectWithinRounding(Compare(frames[0][i], frames[1][i]), 1024 * 768, "frame " + std::to_string((i + 1) * kEvery));
    }
}

}  // namespace
}  // namespace quorvale
