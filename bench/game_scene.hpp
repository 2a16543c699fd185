// A benchmark scene run by the game's own code: the level, TBall, TSquid and the frame's passes,
// drawn headless through the real renderer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/frame_times.hpp"
#include "bench/measure.hpp"
#include "bench/scene_plan.hpp"
#include "bench/user_hand.hpp"
#include "overlays/debug_view.hpp"
#include "platform/run_options.hpp"

namespace quorvale {
class TBall;
}

namespace quorvale::bench {

// Opens the headless window and loads the pictures; once per process.
bool OpenBenchWindow(bool keepFrames, std::string& error, RendererChoice renderer = RendererChoice::Gl,
                     int32_t cpuBands = 0);

class GameScene {
public:
    // With a debug view, the frame draws it over the objects as the sandbox does.
    GameScene(const ScenePlan& plan, const SceneSpec& scene, Broadphase broadphase, DebugView debugView);
    ~GameScene();
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    // What the game's controls made in a frame: the places of a new ball and a new squid.
    struct Made {
        std::optional<CPVect> ball, squid;
    };
    // One frame as the game runs it, with the scene's spawning in place of the controls.
    // Setting up: squids are released as places come free. Measuring with rain: one ball per frame.
    FrameTimes Frame(bool setup, bool rain, FrameFacts& facts);
    // One frame with the game's own controls, read from the kit's input (what a user would give).
    FrameTimes ControlledFrame(FrameFacts& facts, Made& made);
    bool AllSquidsReleased() const { return released_ >= scene_.squids; }
    std::vector<LevelSegment> Level() const;
    // What a user sees of the level: the view and the balls after the last frame.
    Sight WhatAUserSees() const;
    std::string Screenshot(const std::string& path) const;

private:
    void Spawn(bool setup, bool rain);
    // The frame from the level's update on; `start` is when it began.
    FrameTimes FinishFrame(Clock::time_point start, FrameTimes t, FrameFacts& facts);
    void Observe(FrameFacts& facts);

    const ScenePlan& plan_;
    SceneSpec scene_;
    DebugView debugView_;
    std::optional<CrossingCounter> crossings_;
    std::vector<LevelSegment> level_;
    std::vector<LevelSegment> ballSolids_;  // the level's segments that balls meet
    std::unordered_map<const TBall*, CPVect> lastPlace_;
    std::vector<CPVect> ballPlaces_;
    int32_t released_ = 0;
    int32_t rained_ = 0;
    int32_t topUps_ = 0;
    float highestBall_ = 0.0f;
};

}  // namespace quorvale::bench
