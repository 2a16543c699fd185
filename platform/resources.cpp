/*
 * Maps names to views of bytes held elsewhere: only the pointer is stored, so registered data must
 * outlive its lookups.
 */
#include "platform/detail/resources.hpp"

#include <map>

#include "platform/kit.hpp"

namespace quorvale {
namespace {

// Built on first use, so registering during static initialisation works in whichever order files
// are initialised.
std::map<std::string, ResourceBytes>& Registry() {
    static std::map<std::string, ResourceBytes> registry;
    return registry;
}

}  // namespace

void RegisterResource(const std::string& name, const std::uint8_t* data, std::size_t size) {
    ResourceBytes bytes;
    bytes.data = data;
    // Null data still counts as found, with size 0.
    bytes.size = data != nullptr ? size : 0;
    bytes.found = true;
    Registry()[name] = bytes;  // a second registration under a name replaces the first
}

ResourceBytes FindResource(const std::string& name) {
    const auto it = Registry().find(name);
    return it == Registry().end() ? ResourceBytes{} : it->second;
}

bool StripResourcePrefix(const std::string& name, std::string& plain) {
    static const std::string kPrefix = "incbin::";
    // The bare 8-character "incbin::" is refused too, so success means a non-empty `plain`.
    if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    plain = name.substr(kPrefix.size());
    return true;
}

}  // namespace quorvale
