/*
 * Routes sound requests to an installed backend and counts them whether or not there is one. An
 * AudioSource checks the effects mute, calls Audio::Play and keeps the returned voice id for later
 * stop, pitch and volume calls. Clip definitions sit in a separate map, from which Samples builds
 * a clip's data on demand and caches it.
 */
#include "platform/Audio.h"

namespace engine {

namespace {
AudioBackend* backend = nullptr;
bool paused = false;
bool effectsMuted = false;
std::map<std::string, int>& Counts()
{
    static std::map<std::string, int> counts;
    return counts;
}
int total = 0;

struct ClipDefinition {
    std::function<ClipSamples()> make;
    std::shared_ptr<const ClipSamples> made;
};
std::map<std::string, ClipDefinition>& Definitions()
{
    static std::map<std::string, ClipDefinition> definitions;
    return definitions;
}
}  // namespace

void Audio::DefineClip(const std::string& name, std::function<ClipSamples()> make)
{
    // Samples already handed out stay alive through their shared_ptr; only the cached reference
    // here is dropped.
    Definitions()[name] = {std::move(make), nullptr};
}

std::shared_ptr<const ClipSamples> Audio::Samples(const std::string& name)
{
    auto it = Definitions().find(name);
    if (it == Definitions().end() || !it->second.make) return nullptr;
    if (!it->second.made) it->second.made = std::make_shared<const ClipSamples>(it->second.make());
    return it->second.made;
}

std::vector<std::string> Audio::DefinedClips()
{
    std::vector<std::string> names;
    for (const auto& [name, definition] : Definitions()) names.push_back(name);
    return names;
}

void Audio::SetBackend(AudioBackend* b)
{
    backend = b;
    // A backend installed during a pause must be told of it, since SetPaused only reaches the
    // backend present at that moment.
    if (backend) backend->SetPaused(paused);
}

void Audio::SetPaused(bool value)
{
    paused = value;
    if (backend) backend->SetPaused(value);
}

bool Audio::IsPaused() { return paused; }
void Audio::SetEffectsMuted(bool muted) { effectsMuted = muted; }
bool Audio::EffectsMuted() { return effectsMuted; }
int Audio::PlayCount(const std::string& clip)
{
    auto it = Counts().find(clip);
    return it == Counts().end() ? 0 : it->second;
}
int Audio::TotalPlays() { return total; }
void Audio::ResetCounts()
{
    Counts().clear();
    total = 0;
}

int Audio::Play(const std::string& clip, float volume, float pitch, bool loop)
{
    ++Counts()[clip];
    ++total;
    if (backend) return backend->Play(clip, volume, pitch, loop);
    return loop ? -1 : 0;  // a looping clip "plays" until stopped, even headless
}

void Audio::Stop(int voice)
{
    // Ids 0 (nothing playing) and -1 (a loop started without a backend) are not backend voices, so
    // they are not passed on.
    if (backend && voice > 0) backend->Stop(voice);
}

void Audio::SetPitch(int voice, float pitch)
{
    if (backend && voice > 0) backend->SetPitch(voice, pitch);
}

void Audio::SetVolume(int voice, float volume)
{
    if (backend && voice > 0) backend->SetVolume(voice, volume);
}

void AudioSource::Play()
{
    if (!music && Audio::EffectsMuted()) return;  // not played, so not counted either
    ++plays;
    // Only one id is kept, so a running loop is stopped before its id is overwritten; otherwise
    // this source could no longer stop it. One-shots may overlap.
    if (loop && voice != 0) Audio::Stop(voice);
    voice = Audio::Play(clip, volume, pitch, loop);
}

void AudioSource::Stop()
{
    Audio::Stop(voice);
    voice = 0;
}

void AudioSource::SetPitch(float value)
{
    // Stored as well as forwarded, so the next Play starts with it too.
    pitch = value;
    Audio::SetPitch(voice, value);
}

void AudioSource::SetVolume(float value)
{
    volume = value;
    Audio::SetVolume(voice, value);
}

void AudioSource::OnCreate()
{
    if (playOnCreate) Play();
}

void AudioSource::OnDisable()
{
    // One-shots are left to play out; a loop would otherwise go on with its source disabled.
    if (loop) Stop();
}

void AudioSource::Describe(nlohmann::ordered_json& out) const
{
    out["clip"] = clip;
    out["plays"] = plays;
}

}  // namespace engine
