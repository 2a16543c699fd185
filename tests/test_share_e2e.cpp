// Shared runs through the real binary, headless: --share makes a link of a script's run, --replay
// plays it to the same world, says where a world differs from the link's hashes, and refuses a
// bad link with one line and status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "share/run_link.hpp"
#include "support/test_support.hpp"

namespace quorvale {
namespace {

using test::Json;
using test::RunQuorvale;
using test::TempDir;

// Rain, a squid released, the player steered: the world depends on every kind of input.
const std::string kScript =
    "0 mouse-move 500 100\n0 mouse-down 1\n20 key-down 39\n45 mouse-up 1\n50 mouse-move 300 150\n"
    "50 mouse-down 2\n51 mouse-up 2\n60 key-up 39\n61 key-down 38   # a comment the link leaves out\n";

std::string ShareLink(const TempDir& dir, const std::vector<std::string>& extra) {
    test::WriteTextFile(dir.File("run.txt"), kScript);
    std::vector<std::string> args = {"--share", dir.File("run.txt")};
    args.insert(args.end(), extra.begin(), extra.end());
    const test::RunResult shared = RunQuorvale(args);
    EXPECT_EQ(shared.exitCode, 0) << shared.err;
    EXPECT_EQ(shared.err, "");
    std::string link = shared.out;
    while (!link.empty() && link.back() == '\n') link.pop_back();
    return link;
}

Json StateOf(const test::RunResult& run) {
    std::string error;
    Json state = Json::Parse(run.out, error);
    EXPECT_EQ(error, "") << run.out << run.err;
    return state;
}

// The state without the line a replay adds.
std::string WithoutReplayLine(const std::string& state) { return test::WithoutLinesOf(state, {"\"replay_diverged\""}); }

TEST(ShareEndToEnd, AReplayOfASharedRunEndsInTheSameStateAsTheScript) {
    struct Case {
        std::vector<std::string> levelArgs;
        int frames;
    };
    // The frame counts stay short of the native and page builds' differences (see README).
    // The workshop's objects are in its hashes: a replay that moved one would diverge.
    for (const Case& c : {Case{{}, 100}, Case{{"--level", "cavern"}, 90}, Case{{"--level", "workshop"}, 90}}) {
        TempDir dir;
        std::vector<std::string> extra = c.levelArgs;
        extra.insert(extra.end(), {"--frames", std::to_string(c.frames)});
        const std::string link = ShareLink(dir, extra);
        ASSERT_EQ(link.rfind("Q1.L" + (c.levelArgs.empty() ? std::string("level0") : c.levelArgs[1]) + ".F" +
                                 std::to_string(c.frames) + ".H",
                             0),
                  0u)
            << link;
        std::vector<std::string> scripted = {"--headless", "--state", "-", "--input", dir.File("run.txt"), "--frames",
                                             std::to_string(c.frames)};
        scripted.insert(scripted.end(), c.levelArgs.begin(), c.levelArgs.end());
        const test::RunResult original = RunQuorvale(scripted);
        const test::RunResult replay = RunQuorvale({"--headless", "--state", "-", "--replay", link});
        ASSERT_EQ(replay.exitCode, 0) << replay.err;
        EXPECT_TRUE(StateOf(replay)["replay_diverged"].isNull()) << replay.out;
        EXPECT_EQ(StateOf(replay)["balls"].asInt(), 45);  // one a frame while the button was held
        if (c.levelArgs == std::vector<std::string>{"--level", "workshop"}) {
            EXPECT_EQ(StateOf(replay)["objects"].asInt(), 14) << replay.out;
        }
        EXPECT_EQ(WithoutReplayLine(replay.out), original.out);
        EXPECT_EQ(original.out.find("replay_diverged"), std::string::npos);
        // The same link from a file, or as a whole address, is the same replay.
        test::WriteTextFile(dir.File("link.txt"), "https://quorvale.dresk.dev/#run=" + link + "\n");
        EXPECT_EQ(RunQuorvale({"--headless", "--state", "-", "--replay", dir.File("link.txt")}).out, replay.out);
    }
}

// 700 frames carry two hashes, the 600th frame's and the end's: altering either is found at its frame,
// drawn on the timeline, while the world itself plays as before.
TEST(ShareEndToEnd, AlteredHashesAreReportedDivergedAtTheirFrame) {
    TempDir dir;
    const std::string link = ShareLink(dir, {"--frames", "700"});
    const std::size_t hashes = link.find(".H") + 2;
    ASSERT_NE(link.find(".S", hashes), std::string::npos);
    auto altered = [&link](std::size_t at) {
        std::string text = link;
        text[at] = text[at] == '0' ? '1' : '0';
        return text;
    };
    struct Case {
        std::string link;
        std::optional<int> diverged;
    };
    const Case cases[] = {{link, std::nullopt}, {altered(hashes + 16 + 3), 600}, {altered(hashes + 5), 700}};
    std::string worldOfTheLink;
    for (const Case& c : cases) {
        const test::RunResult replay =
            RunQuorvale({"--headless", "--state", "-", "--replay", c.link, "--screenshot", dir.File("shot.png")});
        ASSERT_EQ(replay.exitCode, 0) << replay.err;
        const Json state = StateOf(replay);
        if (c.diverged) {
            EXPECT_EQ(state["replay_diverged"].asInt(), *c.diverged);
        } else {
            EXPECT_TRUE(state["replay_diverged"].isNull());
        }
        if (worldOfTheLink.empty()) worldOfTheLink = WithoutReplayLine(replay.out);
        EXPECT_EQ(WithoutReplayLine(replay.out), worldOfTheLink);
        // The timeline along the bottom is full at the end, with a red tick where the world differed.
        const Picture shot = test::ReadPngFile(dir.File("shot.png"));
        const auto bar = test::PixelAt(shot, 100, 757);
        EXPECT_GT(bar[0], 200);
        EXPECT_LT(bar[1], 150);
        EXPECT_GT(bar[2], 160);
        const int tick = 8 + (1008 * 600) / 700;
        const auto mark = test::PixelAt(shot, tick, 750);
        const bool red = mark[0] > 220 && mark[1] < 140 && mark[2] < 120;
        EXPECT_EQ(red, c.diverged == 600) << mark[0] << "," << mark[1] << "," << mark[2];
    }
}

TEST(ShareEndToEnd, BadLinksAreRefusedWithOneLineAndWriteNothing) {
    TempDir dir;
    const std::string good = ShareLink(dir, {"--frames", "30"});
    std::string tampered = good;
    tampered[tampered.size() - 6] = tampered[tampered.size() - 6] == 'A' ? 'B' : 'A';
    const std::string bomb = "S" + share::Base64UrlEncode(share::Compress(std::string(17u << 20, '1')));
    const std::string map =
        "M" + share::Base64UrlEncode(share::Compress("bad.tmj\n{\"orientation\": \"isometric\"}"));
    const std::string after = good.substr(good.find(".F"));
    const std::string beforeScript = good.substr(0, good.find(".S") + 1);
    test::WriteTextFile(dir.File("huge.txt"), std::string(share::kMaxLinkBytes + 1, 'Q'));
    const std::pair<std::string, std::string> cases[] = {
        {good.substr(0, good.size() - 9), "cut short"},
        {tampered, "damaged"},
        {"Q9" + good.substr(2), "format 9"},
        {good + "%20", "stray character '%'"},
        {beforeScript + bomb, "more than 16777216"},
        {"Q1." + map + after, "bad.tmj"},
        {"Q1.Lnope" + after, "nope: no such built-in level"},
        {dir.File("huge.txt"), "at most 2097152"},
    };
    for (const auto& [link, says] : cases) {
        const test::RunResult run = RunQuorvale({"--headless", "--state", dir.File("state.json"), "--replay", link});
        EXPECT_EQ(run.exitCode, 2) << says;
        EXPECT_EQ(run.err.rfind("quorvale: --replay: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("state.json")));
    }
    const test::RunResult mixed = RunQuorvale({"--replay", good, "--input", dir.File("run.txt")});
    EXPECT_EQ(mixed.exitCode, 2);
    EXPECT_NE(mixed.err.find("neither --input nor --level"), std::string::npos) << mixed.err;
}

}  // namespace
}  // namespace quorvale
