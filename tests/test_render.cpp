// The real renderer, headless: SDL's offscreen driver, an OpenGL 3.3 core context (Mesa's
// llvmpipe where there is no GPU), one batched draw per frame. Each test draws a frame, flips and
// reads the presented pixels back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "platform/detail/font.hpp"
#include "platform/kit.hpp"
#include "platform/picture.hpp"
#include "platform/recorder.hpp"
#include "platform/run_options.hpp"
#include "support/test_support.hpp"

namespace quorvale {
namespace {

using test::PixelAt;

// A picture filled with one colour.
Picture Solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = r;
        p.rgba[i + 1] = g;
        p.rgba[i + 2] = b;
        p.rgba[i + 3] = a;
    }
    return p;
}

void RegisterPicture(const std::string& name, const Picture& picture) {
    static std::vector<std::unique_ptr<std::vector<std::uint8_t>>> keep;
    keep.push_back(std::make_unique<std::vector<std::uint8_t>>(EncodePng(picture)));
    RegisterResource(name, keep.back()->data(), keep.back()->size());
}

class Render : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterPicture("red200.png", Solid(8, 8, 255, 0, 0, 200));
        RegisterPicture("red100.png", Solid(8, 8, 255, 0, 0, 100));
        RegisterPicture("white.png", Solid(8, 8, 255, 255, 255, 255));
        // Two cells side by side: red, then green.
        Picture two = Solid(32, 16, 255, 0, 0, 255);
        for (int y = 0; y < 16; ++y) {
            for (int x = 16; x < 32; ++x) {
                std::uint8_t* p = &two.rgba[(static_cast<std::size_t>(y) * 32 + x) * 4];
                p[0] = 0;
                p[1] = 255;
            }
        }
        RegisterPicture("redgreen.png", two);
    }
    void SetUp() override {
        RunOptions options;
        options.headless = true;
        options.renderer = RendererChoice::Gl;  // the GL renderer's own tests
        ConfigureKit(options);
        ASSERT_EQ(OpenGraphicsWindow(1024, 768, 0, 60), 1) << KitError();
        Cls();
    }
    void TearDown() override { CloseGraphicsWindow(); }

    // Presents what was drawn and answers the presented pixels.
    static Picture Present() {
        Flip(-1);
        std::string error;
        Picture frame = PresentedFrame(error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(frame.width, 1024);
        EXPECT_EQ(frame.height, 768);
        return frame;
    }
};

std::array<int, 4> Rgba(int r, int g, int b) { return {r, g, b, 255}; }

void ExpectPixelNear(const Picture& frame, int x, int y, std::array<int, 4> expected, int tolerance = 2) {
    const auto actual = PixelAt(frame, x, y);
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(actual[c], expected[c], tolerance)
            << "pixel (" << x << ", " << y << ") channel " << c << ": got " << actual[0] << "," << actual[1] << ","
            << actual[2] << "," << actual[3];
    }
}

TEST_F(Render, ClsFillsBlack) {
    const Picture frame = Present();
    for (std::size_t i = 0; i < frame.rgba.size(); i += 4) {
        ASSERT_EQ(frame.rgba[i] + frame.rgba[i + 1] + frame.rgba[i + 2], 0) << "at byte " << i;
    }
    EXPECT_EQ(LastFrameDrawCalls(), 0);
}

// Runs of one blend mode are drawn one call each with blending on or off; when modes alternate
// too often the frame is one call with blending on throughout. Both must give the same pixels.
class BlendPaths : public Render, public ::testing::WithParamInterface<bool> {};

TEST_P(BlendPaths, BlendOneIsAnAlphaTestBlendThreeMixes) {
    const bool alternating = GetParam();
    const ImageRef strong = LoadImageResource("incbin::red200.png");  // texel alpha 200/255 >= 0.5
    const ImageRef weak = LoadImageResource("incbin::red100.png");    // texel alpha 100/255 < 0.5
    ASSERT_NE(strong, nullptr);
    ASSERT_NE(weak, nullptr);
    SetBlend(1);
    DrawImageFrame(*strong, 100, 100, 0);
    DrawImageFrame(*weak, 200, 100, 0);
    SetBlend(3);
    DrawImageFrame(*strong, 300, 100, 0);
    DrawImageFrame(*weak, 400, 100, 0);
    // The draw alpha multiplies the texel's: 255 * 0.4 < 0.5 fails the test, 0.6 passes.
    const ImageRef white = LoadImageResource("incbin::white.png");
    ASSERT_NE(white, nullptr);
    SetBlend(1);
    SetAlpha(0.4f);
    DrawImageFrame(*white, 500, 100, 0);
    SetAlpha(0.6f);
    SetColor(0, 0, 255);
    DrawImageFrame(*white, 600, 100, 0);
    SetBlend(3);
    SetAlpha(0.4f);
    SetColor(255, 255, 255);
    DrawImageFrame(*white, 700, 100, 0);
    if (alternating) {
        for (int i = 0; i < 6; ++i) {  // off screen: they change nothing but the number of runs
            SetBlend(i % 2 == 0 ? 1 : 3);
            DrawImageFrame(*white, -100, -100, 0);
        }
    }
    const Picture frame = Present();
    EXPECT_EQ(LastFrameDrawCalls(), alternating ? 1 : 4);
    ExpectPixelNear(frame, 104, 104, Rgba(255, 0, 0));  // fully written
    ExpectPixelNear(frame, 204, 104, Rgba(0, 0, 0));    // discarded
    ExpectPixelNear(frame, 304, 104, Rgba(200, 0, 0));  // mixed with black
    ExpectPixelNear(frame, 404, 104, Rgba(100, 0, 0));
    ExpectPixelNear(frame, 504, 104, Rgba(0, 0, 0));
    ExpectPixelNear(frame, 604, 104, Rgba(0, 0, 255));
    ExpectPixelNear(frame, 704, 104, Rgba(102, 102, 102));
    // The image covers exactly its 8 x 8 pixels.
    ExpectPixelNear(frame, 100, 100, Rgba(255, 0, 0));
    ExpectPixelNear(frame, 107, 107, Rgba(255, 0, 0));
    ExpectPixelNear(frame, 99, 104, Rgba(0, 0, 0));
    ExpectPixelNear(frame, 108, 104, Rgba(0, 0, 0));
    ExpectPixelNear(frame, 104, 108, Rgba(0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(RunsAndOneCall, BlendPaths, ::testing::Bool());

TEST_F(Render, BlendThreeOverAColouredBackground) {
    const ImageRef white = LoadImageResource("incbin::white.png");
    ASSERT_NE(white, nullptr);
    SetColor(0, 0, 255);
    DrawImageFrame(*white, 10, 10, 0);
    SetBlend(3);
    SetAlpha(0.5f);
    SetColor(255, 0, 0);
    DrawImageFrame(*white, 10, 10, 0);
    const Picture frame = Present();
    ExpectPixelNear(frame, 13, 13, Rgba(128, 0, 127), 2);
}

TEST_F(Render, DrawingOrderIsSubmissionOrder) {
    const ImageRef white = LoadImageResource("incbin::white.png");
    ASSERT_NE(white, nullptr);
    SetColor(255, 0, 0);
    DrawOval(20, 20, 40, 40);
    SetColor(0, 255, 0);
    DrawImageFrame(*white, 36, 36, 0);
    SetColor(0, 0, 255);
    SetLineWidth(2);
    DrawLine(30, 40, 50, 40, 1);
    const Picture frame = Present();
    ExpectPixelNear(frame, 25, 40, Rgba(255, 0, 0));
    ExpectPixelNear(frame, 38, 37, Rgba(0, 255, 0));
    ExpectPixelNear(frame, 40, 40, Rgba(0, 0, 255));
}

TEST_F(Render, LineWidthAndEndPoint) {
    DrawLine(10, 10, 50, 10, 1);  // width 1, horizontal
    SetLineWidth(5);
    DrawLine(10, 100, 50, 100, 1);
    SetLineWidth(1);
    DrawLine(300, 10, 300, 40, 1);    // vertical
    DrawLine(400, 10, 400, 40, 0);    // end point not plotted
    DrawLine(500, 500, 500, 500, 1);  // a single point
    const Picture frame = Present();
    for (int x = 10; x <= 50; ++x) ExpectPixelNear(frame, x, 10, Rgba(255, 255, 255));
    ExpectPixelNear(frame, 9, 10, Rgba(0, 0, 0));
    ExpectPixelNear(frame, 51, 10, Rgba(0, 0, 0));
    ExpectPixelNear(frame, 30, 9, Rgba(0, 0, 0));
    ExpectPixelNear(frame, 30, 11, Rgba(0, 0, 0));
    for (int y = 98; y <= 102; ++y) ExpectPixelNear(frame, 30, y, Rgba(255, 255, 255));
    ExpectPixelNear(frame, 30, 97, Rgba(0, 0, 0));
    ExpectPixelNear(frame, 30, 103, Rgba(0, 0, 0));
    ExpectPixelNear(frame, 50, 100, Rgba(255, 255, 255));
    for (int y = 10; y <= 40; ++y) ExpectPixelNear(frame, 300, y, Rgba(255, 255, 255));
    ExpectPixelNear(frame, 300, 41, Rgba(0, 0, 0));
    ExpectPixelNear(frame, 299, 25, Rgba(0, 0, 0));
    ExpectPixelNear(frame, 301, 25, Rgba(0, 0, 0));
    ExpectPixelNear(frame, 400, 39, Rgba(255, 255, 255));
    ExpectPixelNear(frame, 400, 40, Rgba(0, 0, 0));
    ExpectPixelNear(frame, 500, 500, Rgba(255, 255, 255));
    ExpectPixelNear(frame, 501, 500, Rgba(0, 0, 0));
}

TEST_F(Render, RotatedLineFromItsAnchor) {
    SetDrawRotation(90);
    DrawLine(100, 100, 120, 100, 1);  // turned a quarter: it goes down from (100, 100)
    const Picture frame = Present();
    for (int y = 100; y <= 120; ++y) ExpectPixelNear(frame, 100, y, Rgba(255, 255, 255));
    ExpectPixelNear(frame, 110, 100, Rgba(0, 0, 0));
}

TEST_F(Render, OvalIsFilledInItsBox) {
    SetColor(0, 255, 0);
    DrawOval(200, 200, 100, 60);
    const Picture frame = Present();
    ExpectPixelNear(frame, 250, 230, Rgba(0, 255, 0));  // centre
    ExpectPixelNear(frame, 202, 230, Rgba(0, 255, 0));  // near the left end of the long axis
    ExpectPixelNear(frame, 297, 230, Rgba(0, 255, 0));
    ExpectPixelNear(frame, 250, 202, Rgba(0, 255, 0));
    ExpectPixelNear(frame, 250, 257, Rgba(0, 255, 0));
    ExpectPixelNear(frame, 203, 203, Rgba(0, 0, 0));  // box corners lie outside the ellipse
    ExpectPixelNear(frame, 296, 256, Rgba(0, 0, 0));
    ExpectPixelNear(frame, 199, 230, Rgba(0, 0, 0));
    ExpectPixelNear(frame, 301, 230, Rgba(0, 0, 0));
    ExpectPixelNear(frame, 250, 199, Rgba(0, 0, 0));
    ExpectPixelNear(frame, 250, 261, Rgba(0, 0, 0));
    int filled = 0;
    for (int y = 190; y < 270; ++y) {
        for (int x = 190; x < 310; ++x) filled += PixelAt(frame, x, y)[1] > 128;
    }
    EXPECT_NEAR(filled, 3.14159 * 50 * 30, 60);  // the ellipse's area
}

TEST_F(Render, TextMatchesTheFontBitmap) {
    SetDrawOrigin(5, 7);
    DrawString("Hg~", 95, 193);
    const Picture frame = Present();
    const char text[] = "Hg~";
    for (int i = 0; i < 3; ++i) {
        for (int row = 0; row < 16; ++row) {
            for (int col = 0; col < 8; ++col) {
                const bool on = FontPixel(text[i], col, row);
                ExpectPixelNear(frame, 100 + 8 * i + col, 200 + row, on ? Rgba(255, 255, 255) : Rgba(0, 0, 0), 0);
            }
        }
    }
}

TEST_F(Render, ScaledFramesNeverBleedFromTheirNeighbour) {
    const ImageRef image = LoadImageCells("incbin::redgreen.png", 16, 16, 0, 2);
    ASSERT_NE(image, nullptr);
    SetBlend(3);
    SetDrawScale(3.3f, 2.7f);
    DrawImageFrame(*image, 300.37f, 300.61f, 0);  // red
    SetDrawRotation(17);
    DrawImageFrame(*image, 600.5f, 300.25f, 1);  // green
    const Picture frame = Present();
    int red = 0, green = 0;
    for (int y = 280; y < 400; ++y) {
        for (int x = 280; x < 400; ++x) {
            const auto p = PixelAt(frame, x, y);
            ASSERT_EQ(p[1], 0) << "green bled into the red frame at " << x << "," << y;
            red += p[0] > 0;
        }
        for (int x = 560; x < 700; ++x) {
            const auto p = PixelAt(frame, x, y);
            ASSERT_EQ(p[0], 0) << "red bled into the green frame at " << x << "," << y;
            green += p[1] > 0;
        }
    }
    EXPECT_GT(red, 2000);
    EXPECT_GT(green, 2000);
}

TEST_F(Render, ThousandsOfPrimitivesAreAHandfulOfDrawCalls) {
    const ImageRef image = LoadImageResource("incbin::red200.png");
    ASSERT_NE(image, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        Cls();
        for (int i = 0; i < 2000; ++i) {
            const float x = static_cast<float>((i * 37) % 1000), y = static_cast<float>((i * 53) % 740);
            SetBlend(i % 2 == 0 ? 1 : 3);
            SetDrawRotation(static_cast<float>(i));
            DrawImageFrame(*image, x, y, 0);
            DrawLine(x, y, x + 10, y + 5, 1);
            DrawOval(x, y, 6, 4);
            DrawString("ab", x, y);
        }
        Flip(-1);
        EXPECT_GE(LastFrameDrawCalls(), 1);
        EXPECT_LE(LastFrameDrawCalls(), 4);
    }
    EXPECT_EQ(MillisecondClock(), 50);  // 3 frames of the virtual clock: 16 + 17 + 17
}

TEST_F(Render, HeadlessClockIsVirtual) {
    EXPECT_EQ(MillisecondClock(), 0);
    for (int i = 0; i < 60; ++i) {
        Cls();
        Flip(-1);
    }
    EXPECT_EQ(MillisecondClock(), 1000);
    EXPECT_EQ(FramesPresented(), 60);
}

TEST_F(Render, ScreenshotIsTheLastPresentedFrame) {
    test::TempDir dir;
    EXPECT_NE(WriteScreenshot(dir.File("none.png")), "");  // nothing presented yet, nothing written
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.png")));
    SetColor(10, 20, 30);
    DrawOval(0, 0, 1024, 768);
    Flip(-1);
    // Drawing after the flip (a frame that never ends) is not in the screenshot.
    Cls();
    SetColor(255, 255, 255);
    DrawOval(0, 0, 1024, 768);
    ASSERT_EQ(WriteScreenshot(dir.File("shot.png")), "");
    const Picture shot = test::ReadPngFile(dir.File("shot.png"));
    ASSERT_EQ(shot.width, 1024);
    ASSERT_EQ(shot.height, 768);
    ExpectPixelNear(shot, 512, 384, Rgba(10, 20, 30), 0);
    ExpectPixelNear(shot, 0, 0, Rgba(0, 0, 0), 0);
    // After the window closes the last frame is still there.
    CloseGraphicsWindow();
    ASSERT_EQ(WriteScreenshot(dir.File("after.png")), "");
    EXPECT_EQ(test::ReadPngFile(dir.File("after.png")).rgba, shot.rgba);
}

TEST_F(Render, WindowCanBeOpenedAgain) {
    const ImageRef white = LoadImageResource("incbin::white.png");
    ASSERT_NE(white, nullptr);
    CloseGraphicsWindow();
    ASSERT_EQ(OpenGraphicsWindow(640, 480, 0, 60), 1) << KitError();
    EXPECT_EQ(WindowWidth(), 640);
    Cls();
    DrawImageFrame(*white, 1, 2, 0);
    Flip(-1);
    std::string error;
    const Picture frame = PresentedFrame(error);
    ASSERT_EQ(frame.width, 640);
    ExpectPixelNear(frame, 4, 5, Rgba(255, 255, 255));
    ExpectPixelNear(frame, 0, 0, Rgba(0, 0, 0));
}

// Without kept frames the frame is drawn straight into the window; asking for it is an error,
// not a stale or empty picture passed off as the frame.
TEST_F(Render, FramesNotKeptCannotBeRead) {
    CloseGraphicsWindow();
    RunOptions options;
    options.headless = true;
    options.renderer = RendererChoice::Gl;  // the GL renderer's own tests
    options.keepFrames = false;
    ConfigureKit(options);
    ASSERT_EQ(OpenGraphicsWindow(1024, 768, 0, 60), 1) << KitError();
    for (int i = 0; i < 3; ++i) {
        // A new place each frame: a frame that repeats the one before may copy it instead.
        Cls();
        DrawString("drawn", static_cast<float>(10 + i), 10);
        Flip(-1);
        EXPECT_EQ(LastFrameDrawCalls(), 1);
    }
    std::string error;
    EXPECT_TRUE(PresentedFrame(error).empty());
    EXPECT_NE(error.find("not kept"), std::string::npos) << error;
    EXPECT_NE(WriteScreenshot("/nonexistent/never.png").find("not kept"), std::string::npos);
}

// A window whose drawable is more than can be kept (a resize while running, at a pixel ratio) is
// refused by the view: its window shot fails with the reason and writes nothing, and it never
// reads back what was not drawn. A window that fits again is kept again.
TEST_F(Render, AWindowTooLargeToKeepIsRefusedNotRead) {
    CloseGraphicsWindow();
    RunOptions options;
    options.headless = true;
    options.renderer = RendererChoice::Gl;  // the GL renderer's own tests
    options.keepWindow = true;
    options.pixelRatio = 2;
    ConfigureKit(options);
    ASSERT_EQ(OpenGraphicsWindow(1024, 768, 0, 60), 1) << KitError();
    test::TempDir dir;
    const std::string shot = dir.File("window.png");
    InjectInput({0, ScriptEvent::Kind::WindowSize, kMaxDrawableSide, 8});
    Cls();
    Flip(-1);
    std::string error;
    EXPECT_TRUE(PresentedWindow(error).empty());
    EXPECT_NE(error.find("32768 x 16 pixels"), std::string::npos) << error;
    EXPECT_NE(error.find("at most 16384 a side"), std::string::npos) << error;
    const std::string failed = WriteWindowShot(shot);
    EXPECT_NE(failed.find("window.png'"), std::string::npos) << failed;
    EXPECT_FALSE(std::filesystem::exists(shot));

    InjectInput({1, ScriptEvent::Kind::WindowSize, 512, 384});
    Cls();
    Flip(-1);
    ASSERT_EQ(WriteWindowShot(shot), "");
    const Picture window = test::ReadPngFile(shot);
    EXPECT_EQ(window.width, 1024);
    EXPECT_EQ(window.height, 768);
}

// --- A picture and the highlight over it, composed in one quad ----------------------------------

// How the balls of a frame are drawn, and how many pairs the renderer should compose.
struct PairCase {
    const char* name;
    bool tinted;          // a colour and alpha of their own, as SetColor and SetAlpha give
    bool highlightMoved;  // the highlight half a picture away from the ball's centre
    bool secondPair;      // squids' pictures under the same highlights after the balls
    int composed;         // of the frame's 40 pairs
};

// A ball's picture: a disc of 32 texels with a soft rim, in sectors (its turn shows), red or blue;
// a highlight: a white glow off its centre.
Picture Disc(bool blue) {
    Picture p = Solid(32, 32, 0, 0, 0, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const double dx = x + 0.5 - 16.0, dy = y + 0.5 - 16.0;
            const bool light =
                static_cast<int>(std::floor((std::atan2(dy, dx) + 3.14159265) * 3.0 / 3.14159265)) % 2 == 0;
            std::uint8_t* t = &p.rgba[(static_cast<std::size_t>(y) * 32 + static_cast<std::size_t>(x)) * 4];
            t[0] = static_cast<std::uint8_t>(blue ? 30 : (light ? 250 : 200));
            t[1] = static_cast<std::uint8_t>(light ? 240 : 30);
            t[2] = static_cast<std::uint8_t>(blue ? 230 : (light ? 235 : 40));
            t[3] = static_cast<std::uint8_t>(std::clamp((15.5 - std::hypot(dx, dy)) * 170.0, 0.0, 255.0));
        }
    }
    return p;
}

Picture Glow() {
    Picture p = Solid(32, 32, 255, 255, 255, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const double d = std::hypot(x + 0.5 - 11.0, y + 0.5 - 10.0);
            p.rgba[(static_cast<std::size_t>(y) * 32 + static_cast<std::size_t>(x)) * 4 + 3] =
                static_cast<std::uint8_t>(std::clamp(210.0 - d * 28.0, 0.0, 255.0));
        }
    }
    return p;
}

struct BallPictures {
    ImageRef red, blue, glow;
};

BallPictures LoadBallPictures() {
    RegisterPicture("disc-red.png", Disc(false));
    RegisterPicture("disc-blue.png", Disc(true));
    RegisterPicture("glow.png", Glow());
    SetAutoCentreHandles(1);
    BallPictures b{LoadImageResource("incbin::disc-red.png"),
                   LoadImageResource("incbin::disc-blue.png"),
                   LoadImageResource("incbin::glow.png")};
    SetAutoCentreHandles(0);
    return b;
}

// Draws 40 balls over ovals at turns and places between pixels; with `apart`, an empty line
// between each ball and its highlight keeps them two draws.
void DrawBalls(const BallPictures& pictures, const PairCase& c, bool apart) {
    Cls();
    SetBlend(1);
    for (int i = 0; i < 12; ++i) {
        SetColor(40 + i * 17, 200 - i * 13, 90 + (i * 29) % 150);
        DrawOval(static_cast<float>(i * 85), 300.0f, 85.0f, 200.0f);
    }
    SetColor(255, 255, 255);
    for (int i = 0; i < 40; ++i) {
        const bool squid = c.secondPair && i >= 20;
        SetBlend(3);
        if (c.tinted) {
            SetColor(230, 160, 90);
            SetAlpha(0.7f);
        }
        const float x = 30.0f + static_cast<float>(i % 20) * 48.7f + static_cast<float>(i) * 0.13f;
        const float y = 250.0f + static_cast<float>(i / 20) * 200.0f + static_cast<float>(i) * 0.29f;
        SetDrawRotation(static_cast<float>(i) * 23.7f);
        DrawImageFrame(squid ? *pictures.blue : *pictures.red, x, y, 0);
        SetDrawRotation(0.0f);
        if (apart) DrawLine(x, y, x, y, 0);
        DrawImageFrame(*pictures.glow, c.highlightMoved ? x + 16.0f : x, y, 0);
        SetColor(255, 255, 255);
        SetAlpha(1.0f);
        SetBlend(1);
    }
}

class ComposedPairs : public Render, public ::testing::WithParamInterface<PairCase> {};

TEST_P(ComposedPairs, DifferOnlyByTheRoundingBetweenTwoDraws) {
    const PairCase& c = GetParam();
    const BallPictures pictures = LoadBallPictures();
    ASSERT_TRUE(pictures.red && pictures.blue && pictures.glow);
    DrawBalls(pictures, c, true);
    const Picture apart = Present();
    EXPECT_EQ(LastFrameSavings().composedPairs, 0);
    DrawBalls(pictures, c, false);
    const Picture together = Present();
    EXPECT_EQ(LastFrameSavings().composedPairs, c.composed);
    int differing = 0, most = 0;
    for (int y = 0; y < 768; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const auto a = PixelAt(apart, x, y), b = PixelAt(together, x, y);
            int d = 0;
            for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(a[k] - b[k]));
            differing += d > 0;
            most = std::max(most, d);
            // Nothing outside the balls' rows changes.
            if (y < 200 || y > 500) {
                ASSERT_EQ(d, 0) << "at " << x << "," << y;
            }
        }
    }
    EXPECT_LE(most, 2) << differing << " pixels differ";
    if (c.composed == 0) {
        EXPECT_EQ(differing, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Balls, ComposedPairs,
    ::testing::Values(PairCase{"plain", false, false, false, 40}, PairCase{"tinted", true, false, false, 40},
                      // A second pair would need its own atlas parts: drawn as two quads, as before.
                      PairCase{"twoKindsOfPicture", false, false, true, 20},
                      PairCase{"highlightOffCentre", false, true, false, 0}),
    [](const ::testing::TestParamInfo<PairCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quorvale
