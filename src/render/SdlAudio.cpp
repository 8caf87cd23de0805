#include "render/SdlAudio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/Log.h"

namespace render {

// --- Clips made in code ---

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

std::vector<float> Click()
{
    std::vector<float> s(static_cast<size_t>(kSampleRate * 0.06));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        s[i] = 0.5f * std::exp(-t * 90) * (std::sin(kTwoPi * 1600 * t) + 0.5f * std::sin(kTwoPi * 800 * t));
    }
    return s;
}

// One second of a diesel idle at 50 firing pulses a second; the player's pitch scales it with the
// engine's rpm. Whole cycles in the buffer make the loop seamless.
std::vector<float> Engine()
{
    std::vector<float> s(kSampleRate);
    Noise noise;
    float lowpass = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        const float phase = std::fmod(t * 50, 1.0f);
        const float pulse = std::exp(-phase * 7) - 0.25f;
        lowpass += (noise.Next() - lowpass) * 0.05f;
        s[i] = 0.32f * pulse + 0.12f * std::sin(kTwoPi * 25 * t) + 0.08f * std::sin(kTwoPi * 100 * t) + 0.1f * lowpass;
    }
    return s;
}

// A pneumatic door: a hiss that swells and fades, then the thud of the leaves meeting.
std::vector<float> Door()
{
    std::vector<float> s(static_cast<size_t>(kSampleRate * 0.9));
    Noise noise;
    float band = 0, prev = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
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
std::vector<float> Music()
{
    constexpr float kBeat = 0.5f;  // 120 bpm
    constexpr int kBeats = 16;
    std::vector<float> s(static_cast<size_t>(kSampleRate * kBeat * kBeats));
    // C, A minor, F, G (semitones from A4 of the chord's root, third, fifth).
    const int chords[4][3] = {{-9, -5, -2}, {-12, -9, -5}, {-16, -12, -9}, {-14, -10, -7}};
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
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

std::vector<float> Coin()
{
    std::vector<float> s(static_cast<size_t>(kSampleRate * 0.3));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        const float f = t < 0.08f ? 988 : 1319;
        s[i] = 0.3f * std::exp(-t * 10) * (std::sin(kTwoPi * f * t) > 0 ? 1.0f : -1.0f) * 0.6f;
    }
    return s;
}

std::vector<float> Horn()
{
    std::vector<float> s(static_cast<size_t>(kSampleRate * 0.6));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        const float env = std::min(1.0f, t * 40) * std::min(1.0f, (0.6f - t) * 20);
        s[i] = 0.25f * env * (std::sin(kTwoPi * 311 * t) + std::sin(kTwoPi * 370 * t) + 0.3f * std::sin(kTwoPi * 622 * t));
    }
    return s;
}

std::vector<float> Crash()
{
    std::vector<float> s(static_cast<size_t>(kSampleRate * 0.5));
    Noise noise;
    float low = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        low += (noise.Next() - low) * 0.2f;
        s[i] = 0.7f * std::exp(-t * 9) * low + 0.4f * std::exp(-t * 25) * std::sin(kTwoPi * 55 * t);
    }
    return s;
}

struct ClipMaker {
    std::string_view name;
    std::vector<float> (*make)();
};
constexpr ClipMaker kClips[] = {
    {"click", Click}, {"engine", Engine}, {"door", Door}, {"music", Music},
    {"coin", Coin},   {"horn", Horn},     {"crash", Crash},
};

}  // namespace

std::shared_ptr<const std::vector<float>> MakeClip(std::string_view name)
{
    for (const ClipMaker& c : kClips)
        if (c.name == name) return std::make_shared<const std::vector<float>>(c.make());
    return nullptr;
}

std::vector<std::string_view> ClipNames()
{
    std::vector<std::string_view> out;
    for (const ClipMaker& c : kClips) out.push_back(c.name);
    return out;
}

// --- Device ---

SdlAudio::~SdlAudio()
{
    if (device) SDL_CloseAudioDevice(device);
}

bool SdlAudio::Open(std::string& error)
{
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio: ") + SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &SdlAudio::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        error = std::string("no audio device: ") + SDL_GetError();
        return false;
    }
    // Clips are made up front, not in the audio thread or on first play in the middle of a frame.
    for (std::string_view name : ClipNames()) clips.emplace(std::string(name), MakeClip(name));
    SDL_PauseAudioDevice(device, engine::Audio::IsPaused() ? 1 : 0);
    return true;
}

const std::shared_ptr<const std::vector<float>>& SdlAudio::Clip(const std::string& name)
{
    auto it = clips.find(name);
    if (it == clips.end()) {
        engine::Log::Info("No sound is made for the clip '" + name + "'; it plays silently");
        it = clips.emplace(name, nullptr).first;
    }
    return it->second;
}

int SdlAudio::Play(const std::string& clip, float volume, float pitch, bool loop)
{
    if (!device) return 0;
    const auto& samples = Clip(clip);
    if (!samples || samples->empty()) return 0;
    SDL_LockAudioDevice(device);
    const int id = nextId++;
    voices.push_back({id, samples, 0.0, volume, std::max(pitch, 0.01f), loop});
    SDL_UnlockAudioDevice(device);
    return id;
}

void SdlAudio::Stop(int voice)
{
    if (!device) return;
    SDL_LockAudioDevice(device);
    std::erase_if(voices, [&](const Voice& v) { return v.id == voice; });
    SDL_UnlockAudioDevice(device);
}

void SdlAudio::SetPitch(int voice, float pitch)
{
    if (!device) return;
    SDL_LockAudioDevice(device);
    for (Voice& v : voices)
        if (v.id == voice) v.pitch = std::clamp(pitch, 0.01f, 8.0f);
    SDL_UnlockAudioDevice(device);
}

void SdlAudio::SetVolume(int voice, float volume)
{
    if (!device) return;
    SDL_LockAudioDevice(device);
    for (Voice& v : voices)
        if (v.id == voice) v.volume = volume;
    SDL_UnlockAudioDevice(device);
}

void SdlAudio::SetPaused(bool paused)
{
    // The whole device stops: music and effects alike, and voices resume where they were.
    if (device) SDL_PauseAudioDevice(device, paused ? 1 : 0);
}

int SdlAudio::activeVoices() const
{
    if (!device) return 0;
    SDL_LockAudioDevice(device);
    const int n = static_cast<int>(voices.size());
    SDL_UnlockAudioDevice(device);
    return n;
}

void SdlAudio::Callback(void* self, Uint8* stream, int bytes)
{
    static_cast<SdlAudio*>(self)->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

void SdlAudio::Mix(float* out, int frames)
{
    std::fill(out, out + frames, 0.0f);
    for (Voice& v : voices) {
        const std::vector<float>& s = *v.samples;
        const double length = static_cast<double>(s.size());
        for (int i = 0; i < frames; ++i) {
            if (v.position >= length) {
                if (!v.loop) break;
                v.position = std::fmod(v.position, length);
            }
            const size_t a = static_cast<size_t>(v.position);
            const size_t b = a + 1 < s.size() ? a + 1 : (v.loop ? 0 : a);
            const float f = static_cast<float>(v.position - static_cast<double>(a));
            out[i] += v.volume * (s[a] + (s[b] - s[a]) * f);
            v.position += v.pitch;
        }
    }
    std::erase_if(voices, [](const Voice& v) { return !v.loop && v.position >= static_cast<double>(v.samples->size()); });
    for (int i = 0; i < frames; ++i) out[i] = std::tanh(out[i]);  // soft limit instead of clipping
}

}  // namespace render
