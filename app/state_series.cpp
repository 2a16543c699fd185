/*
 * Samples the state JSON every few frames, flattens each sample to one line and appends it to a
 * streamed file, which Finish completes after the last AfterFrame.
 */
#include "app/state_series.hpp"

#include "app/state.hpp"

namespace quorvale {

std::string StateLine(const std::string& stateJson) {
    std::string line;
    line.reserve(stateJson.size());
    for (std::size_t i = 0; i < stateJson.size(); ++i) {
        if (stateJson[i] != '\n') {
            line += stateJson[i];
            continue;
        }
        while (i + 1 < stateJson.size() && stateJson[i + 1] == ' ') ++i;
        // The final line break has nothing after it, so it leaves no trailing space.
        if (i + 1 < stateJson.size()) line += ' ';
    }
    return line + "\n";
}

StateSeries::StateSeries(int32_t every, const std::string& path) : every_(every) {
    if (every_ > 0) file_.Open(path);
}

void StateSeries::AfterFrame(int32_t framesCompleted) {
    if (every_ <= 0 || framesCompleted % every_ != 0) return;
    file_.Append(StateLine(StateJson(framesCompleted)));
    lastTaken_ = framesCompleted;
}

std::string StateSeries::Finish(int32_t framesCompleted) {
    if (every_ <= 0) return "";
    // With N 10, a run ending at 25 adds a line here; one ending at 30 already has it.
    if (framesCompleted != lastTaken_) file_.Append(StateLine(StateJson(framesCompleted)));
    return file_.Finish();
}

}  // namespace quorvale
