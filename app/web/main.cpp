// The browser build's entry. The page calls main once the module is loaded; from then on the
// browser drives the frames (platform/web/browser_frames.hpp) and the page reaches the game
// through the functions below (wrapped as window.quorvale by web/index.html).
//
// A run goes through the same start-up and end as the native program (OpenGame, CloseGame).
// Esc, or a scripted "close", ends it in order: the final state is kept for quorvale_state and
// the page shows its restart screen, where any key calls quorvale_run again.
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "app/game.hpp"
#include "app/program.hpp"
#include "app/sandbox.hpp"
#include "app/state.hpp"
#include "objects/ball.hpp"
#include "platform/kit.hpp"
#include "platform/run_options.hpp"
#include "platform/web/browser_frames.hpp"

namespace quorvale {
namespace {

struct WebRun {
    bool running = false;
    int32_t frames = 0;      // game frames completed since the run started
    std::string endState;    // the state as the run ended
};

WebRun& Run() {
    static WebRun run;
    return run;
}

void EndRun() {
    WebRun& run = Run();
    run.endState = StateJson(run.frames);
    run.running = false;
    CloseGame();
}

// Starts the game afresh, replaying `scriptText` (input-script text) from its frame 0. Answers an
// empty string, or the one-line reason nothing was started.
std::string StartRun(const std::string& scriptText) {
    std::istringstream in(scriptText);
    ScriptParse parsed = ParseInputScript(in, "script");
    if (!parsed.error.empty()) return parsed.error;
    WebRun& run = Run();
    if (run.running) CloseGame();
    run = WebRun{};
    RunOptions options;
    options.script = std::move(parsed.events);
    ConfigureKit(options);
    if (!OpenGame()) return "cannot open the window: " + KitError();
    run.running = true;
    return "";
}

}  // namespace
}  // namespace quorvale

// The page's face. Strings returned stay valid until the next call.
extern "C" {

// One game frame of the running run; the only place that catches the end of a run.
void RunWebFrame() {
    using namespace quorvale;
    WebRun& run = Run();
    if (!run.running) return;
    try {
        SandboxFrame();
        ++run.frames;
        if (CloseRequested() != 0) EndRun();
    } catch (const ProgramEnd&) {
        EndRun();
    }
}

const char* quorvale_run(const char* scriptText) {
    static std::string error;
    error = quorvale::StartRun(scriptText != nullptr ? scriptText : "");
    return error.c_str();
}

const char* quorvale_state() {
    static std::string state;
    const quorvale::WebRun& run = quorvale::Run();
    state = run.running ? quorvale::StateJson(run.frames) : run.endState;
    return state.c_str();
}

int quorvale_frames() { return quorvale::Run().frames; }

int quorvale_running() { return quorvale::Run().running ? 1 : 0; }

// The last presented frame, 1024 x 768 RGBA, top row first; null when there is none.
const std::uint8_t* quorvale_frame() {
    static quorvale::Picture frame;
    std::string error;
    frame = quorvale::PresentedFrame(error);
    return frame.empty() ? nullptr : frame.rgba.data();
}

// Runs `count` game frames at once, as if they were due (for measuring frame times).
void quorvale_step(int count) {
    for (int i = 0; i < count; ++i) RunWebFrame();
}

}  // extern "C"

int main() {
    using namespace quorvale;
    RegisterEmbeddedPictures();
    LoadBallImages();
    const std::string error = StartRun("");
    if (!error.empty()) {
        std::fprintf(stderr, "quorvale: %s\n", error.c_str());
        return 1;
    }
    RunBrowserFrames(&RunWebFrame);
    return 0;
}
