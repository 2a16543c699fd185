// Shared runs in the game: the hashes a run leaves along the way, the level a link names, and a
// replay that checks the world against the hashes its link carries and says where it first differs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/frame.hpp"
#include "input/bindings.hpp"
#include "maps/tiled_map.hpp"
#include "share/run_link.hpp"

namespace quorvale {

// A replay of a link being played, which the game state holds while it lasts.
struct ReplaySession {
    share::SharedRun run;
    int32_t frame = 0;
    std::optional<int32_t> divergedAt;
    bool paused = false;
    bool ending = false;  // Esc or a close: frames run on to end the run in order
    bool holdAtEnd = true;
    bool altHeld = false;  // in the window, for Alt+Left and Alt+Right
};

// The hash of the world as it stands (share::Fnv1a64 of WorldStateText).
uint64_t WorldHash();

// After each completed frame of a run (counted from 1): keeps the world's hash every 600th frame
// for the run's link and, in a replay, compares the world where the link carries a hash.
void RunFrameDone(int32_t framesCompleted);
// The hashes kept of the run's 600th frames up to `framesCompleted` (a seek back forgets the rest).
std::vector<uint64_t> RunCheckpoints(int32_t framesCompleted);
// At a run's start: no hashes kept.
void ForgetRunHashes();

// The level of a run to share: a built-in level by name, else the map file's text. Throws
// std::runtime_error with one line when the file cannot be read or is too long for a link.
share::RunLevel LevelToShare(const std::string& nameOrFile);
// What a link carries beside a map read through `read`: the tile sets and pictures the map names
// that the program does not have built in (a map the editor saved names its own, a map dropped on
// the page comes with its files), by their paths relative to the map, found by reading the level
// as it is played. Throws std::runtime_error with one line when a link cannot carry them (a file
// above the map's folder, too many files).
std::vector<share::CarriedFile> FilesTheMapNames(const std::filesystem::path& mapFile, const tiled::FileReader& read);
// Throws std::runtime_error with one line, naming `mapFile`, when the map and the files beside it
// unpack to more than a link holds.
void CheckCarriedSize(const share::RunLevel& level, const std::string& mapFile);
// Chooses the link's level for the next start: a built-in one, or its map read as if it lay among
// the program's own level files (so the built-in tile sets and pictures are found beside it).
// Answers "" or the level reader's one line.
std::string ChooseSharedLevel(const share::RunLevel& level);

// A replay in progress: where it is, and the first frame whose world differed from the link's.
struct ReplayProgress {
    int32_t frame = 0;
    bool paused = false;
    int32_t frames = 0;
    std::optional<int32_t> divergedAt;
    std::string madeBy;  // the version of the program that made the link ("" when it does not say)
};
// Starts watching a replay of `run` from its frame 0. With `holdAtEnd` (a window with no frame
// count asked) it stops at the link's last frame until a timeline key moves it; without, the
// frames after it are played live.
void BeginReplay(const share::SharedRun& run, bool holdAtEnd = true);
void EndReplay();
// The replay going on, or nothing.
std::optional<ReplayProgress> CurrentReplay();
// The replay's timeline actions among the window's key presses that its script kept from the
// game, in order (by default Home, End, Space, Esc, and Alt+Left / Alt+Right; Alt is followed
// across calls in `altHeld`; losing the focus lets go of it).
std::vector<Action> TimelineActions(const std::vector<ScriptEvent>& windowEvents, bool& altHeld);
// Between frames of a replay in a window: its timeline keys (Home to the start, End to the end,
// Alt+Left and Alt+Right a second back or on, Space pause); `frames` (completed) moves with a seek.
// Answers nothing when the next frame is to run. Else no frame is to run now: the run ended during
// a seek, or the replay holds (paused, or at the link's end), the world shown as it stands, and
// the answer says whether a close ends the run there.
std::optional<FrameResult> FollowTimelineKeys(int32_t& frames);
// Moves the replay on to one frame short of `target` frames completed (clamped to the link's
// length), so that the next frame, drawn, is the target: back by starting again from frame 0,
// forward by frames worked out but not shown. A quit or a close among those frames ends the run
// there (answered), and the frames after it are drawn again. A link whose level cannot be read
// again (memory ran out) is not started again: the replay stays where it is.
[[nodiscard]] FrameResult SeekReplay(int32_t target, int32_t& frames);
// Pauses the replay or lets it go on (Space).
void PauseReplay(bool paused);
// Ends the replay where it is: from the next frame the person's input drives the world, recorded
// after the link's script so far.
void TakeOverReplay();
// The level a run started on, to carry in its link: a built-in level's name, or a map (its text
// and file name). An empty name when the map's text is not at hand.
share::RunLevel StartLevelOfRun(const std::string& mapText);
// The REPLAY mark, the run's progress and a divergence, over the frame (nothing outside a replay).
void DrawReplayBackdrop();
void DrawReplayText();

}  // namespace quorvale
