// Saving the edited level as a Tiled map: the .tmj, its tile sets and their pictures, each file
// written whole through the whole-file writer (in the page: each offered as a download), every path
// checked before any file is written.
#pragma once

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "level/level_description.hpp"

namespace quorvale {

// The map file a save writes: the map file the level was loaded from, or for a built-in level
// quorvale-level-YYYYMMDD-HHMMSS.tmj (local time) in the current folder.
std::string SaveTarget(const std::string& loadedFrom, bool builtIn, std::time_t now);

// The files of a level saved as `mapFile`: the map first, then its tile sets and pictures beside it.
// Throws tiled::MapError for a level a map cannot say.
std::vector<std::pair<std::string, std::string>> SavedLevelFiles(const LevelDescription& level,
                                                                 const std::string& mapFile);

// Saves the level as `mapFile`; the note line's text: where it went, or why it did not (then no
// file has been changed, or, if one failed while writing, that file kept what it had).
std::string SaveLevel(const LevelDescription& level, const std::string& mapFile);

}  // namespace quorvale
