// What the program remembers between live runs: the sound's volume and mute, full screen and the
// window's size; and the keys the player bound ([keys], which the program never changes). Kept as a small INI text; natively in $XDG_CONFIG_HOME/quorvale/settings.ini
// (~/.config/... without it), in the page in the browser's local storage.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvale {

// One line of the [keys] section (a comment too), kept as written: the bindings (input/) read it,
// and the file is written back with it whole.
struct KeyLine {
    int32_t lineNumber = 0;
    std::string text;
    bool operator==(const KeyLine&) const = default;
};

inline constexpr int32_t kSettingsVolume = 8;  // a run without settings

struct Settings {
    int32_t volume = kSettingsVolume;  // 0..10
    bool muted = false;
    bool fullscreen = false;
    int32_t windowWidth = 0;  // points; 0: never resized (the program's own choice)
    int32_t windowHeight = 0;
    std::vector<KeyLine> keys = {};  // the [keys] section's lines, in order
    bool operator==(const Settings&) const = default;
};

std::string SettingsText(const Settings& settings);

struct SettingsRead {
    Settings settings;
    std::string error;  // one line when the text is broken; the settings are then the defaults
};
// Reads SettingsText's format: a [quorvale] section of key = value lines, # or ; comments,
// unknown keys ignored (a later version may add some). A value out of range, a line that is not
// a key and value, or a number that is not one breaks the whole text. The [keys] section's lines
// are kept as they are, for the bindings to judge one by one (none breaks the text). A UTF-8 byte-order mark
// before it is skipped.
SettingsRead ParseSettings(std::string_view text);

// Where the native settings live, from the environment; empty when neither XDG_CONFIG_HOME nor
// HOME says.
std::string SettingsPath();
// The settings in the file at `path`: nothing when there is no file; the defaults and an error
// (naming the file and why) when it cannot be read or is broken. Only a regular file of at most
// 64 KiB is read; anything else in its place (a folder, a FIFO, a device) is refused without
// waiting on it.
std::optional<SettingsRead> LoadSettingsFile(const std::string& path);
// Writes the file whole or not at all, making its folder first. Answers a one-line error or "".
std::string SaveSettingsFile(const std::string& path, const Settings& settings);

}  // namespace quorvale
