// The times of one measured frame, in milliseconds.
#pragma once

#include <cstdint>

namespace quorvale::bench {

struct FrameTimes {
    double physics = 0.0;     // the level's update: camera and the physics sub-steps
    double physicsCpu = 0.0;  // the same, in CPU time of the game's thread
    double passes = 0.0;      // the ball, squid and tentacle passes: update and draw submission
    double render = 0.0;      // Cls and Flip: batch upload, GL draw and present
    double renderCpu = 0.0;   // the same in CPU time of the whole process (the driver's threads too)
    double frame = 0.0;       // the whole frame, level drawing and text included
    int32_t drawCalls = 0;
};

}  // namespace quorvale::bench
