// quorvale_level_bench: how long a level takes to read and build, and what a frame costs on it.
//
//   quorvale_level_bench [--side N] [--balls N] [--frames N]
//
// Level 0 is written as a Tiled map (its .tmj, tile sets and pictures) into a temporary folder and
// read back and built as --level does; so is a generated map of N x N cells (1,024 by default)
// whose solid cells carry a collision shape (a rectangle on the tile), so that building it makes
// its static segments. Each load is the map read, turned into a level and built (tile sets,
// layers, segments). Then both levels run the game's own frame (headless, drawn by the real
// renderer) with the same number of balls dropped around the player's start. Prints one line per
// figure and one JSON line.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "bench/game_scene.hpp"
#include "level/builtin_levels.hpp"
#include "level/level.hpp"
#include "level/tiled_level.hpp"
#include "maps/tiled_map.hpp"
#include "objects/ball.hpp"
#include "platform/kit.hpp"

namespace quorvale::bench {
namespace {

using Clock = std::chrono::steady_clock;

double MillisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Level 0 as --export-level writes it.
std::filesystem::path ExportLevelZero(const std::filesystem::path& dir) {
    const ExportedLevel exported = MapFromLevel(Level0Description());
    WriteFile(dir / "level0.tmj", tiled::WriteMapJson(exported.map));
    for (const tiled::Tileset& set : exported.map.tilesets) {
        if (!set.source.empty()) WriteFile(dir / set.source, tiled::WriteTilesetJson(set));
    }
    for (const auto& [name, bytes] : exported.pictures) WriteFile(dir / name, std::string(bytes.begin(), bytes.end()));
    return dir / "level0.tmj";
}

// A map of side x side cells of 24 pixels: rolling ground with caves under it and floating
// blocks above, every solid cell a brick whose tile carries a rectangle collision shape. The top
// left is open around level 0's start (450, 300).
std::filesystem::path GenerateBigMap(const std::filesystem::path& dir, int32_t side) {
    const auto picture = BuiltInResource("L1TileSet.png");
    WriteFile(dir / "tiles.png", std::string(picture->begin(), picture->end()));
    std::string data;
    data.reserve(static_cast<size_t>(side) * static_cast<size_t>(side) * 2);
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            const int32_t ground = 24 + static_cast<int32_t>(6.0 * std::sin(x / 9.0) + 3.0 * std::sin(x / 3.7));
            const bool cave = ((x / 7) + (y / 5)) % 4 == 0 && y > ground + 2;
            const bool block = y < ground && y > 14 && (x * 31 + y * 17) % 97 == 0;
            const bool solid = (y >= ground && !cave) || block;
            if (x || y) data += ',';
            data += solid ? '1' : '0';
        }
    }
    const std::string s = std::to_string(side);
    const std::string map =
        R"({"type":"map","version":"1.8","tiledversion":"1.8.2","orientation":"orthogonal","renderorder":"right-down",)"
        R"("infinite":false,"width":)" +
        s + R"(,"height":)" + s +
        R"(,"tilewidth":24,"tileheight":24,)"
        R"("nextlayerid":2,"nextobjectid":1,"tilesets":[{"firstgid":1,"name":"bricks","image":"tiles.png",)"
        R"("imagewidth":240,"imageheight":48,"tilewidth":24,"tileheight":24,"tilecount":20,"columns":10,)"
        R"("margin":0,"spacing":0,"tiles":[{"id":0,"objectgroup":{"type":"objectgroup","name":"","draworder":"index",)"
        R"("opacity":1,"visible":true,"x":0,"y":0,"objects":[{"id":1,"name":"","type":"","rotation":0,"visible":true,)"
        R"("x":0,"y":0,"width":24,"height":24}]}}]}],"layers":[{"id":1,"name":"foreground","type":"tilelayer","x":0,"y":0,)"
        R"("width":)" +
        s + R"(,"height":)" + s + R"(,"opacity":1,"visible":true,"data":[)" + data + "]}]}";
    WriteFile(dir / "big.tmj", map);
    return dir / "big.tmj";
}

struct Loaded {
    double ms = 0.0;
    double readMs = 0.0, convertMs = 0.0, buildMs = 0.0;  // its three parts
    size_t staticShapes = 0;
};

// Read, converted and built, as --level does it.
Loaded LoadAndBuild(const std::filesystem::path& file) {
    Loaded result;
    const Clock::time_point start = Clock::now();
    const tiled::FileReader disk = tiled::DiskReader();
    const tiled::Map map = tiled::ReadMap(file, disk);
    result.readMs = MillisSince(start);
    const Clock::time_point converting = Clock::now();
    MapLevel level = LevelFromMap(map, file.string(), disk);
    result.convertMs = MillisSince(converting);
    const Clock::time_point building = Clock::now();
    TLevel built;
    built.Init(kSubStepsPerFrame);
    built.LoadDescription(std::make_shared<const LevelDescription>(std::move(level.level)));
    result.buildMs = MillisSince(building);
    result.ms = MillisSince(start);
    result.staticShapes = static_cast<size_t>(built._FGLayer->spaceMap->StaticShapeCount());
    return result;
}

// The game's frame on the chosen level with `balls` balls dropped in a block around the start.
double FrameMillis(int32_t balls, int32_t frames) {
    PrepareGame();
    StartGame();
    const CPVect start = ChosenLevel().description ? ChosenLevel().description->playerStart : Vec2(450, 300);
    for (int32_t k = 0; k < balls; ++k) {
        const float x = start.x - 250.0f + static_cast<float>(k % 25) * 20.0f;
        const float y = start.y - 250.0f + static_cast<float>(k / 25) * 12.0f;
        TBall::Spawn(Game().CurrentLevel->_FGLayer, Vec2(x, y), kDroppedBall);
    }
    for (int32_t i = 0; i < 60; ++i) GameFrame();  // settle
    std::vector<double> times;
    for (int32_t i = 0; i < frames; ++i) {
        const Clock::time_point t = Clock::now();
        GameFrame();
        times.push_back(MillisSince(t));
    }
    EndGame();
    return Median(times);
}

int Main(int argc, char** argv) {
    int32_t side = 1024, balls = 500, frames = 240;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int32_t value = std::atoi(argv[i + 1]);
        if (option == "--side") {
            side = value;
        } else if (option == "--balls") {
            balls = value;
        } else if (option == "--frames") {
            frames = value;
        } else {
            std::fprintf(stderr, "quorvale_level_bench: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    std::string error;
    if (!OpenBenchWindow(false, error)) {
        std::fprintf(stderr, "quorvale_level_bench: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quorvale-level-bench";
    std::filesystem::create_directories(dir);
    const std::filesystem::path level0 = ExportLevelZero(dir);
    const std::filesystem::path big = GenerateBigMap(dir, side);

    std::vector<double> level0Loads;
    Loaded level0Loaded;
    for (int i = 0; i < 21; ++i) level0Loads.push_back((level0Loaded = LoadAndBuild(level0)).ms);
    std::vector<double> bigLoads;
    Loaded bigLoaded;
    for (int i = 0; i < 3; ++i) bigLoads.push_back((bigLoaded = LoadAndBuild(big)).ms);
    std::printf("level 0 from its .tmj: %.2f ms (median of 21), %zu static shapes\n",
                Median(level0Loads),
                level0Loaded.staticShapes);
    std::printf(
        "%d x %d map with collision shapes: %.0f ms (median of 3), %zu static shapes; the last: read %.0f ms, "
        "made a level %.0f ms, built %.0f ms\n",
        side,
        side,
        Median(bigLoads),
        bigLoaded.staticShapes,
        bigLoaded.readMs,
        bigLoaded.convertMs,
        bigLoaded.buildMs);

    const tiled::FileReader disk = tiled::DiskReader();
    ChooseLevel({std::make_shared<const LevelDescription>(
                     LevelFromMap(tiled::ReadMap(level0, disk), level0.string(), disk).level),
                 level0.string()});
    const double level0Frame = FrameMillis(balls, frames);
    ChooseLevel(
        {std::make_shared<const LevelDescription>(LevelFromMap(tiled::ReadMap(big, disk), big.string(), disk).level),
         big.string()});
    const double bigFrame = FrameMillis(balls, frames);
    std::printf("frame with %d balls: level 0 %.2f ms, the big map %.2f ms (median of %d)\n",
                balls,
                level0Frame,
                bigFrame,
                frames);
    std::printf(
        "{\"level0_load_ms\": %.3f, \"big_side\": %d, \"big_load_ms\": %.1f, \"big_static_shapes\": %zu, "
        "\"balls\": %d, \"level0_frame_ms\": %.3f, \"big_frame_ms\": %.3f}\n",
        Median(level0Loads),
        side,
        Median(bigLoads),
        bigLoaded.staticShapes,
        balls,
        level0Frame,
        bigFrame);
    std::filesystem::remove_all(dir);
    return 0;
}

}  // namespace
}  // namespace quorvale::bench

int main(int argc, char** argv) { return quorvale::bench::Main(argc, argv); }
