// The world program's command line: the game's own (app/command_line.hpp), always headless, less
// what needs a renderer's pixels. The world program has no window system, GL or sound device, so
// it builds for any architecture the compiler targets and states the same world as the game.
#pragma once

#include <string>
#include <vector>

namespace quorvale {

struct WorldCommandLine {
    std::vector<std::string> gameArguments;  // what the game's command line is given
    std::string error;                       // one line, empty when the arguments are good
    bool help = false;
};

WorldCommandLine ParseWorldCommandLine(const std::vector<std::string>& args);
std::string WorldUsageText();

}  // namespace quorvale
