/*
 * Turns the settings into INI text and back, and moves that text between memory and a file. On
 * loading, LoadSettingsFile gathers the file's bytes under a size cap and hands them to
 * ParseSettings, which walks the lines, tracks the section it is in and lets Apply store one key
 * at a time. On saving, SettingsText builds the text that is passed to WriteWholeFile. A key added
 * to Settings needs a line in both Apply and SettingsText, or it does not survive a save and a
 * load.
 */
#include "settings/settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "output/whole_file.hpp"

namespace quorvale {
namespace {

// A '\r' is cut at the back only, so a file with CRLF line ends reads like one with LF:
// "[quorvale]\r" still matches its section.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool WholeIn(std::string_view text, int32_t lo, int32_t hi, int32_t& value) {
    int32_t v = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it cannot use, so the end must be reached too: "7x"
    // and "7.5" are refused, as are an empty text and a number beyond 32 bits. `value` is left
    // alone unless the whole text passes.
    if (error != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
    value = v;
    return true;
}

bool Flag(std::string_view text, bool& value) {
    // The comma assigns first and then returns true; returning the assignment itself would report
    // "false" as a value that cannot be read.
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
    // Unknown keys land here, and so does the empty key that ParseSettings passes for a line
    // outside [quorvale].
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
    // The section goes last because its lines run on until the next '[' line. ParseSettings skips
    // the blank line before it, so repeated saves do not pile up blank lines.
    if (!s.keys.empty()) out << "\n[keys]\n";
    for (const KeyLine& line : s.keys) out << line.text << "\n";
    return out.str();
}

SettingsRead ParseSettings(std::string_view text) {
    // Editors on some systems start a UTF-8 file with a byte-order mark.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    SettingsRead read;
    int32_t lineNumber = 0;
    std::size_t start = 0;
    enum class Section { Other, Quorvale, Keys } section = Section::Other;
    while (start < text.size()) {
        // A last line without '\n' ends at the text's size; `start` then lands one past it and the
        // loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (line.empty()) continue;
        if (line.front() == '[') {
            // Headings are matched exactly, case included. Lines under any other heading still
            // have to look like key = value, but store nothing.
            section = line == "[quorvale]" ? Section::Quorvale : line == "[keys]" ? Section::Keys : Section::Other;
            continue;
        }
        // The player's own lines, comments too, so that the file is written back with them.
        if (section == Section::Keys) {
            read.settings.keys.push_back({lineNumber, std::string(line)});
            continue;
        }
        if (line.front() == '#' || line.front() == ';') continue;
        const bool inSection = section == Section::Quorvale;
        // The first '=' splits the line, so a value may hold more of them.
        const std::size_t equals = line.find('=');
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : Trim(line.substr(equals + 1));
        if (equals == std::string_view::npos || key.empty() ||
            !Apply(inSection ? key : std::string_view(), value, read.settings)) {
            // Settings already taken from earlier lines are dropped too, so a broken text never
            // applies by halves. `line` views `text`, not `read`, and is still good for the
            // message.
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
    // A relative XDG_CONFIG_HOME is passed over as if unset, and HOME is tried next.
    if (config && config[0] == '/') return std::string(config) + "/quorvale/settings.ini";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.config/quorvale/settings.ini";
    return "";
}

std::optional<SettingsRead> LoadSettingsFile(const std::string& path) {
    auto refused = [&path](const std::string& reason) {
        return SettingsRead{{}, "cannot read the settings in '" + OneLine(path) + "': " + reason};
    };
    // Opened without waiting, so that a FIFO in its place cannot hold the start; only a regular
    // file is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Only a missing file counts as having no settings; a file that exists but may not be
        // opened is an error to report.
        if (errno == ENOENT) return std::nullopt;
        return refused(std::strerror(errno));
    }
    // Closes the descriptor on each return below, the refusals included.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat info {};
    // Asks about the open descriptor rather than the path, so the checks concern the very file
    // that is read below.
    if (fstat(fd, &info) != 0) return refused(std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return refused("it is a folder");
    if (!S_ISREG(info.st_mode)) return refused("it is not a regular file");
    constexpr off_t kMostBytes = 64 * 1024;  // a settings file is a few lines
    if (info.st_size > kMostBytes) {
        return refused("it is too large for a settings file (" + std::to_string(info.st_size) + " bytes; at most " +
                       std::to_string(kMostBytes) + ")");
    }
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        // A signal can interrupt the read before any byte arrives; that is no failure, so it is
        // tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return refused(std::strerror(errno));
        if (got == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
        // The size checked above may be out of date by now, so the cap is applied again to what
        // was really read.
        if (bytes.size() > static_cast<std::size_t>(kMostBytes)) return refused("it grew while it was read");
    }
    SettingsRead read = ParseSettings(bytes);
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "'" + std::string in Release.
    if (!read.error.empty()) read.error = std::string("'").append(OneLine(path)).append("' ").append(read.error);
    return read;
}

std::string SaveSettingsFile(const std::string& path, const Settings& settings) {
    std::error_code ec;
    // A folder that is already there sets no error.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) return "cannot make the folder of '" + OneLine(path) + "': " + ec.message();
    return WriteWholeFile(path, SettingsText(settings));
}

}  // namespace quorvale
