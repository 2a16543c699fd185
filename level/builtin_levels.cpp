/*
 * Resolves a level name to a MapLevel from one of three sources: level 0's tables, map files
 * embedded as resources, or a map file on disk. ReadLevel checks the built-in names first, so a
 * disk file named exactly like one is not reached. BuiltInLevel registers the embedded files
 * before LevelFromResources reads them.
 */
#include "level/builtin_levels.hpp"

#include <algorithm>

#include "platform/kit.hpp"

namespace quorvale {
namespace {

const std::string kLevelFolder = "levels/";

// Files compiled into the program, found by the path a map names them by ("levels/x.tsj").
tiled::FileReader EmbeddedReader() {
    return [](const std::filesystem::path& path) -> std::optional<std::string> {
        // Normalising folds "levels/../levels/x.tsj" to "levels/x.tsj", the form in which
        // resources are registered.
        const auto bytes = BuiltInResource(path.lexically_normal().generic_string());
        if (!bytes) return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    };
}

}  // namespace

std::vector<std::string> BuiltInLevelNames() {
    std::vector<std::string> names{kLevel0Name};
    const std::vector<std::string>& files = EmbeddedLevelNames();
    names.insert(names.end(), files.begin(), files.end());
    return names;
}

bool IsBuiltInLevel(const std::string& name) {
    const std::vector<std::string> names = BuiltInLevelNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Registers nothing itself, so the map and the files it names must already be resources.
MapLevel LevelFromResources(const std::string& file) {
    return LevelFromMap(tiled::ReadMap(file, EmbeddedReader()), file, EmbeddedReader());
}

MapLevel BuiltInLevel(const std::string& name) {
    if (name == kLevel0Name) return {Level0Description(), {}, true};
    if (!IsBuiltInLevel(name)) throw tiled::MapError(name + ": no such built-in level");
    // The static's initialiser runs the registration once, on the first request for an embedded
    // level.
    static const bool registered = (RegisterEmbeddedLevelFiles(), true);
    (void)registered;
    // "cavern" becomes "levels/cavern.tmj".
    MapLevel level = LevelFromResources(kLevelFolder + name + ".tmj");
    level.level.name = name;
    // Its files are the program's, not the player's: a save names tile sets of its own.
    level.level.mapTilesets.clear();
    return level;
}

MapLevel ReadLevel(const std::string& nameOrFile) {
    if (IsBuiltInLevel(nameOrFile)) return BuiltInLevel(nameOrFile);
    const tiled::FileReader disk = tiled::DiskReader();
    return LevelFromMap(tiled::ReadMap(nameOrFile, disk), nameOrFile, disk);
}

}  // namespace quorvale
