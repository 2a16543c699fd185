// The test harness itself: its JSON reader and its program runners.
#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace quorvale {
namespace {

// The reader the tests read states and maps with: escapes as JSON has them (a character outside
// the basic plane as a surrogate pair), and a document with anything wrong refused with a reason.
TEST(Support, JsonReadsEscapesAndRefusesBrokenDocuments) {
    std::string error;
    const test::Json j = test::ParseJson(R"({"name": "caf\u00e9 \ud83e\udd91", "x": [1, -2.5e1]})", error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(j.at("name").get<std::string>(), "caf\xc3\xa9 \xf0\x9f\xa6\x91");
    EXPECT_EQ(j.at("x").at(1).get<double>(), -25.0);
    EXPECT_THROW((void)j.at("missing"), test::Json::out_of_range);
    for (const char* broken : {"{\"a\": [1, 2", "{} x", "", "{\"a\": \"\\ud83e\"}"}) {
        const test::Json none = test::ParseJson(broken, error);
        EXPECT_NE(error, "") << broken;
        EXPECT_TRUE(none.is_null()) << broken;
    }
}

// A headless run hands the script to the program and reads its state back.
TEST(Support, RunHeadlessPlaysTheScriptAndReadsTheState) {
    const test::TempDir dir;
    const test::HeadlessRun run =
        test::RunHeadless(dir, "0 mouse-move 500 100\n1 mouse-down 1\n3 mouse-up 1\n", {"--frames", "5"});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(run.state.at("frame").get<int64_t>(), 5);
    EXPECT_EQ(run.state.at("balls").get<int64_t>(), 2);  // one a frame while the button is held: frames 1 and 2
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
