// The input script format (described in docs/options.md): one event a line, "FRAME event [args]", '#' starts a
// comment, blank lines are ignored.
//
// Rules beyond the format, chosen so that a hostile file can neither crash nor hang the reader:
// - frames must not go backwards: each line's frame is >= the previous event's (equal is fine,
//   events of one frame apply in file order); frames are 0..2147483647;
// - key codes 0..255, buttons 1..3, mouse coordinates -100000..100000, window sides 1..16384,
//   pad axis values -32768..32767, pad axes and buttons by SDL's names;
// - numbers are plain decimals ("-" allowed only where negatives are), no "+", no leading junk;
// - a line is at most 4096 bytes; NUL bytes and control characters other than tab (and a CR
//   before the newline) are refused anywhere, bytes above 127 outside comments;
// - at most 1000000 events;
// - a UTF-8 byte-order mark at the very start (as some editors write) is skipped.
// The first bad line stops the reading: the result has the events before it and the error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "script/input_script.hpp"

#include "output/whole_file.hpp"
#include "platform/kit.hpp"  // the gamepad's numbering only

namespace quorvale {
namespace {

constexpr std::size_t kMaxLineLength = 4096;
constexpr std::size_t kMaxEvents = 1000000;
constexpr int64_t kMaxCoordinate = 100000;
constexpr int64_t kMaxWindowSide = 16384;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class LineRead { Line, End, TooLong, ReadError };

// Reads one line without its '\n' (and without a CR before it). Never reads more than
// kMaxLineLength + 1 bytes into `line`.
LineRead ReadLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr) return LineRead::ReadError;
    bool any = false;
    for (;;) {
        const auto c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            if (!any) return LineRead::End;
            break;
        }
        any = true;
        if (c == '\n') break;
        if (line.size() >= kMaxLineLength) {
            // The reading stops here: the error names this line, and nothing after it is read.
            return LineRead::TooLong;
        }
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return LineRead::Line;
}

// A token as quoted in an error: long junk is cut, so the message stays one short line.
std::string Shown(std::string_view token) {
    constexpr std::size_t kShown = 40;
    return token.size() <= kShown ? std::string(token) : std::string(token.substr(0, kShown)) + "...";
}

// A decimal integer in [lo, hi]; false with a reason otherwise.
bool ParseNumber(std::string_view token, int64_t lo, int64_t hi, const char* what, int64_t& value,
                 std::string& reason) {
    std::size_t i = 0;
    bool negative = false;
    if (!token.empty() && token[0] == '-') {
        negative = true;
        i = 1;
    }
    if (i >= token.size()) {
        reason = std::string("expected a number for ") + what + ", got '" + Shown(token) + "'";
        return false;
    }
    int64_t magnitude = 0;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (c < '0' || c > '9') {
            reason = std::string("expected a number for ") + what + ", got '" + Shown(token) + "'";
            return false;
        }
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 10000000000LL) magnitude = 10000000000LL;  // far out of every range; no overflow
    }
    value = negative ? -magnitude : magnitude;
    if (value < lo || value > hi) {
        reason = std::string(what) + " " + Shown(token) + " is out of range " + std::to_string(lo) + ".." +
                 std::to_string(hi);
        return false;
    }
    return true;
}

// Checks the bytes of a line; false with a reason for NUL, control characters or non-ASCII
// outside comments. Answers the length of the part before a comment.
bool CheckBytes(const std::string& line, std::size_t& contentLength, std::string& reason) {
    contentLength = line.size();
    bool inComment = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == 0) {
            reason = "NUL byte at column " + std::to_string(i + 1);
            return false;
        }
        if (c == '#' && !inComment) {
            inComment = true;
            contentLength = i;
        }
        if ((c < 0x20 && c != '\t') || c == 0x7f) {
            reason = "control character at column " + std::to_string(i + 1);
            return false;
        }
        if (c >= 0x80 && !inComment) {
            reason = "non-ASCII byte at column " + std::to_string(i + 1);
            return false;
        }
    }
    return true;
}

std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

struct Named {
    const char* name;
    int32_t id;
};
// Pad axes and buttons by the names SDL gives them, numbered as kit.hpp numbers them.
constexpr Named kPadAxes[] = {{"leftx", kPadLeftX},
                              {"lefty", kPadLeftY},
                              {"rightx", kPadRightX},
                              {"righty", kPadRightY},
                              {"lefttrigger", kPadLeftTrigger},
                              {"righttrigger", kPadRightTrigger}};
constexpr Named kPadButtons[] = {{"a", kPadA},
                                 {"b", kPadB},
                                 {"x", kPadX},
                                 {"y", kPadY},
                                 {"back", kPadBack},
                                 {"start", kPadStart},
                                 {"leftshoulder", kPadLeftShoulder},
                                 {"rightshoulder", kPadRightShoulder},
                                 {"dpup", kPadDpadUp},
                                 {"dpdown", kPadDpadDown},
                                 {"dpleft", kPadDpadLeft},
                                 {"dpright", kPadDpadRight}};

template <std::size_t N>
bool ParseName(std::string_view token, const Named (&table)[N], const char* what, int32_t& id, std::string& reason) {
    for (const Named& entry : table) {
        if (token == entry.name) {
            id = entry.id;
            return true;
        }
    }
    reason = std::string("unknown ") + what + " '" + Shown(token) + "'";
    return false;
}

template <std::size_t N>
const char* NameOf(int32_t id, const Named (&table)[N]) {
    for (const Named& entry : table) {
        if (entry.id == id) return entry.name;
    }
    return "?";
}

bool CheckCount(const std::vector<std::string_view>& tokens, std::string_view name, std::size_t wanted,
                std::string& reason) {
    if (tokens.size() - 2 == wanted) return true;
    reason = std::string(name) + " takes " + std::to_string(wanted) + (wanted == 1 ? " argument" : " arguments") +
             ", got " + std::to_string(tokens.size() - 2);
    return false;
}

// The pad events: "pad-axis AXIS VALUE", "pad-down BUTTON", "pad-up BUTTON".
bool ParsePadEvent(const std::vector<std::string_view>& tokens, ScriptEvent& event, std::string& reason) {
    const std::string_view name = tokens[1];
    if (name == "pad-axis") {
        event.kind = ScriptEvent::Kind::PadAxis;
        int64_t value = 0;
        if (!CheckCount(tokens, name, 2, reason) || !ParseName(tokens[2], kPadAxes, "pad axis", event.a, reason) ||
            !ParseNumber(tokens[3], -32768, 32767, "axis value", value, reason)) {
            return false;
        }
        event.b = static_cast<int32_t>(value);
        return true;
    }
    event.kind = name == "pad-down" ? ScriptEvent::Kind::PadDown : ScriptEvent::Kind::PadUp;
    return CheckCount(tokens, name, 1, reason) && ParseName(tokens[2], kPadButtons, "pad button", event.a, reason);
}

// Parses the tokens of one event line; false with a reason.
bool ParseEvent(const std::vector<std::string_view>& tokens, ScriptEvent& event, std::string& reason) {
    int64_t frame = 0;
    if (!ParseNumber(tokens[0], 0, std::numeric_limits<int32_t>::max(), "frame", frame, reason)) return false;
    event = ScriptEvent{};
    event.frame = static_cast<int32_t>(frame);
    if (tokens.size() < 2) {
        reason = "missing event after the frame";
        return false;
    }
    const std::string_view name = tokens[1];
    std::size_t wanted = 0;
    const char* argument = "";
    int64_t lo = 0, hi = 0;
    if (name == "key-down" || name == "key-up") {
        event.kind = name == "key-down" ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp;
        wanted = 1, argument = "key code", lo = 0, hi = 255;
    } else if (name == "mouse-down" || name == "mouse-up") {
        event.kind = name == "mouse-down" ? ScriptEvent::Kind::MouseDown : ScriptEvent::Kind::MouseUp;
        wanted = 1, argument = "button", lo = 1, hi = 3;
    } else if (name == "mouse-move") {
        event.kind = ScriptEvent::Kind::MouseMove;
        wanted = 2, argument = "coordinate", lo = -kMaxCoordinate, hi = kMaxCoordinate;
    } else if (name == "close") {
        event.kind = ScriptEvent::Kind::Close;
        wanted = 0;
    } else if (name == "window-size") {
        event.kind = ScriptEvent::Kind::WindowSize;
        wanted = 2, argument = "window size", lo = 1, hi = kMaxWindowSide;
    } else if (name == "focus-lost" || name == "focus-gained" || name == "hidden" || name == "shown") {
        event.kind = name == "focus-lost"     ? ScriptEvent::Kind::FocusLost
                     : name == "focus-gained" ? ScriptEvent::Kind::FocusGained
                     : name == "hidden"       ? ScriptEvent::Kind::Hidden
                                              : ScriptEvent::Kind::Shown;
        wanted = 0;
    } else if (name == "pad-axis" || name == "pad-down" || name == "pad-up") {
        return ParsePadEvent(tokens, event, reason);
    } else {
        reason = "unknown event '" + Shown(name) + "'";
        return false;
    }
    if (!CheckCount(tokens, name, wanted, reason)) return false;
    int64_t values[2] = {0, 0};
    for (std::size_t k = 0; k < wanted; ++k) {
        if (!ParseNumber(tokens[2 + k], lo, hi, argument, values[k], reason)) return false;
    }
    event.a = static_cast<int32_t>(values[0]);
    event.b = static_cast<int32_t>(values[1]);
    return true;
}

const char* EventName(ScriptEvent::Kind kind) {
    switch (kind) {
        case ScriptEvent::Kind::KeyDown: return "key-down";
        case ScriptEvent::Kind::KeyUp: return "key-up";
        case ScriptEvent::Kind::MouseMove: return "mouse-move";
        case ScriptEvent::Kind::MouseDown: return "mouse-down";
        case ScriptEvent::Kind::MouseUp: return "mouse-up";
        case ScriptEvent::Kind::Close: return "close";
        case ScriptEvent::Kind::WindowSize: return "window-size";
        case ScriptEvent::Kind::FocusLost: return "focus-lost";
        case ScriptEvent::Kind::FocusGained: return "focus-gained";
        case ScriptEvent::Kind::Hidden: return "hidden";
        case ScriptEvent::Kind::Shown: return "shown";
        case ScriptEvent::Kind::PadAxis: return "pad-axis";
        case ScriptEvent::Kind::PadDown: return "pad-down";
        case ScriptEvent::Kind::PadUp: return "pad-up";
    }
    return "close";
}

// Reads a file descriptor for the parser. A read error ends the input like the end of the file
// and is kept, so that the reader can tell a cut-off file from a whole one; nothing throws.
class FileReader final : public std::streambuf {
public:
    explicit FileReader(int fd) : fd_(fd) {}
    int error() const { return error_; }

protected:
    int_type underflow() override {
        if (error_ != 0) return traits_type::eof();
        for (;;) {
            const ssize_t got = read(fd_, buffer_, sizeof buffer_);
            if (got > 0) {
                setg(buffer_, buffer_, buffer_ + got);
                return traits_type::to_int_type(buffer_[0]);
            }
            if (got == 0) return traits_type::eof();
            if (errno == EINTR) continue;
            error_ = errno;
            return traits_type::eof();
        }
    }

private:
    int fd_;
    int error_ = 0;
    char buffer_[65536];
};

// Hands bytes held in memory to the parser where they are. The parser only reads the get area,
// so the bytes are never written through the pointer that setg needs.
class MemoryReader final : public std::streambuf {
public:
    explicit MemoryReader(std::string_view bytes) {
        char* begin = const_cast<char*>(bytes.data());
        setg(begin, begin, begin + bytes.size());
    }
};

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) close(fd);
    }
};

// Appended piece by piece: GCC 12 misreads `"'" + string` as an overlapping copy (-Wrestrict).
std::string Quoted(const std::string& path) {
    std::string quoted = "'";
    quoted += OneLine(path);
    quoted += '\'';
    return quoted;
}

}  // namespace

ScriptParse ReadInputScriptFile(const std::string& path) {
    ScriptParse result;
    auto fail = [&](int error, const char* reason) {
        result.events.clear();
        result.error = "cannot read input script " + Quoted(path) + ": " + (reason ? reason : std::strerror(error));
        return result;
    };
    FileDescriptor file;
    file.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) return fail(errno, nullptr);
    struct stat info {};
    if (fstat(file.fd, &info) != 0) return fail(errno, nullptr);
    if (S_ISDIR(info.st_mode)) return fail(0, "it is a folder");
    FileReader reader(file.fd);
    std::istream in(&reader);
    result = ParseInputScript(in, path);
    if (reader.error() != 0) return fail(reader.error(), nullptr);
    return result;
}

ScriptParse ParseInputScriptBytes(std::string_view bytes, const std::string& fileName) {
    MemoryReader reader(bytes);
    std::istream in(&reader);
    return ParseInputScript(in, fileName);
}

std::string InputScriptText(const std::vector<ScriptEvent>& events) {
    std::ostringstream text;
    WriteInputScript(text, events);
    return text.str();
}

ScriptParse ParseInputScript(std::istream& in, const std::string& fileName) {
    ScriptParse result;
    std::string line;
    std::size_t lineNumber = 0;
    auto fail = [&](const std::string& reason) {
        result.error = OneLine(fileName) + ":" + std::to_string(lineNumber) + ": " + reason;
        return result;
    };
    for (;;) {
        ++lineNumber;
        const LineRead read = ReadLine(in, line);
        if (read == LineRead::End) break;
        if (read == LineRead::ReadError) return fail("cannot read");
        if (read == LineRead::TooLong) return fail("line longer than " + std::to_string(kMaxLineLength) + " bytes");
        if (lineNumber == 1 && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
        std::size_t contentLength = 0;
        std::string reason;
        if (!CheckBytes(line, contentLength, reason)) return fail(reason);
        const std::vector<std::string_view> tokens = Split(std::string_view(line).substr(0, contentLength));
        if (tokens.empty()) continue;
        ScriptEvent event;
        if (!ParseEvent(tokens, event, reason)) return fail(reason);
        if (!result.events.empty() && event.frame < result.events.back().frame) {
            return fail("frame " + std::to_string(event.frame) + " goes backwards (after frame " +
                        std::to_string(result.events.back().frame) + ")");
        }
        if (result.events.size() >= kMaxEvents) return fail("more than " + std::to_string(kMaxEvents) + " events");
        result.events.push_back(event);
    }
    return result;
}

void WriteInputScript(std::ostream& out, const std::vector<ScriptEvent>& events) {
    out << "# Quorvale input script: FRAME event [arguments]\n";
    for (const ScriptEvent& e : events) {
        out << e.frame << ' ' << EventName(e.kind);
        switch (e.kind) {
            case ScriptEvent::Kind::KeyDown:
            case ScriptEvent::Kind::KeyUp:
            case ScriptEvent::Kind::MouseDown:
            case ScriptEvent::Kind::MouseUp: out << ' ' << e.a; break;
            case ScriptEvent::Kind::MouseMove:
            case ScriptEvent::Kind::WindowSize: out << ' ' << e.a << ' ' << e.b; break;
            case ScriptEvent::Kind::PadAxis: out << ' ' << NameOf(e.a, kPadAxes) << ' ' << e.b; break;
            case ScriptEvent::Kind::PadDown:
            case ScriptEvent::Kind::PadUp: out << ' ' << NameOf(e.a, kPadButtons); break;
            case ScriptEvent::Kind::Close:
            case ScriptEvent::Kind::FocusLost:
            case ScriptEvent::Kind::FocusGained:
            case ScriptEvent::Kind::Hidden:
            case ScriptEvent::Kind::Shown: break;
        }
        out << '\n';
    }
}

}  // namespace quorvale
