// The game's sounds, made by the program at start-up as its pictures are: short clips of mono
// samples at the output rate, a few variants of each kind.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace quorvale {

inline constexpr int32_t kSampleRate = 48000;
// The mix is driven by game frames: 60 frames a second, 800 stereo samples each.
inline constexpr int32_t kSamplesPerFrame = kSampleRate / 60;

enum class Sound : uint8_t {
    Knock,  // a ball on rock
    Click,  // a ball on a ball
    Bump,   // a squid or a tentacle against anything
    Pop,    // a squid released
    Tick,   // a grab taken or a throw
};
inline constexpr int32_t kSoundKinds = 5;
inline constexpr int32_t kVariantsPerSound = 4;

class SoundBank {
public:
    // Synthesises every clip; the same clips every time.
    SoundBank();
    const std::vector<float>& Clip(Sound sound, int32_t variant) const;

private:
    std::array<std::vector<float>, kSoundKinds * kVariantsPerSound> clips_;
};

}  // namespace quorvale
