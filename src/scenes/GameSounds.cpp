#include "scenes/GameSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/Audio.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"

// The game's sounds, made in code: no sound files ship with the game.

namespace {

constexpr float kTwoPi = 6.28318530718f;

// A small deterministic noise source (xorshift), so the same clip sounds the same on every run.
struct Noise {
    std::uint32_t state = 0x9e3779b9u;
    float Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

engine::ClipSamples Click()
{
    engine::ClipSamples s(static_cast<size_t>(engine::kAudioSampleRate * 0.06));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / engine::kAudioSampleRate;
        s[i] = 0.5f * std::exp(-t * 90) * (std::sin(kTwoPi * 1600 * t) + 0.5f * std::sin(kTwoPi * 800 * t));
    }
    return s;
}

// One second of a diesel idle at 50 firing pulses a second; the player's pitch scales it with the
// engine's rpm. Whole cycles in the buffer make the loop seamless.
engine::ClipSamples Engine()
{
    engine::ClipSamples s(engine::kAudioSampleRate);
    Noise noise;
    float lowpass = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / engine::kAudioSampleRate;
        const float phase = std::fmod(t * 50, 1.0f);
        const float pulse = std::exp(-phase * 7) - 0.25f;
        lowpass += (noise.Next() - lowpass) * 0.05f;
        s[i] = 0.32f * pulse + 0.12f * std::sin(kTwoPi * 25 * t) + 0.08f * std::sin(kTwoPi * 100 * t) + 0.1f * lowpass;
    }
    return s;
}

// A pneumatic door: a hiss that swells and fades, then the thud of the leaves meeting.
engine::ClipSamples Door()
{
    engine::ClipSamples s(static_cast<size_t>(engine::kAudioSampleRate * 0.9));
    Noise noise;
    float band = 0, prev = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / engine::kAudioSampleRate;
        const float n = noise.Next();
        band += (n - band) * 0.35f;
        const float hiss = band - prev * 0.9f;
        prev = band;
        const float envelope = t < 0.6f ? std::sin(kTwoPi * 0.5f * t / 0.6f * 0.5f) * (1 - t / 0.7f) : 0.0f;
        const float thud = t > 0.62f ? std::exp(-(t - 0.62f) * 30) * std::sin(kTwoPi * 70 * (t - 0.62f)) : 0.0f;
        s[i] = 0.35f * hiss * std::max(envelope, 0.0f) + 0.5f * thud;
    }
    return s;
}

float Note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f); }

// Eight seconds of a cheerful loop: four chords, an arpeggio over a bass line, soft square waves.
engine::ClipSamples Music()
{
    constexpr float kBeat = 0.5f;  // 120 bpm
    constexpr int kBeats = 16;
    engine::ClipSamples s(static_cast<size_t>(engine::kAudioSampleRate * kBeat * kBeats));
    // C, A minor, F, G (semitones from A4 of the chord's root, third, fifth).
    const int chords[4][3] = {{-9, -5, -2}, {-12, -9, -5}, {-16, -12, -9}, {-14, -10, -7}};
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / engine::kAudioSampleRate;
        const int beat = static_cast<int>(t / kBeat);
        const int chord = (beat / 4) % 4;
        const float inBeat = std::fmod(t, kBeat);
        const float eighth = std::fmod(t, kBeat / 2);
        const int arp = (static_cast<int>(t / (kBeat / 2))) % 4;
        const int step = arp == 3 ? chords[chord][1] + 12 : chords[chord][arp] + 12;
        const float lead = std::sin(kTwoPi * Note(step) * t);
        const float leadShaped = std::clamp(lead * 2.5f, -1.0f, 1.0f) * std::exp(-eighth * 9);
        const float bass = std::sin(kTwoPi * Note(chords[chord][0] - 12) * t) * std::exp(-inBeat * 3);
        const float pad = (std::sin(kTwoPi * Note(chords[chord][1]) * t) + std::sin(kTwoPi * Note(chords[chord][2]) * t)) * 0.5f;
        s[i] = 0.12f * leadShaped + 0.2f * bass + 0.05f * pad;
    }
    return s;
}

engine::ClipSamples Coin()
{
    engine::ClipSamples s(static_cast<size_t>(engine::kAudioSampleRate * 0.3));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / engine::kAudioSampleRate;
        const float f = t < 0.08f ? 988 : 1319;
        s[i] = 0.3f * std::exp(-t * 10) * (std::sin(kTwoPi * f * t) > 0 ? 1.0f : -1.0f) * 0.6f;
    }
    return s;
}

engine::ClipSamples Horn()
{
    engine::ClipSamples s(static_cast<size_t>(engine::kAudioSampleRate * 0.6));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / engine::kAudioSampleRate;
        const float env = std::min(1.0f, t * 40) * std::min(1.0f, (0.6f - t) * 20);
        s[i] = 0.25f * env * (std::sin(kTwoPi * 311 * t) + std::sin(kTwoPi * 370 * t) + 0.3f * std::sin(kTwoPi * 622 * t));
    }
    return s;
}

// The indicator relay: a dry tick, lower and shorter than the UI's click.
engine::ClipSamples Tick()
{
    engine::ClipSamples s(static_cast<size_t>(engine::kAudioSampleRate * 0.03));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / engine::kAudioSampleRate;
        s[i] = 0.45f * std::exp(-t * 220) * std::sin(kTwoPi * 950 * t);
    }
    return s;
}

// The doors' air: a short hiss as the leaves move, apart from the boarding passenger's door sound.
engine::ClipSamples Hiss()
{
    engine::ClipSamples s(static_cast<size_t>(engine::kAudioSampleRate * 0.45));
    Noise noise;
    float prev = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / engine::kAudioSampleRate;
        const float n = noise.Next();
        s[i] = 0.25f * std::min(1.0f, t * 40) * std::exp(-t * 6) * (n - prev);  // high-passed noise
        prev = n;
    }
    return s;
}

engine::ClipSamples Crash()
{
    engine::ClipSamples s(static_cast<size_t>(engine::kAudioSampleRate * 0.5));
    Noise noise;
    float low = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / engine::kAudioSampleRate;
        low += (noise.Next() - low) * 0.2f;
        s[i] = 0.7f * std::exp(-t * 9) * low + 0.4f * std::exp(-t * 25) * std::sin(kTwoPi * 55 * t);
    }
    return s;
}

}  // namespace

void DefineGameSounds()
{
    struct Maker {
        const char* name;
        engine::ClipSamples (*make)();
    };
    static constexpr Maker kClips[] = {
        {"click", Click}, {"engine", Engine}, {"door", Door}, {"music", Music},
        {"coin", Coin},   {"horn", Horn},     {"crash", Crash}, {"indicator", Tick}, {"doors", Hiss},
    };
    for (const Maker& m : kClips) engine::Audio::DefineClip(m.name, m.make);
}

void AddMenuMusic(engine::Scene& scene)
{
    auto& music = scene.CreateObject("Music").AddComponent<engine::AudioSource>();
    music.clip = "music";
    music.volume = 0.45f;
    music.loop = true;
    music.music = true;  // the Music switch rules it, not the Sound switch
    music.playOnCreate = true;
}
