// The settings a live run remembers (settings/): read at start, applied to the sound and the
// window, written whole whenever one of them changes. Headless and scripted runs neither read
// nor write them, so that tests and replays never depend on the machine they run on.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/command_line.hpp"
#include "settings/settings.hpp"

namespace quorvale {

// Where the settings are kept: the native file, or the page's local storage.
struct SettingsStore {
    std::function<std::optional<SettingsRead>()> load;  // nothing when none are kept
    std::function<std::string(const Settings&)> save;   // "" or a one-line error
};

// Starts remembering through `store`: what it holds is applied to the sound and answered (for
// the window), and its [keys] to the bindings (a line that cannot be used is reported in one
// line and keeps its action's default). A broken text is reported in one line, ignored, and replaced by the next change.
std::optional<Settings> RecallSettingsFrom(SettingsStore store);
// This run remembers nothing.
void ForgetSettings();
// The native program: before the window opens, reads the settings file of a live, unscripted,
// windowed run (the command line's own window size and full screen win).
void RecallSettings(CommandLine& options);
// Once a frame: writes the settings when the volume, mute, full screen or the window's size
// (outside full screen) differ from what the run started with or last wrote.
void RememberChangedSettings();

}  // namespace quorvale
