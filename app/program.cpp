#include "app/program.hpp"

#include <filesystem>
#include <iostream>
#include <string_view>

#include "app/frame.hpp"
#include "app/game.hpp"
#include "app/remembered_settings.hpp"
#include "app/replay.hpp"
#include "app/sandbox.hpp"
#include "app/share_command.hpp"
#include "app/sound.hpp"
#include "app/state.hpp"
#include "app/state_series.hpp"
#include "audio/wav.hpp"
#include "editor/editor_session.hpp"
#include "level/builtin_levels.hpp"
#include "objects/ball.hpp"
#include "objects/player_start.hpp"
#include "output/whole_file.hpp"
#include "platform/kit.hpp"
#include "platform/run_options.hpp"

namespace quorvale {
namespace {

// Thrown by the checks below and caught in ProgramMain and ExportLevel. It does not derive from
// std::exception, so code that can throw both needs a handler for each.
struct Failure {
    std::string message;
};

// Every message of the program is one line on standard error, whatever a path or a driver says.
void Report(std::string_view message) { ReportLine(message); }

// A scripted resize is held to the same largest drawable as --window: at a pixel ratio above 1 a
// window the script may name can be more than can be drawn and read back.
void CheckScriptedDrawables(const CommandLine& options, const std::vector<ScriptEvent>& events) {
    for (const ScriptEvent& event : events) {
        if (event.kind != ScriptEvent::Kind::WindowSize) continue;
        // Widened before the multiplication, so a large scripted size times the pixel ratio cannot
        // overflow 32 bits. A width of 1500 at ratio 3 is checked as 4500.
        const int64_t width = int64_t{event.a} * options.pixelRatio, height = int64_t{event.b} * options.pixelRatio;
        if (width <= kMaxDrawableSide && height <= kMaxDrawableSide) continue;
        throw Failure{"'" + options.inputPath + "': window-size " + std::to_string(event.a) + " " +
                      std::to_string(event.b) + " in frame " + std::to_string(event.frame) + " at --pixel-ratio " +
                      std::to_string(options.pixelRatio) + " is a drawable of " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels; at most " + std::to_string(kMaxDrawableSide) +
                      " a side can be drawn"};
    }
}

RunOptions ReadRunOptions(const CommandLine& options) {
    RunOptions run;
    run.headless = options.headless;
    run.renderer = options.renderer;
    run.recordInput = !options.recordPath.empty();
    run.keepFrames = !options.screenshotPath.empty();
    run.keepWindow = !options.windowShotPath.empty();
    run.windowWidth = options.windowWidth;
    run.windowHeight = options.windowHeight;
    run.windowFitsDisplay = options.windowRemembered;
    run.fullscreen = options.fullscreen;
    run.pixelRatio = options.pixelRatio;
    run.refreshHertz = options.refreshHertz;
    if (!options.inputPath.empty()) {
        ScriptParse parsed = ReadInputScriptFile(options.inputPath);
        if (!parsed.error.empty()) throw Failure{parsed.error};
        CheckScriptedDrawables(options, parsed.events);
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
        // Looks back at the earlier outputs, which compares each pair once. If --state and
        // --record share a path, the clash shows at i = 1, j = 0, and the message names --state
        // first.
        for (std::size_t j = 0; j < i; ++j) {
            if (!outputs[j].path.empty() && SameOutputFile(outputs[i].path, outputs[j].path)) {
                throw Failure{std::string(outputs[j].option) + " and " + outputs[i].option + " name the same file '" +
                              OneLine(outputs[i].path) + "'"};
            }
        }
    }
}

// The level named by --level, read before any window opens; what is worth saying about it (a map
// without collision) is said once.
void ChooseStartLevel(const std::string& nameOrFile) {
    MapLevel level;
    try {
        level = ReadLevel(nameOrFile);
    } catch (const std::exception& error) {
        throw Failure{error.what()};
    }
    const std::string problem = DescriptionProblem(level.level);
    if (!problem.empty()) throw Failure{nameOrFile + ": " + problem};
    const std::string noRoom = PlayerStartProblem(level);
    if (!noRoom.empty()) throw Failure{noRoom};
    for (const std::string& note : level.notes) Report(note);
    ChooseLevel({std::make_shared<const LevelDescription>(std::move(level.level)), nameOrFile});
}

// The files of an exported level: the map, its tile sets, their pictures.
std::vector<std::pair<std::string, std::string>> ExportedFiles(const std::string& name) {
    const ExportedLevel exported = MapFromLevel(BuiltInLevel(name).level);
    std::vector<std::pair<std::string, std::string>> files;
    files.emplace_back(name + ".tmj", tiled::WriteMapJson(exported.map));
    for (const tiled::Tileset& set : exported.map.tilesets)
        files.emplace_back(set.source, tiled::WriteTilesetJson(set));
    for (const auto& [file, bytes] : exported.pictures)
        files.emplace_back(file, std::string(bytes.begin(), bytes.end()));
    return files;
}

// --export-level NAME DIR: every file checked before any is written, each written whole.
int ExportLevel(const std::string& name, const std::string& dir) {
    // An export returns before ProgramMain, where a game run registers the pictures, so it has to
    // do this itself.
    RegisterEmbeddedPictures();
    std::vector<std::pair<std::string, std::string>> files;
    try {
        if (!IsBuiltInLevel(name))
            throw Failure{"--export-level: '" + name + "' is not a built-in level (see --list-levels)"};
        std::error_code error;
        // Made before the files are checked, because those checks ask about paths inside it. An
        // existing folder is no error.
        std::filesystem::create_directories(dir, error);
        if (error) throw Failure{"--export-level: cannot make the folder '" + dir + "': " + error.message()};
        files = ExportedFiles(name);
        for (auto& [file, bytes] : files) {
            file = (std::filesystem::path(dir) / file).string();
            const std::string problem = CheckWritable(file);
            if (!problem.empty()) throw Failure{problem};
        }
    } catch (const Failure& failure) {
        Report(failure.message);
        return kExitBadInput;
    } catch (const std::exception& error) {
        Report(error.what());
        return kExitBadInput;
    }
    // Files may be written from here on, so a failure no longer means bad input: the loop carries
    // on with the other files and the status becomes kExitOutputFailed.
    int status = kExitDone;
    for (const auto& [file, bytes] : files) {
        const std::string problem = WriteWholeFile(file, bytes);
        if (problem.empty()) continue;
        Report(problem);
        status = kExitOutputFailed;
    }
    return status;
}

// What an orderly end leaves behind: the state, the recorded input and the screenshot, each whole
// or not at all. One that fails does not keep the others from being written.
int WriteOutputs(const CommandLine& options, int32_t frames, StateSeries& states) {
    bool failed = false;
    auto report = [&failed](const std::string& error) {
        if (error.empty()) return;
        Report(error);
        failed = true;
    };
    if (!options.statePath.empty()) {
        report(options.stateEvery != 0 ? states.Finish(frames) : WriteWholeFile(options.statePath, StateJson(frames)));
    }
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
    StateSeries states(options.stateEvery, options.statePath);
    int status = kExitDone;
    while (!options.frames || frames < *options.frames) {
        if (const std::optional<FrameResult> held = FollowTimelineKeys(frames)) {
            if (!held->ended) continue;
            status = held->status;
            break;
        }
        const int32_t before = frames;
        const FrameResult result = RunOneFrame(frames);
        if (frames > before) states.AfterFrame(frames);
        if (!result.ended) continue;
        status = result.status;
        break;
    }
    // The last frame's swap, which software GL puts off until the next frame, is made now: there
    // is no next frame, and the outputs may take a while.
    FinishDrawing();
    const int written = WriteOutputs(options, frames, states);
    CloseGame();
    return status != kExitDone ? status : written;
}

}  // namespace

bool OpenGame() {
    PrepareGame();
    cpInitChipmunk();
    ApplicationTitle("Quorvale by Dresk - " + kWebAddress);
    ApplicationIcon("incbin::blueBall.png");  // the squid
    if (OpenGraphicsWindow(1024, 768, 0, 60) == 0) return false;
    StartGame();
    return true;
}

void CloseGame() {
    CloseSound();
    ResetSandbox();
    Game().editor.Reset();
    EndGame();
    CloseGraphicsWindow();
}

int ProgramMain(const CommandLine& given) {
    CommandLine options = given;
    std::optional<share::SharedRun> link;
    try {
        RecallSettings(options);
        RunOptions run = ReadRunOptions(options);
        if (!options.replay.empty()) {
            share::RunDecode decoded = OpenReplayLink(options.replay);
            run.script = std::move(decoded.events);
            // Headless, a replay ends with its link; in a window it holds there for the timeline keys.
            if (!options.frames && options.headless) options.frames = decoded.run.frames;
            link = std::move(decoded.run);
        }
        ConfigureKit(run);
        CheckOutputs(options);
        if (!options.level.empty()) {
            ChooseStartLevel(options.level);
            AnnounceLevel();
        }
    } catch (const Failure& failure) {
        Report(failure.message);
        return kExitBadInput;
    } catch (const BadLink& bad) {
        Report(bad.what());
        return kExitBadInput;
    }
    RegisterEmbeddedPictures();
    LoadBallImages();
    ForgetRunHashes();
    if (link) BeginReplay(*link, !given.frames && !options.headless);
    const int status = RunGame(options);
    EndReplay();
    return status;
}

std::string ProgramVersion() { return QUORVALE_VERSION; }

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
        std::cout << "quorvale " << ProgramVersion() << "\n";
        return kExitDone;
    }
    if (parsed.options.listLevels) {
        for (const std::string& name : BuiltInLevelNames()) std::cout << name << "\n";
        return kExitDone;
    }
    if (!parsed.options.exportLevel.empty()) return ExportLevel(parsed.options.exportLevel, parsed.options.exportDir);
    if (!parsed.options.sharePath.empty()) return ShareCommand(parsed.options);
    return ProgramMain(parsed.options);
}

int FinishStandardOutput(int status) {
    const std::string error = CloseStandardOutput();
    // Even a run that went well can fail here, as buffered text may reach the disk or pipe no
    // earlier than the close.
    if (error.empty()) return status;
    if (status != kExitDone) return status;  // the failure that ended the run is already reported
    Report(error);
    return kExitOutputFailed;
}

}  // namespace quorvale
