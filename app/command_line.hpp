// The command line: with no arguments the plain demo; options for tests, benchmarks and scripting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/run_options.hpp"

namespace quorvale {

struct CommandLine {
    bool headless = false;
    RendererChoice renderer = RendererChoice::Auto;  // what draws the frames
    std::optional<int32_t> frames;                   // stop after this many frames
    std::string inputPath;                           // replay this input script
    std::string recordPath;                          // write this run's input as a script
    std::string screenshotPath;                      // write the last presented frame as PNG
    std::string statePath;                           // write the state JSON ("-" standard output)
    int32_t stateEvery = 0;   // ... at every this many frames too, one object a line (0: at the end only)
    int32_t windowWidth = 0;  // the starting window size in points (0: the default)
    int32_t windowHeight = 0;
    bool windowRemembered = false;  // the size is the settings' (held within the display), not asked for
    bool fullscreen = false;
    std::string windowShotPath;  // write the whole window as last presented, as PNG
    std::string audioOutPath;    // write the run's mixed sound as WAV
    int32_t pixelRatio = 1;      // headless: a simulated high-DPI display
    int32_t refreshHertz = 0;    // headless: a simulated display with vsync
    std::string level;           // a built-in level's name or a map file ("": level 0)
    bool listLevels = false;     // print the built-in levels' names and stop
    std::string exportLevel;     // write this built-in level as a Tiled map ...
    std::string exportDir;       // ... into this folder, and stop
    std::string sharePath;       // print the link of this input script's run ("-" standard input)
    std::string replay;          // play this link (its text, or a file holding it)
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
