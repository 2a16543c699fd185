// quorvale_sound_bench: what the sound costs a frame at a 1,000-ball pile under rain. The same
// scene is run twice from the same start, once silent and once with the sound recording (the
// contacts read after every step, the hits picked and 800 samples mixed a frame); the world is
// the same both times, so the difference in the physics' time is the contact reading, and the
// sound's own part of the frame is timed directly. On a busy machine the two runs' physics times
// wander: the pair is run three times, alternately, and the quickest median of each kept.
//
//   quorvale_sound_bench [--frames N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "app/sound.hpp"
#include "level/level.hpp"
#include "objects/ball.hpp"
#include "objects/squid.hpp"
#include "objects/tentacle.hpp"
#include "platform/kit.hpp"
#include "platform/recorder.hpp"

namespace quorvale {
namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    std::vector<double> physics, sound, frame, scan;
    int32_t balls = 0;
};

// The game's frame without drawing: the world's update, the object passes and, when on, the sound.
void PlayFrame(Figures* figures, bool sound) {
    const Clock::time_point start = Clock::now();
    if (sound) ListenToWorld();
    Game().CurrentLevel->update(CameraTarget());
    const double physics = MillisecondsSince(start);
    TBall::UpdateAll();
    TSquid::UpdateAll();
    TTentacle::UpdateAll();
    const Clock::time_point hear = Clock::now();
    if (sound) HearFrame();
    const double heard = MillisecondsSince(hear);
    if (!figures) return;
    // The reading looks at every pair the solver met in each of the three steps; going over all of
    // them once with their contact points (more work than the reading does for a pair) three
    // times bounds it from above, where the difference of two runs' physics is lost in the noise.
    const Clock::time_point scan = Clock::now();
    for (int32_t step = 0; step < kSubStepsPerFrame; ++step) TheWorld().EachContact([](const ContactInfo&) {});
    figures->scan.push_back(MillisecondsSince(scan));
    figures->physics.push_back(physics);
    figures->sound.push_back(heard);
    figures->frame.push_back(MillisecondsSince(start));
}

// About 1,200 balls dropped over the level's left half and settled (of 2,160, the rest roll out of
// the level), then rain on them: one ball a frame.
Figures RunScene(bool sound, int32_t frames) {
    PrepareGame();
    StartGame();
    if (sound) {
        OpenSound({false, true});
        SetSoundVolume(10);
    }
    for (int32_t frame = 0; frame < 60; ++frame) {
        for (int i = 0; i < 36; ++i) {
            TBall::Spawn(Game().CurrentLevel->_FGLayer,
                         Vec2(60.0f + 20.0f * static_cast<float>(i) + static_cast<float>(frame % 3) * 4.0f, 40.0f));
        }
        PlayFrame(nullptr, sound);
    }
    for (int32_t frame = 0; frame < 240; ++frame) PlayFrame(nullptr, sound);
    Figures figures;
    for (int32_t frame = 0; frame < frames; ++frame) {
        TBall::Spawn(Game().CurrentLevel->_FGLayer, Vec2(300.0f + static_cast<float>(frame % 7) * 5.0f, 60.0f));
        PlayFrame(&figures, sound);
    }
    figures.balls = TBall::Count();
    CloseSound();
    EndGame();
    return figures;
}

}  // namespace
}  // namespace quorvale

int main(int argc, char** argv) {
    using namespace quorvale;
    int32_t frames = 300;
    if (argc == 3 && std::string(argv[1]) == "--frames") frames = std::max(1, std::atoi(argv[2]));
    OpenRecordingWindow(1024, 768);
    RegisterEmbeddedPictures();
    LoadBallImages();
    Figures silent, heard;
    double silentPhysics = 1e9, heardPhysics = 1e9, silentFrame = 1e9, mixing = 1e9, scan = 1e9;
    for (int round = 0; round < 3; ++round) {
        silent = RunScene(false, frames);
        heard = RunScene(true, frames);
        silentPhysics = std::min(silentPhysics, Median(silent.physics));
        silentFrame = std::min(silentFrame, Median(silent.frame));
        heardPhysics = std::min(heardPhysics, Median(heard.physics));
        mixing = std::min(mixing, Median(heard.sound));
        scan = std::min(scan, Median(heard.scan));
    }
    const double reading = heardPhysics - silentPhysics;
    const double cost = std::max(reading, scan) + mixing;
    const double budget = 1000.0 / 60.0;
    std::printf("sound cost at a pile of %d balls (silent run %d) under rain, median of %d frames:\n",
                heard.balls,
                silent.balls,
                frames);
    std::printf("  physics silent %.3f ms, listened to %.3f ms: contact reading %.3f ms\n",
                silentPhysics,
                heardPhysics,
                reading);
    std::printf("  the solver's pairs scanned three times (a bound on the reading) %.3f ms\n", scan);
    std::printf("  picking and mixing %.3f ms\n", mixing);
    std::printf("  sound %.3f ms a frame: %.2f %% of the 16.7 ms frame, %.2f %% of this frame's world work (%.3f ms)\n",
                cost,
                100.0 * cost / budget,
                100.0 * cost / silentFrame,
                silentFrame);
    std::printf(
        "{\"bench\": \"sound\", \"balls\": %d, \"reading_ms\": %.4f, \"scan_bound_ms\": %.4f, \"mixing_ms\": %.4f, "
        "\"cost_ms\": %.4f, \"percent_of_frame\": %.3f}\n",
        heard.balls,
        reading,
        scan,
        mixing,
        cost,
        100.0 * cost / budget);
    CloseGraphicsWindow();
    return 0;
}
