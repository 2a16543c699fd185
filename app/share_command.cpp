#include "app/share_command.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "app/frame.hpp"
#include "app/program.hpp"
#include "app/replay.hpp"
#include "objects/ball.hpp"
#include "output/whole_file.hpp"
#include "platform/kit.hpp"
#include "platform/run_options.hpp"

namespace quorvale {
namespace {

// The most read from standard input as a script: what the page reads too.
constexpr std::size_t kMaxScriptBytes = 64u * 1024u * 1024u;

void Report(const std::string& message) { ReportLine(message); }

// At most kMaxScriptBytes of a stream, so that an endless one (/dev/zero) is refused, not read.
std::string ReadBounded(std::istream& in, const std::string& name) {
    std::string bytes;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxScriptBytes) throw BadLink(name + ": a script is at most 67108864 bytes");
    }
    if (in.bad()) throw BadLink(name + ": cannot be read");
    return bytes;
}

std::string FrameCountProblem(int32_t frames) {
    return "--share: a link holds 1 to " + std::to_string(share::kMaxFrames) + " frames, not " + std::to_string(frames);
}

std::string ReadScriptText(const std::string& path) {
    if (path == "-") return ReadBounded(std::cin, "standard input");
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) throw BadLink("'" + path + "': it is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BadLink("'" + path + "': cannot be read");
    return ReadBounded(in, "'" + path + "'");
}

// The frames to play: as --frames says, else up to and including the script's last event.
int32_t FramesToPlay(const CommandLine& options, const std::vector<ScriptEvent>& events) {
    const int32_t frames = options.frames ? *options.frames : (events.empty() ? 1 : events.back().frame + 1);
    if (frames < 1 || frames > share::kMaxFrames) throw BadLink(FrameCountProblem(frames));
    return frames;
}

// Plays `frames` frames of the script headless from the start, as a replay of its link will, and
// answers their hashes in `run`; also the frame in which the run ended, if one did.
std::optional<int32_t> PlayFrames(share::SharedRun& run, int32_t frames, const std::vector<ScriptEvent>& events) {
    RunOptions kit;
    kit.headless = true;
    kit.keepFrames = false;
    kit.script = events;
    ConfigureKit(kit);
    if (!OpenGame()) throw std::runtime_error("cannot open the window: " + KitError());
    ForgetRunHashes();
    std::optional<int32_t> endedIn;
    for (int32_t done = 0; done < frames;) {
        const int32_t playing = done;
        if (RunOneFrame(done).ended) {
            endedIn = playing;
            frames = done;
        }
    }
    run.frames = frames;
    run.endHash = WorldHash();
    run.checkpoints = RunCheckpoints(frames);
    CloseGame();
    return endedIn;
}

// Plays the run and answers it with its hashes. A run the script ends (Esc, a close, the pad's
// Back twice: whatever ends a run) holds the frames before the one that ended it, so that its
// replay ends there by its frame count; those frames are played again for their hashes, as the
// ending frame may have changed the world before it ended (a restart pressed with Esc).
share::SharedRun PlayToShare(share::SharedRun run, int32_t frames, const std::vector<ScriptEvent>& events) {
    RegisterEmbeddedPictures();
    LoadBallImages();
    if (const std::optional<int32_t> endedIn = PlayFrames(run, frames, events)) {
        if (*endedIn < 1) throw BadLink(FrameCountProblem(*endedIn));
        PlayFrames(run, *endedIn, events);
    }
    return run;
}

}  // namespace

int ShareCommand(const CommandLine& options) {
    share::SharedRun run;
    std::vector<ScriptEvent> events;
    int32_t frames = 0;
    try {
        const std::string name = options.sharePath == "-" ? "standard input" : options.sharePath;
        ScriptParse parsed = ParseInputScriptBytes(ReadScriptText(options.sharePath), name);
        if (!parsed.error.empty()) throw BadLink(parsed.error);
        events = std::move(parsed.events);
        frames = FramesToPlay(options, events);
        run.level = LevelToShare(options.level);
        const std::string problem = ChooseSharedLevel(run.level);
        if (!problem.empty()) throw BadLink(problem);
    } catch (const std::exception& error) {
        Report(error.what());
        return kExitBadInput;
    }
    try {
        run = PlayToShare(std::move(run), frames, events);
        run.madeBy = ProgramVersion();
    } catch (const BadLink& error) {
        Report(error.what());
        return kExitBadInput;
    } catch (const std::exception& error) {
        Report(error.what());
        return kExitNoWindow;
    }
    // The link carries the events its frames apply, as the recorder writes them.
    std::erase_if(events, [&run](const ScriptEvent& e) { return e.frame >= run.frames; });
    run.script = InputScriptText(events);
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
    // Whatever is there under that name is the file meant, not link text: only a regular file is
    // read (a folder, a device or a FIFO is named as such, never read or waited on).
    const std::filesystem::file_status status = std::filesystem::status(textOrFile, error);
    if (std::filesystem::is_directory(status)) throw BadLink("--replay: '" + textOrFile + "': it is a folder");
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        throw BadLink("--replay: '" + textOrFile + "': it is not a regular file");
    }
    if (std::filesystem::is_regular_file(status)) {
        std::ifstream in(textOrFile, std::ios::binary);
        if (!in) throw BadLink("--replay: '" + textOrFile + "': cannot be read");
        text.assign(share::kMaxLinkBytes + 1, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        if (in.bad()) throw BadLink("--replay: '" + textOrFile + "': cannot be read");
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    share::RunDecode decoded = share::DecodeRun(text);
    if (!decoded.error.empty()) throw BadLink("--replay: " + decoded.error);
    const std::string problem = ChooseSharedLevel(decoded.run.level);
    if (!problem.empty()) throw BadLink("--replay: the link's level: " + problem);
    return decoded;
}

}  // namespace quorvale
