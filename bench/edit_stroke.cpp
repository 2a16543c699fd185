// quorvale_edit_bench: what a paint stroke costs the frames it spans. Level 0 with a settled pile
// of balls (1,000 by default); a stroke of bound code 15 over 100 cells through the pile, 10 cells
// a frame, is painted again and again (undone between, unmeasured) and each painted frame (the
// edit, its collision, the bodies it cuts, then the game's frame) is timed against frames without
// a stroke. Two ways to follow an edit's collision: the partial rebuild the editor uses (only the
// changed cells' segments) and, as the before, rebuilding every static segment of the map. Times are
// the thread's CPU time.
//
//   quorvale_edit_bench [--balls N] [--strokes N]
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/editor_host.hpp"
#include "app/game.hpp"
#include "bench/game_scene.hpp"
#include "bench/measure.hpp"
#include "editor/cut_bodies.hpp"
#include "editor/edit_model.hpp"
#include "editor/live_collision.hpp"
#include "objects/ball.hpp"
#include "physics/space.hpp"
#include "platform/kit.hpp"
#include "tiles/static_map.hpp"

namespace quorvale::bench {
namespace {

// The thread's CPU time: on a machine shared with other work, wall time mostly measures the others.
double CpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

constexpr int32_t kCellsPerFrame = 10;
constexpr int32_t kStrokeCells = 100;
constexpr int32_t kStrokeRow = 19;  // y 456..480: through the pile's upper part

enum class Rebuild { Partial, WholeMap };

// Every static segment out of the space and the layer's whole static map built again from its
// cells: what following an edit costs without the partial rebuild.
void RebuildWholeMap(const EditModel& model) {
    TLayer& fg = *Game().CurrentLevel->_FGLayer;
    std::vector<const CPShape*> statics;
    fg.spaceMap->EachShape([&](const ShapeInfo& s) {
        if (s.isStatic) statics.push_back(s.object);
    });
    for (const CPShape* shape : statics) fg.spaceMap->RemoveStaticShape(shape);
    fg.MapData = model.Level().Foreground()->tiles;
    fg.BoundMap = model.Level().Foreground()->bounds;
    fg.ConstructStaticMap();
}

// The bound segments the changed cells now make (the whole-map rebuild's bodies are cleared by them).
std::vector<StaticSegment> SegmentsOfChangedCells(const EditResult& result) {
    std::vector<StaticSegment> segments;
    for (const CellChange& change : result.changes) {
        const BoundSegments made = SegmentsOfBoundCode(change.after, change.cell.x, change.cell.y, 24, 24);
        for (int32_t i = 0; i < made.count; ++i) {
            const auto& [a, b] = made.segment[static_cast<size_t>(i)];
            segments.push_back({a, b, 0.0f, 0});
        }
    }
    return segments;
}

// The cells of the stroke: row kStrokeRow left to right, then on along the row above.
Cell StrokeCell(int32_t i, int32_t mapW) {
    return i < mapW ? Cell{i, kStrokeRow} : Cell{mapW - 1 - (i - mapW), kStrokeRow - 1};
}

struct Figures {
    std::vector<double> plain, painted;  // whole frames
    std::vector<double> edits;           // the edit alone: cells, collision and the bodies it cuts
};

void Measure(Rebuild rebuild, int32_t balls, int32_t strokes, Figures& out) {
    PrepareGame();
    StartGame();
    for (int32_t k = 0; k < balls; ++k) {
        const float x = 40.0f + static_cast<float>(k % 60) * 32.0f;
        const float y = 40.0f + static_cast<float>(k / 60) * 28.0f;
        TBall::Spawn(Game().CurrentLevel->_FGLayer, Vec2(x, y), kDroppedBall);
    }
    for (int32_t i = 0; i < 300; ++i) GameFrame();  // the pile settles
    EditModel model(*Game().CurrentLevel->_description);
    LiveCollision live(*Game().CurrentLevel);  // used by the partial rebuild only
    model.SetLayer(EditLayer::Bounds);
    model.Choose(15);
    const int32_t mapW = Game().CurrentLevel->_FGLayer->MapW;
    for (int32_t s = 0; s < strokes; ++s) {
        for (int32_t i = 0; i < 10; ++i) {
            const double t = CpuMillis();
            GameFrame();
            out.plain.push_back(CpuMillis() - t);
        }
        for (int32_t f = 0; f < kStrokeCells / kCellsPerFrame; ++f) {
            const double t = CpuMillis();
            EditResult result;
            for (int32_t c = f * kCellsPerFrame; c < (f + 1) * kCellsPerFrame; ++c) {
                const Cell cell = StrokeCell(c, mapW);
                EditResult step = c == 0 ? model.BeginStroke(cell, false) : model.ContinueStroke(cell);
                result.changes.insert(result.changes.end(), step.changes.begin(), step.changes.end());
            }
            if (rebuild == Rebuild::Partial) {
                live.Apply(model, result);
                ClearBodiesCutBy(GameForEditor(), live.Added());
            } else {
                RebuildWholeMap(model);
                ClearBodiesCutBy(GameForEditor(), SegmentsOfChangedCells(result));
            }
            out.edits.push_back(CpuMillis() - t);
            GameFrame();
            out.painted.push_back(CpuMillis() - t);
        }
        model.EndStroke();
        const EditResult undone = model.Undo();
        if (rebuild == Rebuild::Partial) {
            live.Apply(model, undone);
        } else {
            RebuildWholeMap(model);
        }
        for (int32_t i = 0; i < 20; ++i) GameFrame();
    }
    EndGame();
}

int Main(int argc, char** argv) {
    int32_t balls = 1000, strokes = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--balls") {
            balls = std::atoi(argv[i + 1]);
        } else if (option == "--strokes") {
            strokes = std::atoi(argv[i + 1]);
        } else {
            std::fprintf(stderr, "quorvale_edit_bench: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    std::string error;
    if (!OpenBenchWindow(false, error)) {
        std::fprintf(stderr, "quorvale_edit_bench: %s\n", error.c_str());
        return 1;
    }
    for (const Rebuild rebuild : {Rebuild::WholeMap, Rebuild::Partial}) {
        Figures f;
        Measure(rebuild, balls, strokes, f);
        const char* name = rebuild == Rebuild::Partial ? "partial" : "whole-map";
        const double plain = Median(f.plain), painted = Median(f.painted);
        const double worst = *std::max_element(f.painted.begin(), f.painted.end());
        const double edit = Median(f.edits);
        std::printf(
            "%s rebuild, %d balls, CPU ms: frames without a stroke %.2f, with 10 cells of a stroke %.2f "
            "(median of %zu; slowest %.2f): %+.2f; the edit alone %.3f\n",
            name,
            balls,
            plain,
            painted,
            f.painted.size(),
            worst,
            painted - plain,
            edit);
        std::printf(
            "{\"rebuild\": \"%s\", \"balls\": %d, \"plain_ms\": %.3f, \"painted_ms\": %.3f, "
            "\"worst_ms\": %.3f, \"edit_ms\": %.3f}\n",
            name,
            balls,
            plain,
            painted,
            worst,
            edit);
    }
    return 0;
}

}  // namespace
}  // namespace quorvale::bench

int main(int argc, char** argv) { return quorvale::bench::Main(argc, argv); }
