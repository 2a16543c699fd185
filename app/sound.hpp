// The game's sound: the world's first touches and the controls' cues, heard through the
// soundscape (audio/), played on the sound output (the kit) and recorded for --audio-out; the
// keys M (mute) and - / + (volume).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/sounds.hpp"
#include "audio/soundscape.hpp"
#include "physics/cp.hpp"
#include "physics/space.hpp"

namespace quorvale {

inline constexpr int32_t kDefaultVolume = 8;

// The game's sound, which the game state holds: the soundscape while sound is open, the volume,
// and the frame's impacts, touches and cues (kept to reuse their storage).
struct SoundSession {
    std::unique_ptr<Soundscape> scape;
    bool playing = false;
    int32_t volume = kDefaultVolume;
    bool muted = false;
    std::vector<Impact> impacts;
    std::vector<Touch> touches;
    std::vector<Cue> cues;
};

struct SoundRequest {
    bool play = false;    // open the sound output (not in headless runs)
    bool record = false;  // keep the frames' mix for --audio-out
};

// Starts the sound as asked; with neither, the world is not listened to at all. With no sound
// output the game runs silent and says so once.
void OpenSound(const SoundRequest& request);
void CloseSound();
// Before the world steps: asks the world (a new one after a restart) for its first touches.
void ListenToWorld();
// After the game restarted: what the old world was doing is forgotten.
void RestartSound();
// After the world's part of the frame, once a frame: the frame's touches and cues become sound.
void HearFrame();
// A sound the controls make themselves, at a place in the level.
void CueSound(Sound sound, CPVect place);
// M, - and +: answers the line to show on the note line when one was pressed.
std::optional<std::string> ReadSoundKeys();

int32_t SoundVolume();  // 0..10
bool SoundMuted();
void SetSoundVolume(int32_t volume);
void SetSoundMuted(bool muted);
// The recorded mix (48 kHz stereo, 800 samples a frame) and the most voices it ever held.
const std::vector<int16_t>& RecordedSound();
int32_t MostVoicesRecorded();

}  // namespace quorvale
