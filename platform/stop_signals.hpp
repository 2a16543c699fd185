// SIGINT and SIGTERM. The first is a request to stop that the window's events carry as a close,
// so that a run ends as a closed window ends it; and whatever the program is doing then (a long
// load inside the physics library polls no events), it is gone a second later, with the status
// of the signal. A second signal ends it at once.
#pragma once

namespace quorvale {

// Installs the handlers. Called before the window opens: SDL then leaves them in place instead of
// installing its own, which would turn the signal into a window event that a load never reads.
void CatchStopSignals();

// True once a stop signal has come.
bool StopRequested();

}  // namespace quorvale
