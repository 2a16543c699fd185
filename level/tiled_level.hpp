// Levels as Tiled maps, both ways: a map read by maps/ becomes a level description, and a level
// description becomes a map with its tile sets and pictures, for the writer in maps/.
//
// Layers: the tile layer whose `role` property says `foreground` (else the second visible tile
// layer, or the only one) is the world; `background` (else the first of two or more) follows the
// camera by its parallax; every other visible tile layer is drawn for decoration in the map's
// order, by its own parallax. A layer's offset is its shift; `repeat_x` and `repeat_y` (none, wrap,
// hold) say how it repeats beyond its edges.
//
// Collision: a tile layer named `bounds` (or with role `bounds`) painted with the bound-code tile
// set (BoundTileSetCodes) gives the foreground's bound codes; the collision shapes of the
// foreground's tiles give segments, without the edges two solid cells share.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "level/level_description.hpp"
#include "maps/tiled_map.hpp"

namespace quorvale {

// The bound code of each tile of the bound-code tile set, by local id: top, left, their 15
// combinations, then the falling and the rising diagonal.
const std::vector<int32_t>& BoundTileSetCodes();
// The name and marking property of that tile set, as it is written and recognised.
inline const std::string kBoundTileSetName = "bounds";
inline const std::string kBoundTileSetProperty = "bound_codes";

// Tiled's animation frames are milliseconds; the game's steps are draws at 60 a second.
int32_t DrawsFromMilliseconds(uint32_t ms);
uint32_t MillisecondsFromDraws(int32_t draws);

struct MapLevel {
    LevelDescription level;
    std::vector<std::string> notes;  // things worth one line each (a map with no collision)
    bool playerPointGiven = false;   // the map has a point named `player` (else the default start)
};

// The level a map describes. `file` names the map in messages; `read` reads the tile set pictures.
// Throws tiled::MapError with one line for a map that cannot be a level.
MapLevel LevelFromMap(const tiled::Map& map, const std::string& file, const tiled::FileReader& read);

// Throws tiled::MapError when a level's objects pass the limits on what they make: the shapes
// (convex parts and rope discs) and the pairs of moving shapes that start in one cell of the
// world's grid, as a map's are checked when it is read (the editor checks its edits the same way).
void RequireObjectLimits(const LevelObjects& objects, const std::string& file);

// A file named by another (a map or a tile set, as Tiled names its files: relative to the naming
// file's folder): `relative` resolved against `namingFile`'s folder, "a/../" folded away.
std::string FileBeside(const std::string& namingFile, const std::string& relative);

// A level as a map, with every file it names. The map's external tile sets are named by their
// `source`; the pictures by their paths relative to the map's folder.
struct ExportedLevel {
    tiled::Map map;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> pictures;  // path, PNG bytes
    // The first tile sets of `map` are the map file's own as it was read (LevelDescription::
    // mapTilesets): their files are the map's and are not written again.
    std::size_t keptTilesets = 0;
};

// A level read from a map file (its mapTilesets) is written with that map's tile sets, unchanged,
// and its cells as the same gids. Otherwise tile sets read from a map keep the files that map named
// (TileSetFiles); every other tile set and its picture are named `prefix` + its name (.tsj, and
// .png or its built-in picture's name).
// Throws tiled::MapError when the level holds something a map cannot say (an animated sequence
// that no tile can carry).
ExportedLevel MapFromLevel(const LevelDescription& level, const std::string& prefix = "");

}  // namespace quorvale
