/*
 * Sums the milliseconds added to the parts of the current frame; EndFrame closes it into two
 * rings, one for averages by part and one of whole-frame times, and starts again from zero.
 */
#include "profiling/frame_profile.hpp"

#include <algorithm>

namespace quorvale {

void FrameProfile::Add(FramePart part, double milliseconds) { current_[Index(part)] += milliseconds; }

void FrameProfile::EndFrame(double frameMilliseconds) {
    current_[Index(FramePart::Frame)] = frameMilliseconds;
    const double measured =
        current_[Index(FramePart::Physics)] + current_[Index(FramePart::Passes)] + current_[Index(FramePart::Present)];
    // What the three timed parts leave over counts as drawing, replacing anything added to it: 16
    // ms with 10 measured gives 6.
    current_[Index(FramePart::Drawing)] = std::max(0.0, frameMilliseconds - measured);
    last_ = current_;
    recent_[static_cast<std::size_t>(closed_ % static_cast<std::int64_t>(kAverageFrames))] = current_;
    history_[historyNext_] = frameMilliseconds;
    historyNext_ = (historyNext_ + 1) % kHistory;
    historySize_ = std::min(historySize_ + 1, kHistory);
    ++closed_;
    current_.fill(0.0);
}

double FrameProfile::Average(FramePart part) const {
    // Until the ring has filled, only its first closed_ slots count.
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(closed_, static_cast<std::int64_t>(kAverageFrames)));
    if (n == 0) return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += recent_[i][Index(part)];
    return sum / static_cast<double>(n);
}

double FrameProfile::HistoryAt(std::size_t i) const {
    if (i >= historySize_) return 0.0;
    // Once full, the slot written next holds the oldest time, so index 0 is the oldest.
    const std::size_t oldest = historySize_ < kHistory ? 0 : historyNext_;
    return history_[(oldest + i) % kHistory];
}

FrameProfile& TheFrameProfile() {
    static FrameProfile profile;
    return profile;
}

}  // namespace quorvale
