// Saving the edited level as a Tiled map: the .tmj, its tile sets and their pictures, each file
// written whole through the whole-file writer (in the page: each offered as a download), every path
// checked before any file is written.
//
// A save writes the map and only files that belong to it. Tile sets and pictures read from a map
// go back under the names that map gave them; every other one, and every one of a built-in level
// (SavedNames::AfterTheMap), is named after the map it is saved with: `<map>-<tile set>.tsj` and
// `<map>-<tile set>.png` beside `<map>.tmj`. A file in the way
// that is not the map's own is never replaced: the save refuses and writes nothing.
#pragma once

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "level/level_description.hpp"

namespace quorvale {

// The map file a save writes: the map file the level was loaded from (a TMX map: a .tmj of its
// name beside it, the TMX kept), or for a built-in level quorvale-level-YYYYMMDD-HHMMSS.tmj (local
// time) in the current folder, with -2, -3... before the .tmj while that name is taken.
std::string SaveTarget(const std::string& loadedFrom, bool builtIn, std::time_t now);

// How a save names the tile sets and pictures: as the map the level was read from gave them, or
// every one after the map it is saved as (a built-in level: its files are the program's own, and a
// stamped save beside another must not meet that one's files).
enum class SavedNames { AsTheMapGaveThem, AfterTheMap };

// The files of a level saved as `mapFile`: the map first, then its tile sets and pictures.
// Throws tiled::MapError for a level a map cannot say.
std::vector<std::pair<std::string, std::string>> SavedLevelFiles(const LevelDescription& level,
                                                                 const std::string& mapFile,
                                                                 SavedNames names = SavedNames::AsTheMapGaveThem);

// The files that belong to the map `mapFile` loaded as `level`: the map and the tile sets and
// pictures it named, which a save may write over.
std::vector<std::string> FilesOfLoadedMap(const LevelDescription& level, const std::string& mapFile);

// Saves the level as `mapFile`. `own` lists the files it may write over (FilesOfLoadedMap, and
// what earlier saves wrote); the files this save writes are added to it. A file that already
// holds the bytes it would get is left alone. Answers the note line's text: where it went, or why
// it did not (then no file has been changed, or, if one failed while writing, that file kept what
// it had).
std::string SaveLevel(const LevelDescription& level, const std::string& mapFile, std::vector<std::string>& own,
                      SavedNames names = SavedNames::AsTheMapGaveThem);

}  // namespace quorvale
