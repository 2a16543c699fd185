// The renderer's savings: quads that opaque tiles drawn later hide are left out, and a backdrop
// (the opaque tiles a frame starts with) that the frames before had too is copied, not drawn. The
// frame must be the one that drawing every primitive as submitted (plain drawing) gives, pixel for
// pixel.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "app/frame.hpp"
#include "app/game.hpp"
#include "objects/ball.hpp"
#include "platform/detail/cover_mask.hpp"
#include "platform/kit.hpp"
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
    ::testing::Values(MaskCase{"inside", {{0, 0, 48, 24}}, {10, 5, 30, 20}, true},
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
    [](const ::testing::TestParamInfo<MaskCase>& param) { return std::string(param.param.name); });

// --- Pixels, plain against saving --------------------------------------------------------------

// Pixels with any channel different; the first few are named in `where`.
int DifferingPixels(const Picture& a, const Picture& b, std::string* where = nullptr) {
    EXPECT_EQ(a.rgba.size(), b.rgba.size());
    int differing = 0;
    for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        if (a.rgba[i] == b.rgba[i] && a.rgba[i + 1] == b.rgba[i + 1] && a.rgba[i + 2] == b.rgba[i + 2]) continue;
        if (where != nullptr && ++differing <= 5) {
            const std::size_t pixel = i / 4, width = static_cast<std::size_t>(a.width);
            *where += " (" + std::to_string(pixel % width) + "," + std::to_string(pixel / width) +
                      "): " + std::to_string(a.rgba[i]) + "," + std::to_string(a.rgba[i + 1]) + "," +
                      std::to_string(a.rgba[i + 2]) + " / " + std::to_string(b.rgba[i]) + "," +
                      std::to_string(b.rgba[i + 1]) + "," + std::to_string(b.rgba[i + 2]);
        } else if (where == nullptr) {
            ++differing;
        }
    }
    return differing;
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
    options.renderer = RendererChoice::Gl;  // the GL renderer's savings
    options.plainDrawing = plain;
    options.script = std::move(script);
    ConfigureKit(options);
    ASSERT_EQ(OpenGraphicsWindow(1024, 768, 0, 60), 1) << KitError();
}

Picture Presented() {
    std::string error;
    Picture frame = PresentedFrame(error);
    EXPECT_EQ(error, "");
    return frame;
}

// Runs `draw` in a child process and answers the frames it gives. Each child starts with the
// same empty atlas, so the pictures sit at the same texels in every run: filtering at other
// texels can round differently, which is no concern of the renderer's savings.
std::vector<Picture> FramesOfAChild(const std::function<std::vector<Picture>()>& draw) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        for (const Picture& frame : draw()) {
            const std::vector<std::uint8_t> png = EncodePng(frame);
            const std::uint64_t size = png.size();
            if (write(pipeEnds[1], &size, sizeof size) != sizeof size) _exit(1);
            if (write(pipeEnds[1], png.data(), png.size()) != static_cast<ssize_t>(png.size())) _exit(1);
        }
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    close(pipeEnds[1]);
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the drawing child failed";
    std::vector<Picture> frames;
    for (std::size_t at = 0; at + sizeof(std::uint64_t) <= bytes.size();) {
        std::uint64_t size = 0;
        std::memcpy(&size, &bytes[at], sizeof size);
        at += sizeof size;
        if (at + size > bytes.size()) break;
        frames.push_back(DecodePng(&bytes[at], size));
        at += size;
    }
    return frames;
}

class SavingsDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterEmbeddedPictures();
        // A sky with a darker stripe down its first two columns, so that its tiles' place shows.
        Picture sky = Solid(40, 24, {90, 160, 230, 255});
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 2; ++x)
                std::memcpy(&sky.rgba[static_cast<std::size_t>(y * 40 + x) * 4], "\x3c\x64\xa0\xff", 4);
        RegisterPicture("sky.png", sky);
        RegisterPicture("earth.png", Solid(24, 24, {200, 110, 40, 255}));
        Picture holed = Solid(24, 24, {30, 140, 30, 255});
        for (int y = 8; y < 16; ++y)
            for (int x = 8; x < 16; ++x) holed.rgba[static_cast<std::size_t>(y * 24 + x) * 4 + 3] = 0;
        RegisterPicture("holed.png", holed);
    }
    void TearDown() override { CloseGraphicsWindow(); }

    // Layers of tiles as the game draws them (the background at a fractional place, the
    // foreground on whole pixels, some of its tiles with a transparent hole), a few dozen balls
    // with their highlights at any angle and place, partly over the ground, and a line of text.
    static void DrawScene(float backgroundShift) {
        SetAutoCentreHandles(0);
        const ImageRef sky = LoadImageResource("incbin::sky.png");
        const ImageRef earth = LoadImageResource("incbin::earth.png");
        const ImageRef holed = LoadImageResource("incbin::holed.png");
        SetAutoCentreHandles(1);
        const ImageRef ball = LoadImageResource("incbin::ball.png");
        const ImageRef reflect = LoadImageResource("incbin::reflect.png");
        Cls();
        SetBlend(1);
        for (int y = 0; y < 768; y += 24)
            for (int x = -40; x < 1064; x += 40)
                DrawImageFrame(*sky, static_cast<float>(x) + backgroundShift, static_cast<float>(y), 0);
        for (int y = 480; y < 768; y += 24)
            for (int x = 0; x < 1024; x += 24)
                DrawImageFrame((x / 24) % 7 == 3 ? *holed : *earth, static_cast<float>(x), static_cast<float>(y), 0);
        SetBlend(3);
        for (int i = 0; i < 60; ++i) {
            const float x = 40.0f + static_cast<float>(i % 20) * 23.7f + static_cast<float>(i / 20) * 300.0f;
            const float y = 440.0f + static_cast<float>((i * 7) % 11) * 9.3f;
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
        Picture frames[2];
        for (const bool plain : {true, false}) {
            const std::vector<Picture> drawn = FramesOfAChild([&] {
                OpenWindow(plain);
                DrawScene(shift);
                const int32_t hidden = LastFrameSavings().hiddenQuads;
                // The earth's 12 rows hide the sky's tiles wholly behind them: all but those behind
                // the holed columns, and the row the earth starts on when the sky sits between pixels.
                if (plain) {
                    EXPECT_EQ(hidden, 0);
                } else {
                    EXPECT_GE(hidden, 150) << "shift " << shift;
                }
                std::vector<Picture> out{Presented()};
                CloseGraphicsWindow();
                return out;
            });
            ASSERT_EQ(drawn.size(), 1u);
            frames[plain ? 0 : 1] = drawn[0];
        }
        std::string where;
        EXPECT_EQ(DifferingPixels(frames[0], frames[1], &where), 0) << "shift " << shift << where;
    }
}

// The backdrop is copied from the third frame in a row that has it, and never when its tiles
// moved or the atlas changed; every frame is the plain one.
TEST_F(SavingsDraw, AStillBackdropIsCopiedAndLooksTheSame) {
    struct Step {
        float shift;
        bool newPicture;  // a picture joins the atlas before the frame
        bool copied;
    };
    // Between pixels the sky is sampled, on them fetched; both kinds move by a few pixels (same
    // primitives, other places).
    const float between = 13.0f / 3.0f, further = 26.0f / 3.0f, whole = 5.0f;
    const std::vector<Step> steps = {
        {0.0f, false, false},
        {0.0f, false, false},
        {0.0f, false, true},
        {whole, false, false},
        {whole, false, false},
        {whole, false, true},
        {between, false, false},
        {between, false, false},
        {between, false, true},
        {further, false, false},
        {further, false, false},
        {further, true, false},
        {further, false, false},
        {further, false, true},
        {0.0f, false, false},
    };
    std::vector<Picture> frames[2];
    for (const bool plain : {true, false}) {
        frames[plain ? 0 : 1] = FramesOfAChild([&] {
            std::vector<Picture> out;
            OpenWindow(plain);
            for (std::size_t i = 0; i < steps.size(); ++i) {
                if (steps[i].newPicture) {
                    RegisterPicture("late.png", Solid(8, 8, {250, 20, 20, 255}));
                    EXPECT_NE(LoadImageResource("incbin::late.png"), nullptr);
                }
                DrawScene(steps[i].shift);
                EXPECT_EQ(LastFrameSavings().backdropCopied, !plain && steps[i].copied) << "frame " << i;
                out.push_back(Presented());
            }
            CloseGraphicsWindow();
            return out;
        });
    }
    ASSERT_EQ(frames[0].size(), steps.size());
    ASSERT_EQ(frames[1].size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::string where;
        EXPECT_EQ(DifferingPixels(frames[0][i], frames[1][i], &where), 0) << "frame " << i << where;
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

// The program's own frame, scrolled and raining balls over the level, with a released squid: every few
// frames the saving frame is the plain one.
TEST_F(SavingsDraw, GameFramesMatchPlainDrawing) {
    std::vector<ScriptEvent> script = {
        {0, ScriptEvent::Kind::MouseMove, 500, 100},
        {0, ScriptEvent::Kind::MouseDown, 1, 0},
        {30, ScriptEvent::Kind::KeyDown, 39, 0},
        {60, ScriptEvent::Kind::MouseMove, 700, 200},
        {70, ScriptEvent::Kind::MouseDown, 2, 0},
        {71, ScriptEvent::Kind::MouseUp, 2, 0},
        {100, ScriptEvent::Kind::KeyUp, 39, 0},
        {100, ScriptEvent::Kind::KeyDown, 38, 0},
        {120, ScriptEvent::Kind::KeyUp, 38, 0},
    };
    constexpr int kFrames = 150, kEvery = 30;
    std::vector<Picture> frames[2];
    for (const bool plain : {true, false}) {
        frames[plain ? 0 : 1] = FramesOfAChild([&] {
            std::vector<Picture> shots;
            OpenWindow(plain, script);
            LoadBallImages();
            PrepareGame();
            StartGame();
            int copied = 0;
            int32_t played = 0;
            for (int frame = 1; frame <= kFrames; ++frame) {
                EXPECT_FALSE(RunOneFrame(played).ended);
                copied += LastFrameSavings().backdropCopied;
                if (frame % kEvery == 0) shots.push_back(Presented());
            }
            if (plain) {
                EXPECT_EQ(copied, 0);
            } else {
                EXPECT_GT(LastFrameSavings().hiddenQuads, 50);
                // Before the steering (frames 1-30) the camera rests and the level's backdrop is
                // copied; the frames where it scrolls are drawn.
                EXPECT_GT(copied, 20);
                EXPECT_LT(copied, kFrames - 2);
            }
            EndGame();
            CloseGraphicsWindow();
            return shots;
        });
    }
    ASSERT_EQ(frames[0].size(), static_cast<std::size_t>(kFrames / kEvery));
    ASSERT_EQ(frames[0].size(), frames[1].size());
    for (std::size_t i = 0; i < frames[0].size(); ++i) {
        std::string where;
        EXPECT_EQ(DifferingPixels(frames[0][i], frames[1][i], &where), 0) << "frame " << (i + 1) * kEvery << where;
    }
}

}  // namespace
}  // namespace quorvale
