// The state of a run taken at every Nth frame (--state-every N): one JSON object a line, each the
// state JSON with its line breaks turned into spaces, so that a long run can be compared with
// another (another build, the page) where they part, not only at its end.
#pragma once

#include <cstdint>
#include <string>

namespace quorvale {

// The state JSON on one line: each line break and the indent after it become one space. The state
// writes no raw line break inside its strings (they are escaped), so nothing else changes.
std::string StateLine(const std::string& stateJson);

class StateSeries {
public:
    explicit StateSeries(int32_t every) : every_(every) {}

    // Called once a frame has completed; takes the state when `framesCompleted` is a multiple of N.
    void AfterFrame(int32_t framesCompleted);
    // Every line taken, and the end state's when the run did not end on a multiple of N.
    std::string Text(int32_t framesCompleted) const;

private:
    int32_t every_;
    int32_t lastTaken_ = -1;
    std::string lines_;
};

}  // namespace quorvale
