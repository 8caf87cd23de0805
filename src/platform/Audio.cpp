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
}  // namespace

void Audio::SetBackend(AudioBackend* b)
{
    backend = b;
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
    if (backend && voice > 0) backend->Stop(voice);
}

void Audio::SetPitch(int voice, float pitch)
{
    if (backend && voice > 0) backend->SetPitch(voice, pitch);
}

void AudioSource::Play()
{
    if (!music && Audio::EffectsMuted()) return;  // not played, so not counted either
    ++plays;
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
    pitch = value;
    Audio::SetPitch(voice, value);
}

void AudioSource::OnCreate()
{
    if (playOnCreate) Play();
}

void AudioSource::OnDisable()
{
    if (loop) Stop();
}

void AudioSource::Describe(nlohmann::ordered_json& out) const
{
    out["clip"] = clip;
    out["plays"] = plays;
}

}  // namespace engine
