/*
 * Frame picks one list of hits and offers it to both mixers; until KeepRecording or PlayLive
 * switches a route on, the hits go nowhere. After construction live_ is used by FillLive alone:
 * the game's side reaches it through the queue and the two atomic settings.
 */
#include "audio/soundscape.hpp"

#include <algorithm>

namespace quorvale {

Soundscape::Soundscape() : live_(std::make_unique<Mixer>(bank_)) {}

void Soundscape::KeepRecording() {
    if (!recorder_) recorder_ = std::make_unique<Mixer>(bank_);
}

void Soundscape::PlayLive() { playingLive_ = true; }

void Soundscape::SetVolume(int32_t volume) {
    volume_.store(std::clamp(volume, 0, kVolumeSteps), std::memory_order_relaxed);
}

void Soundscape::SetMuted(bool muted) { muted_.store(muted, std::memory_order_relaxed); }

void Soundscape::Frame(std::span<const Touch> touches, std::span<const Cue> cues) {
    hits_.clear();
    for (const Cue& cue : cues) hits_.push_back(picker_.Cue(cue.sound, cue.x));
    picker_.Pick(touches, frame_, hits_);
    ++frame_;
    for (const Hit& hit : hits_) {
        if (recorder_) recorder_->Start(hit);
        if (playingLive_) toAudioThread_.Push(hit);
    }
    if (!recorder_) return;
    const std::size_t at = recording_.size();
    // Room for 1,600 values, 800 left-right pairs, is added even in a silent frame, so the
    // recording keeps the game's time. The old size is kept as an index because resize may move
    // the buffer.
    recording_.resize(at + 2 * static_cast<std::size_t>(kSamplesPerFrame));
    recorder_->Render(recording_.data() + at, kSamplesPerFrame, MasterGain(Volume(), Muted()));
}

void Soundscape::FillLive(int16_t* interleaved, std::size_t frames) {
    Hit hit;
    while (toAudioThread_.Pop(hit)) live_->Start(hit);
    live_->Render(interleaved, frames, MasterGain(Volume(), Muted()));
}

// The voices of the world that was are cut; the recording and the settings go on.
void Soundscape::Restart() {
    picker_.Reset();
    if (recorder_) recorder_->StopAll();
}

}  // namespace quorvale
