// quorvale-world: the game's world alone (world_command_line.hpp).
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/program.hpp"
#include "world/world_command_line.hpp"

int main(int argc, char** argv) {
    // As the game's entry: a reader gone from a pipe fails that output rather than the process.
    std::signal(SIGPIPE, SIG_IGN);
    const quorvale::WorldCommandLine parsed =
        quorvale::ParseWorldCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "quorvale-world: " << parsed.error << "\n";
        return quorvale::kExitBadInput;
    }
    if (parsed.help) {
        std::cout << quorvale::WorldUsageText();
        return quorvale::FinishStandardOutput(quorvale::kExitDone);
    }
    return quorvale::FinishStandardOutput(quorvale::RunFromCommandLine(parsed.gameArguments));
}
