// quorvale_object_edit_bench: what an object edit costs the world. Level 0 with a grid of boxes
// drawn through the editor's object edits (300 by default); one box is moved again and again and
// each move is timed: making the plans anew from the object layers (the edit), then the world
// following it. Two ways to follow: the editor's, which remakes the moved box alone, and, as the
// before, every thing released and made anew. Times are the thread's CPU time.
//
//   quorvale_object_edit_bench [--boxes N] [--moves N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "bench/game_scene.hpp"
#include "bench/measure.hpp"
#include "editor/edit_model.hpp"
#include "editor/object_edits.hpp"
#include "objects/level_things.hpp"

namespace quorvale::bench {
namespace {

enum class Follow { Changed, Everything };

struct Figures {
    std::vector<double> edits, follows;
    int32_t made = 0;  // things made by the last follow
    size_t boxes = 0;  // drawn (those that would leave the map are refused)
};

Figures Measure(Follow follow, int32_t boxes, int32_t moves) {
    EndGame();
    PrepareGame();
    StartGame();
    EditModel model(*CurrentLevel->_description);
    // A grid of 20-pixel boxes in the open air of level 0, 30 pixels apart.
    for (int32_t i = 0; i < boxes; ++i) {
        const CPVect at = Vec2(static_cast<float>(60 + 30 * (i % 30)), static_cast<float>(40 + 30 * (i / 30)));
        const ObjectEdit edit = AddObject(model.Level(), {DrawnShape::Box, {at, at.Add(Vec2(20, 20))}});
        if (edit.after) model.ReplaceObjects(*edit.after);
    }
    FollowLevelThings(*CurrentLevel, model.SharedObjects());
    const int32_t moved = model.Level().objects.objects.front().id;
    Figures out;
    out.boxes = model.Level().objects.objects.size();
    for (int32_t i = 0; i < moves; ++i) {
        double start = ThreadCpuMs();
        const ObjectEdit edit = MoveObject(model.Level(), moved, Vec2(i % 2 == 0 ? 5.0f : -5.0f, 0.0f));
        model.ReplaceObjects(*edit.after);
        out.edits.push_back(ThreadCpuMs() - start);
        start = ThreadCpuMs();
        if (follow == Follow::Everything) ResetLevelThings();
        out.made = FollowLevelThings(*CurrentLevel, model.SharedObjects()).made;
        out.follows.push_back(ThreadCpuMs() - start);
    }
    return out;
}

}  // namespace
}  // namespace quorvale::bench

int main(int argc, char** argv) {
    using namespace quorvale::bench;
    int32_t boxes = 300, moves = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--boxes")
            boxes = std::max(1, std::atoi(argv[i + 1]));
        else if (arg == "--moves")
            moves = std::max(1, std::atoi(argv[i + 1]));
        else {
            std::fprintf(stderr, "usage: quorvale_object_edit_bench [--boxes N] [--moves N]\n");
            return 2;
        }
    }
    std::string error;
    if (!OpenBenchWindow(false, error)) {
        std::fprintf(stderr, "quorvale_object_edit_bench: no headless window: %s\n", error.c_str());
        return 1;
    }
    const Figures changed = Measure(Follow::Changed, boxes, moves);
    const Figures everything = Measure(Follow::Everything, boxes, moves);
    quorvale::EndGame();
    std::printf(
        "a move of one of %zu boxes (median of %d): the edit %.3f ms; the world follows it in %.3f ms "
        "(%d made) against %.3f ms remaking every thing (%d made)\n",
        changed.boxes,
        moves,
        Median(changed.edits),
        Median(changed.follows),
        changed.made,
        Median(everything.follows),
        everything.made);
    return 0;
}
