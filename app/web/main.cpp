// The browser build's entry. The page calls main once the module is loaded; from then on the
// browser drives the frames (platform/web/browser_frames.hpp) and the page reaches the game
// through the functions below (wrapped as window.quorvale by web/index.html).
//
// What one call may ask for is bounded, so that no input can break the page or hold it: a script
// is read whole from the module's heap (index.html copies it there), and the frames of one step
// run before the browser gets control back.
//
// A run goes through the same start-up, frame and end as the native program (OpenGame,
// RunOneFrame, CloseGame). Whatever ends a run (Esc, the pad's Back twice, a scripted "close")
// ends it in order: the final state is kept for quorvale_state and the page shows its restart
// screen, where any key calls quorvale_run again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/frame.hpp"
#include "app/game.hpp"
#include "app/program.hpp"
#include "app/remembered_settings.hpp"
#include "app/replay.hpp"
#include "app/sound.hpp"
#include "app/state.hpp"
#include "editor/editor_session.hpp"
#include "level/builtin_levels.hpp"
#include "level/level.hpp"
#include "objects/ball.hpp"
#include "objects/player_start.hpp"
#include "platform/kit.hpp"
#include "platform/run_options.hpp"
#include "platform/web/browser_frames.hpp"
#include "platform/web/page_input.hpp"
#include "platform/web/page_storage.hpp"
#include "share/run_link.hpp"
#include "tiles/layer.hpp"

namespace quorvale {
namespace {

// Files dropped onto the page, by file name, until the map among them is played.
std::map<std::string, std::string>& DroppedFiles() {
    static std::map<std::string, std::string> files;
    return files;
}

// Reads the dropped files by file name, whatever folder the map names them in.
std::optional<std::string> ReadDropped(const std::filesystem::path& path) {
    const auto found = DroppedFiles().find(path.filename().string());
    if (found == DroppedFiles().end()) return std::nullopt;
    return found->second;
}

// Reads a level (`dropped` false: a built-in name; true: the dropped map of that file name, its tile
// sets and pictures read from the other dropped files by name) into `level`. Answers the one-line
// reason it cannot be played (what the map readers throw is caught here), else "".
std::string LoadWebLevel(const std::string& name, bool dropped, MapLevel& level) {
    try {
        if (!dropped) {
            level = BuiltInLevel(name);
        } else {
            const tiled::FileReader read = ReadDropped;
            level = LevelFromMap(tiled::ReadMap(name, read), name, read);
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    const std::string problem = DescriptionProblem(level.level);
    if (!problem.empty()) return name + ": " + problem;
    return PlayerStartProblem(level);
}

// The level the next run plays, or the one-line reason there is none (the choice is kept then).
std::string ChooseWebLevel(const std::string& name, bool dropped) {
    MapLevel level;
    const std::string error = LoadWebLevel(name, dropped, level);
    if (!error.empty()) return error;
    for (const std::string& note : level.notes) std::fprintf(stderr, "quorvale: %s\n", note.c_str());
    ChooseLevel({std::make_shared<const LevelDescription>(std::move(level.level)), name});
    return "";
}

// The longest script the page reads: a million events (the reader's own limit) in their longest
// recorded form are about 38 MB. The bytes stay in the heap while they are read.
constexpr std::size_t kMaxScriptBytes = 64u * 1024u * 1024u;
// The most frames one step runs: one second of game time, as many as the frame-time benchmark
// measures at once. Longer stretches are run in slices between the browser's tasks (advance).
constexpr int kMaxStepFrames = 60;

// What draws the page's frames, for every run: the address's ?renderer= (main), auto by default.
RendererChoice& PageRenderer() {
    static RendererChoice choice = RendererChoice::Auto;
    return choice;
}

// A renderer's name as the address gives it, or nothing for a name there is no renderer of.
std::optional<RendererChoice> RendererNamed(std::string_view name) {
    if (name == "cpu") return RendererChoice::Cpu;
    if (name == "gl") return RendererChoice::Gl;
    if (name == "auto") return RendererChoice::Auto;
    return std::nullopt;
}

struct WebRun {
    bool running = false;
    int32_t frames = 0;       // game frames completed since the run started
    std::string endState;     // the state as the run ended
    share::RunLevel level;    // the level it started on, for its link
    std::string unshareable;  // why its link cannot carry the level's files, or ""
};

WebRun& Run() {
    static WebRun run;
    return run;
}

void EndRun() {
    WebRun& run = Run();
    run.endState = StateJson(run.frames);
    run.running = false;
    CloseGame();
}

constexpr const char* kSettingsKey = "quorvale.settings";

// A live run keeps the volume and mute in the page's local storage; a scripted one (the tests'
// and the benchmark's) neither reads nor writes them.
void RememberInThePage(bool live) {
    if (!live) {
        ForgetSettings();
        return;
    }
    RecallSettingsFrom({[]() -> std::optional<SettingsRead> {
                            const std::optional<std::string> text = ReadPageStorage(kSettingsKey);
                            if (!text) return std::nullopt;
                            SettingsRead read = ParseSettings(*text);
                            if (!read.error.empty()) read.error = "page storage " + read.error;
                            return read;
                        },
                        [](const Settings& s) { return WritePageStorage(kSettingsKey, SettingsText(s)); }});
}

// A dropped map's link carries the dropped tile sets and pictures it names (those that are not
// built in), as a native link carries the files beside a map. Where a link cannot carry them the
// map still plays, and Share says why.
void CarryDroppedFiles(WebRun& run, const std::string& map) {
    try {
        run.level.files = FilesTheMapNames(map, ReadDropped);
        CheckCarriedSize(run.level, map);
    } catch (const std::exception& e) {
        run.level.files.clear();
        run.unshareable = e.what();
    }
}

// Starts the game afresh, replaying `script` (the bytes of an input script, read as --input reads a
// file's) from its frame 0, on the built-in level `level` (empty: the level played last). Answers an
// empty string, or the one-line reason nothing was started; a refused script or level leaves the
// run that was going on as it was.
std::string StartRun(std::string_view script, const std::string& level = "", bool dropped = false) {
    if (script.size() > kMaxScriptBytes) {
        return "script too large: " + std::to_string(script.size()) + " bytes (the page reads at most " +
               std::to_string(kMaxScriptBytes) + " bytes)";
    }
    ScriptParse parsed = ParseInputScriptBytes(script, "script");
    if (!parsed.error.empty()) return parsed.error;
    if (!level.empty()) {
        const std::string error = ChooseWebLevel(level, dropped);
        if (!error.empty()) return error;
    }
    WebRun& run = Run();
    if (run.running) CloseGame();
    EndReplay();
    run = WebRun{};
    // Every run records its input, so that the Share button can give the run so far as a link.
    run.level = StartLevelOfRun(dropped ? DroppedFiles()[level] : std::string());
    if (dropped) CarryDroppedFiles(run, level);
    RunOptions options;
    options.script = std::move(parsed.events);
    options.recordInput = true;
    options.renderer = PageRenderer();
    ConfigureKit(options);
    if (!OpenGame()) return "cannot open the window: " + KitError();
    OpenSound({true, false});
    RememberInThePage(options.script.empty());
    ForgetRunHashes();
    run.running = true;
    return "";
}

// Starts a replay of a link's text from its frame 0, or answers the one line why it cannot be
// played (the run that was going on goes on).
std::string StartReplay(std::string_view text) {
    share::RunDecode decoded = share::DecodeRun(text);
    if (!decoded.error.empty()) return decoded.error;
    const LevelChoice before = ChosenLevel();
    std::string error = ChooseSharedLevel(decoded.run.level);
    if (error.empty()) error = StartRun(decoded.run.script);
    if (!error.empty()) {
        ChooseLevel(before);
        return error;
    }
    Run().level = decoded.run.level;
    BeginReplay(decoded.run);
    return "";
}

// The run so far as a link's text, or "" with `error` set.
std::string ShareRun(std::string& error) {
    const WebRun& run = Run();
    if (!run.running || run.frames == 0) {
        error = "nothing to share: no frame of this run has been played";
        return "";
    }
    if (run.level.name.empty()) {
        error = "this run's map cannot be carried in a link";
        return "";
    }
    if (!run.unshareable.empty()) {
        error = run.unshareable;
        return "";
    }
    share::SharedRun shared;
    shared.level = run.level;
    shared.frames = std::min(run.frames, share::kMaxFrames);
    shared.endHash = WorldHash();
    shared.checkpoints = RunCheckpoints(shared.frames);
    shared.madeBy = ProgramVersion();
    std::vector<ScriptEvent> events = RecordedInput();
    std::erase_if(events, [&shared](const ScriptEvent& e) { return e.frame >= shared.frames; });
    shared.script = InputScriptText(events);
    if (run.frames > share::kMaxFrames) {
        error = "this run is longer than a link holds (an hour)";
        return "";
    }
    std::string text = share::EncodeRun(shared);
    if (text.size() > share::kMaxLinkBytes) {
        error = "this run's link would be " + std::to_string(text.size()) + " characters; a link is at most " +
                std::to_string(share::kMaxLinkBytes);
        return "";
    }
    return text;
}

// Where the touch controls' squid button releases a squid: above the player's squid as it is shown,
// with room for a new squid between them; kept inside the frame. A release where there is no room
// (rock, the border) makes nothing, as a right click there does.
constexpr int32_t kReleaseAbovePlayer = 150;
constexpr int32_t kReleaseMargin = 24;

void ReleasePoint(int32_t& x, int32_t& y) {
    const CPVect player = LastPlayerSighting().position;
    const TLayer* layer = Game().CurrentLevel ? Game().CurrentLevel->_FGLayer.get() : nullptr;
    const int32_t scrollX = layer ? layer->ScrollX : 0, scrollY = layer ? layer->ScrollY : 0;
    x = std::clamp(static_cast<int32_t>(player.x) - scrollX, kReleaseMargin, WindowWidth() - kReleaseMargin);
    y = std::clamp(static_cast<int32_t>(player.y) - scrollY - kReleaseAbovePlayer,
                   kReleaseMargin,
                   WindowHeight() - kReleaseMargin);
}

}  // namespace
}  // namespace quorvale

// The page's face. Strings returned stay valid until the next call. Every function here named
// quorvale_* is exported to the page's script (cmake/web.cmake collects them).
extern "C" {

// One game frame of the running run.
void RunWebFrame() {
    using namespace quorvale;
    WebRun& run = Run();
    if (!run.running) return;
    // A replay holds at its link's end (and while paused) until the timeline or take-over moves it.
    if (const std::optional<ReplayProgress> replay = CurrentReplay()) {
        if (replay->paused || run.frames >= replay->frames) return;
    }
    if (RunOneFrame(run.frames).ended) EndRun();
}

// `length` bytes of input script at `bytes`, NULs and all (the page copies them into the heap), on
// the built-in level named `level` ("" or null: the level played last).
const char* quorvale_run(const char* bytes, std::size_t length, const char* level) {
    static std::string error;
    error = quorvale::StartRun(bytes != nullptr ? std::string_view(bytes, length) : std::string_view(),
                               level != nullptr ? level : "");
    return error.c_str();
}

// One file dropped onto the page: `length` bytes at `bytes`, kept under its file name until
// quorvale_play_dropped.
void quorvale_drop_file(const char* name, const char* bytes, std::size_t length) {
    if (name == nullptr || bytes == nullptr) return;
    quorvale::DroppedFiles()[std::filesystem::path(name).filename().string()] = std::string(bytes, length);
}

// Starts a run on the dropped map `name` (one of the files dropped), its tile sets and pictures read
// from the others; then forgets the dropped files. Answers "" or the one-line reason nothing was
// started (the run that was going on goes on).
const char* quorvale_play_dropped(const char* name) {
    static std::string error;
    error = name == nullptr ? "no map dropped" : quorvale::StartRun("", name, true);
    quorvale::DroppedFiles().clear();
    return error.c_str();
}

std::size_t quorvale_script_limit() { return quorvale::kMaxScriptBytes; }

// Replays the run of a link's text (the fragment after "#run="), from its frame 0. Answers "" or the
// one-line reason it cannot be played.
const char* quorvale_replay(const char* bytes, std::size_t length) {
    static std::string error;
    error = bytes == nullptr ? "the link is empty" : quorvale::StartReplay(std::string_view(bytes, length));
    return error.c_str();
}

// The run so far as a link's text; "!" and the reason when it cannot be shared.
const char* quorvale_share() {
    static std::string text;
    std::string error;
    text = quorvale::ShareRun(error);
    if (!error.empty()) text = "!" + error;
    return text.c_str();
}

// The replay's place: frames done, the link's length, the first frame that differed (-1: none so
// far), whether it is paused; all -1 outside a replay.
int quorvale_replay_frames() {
    const auto replay = quorvale::CurrentReplay();
    return replay ? replay->frames : -1;
}
int quorvale_replay_diverged() {
    const auto replay = quorvale::CurrentReplay();
    return replay && replay->divergedAt ? *replay->divergedAt : -1;
}

// Moves the replay to `frame` frames done: back by playing again from frame 0, forward by frames
// worked out unseen; the frame reached is drawn. Answers frames() after it.
int quorvale_seek(int frame) {
    using namespace quorvale;
    WebRun& run = Run();
    if (!run.running || !CurrentReplay()) return run.frames;
    // A quit or a close among the frames worked out ends the run there, as it would have unseen.
    if (SeekReplay(frame, run.frames).ended ||
        (run.frames < CurrentReplay()->frames && RunOneFrame(run.frames).ended)) {
        EndRun();
    }
    return run.frames;
}

// Space in the page's replay: pause and go on.
void quorvale_replay_pause(int paused) { quorvale::PauseReplay(paused != 0); }

// From the frame on show, the person's input drives the world; the run's link records from there.
void quorvale_take_over() { quorvale::TakeOverReplay(); }

const char* quorvale_state() {
    static std::string state;
    const quorvale::WebRun& run = quorvale::Run();
    state = run.running ? quorvale::StateJson(run.frames) : run.endState;
    return state.c_str();
}

int quorvale_frames() { return quorvale::Run().frames; }

int quorvale_running() { return quorvale::Run().running ? 1 : 0; }

// 1 while the editor holds edits that no save has kept: the page then asks before the tab closes.
int quorvale_unsaved() { return quorvale::Game().editor.UnsavedEdits() ? 1 : 0; }

// The last presented frame, 1024 x 768 RGBA, top row first; null when there is none.
const std::uint8_t* quorvale_frame() {
    static quorvale::Picture frame;
    std::string error;
    frame = quorvale::PresentedFrame(error);
    return frame.empty() ? nullptr : frame.rgba.data();
}

// Runs `count` game frames at once, as if they were due (for tests and measuring frame times).
// Answers `count`, or -1 without running any when it is not 0..quorvale_step_limit().
int quorvale_step(int count) {
    if (count < 0 || count > quorvale::kMaxStepFrames) return -1;
    for (int i = 0; i < count; ++i) RunWebFrame();
    return count;
}

int quorvale_step_limit() { return quorvale::kMaxStepFrames; }

// The touch controls: a key held (down 1) or let go (down 0) by the stick, as the keyboard's own.
void quorvale_hold_key(int keyCode, int down) { quorvale::QueuePageKey(keyCode, down != 0); }

// The touch controls' squid button: a right click above the player's squid (ReleasePoint).
void quorvale_release_squid() {
    if (!quorvale::Run().running) return;
    int32_t x = 0, y = 0;
    quorvale::ReleasePoint(x, y);
    quorvale::QueuePageClick(2, x, y);
}

}  // extern "C"

// The page passes its address's choices as arguments: "--renderer NAME" first (?renderer=, which
// the page has checked: a name there is no renderer of is said in one line and auto draws), then the
// built-in level (?level=NAME). A level that cannot be played is said in one line, and the page
// starts on level 0.
int main(int argc, char** argv) {
    using namespace quorvale;
    RegisterEmbeddedPictures();
    LoadBallImages();
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--renderer") {
        if (const std::optional<RendererChoice> choice = RendererNamed(args[1])) {
            PageRenderer() = *choice;
        } else {
            std::fprintf(stderr,
                         "quorvale: ?renderer=%.*s: the page draws with cpu, gl or auto\n",
                         static_cast<int>(args[1].size()),
                         args[1].data());
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    const std::string level = args.empty() ? "" : std::string(args[0]);
    std::string error = StartRun("", level);
    if (!error.empty() && !level.empty()) {
        std::fprintf(stderr, "quorvale: ?level=%s: %s\n", level.c_str(), error.c_str());
        error = StartRun("");
    }
    if (!error.empty()) {
        std::fprintf(stderr, "quorvale: %s\n", error.c_str());
        return 1;
    }
    RunBrowserFrames(&RunWebFrame);
    return 0;
}
