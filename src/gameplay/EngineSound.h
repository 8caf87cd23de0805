#pragma once
// The bus's engine as heard: a looping clip whose pitch follows the engine's rpm and whose volume
// rises with the throttle; silent while the game is frozen (paused).
#include "platform/Component.h"
#include "platform/Handle.h"

namespace engine {
class AudioSource;
}

class EngineSound : public engine::Behaviour {
public:
    engine::Handle<engine::AudioSource> source;  // a looping clip, usually "engine"
    float idleVolume = 0.3f;
    float throttleVolume = 0.25f;  // added at full throttle

    void OnUpdate() override;
};
