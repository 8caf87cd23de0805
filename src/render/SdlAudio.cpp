/*
 * Mixes mono float voices into SDL's output. Game-side calls edit the voice list under the device
 * lock, while SDL's thread enters through Callback and Mix, which advances the voices and drops
 * finished ones. The clip cache stays outside that lock because the mixer never touches it: each
 * voice holds its own shared pointer to its samples. Until Open succeeds, Play returns 0 and the
 * other calls do nothing.
 */
#include "render/SdlAudio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/Log.h"

namespace render {

// --- Device ---

SdlAudio::~SdlAudio()
{
    // Closing here ends the callback before the voice list it reads is destroyed.
    if (device) SDL_CloseAudioDevice(device);
}

bool SdlAudio::Open(std::string& error)
{
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio: ") + SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = engine::kAudioSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &SdlAudio::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The final 0 allows no format changes, so SDL converts for the hardware and Mix can rely on
    // mono floats at the requested rate.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        error = std::string("no audio device: ") + SDL_GetError();
        return false;
    }
    // Clips defined by now are made up front, not on first play in the middle of a frame.
    for (const std::string& name : engine::Audio::DefinedClips()) clips.emplace(name, engine::Audio::Samples(name));
    // SDL opens devices paused, so this call starts the callback, unless the engine is already
    // paused.
    SDL_PauseAudioDevice(device, engine::Audio::IsPaused() ? 1 : 0);
    return true;
}

// Null results are cached too, so a missing clip is logged once. Map references survive later
// insertions.
const std::shared_ptr<const std::vector<float>>& SdlAudio::Clip(const std::string& name)
{
    auto it = clips.find(name);
    if (it == clips.end()) {
        auto samples = engine::Audio::Samples(name);
        if (!samples) engine::Log::Info("No sound is defined for the clip '" + name + "'; it plays silently");
        it = clips.emplace(name, std::move(samples)).first;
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
    // The pitch floor keeps the position moving, so a one-shot always reaches its end.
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
    // Voices add into the buffer, so it must start silent.
    std::fill(out, out + frames, 0.0f);
    for (Voice& v : voices) {
        const std::vector<float>& s = *v.samples;
        const double length = static_cast<double>(s.size());
        for (int i = 0; i < frames; ++i) {
            if (v.position >= length) {
                if (!v.loop) break;
                // Keeping the fraction avoids a jump at the seam: with length 100, position 100.5
                // becomes 0.5.
                v.position = std::fmod(v.position, length);
            }
            const size_t a = static_cast<size_t>(v.position);
            // After the last sample a loop blends towards the first, while a one-shot holds the
            // last.
            const size_t b = a + 1 < s.size() ? a + 1 : (v.loop ? 0 : a);
            const float f = static_cast<float>(v.position - static_cast<double>(a));
            out[i] += v.volume * (s[a] + (s[b] - s[a]) * f);
            v.position += v.pitch;
        }
    }
    // Looping voices leave only through Stop.
    std::erase_if(voices, [](const Voice& v) { return !v.loop && v.position >= static_cast<double>(v.samples->size()); });
    for (int i = 0; i < frames; ++i) out[i] = std::tanh(out[i]);  // soft limit instead of clipping
}

}  // namespace render
