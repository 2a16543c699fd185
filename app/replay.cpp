/*
 * Plays a shared run back and checks that the world it produces matches the hashes the run
 * carries. After a completed frame, RunFrameDone records the position, keeps a hash at checkpoints
 * and passes it to CheckReplay, which notes the first frame that differs. Between frames,
 * FollowTimelineKeys turns window keys into pauses and seeks, and a seek back is a restart from
 * frame 0 followed by unseen frames. The replay and the kept hashes live in the game state, so the
 * drawing functions and the frame code see the same position. A separate group packs a map with
 * the files it names into a link and reads such a pack back as a level.
 */
#include "app/replay.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/frame.hpp"
#include "app/game.hpp"
#include "app/program.hpp"
#include "app/sandbox.hpp"
#include "app/sound.hpp"
#include "app/state.hpp"
#include "input/bindings.hpp"
#include "level/builtin_levels.hpp"
#include "objects/player_start.hpp"
#include "overlays/panel.hpp"
#include "platform/kit.hpp"
#include "platform/run_options.hpp"

namespace quorvale {
namespace {

using Replay = ReplaySession;

constexpr int32_t kFramesASecond = 60;

std::optional<Replay>& TheReplay() { return Game().replay; }

// A map file's name as a link carries it: its last part, of characters a link needs not escape.
std::string LinkFileName(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    for (char& c : name) {
        // Explicit ranges keep the test independent of the locale. It works byte by byte, so a
        // letter of several UTF-8 bytes becomes as many underscores; "my map.tmx" becomes
        // "my_map.tmx".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        if (!plain) c = '_';
    }
    // An empty name gets a letter to stand on, and a leading dot is covered: ".tmx" becomes
    // "m.tmx".
    if (name.empty() || name.front() == '.') name.insert(name.begin(), 'm');
    constexpr std::size_t kLongest = 64;
    // Cuts from the front so that the extension survives: a name of 70 characters loses its first
    // 6.
    if (name.size() > kLongest) name.erase(0, name.size() - kLongest);
    return name;
}

// What the mark says: the time and frame, and how the world compares with the link's hashes.
std::string ProgressLine(const Replay& r) {
    // Drawn while the frame after those completed is being played (or held at the end).
    const int32_t shown = std::min(r.frame + (r.paused ? 0 : 1), r.run.frames);
    char text[80];
    // With frame 90 of 600 completed and no pause, shown is 91 and the line reads "1.5 / 10.0 s
    // frame 91 / 600". snprintf cuts the text at the buffer's size rather than running past it.
    std::snprintf(text,
                  sizeof text,
                  "REPLAY%s  %.1f / %.1f s  frame %d / %d",
                  r.paused ? " (paused)" : "",
                  shown / 60.0,
                  r.run.frames / 60.0,
                  shown,
                  r.run.frames);
    return text;
}

// Where a replay parts from its link, and whether the link was made by another version of the
// program (whose world may differ) or by this one (then another build's world, or an altered link).
std::string DivergenceText(const Replay& r) {
    // Needs divergedAt to be set. It says "by" because hashes are compared only at checkpoints and
    // at the end: the worlds may have parted at any frame since the last hash that matched.
    const std::string where = "Differs from the link by frame " + std::to_string(*r.divergedAt);
    if (r.run.madeBy.empty()) return where + " (the link does not say which version made it)";
    if (r.run.madeBy != ProgramVersion())
        return where + " (made by " + r.run.madeBy + ", this is " + ProgramVersion() + ")";
    return where;
}

std::string VerdictLine(const Replay& r) {
    // A divergence outranks the end, so a replay that differed once is not called the same when it
    // finishes. The empty answer means there is no second line, and the box is sized by that.
    if (r.divergedAt) return DivergenceText(r);
    if (r.frame >= r.run.frames) return "Same world as the link's to the end";
    return "";
}

// Distances in pixels from the window's edges: the mark hangs in the top right corner, the
// timeline runs along the bottom.
constexpr float kMarkTop = 8.0f;
constexpr float kMarkRight = 8.0f;
constexpr float kLineHeight = 14.0f;
constexpr float kBarHeight = 6.0f;
constexpr float kBarMargin = 8.0f;
constexpr Rgb kBackdrop{10, 14, 30};
constexpr Rgb kMarkColour{255, 120, 200};
constexpr Rgb kSameColour{140, 255, 160};
constexpr Rgb kDiffersColour{255, 110, 90};

// The 16 is 8 pixels of padding on each side, matching the offset at which DrawReplayText starts.
// The width follows the longer of the two lines, so the box grows when a verdict appears.
float MarkWidth(const Replay& r) { return std::max(TextWidth(ProgressLine(r)), TextWidth(VerdictLine(r))) + 16.0f; }
float MarkLeft(const Replay& r) { return static_cast<float>(WindowWidth()) - kMarkRight - MarkWidth(r); }
// In a window of 1024 x 768 the bar starts at 768 - 8 - 6 = 754 and is 1024 - 16 = 1008 wide.
float BarTop() { return static_cast<float>(WindowHeight()) - kBarMargin - kBarHeight; }
float BarWidth() { return static_cast<float>(WindowWidth()) - 2.0f * kBarMargin; }

}  // namespace

uint64_t WorldHash() { return share::Fnv1a64(WorldStateText()); }

namespace {

std::vector<uint64_t>& KeptHashes() { return Game().runHashes; }

void CheckReplay(int32_t framesCompleted, uint64_t hash);

}  // namespace

void RunFrameDone(int32_t framesCompleted) {
    if (framesCompleted <= 0) return;
    const bool checkpoint = framesCompleted % share::kHashEvery == 0;
    // The last frame need not be a checkpoint. It is hashed for the comparison all the same, but
    // only checkpoints are kept.
    const bool replayEnd = TheReplay() && framesCompleted == TheReplay()->run.frames;
    // Set before the early return, so that the position on show moves with each frame and not just
    // with the hashed ones.
    if (TheReplay()) TheReplay()->frame = framesCompleted;
    if (!checkpoint && !replayEnd) return;
    const uint64_t hash = WorldHash();
    if (checkpoint) {
        std::vector<uint64_t>& kept = KeptHashes();
        // Entry i belongs to frame (i + 1) * kHashEvery. At frame 1200, with a hash every 600, the
        // list is cut to 1200 / 600 - 1 = 1 entry and the new hash becomes entry 1. After a seek
        // back this replaces the old hash and drops the later ones instead of appending
        // duplicates.
        kept.resize(static_cast<std::size_t>(framesCompleted / share::kHashEvery) - 1);
        kept.push_back(hash);
    }
    CheckReplay(framesCompleted, hash);
}

std::vector<uint64_t> RunCheckpoints(int32_t framesCompleted) {
    std::vector<uint64_t> hashes = KeptHashes();
    // The min matters: resizing to a larger count would pad the list with zeros that look like
    // real hashes.
    hashes.resize(std::min(hashes.size(), share::CheckpointCount(framesCompleted)));
    return hashes;
}

void ForgetRunHashes() { KeptHashes().clear(); }

// Finds the files by loading the level for real through a reader that notes what is asked for. The
// level itself is thrown away; the list is the result. Errors from reading the map pass through to
// the caller.
std::vector<share::CarriedFile> FilesTheMapNames(const std::filesystem::path& mapFile, const tiled::FileReader& read) {
    // Normalised so that "maps/./town.tmx" and "maps/town.tmx" compare equal when the reader is
    // asked for the map itself.
    const std::filesystem::path map = mapFile.lexically_normal();
    const std::filesystem::path folder = map.parent_path();
    std::vector<share::CarriedFile> files;
    const tiled::FileReader recording = [&](const std::filesystem::path& path) -> std::optional<std::string> {
        std::optional<std::string> bytes = read(path);
        const std::filesystem::path normal = path.lexically_normal();
        // A file that could not be read is left to the level reader to judge, and the map is
        // skipped because its text travels separately.
        if (!bytes || normal == map) return bytes;
        // For maps/town.tmx, the file maps/tiles/grass.tsx becomes "tiles/grass.tsx". A map
        // without a folder part has nothing to strip.
        const std::string relative = (folder.empty() ? normal : normal.lexically_relative(folder)).generic_string();
        const auto builtIn = BuiltInResource("levels/" + relative);
        // The contents are compared, not just the name: a file that shares a built-in's path but
        // differs from it has to be carried, or the replay would load the built-in one.
        if (builtIn && std::string(builtIn->begin(), builtIn->end()) == *bytes) return bytes;
        if (!share::PlainCarriedPath(relative)) {
            throw std::runtime_error("'" + mapFile.string() + "': it names '" + path.string() +
                                     "', which a link cannot carry (only files beside the map or in folders below it, "
                                     "of plain names)");
        }
        // The level reader may ask for one file several times; it is carried once.
        const bool seen = std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.path == relative; });
        if (!seen) files.push_back({relative, *bytes});
        return bytes;
    };
    // The static's initialiser runs once however often this is called. ChooseSharedLevel has a
    // static of its own, so the registration can run once from each place.
    static const bool registered = (RegisterEmbeddedLevelFiles(), true);
    (void)registered;
    LevelFromMap(tiled::ReadMap(map, recording), map.string(), recording);
    if (files.size() > share::kMaxCarriedFiles) {
        throw std::runtime_error("'" + mapFile.string() + "': it names " + std::to_string(files.size()) +
                                 " files; a link carries at most " + std::to_string(share::kMaxCarriedFiles));
    }
    return files;
}

void CheckCarriedSize(const share::RunLevel& level, const std::string& mapFile) {
    std::size_t bytes = level.mapText.size();
    // Each file counts its path, its bytes and 32 more: a map of 1000 bytes with one file of 500
    // under a path of 10 characters comes to 1542.
    for (const share::CarriedFile& file : level.files) bytes += file.path.size() + file.bytes.size() + 32;
    if (bytes > share::kMaxUnpackedBytes - 1024) {
        throw std::runtime_error("'" + mapFile + "': the map and the files it names are " + std::to_string(bytes) +
                                 " bytes; a link carries at most " + std::to_string(share::kMaxUnpackedBytes - 1024));
    }
}

// The order decides clashes: a built-in name wins over a file of the same name, and only what is
// left is opened as a path. An empty argument means the level chosen now.
share::RunLevel LevelToShare(const std::string& nameOrFile) {
    if (nameOrFile.empty()) return {false, ChosenLevel().name, ""};
    if (IsBuiltInLevel(nameOrFile)) return {false, nameOrFile, ""};
    std::ifstream in(nameOrFile, std::ios::binary);
    // The directory test is separate because on some systems opening a directory as a stream
    // succeeds.
    if (!in || std::filesystem::is_directory(nameOrFile)) {
        throw std::runtime_error("--level '" + nameOrFile +
                                 "': neither a built-in level (see --list-levels) nor a map file that can be read");
    }
    std::string text;
    // Room for one byte more than the limit lets an oversized file be noticed without loading all
    // of it.
    text.resize(share::kMaxUnpackedBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read with the end-of-file and fail bits set, which
    // is normal here; only bad() means a real error, and gcount() gives the true length.
    if (in.bad()) throw std::runtime_error("'" + nameOrFile + "': cannot be read");
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > share::kMaxUnpackedBytes - 1024) {
        throw std::runtime_error("'" + nameOrFile + "': a map that rides in a link is at most " +
                                 std::to_string(share::kMaxUnpackedBytes - 1024) + " bytes");
    }
    share::RunLevel level{true, LinkFileName(nameOrFile), std::move(text), {}};
    level.files = FilesTheMapNames(nameOrFile, tiled::DiskReader());
    CheckCarriedSize(level, nameOrFile);
    return level;
}

// Turns exceptions into the answer's text. Choosing is the last step, so after a failure the level
// chosen before still stands; StartAgain relies on that.
std::string ChooseSharedLevel(const share::RunLevel& level) {
    try {
        MapLevel read;
        if (!level.isMap) {
            read = BuiltInLevel(level.name);
        } else {
            static const bool registered = (RegisterEmbeddedLevelFiles(), true);
            (void)registered;
            const std::string file = "levels/" + level.name;
            const tiled::FileReader reader = [&](const std::filesystem::path& path) -> std::optional<std::string> {
                const std::string wanted = path.lexically_normal().generic_string();
                // Looks at the map first, then the carried files, then the built-ins, so a carried
                // file hides a built-in of the same path. That is the counterpart of
                // FilesTheMapNames, which carries such a file only when its bytes differ.
                if (wanted == file) return level.mapText;
                for (const share::CarriedFile& carried : level.files) {
                    if (wanted == "levels/" + carried.path) return carried.bytes;
                }
                const auto bytes = BuiltInResource(wanted);
                if (!bytes) return std::nullopt;
                return std::string(bytes->begin(), bytes->end());
            };
            read = LevelFromMap(tiled::ReadMap(file, reader), level.name, reader);
        }
        const std::string problem = DescriptionProblem(read.level);
        if (!problem.empty()) return level.name + ": " + problem;
        if (std::string noRoom = PlayerStartProblem(read); !noRoom.empty()) return noRoom;
        // Moves the description out of read, so both checks above must come before it.
        ChooseLevel({std::make_shared<const LevelDescription>(std::move(read.level)), level.name});
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

void BeginReplay(const share::SharedRun& run, bool holdAtEnd) {
    TheReplay() = Replay{run, 0, std::nullopt};
    TheReplay()->holdAtEnd = holdAtEnd;
}

void EndReplay() { TheReplay().reset(); }

namespace {

void CheckReplay(int32_t framesCompleted, uint64_t hash) {
    std::optional<Replay>& replay = TheReplay();
    // Once a difference is found the later hashes are not compared, which keeps divergedAt at the
    // first one.
    if (!replay || replay->divergedAt) return;
    const share::SharedRun& run = replay->run;
    // A frame may carry two hashes (the end on a 600th frame): both must match.
    std::vector<uint64_t> expected;
    if (framesCompleted % share::kHashEvery == 0) {
        // Frame 600 maps to entry 0. The bounds test covers a run that carries fewer checkpoints
        // than its length would suggest.
        const auto index = static_cast<std::size_t>(framesCompleted / share::kHashEvery) - 1;
        if (index < run.checkpoints.size()) expected.push_back(run.checkpoints[index]);
    }
    if (framesCompleted == run.frames) expected.push_back(run.endHash);
    for (uint64_t carried : expected) {
        if (carried != hash) replay->divergedAt = framesCompleted;
    }
}

}  // namespace

namespace {

// The replay from its frame 0 again: the link's level (the script may have stepped to another),
// the sandbox as at start-up, the world, the sound and the script from their beginnings. False,
// with nothing changed, when the link's level cannot be chosen again.
bool StartAgain(Replay& replay) {
    // The only step here that can fail comes first, before anything is reset. A divergence already
    // found is kept through the restart, so its marker stays on the timeline.
    if (!ChooseSharedLevel(replay.run.level).empty()) return false;
    ResetSandbox();
    RestartGame();
    RestartSound();
    RewindScript();
    replay.frame = 0;
    return true;
}

// The world as it stands, with the mark, shown without running a frame.
void ShowHeldFrame() {
    // Keeps the order of a normal frame: backdrops, heads-up display, text. No frame is counted
    // and no hash taken.
    Cls();
    ShowWorldStill();
    DrawReplayBackdrop();
    DrawHud();
    DrawReplayText();
    FlipHeld();
}

}  // namespace

namespace {

// Frames worked out unseen while it lives: however the seek ends, the frames after it are drawn.
struct FastForwarding {
    FastForwarding() { FastForward(true); }
    ~FastForwarding() { FastForward(false); }
    // A copy's destructor would switch drawing back on while the seek is still running.
    FastForwarding(const FastForwarding&) = delete;
    FastForwarding& operator=(const FastForwarding&) = delete;
};

}  // namespace

FrameResult SeekReplay(int32_t target, int32_t& frames) {
    std::optional<Replay>& replay = TheReplay();
    if (!replay) return {};
    // Relies on a run of at least one frame, since std::clamp needs its upper bound not to lie
    // below its lower one.
    target = std::clamp(target, 1, replay->run.frames);
    // Equality counts as going back: the target has to be the next frame run, and with target
    // frames already completed the next one would be too late.
    if (target <= frames) {
        if (!StartAgain(*replay)) return {};
        frames = 0;
    }
    const FastForwarding unseen;
    // From frame 100, a target of 40 restarts and runs 39 frames unseen; a target of 160 runs on
    // to 159. RunOneFrame advances frames, which is what ends the loop.
    while (frames < target - 1) {
        const FrameResult result = RunOneFrame(frames);
        if (result.ended) return result;
    }
    return {};
}

void PauseReplay(bool paused) {
    if (TheReplay()) TheReplay()->paused = paused;
}

void TakeOverReplay() {
    if (!TheReplay()) return;
    StopScript();
    EndReplay();
}

share::RunLevel StartLevelOfRun(const std::string& mapText) {
    const std::string& name = ChosenLevel().name;
    if (IsBuiltInLevel(name)) return {false, name, ""};
    return {true, LinkFileName(name), mapText};
}

// The timeline's actions among the window's key presses, in order (Esc too: taken by the game as
// well, so that a paused replay then ends).
std::vector<Action> TimelineActions(const std::vector<ScriptEvent>& windowEvents, bool& altHeld) {
    std::vector<Action> actions;
    for (const ScriptEvent& e : windowEvents) {
        // The release of a key let go while another window has the focus may not arrive, so Alt
        // would otherwise seem stuck.
        if (e.kind == ScriptEvent::Kind::FocusLost) altHeld = false;
        if (e.kind != ScriptEvent::Kind::KeyDown && e.kind != ScriptEvent::Kind::KeyUp) continue;
        const bool down = e.kind == ScriptEvent::Kind::KeyDown;
        // Followed on presses and releases alike, before the releases are dropped below.
        if (e.a == KeyCode(Key::Alt)) altHeld = down;
        if (!down) continue;
        for (const Action a : {Action::Quit,
                               Action::ReplayPause,
                               Action::ReplayStart,
                               Action::ReplayEnd,
                               Action::ReplayBack,
                               Action::ReplayOn}) {
            if (ActionIsKey(a, e.a, altHeld)) actions.push_back(a);
        }
    }
    return actions;
}

std::optional<FrameResult> FollowTimelineKeys(int32_t& frames) {
    std::optional<Replay>& replay = TheReplay();
    if (!replay) return std::nullopt;
    for (const Action action : TimelineActions(TakeSetAsideWindowEvents(), replay->altHeld)) {
        FrameResult seek;
        if (action == Action::ReplayPause) replay->paused = !replay->paused;
        if (action == Action::ReplayStart) seek = SeekReplay(1, frames);
        if (action == Action::ReplayEnd) seek = SeekReplay(replay->run.frames, frames);
        // Near the start this goes below zero, and SeekReplay clamps it: from frame 30 the target
        // -30 becomes 1.
        if (action == Action::ReplayBack) seek = SeekReplay(frames - kFramesASecond, frames);
        if (action == Action::ReplayOn) seek = SeekReplay(frames + kFramesASecond, frames);
        if (action == Action::Quit) replay->ending = true;
        // The run ended inside the seek, so the remaining key presses are dropped.
        if (seek.ended) return seek;
    }
    const bool atEnd = frames >= replay->run.frames && replay->holdAtEnd;
    // Ending outranks both holds: a paused or finished replay runs frames again after Quit, so
    // that the run can close in order.
    if (replay->ending || (!replay->paused && !atEnd)) return std::nullopt;
    ShowHeldFrame();
    return CloseEndsTheRun();
}

std::optional<ReplayProgress> CurrentReplay() {
    const std::optional<Replay>& replay = TheReplay();
    if (!replay) return std::nullopt;
    // Filled by position, so the values must follow the order of ReplayProgress's fields.
    return ReplayProgress{replay->frame, replay->paused, replay->run.frames, replay->divergedAt, replay->run.madeBy};
}

void DrawReplayBackdrop() {
    const std::optional<Replay>& replay = TheReplay();
    if (!replay) return;
    // One line gives a box 22 pixels high, two give 36.
    const float lines = VerdictLine(*replay).empty() ? 1.0f : 2.0f;
    FillBox(MarkLeft(*replay), kMarkTop, MarkWidth(*replay), 8.0f + lines * kLineHeight, kBackdrop, 0.8f);
    FrameBox(MarkLeft(*replay), kMarkTop, MarkWidth(*replay), 8.0f + lines * kLineHeight, kMarkColour, 0.9f);
    // The timeline: the whole run, filled up to the frame on show.
    const float done =
        std::clamp(static_cast<float>(replay->frame) / static_cast<float>(replay->run.frames), 0.0f, 1.0f);
    FillBox(kBarMargin, BarTop(), BarWidth(), kBarHeight, kBackdrop, 0.8f);
    // Halfway through a run, a bar 1008 pixels wide is filled for 504. Without holdAtEnd, frames
    // played past the link's end would overfill it but for the clamp.
    FillBox(kBarMargin, BarTop(), std::floor(BarWidth() * done), kBarHeight, kMarkColour, 0.9f);
    if (replay->divergedAt) {
        const float at = static_cast<float>(*replay->divergedAt) / static_cast<float>(replay->run.frames);
        // A tick 3 pixels wide, centred on the frame and reaching 4 pixels beyond the bar above
        // and below.
        FillBox(kBarMargin + std::floor(BarWidth() * at) - 1.0f,
                BarTop() - 4.0f,
                3.0f,
                kBarHeight + 8.0f,
                kDiffersColour,
                1.0f);
    }
}

// Kept apart from the backdrop so that the frame can draw its heads-up display between the two.
void DrawReplayText() {
    const std::optional<Replay>& replay = TheReplay();
    if (!replay) return;
    const float left = MarkLeft(*replay) + 8.0f;
    DrawTextLine(ProgressLine(*replay), left, kMarkTop + 4.0f, kMarkColour);
    const std::string verdict = VerdictLine(*replay);
    if (!verdict.empty()) {
        DrawTextLine(verdict, left, kMarkTop + 4.0f + kLineHeight, replay->divergedAt ? kDiffersColour : kSameColour);
    }
}

}  // namespace quorvale
