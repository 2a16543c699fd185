#include "app/program.hpp"

#include <iostream>
#include <string_view>

#include "app/game.hpp"
#include "app/remembered_settings.hpp"
#include "app/sandbox.hpp"
#include "app/sound.hpp"
#include "app/state.hpp"
#include "audio/wav.hpp"
#include "objects/ball.hpp"
#include "output/whole_file.hpp"
#include "platform/kit.hpp"
#include "platform/run_options.hpp"

namespace quorvale {
namespace {

struct Failure {
    std::string message;
};

// Every message of the program is one line on standard error, whatever a path or a driver says.
void Report(std::string_view message) { std::cerr << "quorvale: " << OneLine(message) << "\n" << std::flush; }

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
        ScriptParse parsed = ReadInputScriptFile(options.inputPath);
        if (!parsed.error.empty()) throw Failure{parsed.error};
        run.script = std::move(parsed.events);
    }
    return run;
}

struct NamedOutput {
    const char* option;
    const std::string& path;
};

// Every output is checked before the window opens, so that a path that cannot be written is
// reported at once rather than after the run; nothing is created or emptied until the run ends.
void CheckOutputs(const CommandLine& options) {
    const NamedOutput outputs[] = {{"--state", options.statePath},
                                   {"--record", options.recordPath},
                                   {"--screenshot", options.screenshotPath},
                                   {"--window-shot", options.windowShotPath},
                                   {"--audio-out", options.audioOutPath}};
    for (std::size_t i = 0; i < std::size(outputs); ++i) {
        if (outputs[i].path.empty()) continue;
        const std::string problem = CheckWritable(outputs[i].path);
        if (!problem.empty()) throw Failure{problem};
        for (std::size_t j = 0; j < i; ++j) {
            if (!outputs[j].path.empty() && SameOutputFile(outputs[i].path, outputs[j].path)) {
                throw Failure{std::string(outputs[j].option) + " and " + outputs[i].option + " name the same file '" +
                              OneLine(outputs[i].path) + "'"};
            }
        }
    }
}

// What an orderly end leaves behind: the state, the recorded input and the screenshot, each whole
// or not at all. One that fails does not keep the others from being written.
int WriteOutputs(const CommandLine& options, int32_t frames) {
    bool failed = false;
    auto report = [&failed](const std::string& error) {
        if (error.empty()) return;
        Report(error);
        failed = true;
    };
    if (!options.statePath.empty()) report(WriteWholeFile(options.statePath, StateJson(frames)));
    if (!options.recordPath.empty()) report(WriteWholeFile(options.recordPath, InputScriptText(RecordedInput())));
    if (!options.screenshotPath.empty()) report(WriteScreenshot(options.screenshotPath));
    if (!options.windowShotPath.empty()) report(WriteWindowShot(options.windowShotPath));
    if (!options.audioOutPath.empty()) report(WriteWholeFile(options.audioOutPath, WavFileBytes(RecordedSound())));
    return failed ? kExitOutputFailed : kExitDone;
}

int RunGame(const CommandLine& options) {
    if (!OpenGame()) {
        Report("cannot open the window: " + KitError());
        return kExitNoWindow;
    }
    OpenSound({!options.headless, !options.audioOutPath.empty()});
    int32_t frames = 0;
    int status = kExitDone;
    try {
        while (CloseRequested() == 0 && (!options.frames || frames < *options.frames)) {
            SandboxFrame();
            ++frames;
            RememberChangedSettings();
        }
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    const int written = WriteOutputs(options, frames);
    CloseGame();
    return status != kExitDone ? status : written;
}

}  // namespace

bool OpenGame() {
    PrepareGame();
    cpInitChipmunk();
    ApplicationTitle("Quorvale by Dresk - " + kWebAddress);
    ApplicationIcon("incbin::blueBall.png");  // the squid
    if (OpenGraphicsWindow(1024, 768, 0, 60, 0) == 0) return false;
    StartGame();
    return true;
}

void CloseGame() {
    CloseSound();
    ResetSandbox();
    EndGame();
    CloseGraphicsWindow();
}

int ProgramMain(const CommandLine& given) {
    CommandLine options = given;
    try {
        RecallSettings(options);
        ConfigureKit(ReadRunOptions(options));
        CheckOutputs(options);
    } catch (const Failure& failure) {
        Report(failure.message);
        return kExitBadInput;
    }
    RegisterEmbeddedPictures();
    LoadBallImages();
    return RunGame(options);
}

int RunFromCommandLine(const std::vector<std::string>& args) {
    CommandLineParse parsed = ParseCommandLine(args);
    if (!parsed.error.empty()) {
        Report(parsed.error);
        return kExitBadInput;
    }
    if (parsed.options.help) {
        std::cout << UsageText();
        return kExitDone;
    }
    if (parsed.options.version) {
        std::cout << "quorvale " << QUORVALE_VERSION << "\n";
        return kExitDone;
    }
    return ProgramMain(parsed.options);
}

int FinishStandardOutput(int status) {
    const std::string error = CloseStandardOutput();
    if (error.empty()) return status;
    if (status != kExitDone) return status;  // the failure that ended the run is already reported
    Report(error);
    return kExitOutputFailed;
}

}  // namespace quorvale
