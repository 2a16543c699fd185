/*
 * Turns the settings into a small INI text and back, and keeps that text in a file. Reading goes
 * through LoadSettingsFile, which checks and fetches the bytes, then ParseSettings, which walks
 * the lines and hands each key to Apply. Saving goes the other way, from SettingsText to
 * WriteWholeFile. The key names and ranges in Apply must match what SettingsText writes, or the
 * program's own file would be refused on the next start.
 */
#include "settings/settings.hpp"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "output/whole_file.hpp"

namespace quorvale {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Takes the text only if the number fills it to the last character, so "8x" and "8 5" fail. A
// number outside lo..hi is refused, not clamped: a volume of 11 breaks the text. `value` is
// written only on success.
bool WholeIn(std::string_view text, int32_t lo, int32_t hi, int32_t& value) {
    int32_t v = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
    value = v;
    return true;
}

bool Flag(std::string_view text, bool& value) {
    // The comma runs the assignment first and then returns true, meaning that the text was
    // understood, whichever flag it held.
    if (text == "true" || text == "1") return value = true, true;
    if (text == "false" || text == "0") return value = false, true;
    return false;
}

// Applies one key; false when its value is not one it can take.
bool Apply(std::string_view key, std::string_view value, Settings& s) {
    if (key == "volume") return WholeIn(value, 0, 10, s.volume);
    if (key == "muted") return Flag(value, s.muted);
    if (key == "fullscreen") return Flag(value, s.fullscreen);
    if (key == "window_width") return WholeIn(value, 0, 16384, s.windowWidth);
    if (key == "window_height") return WholeIn(value, 0, 16384, s.windowHeight);
    return true;
}

}  // namespace

std::string SettingsText(const Settings& s) {
    std::ostringstream out;
    out << "# Quorvale's settings, written by the program when they change.\n"
        << "[quorvale]\n"
        << "volume = " << s.volume << "\n"
        << "muted = " << (s.muted ? "true" : "false") << "\n"
        << "fullscreen = " << (s.fullscreen ? "true" : "false") << "\n"
        << "window_width = " << s.windowWidth << "\n"
        << "window_height = " << s.windowHeight << "\n";
    return out.str();
}

SettingsRead ParseSettings(std::string_view text) {
    SettingsRead read;
    int32_t lineNumber = 0;
    std::size_t start = 0;
    bool inSection = false;
    while (start < text.size()) {
        // A last line without a newline ends at the text's end: find gives npos, and min brings it
        // down to the size.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            // Any other header turns the section off, so the keys below it are left alone until
            // [quorvale] comes again.
            inSection = line == "[quorvale]";
            continue;
        }
        const std::size_t equals = line.find('=');
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : Trim(line.substr(equals + 1));
        // Outside the section Apply gets an empty key, which matches none of its names, so the
        // value is ignored. A line without '=' is still an error there.
        if (equals == std::string_view::npos || key.empty() ||
            !Apply(inSection ? key : std::string_view(), value, read.settings)) {
            // Lines before the broken one may already have changed the settings; starting afresh
            // keeps the result from being a mix of read values and defaults.
            read = SettingsRead{};
            read.error = "line " + std::to_string(lineNumber) + ": '" + OneLine(line) +
                         "' is not a setting it knows how to read";
            return read;
        }
    }
    return read;
}

std::string SettingsPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME counts; a relative one is passed over in favour of HOME.
    if (config && config[0] == '/') return std::string(config) + "/quorvale/settings.ini";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.config/quorvale/settings.ini";
    return "";
}

std::optional<SettingsRead> LoadSettingsFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    constexpr std::uintmax_t kMostBytes = 64 * 1024;  // a settings file is a few lines
    std::ifstream in(path, std::ios::binary);
    // The kind and size of the file are checked before any byte is read, so a folder or a file
    // above 64 KiB ends in the error below.
    const bool readable =
        std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) <= kMostBytes && in;
    std::string bytes;
    if (readable) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!readable || in.bad()) return SettingsRead{{}, "cannot read the settings in '" + OneLine(path) + "'"};
    SettingsRead read = ParseSettings(bytes);
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "'" + std::string in Release.
    if (!read.error.empty()) read.error = std::string("'").append(OneLine(path)).append("' ").append(read.error);
    return read;
}

std::string SaveSettingsFile(const std::string& path, const Settings& settings) {
    std::error_code ec;
    // Folders that already exist are no error here, so this can run at every save.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) return "cannot make the folder of '" + OneLine(path) + "': " + ec.message();
    return WriteWholeFile(path, SettingsText(settings));
}

}  // namespace quorvale
