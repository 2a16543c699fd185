#include "world/world_command_line.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace quorvale {
namespace {

// The game's outputs that are pictures: this program draws none. (The game takes no value that
// starts with "--", so a word that does is always an option.)
constexpr std::array<std::string_view, 2> kPictureOptions = {"--screenshot", "--window-shot"};

}  // namespace

WorldCommandLine ParseWorldCommandLine(const std::vector<std::string>& args) {
    WorldCommandLine result;
    for (const std::string& arg : args) {
        if (arg == "--help") result.help = true;
        if (std::find(kPictureOptions.begin(), kPictureOptions.end(), arg) != kPictureOptions.end()) {
            result.error = arg + " needs pixels, and the world program draws none: run quorvale --headless for it";
            return result;
        }
    }
    result.gameArguments.push_back("--headless");
    for (const std::string& arg : args) {
        if (arg != "--headless") result.gameArguments.push_back(arg);
    }
    return result;
}

std::string WorldUsageText() {
    return "usage: quorvale-world [--input SCRIPT | --replay LINK] [--frames N] [--level NAME|FILE]\n"
           "                      --state FILE|- [--state-every N] [--record FILE] [--audio-out FILE.wav]\n"
           "The game's world without a window, GL or sound device: it runs headless, as\n"
           "quorvale --headless does, and writes the same state JSON. Every option of quorvale\n"
           "but the pictures (--screenshot, --window-shot) is taken as quorvale takes it.\n";
}

}  // namespace quorvale
