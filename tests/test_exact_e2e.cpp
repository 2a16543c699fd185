// The same world bit for bit in every build: the storm script (tests/data/storm-10000.txt) gives
// the same state at every 1,000th frame from this build (the sanitizers on, unoptimised) and from
// the optimised Release build (QUORVALE_RELEASE_BINARY, built by the ReleaseBuild test); the page's
// part is in tests/web/page.test.mjs. Also what --state-every writes.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace quorvale {
namespace {

constexpr int kStormSeconds = 3000;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

test::Json ParsedLine(const std::string& line) {
    std::string error;
    test::Json json = test::ParseJson(line, error);
    EXPECT_EQ(error, "") << line.substr(0, 200);
    return json;
}

// The ordinary state JSON as --state-every writes it: line breaks and their indent as one space.
std::string OnOneLine(const std::string& state) {
    std::string line;
    for (std::size_t i = 0; i < state.size(); ++i) {
        if (state[i] != '\n') {
            line += state[i];
        } else if (i + 1 < state.size()) {
            line += ' ';
            while (i + 1 < state.size() && state[i + 1] == ' ') ++i;
        }
    }
    return line;
}

TEST(StateEvery, EveryNthFrameAndTheEndOneObjectALine) {
    test::TempDir dir;
    test::WriteTextFile(dir.File("input.txt"), "0 mouse-move 500 100\n0 mouse-down 1\n9 key-down 39\n");
    struct Case {
        int frames, every;
        std::vector<int> want;
    };
    const Case cases[] = {{10, 4, {4, 8, 10}}, {8, 4, {4, 8}}, {3, 5, {3}}, {6, 1, {1, 2, 3, 4, 5, 6}}};
    for (const Case& c : cases) {
        const test::RunResult series = test::RunQuorvale({"--headless",
                                                          "--input",
                                                          dir.File("input.txt"),
                                                          "--frames",
                                                          std::to_string(c.frames),
                                                          "--state-every",
                                                          std::to_string(c.every),
                                                          "--state",
                                                          "-"});
        ASSERT_EQ(series.exitCode, 0) << series.err;
        const std::vector<std::string> lines = Lines(series.out);
        ASSERT_EQ(lines.size(), c.want.size()) << series.out;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(ParsedLine(lines[i]).at("frame").get<double>(), c.want[i]);
        // The last line is the end state the plain --state writes, on one line.
        const test::RunResult end = test::RunQuorvale(
            {"--headless", "--input", dir.File("input.txt"), "--frames", std::to_string(c.frames), "--state", "-"});
        ASSERT_EQ(end.exitCode, 0) << end.err;
        EXPECT_EQ(lines.back(), OnOneLine(end.out));
    }
}

// A long series goes to its file as it is taken, not into memory until the end: 2,000 frames of rain
// write about 40 MB of states, which held in memory (and copied once more to be written) raised the
// run's peak by about twice that. The peak beside an end-only run's, with a wide margin: at most a
// quarter of the file. Measured on the Release build: under the sanitizers freed memory stays in
// their quarantines and size classes, which with the CPU renderer drawing (and no GL driver's
// allocations to hide it) raised the series run's peak by 50 MB while the Release build's two
// peaks were the same. The file is whole: a line a frame, the last the end state.
TEST(StateEvery, ALongSeriesIsNotHeldInMemory) {
    test::TempDir dir;
    test::WriteTextFile(dir.File("rain.txt"), "0 mouse-move 500 100\n0 mouse-down 1\n");
    auto run = [&dir](std::vector<std::string> outputs) {
        std::vector<std::string> args = {"--headless", "--frames", "2000", "--input", dir.File("rain.txt")};
        args.insert(args.end(), outputs.begin(), outputs.end());
        return test::RunProgram(QUORVALE_RELEASE_BINARY, args, 900);
    };
    const test::RunResult endOnly = run({"--state", dir.File("end.json")});
    const test::RunResult series = run({"--state-every", "1", "--state", dir.File("series.jsonl")});
    ASSERT_EQ(endOnly.exitCode, 0) << endOnly.err;
    ASSERT_EQ(series.exitCode, 0) << series.err;
    const std::string text = test::ReadTextFile(dir.File("series.jsonl"));
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 2000u);
    EXPECT_EQ(lines.back(), OnOneLine(test::ReadTextFile(dir.File("end.json"))));
    const long fileKilobytes = static_cast<long>(text.size() / 1024);
    EXPECT_GT(fileKilobytes, 20 * 1024) << "a series large enough to see";
    EXPECT_LT(series.peakKilobytes - endOnly.peakKilobytes, fileKilobytes / 4)
        << "peak " << series.peakKilobytes << " KB against " << endOnly.peakKilobytes << " KB for a " << fileKilobytes
        << " KB series";
    // Nothing but the two outputs is left in the folder (no temporary).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);
}

TEST(StateEvery, BadUseIsOneLineAndExit2) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {{{"--state-every", "0", "--state", "-"}, "from 1 to"},
                          {{"--state-every", "-3", "--state", "-"}, "from 1 to"},
                          {{"--state-every", "x", "--state", "-"}, "not 'x'"},
                          {{"--state-every", "99999999999", "--state", "-"}, "from 1 to"},
                          {{"--state-every", "10"}, "needs --state"}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--frames", "2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::RunResult run = test::RunQuorvale(args);
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("quorvale: ")) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

// The storm's states from one binary, one a line, frames 1,000 to 10,000.
std::vector<std::string> StormStates(const std::string& binary) {
    const test::RunResult run = test::RunProgram(binary,
                                                 {"--headless",
                                                  "--input",
                                                  std::string(QUORVALE_SOURCE_DIR) + "/tests/data/storm-10000.txt",
                                                  "--state-every",
                                                  "1000",
                                                  "--state",
                                                  "-"},
                                                 kStormSeconds);
    EXPECT_EQ(run.exitCode, 0) << binary << ": " << run.err;
    EXPECT_FALSE(run.timedOut) << binary;
    return Lines(run.out);
}

TEST(SameEverywhere, TheStormIsByteIdenticalInTheReleaseAndSanitizerBuilds) {
    const std::vector<std::string> here = StormStates(QUORVALE_BINARY);
    const std::vector<std::string> release = StormStates(QUORVALE_RELEASE_BINARY);
    ASSERT_EQ(here.size(), 10u);
    ASSERT_EQ(release.size(), 10u);
    // The storm does what it says: a world that fills, restarts, and changes level (L at frame 7995).
    int busiest = 0;
    for (std::size_t i = 0; i < here.size(); ++i) {
        const test::Json state = ParsedLine(here[i]);
        EXPECT_EQ(state.at("frame").get<double>(), 1000.0 * static_cast<double>(i + 1));
        EXPECT_EQ(state.at("level").get<std::string>(), i < 7 ? "level0" : "cavern") << "frame " << (i + 1) * 1000;
        busiest = std::max(busiest, static_cast<int>(state.at("balls").get<double>()));
    }
    EXPECT_GT(busiest, 100);
    for (std::size_t i = 0; i < here.size(); ++i) {
        ASSERT_EQ(here[i], release[i]) << "the builds part by frame " << (i + 1) * 1000;
    }
}

// The CPU renderer's frames are the same bytes in both builds: a screenshot of the grab-and-release
// run (balls turned and blended, squids, text, tiles scrolled) and a window shot scaled by a
// fraction, from the unoptimised sanitizer build and from the Release build.
TEST(SameEverywhere, TheCpuRenderersScreenshotsAreByteIdenticalInBothBuilds) {
    test::TempDir dir;
    auto shoot = [&](const std::string& binary, const std::string& name) {
        const test::RunResult run =
            test::RunProgram(binary,
                             {"--headless",
                              "--renderer",
                              "cpu",
                              "--frames",
                              "420",
                              "--input",
                              std::string(QUORVALE_SOURCE_DIR) + "/tests/data/balls/rain-scroll-grab-release.txt",
                              "--window",
                              "1300x900",
                              "--screenshot",
                              dir.File(name + "-frame.png"),
                              "--window-shot",
                              dir.File(name + "-window.png")},
                             kStormSeconds);
        EXPECT_EQ(run.exitCode, 0) << binary << ": " << run.err;
    };
    shoot(QUORVALE_BINARY, "here");
    shoot(QUORVALE_RELEASE_BINARY, "release");
    for (const char* shot : {"-frame.png", "-window.png"}) {
        const Picture here = test::ReadPngFile(dir.File(std::string("here") + shot));
        const Picture release = test::ReadPngFile(dir.File(std::string("release") + shot));
        ASSERT_FALSE(here.empty()) << shot;
        EXPECT_EQ(here.width, release.width) << shot;
        EXPECT_EQ(here.height, release.height) << shot;
        EXPECT_TRUE(here.rgba == release.rgba) << shot << " differs between the builds";
    }
}

// The storm's first 3,000 frames on the workshop, whose objects are pushed, piled on and thrown
// by the storm's rain and grabs: the same in both builds at every 500th frame, objects and all.
TEST(SameEverywhere, TheStormOnALevelWithObjectsIsByteIdenticalInTheReleaseAndSanitizerBuilds) {
    auto states = [](const std::string& binary) {
        const test::RunResult run = test::RunProgram(binary,
                                                     {"--headless",
                                                      "--level",
                                                      "workshop",
                                                      "--input",
                                                      std::string(QUORVALE_SOURCE_DIR) + "/tests/data/storm-10000.txt",
                                                      "--frames",
                                                      "3000",
                                                      "--state-every",
                                                      "500",
                                                      "--state",
                                                      "-"},
                                                     kStormSeconds);
        EXPECT_EQ(run.exitCode, 0) << binary << ": " << run.err;
        return Lines(run.out);
    };
    const std::vector<std::string> here = states(QUORVALE_BINARY);
    const std::vector<std::string> release = states(QUORVALE_RELEASE_BINARY);
    ASSERT_EQ(here.size(), 6u);
    ASSERT_EQ(release.size(), 6u);
    auto where = [](const test::Json& state) {
        std::vector<double> all;
        for (const test::Json& p : state.at("object_positions"))
            all.insert(all.end(), {p.at(0).get<double>(), p.at(1).get<double>()});
        return all;
    };
    bool moved = false;
    const std::vector<double> first = where(ParsedLine(here[0]));
    for (std::size_t i = 0; i < here.size(); ++i) {
        const test::Json state = ParsedLine(here[i]);
        EXPECT_EQ(state.at("level").get<std::string>(), "workshop");
        EXPECT_GT(state.at("objects").get<double>(), 0.0);
        moved = moved || where(state) != first;
        ASSERT_EQ(here[i], release[i]) << "the builds part by frame " << (i + 1) * 500;
    }
    EXPECT_TRUE(moved) << "the storm moves the objects";
}

}  // namespace
}  // namespace quorvale
