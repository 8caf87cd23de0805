#pragma once
// Sound through an SDL audio device: the clips the engine's audio defines, mixed in SDL's audio
// thread. Open() fails cleanly where there is no device; the caller then keeps the counting backend.
#include <SDL.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Audio.h"

namespace render {

class SdlAudio : public engine::AudioBackend {
public:
    ~SdlAudio() override;
    // False (with the reason) when no audio device can be opened.
    bool Open(std::string& error);

    int Play(const std::string& clip, float volume, float pitch, bool loop) override;
    void Stop(int voice) override;
    void SetPitch(int voice, float pitch) override;
    void SetPaused(bool paused) override;
    void SetVolume(int voice, float volume) override;

    int activeVoices() const;

private:
    struct Voice {
        int id;
        std::shared_ptr<const std::vector<float>> samples;
        double position = 0;
        float volume = 1, pitch = 1;
        bool loop = false;
    };
    static void Callback(void* self, Uint8* stream, int bytes);
    void Mix(float* out, int frames);
    const std::shared_ptr<const std::vector<float>>& Clip(const std::string& name);

    SDL_AudioDeviceID device = 0;
    std::vector<Voice> voices;  // guarded by the device lock
    std::map<std::string, std::shared_ptr<const std::vector<float>>> clips;
    int nextId = 1;
};

}  // namespace render
