/*
 * Turns a level into a set of path and byte pairs held in memory, then writes those that differ
 * from what is on disk. SaveTarget picks the map's path, and SavedLevelFiles derives the other
 * paths from it. FilesOfLoadedMap gives the starting list of paths that may be replaced, which the
 * caller keeps and hands to SaveLevel on each save, where it grows. SaveLevel builds, then checks,
 * then writes, in that order, so a refusal comes before the first write.
 */
#include "editor/level_save.hpp"

#include <exception>
#include <filesystem>

#include "level/tiled_level.hpp"
#include "output/whole_file.hpp"
#include "platform/user_file.hpp"

namespace quorvale {
namespace {

bool IsJsonMap(const std::string& file) { return file.ends_with(".tmj") || file.ends_with(".json"); }

// `file` without its folder and its endings: "maps/cavern.tmx.gz" -> "cavern".
std::string Stem(const std::string& file) {
    std::string name = std::filesystem::path(file).filename().string();
    // One pass in this order, so .gz has to come first: "cavern.tmx.gz" loses .gz, then .tmx. The
    // size test keeps a name that is nothing but an ending, such as ".tmj", from becoming empty.
    for (const char* ending : {".gz", ".tmj", ".json", ".tmx"}) {
        if (name.ends_with(ending) && name.size() > std::string_view(ending).size()) {
            name.resize(name.size() - std::string_view(ending).size());
        }
    }
    return name;
}

// The level with no tile set's files named, so that the export names each after the map.
LevelDescription WithoutFileNames(LevelDescription level) {
    // Works on the by-value copy, so the caller's level keeps its names.
    for (LayerDescription& layer : level.layers) layer.tileSet.files = {};
    level.boundFiles = {};
    return level;
}

bool IsOwn(const std::string& file, const std::vector<std::string>& own) {
    for (const std::string& mine : own) {
        if (SameOutputFile(file, mine)) return true;
    }
    return false;
}

}  // namespace

std::string SaveTarget(const std::string& loadedFrom, bool builtIn, std::time_t now) {
    if (!builtIn && !loadedFrom.empty()) {
        // A gzipped "cavern.tmj.gz" fails this test, as it ends in .gz, and is saved as
        // "cavern.tmj" beside it.
        if (IsJsonMap(loadedFrom)) return loadedFrom;
        return FileBeside(loadedFrom, Stem(loadedFrom) + ".tmj");
    }
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string stem = std::string("quorvale-level-") + stamp;
    std::string name = stem + ".tmj";
    // Counting starts at 2 because the plain stamped name stands for the first.
    for (int n = 2; PlayerFileExists(name); ++n) name = stem + "-" + std::to_string(n) + ".tmj";
    return name;
}

std::vector<std::pair<std::string, std::string>> SavedLevelFiles(const LevelDescription& level,
                                                                 const std::string& mapFile, SavedNames names) {
    std::vector<std::pair<std::string, std::string>> files;
    const std::string prefix = Stem(mapFile) + "-";
    const ExportedLevel exported =
        names == SavedNames::AfterTheMap ? MapFromLevel(WithoutFileNames(level), prefix) : MapFromLevel(level, prefix);
    files.emplace_back(mapFile, tiled::WriteMapJson(exported.map));
    // Tile sets before keptTilesets are passed over and get no entry here; one with an empty
    // source has no path of its own to write to.
    for (size_t i = exported.keptTilesets; i < exported.map.tilesets.size(); ++i) {
        const tiled::Tileset& set = exported.map.tilesets[i];
        if (!set.source.empty()) files.emplace_back(FileBeside(mapFile, set.source), tiled::WriteTilesetJson(set));
    }
    for (const auto& [file, bytes] : exported.pictures) {
        files.emplace_back(FileBeside(mapFile, file), std::string(bytes.begin(), bytes.end()));
    }
    return files;
}

std::vector<std::string> FilesOfLoadedMap(const LevelDescription& level, const std::string& mapFile) {
    std::vector<std::string> files = {mapFile};
    auto add = [&](const TileSetFiles& named) {
        if (named.image.empty()) return;
        if (!named.source.empty()) files.push_back(FileBeside(mapFile, named.source));
        // The picture's path is relative to its tile set, and that one's to the map, hence two
        // steps: for "maps/cavern.tmj", source "sets/rock.tsj" and image "rock.png" give
        // "maps/sets/rock.png".
        files.push_back(FileBeside(mapFile, FileBeside(named.source, named.image)));
    };
    for (const LayerDescription& layer : level.layers) add(layer.tileSet.files);
    add(level.boundFiles);
    return files;
}

std::string SaveLevel(const LevelDescription& level, const std::string& mapFile, std::vector<std::string>& own,
                      SavedNames names) {
    std::vector<std::pair<std::string, std::string>> files;
    try {
        files = SavedLevelFiles(level, mapFile, names);
    } catch (const std::exception& error) {
        return "Not saved: " + std::string(error.what());
    }
    // A file that already holds what it would get (a picture the map shows unchanged) is left
    // alone; every other one is checked before any is written: one in the way leaves all as they were.
    std::vector<std::pair<std::string, std::string>> changed;
    for (auto& [file, bytes] : files) {
        if (PlayerFileHolds(file, bytes)) continue;
        // This comes after the comparison above, so a foreign file that already has the right
        // bytes does not stop the save.
        if (PlayerFileExists(file) && !IsOwn(file, own)) {
            return "Not saved: " + OneLine(file) + " is already there and is not this map's";
        }
        const std::string problem = CheckWritable(file);
        if (!problem.empty()) return "Not saved: " + problem;
        // The moves empty this entry of `files`, so from here on only `changed` is used.
        changed.emplace_back(std::move(file), std::move(bytes));
    }
    // Each file whole; in the page each is offered as a download instead.
    for (const auto& [file, bytes] : changed) {
        const std::string problem = SaveForPlayer(file, bytes);
        if (!problem.empty()) return "Not saved: " + problem;
        // Added only once written, so the next save may replace it.
        own.push_back(file);
    }
    return "Saved " + mapFile;
}

}  // namespace quorvale
