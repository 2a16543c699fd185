// The program's entry: start-up, the frame loop and the orderly end.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace quorvale {

inline const std::string kWebAddress = "https://quorvale.dresk.dev";
// This program's version ("1.0.0"), as --version says it and a link it makes carries it.
std::string ProgramVersion();

// The exit statuses (docs/options.md keeps the same table).
inline constexpr int kExitDone = 0;          // the run ended in order and wrote what it was asked
inline constexpr int kExitNoWindow = 1;      // no window or GL context could be had
inline constexpr int kExitBadInput = 2;      // a bad option, script or output path; nothing was run
inline constexpr int kExitOutputFailed = 3;  // the run ended, but an output could not be written

// Start-up as at launch, once the kit is configured: the game's placeholders, the physics library,
// the 1024 x 768 window at 60 Hz, then level 0 and the player. False when no window could be had
// (KitError says why).
bool OpenGame();
// The end of a run, after its outputs are written: the sandbox's grab and overlays, the game's
// objects and level, then the window.
void CloseGame();
// Runs the demo as the options say and answers the exit status.
int ProgramMain(const CommandLine& options);
// Parses the arguments, reports bad ones, then runs ProgramMain.
int RunFromCommandLine(const std::vector<std::string>& args);
// Flushes and closes standard output at the end of the process, reporting a write that failed
// there (a full disk, a closed pipe); answers the exit status to leave with.
int FinishStandardOutput(int status);

}  // namespace quorvale
