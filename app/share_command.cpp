#include "app/share_command.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "app/game.hpp"
#include "app/program.hpp"
#include "app/replay.hpp"
#include "app/sandbox.hpp"
#include "objects/ball.hpp"
#include "output/whole_file.hpp"
#include "platform/kit.hpp"
#include "platform/run_options.hpp"

namespace quorvale {
namespace {

// The most read from standard input as a script: what the page reads too.
constexpr std::size_t kMaxScriptBytes = 64u * 1024u * 1024u;

void Report(const std::string& message) { std::cerr << "quorvale: " << OneLine(message) << "\n" << std::flush; }

std::string ReadStandardInput() {
    std::string bytes;
    char chunk[65536];
    while (std::cin.read(chunk, sizeof chunk) || std::cin.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(std::cin.gcount()));
        if (bytes.size() > kMaxScriptBytes) throw BadLink("standard input: a script is at most 67108864 bytes");
    }
    return bytes;
}

std::string ReadScriptText(const std::string& path) {
    if (path == "-") return ReadStandardInput();
    std::ifstream in(path, std::ios::binary);
    if (!in || std::filesystem::is_directory(path)) throw BadLink("'" + path + "': cannot be read");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw BadLink("'" + path + "': cannot be read");
    return bytes;
}

constexpr int32_t kEscKey = 27;

bool EndsTheRun(const ScriptEvent& e) {
    const bool key = e.kind == ScriptEvent::Kind::KeyDown || e.kind == ScriptEvent::Kind::KeyUp;
    return e.kind == ScriptEvent::Kind::Close || (key && e.a == kEscKey);
}

// The frames to play: as --frames says, else up to and including the script's last event; a close
// or Esc in the script ends the run before its frame (the link's length ends a replay there).
int32_t FramesToShare(const CommandLine& options, const std::vector<ScriptEvent>& events) {
    int32_t frames = options.frames ? *options.frames : (events.empty() ? 1 : events.back().frame + 1);
    const auto end = std::find_if(events.begin(), events.end(), EndsTheRun);
    if (end != events.end()) frames = std::min(frames, end->frame);
    if (frames < 1 || frames > share::kMaxFrames) {
        throw BadLink("--share: a link holds 1 to " + std::to_string(share::kMaxFrames) + " frames, not " +
                      std::to_string(frames));
    }
    return frames;
}

// Plays the run headless as a replay of its link will, and answers it with its hashes.
share::SharedRun PlayToShare(share::SharedRun run, std::vector<ScriptEvent> events) {
    RunOptions kit;
    kit.headless = true;
    kit.keepFrames = false;
    kit.script = std::move(events);
    ConfigureKit(kit);
    RegisterEmbeddedPictures();
    LoadBallImages();
    if (!OpenGame()) throw std::runtime_error("cannot open the window: " + KitError());
    ForgetRunHashes();
    for (int32_t frames = 0; frames < run.frames;) {
        SandboxFrame();
        RunFrameDone(++frames);
    }
    run.endHash = WorldHash();
    run.checkpoints = RunCheckpoints(run.frames);
    CloseGame();
    return run;
}

}  // namespace

int ShareCommand(const CommandLine& options) {
    share::SharedRun run;
    std::vector<ScriptEvent> events;
    try {
        const std::string name = options.sharePath == "-" ? "standard input" : options.sharePath;
        run.script = ReadScriptText(options.sharePath);
        ScriptParse parsed = ParseInputScriptBytes(run.script, name);
        if (!parsed.error.empty()) throw BadLink(parsed.error);
        events = std::move(parsed.events);
        run.frames = FramesToShare(options, events);
        // The link carries the events its frames apply, as the recorder writes them.
        events.erase(
            std::find_if(events.begin(), events.end(), [&run](const ScriptEvent& e) { return e.frame >= run.frames; }),
            events.end());
        run.script = InputScriptText(events);
        run.level = LevelToShare(options.level);
        const std::string problem = ChooseSharedLevel(run.level);
        if (!problem.empty()) throw BadLink(problem);
    } catch (const std::exception& error) {
        Report(error.what());
        return kExitBadInput;
    }
    try {
        run = PlayToShare(std::move(run), std::move(events));
        run.madeBy = ProgramVersion();
    } catch (const std::exception& error) {
        Report(error.what());
        return kExitNoWindow;
    }
    const std::string text = share::EncodeRun(run);
    if (text.size() > share::kMaxLinkBytes) {
        Report("--share: the link would be " + std::to_string(text.size()) + " characters; a link is at most " +
               std::to_string(share::kMaxLinkBytes));
        return kExitBadInput;
    }
    std::cout << text << "\n";
    return kExitDone;
}

share::RunDecode OpenReplayLink(const std::string& textOrFile) {
    std::string text = textOrFile;
    std::error_code error;
    if (std::filesystem::is_regular_file(textOrFile, error)) {
        std::ifstream in(textOrFile, std::ios::binary);
        text.assign(share::kMaxLinkBytes + 1, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        if (in.bad()) throw BadLink("'" + textOrFile + "': cannot be read");
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    share::RunDecode decoded = share::DecodeRun(text);
    if (!decoded.error.empty()) throw BadLink("--replay: " + decoded.error);
    const std::string problem = ChooseSharedLevel(decoded.run.level);
    if (!problem.empty()) throw BadLink("--replay: the link's level: " + problem);
    return decoded;
}

}  // namespace quorvale
