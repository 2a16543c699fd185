// The profile overlay (F3): the milliseconds of the last frame and their rolling average, part by
// part; a graph of the last frame times against the 16.7 ms of a 60 Hz frame; and what the world
// holds and the renderer drew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "profiling/frame_profile.hpp"

namespace quorvale {

class CPSpace;

struct WorldCounts {
    int32_t bodies = 0;        // dynamic bodies
    int32_t shapes = 0;        // shapes of dynamic bodies
    int32_t staticShapes = 0;  // the level's
    int32_t joints = 0;
    int32_t contacts = 0;   // pairs of shapes in contact (arbiters)
    int32_t drawCalls = 0;  // of the last presented frame
};

WorldCounts CountWorld(const CPSpace& world, int32_t drawCalls);

// The text of the panel, one string a line.
std::vector<std::string> ProfileLines(const FrameProfile& profile, const WorldCounts& counts);

void DrawProfileBackdrop(const FrameProfile& profile);
void DrawProfileText(const FrameProfile& profile, const WorldCounts& counts);

}  // namespace quorvale
