// The test harness itself: its JSON reader and its program runner.
#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace quorvale {
namespace {

// One state-shaped text goes through the reader and is read back by key and index; two malformed
// texts must then report through the error string.
TEST(Support, JsonParsesTheStateShape) {
    std::string error;
    const test::Json j = test::Json::Parse(
        R"({ "frame": 120, "scroll": [0, -2.5e1], "balls": 0, "squid_positions": [[450.0, 301.2]],
             "hud": [" FPS : 60", "a\"b\\u0041"], "player": { "alive": true, "x": 450.0, "dead": false, "n": null } })",
        error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(j["frame"].asInt(), 120);
    // The exponent is applied: -2.5e1 is -2.5 * 10 = -25.
    EXPECT_EQ(j["scroll"][1].asNumber(), -25.0);
    EXPECT_EQ(j["squid_positions"][0][1].asNumber(), 301.2);
    // In the raw string the JSON holds two backslashes, an escaped backslash, so u0041 stays plain
    // text and does not become A.
    EXPECT_EQ(j["hud"][1].asString(), "a\"b\\u0041");
    EXPECT_TRUE(j["player"]["alive"].asBool());
    EXPECT_TRUE(j["player"]["n"].isNull());
    // An absent key reads as null, just like the stored null of "n"; has() asks for presence.
    EXPECT_TRUE(j["missing"].isNull());
    EXPECT_TRUE(j.has("balls"));
    (void)test::Json::Parse("{\"a\": [1, 2", error);
    EXPECT_NE(error, "");
    (void)test::Json::Parse("{} x", error);
    EXPECT_NE(error, "");
}

TEST(Support, RunProgramCapturesOutputAndStatus) {
    const test::RunResult r = test::RunProgram("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
    // A path that cannot be started still yields a result, with a nonzero exit code.
    const test::RunResult missing = test::RunProgram("/no/such/program", {});
    EXPECT_NE(missing.exitCode, 0);
}

}  // namespace
}  // namespace quorvale
