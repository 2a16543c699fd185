#include <csignal>
#include <string>
#include <vector>

#include "app/program.hpp"
#include "platform/stop_signals.hpp"

int main(int argc, char** argv) {
    // A pipe whose reader has gone (`--state - | head -c 10`) must fail that one output with
    // EPIPE, reported like any other failed write, rather than end the process silently before
    // the other outputs are written.
    std::signal(SIGPIPE, SIG_IGN);
    quorvale::CatchStopSignals();
    const int status = quorvale::RunFromCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    return quorvale::FinishStandardOutput(status);
}
