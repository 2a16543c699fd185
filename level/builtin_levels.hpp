// The built-in levels: level 0 from its tables, then the map files of levels/ compiled into the
// program (CMakeLists.txt names them, in the order the L key steps through them), and the levels
// that the command line or the game names, built-in or a map file.
#pragma once

#include <string>
#include <vector>

#include "level/tiled_level.hpp"

namespace quorvale {

inline const std::string kLevel0Name = "level0";

// The names of the built-in levels in their order, "level0" first.
std::vector<std::string> BuiltInLevelNames();
bool IsBuiltInLevel(const std::string& name);
// The built-in level of that name. Throws tiled::MapError (a map compiled in that cannot be read).
MapLevel BuiltInLevel(const std::string& name);
// A map compiled into the program (or otherwise registered as resources), by its resource name
// ("levels/cavern.tmj"), with the files it names beside it. Throws tiled::MapError.
MapLevel LevelFromResources(const std::string& file);
// A built-in level by name, else the map file of that name. Throws tiled::MapError.
MapLevel ReadLevel(const std::string& nameOrFile);

// Generated at build time (cmake/embed.cmake): registers every file of levels/ as the resource
// "levels/<file>", and names the built-in levels that are map files.
void RegisterEmbeddedLevelFiles();
const std::vector<std::string>& EmbeddedLevelNames();

}  // namespace quorvale
