// Files the player asks for (the screenshot key): on the desktop written whole into the current
// folder; in the page offered as a download of that name (its last part: the browser puts every
// download in one folder), since the page's own file system is memory that nobody sees.
#pragma once

#include <string>
#include <string_view>

namespace quorvale {

// Whether `name` is already taken where SaveForPlayer puts files (in the page: whether this page
// has offered a download of that name, which the browser would rename).
bool PlayerFileExists(const std::string& name);
// Whether `name` already holds exactly `bytes` (never in the page, where nothing is kept).
bool PlayerFileHolds(const std::string& name, std::string_view bytes);
// Saves `bytes` as `name`. Answers an empty string, or a one-line reason it could not be done.
std::string SaveForPlayer(const std::string& name, std::string_view bytes);

}  // namespace quorvale
