// Where a frame's time goes, on one monotonic clock: the physics, the object passes, the drawing
// (everything else the frame does before presenting) and the present itself. The frame times its
// parts; the profile overlay reads them, and a benchmark can use the same stopwatch.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace quorvale {

class Stopwatch {
public:
    Stopwatch() : start_(Clock::now()) {}
    double Milliseconds() const { return std::chrono::duration<double, std::milli>(Clock::now() - start_).count(); }
    void Restart() { start_ = Clock::now(); }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_;
};

enum class FramePart : std::uint8_t { Physics, Passes, Drawing, Present, Frame };
inline constexpr std::size_t kFrameParts = 5;

// The parts of the frame being measured, the last closed frame, a rolling average and the history
// of whole-frame times.
class FrameProfile {
public:
    static constexpr std::size_t kHistory = 120;       // frames kept for the graph
    static constexpr std::size_t kAverageFrames = 60;  // frames in the rolling average

    // Adds time to a part of the frame being measured (drawing is what the others leave).
    void Add(FramePart part, double milliseconds);
    // Closes the frame being measured, whose whole work took `frameMilliseconds` (the pacing wait
    // left out). What the parts do not account for is counted as drawing.
    void EndFrame(double frameMilliseconds);
    void Clear() { *this = FrameProfile{}; }

    double Last(FramePart part) const { return last_[Index(part)]; }
    double Average(FramePart part) const;
    // Whole-frame times of the closed frames, oldest first (at most kHistory).
    std::size_t HistorySize() const { return historySize_; }
    double HistoryAt(std::size_t i) const;
    std::int64_t FramesClosed() const { return closed_; }

private:
    static std::size_t Index(FramePart part) { return static_cast<std::size_t>(part); }
    std::array<double, kFrameParts> current_{};
    std::array<double, kFrameParts> last_{};
    std::array<std::array<double, kFrameParts>, kAverageFrames> recent_{};
    std::array<double, kHistory> history_{};
    std::size_t historySize_ = 0, historyNext_ = 0;
    std::int64_t closed_ = 0;
};

// The program's profile, filled by the frame.
FrameProfile& TheFrameProfile();

// Adds the time of its scope to one part of the program's current frame.
class PartTimer {
public:
    explicit PartTimer(FramePart part) : part_(part) {}
    ~PartTimer() { TheFrameProfile().Add(part_, watch_.Milliseconds()); }
    PartTimer(const PartTimer&) = delete;
    PartTimer& operator=(const PartTimer&) = delete;

private:
    FramePart part_;
    Stopwatch watch_;
};

}  // namespace quorvale
