#include "platform/user_file.hpp"

#include <filesystem>
#include <system_error>

#include "output/whole_file.hpp"

namespace quorvale {

bool PlayerFileExists(const std::string& name) {
    std::error_code code;
    return std::filesystem::exists(name, code);
}

std::string SaveForPlayer(const std::string& name, std::string_view bytes) { return WriteWholeFile(name, bytes); }

}  // namespace quorvale
