/*
 * Tests and writes files through the standard library: the two checks turn file system errors into
 * false, and saving is left to WriteWholeFile.
 */
#include "platform/user_file.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "output/whole_file.hpp"

namespace quorvale {

bool PlayerFileExists(const std::string& name) {
    std::error_code code;
    return std::filesystem::exists(name, code);
}

bool PlayerFileHolds(const std::string& name, std::string_view bytes) {
    std::error_code code;
    // Comparing sizes first avoids reading a file of another length; a failed file_size yields the
    // largest uintmax_t, which cannot match.
    if (!std::filesystem::is_regular_file(name, code) || std::filesystem::file_size(name, code) != bytes.size()) {
        return false;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !in.bad() && held == bytes;
}

std::string SaveForPlayer(const std::string& name, std::string_view bytes) { return WriteWholeFile(name, bytes); }

}  // namespace quorvale
