#include "audio/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvale {
namespace {

// The limiter lets its gain back up towards 1 over about 50 ms once the sum is quiet again.
constexpr float kLimiterRelease = 1.0f / (0.05f * static_cast<float>(kSampleRate));

int16_t ToSample(float v) {
    const float scaled = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
    return static_cast<int16_t>(std::lround(scaled));
}

}  // namespace

// Each step is a little under 3 dB: the ten steps span about 27 dB, the range a person sets a
// level in; 0 is silence.
float MasterGain(int32_t volume, bool muted) {
    if (muted || volume <= 0) return 0.0f;
    const int32_t v = std::min(volume, kVolumeSteps);
    return std::pow(10.0f, -2.7f * static_cast<float>(kVolumeSteps - v) / 20.0f);
}

Mixer::Mixer(const SoundBank& bank) : bank_(bank) {}

void Mixer::Start(const Hit& hit) {
    if (hit.gain <= 0.0f) return;
    std::size_t slot = static_cast<std::size_t>(active_);
    if (active_ == kMostVoices) {
        auto quietest = std::min_element(
            voices_.begin(), voices_.end(), [](const Voice& a, const Voice& b) { return a.loudness < b.loudness; });
        if (quietest->loudness >= hit.gain) return;
        slot = static_cast<std::size_t>(quietest - voices_.begin());
    } else {
        ++active_;
    }
    // Equal-power panning: the sum of the two sides' powers is the same wherever the sound is.
    const float angle = (std::clamp(hit.pan, -1.0f, 1.0f) + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    Voice& v = voices_[slot];
    v.clip = &bank_.Clip(hit.sound, hit.variant);
    v.position = 0.0;
    v.rate = hit.rate > 0.0f ? hit.rate : 1.0f;
    v.left = hit.gain * kVoiceHeadroom * std::cos(angle);
    v.right = hit.gain * kVoiceHeadroom * std::sin(angle);
    v.loudness = hit.gain;
    mostSeen_ = std::max(mostSeen_, active_);
}

void Mixer::Render(int16_t* interleaved, std::size_t frames, float masterGain) {
    for (std::size_t i = 0; i < frames; ++i) {
        float left = 0.0f, right = 0.0f;
        for (int32_t k = 0; k < active_;) {
            Voice& v = voices_[static_cast<std::size_t>(k)];
            const std::vector<float>& clip = *v.clip;
            const auto at = static_cast<std::size_t>(v.position);
            if (at + 1 >= clip.size()) {
                v = voices_[static_cast<std::size_t>(--active_)];  // done: the last voice takes its slot
                continue;
            }
            const float frac = static_cast<float>(v.position - static_cast<double>(at));
            const float s = clip[at] + (clip[at + 1] - clip[at]) * frac;
            left += s * v.left;
            right += s * v.right;
            v.position += v.rate;
            ++k;
        }
        left *= masterGain;
        right *= masterGain;
        // The gain falls at once to what keeps this sample under the ceiling and climbs back
        // slowly, so the sum never passes the ceiling and loud moments are not pumped.
        const float peak = std::max(std::fabs(left), std::fabs(right));
        const float allowed = peak > kCeiling ? kCeiling / peak : 1.0f;
        limiterGain_ = std::min(allowed, limiterGain_ + kLimiterRelease);
        interleaved[2 * i] = ToSample(left * limiterGain_);
        interleaved[2 * i + 1] = ToSample(right * limiterGain_);
    }
}

}  // namespace quorvale
