#include "editor/level_save.hpp"

#include <exception>
#include <filesystem>

#include "level/tiled_level.hpp"
#include "output/whole_file.hpp"
#include "platform/user_file.hpp"

namespace quorvale {

std::string SaveTarget(const std::string& loadedFrom, bool builtIn, std::time_t now) {
    if (!builtIn && !loadedFrom.empty()) return loadedFrom;
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string("quorvale-level-") + stamp + ".tmj";
}

std::vector<std::pair<std::string, std::string>> SavedLevelFiles(const LevelDescription& level,
                                                                 const std::string& mapFile) {
    std::vector<std::pair<std::string, std::string>> files;
#if QUORVALE_MAP_FILES
    const ExportedLevel exported = MapFromLevel(level);
    const std::filesystem::path folder = std::filesystem::path(mapFile).parent_path();
    files.emplace_back(mapFile, tiled::WriteMapJson(exported.map));
    for (const tiled::Tileset& set : exported.map.tilesets) {
        files.emplace_back((folder / set.source).string(), tiled::WriteTilesetJson(set));
    }
    for (const auto& [file, bytes] : exported.pictures) {
        files.emplace_back((folder / file).string(), std::string(bytes.begin(), bytes.end()));
    }
#else
    (void)level;
    (void)mapFile;
#endif
    return files;
}

std::string SaveLevel(const LevelDescription& level, const std::string& mapFile) {
    std::vector<std::pair<std::string, std::string>> files;
    try {
        files = SavedLevelFiles(level, mapFile);
    } catch (const std::exception& error) {
        return "Not saved: " + std::string(error.what());
    }
    if (files.empty()) return "Not saved: this build writes no map files";
    for (const auto& [file, bytes] : files) {
        const std::string problem = CheckWritable(file);
        if (!problem.empty()) return "Not saved: " + problem;
    }
    // Each file whole; in the page each is offered as a download instead.
    for (const auto& [file, bytes] : files) {
        const std::string problem = SaveForPlayer(file, bytes);
        if (!problem.empty()) return "Not saved: " + problem;
    }
    return "Saved " + mapFile;
}

}  // namespace quorvale
