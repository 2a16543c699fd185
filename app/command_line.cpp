#include "app/command_line.hpp"

#include <charconv>

namespace quorvale {
namespace {

bool ParseFrameCount(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end && value >= 0;
}

// What the outputs ask that cannot be done: a PNG on standard output, two outputs on it, a
// screenshot of a run that presents no frame.
std::string OutputsConflict(const CommandLine& o) {
    if (o.screenshotPath == "-") return "--screenshot cannot write to standard output: name a PNG file";
    if (o.statePath == "-" && o.recordPath == "-") {
        return "--state and --record cannot both write to standard output ('-')";
    }
    if (!o.screenshotPath.empty() && o.frames && *o.frames == 0) {
        return "--screenshot needs a presented frame, and --frames 0 presents none";
    }
    return "";
}

}  // namespace

std::string UsageText() {
    return "usage: quorvale [--headless] [--frames N] [--input FILE] [--record FILE]\n"
           "                [--screenshot FILE.png] [--state FILE.json|-] [--help] [--version]\n"
           "\n"
           "  --headless         no visible window; a virtual clock, as fast as the machine allows\n"
           "  --frames N         stop after N frames, as if the window had been closed\n"
           "  --input FILE       replay an input script\n"
           "  --record FILE      write the input of this run as an input script ('-': standard output)\n"
           "  --screenshot FILE  write the last presented frame as a 1024 x 768 PNG\n"
           "  --state FILE       write the state as JSON when the run ends ('-': standard output)\n"
           "  --help             show this text\n"
           "  --version          show the version\n"
           "\n"
           "Outputs are written whole or not at all when the run ends in order. Exit status:\n"
           "0 done, 1 no window, 2 bad input, 3 an output could not be written.\n"
           "\n"
           "Controls: arrow keys steer the squid, hold the left button to rain balls,\n"
           "right click to release a squid, Esc to quit.\n"
           "Sandbox: hold the middle button to grab and throw a ball, squid or tentacle;\n"
           "P pause/resume, N one frame while paused, R restart, F1 help,\n"
           "F2 debug view (shapes and joints, then contacts, then off), F3 profile,\n"
           "F12 screenshot (quorvale-YYYYMMDD-HHMMSS-mmm.png in the current folder).\n"
           "Input scripts: key-down/key-up with these codes (P 80, N 78, R 82, F1 112, F2 113,\n"
           "F3 114, F12 123); mouse-down/mouse-up 3 is the middle button.\n";
}

CommandLineParse ParseCommandLine(const std::vector<std::string>& args) {
    CommandLineParse result;
    CommandLine& o = result.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& into) {
            // A value that looks like an option means the value was left out.
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].starts_with("--")) {
                result.error = "option " + arg + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--frames") {
            if (!value(text)) return result;
            int32_t n = 0;
            if (!ParseFrameCount(text, n)) {
                result.error = "--frames needs a whole number from 0 to 2147483647, not '" + text + "'";
                return result;
            }
            o.frames = n;
        } else if (arg == "--input") {
            if (!value(o.inputPath)) return result;
        } else if (arg == "--record") {
            if (!value(o.recordPath)) return result;
        } else if (arg == "--screenshot") {
            if (!value(o.screenshotPath)) return result;
        } else if (arg == "--state") {
            if (!value(o.statePath)) return result;
        } else {
            result.error = "unknown option '" + arg + "' (see --help)";
            return result;
        }
    }
    result.error = OutputsConflict(o);
    return result;
}

}  // namespace quorvale
