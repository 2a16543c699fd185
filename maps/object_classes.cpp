// The members of a class property, as properties of their own: how a map carries what every
// object of one class has in common.
#include <nlohmann/json.hpp>

#include "maps/tiled_map.hpp"

namespace quorvale::tiled {

Properties ClassMembers(const Property& property) {
    Properties members;
    if (property.type != "class") return members;
    const nlohmann::json value = nlohmann::json::parse(property.value, nullptr, /*allow_exceptions=*/false);
    if (!value.is_object()) return members;
    for (const auto& [name, member] : value.items()) {
        Property p;
        p.name = name;
        if (member.is_boolean()) {
            p.type = "bool";
            p.value = member.get<bool>() ? "true" : "false";
        } else if (member.is_number()) {
            p.type = "float";
            p.value = FormatNumber(member.get<double>());
        } else if (member.is_string()) {
            p.value = member.get<std::string>();
        } else {
            p.type = "class";
            p.value = member.dump();
        }
        members.push_back(std::move(p));
    }
    return members;
}

}  // namespace quorvale::tiled
