// Shared runs through the real binary, headless: --share makes a link of a script's run, --replay
// plays it to the same world, says where a world differs from the link's hashes, and refuses a
// bad link with one line and status 2.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program.hpp"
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
    Json state = test::ParseJson(run.out, error);
    EXPECT_EQ(error, "") << run.out << run.err;
    return state;
}

// This program's version as a link carries it (its dots as '_').
std::string VersionPart() {
    std::string version = ProgramVersion();
    std::replace(version.begin(), version.end(), '.', '_');
    return "V" + version;
}

// The state without the line a replay adds.
std::string WithoutReplayLine(const std::string& state) { return test::WithoutLinesOf(state, {"\"replay_diverged\""}); }

TEST(ShareEndToEnd, AReplayOfASharedRunEndsInTheSameStateAsTheScript) {
    struct Case {
        std::vector<std::string> levelArgs;
        int frames;
    };
    // The frame counts stay short of the native and page builds' differences (see docs/exact.md).
    // The workshop's objects are in its hashes: a replay that moved one would diverge.
    for (const Case& c : {Case{{}, 100}, Case{{"--level", "cavern"}, 90}, Case{{"--level", "workshop"}, 90}}) {
        TempDir dir;
        std::vector<std::string> extra = c.levelArgs;
        extra.insert(extra.end(), {"--frames", std::to_string(c.frames)});
        const std::string link = ShareLink(dir, extra);
        ASSERT_EQ(
            link.rfind("Q2." + VersionPart() + ".L" + (c.levelArgs.empty() ? std::string("level0") : c.levelArgs[1]) +
                           ".F" + std::to_string(c.frames) + ".H",
                       0),
            0u)
            << link;
        std::vector<std::string> scripted = {
            "--headless", "--state", "-", "--input", dir.File("run.txt"), "--frames", std::to_string(c.frames)};
        scripted.insert(scripted.end(), c.levelArgs.begin(), c.levelArgs.end());
        const test::RunResult original = RunQuorvale(scripted);
        const test::RunResult replay = RunQuorvale({"--headless", "--state", "-", "--replay", link});
        ASSERT_EQ(replay.exitCode, 0) << replay.err;
        EXPECT_TRUE(StateOf(replay).at("replay_diverged").is_null()) << replay.out;
        EXPECT_EQ(StateOf(replay).at("replay_made_by").get<std::string>(), ProgramVersion());
        EXPECT_EQ(StateOf(replay).at("balls").get<int64_t>(), 45);  // one a frame while the button was held
        if (c.levelArgs == std::vector<std::string>{"--level", "workshop"}) {
            EXPECT_EQ(StateOf(replay).at("objects").get<int64_t>(), 14) << replay.out;
        }
        EXPECT_EQ(WithoutReplayLine(replay.out), original.out);
        EXPECT_EQ(original.out.find("replay_diverged"), std::string::npos);
        // The same link from a file, or as a whole address, is the same replay.
        test::WriteTextFile(dir.File("link.txt"), "https://quorvale.dresk.dev/#run=" + link + "\n");
        EXPECT_EQ(RunQuorvale({"--headless", "--state", "-", "--replay", dir.File("link.txt")}).out, replay.out);
    }
}

// A map the editor saved names tile sets and pictures of its own: the link carries them, so the run
// replays from the link alone in a folder that has none of them. A map naming a file above its folder
// cannot ride in a link, and --share says so in one line.
TEST(ShareEndToEnd, ARunOnAMapTheEditorSavedReplaysFromTheLinkAlone) {
    TempDir dir;
    const std::string edit =
        "2 key-down 69\n3 key-up 69\n10 mouse-move 108 444\n10 mouse-down 1\n10 mouse-up 1\n"
        "12 key-down 17\n13 key-down 83\n14 key-up 83\n15 key-up 17\n";
    test::WriteTextFile(dir.File("edit.txt"), edit);
    const test::RunResult saved =
        test::RunQuorvaleIn(dir.Path().string(), {"--headless", "--frames", "20", "--input", "edit.txt"}, 300);
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    std::string map;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("quorvale-level-", 0) == 0 && name.ends_with(".tmj")) map = entry.path().string();
    }
    ASSERT_FALSE(map.empty()) << "the editor saved no map";

    const std::string link = ShareLink(dir, {"--level", map, "--frames", "100"});
    ASSERT_EQ(link.rfind("Q2." + VersionPart() + ".P", 0), 0u) << link.substr(0, 40);
    const test::RunResult original =
        RunQuorvale({"--headless", "--state", "-", "--input", dir.File("run.txt"), "--frames", "100", "--level", map});
    TempDir elsewhere;
    test::WriteTextFile(elsewhere.File("link.txt"), link);
    const test::RunResult replay =
        test::RunQuorvaleIn(elsewhere.Path().string(), {"--headless", "--state", "-", "--replay", "link.txt"}, 300);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_TRUE(StateOf(replay).at("replay_diverged").is_null()) << replay.out;
    EXPECT_EQ(StateOf(replay).at("balls").get<int64_t>(), 45);
    // The same world, where only the level's name differs (the link names the map by its file name).
    EXPECT_EQ(test::WithoutLinesOf(replay.out, {"\"replay_diverged\"", "\"level\""}),
              test::WithoutLinesOf(original.out, {"\"level\""}));

    // The same map, naming its foreground's tile set one folder up.
    std::string text = test::ReadTextFile(map);
    const std::size_t tileSet = text.find("quorvale-level-");
    ASSERT_NE(tileSet, std::string::npos);
    text.insert(tileSet, "../");
    std::filesystem::create_directory(dir.File("inner"));
    test::WriteTextFile(dir.File("inner/above.tmj"), text);
    test::WriteTextFile(dir.File("run.txt"), kScript);
    const test::RunResult refused =
        RunQuorvale({"--share", dir.File("run.txt"), "--level", dir.File("inner/above.tmj")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("which a link cannot carry"), std::string::npos) << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    EXPECT_EQ(refused.out, "");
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
            EXPECT_EQ(state.at("replay_diverged").get<int64_t>(), *c.diverged);
        } else {
            EXPECT_TRUE(state.at("replay_diverged").is_null());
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

// Whatever ends a run (Esc, a close, the pad's Back twice) ends it in order with status 0 however
// the run is driven: a headless script, the replay of a link that carries it, or --share, whose
// link holds the frames before the ending one and replays to its own hashes.
TEST(ShareEndToEnd, WhatEndsARunEndsEveryKindOfRunInOrder) {
    struct Case {
        const char* what;
        std::string script;
        int framesPlayed;  // by the script and the replay: frames completed when the run ended
        int framesShared;  // by --share's link: those before the frame that ended the run
    };
    const Case cases[] = {
        {"Esc", "0 mouse-move 500 100\n0 mouse-down 1\n5 key-down 27\n", 5, 5},
        {"close", "0 mouse-move 500 100\n0 mouse-down 1\n5 close\n", 6, 5},
        {"Back twice", "0 mouse-move 500 100\n0 mouse-down 1\n3 pad-down back\n4 pad-up back\n5 pad-down back\n", 5, 5},
        {"Back twice within a frame", "2 pad-down back\n2 pad-up back\n2 pad-down back\n", 2, 2},
        // The ending frame restarts the game (R) before it reads Esc: the link's world is the one before.
        {"a restart, then Esc", "0 mouse-move 500 100\n0 mouse-down 1\n5 key-down 82\n5 key-down 27\n", 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        test::WriteTextFile(dir.File("run.txt"), c.script);
        const test::RunResult scripted =
            RunQuorvale({"--headless", "--frames", "100", "--input", dir.File("run.txt"), "--state", "-"});
        ASSERT_EQ(scripted.exitCode, 0) << scripted.err;
        EXPECT_EQ(StateOf(scripted).at("frame").get<int64_t>(), c.framesPlayed);

        share::SharedRun carried;
        carried.level = {false, "level0", ""};
        carried.frames = 100;
        carried.script = c.script;
        const test::RunResult replay =
            RunQuorvale({"--headless", "--state", "-", "--replay", share::EncodeRun(carried)});
        ASSERT_EQ(replay.exitCode, 0) << replay.err;
        EXPECT_TRUE(StateOf(replay).at("replay_diverged").is_null()) << replay.out;  // it ends before the link's end
        EXPECT_EQ(WithoutReplayLine(replay.out), scripted.out);

        const test::RunResult shared = RunQuorvale({"--share", dir.File("run.txt"), "--frames", "100"});
        ASSERT_EQ(shared.exitCode, 0) << shared.err;
        EXPECT_EQ(shared.err, "");
        const std::string link = shared.out.substr(0, shared.out.find('\n'));
        EXPECT_EQ(link.rfind("Q2." + VersionPart() + ".Llevel0.F" + std::to_string(c.framesShared) + ".H", 0), 0u)
            << link;
        const test::RunResult again = RunQuorvale({"--headless", "--state", "-", "--replay", link});
        ASSERT_EQ(again.exitCode, 0) << again.err;
        EXPECT_TRUE(StateOf(again).at("replay_diverged").is_null()) << again.out;
        EXPECT_EQ(StateOf(again).at("frame").get<int64_t>(), c.framesShared);
    }
    // A script that ends its run in frame 0 leaves no frame for a link.
    TempDir dir;
    test::WriteTextFile(dir.File("quit.txt"), "0 key-down 27\n");
    const test::RunResult refused = RunQuorvale({"--share", dir.File("quit.txt"), "--frames", "100"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "quorvale: --share: a link holds 1 to " + std::to_string(share::kMaxFrames) + " frames, not 0\n");
}

// A link names the version that made it: one made by another version whose world parts from this
// one's says where and by whom; a link in format 1 (before links named one) still replays.
TEST(ShareEndToEnd, ALinkOfAnotherVersionOrOfFormatOneReplaysAndSaysWhoMadeIt) {
    TempDir dir;
    const std::string link = ShareLink(dir, {"--frames", "700"});
    const std::string ours = "." + VersionPart() + ".";
    ASSERT_NE(link.find(ours), std::string::npos) << link;
    std::string other = link;
    other.replace(other.find(ours), ours.size(), ".V0_9_0.");
    const std::size_t checkpoint = other.find(".H") + 2 + 16 + 3;
    other[checkpoint] = other[checkpoint] == '0' ? '1' : '0';
    const std::string formatOne = "Q1" + link.substr(link.find(".L"));
    const test::RunResult fromOther = RunQuorvale({"--headless", "--state", "-", "--replay", other});
    const test::RunResult fromFormatOne = RunQuorvale({"--headless", "--state", "-", "--replay", formatOne});
    const test::RunResult fromOurs = RunQuorvale({"--headless", "--state", "-", "--replay", link});
    ASSERT_EQ(fromOther.exitCode, 0) << fromOther.err;
    ASSERT_EQ(fromFormatOne.exitCode, 0) << fromFormatOne.err;
    ASSERT_EQ(fromOurs.exitCode, 0) << fromOurs.err;
    EXPECT_EQ(StateOf(fromOther).at("replay_diverged").get<int64_t>(), 600);
    EXPECT_EQ(StateOf(fromOther).at("replay_made_by").get<std::string>(), "0.9.0");
    EXPECT_TRUE(StateOf(fromFormatOne).at("replay_diverged").is_null()) << fromFormatOne.out;
    EXPECT_TRUE(StateOf(fromFormatOne).at("replay_made_by").is_null()) << fromFormatOne.out;
    EXPECT_EQ(WithoutReplayLine(fromFormatOne.out), WithoutReplayLine(fromOurs.out));
    EXPECT_EQ(WithoutReplayLine(fromOther.out), WithoutReplayLine(fromOurs.out));
}

TEST(ShareEndToEnd, BadLinksAreRefusedWithOneLineAndWriteNothing) {
    TempDir dir;
    const std::string good = ShareLink(dir, {"--frames", "30"});
    std::string tampered = good;
    tampered[tampered.size() - 6] = tampered[tampered.size() - 6] == 'A' ? 'B' : 'A';
    const std::string bomb = "S" + share::Base64UrlEncode(share::Compress(std::string(17u << 20, '1')));
    const std::string map = "M" + share::Base64UrlEncode(share::Compress("bad.tmj\n{\"orientation\": \"isometric\"}"));
    const std::string after = good.substr(good.find(".F"));
    const std::string beforeScript = good.substr(0, good.find(".S") + 1);
    test::WriteTextFile(dir.File("huge.txt"), std::string(share::kMaxLinkBytes + 1, 'Q'));
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const std::string foldered =
        "M" + share::Base64UrlEncode(share::Compress("maps/good.tmj\n{\"orientation\": \"orthogonal\"}"));
    const std::pair<std::string, std::string> cases[] = {
        {good.substr(0, good.size() - 9), "cut short"},
        {tampered, "damaged"},
        {"Q9" + good.substr(2), "format 9"},
        {good + "%20", "stray character '%'"},
        {beforeScript + bomb, "more than 16777216"},
        {"Q1." + map + after, "bad.tmj"},
        {"Q1.Lnope" + after, "nope: no such built-in level"},
        {"Q2." + VersionPart() + ".Lnope" + after, "nope: no such built-in level"},
        {dir.File("huge.txt"), "at most 2097152"},
        // Whatever is there under the name is the file meant: said as what it is, never read as
        // link text, and a FIFO is not waited on.
        {dir.Path().string(), "'" + dir.Path().string() + "': it is a folder"},
        {"/dev/zero", "'/dev/zero': it is not a regular file"},
        {dir.File("fifo"), "fifo': it is not a regular file"},
        {"Q1." + foldered + after, "the map's file name 'maps/good.tmj' has folders in it"},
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

// --share reads a script file as --input does, and no more of it than a script may hold: an
// endless file is refused, not read until memory runs out.
TEST(ShareEndToEnd, AScriptThatCannotBeOneIsRefusedWithOneLine) {
    TempDir dir;
    const std::pair<std::string, std::string> cases[] = {
        {dir.Path().string(), "': it is a folder"},
        {dir.File("missing.txt"), "missing.txt': cannot be read"},
        {"/dev/zero", "'/dev/zero': a script is at most 67108864 bytes"},
    };
    for (const auto& [file, says] : cases) {
        const test::RunResult run = RunQuorvale({"--share", file}, 300);
        EXPECT_EQ(run.exitCode, 2) << says;
        EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace quorvale
