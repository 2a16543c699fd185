// The sound without a device: the synthesised clips, the mixer's voices and limiter, the choice of
// what is heard, the queue to the audio thread and the WAV bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "audio/hit_picker.hpp"
#include "audio/hit_queue.hpp"
#include "audio/mixer.hpp"
#include "audio/sounds.hpp"
#include "audio/soundscape.hpp"
#include "audio/wav.hpp"

namespace quorvale {
namespace {

const SoundBank& Bank() {
    static const SoundBank bank;
    return bank;
}

std::vector<int16_t> Render(Mixer& mixer, std::size_t frames, float master = 1.0f) {
    std::vector<int16_t> out(2 * frames);
    mixer.Render(out.data(), frames, master);
    return out;
}

double Energy(const std::vector<int16_t>& s, int channel) {
    double sum = 0.0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < s.size(); i += 2) sum += double(s[i]) * s[i];
    return sum;
}

int PeakOf(const std::vector<int16_t>& s) {
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
    return peak;
}

TEST(SoundBank, EveryClipIsShortAudibleStartsAndEndsQuietAndIsTheSameEveryTime) {
    const SoundBank again;
    for (int32_t s = 0; s < kSoundKinds; ++s) {
        for (int32_t v = 0; v < kVariantsPerSound; ++v) {
            const std::vector<float>& clip = Bank().Clip(static_cast<Sound>(s), v);
            SCOPED_TRACE(testing::Message() << "sound " << s << " variant " << v);
            ASSERT_GT(clip.size(), 100u);
            EXPECT_LT(clip.size(), static_cast<std::size_t>(kSampleRate) / 4);  // under a quarter second
            float peak = 0.0f;
            for (float x : clip) peak = std::max(peak, std::fabs(x));
            EXPECT_NEAR(peak, 1.0f, 1e-5f);
            EXPECT_LT(std::fabs(clip.back()), 1e-3f);  // no click at its end
            EXPECT_EQ(clip, again.Clip(static_cast<Sound>(s), v));
        }
    }
    // The variants differ.
    EXPECT_NE(Bank().Clip(Sound::Knock, 0), Bank().Clip(Sound::Knock, 1));
}

// A lone voice is mixed as it was made: the clip times its gain and the pan's share, no limiting.
TEST(Mixer, ALoneVoiceIsTheClipAtItsGainAndItEnds) {
    Mixer mixer(Bank());
    const std::vector<float>& clip = Bank().Clip(Sound::Bump, 2);
    mixer.Start({Sound::Bump, 2, 0.5f, 0.0f, 1.0f});
    const std::vector<int16_t> out = Render(mixer, clip.size() + 10);
    const float share = 0.5f * Mixer::kVoiceHeadroom * std::sqrt(0.5f);
    for (std::size_t i = 0; i + 1 < clip.size(); i += 97) {
        EXPECT_NEAR(out[2 * i], clip[i] * share * 32767.0f, 1.0f) << i;
        EXPECT_EQ(out[2 * i], out[2 * i + 1]) << i;
    }
    EXPECT_EQ(mixer.ActiveVoices(), 0);
    EXPECT_EQ(out[2 * (clip.size() + 5)], 0);
    EXPECT_FLOAT_EQ(mixer.LimiterGain(), 1.0f);
}

TEST(Mixer, PanPutsTheSoundOnItsSide) {
    struct Case {
        float pan;
        bool leftLouder;
    };
    for (Case c : {Case{-0.8f, true}, Case{0.8f, false}}) {
        Mixer mixer(Bank());
        mixer.Start({Sound::Knock, 0, 0.8f, c.pan, 1.0f});
        const std::vector<int16_t> out = Render(mixer, 4000);
        EXPECT_EQ(Energy(out, 0) > 4.0 * Energy(out, 1), c.leftLouder) << c.pan;
        EXPECT_EQ(Energy(out, 1) > 4.0 * Energy(out, 0), !c.leftLouder) << c.pan;
    }
}

// Never more than 24 voices: the quietest gives way to a louder newcomer, a quieter newcomer is
// not heard.
TEST(Mixer, AtMost24VoicesTheQuietestDropped) {
    Mixer mixer(Bank());
    for (int i = 0; i < 24; ++i) mixer.Start({Sound::Bump, 0, 0.1f + 0.01f * float(i), 0.0f, 1.0f});
    EXPECT_EQ(mixer.ActiveVoices(), 24);
    // Quieter than all: refused. Every voice that plays sums into the left channel's first samples.
    std::vector<int16_t> before;
    {
        Mixer copy(Bank());
        for (int i = 0; i < 24; ++i) copy.Start({Sound::Bump, 0, 0.1f + 0.01f * float(i), 0.0f, 1.0f});
        before = Render(copy, 300, 0.1f);
    }
    mixer.Start({Sound::Bump, 0, 0.05f, 0.0f, 1.0f});
    EXPECT_EQ(mixer.ActiveVoices(), 24);
    EXPECT_EQ(Render(mixer, 300, 0.1f), before);
    // Louder: replaces the quietest (0.10), so the sum rises by 0.9 of a voice's worth.
    Mixer louder(Bank());
    for (int i = 0; i < 24; ++i) louder.Start({Sound::Bump, 0, 0.1f + 0.01f * float(i), 0.0f, 1.0f});
    louder.Start({Sound::Bump, 0, 0.2f, 0.0f, 1.0f});
    EXPECT_EQ(louder.ActiveVoices(), 24);
    EXPECT_EQ(louder.MostVoicesSeen(), 24);
    const std::vector<int16_t> after = Render(louder, 300, 0.1f);  // under the limiter's ceiling
    const std::vector<float>& clip = Bank().Clip(Sound::Bump, 0);
    const float gainSum = 0.1f * 24 + 0.01f * (23 * 24 / 2) + 0.1f;  // 0.10 gone, 0.20 come
    const std::size_t at = 299;
    EXPECT_NEAR(after[2 * at], clip[at] * gainSum * 0.1f * Mixer::kVoiceHeadroom * std::sqrt(0.5f) * 32767.0f, 3.0f);
}

// 24 voices at full gain in phase would reach about six times full scale: the limiter keeps
// every sample under its ceiling, then lets the gain back up once they have ended.
TEST(Mixer, TheLimiterNeverLetsTheSumClip) {
    Mixer mixer(Bank());
    for (int i = 0; i < 24; ++i) mixer.Start({Sound::Knock, 1, 1.0f, 0.0f, 1.0f});
    const std::vector<int16_t> loud = Render(mixer, 1000);
    EXPECT_LT(mixer.LimiterGain(), 0.5f);
    const std::vector<int16_t> rest = Render(mixer, 5000);
    const int ceiling = int(std::lround(Mixer::kCeiling * 32767.0f));
    EXPECT_LE(PeakOf(loud), ceiling);
    EXPECT_LE(PeakOf(rest), ceiling);
    EXPECT_GE(PeakOf(loud), ceiling - 2);  // it is limited, not silenced
    Render(mixer, 48000);
    EXPECT_FLOAT_EQ(mixer.LimiterGain(), 1.0f);
}

TEST(Mixer, MasterGainSteps) {
    EXPECT_EQ(MasterGain(10, true), 0.0f);
    EXPECT_EQ(MasterGain(0, false), 0.0f);
    EXPECT_FLOAT_EQ(MasterGain(10, false), 1.0f);
    for (int32_t v = 1; v < kVolumeSteps; ++v) EXPECT_LT(MasterGain(v, false), MasterGain(v + 1, false)) << v;
    Mixer mixer(Bank());
    mixer.Start({Sound::Knock, 0, 1.0f, 0.0f, 1.0f});
    EXPECT_EQ(PeakOf(Render(mixer, 2000, MasterGain(10, true))), 0);
}

Touch TouchAt(float impulse, float x, float y, uint64_t pair, Sound sound = Sound::Knock) {
    return {sound, impulse, x, y, pair};
}

TEST(HitPicker, ThresholdViewCooldownAndTheLoudestFew) {
    HitPicker picker;
    const PickRules& r = picker.Rules();
    std::vector<Hit> hits;
    // Too soft, or out of view: nothing.
    const Touch quiet[] = {TouchAt(r.leastImpulse * 0.9f, 500, 300, 1),
                           TouchAt(100, -100, 300, 2),
                           TouchAt(100, 500, 900, 3),
                           TouchAt(100, 1200, 300, 4)};
    picker.Pick(quiet, 0, hits);
    EXPECT_TRUE(hits.empty());
    // The same pair within the cool-down is heard once; after it, again.
    const Touch once[] = {TouchAt(50, 500, 300, 7)};
    for (int64_t frame = 1; frame <= 1 + r.cooldownFrames; ++frame) picker.Pick(once, frame, hits);
    EXPECT_EQ(hits.size(), 2u);
    // Twenty at once: the loudest few, loudest first.
    hits.clear();
    std::vector<Touch> many;
    for (int i = 0; i < 20; ++i) many.push_back(TouchAt(10.0f + 5.0f * float(i), 500, 300, 100 + uint64_t(i)));
    picker.Pick(many, 50, hits);
    ASSERT_EQ(hits.size(), static_cast<std::size_t>(r.mostNewPerFrame));
    for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_GT(hits[i - 1].gain / 0.9f, hits[i].gain) << i;
    EXPECT_GT(hits.back().gain, picker.Loudness(10.0f + 5.0f * 13));  // none of the quiet ones
}

TEST(HitPicker, LoudnessGrowsWithTheImpulseAndPanWithTheSide) {
    HitPicker picker;
    EXPECT_EQ(picker.Loudness(0.0f), 0.0f);
    float last = 0.0f;
    for (float j = picker.Rules().leastImpulse; j <= picker.Rules().fullImpulse; j += 10.0f) {
        EXPECT_GT(picker.Loudness(j), last) << j;
        last = picker.Loudness(j);
    }
    EXPECT_FLOAT_EQ(picker.Loudness(1000.0f), 1.0f);
    EXPECT_LT(picker.Pan(100.0f), -0.5f);
    EXPECT_NEAR(picker.Pan(512.0f), 0.0f, 1e-6f);
    EXPECT_GT(picker.Pan(900.0f), 0.5f);
}

// Variation: rain varies in pitch and level, but the same run picks the same variations.
TEST(HitPicker, HitsVaryButTheSameRunVariesTheSameWay) {
    auto pickRain = [] {
        HitPicker picker;
        std::vector<Hit> hits;
        for (int64_t frame = 0; frame < 40; ++frame) {
            const Touch t[] = {TouchAt(80, 500, 300, uint64_t(frame))};
            picker.Pick(t, frame, hits);
        }
        return hits;
    };
    const std::vector<Hit> a = pickRain(), b = pickRain();
    ASSERT_EQ(a.size(), 40u);
    float lowRate = 2, highRate = 0;
    int variants[kVariantsPerSound] = {};
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].rate, b[i].rate);
        EXPECT_EQ(a[i].gain, b[i].gain);
        EXPECT_EQ(a[i].variant, b[i].variant);
        lowRate = std::min(lowRate, a[i].rate);
        highRate = std::max(highRate, a[i].rate);
        ++variants[a[i].variant];
    }
    EXPECT_GT(highRate - lowRate, 0.05f);
    EXPECT_LE(highRate - lowRate, 0.1f);
    for (int v : variants) EXPECT_GT(v, 0);
}

TEST(HitQueue, OneProducerOneConsumerEverythingInOrder) {
    SpscQueue<uint32_t, 64> queue;
    constexpr uint32_t kCount = 200000;
    std::thread producer([&] {
        for (uint32_t i = 0; i < kCount;) {
            if (queue.Push(i)) ++i;
        }
    });
    uint32_t expected = 0, item = 0;
    while (expected < kCount) {
        if (queue.Pop(item)) {
            ASSERT_EQ(item, expected);
            ++expected;
        }
    }
    producer.join();
    EXPECT_FALSE(queue.Pop(item));
    // Full: the newcomer is refused, nothing is overwritten.
    for (uint32_t i = 0; i < 64; ++i) EXPECT_TRUE(queue.Push(i));
    EXPECT_FALSE(queue.Push(99));
    EXPECT_TRUE(queue.Pop(item));
    EXPECT_EQ(item, 0u);
}

// The frames drive the recording: 800 samples a frame, the same as the live mix of the same hits.
TEST(Soundscape, FramesMakeTheRecordingAndTheLiveMixAlike) {
    Soundscape scape;
    scape.KeepRecording();
    scape.PlayLive();
    const Touch knock[] = {TouchAt(90, 300, 300, 1)};
    scape.Frame(knock, {});
    for (int i = 0; i < 9; ++i) scape.Frame({}, {});
    ASSERT_EQ(scape.Recording().size(), 10u * 2 * kSamplesPerFrame);
    std::vector<int16_t> live(10u * 2 * kSamplesPerFrame);
    scape.FillLive(live.data(), 10u * kSamplesPerFrame);
    EXPECT_EQ(live, scape.Recording());
    EXPECT_GT(PeakOf(scape.Recording()), 1000);
    // Muted from a frame: silence from that frame's first sample.
    scape.Frame(knock, {});
    scape.SetMuted(true);
    scape.Frame(knock, {});
    const std::vector<int16_t>& r = scape.Recording();
    EXPECT_EQ(PeakOf(std::vector<int16_t>(r.begin() + 11 * 2 * kSamplesPerFrame, r.end())), 0);
}

TEST(Wav, HeaderAndSamples) {
    const std::string bytes = WavFileBytes({1, -2, 300, -32768});
    ASSERT_EQ(bytes.size(), 44u + 8u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(bytes.substr(36, 4), "data");
    auto u32 = [&](std::size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    EXPECT_EQ(u32(4), 36u + 8u);
    EXPECT_EQ(u32(24), 48000u);
    EXPECT_EQ(u32(28), 48000u * 4);
    EXPECT_EQ(u32(40), 8u);
    EXPECT_EQ(uint8_t(bytes[22]), 2);     // channels
    EXPECT_EQ(uint8_t(bytes[34]), 16);    // bits
    EXPECT_EQ(uint8_t(bytes[50]), 0x00);  // -32768, little-endian
    EXPECT_EQ(uint8_t(bytes[51]), 0x80);
}

}  // namespace
}  // namespace quorvale
