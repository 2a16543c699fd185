// The command line: with no arguments the plain demo; options for tests, benchmarks and scripting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvale {

struct CommandLine {
    bool headless = false;
    std::optional<int32_t> frames;  // stop after this many frames
    std::string inputPath;          // replay this input script
    std::string recordPath;         // write this run's input as a script
    std::string screenshotPath;     // write the last presented frame as PNG
    std::string statePath;          // write the state JSON ("-" standard output)
    bool help = false;
    bool version = false;
};

struct CommandLineParse {
    CommandLine options;
    std::string error;  // one line, empty when the arguments are good
};

CommandLineParse ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace quorvale
