// Helpers for every test suite: running the quorvale binary, temporary directories, reading PNG
// files and a small JSON parser for the program's state file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// A JSON value: null, bool, number, string, array or object.
class Json {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isBool() const { return type_ == Type::Bool; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isArray() const { return type_ == Type::Array; }
    bool isObject() const { return type_ == Type::Object; }

    bool asBool() const { return bool_; }
    double asNumber() const { return number_; }
    int64_t asInt() const { return static_cast<int64_t>(number_); }
    const std::string& asString() const { return string_; }
    const std::vector<Json>& items() const { return items_; }
    const std::map<std::string, Json>& members() const { return members_; }

    std::size_t size() const { return type_ == Type::Array ? items_.size() : members_.size(); }
    // Array element; a null value when out of range or not an array.
    const Json& operator[](std::size_t index) const;
    const Json& operator[](int index) const { return index < 0 ? (*this)[items_.size()] : (*this)[static_cast<std::size_t>(index)]; }
    // Object member; a null value when missing or not an object.
    const Json& operator[](const std::string& key) const;
    const Json& operator[](const char* key) const { return (*this)[std::string(key)]; }
    bool has(const std::string& key) const { return type_ == Type::Object && members_.count(key) != 0; }

    // Parses a whole document; on failure `error` names the offset and the problem.
    static Json Parse(const std::string& text, std::string& error);

private:
    friend class JsonParser;
    Type type_ = Type::Null;
    bool bool_ = false;
    double number_ = 0.0;
    std::string string_;
    std::vector<Json> items_;
    std::map<std::string, Json> members_;
};

}  // namespace quorvale::test
