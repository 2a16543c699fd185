// The game's side of the sound: each frame's touches and cues become hits, which go to the
// live mixer on the audio thread (through a lock-free queue) and, for --audio-out, to a mixer of
// their own that the frames drive, 800 samples a frame, so that a scripted run always gives the
// same recording. Volume and mute act on both.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "audio/hit_picker.hpp"
#include "audio/hit_queue.hpp"
#include "audio/mixer.hpp"

namespace quorvale {

struct Cue {
    Sound sound = Sound::Pop;
    float x = 0.0f;  // on the screen
};

class Soundscape {
public:
    Soundscape();
    // Keeps the frames' own mix from now on (Recording()).
    void KeepRecording();
    // Feeds the live mixer too (a device is playing FillLive's samples).
    void PlayLive();
    // One game frame: picks the hits, hands them on, and adds the frame's samples to the recording.
    void Frame(std::span<const Touch> touches, std::span<const Cue> cues);

    void SetVolume(int32_t volume);  // 0..kVolumeSteps
    void SetMuted(bool muted);
    int32_t Volume() const { return volume_.load(std::memory_order_relaxed); }
    bool Muted() const { return muted_.load(std::memory_order_relaxed); }

    // The audio thread: mixes the next `frames` stereo samples of the live sound.
    void FillLive(int16_t* interleaved, std::size_t frames);

    const std::vector<int16_t>& Recording() const { return recording_; }
    // The recording mixer's most voices at once, and the frames' count of hits started.
    int32_t MostVoicesRecorded() const { return recorder_ ? recorder_->MostVoicesSeen() : 0; }
    int32_t ActiveVoicesRecorded() const { return recorder_ ? recorder_->ActiveVoices() : 0; }
    void Restart();

private:
    SoundBank bank_;
    HitPicker picker_;
    std::vector<Hit> hits_;
    std::unique_ptr<Mixer> recorder_;
    std::vector<int16_t> recording_;
    std::unique_ptr<Mixer> live_;
    bool playingLive_ = false;
    SpscQueue<Hit, 256> toAudioThread_;
    std::atomic<int32_t> volume_{8};
    std::atomic<bool> muted_{false};
    int64_t frame_ = 0;
};

}  // namespace quorvale
