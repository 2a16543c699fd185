#include "support/test_support.hpp"

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

namespace quorvale::test {

// --- Processes --------------------------------------------------------------------------------

namespace {

struct Pipe {
    int fd[2] = {-1, -1};
    ~Pipe() {
        for (int f : fd) {
            if (f >= 0) close(f);
        }
    }
    bool Open() { return pipe2(fd, O_CLOEXEC) == 0; }
    void CloseEnd(int i) {
        if (fd[i] >= 0) close(fd[i]);
        fd[i] = -1;
    }
};

}  // namespace

RunResult RunProgram(const std::string& path, const std::vector<std::string>& args, int timeoutSeconds,
                     const std::string& workingDirectory) {
    RunResult result;
    Pipe out, err, in;
    if (!out.Open() || !err.Open() || !in.Open()) {
        result.err = "pipe failed";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    std::vector<std::string> argvStrings;
    argvStrings.push_back(path);
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.err = "cannot start " + path + ": " + std::strerror(rc);
        return result;
    }
    in.CloseEnd(0);
    in.CloseEnd(1);  // empty standard input
    out.CloseEnd(1);
    err.CloseEnd(1);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool outOpen = true, errOpen = true;
    char buffer[65536];
    while (outOpen || errOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[2];
        nfds_t n = 0;
        if (outOpen) fds[n++] = pollfd{out.fd[0], POLLIN, 0};
        if (errOpen) fds[n++] = pollfd{err.fd[0], POLLIN, 0};
        const int ready = poll(fds, n, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) break;
        for (nfds_t i = 0; i < n; ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            const bool isOut = fds[i].fd == out.fd[0];
            if (got > 0) {
                (isOut ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                (isOut ? outOpen : errOpen) = false;
            }
        }
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.peakKilobytes = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.exitCode = 128 + WTERMSIG(status);
    }
    return result;
}

RunResult RunQuorvale(const std::vector<std::string>& args, int timeoutSeconds) {
    return RunQuorvaleIn("", args, timeoutSeconds);
}

RunResult RunQuorvaleIn(const std::string& workingDirectory, const std::vector<std::string>& args, int timeoutSeconds) {
#ifdef QUORVALE_BINARY
    return RunProgram(QUORVALE_BINARY, args, timeoutSeconds, workingDirectory);
#else
    (void)workingDirectory;
    (void)args;
    (void)timeoutSeconds;
    RunResult r;
    r.err = "QUORVALE_BINARY is not defined";
    return r;
#endif
}

// --- Files ------------------------------------------------------------------------------------

TempDir::TempDir() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device device;
    std::mt19937_64 random(device() ^ static_cast<std::uint64_t>(getpid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << "quorvale-test-" << getpid() << "-" << std::hex << random();
        std::filesystem::path candidate = base / name.str();
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    std::abort();  // no temp directory can be made: nothing sensible to test
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const { return (path_ / name).string(); }

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string WithoutLinesOf(const std::string& text, const std::vector<std::string>& keys) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        const bool drop = std::any_of(keys.begin(), keys.end(),
                                      [&line](const std::string& key) { return line.find(key) != std::string::npos; });
        if (!drop) kept += line;
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return kept;
}

std::string StoredRunPart(const std::string& state) {
    return WithoutLinesOf(state, {"\"paused\"", "\"pad_pointer\"", "\"level\"", "\"segment_positions\"", "\"volume\"",
                                  "\"editing\"", "\"replay_diverged\"", "\"objects\"", "\"object_positions\""});
}

void WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

Picture ReadPngFile(const std::string& path) {
    const std::string bytes = ReadTextFile(path);
    return DecodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::array<int, 4> PixelAt(const Picture& picture, int x, int y) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return {0, 0, 0, 0};
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)) * 4;
    return {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2], picture.rgba[i + 3]};
}

// --- JSON -------------------------------------------------------------------------------------

namespace {
const Json& NullJson() {
    static const Json null;
    return null;
}
}  // namespace

const Json& Json::operator[](std::size_t index) const {
    if (type_ != Type::Array || index >= items_.size()) return NullJson();
    return items_[index];
}

const Json& Json::operator[](const std::string& key) const {
    if (type_ != Type::Object) return NullJson();
    const auto it = members_.find(key);
    return it == members_.end() ? NullJson() : it->second;
}

class JsonParser {
public:
    explicit JsonParser(const std::string& text) : text_(text) {}

    bool Document(Json& value) {
        if (!Value(value, 0)) return false;
        Space();
        if (pos_ != text_.size()) return Fail("unexpected text after the value");
        return true;
    }
    std::string error;

private:
    bool Fail(const std::string& what) {
        if (error.empty()) error = "offset " + std::to_string(pos_) + ": " + what;
        return false;
    }
    void Space() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }
    bool Literal(const char* word) {
        const std::size_t n = std::strlen(word);
        if (text_.compare(pos_, n, word) != 0) return Fail(std::string("expected ") + word);
        pos_ += n;
        return true;
    }
    bool Value(Json& v, int depth) {
        if (depth > 200) return Fail("nested too deeply");
        Space();
        if (pos_ >= text_.size()) return Fail("unexpected end");
        const char c = text_[pos_];
        if (c == '{') return Object(v, depth);
        if (c == '[') return Array(v, depth);
        if (c == '"') {
            v.type_ = Json::Type::String;
            return String(v.string_);
        }
        if (c == 't') {
            v.type_ = Json::Type::Bool;
            v.bool_ = true;
            return Literal("true");
        }
        if (c == 'f') {
            v.type_ = Json::Type::Bool;
            v.bool_ = false;
            return Literal("false");
        }
        if (c == 'n') {
            v.type_ = Json::Type::Null;
            return Literal("null");
        }
        return Number(v);
    }
    bool Number(Json& v) {
        const std::size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
        auto digits = [&] {
            const std::size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
            return pos_ > from;
        };
        if (!digits()) return Fail("expected a value");
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            if (!digits()) return Fail("expected digits after '.'");
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (!digits()) return Fail("expected an exponent");
        }
        v.type_ = Json::Type::Number;
        v.number_ = std::strtod(text_.substr(start, pos_ - start).c_str(), nullptr);
        return true;
    }
    static void AppendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    bool String(std::string& out) {
        ++pos_;  // opening quote
        out.clear();
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (pos_ >= text_.size()) break;
            const char e = text_[pos_++];
            switch (e) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    if (pos_ + 4 > text_.size()) return Fail("short \\u escape");
                    unsigned code = 0;
                    for (int i = 0; i < 4; ++i) {
                        const char h = text_[pos_++];
                        code <<= 4;
                        if (h >= '0' && h <= '9') code |= static_cast<unsigned>(h - '0');
                        else if (h >= 'a' && h <= 'f') code |= static_cast<unsigned>(h - 'a' + 10);
                        else if (h >= 'A' && h <= 'F') code |= static_cast<unsigned>(h - 'A' + 10);
                        else return Fail("bad \\u escape");
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default: return Fail("bad escape");
            }
        }
        return Fail("unterminated string");
    }
    bool Array(Json& v, int depth) {
        ++pos_;
        v.type_ = Json::Type::Array;
        Space();
        if (pos_ < text_.size() && text_[pos_] == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            Json item;
            if (!Value(item, depth + 1)) return false;
            v.items_.push_back(std::move(item));
            Space();
            if (pos_ >= text_.size()) return Fail("unterminated array");
            if (text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (text_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return Fail("expected ',' or ']'");
        }
    }
    bool Object(Json& v, int depth) {
        ++pos_;
        v.type_ = Json::Type::Object;
        Space();
        if (pos_ < text_.size() && text_[pos_] == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            Space();
            if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("expected a member name");
            std::string key;
            if (!String(key)) return false;
            Space();
            if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("expected ':'");
            ++pos_;
            Json member;
            if (!Value(member, depth + 1)) return false;
            v.members_[key] = std::move(member);
            Space();
            if (pos_ >= text_.size()) return Fail("unterminated object");
            if (text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (text_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return Fail("expected ',' or '}'");
        }
    }

    const std::string& text_;
    std::size_t pos_ = 0;
};

Json Json::Parse(const std::string& text, std::string& error) {
    JsonParser parser(text);
    Json value;
    error.clear();
    if (!parser.Document(value)) {
        error = parser.error;
        return Json{};
    }
    return value;
}

}  // namespace quorvale::test
