/*
 * Records a stop signal in a flag for the program to poll, and arms an alarm that ends a process
 * still running.
 */
#include "platform/stop_signals.hpp"

#include <csignal>

#ifndef __EMSCRIPTEN__
#include <unistd.h>
#endif

namespace quorvale {
namespace {

volatile std::sig_atomic_t stopSignal = 0;

#ifndef __EMSCRIPTEN__
constexpr unsigned kSecondsToStop = 1;

// Only async-signal-safe calls here: alarm and _exit.
extern "C" void OnStopSignal(int signal) {
    if (stopSignal != 0) _exit(128 + signal);
    // Stored before the alarm is set, because OnStopDeadline builds the exit status from it:
    // SIGINT (2) gives 130.
    stopSignal = signal;
    alarm(kSecondsToStop);
}

extern "C" void OnStopDeadline(int) { _exit(128 + stopSignal); }

void Install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}
#endif

}  // namespace

void CatchStopSignals() {
#ifndef __EMSCRIPTEN__
    // Installed first: an alarm without its handler would kill the process as SIGALRM, losing the
    // stop signal's status.
    Install(SIGALRM, OnStopDeadline);
    Install(SIGINT, OnStopSignal);
    Install(SIGTERM, OnStopSignal);
#endif
}

bool StopRequested() { return stopSignal != 0; }

}  // namespace quorvale
