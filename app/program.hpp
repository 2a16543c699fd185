// The program's entry: start-up, the frame loop and the orderly end.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace quorvale {

inline const std::string kWebAddress = "https://quorvale.dresk.dev";

// Runs the demo as the options say and answers the exit status.
int ProgramMain(const CommandLine& options);
// Parses the arguments, reports bad ones, then runs ProgramMain.
int RunFromCommandLine(const std::vector<std::string>& args);

}  // namespace quorvale
