// The page's local storage, for the few things the page remembers between visits.
#pragma once

#include <optional>
#include <string>

namespace quorvale {

// The text kept under `key`; nothing when there is none or the browser keeps no storage.
std::optional<std::string> ReadPageStorage(const std::string& key);
// Keeps `text` under `key` (one storage write: whole or not at all). Answers "" or why not.
std::string WritePageStorage(const std::string& key, const std::string& text);

}  // namespace quorvale
