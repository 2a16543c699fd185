// F12's screenshots: the presented frame as a PNG in the current folder, named after the moment.
#pragma once

#include <ctime>
#include <string>

namespace quorvale {

// "quorvale-YYYYMMDD-HHMMSS-mmm.png" for the local time `seconds` and `milliseconds` past it.
std::string ScreenshotName(std::time_t seconds, int milliseconds);

struct ScreenshotResult {
    std::string name;   // the file written, or the one that could not be
    std::string error;  // empty when written
};

// Writes the last presented frame under a name made from the current time; a file of that name
// already there is not overwritten (a suffix is added). The file appears whole or not at all.
ScreenshotResult SaveScreenshotNow();

}  // namespace quorvale
