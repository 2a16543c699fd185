// Figures of one benchmark scene: per-frame times, crossings of the level, speeds and memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/scene_plan.hpp"

namespace quorvale::bench {

using Clock = std::chrono::steady_clock;
double MillisSince(Clock::time_point start);
// CPU time of the calling thread, in milliseconds: unlike wall time, it does not grow when other
// threads (the GL driver's, other processes) take the core.
// CPU time of the whole process, every thread (a software GL driver's included).
double ProcessCpuMs();
double ThreadCpuMs();

double Median(std::vector<double> values);

// Counts ball centres that pass through a tile segment of the level between two frames: the
// move from the previous centre to the new one crosses the segment's line within its ends.
// The border is left out (balls are meant to pass through it).
class CrossingCounter {
public:
    explicit CrossingCounter(const std::vector<LevelSegment>& level);
    // Crossings of the straight move from `from` to `to`.
    int32_t Count(CPVect from, CPVect to) const;

private:
    struct Cell {
        std::vector<int32_t> segments;
    };
    const std::vector<int32_t>& Near(CPVect p) const;
    std::vector<LevelSegment> tiles_;
    std::vector<Cell> grid_;
    int32_t columns_ = 0, rows_ = 0;
    std::vector<int32_t> none_;
};

// What happened to the bodies in one frame, beside the times.
struct FrameFacts {
    float maxSpeed = 0.0f;  // pixels per second, any body
    int32_t crossings = 0;
    int32_t squidsLost = 0;  // squids that left the level this frame
    int32_t balls = 0;
    int32_t ballsInLevel = 0;  // centres within the level's height
    int32_t ballsAbove = 0;    // centres above its top
    int32_t squids = 0;
};

// Resident memory now and at its peak so far, in kilobytes.
int64_t ResidentKb();
int64_t PeakResidentKb();

}  // namespace quorvale::bench
