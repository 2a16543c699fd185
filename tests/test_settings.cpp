// The remembered settings: the text's round trip, what breaks it, the file's place and its
// writing whole, and which runs read and write it (the real binary: headless and scripted runs
// never touch it).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/remembered_settings.hpp"
#include "app/sound.hpp"
#include "platform/kit.hpp"
#include "platform/recorder.hpp"
#include "settings/settings.hpp"
#include "support/test_support.hpp"

namespace quorvale {
namespace {

using test::TempDir;

TEST(SettingsText, RoundTripsAndReadsWhatAPersonMightWrite) {
    const Settings s{3, true, true, 1280, 960};
    const SettingsRead back = ParseSettings(SettingsText(s));
    EXPECT_TRUE(back.error.empty()) << back.error;
    EXPECT_EQ(back.settings, s);
    const SettingsRead hand =
        ParseSettings("; mine\r\n[quorvale]\r\n  volume=10 \r\nmuted = 1\nfuture_key = what\n\n[other]\nvolume = x\n");
    EXPECT_TRUE(hand.error.empty()) << hand.error;
    EXPECT_EQ(hand.settings.volume, 10);
    EXPECT_TRUE(hand.settings.muted);
    EXPECT_EQ(ParseSettings("").settings, Settings{});
}

TEST(SettingsText, ABrokenTextGivesTheDefaultsAndSaysWhere) {
    struct Case {
        const char* text;
        int line;
    };
    for (Case c : {Case{"[quorvale]\nvolume = 11\n", 2},
                   Case{"[quorvale]\nvolume = -1\n", 2},
                   Case{"[quorvale]\nmuted = maybe\n", 2},
                   Case{"[quorvale]\nvolume\n", 2},
                   Case{"[quorvale]\nwindow_width = 99999\n", 2},
                   Case{"[quorvale]\n\nvolume = 5x\n", 3},
                   Case{"volume = 3\n= 4\n", 2}}) {
        const SettingsRead read = ParseSettings(c.text);
        EXPECT_NE(read.error.find("line " + std::to_string(c.line) + ":"), std::string::npos) << c.text << read.error;
        EXPECT_EQ(read.settings, Settings{}) << c.text;
    }
}

TEST(SettingsFile, ItsPlaceFollowsTheEnvironment) {
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string config = savedConfig ? savedConfig : "", home = savedHome ? savedHome : "";
    setenv("XDG_CONFIG_HOME", "/x/conf", 1);
    setenv("HOME", "/home/h", 1);
    EXPECT_EQ(SettingsPath(), "/x/conf/quorvale/settings.ini");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
    EXPECT_EQ(SettingsPath(), "/home/h/.config/quorvale/settings.ini");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsPath(), "/home/h/.config/quorvale/settings.ini");
    unsetenv("HOME");
    EXPECT_EQ(SettingsPath(), "");
    savedConfig ? setenv("XDG_CONFIG_HOME", config.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

TEST(SettingsFile, SavedWholeInAFolderItMakesAndReadBack) {
    TempDir dir;
    const std::string path = dir.File("deep/quorvale/settings.ini");
    EXPECT_FALSE(LoadSettingsFile(path).has_value());
    const Settings s{2, false, true, 800, 600};
    ASSERT_EQ(SaveSettingsFile(path, s), "");
    const std::optional<SettingsRead> back = LoadSettingsFile(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->settings, s);
    // Nothing but the file is left in its folder (no temporary).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("deep/quorvale")), {}), 1);
    test::WriteTextFile(path, "[quorvale]\nvolume = loud\n");
    const std::optional<SettingsRead> broken = LoadSettingsFile(path);
    ASSERT_TRUE(broken.has_value());
    EXPECT_NE(broken->error.find("settings.ini"), std::string::npos) << broken->error;
    std::filesystem::create_directories(dir.File("folder.ini"));
    const std::optional<SettingsRead> folder = LoadSettingsFile(dir.File("folder.ini"));
    ASSERT_TRUE(folder.has_value());
    EXPECT_FALSE(folder->error.empty());
}

// What stands in the file's place is read only if it is a small regular file, and never waited on;
// a refusal says why, in one line with every byte shown safely; an editor's byte-order mark is no
// fault.
TEST(SettingsFile, OnlyASmallRegularFileIsReadAndARefusalSaysWhy) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("fifo.ini").c_str(), 0600), 0);
    std::filesystem::create_directories(dir.File("folder.ini"));
    test::WriteTextFile(dir.File("huge.ini"), "");
    std::filesystem::resize_file(dir.File("huge.ini"), 100u * 1024u * 1024u);
    test::WriteTextFile(dir.File("binary.ini"), std::string("\x89PNG\r\n\x1a\n\0\xff\xfe", 11));
    test::WriteTextFile(dir.File("marked.ini"), "\xEF\xBB\xBF[quorvale]\nvolume = 3\n");
    struct Case {
        const char* file;
        const char* says;  // empty: read without a fault
    };
    for (const Case c :
         {Case{"fifo.ini", "fifo.ini': it is not a regular file"},
          Case{"folder.ini", "folder.ini': it is a folder"},
          Case{"huge.ini", "huge.ini': it is too large for a settings file (104857600 bytes; at most 65536)"},
          Case{"binary.ini", "binary.ini' line 1: '\\x89PNG' is not a setting"},
          Case{"marked.ini", ""}}) {
        SCOPED_TRACE(c.file);
        const std::optional<SettingsRead> read = LoadSettingsFile(dir.File(c.file));
        ASSERT_TRUE(read.has_value());
        if (std::string(c.says).empty()) {
            EXPECT_EQ(read->error, "");
            EXPECT_EQ(read->settings.volume, 3);
            continue;
        }
        EXPECT_NE(read->error.find(c.says), std::string::npos) << read->error;
        EXPECT_EQ(read->error.find_first_of("\n\r"), std::string::npos) << read->error;
        EXPECT_EQ(std::count_if(read->error.begin(),
                                read->error.end(),
                                [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }),
                  0)
            << read->error;
    }
}

// The real binary. A headless or scripted run leaves a settings file as it was, even a broken
// one, and says nothing about it.
TEST(SettingsFile, HeadlessAndScriptedRunsNeitherReadNorWriteIt) {
    TempDir dir;
    const std::string path = dir.File("config/quorvale/settings.ini");
    test::WriteTextFile(dir.File("input.txt"), "0 key-down 77\n1 key-up 77\n2 key-down 189\n3 key-up 189\n");
    // (M still mutes: the file's [keys] are not read either.)
    for (const char* text : {"[quorvale]\nvolume = 2\nmuted = true\n[keys]\nmute = K\n", "broken"}) {
        std::filesystem::create_directories(dir.File("config/quorvale"));
        test::WriteTextFile(path, text);
        setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
        const test::RunResult r =
            test::RunQuorvale({"--headless", "--frames", "6", "--input", dir.File("input.txt"), "--state", "-"}, 300);
        unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("\"volume\": 7, \"muted\": true"), std::string::npos) << r.out;  // 8 by default, not 2
        EXPECT_EQ(test::ReadTextFile(path), text);
    }
}

// A store that keeps what it is given, in memory.
struct MemoryStore {
    std::optional<SettingsRead> held;
    std::vector<Settings> saved;
    SettingsStore Store() {
        return {[this] { return held; },
                [this](const Settings& s) {
                    saved.push_back(s);
                    return std::string();
                }};
    }
};

// Written when something changes and only then; a broken text is ignored (the defaults rule) and
// replaced whole by the next change.
TEST(RememberedSettings, WrittenOnChangeOnlyABrokenOneReplaced) {
    OpenRecordingWindow(1024, 768);
    SetSoundVolume(kDefaultVolume);
    SetSoundMuted(false);
    MemoryStore memory;
    memory.held = SettingsRead{{}, "line 1: 'x' is not a setting it knows how to read"};
    EXPECT_FALSE(RecallSettingsFrom(memory.Store()).has_value());
    for (int frame = 0; frame < 3; ++frame) RememberChangedSettings();
    EXPECT_TRUE(memory.saved.empty());
    SetSoundVolume(3);
    RememberChangedSettings();
    RememberChangedSettings();
    SetSoundMuted(true);
    RememberChangedSettings();
    ASSERT_EQ(memory.saved.size(), 2u);
    EXPECT_EQ(memory.saved[0], (Settings{3, false, false, 1024, 768}));
    EXPECT_EQ(memory.saved[1], (Settings{3, true, false, 1024, 768}));
    // What a store holds is applied to the sound at once.
    memory.held = SettingsRead{{6, false, false, 0, 0}, ""};
    ASSERT_TRUE(RecallSettingsFrom(memory.Store()).has_value());
    EXPECT_EQ(SoundVolume(), 6);
    EXPECT_FALSE(SoundMuted());
    ForgetSettings();
    SetSoundVolume(1);
    RememberChangedSettings();
    EXPECT_EQ(memory.saved.size(), 2u);
    SetSoundVolume(kDefaultVolume);
    CloseGraphicsWindow();
}

// A live run in a real window (Xvfb) reads the file: its volume, mute and window size; a broken
// one is named in one line and left as it is until something changes.
TEST(RememberedSettings, ALiveWindowedRunReadsTheFile) {
    TempDir dir;
    const std::string path = dir.File("config/quorvale/settings.ini");
    std::filesystem::create_directories(dir.File("config/quorvale"));
    const std::string shell = "unset WAYLAND_DISPLAY; export XDG_CONFIG_HOME='" + dir.File("config") +
                              "'; exec xvfb-run -a -s '-screen 0 1280x1024x24' \"$0\" \"$@\"";
    const std::vector<std::string> args = {
        "-c", shell, QUORVALE_BINARY, "--frames", "3", "--state", "-", "--window-shot", dir.File("window.png")};
    test::WriteTextFile(path, SettingsText({2, true, false, 800, 600}));
    test::RunResult r = test::RunProgram("/bin/sh", args, 300);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"volume\": 2, \"muted\": true"), std::string::npos) << r.out;
    EXPECT_EQ(test::ReadPngFile(dir.File("window.png")).width, 800);
    test::WriteTextFile(path, "[quorvale]\nvolume = very\n");
    r = test::RunProgram("/bin/sh", args, 300);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("quorvale: settings ignored: '" + path + "' line 2"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("\"volume\": 8, \"muted\": false"), std::string::npos) << r.out;
    EXPECT_EQ(test::ReadTextFile(path), "[quorvale]\nvolume = very\n");
}

// A live run in a real window (Xvfb) takes its keys from the file's [keys]: K, bound to the help,
// opens it (F1 would have been the default); a line naming no action is reported in one line and
// changes nothing; the file, written again for the window's size, keeps its [keys] lines.
TEST(RememberedSettings, ALiveRunUsesTheKeysTheFileBinds) {
    TempDir dir;
    const std::string path = dir.File("config/quorvale/settings.ini");
    std::filesystem::create_directories(dir.File("config/quorvale"));
    test::WriteTextFile(path, "[quorvale]\nvolume = 4\n\n[keys]\nhelp = K\njump = P\n");
    // The key is sent once the window is there; the run goes on long enough to take it.
    const std::string shell = "unset WAYLAND_DISPLAY; export XDG_CONFIG_HOME='" + dir.File("config") +
                              "'; exec xvfb-run -a -s '-screen 0 1280x1024x24' sh -c '"
                              "\"$0\" --frames 360 --state - & pid=$!; "
                              "wid=$(xdotool search --sync --name Quorvale | head -n 1); "
                              "xdotool windowfocus --sync \"$wid\" 2>/dev/null; xdotool key --clearmodifiers k; "
                              "wait $pid' \"$0\"";
    const test::RunResult r = test::RunProgram("/bin/sh", {"-c", shell, QUORVALE_BINARY}, 300);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"help\": true"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"volume\": 4"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("quorvale: key binding ignored: [keys] line 6: 'jump = P': no action 'jump'"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("key binding", r.err.find("key binding") + 1), std::string::npos) << "one message: " << r.err;
    EXPECT_NE(test::ReadTextFile(path).find("[keys]\nhelp = K\njump = P\n"), std::string::npos)
        << test::ReadTextFile(path);
}

// A remembered window larger than the display it opens on (remembered on a larger one, or written
// by hand) is held within the display; a size asked for with --window is not.
TEST(RememberedSettings, ARememberedWindowIsHeldWithinTheDisplay) {
    TempDir dir;
    std::filesystem::create_directories(dir.File("config/quorvale"));
    test::WriteTextFile(dir.File("config/quorvale/settings.ini"), SettingsText({8, false, false, 16384, 16384}));
    const std::string shell = "unset WAYLAND_DISPLAY; export XDG_CONFIG_HOME='" + dir.File("config") +
                              "'; exec xvfb-run -a -s '-screen 0 1920x1080x24' \"$0\" \"$@\"";
    struct Case {
        std::vector<std::string> options;
        int32_t width, height;
    };
    for (const Case& c : {Case{{}, 1920, 1080}, Case{{"--window", "2000x700"}, 2000, 700}}) {
        std::vector<std::string> args = {
            "-c", shell, QUORVALE_BINARY, "--frames", "2", "--window-shot", dir.File("window.png")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const test::RunResult r = test::RunProgram("/bin/sh", args, 300);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Picture window = test::ReadPngFile(dir.File("window.png"));
        EXPECT_EQ(window.width, c.width);
        EXPECT_EQ(window.height, c.height);
    }
}

}  // namespace
}  // namespace quorvale
