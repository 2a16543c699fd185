#include "app/remembered_settings.hpp"

#include <optional>
#include <utility>

#include "app/sound.hpp"
#include "input/bindings.hpp"
#include "output/whole_file.hpp"
#include "platform/run_options.hpp"
#include "settings/settings.hpp"

namespace quorvale {
namespace {

struct Remembering {
    SettingsStore store;
    std::optional<Settings> written;  // as the store holds them (or as the run found things)
    bool failedOnce = false;
};

Remembering& TheMemory() {
    static Remembering memory;
    return memory;
}

void Report(const std::string& message) { ReportLine(message); }

// The settings as they are now; the window's size is the last one it had outside full screen.
Settings CurrentSettings(const Settings& before) {
    Settings now = before;
    now.volume = SoundVolume();
    now.muted = SoundMuted();
    const WindowPlacement window = CurrentWindowPlacement();
    now.fullscreen = window.fullscreen;
    if (!window.fullscreen && window.width > 0 && window.height > 0) {
        now.windowWidth = window.width;
        now.windowHeight = window.height;
    }
    return now;
}

static_assert(kSettingsVolume == kDefaultVolume, "a run without settings has the sound's own default");

// Each run starts from the defaults (the page runs one after another in one process), then
// takes what the store holds.
void UseDefaults() {
    SetSoundVolume(Settings{}.volume);
    SetSoundMuted(Settings{}.muted);
    UseDefaultBindings();
}

}  // namespace

std::optional<Settings> RecallSettingsFrom(SettingsStore store) {
    UseDefaults();
    Remembering& m = TheMemory();
    m = Remembering{std::move(store), std::nullopt, false};
    const std::optional<SettingsRead> read = m.store.load();
    if (!read) return std::nullopt;
    if (!read->error.empty()) {
        Report("settings ignored: " + read->error);
        return std::nullopt;
    }
    SetSoundVolume(read->settings.volume);
    SetSoundMuted(read->settings.muted);
    for (const std::string& message : ApplyKeyLines(read->settings.keys)) Report("key binding ignored: " + message);
    m.written = read->settings;
    return read->settings;
}

void ForgetSettings() {
    UseDefaults();
    TheMemory() = Remembering{};
}

void RecallSettings(CommandLine& options) {
    ForgetSettings();
    const std::string path = SettingsPath();
    if (options.headless || !options.inputPath.empty() || !options.replay.empty() || path.empty()) return;
    const std::optional<Settings> s =
        RecallSettingsFrom({[path] { return LoadSettingsFile(path); },
                            [path](const Settings& settings) { return SaveSettingsFile(path, settings); }});
    if (!s) return;
    if (options.windowWidth == 0 && s->windowWidth > 0 && s->windowHeight > 0) {
        options.windowWidth = s->windowWidth;
        options.windowHeight = s->windowHeight;
        options.windowRemembered = true;
    }
    if (s->fullscreen) options.fullscreen = true;
}

void RememberChangedSettings() {
    Remembering& m = TheMemory();
    if (!m.store.save) return;
    // Without a file (or with a broken one) the run's own start is the baseline: nothing is
    // written until something changes.
    if (!m.written) {
        m.written = CurrentSettings(Settings{});
        return;
    }
    const Settings now = CurrentSettings(*m.written);
    if (now == *m.written) return;
    const std::string error = m.store.save(now);
    if (error.empty()) {
        m.written = now;
        return;
    }
    if (!m.failedOnce) Report("settings not saved: " + error);
    m.failedOnce = true;
    m.written = now;  // tried once per change, not once per frame
}

}  // namespace quorvale
