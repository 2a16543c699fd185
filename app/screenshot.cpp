/*
 * Takes the last frame shown, encodes it as PNG and saves it under a name built from the clock,
 * handing failures back as text beside the name.
 */
#include "app/screenshot.hpp"

#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/picture.hpp"
#include "platform/run_options.hpp"
#include "platform/user_file.hpp"

namespace quorvale {
namespace {

// Tries the plain name, then "-2", "-3" and so on, as two pictures can fall in one millisecond.
std::string FreeName(const std::string& base) {
    std::string name = base + ".png";
    for (int n = 2; PlayerFileExists(name) && n < 100; ++n) name = base + "-" + std::to_string(n) + ".png";
    return name;
}

}  // namespace

std::string ScreenshotName(std::time_t seconds, int milliseconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char name[64];
    // Zero padding (7 gives "007") keeps names from the same second in time order when sorted.
    std::snprintf(name, sizeof name, "quorvale-%s-%03d.png", stamp, milliseconds % 1000);
    return name;
}

ScreenshotResult SaveScreenshotNow() {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::string name = ScreenshotName(std::chrono::system_clock::to_time_t(now), static_cast<int>(ms));
    // Cuts the four characters of ".png" so that a suffix lands before the extension.
    name = FreeName(name.substr(0, name.size() - 4));
    std::string error;
    const Picture frame = PresentedFrame(error);
    if (frame.empty()) return {name, "cannot take a screenshot: " + error};
    const std::vector<std::uint8_t> png = EncodePng(frame);
    if (png.empty()) return {name, "cannot encode the frame as PNG"};
    return {name, SaveForPlayer(name, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))};
}

}  // namespace quorvale
