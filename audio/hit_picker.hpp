// Which touches of a frame are heard, and how: a touch must be hard enough and in view; a pair
// of bodies that just sounded waits out a cool-down; a frame starts at most a handful of new
// voices, the loudest. Each hit gets its variant, pitch and loudness varied a little, from a
// seeded generator, so that rain does not sound like a machine gun and a run sounds the same
// every time it is replayed.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "audio/mixer.hpp"

namespace quorvale {

// A first touch as the game saw it: on the screen (pixels of the 1024 x 768 frame).
struct Touch {
    Sound sound = Sound::Knock;
    float impulse = 0.0f;
    float x = 0.0f, y = 0.0f;
    uint64_t pair = 0;  // the two bodies, for the cool-down
};

struct PickRules {
    float viewWidth = 1024.0f, viewHeight = 768.0f;
    float viewMargin = 16.0f;    // a ball half in view is heard
    float leastImpulse = 6.0f;   // below: silence (a 0.18 ball landing at 33 px/s)
    float fullImpulse = 150.0f;  // at and above: full loudness
    int64_t cooldownFrames = 6;  // a pair that sounded is quiet for a tenth of a second
    int32_t mostNewPerFrame = 6;
    float panWidth = 0.8f;  // the screen's edges are not fully to one side
    float cueGain = 0.6f;   // releases, grabs and throws
};

class HitPicker {
public:
    explicit HitPicker(PickRules rules = {}, uint32_t seed = 0x51u);
    // The hits of one frame's touches and cues, loudest first, at most mostNewPerFrame.
    void Pick(std::span<const Touch> touches, int64_t frame, std::vector<Hit>& hits);
    // A sound the game cues itself (a release, a grab) at screen x.
    Hit Cue(Sound sound, float x);
    // How loud a touch of this impulse sounds (0..1): 0 below the threshold.
    float Loudness(float impulse) const;
    float Pan(float x) const;
    const PickRules& Rules() const { return rules_; }
    // Forgets the cool-downs and restarts the variation, as at start-up.
    void Reset();

private:
    float NextUnit();  // 0..1
    Hit Vary(Sound sound, float gain, float pan);

    PickRules rules_;
    uint32_t seed_;
    uint32_t state_;
    std::unordered_map<uint64_t, int64_t> lastHeard_;  // pair -> frame
    std::vector<Touch> candidates_;
};

}  // namespace quorvale
