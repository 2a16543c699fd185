// The command line's side of shared runs: --share prints the link of an input script's run, and
// --replay reads a link for the program to play.
#pragma once

#include <stdexcept>
#include <string>

#include "app/command_line.hpp"
#include "share/run_link.hpp"

namespace quorvale {

// A link that cannot be played; its what() is the one line to report.
struct BadLink : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --share: plays the script (a file, or "-" for standard input) headless on the chosen level,
// for --frames frames or to the frame after its last event, and prints the link's text on
// standard output. Answers the exit status.
int ShareCommand(const CommandLine& options);
// --replay TEXT|FILE: the link read from the file of that name, or from the text itself, and
// checked whole; its level is chosen for the run. Throws BadLink.
share::RunDecode OpenReplayLink(const std::string& textOrFile);

}  // namespace quorvale
