// Shared runs in the game: the hashes a run leaves along the way, the level a link names, and a
// replay that checks the world against the hashes its link carries and says where it first differs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "share/run_link.hpp"

namespace quorvale {

// The hash of the world as it stands (share::Fnv1a64 of WorldStateText).
uint64_t WorldHash();

// The hashes of a run as it is played: one after every 600th frame, and the end's.
class RunHashes {
public:
    // After each completed frame (counted from 1).
    void FrameDone(int32_t framesCompleted);
    const std::vector<uint64_t>& Checkpoints() const { return checkpoints_; }

private:
    std::vector<uint64_t> checkpoints_;
};

// The level of a run to share: a built-in level by name, else the map file's text. Throws
// std::runtime_error with one line when the file cannot be read or is too long for a link.
share::RunLevel LevelToShare(const std::string& nameOrFile);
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
};
// Starts watching a replay of `run` from its frame 0.
void BeginReplay(const share::SharedRun& run);
void EndReplay();
// After each completed frame of the replay: compares the world where the link carries a hash.
void ReplayFrameDone(int32_t framesCompleted);
// The replay going on, or nothing.
std::optional<ReplayProgress> CurrentReplay();
// Between frames of a replay in a window: its timeline keys (Home to the start, End to the end,
// Alt+Left and Alt+Right a second back or on, Space pause). Answers true when no frame is to run
// now (paused, or at the link's end), having shown the world as it stands; `frames` (completed)
// moves with a seek.
bool FollowTimelineKeys(int32_t& frames);
// Moves the replay on to one frame short of `target` frames completed (clamped to the link's
// length), so that the next frame, drawn, is the target: back by starting again from frame 0,
// forward by frames worked out but not shown.
void SeekReplay(int32_t target, int32_t& frames);
// The REPLAY mark, the run's progress and a divergence, over the frame (nothing outside a replay).
void DrawReplayBackdrop();
void DrawReplayText();

}  // namespace quorvale
