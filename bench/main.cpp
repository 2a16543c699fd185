// quorvale_bench: the frame of the game measured scene by scene, beside plain Chipmunk stepping
// the same bodies. Prints a table and one JSON line per scene and mode.
//
//   quorvale_bench [--broadphase level|old|tree|hash30] [--scenes start,pile500,squids200,b500,...]
//                  [--warmup N] [--frames N] [--heavy-frames N] [--variant group,onejoint,unlimited]
//                  [--shots DIR] [--shot-every K] [--settled-only] [--renderer cpu|gl|auto] [--cpu-bands N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/game_scene.hpp"
#include "bench/measure.hpp"
#include "bench/raw_scene.hpp"
#include "bench/scene_plan.hpp"
#include "bench/user_hand.hpp"
#include "platform/recorder.hpp"
#include "platform/run_options.hpp"

namespace quorvale::bench {
namespace {

constexpr float kBurstSpeed = 3000.0f;  // far beyond anything gravity or the arrows give
// Ends a filled scene's setup even if some squids are still unreleased; the measurement then
// starts with whatever has been spawned.
constexpr int32_t kMostSetupFrames = 900;
constexpr int32_t kMostBuildFrames = 5400;  // a user-built scene: 90 seconds of the game at most

struct Options {
    Broadphase broadphase = Broadphase::Level;
    std::vector<std::string> scenes = {
        "start", "pile500", "pile1000", "squids200", "b500", "b2000", "b5000", "b500s50", "b500s200"};
    int32_t warmup = 60;
    int32_t frames = 90;
    int32_t heavyFrames = 45;  // scenes of 5,000 balls
    RawVariant variant;
    std::string shots;
    int32_t shotEvery = 30;
    bool settledOnly = false;
    quorvale::DebugView debugView = quorvale::DebugView::Off;  // the sandbox's debug view in every frame
    quorvale::RendererChoice renderer = quorvale::RendererChoice::Gl;
    int32_t cpuBands = 0;
};

// Empty parts are dropped, so "a,,b," gives a and b. An empty text gives an empty list, and as
// --scenes then runs nothing.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// Overwrites the whole spec first, so nothing is left from an earlier name. A name that is refused
// may still have changed the spec, so callers must look at the result before using it.
bool ParseSceneName(const std::string& name, SceneSpec& scene) {
    scene = SceneSpec{};
    scene.name = name;
    if (name == "start") return true;
    int balls = 0, squids = 0, target = 0;
    char rest = 0;
    // The extra %c catches trailing text: "pile500" converts one field and is taken, while
    // "pile500x" converts two and is refused. Both patterns fill the same target, and the first
    // letter then tells the kind.
    if (std::sscanf(name.c_str(), "pile%d%c", &target, &rest) == 1 ||
        std::sscanf(name.c_str(), "squids%d%c", &target, &rest) == 1) {
        scene.kind = name[0] == 'p' ? SceneSpec::Kind::Pile : SceneSpec::Kind::Squids;
        scene.target = target;
        return target > 0;
    }
    // The longer pattern has to be tried first: "b500s50" would match b%d as well and leave the
    // squids at 0. "b500" converts only one field of the longer pattern and falls to the second,
    // with squids still 0.
    if (std::sscanf(name.c_str(), "b%ds%d", &balls, &squids) == 2 || std::sscanf(name.c_str(), "b%d", &balls) == 1) {
        scene.balls = balls;
        scene.squids = squids;
        return balls >= 0 && squids >= 0;
    }
    return false;
}

// Returns the exit code, so that main can end with it in one statement. The text goes to stderr
// and stays out of the table and JSON on stdout.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "quorvale_bench: %s\n", problem.c_str());
    return 2;
}

// Figures of one scene in one mode (settled or under rain).
struct Tally {
    // One entry for each frame run by step(), kept whole because the report takes medians, which a
    // running sum could not give.
    std::vector<double> physics, physicsCpu, passes, render, renderCpu, frame, rawPhysics, rawCpu, rawFrame;
    // The frames measured after, with one frame in flight (see InFlightFrames).
    std::vector<double> frameInFlight, physicsInFlight;
    int32_t drawCallsMost = 0;
    float maxSpeed = 0.0f, rawMaxSpeed = 0.0f;
    int32_t bursts = 0, rawBursts = 0;
    int32_t crossings = 0, rawCrossings = 0;
    int32_t squidsLost = 0, rawSquidsLost = 0;
    int32_t frames = 0;
    // The body counts in the report come from here: they are those of the last tallied frame, not
    // an average over the run.
    FrameFacts last, rawLast;
};

// Takes one frame of both worlds: g and gf from the game, r and rf from the raw scene. Times are
// collected, speeds and draw calls keep their highest value, crossings and lost squids are summed.
void Add(Tally& t, const FrameTimes& g, const FrameFacts& gf, const RawTimes& r, const FrameFacts& rf) {
    t.physics.push_back(g.physics);
    t.physicsCpu.push_back(g.physicsCpu);
    t.rawCpu.push_back(r.physicsCpu);
    t.passes.push_back(g.passes);
    t.render.push_back(g.render);
    t.renderCpu.push_back(g.renderCpu);
    t.frame.push_back(g.frame);
    t.rawPhysics.push_back(r.physics);
    t.rawFrame.push_back(r.frame);
    t.drawCallsMost = std::max(t.drawCallsMost, g.drawCalls);
    t.maxSpeed = std::max(t.maxSpeed, gf.maxSpeed);
    t.rawMaxSpeed = std::max(t.rawMaxSpeed, rf.maxSpeed);
    // Counts frames, not bodies: maxSpeed is already the fastest body's, so ten bodies over the
    // limit in one frame add 1. A speed of exactly 3000 does not count.
    t.bursts += gf.maxSpeed > kBurstSpeed ? 1 : 0;
    t.rawBursts += rf.maxSpeed > kBurstSpeed ? 1 : 0;
    t.crossings += gf.crossings;
    t.rawCrossings += rf.crossings;
    t.squidsLost += gf.squidsLost;
    t.rawSquidsLost += rf.squidsLost;
    ++t.frames;
    t.last = gf;
    t.rawLast = rf;
}

// A minute is 3600 frames at 60 frames a second: 3 squids lost in 90 frames give 3 * 3600 / 90 =
// 120 per minute.
double PerMinute(int32_t count, int32_t frames) { return frames > 0 ? count * 3600.0 / frames : 0.0; }

const char* KindName(SceneSpec::Kind kind) {
    switch (kind) {
        case SceneSpec::Kind::Filled: return "filled";
        case SceneSpec::Kind::Pile: return "pile";
        case SceneSpec::Kind::Squids: return "squids";
    }
    return "?";
}

// Prints a table row, a JSON line and a line for the frames in flight, from one finished tally. It
// takes medians, so that a few slow frames do not shift the figures.
void Report(const Options& o, const SceneSpec& scene, const char* mode, const Tally& t, int32_t buildFrames) {
    const double phys = Median(t.physics), raw = Median(t.rawPhysics), frame = Median(t.frame);
    const double physCpu = Median(t.physicsCpu), rawCpu = Median(t.rawCpu);
    // Both ratios divide by the raw physics median: a game physics of 6 ms and frame of 9 ms
    // against a raw 4 ms give 1.50 and 2.25. A zero median gives 0 instead of a division by zero.
    const double physRatio = raw > 0 ? phys / raw : 0.0, frameRatio = raw > 0 ? frame / raw : 0.0;
    const double cpuRatio = rawCpu > 0 ? physCpu / rawCpu : 0.0;
    // The fields and widths follow the heading printed in main, and the arguments follow the
    // fields. A new column has to be added in all three places at the same position, or the
    // figures land under the wrong heading.
    std::printf(
        "%-9s %-7s %-6s %5d %5d %5d %4d | %7.2f %7.2f %6.2f %6.2f %7.2f %3d | %7.2f %7.2f %5.2f %5.2f %6.2f | %4d %4d | %6.0f %6.0f %3d %3d | %5.1f %5.1f | %7lld %7lld\n",
        scene.name.c_str(),
        mode,
        BroadphaseName(o.broadphase),
        t.last.balls,
        t.last.ballsInLevel,
        t.last.ballsAbove,
        t.last.squids,
        phys,
        physCpu,
        Median(t.passes),
        Median(t.render),
        frame,
        t.drawCallsMost,
        raw,
        rawCpu,
        physRatio,
        cpuRatio,
        frameRatio,
        t.crossings,
        t.rawCrossings,
        t.maxSpeed,
        t.rawMaxSpeed,
        t.bursts,
        t.rawBursts,
        PerMinute(t.squidsLost, t.frames),
        PerMinute(t.rawSquidsLost, t.frames),
        static_cast<long long>(ResidentKb()),
        static_cast<long long>(PeakResidentKb()));
    // The leading word JSON lets a script pick these lines out of the table. The values are
    // matched to the keys by position alone, and the order differs from the table's: the render
    // CPU time comes first among the times.
    std::printf(
        "JSON {\"scene\":\"%s\",\"kind\":\"%s\",\"mode\":\"%s\",\"broadphase\":\"%s\",\"frames\":%d,"
        "\"build_frames\":%d,\"balls\":%d,\"balls_in_level\":%d,\"balls_above\":%d,\"squids\":%d,"
        "\"render_cpu_ms\":%.3f,\"physics_cpu_ms\":%.3f,\"raw_cpu_ms\":%.3f,\"physics_cpu_ratio\":%.3f,\"physics_ms\":%.3f,\"passes_ms\":%.3f,\"render_ms\":%.3f,\"frame_ms\":%.3f,\"draw_calls\":%d,"
        "\"raw_physics_ms\":%.3f,\"raw_frame_ms\":%.3f,\"physics_ratio\":%.3f,\"frame_ratio\":%.3f,"
        "\"crossings\":%d,\"raw_crossings\":%d,\"max_speed\":%.0f,\"raw_max_speed\":%.0f,"
        "\"burst_frames\":%d,\"raw_burst_frames\":%d,\"squids_lost_per_min\":%.2f,\"raw_squids_lost_per_min\":%.2f,"
        "\"rss_kb\":%lld,\"peak_rss_kb\":%lld,\"frame_in_flight_ms\":%.3f,\"physics_in_flight_ms\":%.3f}\n",
        scene.name.c_str(),
        KindName(scene.kind),
        mode,
        BroadphaseName(o.broadphase),
        t.frames,
        buildFrames,
        t.last.balls,
        t.last.ballsInLevel,
        t.last.ballsAbove,
        t.last.squids,
        Median(t.renderCpu),
        physCpu,
        rawCpu,
        cpuRatio,
        phys,
        Median(t.passes),
        Median(t.render),
        frame,
        t.drawCallsMost,
        raw,
        Median(t.rawFrame),
        physRatio,
        frameRatio,
        t.crossings,
        t.rawCrossings,
        t.maxSpeed,
        t.rawMaxSpeed,
        t.bursts,
        t.rawBursts,
        PerMinute(t.squidsLost, t.frames),
        PerMinute(t.rawSquidsLost, t.frames),
        static_cast<long long>(ResidentKb()),
        static_cast<long long>(PeakResidentKb()),
        Median(t.frameInFlight),
        Median(t.physicsInFlight));
    // The ratio tells how many times its own physics the whole frame takes, here without any wait
    // for the driver.
    std::printf("%-9s %-7s in flight: frame %.2f ms, physics %.2f ms (%.2f x)\n",
                scene.name.c_str(),
                mode,
                Median(t.frameInFlight),
                Median(t.physicsInFlight),
                Median(t.physicsInFlight) > 0 ? Median(t.frameInFlight) / Median(t.physicsInFlight) : 0.0);
    // Each scene takes a while, so the lines are pushed out at once: a pipe shows them before the
    // next scene starts, and they survive if a later scene ends the process.
    std::fflush(stdout);
}

// Waits for the driver to finish drawing the game's frame, so that the raw scene then steps with
// nothing else running. The wait is the rest of the frame's drawing (the game itself overlaps it
// with the next frame): it counts in the render and frame columns.
void FinishFrameDrawing(FrameTimes& g) {
    // Both clocks are read before the wait. Wall time goes to render and frame, CPU time of all
    // threads to renderCpu alone: a wait of 2 ms in which the driver's threads use 3.5 ms adds 2,
    // 2 and 3.5. The physics times stay as they were.
    const Clock::time_point start = Clock::now();
    const double cpu = ProcessCpuMs();
    FinishDrawing();
    const double wait = MillisSince(start);
    g.renderCpu += ProcessCpuMs() - cpu;
    g.render += wait;
    g.frame += wait;
}

// One frame of a scene built through the game's controls: the hand's input, the game's frame, and
// the raw scene given what the controls made, stepped once the driver has drawn the game's frame.
void ControlledFrame(UserHand& hand, GameScene& game, RawScene& raw, FrameFacts& gf, FrameFacts& rf, FrameTimes& g,
                     RawTimes& r) {
    // The hand decides from what the previous frame left on view, and its input is injected before
    // the game's frame is run.
    for (const ScriptEvent& event : hand.NextFrame(game.WhatAUserSees())) InjectInput(event);
    GameScene::Made made;
    g = game.ControlledFrame(gf, made);
    // A frame hands over at most one ball and one squid, and either can be absent. They are added
    // before the raw step below, so both worlds hold the new body from the same frame on.
    if (made.ball) raw.AddBall(*made.ball);
    if (made.squid) raw.AddSquid(*made.squid);
    FinishFrameDrawing(g);
    // Setup and rain are both off: spawning of the raw scene's own would add bodies that the
    // controls never made, and the two worlds would no longer compare.
    r = raw.Frame(false, false, rf);
}

// A filled scene's frame: the scene's own spawning in both.
void FilledFrame(bool setup, bool rain, GameScene& game, RawScene& raw, FrameFacts& gf, FrameFacts& rf, FrameTimes& g,
                 RawTimes& r) {
    // Both scenes get the same flags in the same frame, which keeps their spawning in step. The
    // drawing is finished in between, as in ControlledFrame.
    g = game.Frame(setup, rain, gf);
    FinishFrameDrawing(g);
    r = raw.Frame(setup, rain, rf);
}

// A pile is built when the level holds its target or the hand found no more room in it.
bool Built(const SceneSpec& scene, const FrameFacts& facts, const UserHand& hand) {
    // Before the first frame all counts are 0 and a target is above 0, so neither count is reached
    // yet. For squids200 the count has to be 201, the player's squid included.
    switch (scene.kind) {
        case SceneSpec::Kind::Filled: return true;
        case SceneSpec::Kind::Pile: return facts.ballsInLevel >= scene.target || hand.LevelFull();
        case SceneSpec::Kind::Squids: return facts.squids - 1 >= scene.target;  // beside the player's
    }
    return true;
}

// Runs one scene from building to report: build or setup, an untallied warm-up, then a settled
// part and a part under rain. The same two worlds go through all of it, so each part starts from
// what the one before left.
void RunScene(const Options& o, const ScenePlan& plan, const SceneSpec& scene) {
    GameScene game(plan, scene, o.broadphase, o.debugView);
    // Made after the game scene, because it takes its level from it.
    RawScene raw(plan, scene, o.broadphase, game.Level(), o.variant);
    // Shared by the lambdas below and overwritten by every step, so they hold the latest frame
    // only. A tally must be fed before the next step.
    FrameFacts gf, rf;
    FrameTimes g;
    RawTimes r;
    const bool controlled = scene.kind != SceneSpec::Kind::Filled;
    UserHand hand;
    int32_t buildFrames = 0;
    if (controlled) {
        hand.Do(scene.kind == SceneSpec::Kind::Pile ? UserHand::Doing::FillLevel : UserHand::Doing::ClickSquids);
        // Built() reads the facts that the frame before wrote into gf. The counter outlives the
        // loop because the report prints it; a filled scene leaves it at 0.
        for (; buildFrames < kMostBuildFrames && !Built(scene, gf, hand); ++buildFrames) {
            ControlledFrame(hand, game, raw, gf, rf, g, r);
        }
        // Asks again instead of comparing the counter, since the scene may be completed by the
        // very last frame allowed. A scene that is not built is still measured, with the bodies it
        // has.
        if (!Built(scene, gf, hand))
            std::fprintf(stderr, "quorvale_bench: %s not built in %d frames\n", scene.name.c_str(), buildFrames);
        hand.Do(UserHand::Doing::Nothing);
    } else {
        // Both worlds must have released their squids before setup ends. They are stepped together
        // until then, even if one is done earlier.
        for (int32_t i = 0; i < kMostSetupFrames && !(game.AllSquidsReleased() && raw.AllSquidsReleased()); ++i) {
            FilledFrame(true, false, game, raw, gf, rf, g, r);
        }
    }
    // The measured step, with both worlds run one after the other. A user-built scene ignores the
    // rain flag here: its rain comes from what the hand was told to do before the loop.
    auto step = [&](bool rain) {
        if (controlled) {
            ControlledFrame(hand, game, raw, gf, rf, g, r);
        } else {
            FilledFrame(false, rain, game, raw, gf, rf, g, r);
        }
    };
    // The game as it really runs: nothing waits for the driver after a frame, which it draws on the
    // other core while the game works out the next one (the renderer waits only for the frame
    // before). The raw scene is not stepped here (it would run beside the driver): it is given
    // what the controls made and stays paused.
    auto stepInFlight = [&](bool rain) {
        // Only g and gf are renewed here, while r and rf keep the values of the last full step.
        // Bodies still go to the raw scene, so that it has them when the rain part steps it again.
        if (controlled) {
            for (const ScriptEvent& event : hand.NextFrame(game.WhatAUserSees())) InjectInput(event);
            GameScene::Made made;
            g = game.ControlledFrame(gf, made);
            if (made.ball) raw.AddBall(*made.ball);
            if (made.squid) raw.AddSquid(*made.squid);
        } else {
            g = game.Frame(false, rain, gf);
        }
    };
    // These frames are thrown away: they let the bodies settle and the caches fill before anything
    // is tallied.
    for (int32_t i = 0; i < o.warmup; ++i) step(false);
    // Big scenes are measured over fewer frames to keep the run short: by default b5000 gets 45
    // where b2000 gets 90.
    const int32_t frames = scene.balls >= 5000 ? o.heavyFrames : o.frames;
    // Counts on through both parts, so the rain shots do not overwrite the settled ones: with the
    // defaults settled writes 000 to 002 and rain starts at 003.
    int32_t shot = 0;
    // Settled must come first: rain adds bodies that are not taken away again.
    for (bool rain : {false, true}) {
        if (rain && o.settledOnly) break;
        // Under rain a user-built scene has the left button held again, over the same places.
        if (controlled) hand.Do(rain ? UserHand::Doing::RainBalls : UserHand::Doing::Nothing);
        Tally t;
        for (int32_t i = 0; i < frames; ++i) {
            step(rain);
            Add(t, g, gf, r, rf);
            // Taken after Add, so the cost of the screenshot is not in this frame's figures.
            if (!o.shots.empty() && i % o.shotEvery == 0) {
                char name[64];
                std::snprintf(
                    name, sizeof name, "/%s-%s-%03d.png", scene.name.c_str(), BroadphaseName(o.broadphase), shot++);
                game.Screenshot(o.shots + name);
            }
        }
        // Continues the same world for as many frames again, now without waiting for the driver.
        // Only two times are kept: crossings, bursts and lost squids of these frames are not in
        // the tally.
        for (int32_t i = 0; i < frames; ++i) {
            stepInFlight(rain);
            t.frameInFlight.push_back(g.frame);
            t.physicsInFlight.push_back(g.physics);
        }
        // The last frame may still be drawing. Without this wait its rest would fall into the
        // first measured frame of the next part or scene.
        FinishDrawing();
        Report(o, scene, rain ? "rain" : "settled", t, buildFrames);
    }
}

}  // namespace
}  // namespace quorvale::bench

// Checks all options and scene names before it opens the window. Anything refused, and a window
// that does not open, ends with code 2.
int main(int argc, char** argv) {
    using namespace quorvale::bench;
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value matches none of the branches that need one and
        // ends in the final else, as incomplete.
        const bool hasValue = i + 1 < argc;
        if (arg == "--broadphase" && hasValue) {
            if (!ParseBroadphase(argv[++i], o.broadphase)) return Usage("unknown broadphase " + std::string(argv[i]));
        } else if (arg == "--scenes" && hasValue) {
            // Replaces the default list instead of adding to it.
            o.scenes = SplitCommas(argv[++i]);
        } else if (arg == "--warmup" && hasValue) {
            o.warmup = std::atoi(argv[++i]);
        } else if (arg == "--frames" && hasValue) {
            // At least one frame, so the medians have a value to work on. Text that is no number
            // reads as 0 and becomes 1.
            o.frames = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--heavy-frames" && hasValue) {
            o.heavyFrames = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--variant" && hasValue) {
            // Variants only switch flags on, so several can be combined in one list or by
            // repeating the option.
            for (const std::string& v : SplitCommas(argv[++i])) {
                if (v == "group")
                    o.variant.tentacleGroup = true;
                else if (v == "onejoint")
                    o.variant.oneJointPerLink = true;
                else if (v == "unlimited")
                    o.variant.unlimitedJoints = true;
                else
                    return Usage("unknown variant " + v);
            }
        } else if (arg == "--shots" && hasValue) {
            o.shots = argv[++i];
        } else if (arg == "--shot-every" && hasValue) {
            // Never below 1, because the frame number is divided by it to choose the shots; 0
            // would be a division by zero.
            o.shotEvery = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--settled-only") {
            o.settledOnly = true;
        } else if (arg == "--renderer" && hasValue) {
            const std::string renderer = argv[++i];
            if (renderer == "cpu")
                o.renderer = quorvale::RendererChoice::Cpu;
            else if (renderer == "gl")
                o.renderer = quorvale::RendererChoice::Gl;
            else if (renderer == "auto")
                o.renderer = quorvale::RendererChoice::Auto;
            else
                return Usage("--renderer takes cpu, gl or auto");
        } else if (arg == "--cpu-bands" && hasValue) {
            o.cpuBands = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--debug-view" && hasValue) {
            const std::string view = argv[++i];
            // Other values are refused here, which is why the choice below needs to test for "1"
            // only.
            if (view != "1" && view != "2")
                return Usage("--debug-view takes 1 (shapes and joints) or 2 (with contacts)");
            o.debugView = view == "1" ? quorvale::DebugView::ShapesAndJoints : quorvale::DebugView::WithContacts;
        } else {
            return Usage("unknown or incomplete option " + arg);
        }
    }
    // All names are read before any scene runs: a typing error in the last one would otherwise
    // show only after the others had been measured.
    std::vector<SceneSpec> scenes_to_run;
    for (const std::string& name : o.scenes) {
        SceneSpec scene;
        if (!ParseSceneName(name, scene))
            return Usage("unknown scene " + name + " (start, pileN, squidsN, bN or bNsM)");
        // Marks table rows, JSON and screenshot names, so runs with the debug view are not mixed
        // up with plain ones. Added after parsing, which works on the plain name.
        if (o.debugView != quorvale::DebugView::Off)
            scene.name += "+dv" + std::to_string(static_cast<int>(o.debugView));
        scenes_to_run.push_back(scene);
    }
    std::string error;
    if (!OpenBenchWindow(!o.shots.empty(), error, o.renderer, o.cpuBands)) return Usage("no headless window: " + error);
    std::printf("renderer: %s\n", quorvale::ActiveRenderer().c_str());
    // One constant plan serves every scene, so no scene can change what the next one starts from.
    const ScenePlan plan;
    std::printf(
        "Median ms per frame; raw = plain Chipmunk, same bodies and broadphase. Speeds px/s; bursts: frames "
        "with a body over %.0f px/s; lost: squids per minute.\n",
        static_cast<double>(kBurstSpeed));
    // The widths repeat those of the row in Report, with text in place of numbers.
    std::printf(
        "%-9s %-7s %-6s %5s %5s %5s %4s | %7s %7s %6s %6s %7s %3s | %7s %7s %5s %5s %6s | %4s %4s | %6s %6s %3s %3s | %5s %5s | %7s %7s\n",
        "scene",
        "mode",
        "bphase",
        "balls",
        "in",
        "above",
        "sqd",
        "physics",
        "ph_cpu",
        "passes",
        "render",
        "frame",
        "dc",
        "raw",
        "raw_cpu",
        "ph/r",
        "cpu/r",
        "fr/r",
        "crx",
        "rcrx",
        "vmax",
        "rvmax",
        "bu",
        "rbu",
        "lost",
        "rlost",
        "rss_kb",
        "peak_kb");
    // Each scene makes its own pair of worlds, but all run in one process. The peak memory never
    // goes down, so a small scene after a big one still shows the big one's peak: order matters
    // when comparing it.
    for (const SceneSpec& scene : scenes_to_run) RunScene(o, plan, scene);
    return 0;
}
