#include "app/program.hpp"

#include <fstream>
#include <iostream>

#include "app/game.hpp"
#include "app/state.hpp"
#include "objects/ball.hpp"
#include "platform/kit.hpp"
#include "platform/run_options.hpp"

namespace quorvale {
namespace {

constexpr int kExitBadInput = 2;
constexpr int kExitNoWindow = 1;

struct Failure {
    std::string message;
};

RunOptions ReadRunOptions(const CommandLine& options) {
    RunOptions run;
    run.headless = options.headless;
    run.recordInput = !options.recordPath.empty();
    run.keepFrames = !options.screenshotPath.empty();
    run.keepWindow = !options.windowShotPath.empty();
    run.windowWidth = options.windowWidth;
    run.windowHeight = options.windowHeight;
    run.fullscreen = options.fullscreen;
    run.pixelRatio = options.pixelRatio;
    run.refreshHertz = options.refreshHertz;
    if (!options.inputPath.empty()) {
        std::ifstream in(options.inputPath, std::ios::binary);
        if (!in) throw Failure{"cannot read input script '" + options.inputPath + "'"};
        ScriptParse parsed = ParseInputScript(in, options.inputPath);
        if (!parsed.error.empty()) throw Failure{parsed.error};
        run.script = std::move(parsed.events);
    }
    return run;
}

// Output files are opened before the window, so that a path that cannot be written is reported
// at once rather than after the run.
std::unique_ptr<std::ofstream> OpenOutput(const std::string& path) {
    if (path.empty() || path == "-") return nullptr;
    auto out = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    if (!*out) throw Failure{"cannot write '" + path + "'"};
    return out;
}

struct Outputs {
    std::unique_ptr<std::ofstream> state;
    std::unique_ptr<std::ofstream> record;
    std::unique_ptr<std::ofstream> screenshotProbe;
    std::unique_ptr<std::ofstream> windowShotProbe;
};

// Writes a picture output once the run has ended in order; false after reporting why not.
bool WritePicture(std::unique_ptr<std::ofstream>& probe, const std::string& path, std::string (*write)(const std::string&)) {
    if (path.empty()) return true;
    probe.reset();
    const std::string error = write(path);
    if (error.empty()) return true;
    std::cerr << "quorvale: " << error << "\n";
    return false;
}

// What an orderly end leaves behind: the state, the recorded input and the screenshot.
int FinishRun(const CommandLine& options, Outputs& outputs, int32_t frames) {
    if (options.statePath == "-") {
        std::cout << StateJson(frames) << std::flush;
    } else if (outputs.state) {
        *outputs.state << StateJson(frames);
        outputs.state->close();
    }
    if (outputs.record) {
        WriteInputScript(*outputs.record, RecordedInput());
        outputs.record->close();
    }
    const bool screenshot = WritePicture(outputs.screenshotProbe, options.screenshotPath, &WriteScreenshot);
    const bool windowShot = WritePicture(outputs.windowShotProbe, options.windowShotPath, &WriteWindowShot);
    return screenshot && windowShot ? 0 : kExitNoWindow;
}

int RunGame(const CommandLine& options, Outputs& outputs) {
    PrepareGame();
    cpInitChipmunk();
    ApplicationTitle("Quorvale by Dresk - " + kWebAddress);
    ApplicationIcon("incbin::blueBall.png");  // the squid
    if (OpenGraphicsWindow(1024, 768, 0, 60, 0) == 0) {
        std::cerr << "quorvale: cannot open the window: " << KitError() << "\n";
        return kExitNoWindow;
    }
    StartGame();
    int32_t frames = 0;
    int status = 0;
    try {
        while (CloseRequested() == 0 && (!options.frames || frames < *options.frames)) {
            GameFrame();
            ++frames;
        }
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    int finish = FinishRun(options, outputs, frames);
    EndGame();
    CloseGraphicsWindow();
    return status != 0 ? status : finish;
}

}  // namespace

int ProgramMain(const CommandLine& options) {
    Outputs outputs;
    try {
        ConfigureKit(ReadRunOptions(options));
        outputs.state = OpenOutput(options.statePath);
        outputs.record = OpenOutput(options.recordPath);
        outputs.screenshotProbe = OpenOutput(options.screenshotPath);
        outputs.windowShotProbe = OpenOutput(options.windowShotPath);
    } catch (const Failure& failure) {
        std::cerr << "quorvale: " << failure.message << "\n";
        return kExitBadInput;
    }
    RegisterEmbeddedPictures();
    LoadBallImages();
    return RunGame(options, outputs);
}

int RunFromCommandLine(const std::vector<std::string>& args) {
    CommandLineParse parsed = ParseCommandLine(args);
    if (!parsed.error.empty()) {
        std::cerr << "quorvale: " << parsed.error << "\n";
        return kExitBadInput;
    }
    if (parsed.options.help) {
        std::cout << UsageText();
        return 0;
    }
    if (parsed.options.version) {
        std::cout << "quorvale " << QUORVALE_VERSION << "\n";
        return 0;
    }
    return ProgramMain(parsed.options);
}

}  // namespace quorvale
