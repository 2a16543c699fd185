#include "audio/hit_picker.hpp"

#include <algorithm>
#include <cmath>

namespace quorvale {

HitPicker::HitPicker(PickRules rules, uint32_t seed) : rules_(rules), seed_(seed), state_(seed | 1u) {}

void HitPicker::Reset() {
    state_ = seed_ | 1u;
    lastHeard_.clear();
}

float HitPicker::NextUnit() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) / 16777216.0f;
}

// A square root between the threshold and full: soft touches are still heard, hard ones do not
// all sound the same.
float HitPicker::Loudness(float impulse) const {
    if (!(impulse >= rules_.leastImpulse)) return 0.0f;
    const float span = rules_.fullImpulse - rules_.leastImpulse;
    const float along = std::min(1.0f, (impulse - rules_.leastImpulse) / span);
    return 0.08f + 0.92f * std::sqrt(along);
}

float HitPicker::Pan(float x) const {
    const float across = std::clamp(x / rules_.viewWidth, 0.0f, 1.0f) * 2.0f - 1.0f;
    return across * rules_.panWidth;
}

// Pitch within about a semitone, loudness within 10 %.
Hit HitPicker::Vary(Sound sound, float gain, float pan) {
    Hit hit;
    hit.sound = sound;
    hit.variant =
        static_cast<uint8_t>(std::min(kVariantsPerSound - 1, static_cast<int32_t>(NextUnit() * kVariantsPerSound)));
    hit.rate = 0.95f + 0.1f * NextUnit();
    hit.gain = gain * (0.9f + 0.1f * NextUnit());
    hit.pan = pan;
    return hit;
}

Hit HitPicker::Cue(Sound sound, float x) { return Vary(sound, rules_.cueGain, Pan(x)); }

void HitPicker::Pick(std::span<const Touch> touches, int64_t frame, std::vector<Hit>& hits) {
    candidates_.clear();
    const float m = rules_.viewMargin;
    for (const Touch& t : touches) {
        if (Loudness(t.impulse) <= 0.0f) continue;
        if (t.x < -m || t.y < -m || t.x > rules_.viewWidth + m || t.y > rules_.viewHeight + m) continue;
        candidates_.push_back(t);
    }
    // Loudest first; among equals, the order the physics met them.
    std::stable_sort(
        candidates_.begin(), candidates_.end(), [](const Touch& a, const Touch& b) { return a.impulse > b.impulse; });
    int32_t started = 0;
    for (const Touch& t : candidates_) {
        if (started == rules_.mostNewPerFrame) break;
        auto [it, fresh] = lastHeard_.try_emplace(t.pair, frame);
        if (!fresh) {
            if (frame - it->second < rules_.cooldownFrames) continue;
            it->second = frame;
        }
        hits.push_back(Vary(t.sound, Loudness(t.impulse), Pan(t.x)));
        ++started;
    }
    // Pairs long quiet are forgotten, so that the table stays as small as the scene's noise.
    if (lastHeard_.size() > 4096) {
        std::erase_if(lastHeard_, [&](const auto& entry) { return frame - entry.second >= rules_.cooldownFrames; });
    }
}

}  // namespace quorvale
