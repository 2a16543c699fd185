#include "audio/sounds.hpp"

#include <cmath>
#include <numbers>

namespace quorvale {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// A small deterministic noise source, so the clips are the same on every machine and every run.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed | 1u) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }

private:
    uint32_t state_;
};

// What one clip is made of: a tone gliding from `startHz` to `endHz`, with a burst of noise at
// its start, under an envelope that rises over `attack` seconds and decays with `decay`.
struct Recipe {
    float seconds;
    float startHz, endHz;
    float attack, decay;
    float noise, noiseDecay;  // the noise's share at its start and its own decay
    float harmonic;           // share of the tone's octave, for a harder edge
};

std::vector<float> Synthesise(const Recipe& r, uint32_t seed) {
    const auto count = static_cast<std::size_t>(r.seconds * static_cast<float>(kSampleRate));
    std::vector<float> clip(count);
    Noise noise(seed);
    float phase = 0.0f;
    float lowPassed = 0.0f;
    float peak = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kSampleRate);
        const float along = t / r.seconds;
        const float hz = r.startHz + (r.endHz - r.startHz) * along;
        phase += kTwoPi * hz / static_cast<float>(kSampleRate);
        if (phase > kTwoPi) phase -= kTwoPi;
        const float rise = r.attack > 0.0f ? std::min(1.0f, t / r.attack) : 1.0f;
        const float envelope = rise * std::exp(-t / r.decay);
        // The last millisecond fades to zero, so a clip never ends on a step.
        const float tail = std::min(1.0f, (r.seconds - t) * 1000.0f);
        lowPassed += 0.35f * (noise.Next() - lowPassed);
        const float tone = std::sin(phase) + r.harmonic * std::sin(2.0f * phase);
        const float burst = r.noise * lowPassed * std::exp(-t / r.noiseDecay);
        clip[i] = (tone * envelope + burst) * tail;
        peak = std::max(peak, std::fabs(clip[i]));
    }
    // Every clip peaks at the same level: loudness is the mixer's business.
    if (peak > 0.0f) {
        for (float& s : clip) s /= peak;
    }
    return clip;
}

Recipe RecipeFor(Sound sound, int32_t variant) {
    const float v = static_cast<float>(variant);
    switch (sound) {
        case Sound::Knock: return {0.09f, 210.0f + 24.0f * v, 170.0f + 20.0f * v, 0.0008f, 0.018f, 0.9f, 0.004f, 0.35f};
        case Sound::Click:
            return {0.035f, 2100.0f + 230.0f * v, 1900.0f + 200.0f * v, 0.0003f, 0.005f, 0.5f, 0.002f, 0.2f};
        case Sound::Bump: return {0.16f, 92.0f + 9.0f * v, 70.0f + 7.0f * v, 0.006f, 0.045f, 0.15f, 0.01f, 0.1f};
        case Sound::Pop: return {0.11f, 320.0f + 40.0f * v, 900.0f + 80.0f * v, 0.002f, 0.035f, 0.1f, 0.003f, 0.0f};
        case Sound::Tick:
            return {0.02f, 3400.0f + 300.0f * v, 3200.0f + 300.0f * v, 0.0002f, 0.003f, 0.6f, 0.0015f, 0.0f};
    }
    return {0.01f, 440.0f, 440.0f, 0.0f, 0.01f, 0.0f, 0.01f, 0.0f};
}

std::size_t IndexOf(Sound sound, int32_t variant) {
    return static_cast<std::size_t>(static_cast<int32_t>(sound) * kVariantsPerSound + variant);
}

}  // namespace

SoundBank::SoundBank() {
    for (int32_t s = 0; s < kSoundKinds; ++s) {
        for (int32_t v = 0; v < kVariantsPerSound; ++v) {
            const auto sound = static_cast<Sound>(s);
            clips_[IndexOf(sound, v)] =
                Synthesise(RecipeFor(sound, v), static_cast<uint32_t>(0x9e3779b9u * (IndexOf(sound, v) + 1)));
        }
    }
}

const std::vector<float>& SoundBank::Clip(Sound sound, int32_t variant) const {
    const int32_t v = variant < 0 ? 0 : variant % kVariantsPerSound;
    return clips_[IndexOf(sound, v)];
}

}  // namespace quorvale
