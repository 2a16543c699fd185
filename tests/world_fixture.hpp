// Fixtures that build the real level 0 in a GL-free recording window, with or without the game's
// start-up (the player's squid), and release everything afterwards.
#pragma once

#include <gtest/gtest.h>

#include "app/game.hpp"
#include "level/level.hpp"
#include "objects/ball.hpp"
#include "objects/squid.hpp"
#include "objects/tentacle.hpp"
#include "platform/recorder.hpp"

namespace quorvale::testing {

inline void OpenTestWindow() {
    OpenRecordingWindow(1024, 768);
    RegisterEmbeddedPictures();
    LoadBallImages();
}

// Level 0 loaded, no objects.
class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenTestWindow();
        PrepareGame();
        Game().CurrentLevel->Init(kSubStepsPerFrame);
        Game().CurrentLevel->Load(0);
    }
    void TearDown() override { EndGame(); }

    TLayer& Foreground() { return *Game().CurrentLevel->_FGLayer; }
    CPSpace& World() { return *Game().CurrentLevel->_FGLayer->spaceMap; }
    const std::shared_ptr<TLayer>& ForegroundRef() { return Game().CurrentLevel->_FGLayer; }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            for (int s = 0; s < Game().CurrentLevel->_steps; ++s) World().DoStep(Game().CurrentLevel->_dt);
        }
    }
};

// The game as StartGame leaves it: level 0 and the player's squid.
class GameTest : public LevelTest {
protected:
    void SetUp() override {
        OpenTestWindow();
        PrepareGame();
        StartGame();
    }
};

}  // namespace quorvale::testing
