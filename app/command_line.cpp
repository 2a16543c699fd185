/*
 * Turns the argument strings into a CommandLine in two passes. The first walks the arguments from
 * left to right, finds each in a table of rules and lets the rule check its values and store them.
 * The second compares the finished options with one another, so the order in which they were typed
 * doesn't matter to it. The first problem met becomes the error text and ends the parse. The
 * options may be partly filled by then, so a caller must look at the error before using them.
 */
#include "app/command_line.hpp"

#include <charconv>
#include <string_view>

#include "input/bindings.hpp"
#include "platform/run_options.hpp"

namespace quorvale {
namespace {

// from_chars takes no leading blank or plus sign but does read a minus, hence the test for value
// >= 0. It stops at the first character that is no digit, so "12x" leaves rest short of end and
// fails. Empty text and numbers beyond int32_t come back as an error code.
bool ParseFrameCount(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end && value >= 0;
}

// "WxH", each side 1..16384.
bool ParseWindowSize(const std::string& text, int32_t& width, int32_t& height) {
    // The first 'x' splits the text, and both halves must be used up to their last character.
    // "800x600" gives 800 and 600; "800x600x2" fails because the height stops at the second 'x'.
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [afterWidth, e1] = std::from_chars(begin, begin + x, width);
    // With nothing after the 'x' this range is empty, which from_chars reports as an error, so
    // "800x" is refused; "x600" fails in the same way on the width.
    auto [afterHeight, e2] = std::from_chars(begin + x + 1, end, height);
    return e1 == std::errc() && e2 == std::errc() && afterWidth == begin + x && afterHeight == end && width >= 1 &&
           height >= 1 && width <= 16384 && height <= 16384;
}

// The number is stored before its range is checked, so a false answer can leave a value outside
// lo..hi behind. The rules that call this turn false into an error, which ends the parse.
bool ParseWholeIn(const std::string& text, int32_t lo, int32_t hi, int32_t& value) {
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end && value >= lo && value <= hi;
}

// What the outputs ask that cannot be done: a PNG on standard output, two outputs on it, a
// screenshot of a run that presents no frame.
std::string OutputsConflict(const CommandLine& o) {
    if (o.screenshotPath == "-") return "--screenshot cannot write to standard output: name a PNG file";
    if (o.statePath == "-" && o.recordPath == "-") {
        return "--state and --record cannot both write to standard output ('-')";
    }
    // Without --frames the optional is empty and the run has no frame limit, so only an explicit 0
    // conflicts.
    if (!o.screenshotPath.empty() && o.frames && *o.frames == 0) {
        return "--screenshot needs a presented frame, and --frames 0 presents none";
    }
    // 0 stands for "not given" here: the rule for --state-every accepts nothing below 1.
    if (o.stateEvery != 0 && o.statePath.empty()) return "--state-every needs --state to say where the states go";
    if (o.windowShotPath == "-") return "--window-shot cannot write to standard output: name a PNG file";
    if (o.audioOutPath == "-") return "--audio-out cannot write to standard output: name a WAV file";
    if (!o.windowShotPath.empty() && o.frames && *o.frames == 0) {
        return "--window-shot needs a presented frame, and --frames 0 presents none";
    }
    return "";
}

// The window times the pixel ratio is the drawable, which is drawn, kept and read back whole: it
// must stay within kMaxDrawableSide, or the run could not give what it was asked.
std::string DrawableTooLarge(const CommandLine& o) {
    // Widened before multiplying, so the product can't overflow. A window 8192 wide at ratio 2
    // gives 16384 and passes; 8193 gives 16386 and is refused. A window that was not asked for is
    // 0 x 0 here and passes.
    const int64_t width = int64_t{o.windowWidth} * o.pixelRatio, height = int64_t{o.windowHeight} * o.pixelRatio;
    if (width <= kMaxDrawableSide && height <= kMaxDrawableSide) return "";
    return "--window " + std::to_string(o.windowWidth) + "x" + std::to_string(o.windowHeight) + " at --pixel-ratio " +
           std::to_string(o.pixelRatio) + " is a drawable of " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels; at most " + std::to_string(kMaxDrawableSide) + " a side can be drawn";
}

// A link is played or made alone: --replay brings its own script and level, and --share prints
// the link and writes nothing else.
std::string SharingConflict(const CommandLine& o) {
    if (!o.replay.empty() && !o.sharePath.empty()) return "--replay and --share go one at a time";
    if (!o.replay.empty() && (!o.inputPath.empty() || !o.level.empty())) {
        return "--replay plays the link's own script and level: it goes with neither --input nor --level";
    }
    // The input script counts too, because --share names its own script. --state-every needs no
    // mention: without --state OutputsConflict has already refused it, and with --state the path
    // is caught here.
    const bool outputs = !o.statePath.empty() || !o.recordPath.empty() || !o.screenshotPath.empty() ||
                         !o.windowShotPath.empty() || !o.audioOutPath.empty() || !o.inputPath.empty();
    if (!o.sharePath.empty() && outputs) {
        return "--share prints a link and writes nothing else: it goes with --level and --frames alone";
    }
    if (!o.sharePath.empty() && o.frames && *o.frames == 0) return "--share needs at least one frame, not --frames 0";
    return "";
}

// An option: its name, whether a value follows it, and what it does with the value (nothing for
// a switch). `apply` answers "" when the option is taken, else the one-line reason it is not.
struct OptionRule {
    // The names view string literals, which live as long as the program; a view of a temporary
    // string would dangle.
    std::string_view name;
    // ParseCommandLine keeps the values in an array of two, so a larger count would write past its
    // end.
    int32_t valueCount;  // 0, 1 or 2
    // A plain function pointer, so a rule's lambda can't capture anything and reaches the options
    // through `o` alone. Values the option doesn't take arrive as empty strings.
    std::string (*apply)(const std::string& value, const std::string& second, CommandLine& o);
};

// Gives a rule's successful return the type std::string, the same as its error message. A bare ""
// would make the lambda's return types differ, and it would not compile.
std::string Taken() { return std::string(); }

// One option a line, as a table (clang-format would spread each one-line rule over five).
// clang-format off
const OptionRule kOptions[] = {
    {"--headless", 0, [](const std::string&, const std::string&, CommandLine& o) { o.headless = true; return Taken(); }},
    {"--help", 0, [](const std::string&, const std::string&, CommandLine& o) { o.help = true; return Taken(); }},
    {"-h", 0, [](const std::string&, const std::string&, CommandLine& o) { o.help = true; return Taken(); }},
    {"--version", 0, [](const std::string&, const std::string&, CommandLine& o) { o.version = true; return Taken(); }},
    {"--fullscreen", 0, [](const std::string&, const std::string&, CommandLine& o) { o.fullscreen = true; return Taken(); }},
    {"--input", 1, [](const std::string& v, const std::string&, CommandLine& o) { o.inputPath = v; return Taken(); }},
    {"--record", 1, [](const std::string& v, const std::string&, CommandLine& o) { o.recordPath = v; return Taken(); }},
    {"--screenshot", 1, [](const std::string& v, const std::string&, CommandLine& o) { o.screenshotPath = v; return Taken(); }},
    {"--state", 1, [](const std::string& v, const std::string&, CommandLine& o) { o.statePath = v; return Taken(); }},
    {"--window-shot", 1, [](const std::string& v, const std::string&, CommandLine& o) { o.windowShotPath = v; return Taken(); }},
    {"--audio-out", 1, [](const std::string& v, const std::string&, CommandLine& o) { o.audioOutPath = v; return Taken(); }},
    {"--level", 1, [](const std::string& v, const std::string&, CommandLine& o) { o.level = v; return Taken(); }},
    {"--list-levels", 0, [](const std::string&, const std::string&, CommandLine& o) { o.listLevels = true; return Taken(); }},
    {"--export-level", 2,
     [](const std::string& name, const std::string& dir, CommandLine& o) {
         // The values come in the order typed: the level's name, then the folder. As with the
         // other options that store a value, a repeated option overwrites the earlier one.
         o.exportLevel = name;
         o.exportDir = dir;
         return Taken();
     }},
    {"--share", 1, [](const std::string& v, const std::string&, CommandLine& o) { o.sharePath = v; return Taken(); }},
    {"--replay", 1, [](const std::string& v, const std::string&, CommandLine& o) { o.replay = v; return Taken(); }},
    {"--renderer", 1,
     [](const std::string& v, const std::string&, CommandLine& o) {
         // The match is exact, capitals included: "GL" gets the error.
         if (v == "cpu") o.renderer = RendererChoice::Cpu;
         else if (v == "gl") o.renderer = RendererChoice::Gl;
         else if (v == "auto") o.renderer = RendererChoice::Auto;
         else return "--renderer needs cpu, gl or auto, not '" + v + "'";
         return Taken();
     }},
    {"--frames", 1,
     [](const std::string& v, const std::string&, CommandLine& o) {
         // Parsed into a local first, so `frames` becomes set only by a good number. 0 is accepted
         // here; the later checks refuse it together with options that need a frame.
         int32_t n = 0;
         if (!ParseFrameCount(v, n)) return "--frames needs a whole number from 0 to 2147483647, not '" + v + "'";
         o.frames = n;
         return Taken();
     }},
    {"--state-every", 1,
     [](const std::string& v, const std::string&, CommandLine& o) {
         // 0 is refused so that it can keep meaning "at the end only" in stateEvery.
         if (ParseWholeIn(v, 1, 2147483647, o.stateEvery)) return Taken();
         return "--state-every needs a whole number of frames from 1 to 2147483647, not '" + v + "'";
     }},
    {"--window", 1,
     [](const std::string& v, const std::string&, CommandLine& o) {
         if (ParseWindowSize(v, o.windowWidth, o.windowHeight)) return Taken();
         return "--window needs a size WxH, each side 1 to 16384, not '" + v + "'";
     }},
    {"--pixel-ratio", 1,
     [](const std::string& v, const std::string&, CommandLine& o) {
         if (ParseWholeIn(v, 1, 4, o.pixelRatio)) return Taken();
         return "--pixel-ratio needs a whole number from 1 to 4, not '" + v + "'";
     }},
    {"--refresh", 1,
     [](const std::string& v, const std::string&, CommandLine& o) {
         if (ParseWholeIn(v, 1, 1000, o.refreshHertz)) return Taken();
         return "--refresh needs a whole number of hertz from 1 to 1000, not '" + v + "'";
     }},
};
// clang-format on

const OptionRule* FindOption(std::string_view name) {
    // Names must match whole: "--frames=10" or a shortened "--frame" finds nothing. The pointer
    // goes into the constant table and stays valid; null means there is no such option.
    for (const OptionRule& rule : kOptions) {
        if (rule.name == name) return &rule;
    }
    return nullptr;
}

// A value that is missing, empty or looks like an option means the value was left out.
bool ValueMissing(const std::vector<std::string>& args, size_t valueAt) {
    // The bounds test must come first, since the other two read the element. Only a double dash
    // counts as an option, so "-" still works as standard input or output, and "-5" reaches the
    // number parser, which answers with the allowed range.
    return valueAt >= args.size() || args[valueAt].empty() || args[valueAt].starts_with("--");
}

}  // namespace

// The limit is written out as digits in the text below and in the message for --window, so a new
// limit must be changed there as well.
static_assert(kMaxDrawableSide == 16384, "the usage text names the largest drawable side");

std::string UsageText() {
    return "usage: quorvale [--headless] [--frames N] [--input FILE] [--record FILE]\n"
           "                [--screenshot FILE.png] [--state FILE.json|-] [--window WxH] [--fullscreen]\n"
           "                [--window-shot FILE.png] [--audio-out FILE.wav] [--pixel-ratio N] [--refresh HZ]\n"
           "                [--help] [--version] [--level NAME|FILE] [--list-levels] [--export-level NAME DIR]\n"
           "                [--share FILE|-] [--replay TEXT|FILE] [--state-every N] [--renderer cpu|gl|auto]\n"
           "\n"
           "  --headless         no visible window; a virtual clock, as fast as the machine allows\n"
           "  --frames N         stop after N frames, as if the window had been closed\n"
           "  --input FILE       replay an input script\n"
           "  --record FILE      write the input of this run as an input script ('-': standard output)\n"
           "  --screenshot FILE  write the last presented frame as a 1024 x 768 PNG\n"
           "  --state FILE       write the state as JSON when the run ends ('-': standard output)\n"
           "  --state-every N    with --state: the state at every Nth frame and at the end, one JSON\n"
           "                     object a line (the state with its line breaks as spaces)\n"
           "  --window WxH       the starting window size (the game is scaled to fit it)\n"
           "  --fullscreen       start in full screen (F11 or Alt+Enter toggle it)\n"
           "  --window-shot FILE write the whole window as last presented, bars included, as PNG\n"
           "  --audio-out FILE   write the run's sound as WAV (48 kHz stereo 16-bit, 800 samples a frame)\n"
           "  --pixel-ratio N    headless: simulate a high-DPI display, N pixels per point (1-4);\n"
           "                     the window times N is at most 16384 pixels a side\n"
           "  --refresh HZ       headless: simulate a display refreshing HZ times a second, with vsync\n"
           "  --level NAME|FILE  play a built-in level (see --list-levels) or a Tiled map file\n"
           "  --list-levels      print the built-in levels' names, one a line, and stop\n"
           "  --export-level NAME DIR  write built-in level NAME as DIR/NAME.tmj with its tile\n"
           "                     sets (.tsj) and pictures (.png), and stop\n"
           "  --share FILE       play an input script ('-': standard input) headless, on --level, for\n"
           "                     --frames frames (else to its last event), and print its link's text\n"
           "  --replay TEXT|FILE play a shared run (its text, a whole #run= address, or a file of it);\n"
           "                     Space pauses, and the state's replay_diverged says where it differs\n"
           "  --renderer R       what draws the frames: cpu (exact, the same pixels everywhere), gl, or\n"
           "                     auto (the CPU where GL is missing or drawn in software; the default)\n"
           "  --help             show this text\n"
           "  --version          show the version\n"
           "\n"
           "Outputs are written whole or not at all when the run ends in order. Exit status:\n"
           "0 done, 1 no window, 2 bad input, 3 an output could not be written.\n"
           "\n" +
           ControlsUsageText() +
           "\n"
           "Screenshots are named quorvale-YYYYMMDD-HHMMSS-mmm.png in the current folder.\n"
           "Input scripts carry keys by their codes (key-down 80 presses P) and buttons by number\n"
           "(mouse-down 1 left, 2 right, 3 middle). The keys' codes:\n" +
           ScriptKeyCodesText();
}

// Expects the arguments without the program's name, since the first element is already looked up
// as an option. --help and --version only set a flag: a bad argument after them still gives an
// error.
CommandLineParse ParseCommandLine(const std::vector<std::string>& args) {
    CommandLineParse result;
    CommandLine& o = result.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const OptionRule* rule = FindOption(args[i]);
        if (rule == nullptr) {
            result.error = "unknown option '" + args[i] + "' (see --help)";
            return result;
        }
        std::string values[2];
        // Kept because `i` moves on while values are taken, and the message must still name the
        // option.
        const std::string option = args[i];
        for (int32_t k = 0; k < rule->valueCount; ++k) {
            // Looks one ahead before taking. With --export-level at index 3, the values come from
            // 4 and 5, and the outer loop goes on at 6.
            if (ValueMissing(args, i + 1)) {
                result.error = "option " + option + (rule->valueCount == 1 ? " needs a value" : " needs two values");
                return result;
            }
            values[k] = args[++i];
        }
        result.error = rule->apply(values[0], values[1], o);
        if (!result.error.empty()) return result;
    }
    // These checks wait until everything is read, so "--state-every 5 --state out.json" is as good
    // as the reverse. Each later one runs only while the error is still empty, so the first
    // conflict is the one reported.
    result.error = OutputsConflict(o);
    if (result.error.empty() && !o.exportLevel.empty() && (!o.level.empty() || o.listLevels)) {
        result.error = "--export-level writes a level and runs none: it goes with neither --level nor --list-levels";
    }
    // Compares with the defaults, not with what was typed: "--pixel-ratio 1" passes without
    // --headless. When both options are set, the message names --pixel-ratio.
    if (result.error.empty() && !o.headless && (o.pixelRatio != 1 || o.refreshHertz != 0)) {
        result.error = std::string(o.pixelRatio != 1 ? "--pixel-ratio" : "--refresh") +
                       " simulates a display and needs --headless";
    }
    if (result.error.empty()) result.error = DrawableTooLarge(o);
    if (result.error.empty()) result.error = SharingConflict(o);
    return result;
}

}  // namespace quorvale
