// Fixtures that build the real level 0 in a GL-free recording window, with or without the game's
// start-up (the player's squid), and release everything afterwards.
#pragma once

#include <gtest/gtest.h>

#include "platform/recorder.hpp"
#include "support/game_access.hpp"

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
        GameLevel().Init(kSubStepsPerFrame);
        GameLevel().Load(0);
    }
    void TearDown() override { EndGame(); }

    TLayer& Foreground() { return GameForeground(); }
    CPSpace& World() { return GameWorld(); }
    const std::shared_ptr<TLayer>& ForegroundRef() { return GameForegroundRef(); }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            for (int s = 0; s < GameLevel()._steps; ++s) World().DoStep(GameLevel()._dt);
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
