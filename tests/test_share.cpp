// Runs as link text (share/run_link.*): the format's parts, a run's round trip, and every kind of
// bad link refused with one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "app/replay.hpp"
#include "app/sandbox.hpp"
#include "level/builtin_levels.hpp"
#include "platform/kit.hpp"
#include "platform/run_options.hpp"
#include "share/packed_script.hpp"
#include "share/run_link.hpp"
#include "support/program_fixture.hpp"
#include "support/world_fixture.hpp"

namespace quorvale {
namespace {

using share::DecodeRun;
using share::EncodeRun;
using share::SharedRun;

// Four events, of which the third is the key press at frame 40. ARoundTrip-style checks count
// these and look at that third one, so a change here must be carried into those expectations.
const std::string kScript = "0 mouse-move 500 100\n0 mouse-down 1\n40 key-down 39\n90 mouse-up 1\n";

// Builds a run whose hashes are fixed constants, not those of a played game, so a test can write
// out the exact link text. The checkpoint count follows from the frame count: 1300 frames give
// two, 599 give none.
SharedRun ARun(int32_t frames = 1300) {
    SharedRun run;
    run.level = {false, "cavern", ""};
    run.frames = frames;
    run.endHash = 0x0123456789abcdefull;
    for (std::size_t i = 0; i < share::CheckpointCount(frames); ++i)
        run.checkpoints.push_back(0xfedcba9876543210ull + i);
    run.script = InputScriptText(ParseInputScriptBytes(kScript, "script").events);  // as a link gives it back
    return run;
}

void ExpectSameRun(const SharedRun& a, const SharedRun& b) {
    EXPECT_EQ(a.level.isMap, b.level.isMap);
    EXPECT_EQ(a.level.name, b.level.name);
    EXPECT_EQ(a.level.mapText, b.level.mapText);
    EXPECT_EQ(a.level.files, b.level.files);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.endHash, b.endHash);
    EXPECT_EQ(a.checkpoints, b.checkpoints);
    EXPECT_EQ(a.script, b.script);
    EXPECT_EQ(a.madeBy, b.madeBy);
}

// The five parts of a link, to build altered ones from.
std::vector<std::string> Parts(const std::string& link) {
    // Each pass takes the text up to the next dot, and the piece after the last dot is added once
    // the loop ends. A text without dots therefore gives one part, and one ending in a dot gives
    // an empty last part.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t dot; (dot = link.find('.', start)) != std::string::npos; start = dot + 1) {
        parts.push_back(link.substr(start, dot - start));
    }
    parts.push_back(link.substr(start));
    return parts;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    // The dot is left out while the text is still empty, so the first part must not be empty; the
    // callers alter only later parts and keep Q1 in front.
    for (const std::string& part : parts) text += (text.empty() ? "" : ".") + part;
    return text;
}

std::string ScriptPart(const std::string& bytes) { return "S" + share::Base64UrlEncode(share::Compress(bytes)); }
std::string CarriedPart(const std::string& bytes) { return "P" + share::Base64UrlEncode(share::Compress(bytes)); }

// A carried map and `count` empty files beside it.
std::string ManyFiles(std::size_t count) {
    std::string bytes = "m.tmj\n2\n{}";
    for (std::size_t i = 0; i < count; ++i) bytes += "f" + std::to_string(i) + ".tsj\n0\n";
    return bytes;
}

TEST(ShareFormat, Base64UrlAndHashFollowTheirPublishedVectors) {
    const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                           {"f", "Zg"},
                                                           {"fo", "Zm8"},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg"},
                                                           {"fooba", "Zm9vYmE"},
                                                           {"foobar", "Zm9vYmFy"},
                                                           {"\xfb\xff\xbf", "-_-_"}};
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(share::Base64UrlEncode(bytes), text);
        std::string back, error;
        EXPECT_TRUE(share::Base64UrlDecode(text, back, error)) << error;
        EXPECT_EQ(back, bytes);
    }
    // FNV-1a 64's offset basis, and two of its published test values.
    EXPECT_EQ(share::Fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(share::Fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(share::Fnv1a64("foobar"), 0x85944171f73967e8ull);
}

TEST(ShareFormat, ARunComesBackWholeFromItsTextOrAnAddress) {
    const SharedRun built = ARun();
    const std::string link = EncodeRun(built);
    EXPECT_EQ(link.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_."),
              std::string::npos);
    EXPECT_EQ(link.rfind("Q1.Lcavern.F1300.H0123456789abcdeffedcba9876543210fedcba9876543211.S", 0), 0u) << link;
    for (const std::string& given :
         {link, link + "\n", "https://quorvale.dresk.dev/#run=" + link, "  " + link + "\r\n"}) {
        const share::RunDecode decoded = DecodeRun(given);
        ASSERT_EQ(decoded.error, "") << given;
        ExpectSameRun(decoded.run, built);
        ASSERT_EQ(decoded.events.size(), 4u);
        EXPECT_EQ(decoded.events[2].frame, 40);
        EXPECT_EQ(decoded.events[2].a, 39);
    }
    SharedRun map = ARun(599);
    map.level = {true, "my-map.tmj", "{\"not\": \"read here\"}\n"};
    const share::RunDecode decoded = DecodeRun(EncodeRun(map));
    ASSERT_EQ(decoded.error, "");
    ExpectSameRun(decoded.run, map);
    EXPECT_TRUE(decoded.run.checkpoints.empty());
    // With the files it names (bytes of every value, an empty one, one in a folder): a P part.
    map.level.files = {{"my-map-L1.tsj", "{\"tilewidth\": 24}"},
                       {"pictures/my-map-L1.png", std::string("\x89PNG\r\n\x1a\n\0\n12\n", 13)},
                       {"empty.tsj", ""}};
    const std::string carried = EncodeRun(map);
    EXPECT_EQ(Parts(carried).at(1).front(), 'P');
    const share::RunDecode back = DecodeRun(carried);
    ASSERT_EQ(back.error, "");
    ExpectSameRun(back.run, map);
}

// A run names the program's version that made it (format 2), so that a replay that parts from it
// can say so; a run that names none is written, and read, in format 1 as before.
TEST(ShareFormat, ALinkCarriesTheVersionThatMadeItAndFormatOneStillReads) {
    SharedRun built = ARun();
    built.madeBy = "1.0.0-rc_2";
    const std::string link = EncodeRun(built);
    EXPECT_EQ(link.rfind("Q2.V1_0_0-rc_2.Lcavern.F1300.H0123456789abcdef", 0), 0u) << link;
    const share::RunDecode decoded = DecodeRun(link);
    ASSERT_EQ(decoded.error, "");
    built.madeBy = "1.0.0-rc.2";  // '_' reads back as '.': a version's own '_' is not kept
    ExpectSameRun(decoded.run, built);

    const std::string formatOne = EncodeRun(ARun());
    EXPECT_EQ(formatOne.rfind("Q1.Lcavern.", 0), 0u) << formatOne;
    const share::RunDecode old = DecodeRun(formatOne);
    ASSERT_EQ(old.error, "");
    EXPECT_EQ(old.run.madeBy, "");
    ExpectSameRun(old.run, ARun());

    const std::string rest = link.substr(link.find(".Lcavern"));
    const std::pair<std::string, std::string> bad[] = {
        {"Q2.1_0_0" + rest, "the program version '1_0_0' is not V"},
        {"Q2.V" + rest, "the program version 'V' is not V"},
        {"Q2.V" + std::string(share::kMaxVersionLength + 1, '1') + rest, "at most 32"},
        {"Q2.Lcavern" + rest, "the program version 'Lcavern' is not V"},
    };
    for (const auto& [text, says] : bad) {
        const share::RunDecode refused = DecodeRun(text);
        EXPECT_NE(refused.error.find(says), std::string::npos) << text.substr(0, 40) << ": " << refused.error;
    }
}

// Every kind of event, with values at their limits, comes back from its packed bytes; pointer moves
// within one frame come back as the last of them, and a pointer moving every frame costs 2 bytes.
TEST(ShareFormat, PackedEventsComeBackAndAMovingPointerCostsTwoBytesAFrame) {
    using Kind = ScriptEvent::Kind;
    const std::vector<ScriptEvent> events = {{0, Kind::MouseMove, -100000, 100000},
                                             {0, Kind::MouseMove, 5, 6},
                                             {0, Kind::MouseDown, 3, 0},
                                             {0, Kind::MouseMove, 7, 8},
                                             {1, Kind::MouseMove, -1, 15},
                                             {2, Kind::MouseMove, 6, 7},
                                             {3, Kind::MouseMove, 7, 7},
                                             {4, Kind::MouseMove, 8, 7},
                                             {14, Kind::KeyDown, 255, 0},
                                             {15, Kind::KeyUp, 0, 0},
                                             {30, Kind::MouseUp, 1, 0},
                                             {30, Kind::Close, 0, 0},
                                             {31, Kind::WindowSize, 16384, 1},
                                             {31, Kind::FocusLost, 0, 0},
                                             {31, Kind::FocusGained, 0, 0},
                                             {40, Kind::Hidden, 0, 0},
                                             {40, Kind::Shown, 0, 0},
                                             {41, Kind::PadAxis, 5, -32768},
                                             {41, Kind::PadAxis, 0, 32767},
                                             {2147483647, Kind::PadDown, 14, 0},
                                             {2147483647, Kind::PadUp, 14, 0}};
    std::vector<ScriptEvent> back;
    std::string error;
    ASSERT_TRUE(share::UnpackScript(share::PackScript(events), back, error)) << error;
    std::vector<ScriptEvent> expected = events;
    expected.erase(expected.begin(), expected.begin() + 1);  // overtaken by the next move in frame 0
    ASSERT_EQ(back.size(), expected.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].frame, expected[i].frame) << i;
        EXPECT_EQ(back[i].kind, expected[i].kind) << i;
        EXPECT_EQ(back[i].a, expected[i].a) << i;
        EXPECT_EQ(back[i].b, expected[i].b) << i;
    }
    std::vector<ScriptEvent> moving;
    for (int32_t frame = 0; frame < 1000; ++frame) {
        moving.push_back({frame, Kind::MouseMove, 300 + std::abs(frame % 100 - 50), 200 + std::abs(frame % 80 - 40)});
    }
    EXPECT_LE(share::PackScript(moving).size(), 2u * moving.size() + 4u);  // the first move is a long one
}

struct BadLink {
    // Names the case in failure messages.
    const char* what;
    std::string text;
    const char* says;  // a piece of the one line it is refused with
};

TEST(ShareFormat, EveryKindOfBadLinkIsRefusedWithOneLine) {
    const std::string good = EncodeRun(ARun());
    std::vector<std::string> parts = Parts(good);
    ASSERT_EQ(parts.size(), 5u);
    auto with = [&parts](std::size_t index, const std::string& part) {
        std::vector<std::string> altered = parts;
        altered[index] = part;
        return Joined(altered);
    };
    std::string flippedScript = parts[4];
    flippedScript[flippedScript.size() / 2] = flippedScript[flippedScript.size() / 2] == 'A' ? 'B' : 'A';
    const std::string bomb(share::kMaxUnpackedBytes + 1, '0');
    const std::string packed = share::Compress(kScript);
    const BadLink cases[] = {
        {"empty", "", "the link is empty"},
        {"blank", " \n", "the link is empty"},
        {"over 2 MB", std::string(share::kMaxLinkBytes + 1, 'A'), "at most 2097152"},
        {"not a run", "hello", "not a Quorvale run"},
        {"version not a number", "Qx." + good.substr(3), "is not a number"},
        {"a newer version", "Q3." + good.substr(3), "format 3; this program reads formats 1 to 2"},
        {"format 2 without its version part", "Q2." + good.substr(3), "cut short: it has 5 of a run's 6 parts"},
        {"cut after the version", "Q1", "cut short: it has 1 of a run's 5 parts"},
        {"cut in the hashes", good.substr(0, good.find(".S") - 5), "cut short"},
        {"cut in the script", good.substr(0, good.size() - 3), "cut short"},
        {"cut to a length base64 never has", with(4, "S" + parts[4].substr(1, 4 * 5)), "cut short"},
        {"a part too many", good + ".X", "has 6 parts"},
        {"stray '='", good + "==", "stray character '='"},
        {"stray '+'", with(4, "S+" + parts[4].substr(1)), "stray character '+'"},
        {"stray space", with(2, "F1 300"), "stray character byte 0x20"},
        {"stray non-ASCII", with(1, "Lcav\xc3\xa9rn"), "stray character byte 0xc3"},
        {"level neither L nor M", with(1, "Xcavern"), "neither a built-in level"},
        {"level with an empty name", with(1, "L"), "neither a built-in level"},
        {"map without a name", with(1, "M" + share::Base64UrlEncode(share::Compress("no newline"))), "no file name"},
        {"carried files cut short", with(1, CarriedPart("m.tmj\n10\nabc")), "cut short"},
        {"a carried size not a number", with(1, CarriedPart("m.tmj\n2\n{}a.tsj\nx\n")), "no size"},
        {"a carried map's name with a folder", with(1, CarriedPart("d/m.tmj\n2\n{}")), "has folders in it"},
        {"a carried file above the map", with(1, CarriedPart("m.tmj\n2\n{}../a.tsj\n0\n")), "not a plain path"},
        {"a carried file at the root", with(1, CarriedPart("m.tmj\n2\n{}/etc/a.tsj\n0\n")), "not a plain path"},
        {"too many carried files", with(1, CarriedPart(ManyFiles(share::kMaxCarriedFiles + 1))), "more than 64 files"},
        {"map with an empty name", with(1, "M" + share::Base64UrlEncode(share::Compress("\n{}"))), "no file name"},
        {"map name with folders",
         with(1, "M" + share::Base64UrlEncode(share::Compress("maps/a.tmj\n{}"))),
         "the map's file name 'maps/a.tmj' has folders in it"},
        {"map name hidden",
         with(1, "M" + share::Base64UrlEncode(share::Compress(".a.tmj\n{}"))),
         "the map's file name '.a.tmj' starts with a dot"},
        {"map name with a space",
         with(1, "M" + share::Base64UrlEncode(share::Compress("my map.tmj\n{}"))),
         "the map's file name 'my map.tmj' holds byte 0x20"},
        {"map name too long",
         with(1, "M" + share::Base64UrlEncode(share::Compress(std::string(70, 'a') + "\n{}"))),
         "is 70 characters; at most 64"},
        {"frames zero", with(2, "F0"), "from 1 to 216000"},
        {"frames over an hour", with(2, "F216001"), "from 1 to 216000"},
        {"frames not a number", with(2, "F12x"), "from 1 to 216000"},
        {"frames without F", with(2, "1300"), "from 1 to 216000"},
        {"a hash short", with(3, parts[3].substr(0, parts[3].size() - 1)), "truncated or altered"},
        {"a hash too many", with(3, parts[3] + "0123456789abcdef"), "truncated or altered"},
        {"hashes in upper case", with(3, "H0123456789ABCDEF" + parts[3].substr(17)), "hash 1 is not 16 lowercase"},
        {"script tampered", with(4, flippedScript), "the script is damaged"},
        {"script without S", with(4, parts[4].substr(1)), "does not start with 'S'"},
        {"bytes after the script's data", with(4, "S" + share::Base64UrlEncode(packed + "xy")), "2 bytes follow"},
        {"not zlib at all", with(4, "S" + share::Base64UrlEncode("plain text")), "the script is damaged"},
        {"a bomb", with(4, ScriptPart(bomb)), "more than 16777216 bytes"},
        {"a script the reader refuses",
         with(4, ScriptPart(share::PackScript({{3, ScriptEvent::Kind::KeyDown, 300, 0}}))),
         "the link's script:2: key code 300 is out of range"},
        {"an event of no kind", with(4, ScriptPart("\x0f")), "unknown kind 15"},
        {"a small move cut short", with(4, ScriptPart("\x0e")), "ends inside an event"},
        {"an event cut short", with(4, ScriptPart("\x02\x04")), "ends inside an event"},
        {"a value beyond 32 bits", with(4, ScriptPart(std::string("\x00\xff\xff\xff\xff\x7f", 6))), "beyond 32 bits"},
        {"a frame beyond the last", with(4, ScriptPart("\xf5\xff\xff\xff\xff\x0f")), "past 2147483647"},
    };
    for (const BadLink& bad : cases) {
        const share::RunDecode decoded = DecodeRun(bad.text);
        EXPECT_NE(decoded.error.find(bad.says), std::string::npos) << bad.what << ": " << decoded.error;
        EXPECT_EQ(decoded.error.find('\n'), std::string::npos) << bad.what;
        EXPECT_LT(decoded.error.size(), 200u) << bad.what;
        EXPECT_TRUE(decoded.events.empty() && decoded.run.script.empty()) << bad.what;
    }
}

// A link cut anywhere, or with any one character of its script changed, never passes for another
// run: it is refused, or (a change in the last character's unused bits) reads as the same run.
TEST(ShareFormat, NoCutOrSingleChangeOfALinkReadsAsAnotherRun) {
    const SharedRun built = ARun(700);
    const std::string good = EncodeRun(built);
    // Takes each proper beginning of the link, from the empty text up to one character short.
    for (std::size_t length = 0; length < good.size(); ++length) {
        EXPECT_NE(DecodeRun(good.substr(0, length)).error, "") << "cut to " << length;
    }
    const std::size_t script = good.find(".S") + 2;
    // Starts after the 'S', so level, frames and hashes are untouched and the script is the only
    // field left to compare.
    for (std::size_t at = script; at < good.size(); ++at) {
        // These stand for the values 0, 32, 61 and 63 in the base64url alphabet, so both high and
        // low bits of a character get changed.
        for (char c : {'A', 'g', '9', '_'}) {
            if (good[at] == c) continue;
            std::string changed = good;
            changed[at] = c;
            const share::RunDecode decoded = DecodeRun(changed);
            if (decoded.error.empty()) {
                EXPECT_EQ(decoded.run.script, built.script) << "changed at " << at;
            }
        }
    }
}

TEST(ShareLevel, AMapInALinkIsReadAmongTheBuiltInLevelFilesOrRefusedWithItsLine) {
    EXPECT_EQ(ChooseSharedLevel({false, "slopes", ""}), "");
    EXPECT_NE(ChooseSharedLevel({false, "nope", ""}).find("nope: no such built-in level"), std::string::npos);
    const std::string refused = ChooseSharedLevel({true, "broken.tmj", "{ this is not json"});
    EXPECT_NE(refused.find("broken.tmj"), std::string::npos) << refused;
    EXPECT_EQ(refused.find('\n'), std::string::npos);
    // A built-in map's own text, carried as a map: its tile sets are found beside it.
    const std::optional<std::span<const std::uint8_t>> cavern = [] {
        RegisterEmbeddedLevelFiles();
        return BuiltInResource("levels/cavern.tmj");
    }();
    ASSERT_TRUE(cavern.has_value());
    EXPECT_EQ(ChooseSharedLevel({true, "mine.tmj", std::string(cavern->begin(), cavern->end())}), "");
    // A map naming a tile set the program lacks plays when the link carries it, and the carried
    // file is the one read (it is not among the built-in files).
    const std::string tileSet = "levels/terrain.tsj";
    const auto terrain = BuiltInResource(tileSet);
    ASSERT_TRUE(terrain.has_value()) << "cavern's tile set";
    std::string renamed(cavern->begin(), cavern->end());
    ASSERT_NE(renamed.find("terrain.tsj"), std::string::npos);
    renamed.replace(renamed.find("terrain.tsj"), 11, "my-own.tsj");
    EXPECT_NE(ChooseSharedLevel({true, "mine.tmj", renamed}), "") << "its tile set is nowhere";
    share::RunLevel carried{true, "mine.tmj", renamed};
    carried.files = {{"my-own.tsj", std::string(terrain->begin(), terrain->end())}};
    EXPECT_EQ(ChooseSharedLevel(carried), "");
    ChooseLevel({nullptr, kLevel0Name});
}

// Rain, a squid released, the player steered, and L at frame 70: the next level from there on.
std::vector<ScriptEvent> SeekScript() {
    using Kind = ScriptEvent::Kind;
    return {{0, Kind::MouseMove, 500, 100},
            {0, Kind::MouseDown, 1, 0},
            {20, Kind::KeyDown, 39, 0},
            {40, Kind::MouseUp, 1, 0},
            {45, Kind::MouseDown, 2, 0},
            {46, Kind::MouseUp, 2, 0},
            {60, Kind::KeyUp, 39, 0},
            {70, Kind::KeyDown, 76, 0},
            {71, Kind::KeyUp, 76, 0},
            {80, Kind::MouseDown, 1, 0}};
}

void StartReplayOf(const SharedRun& run) {
    ASSERT_EQ(ChooseSharedLevel(run.level), "");
    testing::StartHeadlessProgram(SeekScript());
    BeginReplay(run);
}

void EndReplayRun() {
    EndReplay();
    testing::CloseHeadlessProgram();
    ChooseLevel({nullptr, kLevel0Name});
}

// The timeline's keys among what the window typed: Alt+arrows only with Alt held, Alt let go by
// its key-up or by the focus leaving the window, and key-ups never a key of their own.
TEST(ShareReplay, TheTimelineReadsItsKeysFromTheWindowsEvents) {
    using Kind = ScriptEvent::Kind;
    struct Case {
        const char* what;
        std::vector<ScriptEvent> events;
        bool altBefore;
        std::vector<Action> actions;
        bool altAfter;
    };
    const Case cases[] = {
        {"plain keys",
         {{0, Kind::KeyDown, 36}, {0, Kind::KeyDown, 35}, {0, Kind::KeyDown, 32}, {0, Kind::KeyDown, 27}},
         false,
         {Action::ReplayStart, Action::ReplayEnd, Action::ReplayPause, Action::Quit},
         false},
        {"arrows without Alt",
         {{0, Kind::KeyDown, 37}, {0, Kind::KeyDown, 39}, {0, Kind::KeyDown, 65}},
         false,
         {},
         false},
        {"Alt+arrows",
         {{0, Kind::KeyDown, 18}, {0, Kind::KeyDown, 37}, {0, Kind::KeyUp, 37}, {0, Kind::KeyDown, 39}},
         false,
         {Action::ReplayBack, Action::ReplayOn},
         true},
        {"Alt held from before", {{0, Kind::KeyDown, 39}}, true, {Action::ReplayOn}, true},
        {"Alt let go", {{0, Kind::KeyUp, 18}, {0, Kind::KeyDown, 39}}, true, {}, false},
        {"the focus lost", {{0, Kind::FocusLost}, {0, Kind::KeyDown, 37}}, true, {}, false},
        {"key-ups", {{0, Kind::KeyUp, 36}, {0, Kind::KeyUp, 32}}, false, {}, false},
    };
    for (const Case& c : cases) {
        bool alt = c.altBefore;
        EXPECT_EQ(TimelineActions(c.events, alt), c.actions) << c.what;
        EXPECT_EQ(alt, c.altAfter) << c.what;
    }
}

// Seeking back starts again from frame 0 and seeking forward runs frames undrawn: either way each
// frame's world is the one playing straight through gave it, on the link's level.
TEST(ShareReplay, SeekingBackAndForthGivesEachFrameItsOwnWorld) {
    SharedRun run = ARun(120);
    run.level = {false, kLevel0Name, ""};
    std::map<int32_t, uint64_t> straight;
    StartReplayOf(run);
    for (int32_t frames = 0; frames < run.frames;) {
        EXPECT_EQ(SandboxFrame(), QuitAsked::No);
        straight[++frames] = WorldHash();
    }
    EXPECT_EQ(ChosenLevel().name, "cavern");  // the L at frame 70
    EndReplayRun();
    run.endHash = straight[run.frames];

    StartReplayOf(run);
    int32_t frames = 0;
    auto frameAfterSeek = [&frames](int32_t target) {
        EXPECT_FALSE(SeekReplay(target, frames).ended);
        EXPECT_EQ(SandboxFrame(), QuitAsked::No);
        RunFrameDone(++frames);
        return frames;
    };
    EXPECT_EQ(frameAfterSeek(100), 100);
    EXPECT_EQ(WorldHash(), straight[100]);
    EXPECT_EQ(ChosenLevel().name, "cavern");
    EXPECT_EQ(frameAfterSeek(30), 30);  // back, over the level change
    EXPECT_EQ(WorldHash(), straight[30]);
    EXPECT_EQ(ChosenLevel().name, kLevel0Name);
    EXPECT_EQ(frameAfterSeek(31), 31);  // one on: no start again
    EXPECT_EQ(WorldHash(), straight[31]);
    EXPECT_EQ(frameAfterSeek(1), 1);
    EXPECT_EQ(WorldHash(), straight[1]);
    EXPECT_EQ(frameAfterSeek(5000), run.frames);  // held to the link's end
    EXPECT_EQ(WorldHash(), straight[run.frames]);
    ASSERT_TRUE(CurrentReplay().has_value());
    EXPECT_FALSE(CurrentReplay()->divergedAt.has_value());
    EndReplayRun();
}

// The frame-rate line counts the frames that are shown: a seek's frames, worked out unseen and
// unpaced, are not frames a second of the picture (they read as hundreds a second). The clock is
// the headless one, 60 presented frames to its second.
TEST(ShareReplay, TheFrameRateLineLeavesASeeksFramesOut) {
    SharedRun run = ARun(900);
    run.level = {false, kLevel0Name, ""};
    StartReplayOf(run);
    int32_t frames = 0;
    int32_t highest = 0, shown = 0;
    auto play = [&](int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            SandboxFrame();
            RunFrameDone(++frames);
            const std::string& line = testing::HudLine(2);
            ASSERT_EQ(line.rfind(" FPS : ", 0), 0u) << line;
            const int32_t rate = std::stoi(line.substr(7));
            highest = std::max(highest, rate);
            shown += rate > 0;
        }
    };
    play(90);
    EXPECT_GE(highest, 59) << "the line counts the shown frames";
    highest = 0;
    for (const int32_t target : {400, 700}) {
        EXPECT_FALSE(SeekReplay(target, frames).ended);
        play(90);
    }
    EXPECT_GE(highest, 59) << "the line counts the shown frames after a seek";
    // At most 62: what the first second, before any seek, reads on the headless clock.
    EXPECT_LE(highest, 62) << "the line counted frames that were never shown";
    EXPECT_GT(shown, 150);
}

// A quit among the frames a seek works out ends the run there, and the frames after it are drawn.
TEST(ShareReplay, ASeekStopsWhereAQuitEndsTheRun) {
    SharedRun run = ARun(120);
    run.level = {false, kLevel0Name, ""};
    StartReplayOf(run);
    RewindScript();
    ConfigureKit([] {
        RunOptions options;
        options.headless = true;
        options.script = {{0, ScriptEvent::Kind::MouseMove, 500, 100}, {40, ScriptEvent::Kind::KeyDown, 27, 0}};
        return options;
    }());
    int32_t frames = 0;
    const FrameResult seek = SeekReplay(100, frames);
    EXPECT_TRUE(seek.ended);
    EXPECT_EQ(seek.status, 0);
    EXPECT_EQ(frames, 40);
    Cls();
    DrawString("drawn", 0.0f, 0.0f);
    EXPECT_FALSE(RecordedPrimitives().empty());  // not a frame worked out unseen
    EndReplayRun();
}

// A seek back whose link's level cannot be chosen again leaves the replay where it is.
TEST(ShareReplay, ASeekBackThatCannotStartAgainStaysWhereItIs) {
    SharedRun run = ARun(120);
    run.level = {false, kLevel0Name, ""};
    StartReplayOf(run);
    int32_t frames = 0;
    EXPECT_FALSE(SeekReplay(20, frames).ended);
    ASSERT_EQ(frames, 19);
    const uint64_t before = WorldHash();
    EndReplay();
    run.level = {false, "no-such-level", ""};
    BeginReplay(run);
    EXPECT_FALSE(SeekReplay(5, frames).ended);
    EXPECT_EQ(frames, 19);
    EXPECT_EQ(WorldHash(), before);
    EXPECT_EQ(ChosenLevel().name, kLevel0Name);
    EndReplayRun();
}

}  // namespace
}  // namespace quorvale
