// The real binary, headless, driven by input scripts: its state JSON, its screenshot, its errors.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "support/test_support.hpp"

namespace quorvale {
namespace {

using test::Json;
using test::RunQuorvale;
using test::TempDir;

using test::HeadlessRun;
using test::RunHeadless;

std::vector<std::string> Hud(const Json& state) {
    std::vector<std::string> lines;
    for (const Json& line : state.at("hud")) lines.push_back(line.get<std::string>());
    return lines;
}

TEST(EndToEnd, HudAfterThirtyAndTwoHundredFrames) {
    TempDir dir;
    HeadlessRun early = RunHeadless(dir, "", {"--frames", "30"});
    EXPECT_EQ(early.result.exitCode, 0) << early.result.err;
    EXPECT_EQ(early.state.at("frame").get<int64_t>(), 30);
    EXPECT_EQ(
        Hud(early.state),
        (std::vector<std::string>{" Mouse + Clics 1/2 + up/down/left/right keys", " Dynamics Object :16", " FPS : 0"}));
    HeadlessRun later = RunHeadless(dir, "", {"--frames", "200"});
    EXPECT_EQ(Hud(later.state)[2], " FPS : 60");
    EXPECT_EQ(later.state.at("squids").get<int64_t>(), 1);
    EXPECT_EQ(later.state.at("tentacles").get<int64_t>(), 1);
    EXPECT_EQ(later.state.at("segments").get<int64_t>(), 15);
    EXPECT_TRUE(later.state.at("player").at("alive").get<bool>());
    EXPECT_EQ(later.state.at("scroll").at(0).get<int64_t>(), 0);
}

TEST(EndToEnd, EscAndCloseEndTheRunInOrder) {
    TempDir dir;
    HeadlessRun esc = RunHeadless(dir, "5 mouse-down 1\n5 key-down 27\n", {"--frames", "100"});
    EXPECT_EQ(esc.result.exitCode, 0);
    EXPECT_EQ(esc.state.at("frame").get<int64_t>(), 5);
    EXPECT_EQ(esc.state.at("balls").get<int64_t>(), 0);  // Esc comes before the ball of its frame

    HeadlessRun close = RunHeadless(dir, "# the close button\n7 close\n", {"--frames", "100"});
    EXPECT_EQ(close.result.exitCode, 0);
    EXPECT_EQ(close.state.at("frame").get<int64_t>(), 8);  // frame 7 finishes, no frame 8 starts
}

TEST(EndToEnd, RainingBallsAndReleasingSquids) {
    TempDir dir;
    // Over open sky at (500, 100): 60 frames of the left button, then one right click.
    const std::string script =
        "0 mouse-move 500 100\n"
        "1 mouse-down 1\n"
        "61 mouse-up 1\n"
        "61 mouse-down 2\n"
        "61 mouse-up 2\n";
    HeadlessRun run = RunHeadless(dir, script, {"--frames", "62"});
    EXPECT_EQ(run.state.at("balls").get<int64_t>(), 60);
    EXPECT_EQ(run.state.at("squids").get<int64_t>(), 2);
    EXPECT_EQ(Hud(run.state)[1], " Dynamics Object :" + std::to_string(16 + 60 + 8));
    EXPECT_EQ(run.state.at("ball_positions").size(), 60u);
}

// Holding the right arrow carries the player right and the camera follows it, at one third for
// the background. Along the top of the level (up and right held) the way is clear to the right
// edge, where the scroll stops at 2016 - 1024 = 992.
TEST(EndToEnd, SteeringMovesTheCamera) {
    TempDir dir;
    HeadlessRun run = RunHeadless(dir, "0 key-down 39\n", {"--frames", "240"});
    const Json& s = run.state;
    const double x = s.at("player").at("x").get<double>();
    EXPECT_GT(x, 700.0);
    const int64_t scroll = s.at("scroll").at(0).get<int64_t>();
    // The camera looked at the player before the last frame's steps, which move it a few pixels.
    EXPECT_NEAR(static_cast<double>(scroll), x - 640.0, 40.0);
    EXPECT_EQ(s.at("background_scroll").at(0).get<int64_t>(), scroll / 3);
    HeadlessRun far = RunHeadless(dir, "0 key-down 39\n0 key-down 38\n", {"--frames", "1200"});
    EXPECT_GT(far.state.at("player").at("x").get<double>(), 1632.0);
    EXPECT_EQ(far.state.at("scroll").at(0).get<int64_t>(), 992);
    EXPECT_EQ(far.state.at("background_scroll").at(0).get<int64_t>(), 330);
}

TEST(EndToEnd, SameScriptSameStateAndRecordReplays) {
    TempDir dir;
    const std::string script =
        "0 mouse-move 600 80\n2 mouse-down 1\n30 mouse-up 1\n31 mouse-down 2\n32 mouse-up 2\n"
        "33 key-down 39\n50 key-down 38\n80 key-up 39\n90 key-up 38\n";
    HeadlessRun first = RunHeadless(dir, script, {"--frames", "120", "--record", dir.File("rec.txt")});
    HeadlessRun second = RunHeadless(dir, script, {"--frames", "120"});
    EXPECT_EQ(first.result.out, second.result.out);
    test::RunResult replay =
        RunQuorvale({"--headless", "--state", "-", "--frames", "120", "--input", dir.File("rec.txt")});
    EXPECT_EQ(replay.out, first.result.out);
}

TEST(EndToEnd, ScreenshotShowsTheSceneAndTheText) {
    TempDir dir;
    HeadlessRun run = RunHeadless(dir, "", {"--frames", "3", "--screenshot", dir.File("shot.png")});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    Picture shot = test::ReadPngFile(dir.File("shot.png"));
    ASSERT_EQ(shot.width, 1024);
    ASSERT_EQ(shot.height, 768);
    // The text is white on the scene: the usage line has white pixels in its first 350 x 12.
    int white = 0;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 350; ++x) {
            auto p = test::PixelAt(shot, x, y);
            white += p[0] > 240 && p[1] > 240 && p[2] > 240;
        }
    }
    EXPECT_GT(white, 200);
    // Not a blank frame: the bottom rows are foreground earth, the top middle is sky.
    auto ground = test::PixelAt(shot, 100, 760);
    auto sky = test::PixelAt(shot, 600, 60);
    EXPECT_NE(ground, sky);
}

TEST(EndToEnd, BadArgumentsAndScriptsAreRefusedBeforeAWindow) {
    TempDir dir;
    test::WriteTextFile(dir.File("bad.txt"), "0 mouse-move 1 2\n\n3 jump 4\n");
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--frames"}, "--frames"},
        {{"--frames", "-3"}, "-3"},
        {{"--frames", "12x"}, "12x"},
        {{"--input", dir.File("missing.txt")}, "missing.txt"},
        {{"--input", dir.File("bad.txt")}, "bad.txt:3"},
        {{"--state", dir.File("no/such/dir/state.json")}, "state.json"},
        {{"--input", dir.Path().string()}, "it is a folder"},
        {{"--input", "/proc/self/mem"}, "/proc/self/mem"},
        {{"--state", "--frames", "3"}, "--state needs a value"},
        {{"--screenshot", "-"}, "standard output"},
        {{"--state", "-", "--record", "-"}, "both write to standard output"},
        {{"--state", dir.File("same.json"), "--record", dir.Path().string() + "/./same.json"}, "the same file"},
        {{"--frames", "0", "--screenshot", dir.File("none.png")}, "--frames 0"},
        {{"--screenshot", dir.Path().string()}, "it is a folder"},
        {{"--state", dir.File("keep.json"), "--screenshot", dir.File("no\nsuch/x.png")}, "no\\nsuch"},
    };
    test::WriteTextFile(dir.File("keep.json"), "OLD");
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        test::RunResult r = RunQuorvale(args, 120);  // refused at once; a run that opened a window would not end
        EXPECT_EQ(r.exitCode, 2) << c.mentions;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // Refused before anything was written: the other output's file is as it was, nothing is new.
    EXPECT_EQ(test::ReadTextFile(dir.File("keep.json")), "OLD");
    EXPECT_FALSE(std::filesystem::exists(dir.File("same.json")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.png")));
    test::RunResult help = RunQuorvale({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--screenshot"), std::string::npos);
}

// Runs the binary through the shell, for what needs one: standard output sent somewhere, a file
// size limit, no display. `prefix` comes before the binary, `suffix` after its arguments.
test::RunResult RunThroughShell(const std::string& prefix, const std::vector<std::string>& args,
                                const std::string& suffix) {
    std::vector<std::string> shellArgs = {"-c", prefix + " \"$0\" \"$@\" " + suffix, QUORVALE_BINARY};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return test::RunProgram("/bin/sh", shellArgs);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A write that fails is one line naming the file, and exit status 3; nothing reports success.
TEST(EndToEnd, FailedWritesAreReported) {
    const std::vector<std::vector<std::string>> cases = {
        {"--state", "/dev/full"}, {"--record", "/dev/full"}, {"--screenshot", "/dev/full"}};
    for (const auto& output : cases) {
        std::vector<std::string> args = {"--headless", "--frames", "2"};
        args.insert(args.end(), output.begin(), output.end());
        test::RunResult r = RunQuorvale(args);
        EXPECT_EQ(r.exitCode, 3) << output[0] << ": " << r.err;
        EXPECT_EQ(Lines(r.err),
                  std::vector<std::string>{"quorvale: cannot write '/dev/full': No space left on device"});
    }
    const test::RunResult full = RunThroughShell("exec", {"--headless", "--frames", "2", "--state", "-"}, ">/dev/full");
    EXPECT_EQ(full.exitCode, 3);
    EXPECT_EQ(Lines(full.err),
              std::vector<std::string>{"quorvale: cannot write standard output: No space left on device"});
    const test::RunResult help = RunThroughShell("exec", {"--help"}, ">/dev/full");
    EXPECT_EQ(help.exitCode, 3) << help.err;
}

// Standard output into a pipe whose reader has gone: that output fails with one line and status
// 3, and the other outputs are still written (the process is not ended by SIGPIPE).
TEST(EndToEnd, AClosedPipeFailsOnlyItsOwnOutput) {
    // A disposition the suite was started with is inherited; the program must not depend on it.
    std::signal(SIGPIPE, SIG_DFL);
    TempDir dir;
    test::WriteTextFile(dir.File("input.txt"), "0 mouse-move 500 100\n0 mouse-down 1\n");
    struct Case {
        const char* piped;  // the output sent into the pipe
        const char* other;  // an output written to a file
    };
    const Case cases[] = {{"--state", "--record"}, {"--record", "--state"}};
    for (const Case& c : cases) {
        const std::string shot = dir.File(std::string("shot") + c.piped + ".png");
        const std::string other = dir.File(std::string("other") + c.piped + ".txt");
        // The reader, `true`, is gone long before the run ends and its outputs are written.
        const test::RunResult r = test::RunProgram("/bin/bash",
                                                   {"-c",
                                                    "\"$0\" \"$@\" | true; exit \"${PIPESTATUS[0]}\"",
                                                    QUORVALE_BINARY,
                                                    "--headless",
                                                    "--frames",
                                                    "20",
                                                    "--input",
                                                    dir.File("input.txt"),
                                                    c.piped,
                                                    "-",
                                                    c.other,
                                                    other,
                                                    "--screenshot",
                                                    shot});
        EXPECT_EQ(r.exitCode, 3) << c.piped << ": " << r.err;
        EXPECT_EQ(Lines(r.err), std::vector<std::string>{"quorvale: cannot write standard output: Broken pipe"})
            << c.piped;
        EXPECT_EQ(test::ReadPngFile(shot).width, 1024) << c.piped;
        EXPECT_NE(
            test::ReadTextFile(other).find(std::string(c.other) == "--state" ? "\"frame\": 20" : "0 mouse-down 1"),
            std::string::npos)
            << c.piped << ": " << test::ReadTextFile(other);
    }
}

// On a disk that fills up part way (a file size limit here) the outputs that do not fit are not
// written at all: the files keep their old bytes and no partial or temporary file is left.
TEST(EndToEnd, OutputsThatDoNotFitLeaveTheOldFiles) {
    TempDir dir;
    test::WriteTextFile(dir.File("input.txt"), "0 mouse-move 500 100\n0 mouse-down 1\n");
    for (const char* name : {"state.json", "shot.png"}) test::WriteTextFile(dir.File(name), "OLD");
    // One block (512 or 1024 bytes): the state of 60 balls and the PNG are larger, the recording is not.
    const test::RunResult r = RunThroughShell("trap '' XFSZ; ulimit -f 1; exec",
                                              {"--headless",
                                               "--frames",
                                               "60",
                                               "--input",
                                               dir.File("input.txt"),
                                               "--state",
                                               dir.File("state.json"),
                                               "--record",
                                               dir.File("rec.txt"),
                                               "--screenshot",
                                               dir.File("shot.png")},
                                              "");
    EXPECT_EQ(r.exitCode, 3) << r.err;
    const std::vector<std::string> errors = Lines(r.err);
    ASSERT_EQ(errors.size(), 2u) << r.err;
    EXPECT_NE(errors[0].find("state.json': File too large"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("shot.png': File too large"), std::string::npos) << errors[1];
    EXPECT_EQ(test::ReadTextFile(dir.File("state.json")), "OLD");
    EXPECT_EQ(test::ReadTextFile(dir.File("shot.png")), "OLD");
    EXPECT_NE(test::ReadTextFile(dir.File("rec.txt")).find("0 mouse-down 1"), std::string::npos);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 4u);  // input, state, recording, screenshot: nothing else
}

// The state's text without its heads-up line (a window's frame rate is the machine's).
std::string WorldOf(const std::string& state) {
    std::string world;
    for (const std::string& line : Lines(state)) {
        if (line.find("\"hud\":") == std::string::npos) world += line + "\n";
    }
    return world;
}

// In a real window (Xvfb, software GL, where each swap is put off until the next frame is made)
// the game is the headless one: the same world after rain, a released squid and steering, and
// the same last frame.
TEST(EndToEnd, AWindowPlaysTheHeadlessGame) {
    TempDir dir;
    test::WriteTextFile(dir.File("input.txt"),
                        "0 mouse-move 300 90\n0 mouse-down 1\n40 mouse-move 600 120\n80 mouse-up 1\n"
                        "90 mouse-down 2\n91 mouse-up 2\n100 key-down 39\n150 key-up 39\n");
    const std::vector<std::string> run = {"--frames", "180", "--input", dir.File("input.txt"), "--state", "-"};
    std::vector<std::string> headless = {"--headless", "--screenshot", dir.File("headless.png")};
    headless.insert(headless.end(), run.begin(), run.end());
    std::vector<std::string> windowed = {"--screenshot", dir.File("window.png")};
    windowed.insert(windowed.end(), run.begin(), run.end());
    const test::RunResult plain = RunQuorvale(headless);
    const test::RunResult window =
        RunThroughShell("unset WAYLAND_DISPLAY; exec xvfb-run -a -s '-screen 0 1024x768x24'", windowed, "");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(window.exitCode, 0) << window.err;
    EXPECT_NE(plain.out.find("\"balls\": 80,"), std::string::npos) << plain.out.substr(0, 200);
    EXPECT_EQ(WorldOf(window.out), WorldOf(plain.out));
    // Pixel for pixel, but for the frame-rate line (drawn at y = 26; the window's rate is the
    // machine's, below 60 under the sanitizers).
    const Picture a = test::ReadPngFile(dir.File("headless.png"));
    const Picture b = test::ReadPngFile(dir.File("window.png"));
    ASSERT_EQ(a.width, 1024);
    ASSERT_EQ(b.width, 1024);
    ASSERT_EQ(a.height, b.height);
    int differing = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const bool rateLine = y >= 22 && y < 42 && x < 120;
            differing += !rateLine && test::PixelAt(a, x, y) != test::PixelAt(b, x, y);
        }
    }
    EXPECT_EQ(differing, 0) << "pixels of the window's last frame that differ from the headless one";
}

// The X server's screen as Xvfb keeps it in its -fbdir file (XWD: a header of big-endian words,
// a colour table, then the rows), as RGBA; empty if it is not such a file.
Picture ReadXvfbScreen(const std::string& path) {
    const std::string bytes = test::ReadTextFile(path);
    auto word = [&bytes](std::size_t index) {
        uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[index * 4 + i]);
        return value;
    };
    if (bytes.size() < 100 || word(1) != 7 || word(11) != 32) return {};
    const uint32_t width = word(4), height = word(5), rowBytes = word(12);
    const std::size_t pixels = word(0) + std::size_t{word(19)} * 12;
    const bool lsbFirst = word(7) == 0;
    if (bytes.size() < pixels + std::size_t{height} * rowBytes) return {};
    Picture screen;
    screen.width = static_cast<int32_t>(width);
    screen.height = static_cast<int32_t>(height);
    screen.rgba.resize(std::size_t{width} * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + pixels + y * rowBytes + x * 4);
            const uint32_t value = lsbFirst ? (p[0] | p[1] << 8 | p[2] << 16) : (p[3] | p[2] << 8 | p[1] << 16);
            uint8_t* out = &screen.rgba[(std::size_t{y} * width + x) * 4];
            out[0] = static_cast<uint8_t>(value >> 16);
            out[1] = static_cast<uint8_t>(value >> 8);
            out[2] = static_cast<uint8_t>(value);
            out[3] = 255;
        }
    }
    return screen;
}

// A windowed run's last frame is on the screen once the run has ended, before its outputs are
// written (under software GL each frame's swap is put off until the next one is made, and the
// last has no next). Seen on the X server's own screen: the run's last output is a FIFO, so the
// program waits there, window open, until the screen has been copied; its state is written just
// before, and says the run has ended. The window (1024 x 768, centred on a 1280 x 1024 screen
// without a window manager) must show the headless run's last frame, but for the frame-rate line.
TEST(EndToEnd, AWindowedRunShowsItsLastFrame) {
    const std::string script = "0 mouse-move 500 100\n0 mouse-down 1\n";
    for (const int frames : {1, 30}) {
        SCOPED_TRACE(frames);
        TempDir dir;
        test::WriteTextFile(dir.File("input.txt"), script);
        ASSERT_EQ(mkfifo(dir.File("fifo.wav").c_str(), 0600), 0);
        const std::vector<std::string> run = {"--frames", std::to_string(frames), "--input", dir.File("input.txt")};
        std::vector<std::string> headless = {"--headless", "--screenshot", dir.File("headless.png")};
        headless.insert(headless.end(), run.begin(), run.end());
        ASSERT_EQ(RunQuorvale(headless).exitCode, 0);
        const std::string d = dir.Path().string();
        const std::string watch = "\"$0\" \"$@\" & program=$!; for i in $(seq 1200); do [ -e " + d +
                                  "/state.json ] && break; sleep 0.05; done; sleep 1; cp " + d + "/Xvfb_screen0 " + d +
                                  "/screen.xwd; cat " + d + "/fifo.wav >/dev/null; wait $program";
        std::vector<std::string> windowed = {"--state", dir.File("state.json"), "--audio-out", dir.File("fifo.wav")};
        windowed.insert(windowed.end(), run.begin(), run.end());
        const test::RunResult window =
            RunThroughShell("unset WAYLAND_DISPLAY; exec xvfb-run -a -s '-screen 0 1280x1024x24 -fbdir " + d +
                                "' sh -c '" + watch + "'",
                            windowed,
                            "");
        ASSERT_EQ(window.exitCode, 0) << window.err;
        const Picture frame = test::ReadPngFile(dir.File("headless.png"));
        const Picture screen = ReadXvfbScreen(dir.File("screen.xwd"));
        ASSERT_EQ(frame.width, 1024);
        ASSERT_EQ(screen.width, 1280);
        // Drawn straight into the window, a blended edge may round one level apart from the frame
        // read back headless; the frame before the last differs by whole balls and digits.
        int differing = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                const bool rateLine = y >= 22 && y < 42 && x < 120;
                const std::array<int, 4> a = test::PixelAt(frame, x, y), b = test::PixelAt(screen, x + 128, y + 128);
                bool apart = false;
                for (int c = 0; c < 3; ++c) apart = apart || std::abs(a[c] - b[c]) > 2;
                differing += !rateLine && apart;
            }
        }
        EXPECT_EQ(differing, 0) << "pixels of the window on the screen that are not the last frame's";
    }
}

// Full screen asked for on a 1920 x 1080 X display, with and without a window manager. Without
// one nothing carries the request out and the window stays 1024 x 768 (SDL reports the display's
// size all the same): the picture must then be drawn for the window as it is, whole and one to
// one, not for the size asked for. With one the window fills the display, and F11 again brings it back.
TEST(EndToEnd, FullScreenDrawsForTheWindowThatIsReallyThere) {
    struct Case {
        const char* name;
        bool windowManager;
        const char* script;
        int32_t width, height;  // the window as last presented
    };
    const Case cases[] = {
        {"no window manager", false, "5 key-down 122\n6 key-up 122\n", 1024, 768},
        {"no window manager, F11 twice",
         false,
         "5 key-down 122\n6 key-up 122\n30 key-down 122\n31 key-up 122\n",
         1024,
         768},
        {"a window manager", true, "60 key-down 122\n61 key-up 122\n", 1920, 1080},
        {"a window manager, F11 twice",
         true,
         "60 key-down 122\n61 key-up 122\n90 key-down 122\n91 key-up 122\n",
         1024,
         768},
    };
    // openbox is started and waited for (it names itself on the root window) before the game.
    const std::string display = "unset WAYLAND_DISPLAY; exec xvfb-run -a -s '-screen 0 1920x1080x24' sh -c '";
    const std::string withManager =
        "openbox >/dev/null 2>&1 & for i in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window "
        "&& break; sleep 0.1; done; ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        test::WriteTextFile(dir.File("input.txt"), c.script);
        const test::RunResult run =
            RunThroughShell(display + (c.windowManager ? withManager : "") + "exec \"$0\" \"$@\"'",
                            {"--frames",
                             "150",
                             "--input",
                             dir.File("input.txt"),
                             "--window-shot",
                             dir.File("window.png"),
                             "--screenshot",
                             dir.File("frame.png")},
                            "");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const Picture window = test::ReadPngFile(dir.File("window.png"));
        ASSERT_EQ(window.width, c.width);
        ASSERT_EQ(window.height, c.height);
        if (c.width != 1024) continue;
        // One to one: the window's picture is the game's frame, but for the frame-rate line.
        const Picture frame = test::ReadPngFile(dir.File("frame.png"));
        int differing = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                const bool rateLine = y >= 22 && y < 42 && x < 120;
                differing += !rateLine && test::PixelAt(frame, x, y) != test::PixelAt(window, x, y);
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

// A run that never gets its window writes nothing: existing files keep their bytes.
TEST(EndToEnd, NoDisplayLeavesTheOutputsAlone) {
    TempDir dir;
    test::WriteTextFile(dir.File("state.json"), "OLD");
    const test::RunResult r = RunThroughShell(
        "unset DISPLAY WAYLAND_DISPLAY; exec", {"--frames", "3", "--state", dir.File("state.json")}, "");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("quorvale: cannot open the window: ", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find("--headless"), std::string::npos) << lines.back();
    EXPECT_EQ(test::ReadTextFile(dir.File("state.json")), "OLD");
}

// Esc in frame 0 ends the run before any frame is presented: the state is written, no screenshot
// is (the old one stays), and the missing output is reported.
TEST(EndToEnd, NoScreenshotOfAFrameNeverPresented) {
    TempDir dir;
    test::WriteTextFile(dir.File("shot.png"), "OLD");
    HeadlessRun run = RunHeadless(dir, "0 key-down 27\n", {"--frames", "10", "--screenshot", dir.File("shot.png")});
    EXPECT_EQ(run.result.exitCode, 3);
    EXPECT_EQ(run.state.at("frame").get<int64_t>(), 0);
    EXPECT_EQ(Lines(run.result.err).size(), 1u) << run.result.err;
    EXPECT_NE(run.result.err.find("shot.png': no frame has been presented"), std::string::npos) << run.result.err;
    EXPECT_EQ(test::ReadTextFile(dir.File("shot.png")), "OLD");
}

// "-" is standard output for the recording too, and a script saved with a byte-order mark reads.
TEST(EndToEnd, RecordToStandardOutputAndAMarkedScript) {
    TempDir dir;
    test::WriteTextFile(dir.File("marked.txt"), "\xEF\xBB\xBF# saved by an editor\n0 mouse-move 7 8\n");
    const test::RunResult r =
        RunQuorvale({"--headless", "--frames", "2", "--input", dir.File("marked.txt"), "--record", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("0 mouse-move 7 8\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace quorvale
