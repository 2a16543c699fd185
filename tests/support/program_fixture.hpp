// The program in this process, as a headless run with --audio-out plays it, on the recording kit:
// its start-up, its frame (RunOneFrame: the sandbox's keys, the editor, the grab, the world, the
// sound, the overlays and the heads-up text) and its end (CloseGame). Input comes from a script,
// as --input gives it, or from InjectInput between frames.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/frame.hpp"
#include "app/program.hpp"
#include "app/replay.hpp"
#include "app/sandbox.hpp"
#include "app/sound.hpp"
#include "editor/editor_session.hpp"
#include "platform/run_options.hpp"
#include "support/game_access.hpp"
#include "support/world_fixture.hpp"

namespace quorvale::testing {

// Starts the program afresh (closing what a previous start opened): the kit configured for a
// headless run of `script`, the chosen level and the player, the sound recorded.
inline void StartHeadlessProgram(std::vector<ScriptEvent> script = {}) {
    CloseGame();
    std::stable_sort(
        script.begin(), script.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    RunOptions options;
    options.headless = true;
    options.script = std::move(script);
    ConfigureKit(options);
    OpenTestWindow();
    ForgetRunHashes();
    PrepareGame();
    StartGame();
    OpenSound({false, true});
}

// The program's end, and the kit as a test without options finds it.
inline void CloseHeadlessProgram() {
    CloseGame();
    ConfigureKit(RunOptions{});
}

// The program on level 0; the test plays its frames.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { StartProgram(); }
    void TearDown() override { CloseHeadlessProgram(); }

    void StartProgram(std::vector<ScriptEvent> script = {}) {
        StartHeadlessProgram(std::move(script));
        frames_ = 0;
    }
    // One frame as the program plays it.
    [[nodiscard]] FrameResult PlayFrame() { return RunOneFrame(frames_); }
    int32_t FramesPlayed() const { return frames_; }

private:
    int32_t frames_ = 0;
};

}  // namespace quorvale::testing
