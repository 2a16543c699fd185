// The table of bindings: named keys, [keys] lines good and bad, and what the help then shows.
#include <gtest/gtest.h>

#include <algorithm>

#include "input/bindings.hpp"
#include "settings/settings.hpp"

namespace quorvale {
namespace {

bool HelpHasRow(const std::string& input, const std::string& action) {
    const auto rows = HelpPanelRows();
    return std::any_of(
        rows.begin(), rows.end(), [&](const auto& row) { return row.first == input && row.second == action; });
}

TEST(Keys, NamesAndCodesGoBothWays) {
    for (int32_t code = 0; code < 256; ++code) {
        const std::string name = KeyName(static_cast<Key>(code));
        if (name.empty()) continue;
        EXPECT_EQ(KeyFromName(name), static_cast<Key>(code)) << name;
    }
    EXPECT_EQ(KeyCode(Key::P), 80);
    EXPECT_EQ(KeyCode(Key::F12), 123);
    EXPECT_EQ(KeyCode(Key::Minus), 189);
    EXPECT_EQ(KeyFromName("escape"), Key::Esc);
    EXPECT_EQ(KeyFromName("="), Key::Plus);
    EXPECT_EQ(KeyFromName("f1"), Key::F1);
    EXPECT_EQ(KeyFromName("F13"), std::nullopt);
    EXPECT_EQ(KeyFromName(""), std::nullopt);
}

// A good line binds its action's keys anew, and the help panel names them.
TEST(KeyLines, AGoodLineRebindsItsAction) {
    struct Case {
        const char* line;
        const char* input;  // the help panel's row for the action
        const char* action;
    };
    const Case cases[] = {
        {"pause = Space", "Space", "pause / resume"},
        {"  pause=k  ", "K", "pause / resume"},
        {"pause = P, K", "P, K", "pause / resume"},
        {"help = Ctrl+H", "Ctrl+H", "this help"},
        {"mute = keypad5", "Keypad5", "sound off and on"},
        {"volume-up = =", "-, +", "sound volume, ten steps"},
        {"push-up = W", "W, Down, Left, Right", "push your squid"},
        {"replay-back = Alt+J", "  Alt+J, Alt+Right", "a second back / on"},
        {"editor-redo = Ctrl+Y, Ctrl+Shift+Z", "  Ctrl+Y, Ctrl+Shift+Z", "redo"},
        {"editor-undo = Ctrl+Shift+U", "  Ctrl+Shift+U", "undo"},
        {"editor-rectangle = Alt", "  Alt", "paint (or erase) a rectangle"},
        {"next-level = K", "Shift+K", "previous built-in level"},
    };
    for (const Case& c : cases) {
        UseDefaultBindings();
        EXPECT_TRUE(ApplyKeyLines({{4, c.line}}).empty()) << c.line;
        EXPECT_TRUE(HelpHasRow(c.input, c.action)) << c.line;
    }
    UseDefaultBindings();
    EXPECT_TRUE(HelpHasRow("P", "pause / resume"));
    EXPECT_TRUE(HelpHasRow("  Ctrl+Y, Ctrl+Shift+Z", "redo"));
}

// A bad line gets one message, naming its line and why, and its action keeps the default.
TEST(KeyLines, ABadLineIsNamedAndKeepsTheDefault) {
    struct Case {
        const char* line;
        const char* why;
    };
    const Case cases[] = {
        {"jump = P", "no action 'jump'"},
        {"pause", "not 'action = key'"},
        {"pause =", "no key named"},
        {"pause = P,", "no key named"},
        {"pause = Foo", "no key called 'Foo'"},
        {"pause = Hyper+P", "'Hyper' is not Ctrl, Shift or Alt"},
        {"pause = Esc", "Esc is kept for quitting"},
        {"pause = F11", "F11 is kept for full screen"},
        {"pause = Shift", "a modifier"},
        {"pause = Alt+P", "only a replay's keys take Alt"},
        {"replay-back = Ctrl+Left", "a replay's keys take Alt, not Ctrl or Shift"},
        {"push-up = Shift+W", "a key that is held takes no Ctrl, Shift or Alt"},
        {"= P", "no action ''"},
    };
    for (const Case& c : cases) {
        UseDefaultBindings();
        const std::vector<std::string> messages = ApplyKeyLines({{7, c.line}});
        ASSERT_EQ(messages.size(), 1u) << c.line;
        EXPECT_EQ(messages[0].rfind("[keys] line 7: '" + std::string(c.line) + "': ", 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find(c.why), std::string::npos) << messages[0];
        EXPECT_EQ(messages[0].find('\n'), std::string::npos) << messages[0];
        EXPECT_TRUE(HelpHasRow("P", "pause / resume")) << c.line;
        EXPECT_TRUE(HelpHasRow("Arrow keys", "push your squid")) << c.line;
        EXPECT_TRUE(HelpHasRow("  Alt+Left/Right", "a second back / on")) << c.line;
    }
    // Good and bad lines together: each bad one named, each good one applied.
    UseDefaultBindings();
    const std::vector<std::string> messages = ApplyKeyLines({{2, "pause = K"}, {3, "jump = J"}, {5, "help = ?"}});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("line 3"), std::string::npos);
    EXPECT_NE(messages[1].find("line 5"), std::string::npos);
    EXPECT_TRUE(HelpHasRow("K", "pause / resume"));
    EXPECT_TRUE(HelpHasRow("F1", "this help"));
    UseDefaultBindings();
}

// settings.ini keeps its [keys] lines as written, and writes them back when the program saves a
// change of the volume (a remap is never lost); no [keys] line breaks the other settings.
TEST(KeyLines, SettingsKeepTheKeysSection) {
    const SettingsRead read = ParseSettings("[quorvale]\nvolume = 3\n\n[keys]\n# a comment\npause = K\njump = ?\n");
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.settings.volume, 3);
    ASSERT_EQ(read.settings.keys.size(), 3u);
    EXPECT_EQ(read.settings.keys[0], (KeyLine{5, "# a comment"}));
    EXPECT_EQ(read.settings.keys[1], (KeyLine{6, "pause = K"}));
    EXPECT_EQ(read.settings.keys[2], (KeyLine{7, "jump = ?"}));
    Settings changed = read.settings;
    changed.volume = 5;
    const SettingsRead again = ParseSettings(SettingsText(changed));
    ASSERT_EQ(again.error, "");
    EXPECT_EQ(again.settings.volume, 5);
    ASSERT_EQ(again.settings.keys.size(), 3u);
    EXPECT_EQ(again.settings.keys[0].text, "# a comment");
    EXPECT_EQ(again.settings.keys[1].text, "pause = K");
    EXPECT_EQ(again.settings.keys[2].text, "jump = ?");
    // A comment among the lines is no binding, and no fault.
    EXPECT_EQ(ApplyKeyLines(read.settings.keys).size(), 1u);
    UseDefaultBindings();
    EXPECT_EQ(SettingsText(Settings{}).find("[keys]"), std::string::npos);
}

}  // namespace
}  // namespace quorvale
