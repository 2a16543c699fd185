/*
 * Turns the world's impacts and the controls' cues into input for one soundscape, which the sound
 * output drains through a callback. ListenToWorld has the world collect impacts; after the step,
 * HearFrame takes them, places them on the screen and hands them over with the cues queued since
 * the last frame. The session lives in the game state, and its null soundscape means sound is
 * closed, which makes the per-frame calls do nothing. Volume and mute outlast the soundscape and
 * are applied again to a new one.
 */
#include "app/sound.hpp"

#include <algorithm>
#include <memory>

#include "app/game.hpp"
#include "audio/soundscape.hpp"
#include "input/bindings.hpp"
#include "level/level.hpp"
#include "output/whole_file.hpp"
#include "platform/kit.hpp"
#include "tiles/static_map.hpp"

namespace quorvale {
namespace {

using SoundState = SoundSession;

SoundState& TheSound() { return Game().sound; }

// What a touch sounds like, from the two shapes' collision types.
Sound SoundOf(int32_t typeA, int32_t typeB) {
    // Softness is tested first, so a ball against a squid is a Bump; a Click needs two balls.
    auto soft = [](int32_t type) { return type == kSquidCollisionType || type == kTentacleCollisionType; };
    if (soft(typeA) || soft(typeB)) return Sound::Bump;
    if (typeA == kBallCollisionType && typeB == kBallCollisionType) return Sound::Click;
    return Sound::Knock;
}

// One key for a pair whichever body comes first: (3, 7) and (7, 3) both give 7 * 2^32 + 3. Keys
// are distinct as long as the numbers fit in 32 bits.
uint64_t PairOf(uint64_t a, uint64_t b) {
    const uint64_t low = std::min(a, b), high = std::max(a, b);
    return (high << 32) ^ low;
}

// The level and its foreground layer must exist; callers check first. With ScrollX 300, a place at
// x 500 is heard at 200.
CPVect OnScreen(CPVect place) {
    const TLayer& fg = *Game().CurrentLevel->_FGLayer;
    return Vec2(place.x - static_cast<float>(fg.ScrollX), place.y - static_cast<float>(fg.ScrollY));
}

void Apply(SoundState& s) {
    if (!s.scape) return;
    s.scape->SetVolume(s.volume);
    s.scape->SetMuted(s.muted);
}

void FillOutput(void* user, int16_t* interleaved, std::size_t frames) {
    static_cast<Soundscape*>(user)->FillLive(interleaved, frames);
}

}  // namespace

void OpenSound(const SoundRequest& request) {
    SoundState& s = TheSound();
    CloseSound();
    if (!request.play && !request.record) return;
    s.scape = std::make_unique<Soundscape>();
    Apply(s);
    if (request.record) s.scape->KeepRecording();
    if (request.play) {
        std::string error;
        s.playing = OpenSoundOutput(FillOutput, s.scape.get(), error);
        if (s.playing) {
            s.scape->PlayLive();
        } else {
            // Once a run, in one line whatever the driver says.
            ReportLine("no sound output (" + error + "): playing silent");
        }
    }
}

// The output goes before the soundscape, because FillOutput holds a raw pointer to it. Harmless
// when nothing is open, so OpenSound begins with it.
void CloseSound() {
    SoundState& s = TheSound();
    if (s.playing) CloseSoundOutput();
    s.playing = false;
    s.scape.reset();
    s.cues.clear();
}

void ListenToWorld() {
    if (!TheSound().scape || !Game().CurrentLevel || !Game().CurrentLevel->_FGLayer) return;
    // Touches far below what the picker hears are left in the physics, which saves their
    // reading in a pile where thousands of pairs meet again every second.
    TheWorld().ReportImpacts(0.5f * PickRules{}.leastImpulse);
}

// The new world's bodies carry the old ones' numbers: the cool-downs and the recording's voices
// of the old world go with it.
void RestartSound() {
    SoundState& s = TheSound();
    s.cues.clear();
    if (s.scape) s.scape->Restart();
}

// The place is converted at once, with the scroll of this moment, and waits in the queue until
// HearFrame.
void CueSound(Sound sound, CPVect place) {
    SoundState& s = TheSound();
    if (!s.scape || !Game().CurrentLevel || !Game().CurrentLevel->_FGLayer) return;
    s.cues.push_back({sound, OnScreen(place).x});
}

void HearFrame() {
    SoundState& s = TheSound();
    if (!s.scape) return;
    s.touches.clear();
    if (Game().CurrentLevel && Game().CurrentLevel->_FGLayer) {
        TheWorld().TakeImpacts(s.impacts);
        for (const Impact& impact : s.impacts) {
            const CPVect at = OnScreen(impact.point);
            s.touches.push_back(
                {SoundOf(impact.typeA, impact.typeB), impact.impulse, at.x, at.y, PairOf(impact.bodyA, impact.bodyB)});
        }
    }
    // Runs even without a level, then with no touches, so the soundscape still gets its frame.
    s.scape->Frame(s.touches, s.cues);
    s.cues.clear();
}

std::optional<std::string> ReadSoundKeys() {
    SoundState& s = TheSound();
    const int32_t mutes = ActionPresses(Action::Mute);
    const int32_t downs = ActionPresses(Action::VolumeDown);
    const int32_t ups = ActionPresses(Action::VolumeUp);
    if (mutes == 0 && downs == 0 && ups == 0) return std::nullopt;
    if (mutes % 2 == 1) s.muted = !s.muted;
    // Presses are netted before clamping: at 10 of 10, one up and one down leave 10, not 9.
    s.volume = std::clamp(s.volume + ups - downs, 0, kVolumeSteps);
    Apply(s);
    const std::string level = "volume " + std::to_string(s.volume) + "/" + std::to_string(kVolumeSteps);
    if (s.muted) return "Sound muted (" + level + ")";
    return "Sound " + level;
}

int32_t SoundVolume() { return TheSound().volume; }
bool SoundMuted() { return TheSound().muted; }

void SetSoundVolume(int32_t volume) {
    TheSound().volume = std::clamp(volume, 0, kVolumeSteps);
    Apply(TheSound());
}

void SetSoundMuted(bool muted) {
    TheSound().muted = muted;
    Apply(TheSound());
}

// Fetch the recording before CloseSound, which drops the soundscape; afterwards this is empty.
const std::vector<int16_t>& RecordedSound() {
    static const std::vector<int16_t> none;
    return TheSound().scape ? TheSound().scape->Recording() : none;
}

int32_t MostVoicesRecorded() { return TheSound().scape ? TheSound().scape->MostVoicesRecorded() : 0; }

}  // namespace quorvale
