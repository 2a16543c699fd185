// The window around the game's frame: the letterbox arithmetic, the scaled picture and the pointer
// at many window sizes (headless, the real binary), focus and visibility, full screen, and frames
// paced on displays of other refresh rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "platform/detail/display_pacing.hpp"
#include "platform/detail/letterbox.hpp"
#include "platform/kit.hpp"
#include "platform/recorder.hpp"
#include "platform/run_options.hpp"
#include "support/test_support.hpp"

namespace quorvale {
namespace {

using test::Json;
using test::RunQuorvale;
using test::TempDir;

// --- Letterbox arithmetic ------------------------------------------------------------------------

TEST(Letterbox, FitsTheFrameWithItsAspectAndCentresIt) {
    struct Case {
        WindowGeometry window;
        int32_t x, y, width, height;
        bool whole;
    };
    const Case cases[] = {
        {{1024, 768, 1024, 768}, 0, 0, 1024, 768, true},
        {{2048, 1536, 2048, 1536}, 0, 0, 2048, 1536, true},
        {{1920, 1080, 1920, 1080}, 240, 0, 1440, 1080, false},  // pillarbox: 1080 / 768 = 1.40625
        {{800, 900, 800, 900}, 0, 150, 800, 600, false},        // letterbox: 800 / 1024 = 0.78125
        {{1024, 768, 2048, 1536}, 0, 0, 2048, 1536, true},      // high DPI: placed in drawable pixels
        {{2100, 1536, 2100, 1536}, 26, 0, 2048, 1536, true},    // whole factor with thin bars
    };
    for (const Case& c : cases) {
        const Letterbox box = Letterbox::Fit(1024, 768, c.window);
        SCOPED_TRACE(std::to_string(c.window.drawableWidth) + "x" + std::to_string(c.window.drawableHeight));
        EXPECT_EQ(box.x, c.x);
        EXPECT_EQ(box.y, c.y);
        EXPECT_EQ(box.width, c.width);
        EXPECT_EQ(box.height, c.height);
        EXPECT_EQ(box.whole, c.whole);
    }
    EXPECT_TRUE(Letterbox::Fit(1024, 768, {1024, 768, 1024, 768}).Identity());
    EXPECT_FALSE(Letterbox::Fit(1024, 768, {1024, 768, 2048, 1536}).Identity());
}

TEST(Letterbox, PointerMapsBackAndBarsClampToTheEdge) {
    struct Case {
        WindowGeometry window;
        int32_t pointX, pointY, frameX, frameY;
    };
    const Case cases[] = {
        {{1024, 768, 1024, 768}, 500, 100, 500, 100},      // one to one
        {{1024, 768, 1024, 768}, -20, 790, 0, 767},        // outside the window (a captured drag)
        {{2048, 1536, 2048, 1536}, 1001, 201, 500, 100},   // 2 x 2 window pixels per frame pixel
        {{1024, 768, 2048, 1536}, 500, 100, 500, 100},     // high DPI: points, not pixels
        {{1920, 1080, 1920, 1080}, 943, 141, 500, 100},    // (943.5 - 240) / 1.40625 = 500.3
        {{1920, 1080, 1920, 1080}, 100, 500, 0, 355},      // on the left bar: the left edge
        {{1920, 1080, 1920, 1080}, 1800, 500, 1023, 355},  // on the right bar
        {{800, 900, 800, 900}, 390, 228, 499, 100},        // 390.5 / 0.78125 = 499.8, 78.5 / 0.78125 = 100.5
        {{800, 900, 800, 900}, 391, 228, 501, 100},        // shrunk: frame pixel 500 has no point of its own
        {{800, 900, 800, 900}, 390, 20, 499, 0},           // on the top bar
    };
    for (const Case& c : cases) {
        int32_t x = -1, y = -1;
        Letterbox::Fit(1024, 768, c.window).ToFrame(c.pointX, c.pointY, x, y);
        EXPECT_EQ(x, c.frameX) << c.pointX << "," << c.pointY << " in " << c.window.windowWidth;
        EXPECT_EQ(y, c.frameY) << c.pointX << "," << c.pointY << " in " << c.window.windowWidth;
    }
}

TEST(Letterbox, DefaultWindowSizeKeepsTheFrameWhereItFits) {
    struct Case {
        int32_t displayW, displayH, width, height;
    };
    const Case cases[] = {
        {2560, 1440, 1024, 768},
        {1024, 768, 1024, 768},
        {1366, 700, 840, 630},  // 90 % of 700 = 630: 210 units of 4 x 3
        {800, 600, 720, 540},   // a small display: 90 % of it
    };
    for (const Case& c : cases) {
        int32_t w = 0, h = 0;
        DefaultWindowSize(1024, 768, c.displayW, c.displayH, w, h);
        EXPECT_EQ(w, c.width) << c.displayW << "x" << c.displayH;
        EXPECT_EQ(h, c.height) << c.displayW << "x" << c.displayH;
    }
}

// --- Display pacing ------------------------------------------------------------------------------

TEST(DisplayPacing, EveryRefreshRateShowsSixtyGameFramesASecond) {
    for (int32_t hertz : {60, 75, 120, 144, 50, 30}) {
        DisplayPacer pacer;
        pacer.Start(hertz, 60, 0);
        int64_t refreshes = 0;
        int32_t most = 0;
        int32_t least = 1 << 30;
        for (int frame = 0; frame < 600; ++frame) {
            const int32_t n = pacer.NextFrame();
            refreshes += n;
            most = std::max(most, n);
            least = std::min(least, n);
        }
        // Ten seconds of game frames take exactly ten seconds of refreshes, evenly spread.
        EXPECT_EQ(refreshes, 10 * hertz) << hertz;
        EXPECT_LE(most - least, 1) << hertz;
        int32_t millis = 0;
        for (int64_t i = 1; i <= 10 * hertz; ++i) millis += pacer.RefreshMillis(i);
        EXPECT_EQ(millis, 10000) << hertz;
    }
}

// The kit on a simulated 144 Hz display: each present advances the virtual clock by a refresh.
TEST(DisplayPacing, At144HzA144PresentsAdvanceTheGameBySixtyFrames) {
    RunOptions options;
    options.refreshHertz = 144;
    ConfigureKit(options);
    OpenRecordingWindow(1024, 768, 0);
    int frames = 0;
    while (DisplayPresents() < 144) {
        Cls();
        Flip(-1);
        ++frames;
    }
    EXPECT_EQ(DisplayPresents(), 144);
    EXPECT_EQ(FramesPresented(), 60);
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(MillisecondClock(), 1000);
    CloseGraphicsWindow();
    ConfigureKit(RunOptions{});
}

// --- Input that never sticks (the kit, GL-free) ----------------------------------------------------

TEST(FocusAndVisibility, LosingFocusOrHidingLetsGoOfEverything) {
    for (ScriptEvent::Kind away : {ScriptEvent::Kind::FocusLost, ScriptEvent::Kind::Hidden}) {
        ConfigureKit(RunOptions{});
        OpenRecordingWindow(1024, 768, 0);
        InjectInput({0, ScriptEvent::Kind::KeyDown, 39, 0});
        InjectInput({0, ScriptEvent::Kind::MouseDown, 1, 0});
        InjectInput({0, ScriptEvent::Kind::PadDown, kPadA, 0});
        InjectInput({0, ScriptEvent::Kind::PadAxis, kPadLeftX, 32767});
        ASSERT_EQ(KeyHeld(39), 1);
        InjectInput({0, away, 0, 0});
        EXPECT_EQ(KeyHeld(39), 0);
        EXPECT_EQ(MouseHeld(1), 0);
        EXPECT_EQ(PadButtonHeld(kPadA), 0);
        EXPECT_EQ(PadAxis(kPadLeftX), 0);
        // The press itself still counts once: it happened before the focus went.
        EXPECT_EQ(KeyPressed(39), 1);
        CloseGraphicsWindow();
    }
}

// --- The real binary, headless -------------------------------------------------------------------

using test::HeadlessRun;

// A headless run that must end in order.
HeadlessRun Headless(const TempDir& dir, const std::string& script, const std::vector<std::string>& extra) {
    HeadlessRun run = test::RunHeadless(dir, script, extra, 240);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
    return run;
}

// The state without the heads-up text (whose FPS line depends on nothing scaled here anyway).
std::string World(const Json& state) {
    std::string out;
    for (const char* key : {"frame", "scroll", "balls", "squids", "ball_positions", "squid_positions"}) {
        const Json& v = state.at(key);
        if (v.is_array()) {
            for (const Json& item : v) {
                out += item.is_array()
                           ? std::to_string(item.at(0).get<double>()) + "," + std::to_string(item.at(1).get<double>())
                           : std::to_string(item.get<double>());
                out += ";";
            }
        } else {
            out += std::to_string(v.get<double>());
        }
        out += "|";
    }
    return out;
}

bool SameColour(const std::array<int, 4>& a, const std::array<int, 4>& b, int tolerance) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    }
    return true;
}

// A frame pixel whose 3 x 3 neighbourhood is one colour: scaled by any filter it stays that colour.
bool Uniform(const Picture& frame, int x, int y) {
    const auto centre = test::PixelAt(frame, x, y);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (test::PixelAt(frame, x + dx, y + dy) != centre) return false;
        }
    }
    return true;
}

// The game's frame, scaled into the window at the sizes that matter: the window shot shows the
// frame (the --screenshot of the same run) in the box the letterbox gives, and black bars. A
// click at window coordinates lands where the same click in the plain 1024 x 768 window does.
TEST(ScaledWindow, PictureAndPointerAtEveryWindowSize) {
    struct Case {
        const char* window;
        int32_t ratio;
        int32_t drawableW, drawableH;
        int32_t pointX, pointY;  // the window point over frame pixel (499, 100)
    };
    const Case cases[] = {
        {"1024x768", 1, 1024, 768, 499, 100},
        {"2048x1536", 1, 2048, 1536, 999, 201},
        {"1920x1080", 1, 1920, 1080, 942, 141},
        {"800x900", 1, 800, 900, 390, 228},
        {"1024x768", 2, 2048, 1536, 499, 100},  // high DPI: twice the pixels, the same points
    };
    TempDir dir;
    const std::string plainScript =
        "0 mouse-move 499 100\n1 mouse-down 1\n20 mouse-up 1\n21 mouse-down 2\n21 mouse-up 2\n";
    const HeadlessRun plain = Headless(dir, plainScript, {"--frames", "30"});
    ASSERT_EQ(plain.state.at("balls").get<int64_t>(), 19);
    // Each renderer's window pass: GL's, and the CPU's for the CPU renderer's frame.
    for (const std::string renderer : {"gl", "cpu"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.window) + " ratio " + std::to_string(c.ratio) + ", " + renderer);
            const std::string script = "0 mouse-move " + std::to_string(c.pointX) + " " + std::to_string(c.pointY) +
                                       "\n1 mouse-down 1\n20 mouse-up 1\n21 mouse-down 2\n21 mouse-up 2\n";
            const HeadlessRun run = Headless(dir,
                                             script,
                                             {"--frames",
                                              "30",
                                              "--window",
                                              c.window,
                                              "--pixel-ratio",
                                              std::to_string(c.ratio),
                                              "--window-shot",
                                              dir.File("window.png"),
                                              "--screenshot",
                                              dir.File("frame.png"),
                                              "--renderer",
                                              renderer});
            EXPECT_EQ(World(run.state), World(plain.state));
            EXPECT_EQ(run.state.at("renderer").get<std::string>(), renderer);

            const Picture frame = test::ReadPngFile(dir.File("frame.png"));
            const Picture window = test::ReadPngFile(dir.File("window.png"));
            ASSERT_EQ(frame.width, 1024);
            ASSERT_EQ(window.width, c.drawableW);
            ASSERT_EQ(window.height, c.drawableH);
            const Letterbox box =
                Letterbox::Fit(1024, 768, {c.drawableW / c.ratio, c.drawableH / c.ratio, c.drawableW, c.drawableH});
            // Bars: every pixel outside the box is black.
            int barPixels = 0, notBlack = 0;
            for (int y = 0; y < window.height; y += 3) {
                for (int x = 0; x < window.width; x += 3) {
                    if (x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height) continue;
                    ++barPixels;
                    notBlack += test::PixelAt(window, x, y) != std::array<int, 4>{0, 0, 0, 255};
                }
            }
            EXPECT_EQ(notBlack, 0) << "of " << barPixels;
            // Inside: at whole scales every window pixel is its frame pixel; otherwise frame pixels in
            // one-coloured places (inside tiles, sky) keep their colour.
            int checked = 0, wrong = 0;
            const double scale = static_cast<double>(box.width) / 1024.0;
            for (int fy = 1; fy < 767; fy += box.whole ? 1 : 7) {
                for (int fx = 1; fx < 1023; fx += box.whole ? 1 : 7) {
                    if (!box.whole && !Uniform(frame, fx, fy)) continue;
                    const int wx = box.x + static_cast<int>(std::floor((fx + 0.5) * scale));
                    const int wy = box.y + static_cast<int>(std::floor((fy + 0.5) * scale));
                    ++checked;
                    wrong +=
                        !SameColour(test::PixelAt(window, wx, wy), test::PixelAt(frame, fx, fy), box.whole ? 0 : 1);
                }
            }
            EXPECT_GT(checked, 2000);
            EXPECT_EQ(wrong, 0) << "of " << checked;
        }
}

// Below 1 x each window pixel is the mean of the frame pixels it covers, each by the share it
// covers: no row or column of the heads-up text is dropped (nearest sampling would leave whole
// ones out, bilinear weighs some texels too little to show). Checked against that mean worked out
// here from the frame of the same run, over the heads-up text.
TEST(ScaledWindow, BelowOneEachWindowPixelIsTheMeanOfTheFramePixelsItCovers) {
    struct Case {
        const char* window;
        int32_t width, height;
    };
    const Case cases[] = {{"977x671", 977, 671}, {"800x900", 800, 900}, {"512x384", 512, 384}, {"300x230", 300, 230}};
    TempDir dir;
    for (const std::string renderer : {"gl", "cpu"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.window) + ", " + renderer);
            Headless(dir,
                     "",
                     {"--frames",
                      "3",
                      "--window",
                      c.window,
                      "--window-shot",
                      dir.File("window.png"),
                      "--screenshot",
                      dir.File("frame.png"),
                      "--renderer",
                      renderer});
            const Picture frame = test::ReadPngFile(dir.File("frame.png"));
            const Picture window = test::ReadPngFile(dir.File("window.png"));
            const Letterbox box = Letterbox::Fit(1024, 768, {c.width, c.height, c.width, c.height});
            ASSERT_LT(box.scale, 1.0);
            const double sx = box.width / 1024.0, sy = box.height / 768.0;
            int checked = 0, wrong = 0, inked = 0;
            // The usage and count lines (frame rows 0-25, columns 0-399); the FPS line below is the clock's.
            for (int wy = box.y; (wy + 1 - box.y) / sy <= 25.0; ++wy) {
                for (int wx = box.x; (wx + 1 - box.x) / sx <= 400.0; ++wx) {
                    const double x0 = (wx - box.x) / sx, x1 = (wx + 1 - box.x) / sx;
                    const double y0 = (wy - box.y) / sy, y1 = (wy + 1 - box.y) / sy;
                    std::array<double, 3> sum{};
                    double weights = 0.0;
                    for (int fy = static_cast<int>(std::floor(y0)); fy < y1; ++fy) {
                        const double wyShare = std::min(y1, fy + 1.0) - std::max(y0, static_cast<double>(fy));
                        for (int fx = static_cast<int>(std::floor(x0)); fx < x1; ++fx) {
                            const double share =
                                wyShare * (std::min(x1, fx + 1.0) - std::max(x0, static_cast<double>(fx)));
                            if (share <= 0.0) continue;
                            const auto pixel = test::PixelAt(frame, fx, fy);
                            for (int k = 0; k < 3; ++k)
                                sum[static_cast<std::size_t>(k)] += share * pixel[static_cast<std::size_t>(k)];
                            weights += share;
                        }
                    }
                    std::array<int, 4> mean{0, 0, 0, 255};
                    for (int k = 0; k < 3; ++k)
                        mean[static_cast<std::size_t>(k)] =
                            static_cast<int>(std::lround(sum[static_cast<std::size_t>(k)] / weights));
                    const auto shown = test::PixelAt(window, wx, wy);
                    ++checked;
                    inked += shown[0] > 170;  // the sky's red is about 140, the text's 255
                    wrong += !SameColour(shown, mean, 2);
                }
            }
            EXPECT_GT(checked, 500);
            EXPECT_GT(inked, 20);  // the text is there to be checked
            EXPECT_EQ(wrong, 0) << "of " << checked;
        }
}

// A click on a bar acts at the picture's edge (a ball: a squid is not released on the border).
TEST(ScaledWindow, ClicksOnTheBarsActAtThePicturesEdge) {
    TempDir dir;
    const HeadlessRun plain = Headless(dir, "0 mouse-move 0 300\n1 mouse-down 1\n2 mouse-up 1\n", {"--frames", "3"});
    const HeadlessRun bar = Headless(
        dir, "0 mouse-move 60 422\n1 mouse-down 1\n2 mouse-up 1\n", {"--frames", "3", "--window", "1920x1080"});
    ASSERT_EQ(plain.state.at("balls").get<int64_t>(), 1);
    EXPECT_EQ(World(bar.state), World(plain.state));
}

// A resize in the script moves the letterbox, and the pointer with it.
TEST(ScaledWindow, ScriptedResizeMovesThePointerMapping) {
    TempDir dir;
    const HeadlessRun plain = Headless(dir, "0 mouse-move 500 100\n1 mouse-down 1\n2 mouse-up 1\n", {"--frames", "4"});
    const HeadlessRun resized =
        Headless(dir,
                 "0 window-size 2048 1536\n0 mouse-move 1001 201\n1 mouse-down 1\n2 mouse-up 1\n",
                 {"--frames", "4", "--window-shot", dir.File("w.png")});
    EXPECT_EQ(World(resized.state), World(plain.state));
    EXPECT_EQ(test::ReadPngFile(dir.File("w.png")).width, 2048);
}

// Losing the focus with the button (or a key) held stops the rain (or the push): the same state
// as the release at that frame.
TEST(FocusAndVisibility, FocusLossEqualsTheReleaseAtThatFrame) {
    TempDir dir;
    const std::string start = "0 mouse-move 500 100\n1 mouse-down 1\n1 key-down 39\n";
    const HeadlessRun lost = Headless(dir, start + "25 focus-lost\n30 focus-gained\n", {"--frames", "60"});
    const HeadlessRun released = Headless(dir, start + "25 mouse-up 1\n25 key-up 39\n", {"--frames", "60"});
    EXPECT_EQ(lost.state.at("balls").get<int64_t>(), 24);
    EXPECT_EQ(lost.result.out, released.result.out);
}

// Nothing is drawn while hidden: the last picture is the one before hiding; once shown again the
// frames go on. Held input is let go as on focus loss.
TEST(FocusAndVisibility, NothingIsShownWhileHidden) {
    TempDir dir;
    const HeadlessRun hidden = Headless(dir,
                                        "0 mouse-move 500 100\n1 mouse-down 1\n10 hidden\n",
                                        {"--frames", "20", "--screenshot", dir.File("hidden.png")});
    const HeadlessRun before = Headless(
        dir, "0 mouse-move 500 100\n1 mouse-down 1\n", {"--frames", "10", "--screenshot", dir.File("before.png")});
    EXPECT_EQ(hidden.state.at("balls").get<int64_t>(), 9);
    const Picture a = test::ReadPngFile(dir.File("hidden.png"));
    const Picture b = test::ReadPngFile(dir.File("before.png"));
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a.rgba == b.rgba);
    const HeadlessRun shown = Headless(
        dir, "0 mouse-move 500 100\n10 hidden\n12 shown\n", {"--frames", "20", "--screenshot", dir.File("shown.png")});
    const HeadlessRun never =
        Headless(dir, "0 mouse-move 500 100\n", {"--frames", "20", "--screenshot", dir.File("never.png")});
    EXPECT_TRUE(test::ReadPngFile(dir.File("shown.png")).rgba == test::ReadPngFile(dir.File("never.png")).rgba);
}

// --fullscreen, F11 and Alt+Enter: the headless display is 1920 x 1080.
TEST(FullScreen, OptionAndKeysToggleIt) {
    TempDir dir;
    struct Case {
        std::string script;
        std::vector<std::string> extra;
        int width, height;
    };
    const Case cases[] = {
        {"", {"--fullscreen"}, 1920, 1080},
        {"3 key-down 122\n3 key-up 122\n", {}, 1920, 1080},
        {"3 key-down 122\n3 key-up 122\n5 key-down 122\n", {"--window", "800x600"}, 800, 600},
        {"3 key-down 18\n3 key-down 13\n", {}, 1920, 1080},
        {"3 key-down 13\n", {}, 1024, 768},  // Enter alone is no toggle
    };
    for (const Case& c : cases) {
        std::vector<std::string> extra = {"--frames", "8", "--window-shot", dir.File("w.png")};
        extra.insert(extra.end(), c.extra.begin(), c.extra.end());
        const HeadlessRun run = Headless(dir, c.script, extra);
        const Picture window = test::ReadPngFile(dir.File("w.png"));
        EXPECT_EQ(window.width, c.width) << c.script;
        EXPECT_EQ(window.height, c.height) << c.script;
    }
}

// A simulated 144 Hz display with vsync: the game still advances one frame per 1/60 s.
TEST(DisplayPacing, TheGameRunsTheSameOnA144HzDisplay) {
    TempDir dir;
    const std::string script = "0 mouse-move 500 100\n1 mouse-down 1\n30 mouse-up 1\n40 key-down 39\n";
    const HeadlessRun plain = Headless(dir, script, {"--frames", "130"});
    const HeadlessRun fast = Headless(dir, script, {"--frames", "130", "--refresh", "144"});
    EXPECT_EQ(fast.result.out, plain.result.out);  // the FPS line included: 60
    EXPECT_EQ(fast.state.at("hud").at(2).get<std::string>(), " FPS : 60");
}

TEST(WindowOptions, BadValuesAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"--headless", "--window", "0x768"},
        {"--headless", "--window", "1024"},
        {"--headless", "--window", "99999x5"},
        {"--headless", "--pixel-ratio", "9"},
        {"--refresh", "144"},
        {"--headless", "--window-shot"},
        {"--headless", "--renderer", "vulkan"},
        {"--headless", "--renderer"},
    };
    for (const auto& args : cases) {
        const test::RunResult r = RunQuorvale(args, 60);
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_NE(r.err.find("quorvale: "), std::string::npos);
    }
}

// The drawable (window points times the pixel ratio) is at most 16384 pixels a side: up to there
// the window shot has the drawable's size; beyond, the run is refused before it starts, whether
// --window or a scripted resize asks for it, and nothing is written.
TEST(WindowOptions, TheDrawableIsBoundedBeforeTheRun) {
    struct Case {
        const char* window;
        const char* ratio;
        const char* script;  // "" for none
        int exitCode;
        int32_t shotWidth, shotHeight;  // the window shot of a run that holds
        const char* drawable;           // the drawable named in a refusal
    };
    const Case cases[] = {
        {"4096x1", "4", "", 0, 16384, 4, ""},
        {"1x4096", "4", "", 0, 4, 16384, ""},
        {"64x48", "4", "0 window-size 4096 2\n", 0, 16384, 8, ""},
        {"4097x1", "4", "", 2, 0, 0, "16388 x 4 pixels"},
        {"16384x16384", "4", "", 2, 0, 0, "65536 x 65536 pixels"},
        {"100x8193", "2", "", 2, 0, 0, "200 x 16386 pixels"},
        {"64x48", "2", "0 window-size 8193 10\n", 2, 0, 0, "16386 x 20 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " at " + c.ratio + " " + c.script);
        TempDir dir;
        std::vector<std::string> args = {"--headless", "--frames", "2", "--window", c.window, "--pixel-ratio", c.ratio};
        args.insert(args.end(), {"--state", dir.File("s.json"), "--window-shot", dir.File("w.png")});
        if (*c.script != '\0') {
            test::WriteTextFile(dir.File("input.txt"), c.script);
            args.insert(args.end(), {"--input", dir.File("input.txt")});
        }
        const test::RunResult r = RunQuorvale(args, 240);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode == 0) {
            const Picture shot = test::ReadPngFile(dir.File("w.png"));
            EXPECT_EQ(shot.width, c.shotWidth);
            EXPECT_EQ(shot.height, c.shotHeight);
            continue;
        }
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("quorvale: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.drawable), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("at most 16384 a side"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("s.json")));
        EXPECT_FALSE(std::filesystem::exists(dir.File("w.png")));
    }
}

// --- Script events of the window and the pad ------------------------------------------------------

TEST(WindowScript, NewEventsParseWriteBackAndRefuseNonsense) {
    const std::string text =
        "0 window-size 1920 1080\n1 focus-lost\n1 focus-gained\n2 hidden\n3 shown\n"
        "4 pad-axis leftx -32768\n4 pad-axis righttrigger 32767\n5 pad-down back\n5 pad-up dpright\n";
    std::istringstream in(text);
    const ScriptParse parsed = ParseInputScript(in, "s.txt");
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    ASSERT_EQ(parsed.events.size(), 9u);
    EXPECT_EQ(parsed.events[0].kind, ScriptEvent::Kind::WindowSize);
    EXPECT_EQ(parsed.events[0].b, 1080);
    EXPECT_EQ(parsed.events[5].kind, ScriptEvent::Kind::PadAxis);
    EXPECT_EQ(parsed.events[5].a, kPadLeftX);
    EXPECT_EQ(parsed.events[5].b, -32768);
    EXPECT_EQ(parsed.events[6].a, kPadRightTrigger);
    EXPECT_EQ(parsed.events[7].a, kPadBack);
    EXPECT_EQ(parsed.events[8].a, kPadDpadRight);
    std::ostringstream out;
    WriteInputScript(out, parsed.events);
    std::istringstream again(out.str());
    const ScriptParse reparsed = ParseInputScript(again, "again.txt");
    ASSERT_TRUE(reparsed.error.empty()) << reparsed.error;
    ASSERT_EQ(reparsed.events.size(), parsed.events.size());
    for (std::size_t i = 0; i < parsed.events.size(); ++i) {
        EXPECT_EQ(reparsed.events[i].kind, parsed.events[i].kind);
        EXPECT_EQ(reparsed.events[i].a, parsed.events[i].a);
        EXPECT_EQ(reparsed.events[i].b, parsed.events[i].b);
    }
    const std::pair<const char*, const char*> bad[] = {
        {"0 window-size 0 768", "out of range"},
        {"0 window-size 1024", "takes 2 arguments"},
        {"0 focus-lost 1", "takes 0 arguments"},
        {"0 pad-axis sideways 5", "unknown pad axis"},
        {"0 pad-axis leftx 40000", "out of range"},
        {"0 pad-axis leftx", "takes 2 arguments"},
        {"0 pad-down guide", "unknown pad button"},
        {"0 pad-up", "takes 1 argument"},
    };
    for (const auto& [line, reason] : bad) {
        std::istringstream badIn(std::string(line) + "\n");
        const ScriptParse refused = ParseInputScript(badIn, "bad.txt");
        EXPECT_NE(refused.error.find("bad.txt:1: "), std::string::npos) << line;
        EXPECT_NE(refused.error.find(reason), std::string::npos) << line << ": " << refused.error;
    }
}

// --- Gamepad, end to end ---------------------------------------------------------------------------

std::string Player(const Json& state) {
    const Json& p = state.at("player");
    return std::to_string(p.at("x").get<double>()) + "," + std::to_string(p.at("y").get<double>()) + "," +
           std::to_string(p.at("angle").get<double>());
}

// The left stick pushed all the way, and the d-pad, push exactly as the arrows do; half way pushes
// less, but pushes.
TEST(Gamepad, SticksAndDpadSteerLikeTheArrows) {
    TempDir dir;
    const std::vector<std::string> frames = {"--frames", "70"};
    const HeadlessRun arrows = Headless(dir, "0 key-down 39\n0 key-down 38\n60 key-up 39\n60 key-up 38\n", frames);
    const HeadlessRun stick = Headless(
        dir, "0 pad-axis leftx 32767\n0 pad-axis lefty -32768\n60 pad-axis leftx 0\n60 pad-axis lefty 0\n", frames);
    const HeadlessRun dpad =
        Headless(dir, "0 pad-down dpright\n0 pad-down dpup\n60 pad-up dpright\n60 pad-up dpup\n", frames);
    const HeadlessRun right = Headless(dir, "0 key-down 39\n60 key-up 39\n", frames);
    const HeadlessRun half = Headless(dir, "0 pad-axis leftx 20384\n60 pad-axis leftx 0\n", frames);
    const HeadlessRun still = Headless(dir, "0 pad-axis leftx 7000\n", frames);  // inside the dead zone
    const HeadlessRun none = Headless(dir, "", frames);
    EXPECT_EQ(Player(stick.state), Player(arrows.state));
    EXPECT_EQ(Player(dpad.state), Player(arrows.state));
    EXPECT_EQ(World(stick.state), World(arrows.state));
    const double x0 = none.state.at("player").at("x").get<double>();
    const double fullPush = right.state.at("player").at("x").get<double>() - x0;
    const double halfPush = half.state.at("player").at("x").get<double>() - x0;
    EXPECT_GT(fullPush, 100.0);
    EXPECT_GT(halfPush, 0.3 * fullPush);
    EXPECT_LT(halfPush, 0.7 * fullPush);
    EXPECT_EQ(Player(still.state), Player(none.state));
    EXPECT_TRUE(none.state.at("pad_pointer").is_null());
}

// The right stick moves the pad pointer (12 pixels a frame at full deflection, from the middle of the
// screen); the right trigger rains balls there and the right shoulder releases a squid, exactly as
// the mouse does at the same place.
TEST(Gamepad, TriggerAndShoulderActAtThePadPointer) {
    TempDir dir;
    const std::vector<std::string> frames = {"--frames", "40"};
    const HeadlessRun pad =
        Headless(dir,
                 "0 pad-axis rightx 32767\n0 pad-axis righty -32768\n10 pad-axis rightx 0\n"
                 "10 pad-axis righty 0\n11 pad-axis righttrigger 32767\n20 pad-axis righttrigger 0\n"
                 "25 pad-down rightshoulder\n26 pad-up rightshoulder\n",
                 frames);
    const HeadlessRun mouse =
        Headless(dir, "0 mouse-move 632 264\n11 mouse-down 1\n20 mouse-up 1\n25 mouse-down 2\n26 mouse-up 2\n", frames);
    ASSERT_TRUE(pad.state.at("pad_pointer").is_array());
    EXPECT_EQ(pad.state.at("pad_pointer").at(0).get<int64_t>(), 632);
    EXPECT_EQ(pad.state.at("pad_pointer").at(1).get<int64_t>(), 264);
    EXPECT_EQ(pad.state.at("balls").get<int64_t>(), 9);
    EXPECT_EQ(pad.state.at("squids").get<int64_t>(), 2);
    EXPECT_EQ(World(pad.state), World(mouse.state));
    // Using the mouse again puts the pad away.
    const HeadlessRun back = Headless(dir, "0 pad-axis rightx 32767\n5 mouse-move 10 10\n", {"--frames", "8"});
    EXPECT_TRUE(back.state.at("pad_pointer").is_null());
}

// Back quits only on a second press within two seconds (120 frames); the first shows a reminder.
TEST(Gamepad, BackQuitsOnlyWhenPressedTwice) {
    TempDir dir;
    const HeadlessRun twice = Headless(dir, "5 pad-down back\n6 pad-up back\n50 pad-down back\n", {"--frames", "300"});
    EXPECT_EQ(twice.state.at("frame").get<int64_t>(), 50);
    const HeadlessRun apart = Headless(dir, "5 pad-down back\n6 pad-up back\n200 pad-down back\n", {"--frames", "210"});
    EXPECT_EQ(apart.state.at("frame").get<int64_t>(), 210);
    // The reminder: white text on the line under the heads-up text, only while it lasts.
    auto whiteUnderTheHud = [&](const std::string& script, int frames) {
        const std::string shot = dir.File("back.png");
        Headless(dir, script, {"--frames", std::to_string(frames), "--screenshot", shot});
        const Picture picture = test::ReadPngFile(shot);
        int white = 0;
        for (int y = 40; y < 52; ++y) {
            for (int x = 0; x < 200; ++x) {
                const auto p = test::PixelAt(picture, x, y);
                white += p[0] > 240 && p[1] > 240 && p[2] > 240;
            }
        }
        return white;
    };
    EXPECT_GT(whiteUnderTheHud("5 pad-down back\n", 30), 100);
    EXPECT_EQ(whiteUnderTheHud("5 pad-down back\n", 140), 0);
}

// Presses are counted, not frames with a press: a double tap of Back that lands within one frame
// quits in that frame, and a single press (down and up in one frame) only arms it.
TEST(Gamepad, BackPressesWithinOneFrameCountEach) {
    struct Case {
        const char* script;
        int64_t endFrame;
    };
    const Case cases[] = {
        {"5 pad-down back\n5 pad-up back\n5 pad-down back\n", 5},
        {"5 pad-down back\n5 pad-up back\n5 pad-down back\n5 pad-up back\n", 5},
        {"5 pad-down back\n5 pad-up back\n", 140},
        // The first press's two seconds are over at frame 125: the double tap at 130 is two new presses.
        {"5 pad-down back\n5 pad-up back\n130 pad-down back\n130 pad-up back\n130 pad-down back\n", 130},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const HeadlessRun run = Headless(dir, c.script, {"--frames", "140"});
        EXPECT_EQ(run.state.at("frame").get<int64_t>(), c.endFrame) << c.script;
    }
}

// While paused the world takes no clicks: a right shoulder pressed meanwhile releases no squid, not
// then and not on resuming, as a right click does not.
TEST(Gamepad, ShoulderPressedWhilePausedIsDropped) {
    const std::string pause = "10 key-down 80\n11 key-up 80\n", resume = "30 key-down 80\n31 key-up 80\n";
    const std::pair<const char*, const char*> presses[] = {
        {"right click", "20 mouse-down 2\n21 mouse-up 2\n"},
        {"right shoulder", "20 pad-down rightshoulder\n21 pad-up rightshoulder\n"},
    };
    TempDir dir;
    for (const auto& [name, press] : presses) {
        const HeadlessRun run = Headless(dir, pause + press + resume, {"--frames", "40"});
        EXPECT_EQ(run.state.at("squids").get<int64_t>(), 1) << name;
        EXPECT_FALSE(run.state.at("paused").get<bool>()) << name;
    }
}

// Recording a run with pad, window and focus events and replaying the recording gives the same run.
TEST(Gamepad, RecordAndReplayRoundTripPadAndWindowEvents) {
    TempDir dir;
    const std::string script =
        "0 window-size 1920 1080\n0 pad-axis leftx 32767\n0 pad-axis rightx -32768\n4 pad-axis rightx 0\n"
        "5 pad-axis righttrigger 32767\n15 pad-axis righttrigger 0\n16 pad-down rightshoulder\n"
        "17 pad-up rightshoulder\n18 focus-lost\n20 focus-gained\n22 mouse-move 300 300\n";
    const HeadlessRun first = Headless(dir, script, {"--frames", "30", "--record", dir.File("rec.txt")});
    const std::string recorded = test::ReadTextFile(dir.File("rec.txt"));
    EXPECT_NE(recorded.find("0 pad-axis leftx 32767"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("16 pad-down rightshoulder"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("0 window-size 1920 1080"), std::string::npos) << recorded;
    const test::RunResult replay =
        RunQuorvale({"--headless", "--state", "-", "--frames", "30", "--input", dir.File("rec.txt")}, 240);
    EXPECT_EQ(replay.out, first.result.out);
    EXPECT_EQ(first.state.at("balls").get<int64_t>(), 10);
}

}  // namespace
}  // namespace quorvale
