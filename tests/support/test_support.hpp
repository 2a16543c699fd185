// Helpers for every test suite: running the quorvale binary (headless, its state read back),
// temporary directories, reading PNG files and JSON.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/picture.hpp"

namespace quorvale::test {

struct RunResult {
    int exitCode = -1;  // the process's exit status; 128 + signal if it was killed by a signal
    std::string out;    // standard output
    std::string err;    // standard error
    bool timedOut = false;
    long peakKilobytes = 0;  // the process's largest resident size (its ru_maxrss)
};

// How long a run of a program may take before it is killed: a 1,200-frame headless run under the
// sanitizers takes about a minute on a quiet machine and several times that on a loaded one.
constexpr int kRunTimeoutSeconds = 900;

// Runs the quorvale binary (QUORVALE_BINARY) with `args`, no shell, standard input empty.
// Kills it after `timeoutSeconds` (timedOut then true).
RunResult RunQuorvale(const std::vector<std::string>& args, int timeoutSeconds = kRunTimeoutSeconds);
// The same, started in the folder `workingDirectory`.
RunResult RunQuorvaleIn(const std::string& workingDirectory, const std::vector<std::string>& args,
                        int timeoutSeconds = kRunTimeoutSeconds);
// Runs any program the same way (argv[0] = path), in `workingDirectory` unless it is empty.
RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     int timeoutSeconds = kRunTimeoutSeconds, const std::string& workingDirectory = "");

// A fresh directory under the system's temp directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // Path() / name, as a string.
    std::string File(const std::string& name) const;

private:
    std::filesystem::path path_;
};

std::string ReadTextFile(const std::string& path);
void WriteTextFile(const std::string& path, const std::string& text);

// The text without its lines that mention any of `keys`.
std::string WithoutLinesOf(const std::string& text, const std::vector<std::string>& keys);
// A state's text as the stored untouched run wrote it: the lines of every key added since (the
// sandbox's switches, the pad pointer, the level, the tentacle segments, a replay's divergence,
// the level's objects) left out, so that it compares with tests/data/untouched-600.json number for
// number. A key added to the state is added here.
std::string StoredRunPart(const std::string& state);

// Decodes a PNG file to RGBA; empty if missing or unreadable.
Picture ReadPngFile(const std::string& path);
// The RGBA of pixel (x, y); {0,0,0,0} outside the picture.
std::array<int, 4> PixelAt(const Picture& picture, int x, int y);

// The program's state and the maps are read with nlohmann-json. A test reads members with at(),
// which fails the test on a missing key where operator[] on a const value would be undefined.
using Json = nlohmann::json;

// Parses a whole document; on failure, a null value and `error` says where and why.
Json ParseJson(const std::string& text, std::string& error);

// A headless run of the binary and the state it wrote on standard output.
struct HeadlessRun {
    RunResult result;
    Json state;
};

// Runs the binary headless (--headless --state -) with `extra` after, and with `script` as its
// --input (written to `dir`'s input.txt) unless it is empty, in `workingDirectory` unless that is
// empty; reads the state back, failing the test when it is not a JSON document.
HeadlessRun RunHeadless(const TempDir& dir, const std::string& script, const std::vector<std::string>& extra,
                        int timeoutSeconds = kRunTimeoutSeconds, const std::string& workingDirectory = "");

}  // namespace quorvale::test
