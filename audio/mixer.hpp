// The voices playing at once and their mix: at most kMostVoices, the quietest dropped for a
// louder newcomer; a limiter keeps the sum below full scale, so it never clips.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/sounds.hpp"

namespace quorvale {

// One sound to start: which clip, how loud (0..1), where (-1 left .. 1 right) and at what rate
// (1 plays the clip as made; 1.05 a little faster and higher).
struct Hit {
    Sound sound = Sound::Knock;
    uint8_t variant = 0;
    float gain = 0.0f;
    float pan = 0.0f;
    float rate = 1.0f;
};

// The master level of a volume step (0..kVolumeSteps) and the mute switch.
inline constexpr int32_t kVolumeSteps = 10;
float MasterGain(int32_t volume, bool muted);

class Mixer {
public:
    static constexpr int32_t kMostVoices = 24;
    // The limiter's ceiling: -1 dBFS.
    static constexpr float kCeiling = 0.891f;
    // Every voice is mixed 9 dB down, so that a few at full loudness together stay under the
    // ceiling and the limiter is for the heaviest rain, not for every shower.
    static constexpr float kVoiceHeadroom = 0.355f;

    explicit Mixer(const SoundBank& bank);

    // Starts a voice. With every voice busy, the quietest one gives way if it is quieter than
    // the newcomer; otherwise the newcomer is not heard.
    void Start(const Hit& hit);
    // Mixes `frames` stereo samples (left, right interleaved) at `masterGain`, moving every voice
    // on; a voice that reaches the end of its clip is done. Allocates nothing.
    void Render(int16_t* interleaved, std::size_t frames, float masterGain);
    int32_t ActiveVoices() const { return active_; }
    // The most voices that ever played at once since the mixer was made.
    int32_t MostVoicesSeen() const { return mostSeen_; }
    // The limiter's gain now: 1 while the sum is below the ceiling.
    float LimiterGain() const { return limiterGain_; }
    void StopAll() { active_ = 0; }

private:
    struct Voice {
        const std::vector<float>* clip = nullptr;
        double position = 0.0;
        float rate = 1.0f;
        float left = 0.0f, right = 0.0f;
        float loudness = 0.0f;
    };
    const SoundBank& bank_;
    std::array<Voice, kMostVoices> voices_{};
    int32_t active_ = 0;
    int32_t mostSeen_ = 0;
    float limiterGain_ = 1.0f;
};

}  // namespace quorvale
