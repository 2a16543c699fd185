// The state of a run taken at every Nth frame (--state-every N): one JSON object a line, each the
// state JSON with its line breaks turned into spaces, so that a long run can be compared with
// another (another build, the page) where they part, not only at its end.
#pragma once

#include <cstdint>
#include <string>

#include "output/whole_file.hpp"

namespace quorvale {

// The state JSON on one line: each line break and the indent after it become one space. The state
// writes no raw line break inside its strings (they are escaped), so nothing else changes.
std::string StateLine(const std::string& stateJson);

// The lines go to their file as they are taken (a run of thousands of frames is not held in
// memory), and the file is put in place, whole, when the run ends; until then it is a temporary
// file beside it, removed if the run never gets there.
class StateSeries {
public:
    // With `every` 0 nothing is taken and no file is started.
    StateSeries(int32_t every, const std::string& path);

    // Called once a frame has completed; takes the state when `framesCompleted` is a multiple of N.
    void AfterFrame(int32_t framesCompleted);
    // Adds the end state's line when the run did not end on a multiple of N and puts the file in
    // place: "" or the one-line error.
    std::string Finish(int32_t framesCompleted);

private:
    int32_t every_;
    int32_t lastTaken_ = -1;
    StreamedFile file_;
};

}  // namespace quorvale
