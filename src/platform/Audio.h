#pragma once
// Sound as the game sees it: AudioSource components that play named clips, and one global pause.
// The game defines its clips (name and the samples, made on demand); the window front end installs
// a backend that plays them; headless, the default backend only counts what would have played,
// which is what tests read.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"

namespace engine {

// Mono float samples, -1..1, at kAudioSampleRate.
constexpr int kAudioSampleRate = 48000;
using ClipSamples = std::vector<float>;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Returns a voice id (> 0) or 0 when nothing plays.
    virtual int Play(const std::string& clip, float volume, float pitch, bool loop) = 0;
    virtual void Stop(int voice) = 0;
    virtual void SetPitch(int /*voice*/, float /*pitch*/) {}
    virtual void SetVolume(int /*voice*/, float /*volume*/) {}
    virtual void SetPaused(bool paused) = 0;
};

class Audio {
public:
    static void SetBackend(AudioBackend* backend);  // none: the counting backend
    // Pausing silences everything, music and effects alike, until un-paused.
    static void SetPaused(bool paused);
    static bool IsPaused();
    // The sound switch: while muted, effects (every source that is not music) stay silent; music
    // answers only to the pause.
    static void SetEffectsMuted(bool muted);
    static bool EffectsMuted();
    static int PlayCount(const std::string& clip);  // plays asked for since the last reset
    static int TotalPlays();
    static void ResetCounts();

    // A clip's sound, made by make the first time a backend asks for it. Defining a name again
    // replaces its maker (and drops what it made).
    static void DefineClip(const std::string& name, std::function<ClipSamples()> make);
    // The clip's samples, made once; none for a clip nobody defined.
    static std::shared_ptr<const ClipSamples> Samples(const std::string& name);
    static std::vector<std::string> DefinedClips();

private:
    friend class AudioSource;
    static int Play(const std::string& clip, float volume, float pitch, bool loop);
    static void Stop(int voice);
    static void SetPitch(int voice, float pitch);
    static void SetVolume(int voice, float volume);
};

class AudioSource : public Component {
public:
    std::string clip;  // "click", "engine", "door", "music", ...
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnCreate = false;
    bool music = false;  // not silenced by the effects switch
    void Play();
    void Stop();
    bool isPlaying() const { return voice != 0; }
    void SetPitch(float value);
    void SetVolume(float value);
    int playCount() const { return plays; }
    void OnCreate() override;
    void OnDisable() override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    int voice = 0;
    int plays = 0;
};

}  // namespace engine
