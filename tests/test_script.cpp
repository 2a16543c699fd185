// The input-script parser: every event, hostile lines (named by file and line), limits, junk,
// and the writer's output read back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "script/input_script.hpp"

namespace quorvale {
namespace {

// Feeds scripts held in string streams to ParseInputScript and checks the ScriptParse that comes
// back: an error text, empty on success, and the events in the order of their lines. Accepted
// input is checked field by field, refused input by its message and by how many events were kept.
// Where events are indexed, the error and the count are asserted first, so a failed parse stops
// the test before it reads past the end. Each test builds its own stream, so none depends on
// another having run.
TEST(ScriptParser, ReadsEveryEvent) {
    std::istringstream in(
        "# a comment\n"
        "\n"
        "0 key-down 27\n"
        "  0\tkey-up   27   # trailing comment\r\n"
        "5 mouse-move -12 99999\n"
        "5 mouse-down 1\n"
        "7 mouse-up 2\n"
        "7 mouse-down 3\n"
        "2147483647 close\n"
        "   # indented comment with bytes \xc3\xa9\n");
    const ScriptParse parse = ParseInputScript(in, "s.txt");
    ASSERT_EQ(parse.error, "");
    ASSERT_EQ(parse.events.size(), 7u);
    EXPECT_EQ(parse.events[0].kind, ScriptEvent::Kind::KeyDown);
    EXPECT_EQ(parse.events[0].a, 27);
    EXPECT_EQ(parse.events[1].kind, ScriptEvent::Kind::KeyUp);
    EXPECT_EQ(parse.events[2].kind, ScriptEvent::Kind::MouseMove);
    EXPECT_EQ(parse.events[2].frame, 5);
    EXPECT_EQ(parse.events[2].a, -12);
    EXPECT_EQ(parse.events[2].b, 99999);
    EXPECT_EQ(parse.events[3].kind, ScriptEvent::Kind::MouseDown);
    EXPECT_EQ(parse.events[4].kind, ScriptEvent::Kind::MouseUp);
    EXPECT_EQ(parse.events[4].a, 2);
    EXPECT_EQ(parse.events[6].kind, ScriptEvent::Kind::Close);
    // The largest 32-bit signed frame is still accepted; the hostile table refuses 2147483648, one
    // above it.
    EXPECT_EQ(parse.events[6].frame, 2147483647);
}

// A byte-order mark is skipped at the start of the file only; anywhere else it is junk.
TEST(ScriptParser, ByteOrderMarkAtTheStartIsSkipped) {
    // The literal is split after the mark because a hex escape takes every hex digit that follows:
    // joined up, \xBF4 would be read as one escape.
    std::istringstream marked(
        "\xEF\xBB\xBF"
        "4 key-down 27\n5 close\n");
    const ScriptParse parse = ParseInputScript(marked, "bom.txt");
    ASSERT_EQ(parse.error, "");
    ASSERT_EQ(parse.events.size(), 2u);
    EXPECT_EQ(parse.events[0].frame, 4);
    // A mark with nothing after it counts as an empty script, not as junk.
    std::istringstream onlyMark("\xEF\xBB\xBF");
    EXPECT_EQ(ParseInputScript(onlyMark, "m").error, "");
    std::istringstream later(
        "4 close\n\xEF\xBB\xBF"
        "5 close\n");
    EXPECT_EQ(ParseInputScript(later, "later.txt").error, "later.txt:2: non-ASCII byte at column 1");
}

TEST(ScriptParser, EmptyScriptIsFine) {
    std::istringstream in("");
    const ScriptParse parse = ParseInputScript(in, "e");
    EXPECT_EQ(parse.error, "");
    EXPECT_TRUE(parse.events.empty());
}

struct HostileLine {
    std::string text;
    std::string expectedError;  // a part of the message after "file:line: "
};

TEST(ScriptParser, RejectsHostileLinesWithFileAndLine) {
    // Texts holding a NUL are built with an explicit length, since a plain literal would end at
    // the first NUL: "3 close" and its NUL make 8. The 3000-character words stay under the 4096
    // limit, so they reach the number and event-name checks instead of the length check.
    const std::vector<HostileLine> cases = {
        {"99999999999999999999999 close", "frame"},
        {"2147483648 close", "out of range"},
        {"-1 close", "out of range"},
        {"- close", "expected a number"},
        {"+3 close", "expected a number"},
        {"3x close", "expected a number"},
        {"close", "expected a number"},
        {"3", "missing event"},
        {"3 jump", "unknown event"},
        {"3 KEY-DOWN 27", "unknown event"},
        {"3 key-down", "takes 1 argument"},
        {"3 key-down 27 28", "takes 1 argument"},
        {"3 close now", "takes 0 arguments"},
        {"3 mouse-move 10", "takes 2 arguments"},
        {"3 key-down 256", "out of range"},
        {"3 key-down -1", "out of range"},
        {"3 key-down 99999999999999999999", "out of range"},
        {"3 mouse-down 0", "out of range"},
        {"3 mouse-up 4", "out of range"},
        {"3 mouse-move 100001 0", "out of range"},
        {"3 mouse-move 0 -100001", "out of range"},
        {"3 mouse-move 1.5 2", "expected a number"},
        {std::string("3 close\0", 8), "NUL"},
        {std::string("\0", 1), "NUL"},
        {std::string("# comment \0 here", 16), "NUL"},
        {"3 close\x01", "control character"},
        {"3 \x1b[31mclose", "control character"},
        {"3 cl\xc3\xa9se", "non-ASCII"},
        {"\xff\xfe\xfd", "non-ASCII"},
        {std::string(5000, '1'), "longer than 4096"},
        {"3 key-down 27" + std::string(5000, ' '), "longer than 4096"},
        {std::string(3000, '7') + "x close", "expected a number"},
        {"3 " + std::string(3000, 'j'), "unknown event"},
    };
    for (const HostileLine& c : cases) {
        std::istringstream in("0 key-down 27\n# fine\n" + c.text + "\n9 close\n");
        const ScriptParse parse = ParseInputScript(in, "bad.txt");
        EXPECT_EQ(parse.error.rfind("bad.txt:3: ", 0), 0u) << parse.error;
        EXPECT_NE(parse.error.find(c.expectedError), std::string::npos)
            << "line '" << c.text.substr(0, 60) << "' gave: " << parse.error;
        // The event before the bad line is kept, and "9 close" after it is not read: parsing stops
        // at the first error.
        EXPECT_EQ(parse.events.size(), 1u);
        // Matters for the 3000-character words, which would break this bound if the message quoted
        // them whole.
        EXPECT_LT(parse.error.size(), 160u) << "one short line, junk cut";
    }
}

TEST(ScriptParser, FramesMustNotGoBackwards) {
    // Two events on frame 4 are in order; only the drop to 3 is refused.
    std::istringstream in("4 key-down 1\n4 key-up 1\n3 close\n");
    const ScriptParse parse = ParseInputScript(in, "order.txt");
    EXPECT_EQ(parse.error, "order.txt:3: frame 3 goes backwards (after frame 4)");
}

TEST(ScriptParser, LongLineAtTheLimitIsFine) {
    std::string line = "1 close #";
    // The start is 9 characters, so 4087 are added to make exactly 4096, the longest line
    // accepted; the newline is not counted.
    line += std::string(4096 - line.size(), 'x');
    std::istringstream in(line + "\n2 close");  // no final newline either
    const ScriptParse parse = ParseInputScript(in, "long.txt");
    EXPECT_EQ(parse.error, "");
    EXPECT_EQ(parse.events.size(), 2u);
}

TEST(ScriptParser, BinaryJunkNeverCrashes) {
    std::string junk;
    uint32_t x = 12345;
    for (int i = 0; i < 200000; ++i) {
        // Unsigned arithmetic wraps by definition and the seed is fixed, so each run gets the same
        // bytes. The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        x = x * 1103515245u + 12345u;
        junk.push_back(static_cast<char>(x >> 24));
    }
    std::istringstream in(junk);
    const ScriptParse parse = ParseInputScript(in, "junk.bin");
    // Only the file name is checked, as the line where the junk first fails is of no interest.
    EXPECT_EQ(parse.error.rfind("junk.bin:", 0), 0u);
}

TEST(ScriptParser, WriterOutputParsesBack) {
    // The values sit on the limits the parser accepts: 255 for a key, 100000 either way for the
    // pointer, 3 for a button. Close leaves out a and b, so parsing must give back their defaults.
    const std::vector<ScriptEvent> events = {ScriptEvent{0, ScriptEvent::Kind::KeyDown, 255},
                                             ScriptEvent{0, ScriptEvent::Kind::MouseMove, -100000, 100000},
                                             ScriptEvent{12, ScriptEvent::Kind::MouseUp, 3},
                                             ScriptEvent{12, ScriptEvent::Kind::Close}};
    std::stringstream text;
    WriteInputScript(text, events);
    const ScriptParse parse = ParseInputScript(text, "w");
    ASSERT_EQ(parse.error, "");
    ASSERT_EQ(parse.events.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(parse.events[i].frame, events[i].frame);
        EXPECT_EQ(parse.events[i].kind, events[i].kind);
        EXPECT_EQ(parse.events[i].a, events[i].a);
        EXPECT_EQ(parse.events[i].b, events[i].b);
    }
}

}  // namespace
}  // namespace quorvale
