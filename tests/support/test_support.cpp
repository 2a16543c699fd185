/*
 * Starts a program without a shell, collects what it prints and turns that into results a test can
 * check. A headless run writes its script into the caller's temporary directory, passes through
 * the working-directory variant to the general process runner, and has its standard output parsed
 * as one JSON document. The file helpers serve both this path and the suites directly. Failures
 * come back as values, such as an error string, a null document or empty text, except that an
 * unparsable state also fails the running test.
 */
#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

namespace quorvale::test {

// --- Processes --------------------------------------------------------------------------------

namespace {

// Owns both ends of a pipe; -1 marks an end that is not open, so every early return in RunProgram
// releases whatever was opened.
struct Pipe {
    int fd[2] = {-1, -1};
    ~Pipe() {
        for (int f : fd) {
            if (f >= 0) close(f);
        }
    }
    // Close-on-exec keeps the original descriptors out of the started program; only the copies
    // made by dup2 as 0, 1 and 2 survive there.
    bool Open() { return pipe2(fd, O_CLOEXEC) == 0; }
    void CloseEnd(int i) {
        if (fd[i] >= 0) close(fd[i]);
        // Forgetting the number matters: the system may hand it out again, and the destructor
        // would then close someone else's descriptor.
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
    // Pointers are taken only once argvStrings is complete, since a later insertion could move the
    // strings and leave them dangling.
    for (std::string& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno. The exit code stays -1 here.
    if (rc != 0) {
        result.err = "cannot start " + path + ": " + std::strerror(rc);
        return result;
    }
    in.CloseEnd(0);
    in.CloseEnd(1);  // empty standard input
    // The parent must drop its write ends, or the reads below would never see end of file after
    // the program exits.
    out.CloseEnd(1);
    err.CloseEnd(1);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool outOpen = true, errOpen = true;
    char buffer[65536];
    // Both streams are drained together; reading one to its end first could block the program on a
    // full pipe for the other.
    while (outOpen || errOpen) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            // Leaves only the reading loop: the killed process is still reaped below, and its exit
            // code becomes 128 + 9 = 137.
            break;
        }
        pollfd fds[2];
        nfds_t n = 0;
        if (outOpen) fds[n++] = pollfd{out.fd[0], POLLIN, 0};
        if (errOpen) fds[n++] = pollfd{err.fd[0], POLLIN, 0};
        const int ready = poll(fds, n, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) break;
        for (nfds_t i = 0; i < n; ++i) {
            // After a poll that timed out or was interrupted, revents is still 0 and the
            // descriptor is skipped.
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            // Decided by descriptor, not index: once standard output has ended, standard error
            // moves to slot 0.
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
    // wait4 reports the usage of this one child, so peaks of earlier runs do not leak into the
    // figure. An interrupted wait is repeated.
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
    // Without the macro the suites still build; each run then returns exit code -1 with this
    // message.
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
        // Yields false for a name that already exists, so a directory made by somebody else is
        // never adopted and later deleted.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    std::abort();  // no temp directory can be made: nothing sensible to test
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const { return (path_ / name).string(); }

// A file that cannot be opened reads as an empty string. Binary mode keeps the bytes exact, which
// ReadPngFile relies on.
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
        // The line keeps its newline, so kept lines join up unchanged; a last line without one is
        // taken to the end. With key "b", "a\nb\nc" becomes "a\nc".
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        const bool drop = std::any_of(
            keys.begin(), keys.end(), [&line](const std::string& key) { return line.find(key) != std::string::npos; });
        if (!drop) kept += line;
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return kept;
}

// The quotes are part of each key, so "level" does not match a longer name containing it. Whole
// lines go, so a value must stand on its key's line.
std::string StoredRunPart(const std::string& state) {
    return WithoutLinesOf(state,
                          {"\"paused\"",
                           "\"pad_pointer\"",
                           "\"level\"",
                           "\"segment_positions\"",
                           "\"volume\"",
                           "\"editing\"",
                           "\"replay_diverged\"",
                           "\"objects\"",
                           "\"object_positions\""});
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
    // Rows are stored top to bottom, four bytes a pixel: in a picture 10 wide, (3, 2) starts at (2
    // * 10 + 3) * 4 = 92.
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)) * 4;
    return {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2], picture.rgba[i + 3]};
}

// --- JSON and headless runs ------------------------------------------------------------------

Json ParseJson(const std::string& text, std::string& error) {
    // Cleared first, so an empty string afterwards means success even when the caller reuses the
    // variable.
    error.clear();
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& bad) {
        error = bad.what();
        return Json{};
    }
}

HeadlessRun RunHeadless(const TempDir& dir, const std::string& script, const std::vector<std::string>& extra,
                        int timeoutSeconds, const std::string& workingDirectory) {
    std::vector<std::string> args = {"--headless", "--state", "-"};
    if (!script.empty()) {
        WriteTextFile(dir.File("input.txt"), script);
        args.insert(args.end(), {"--input", dir.File("input.txt")});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    HeadlessRun run{RunQuorvaleIn(workingDirectory, args, timeoutSeconds), {}};
    std::string error;
    // The whole of standard output must be the document; any other text printed there makes the
    // parse fail.
    run.state = ParseJson(run.result.out, error);
    // The run is still returned after a failure, with a null state, and both streams are shown in
    // the message.
    EXPECT_EQ(error, "") << run.result.out << run.result.err;
    return run;
}

}  // namespace quorvale::test
