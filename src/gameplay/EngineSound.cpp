/*
 * Drives one audio source from the vehicle on the same object: rpm sets the pitch, throttle the
 * volume.
 */
#include "gameplay/EngineSound.h"

#include <algorithm>
#include <cmath>

#include "platform/Audio.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"

void EngineSound::OnUpdate()
{
    engine::AudioSource* s = source.Get();
    const auto* vehicle = object().GetComponent<engine::VehicleController>();
    if (!s || !vehicle) return;
    if (!s->isPlaying()) s->Play();
    // The floor of 100 keeps the division sound when idle rpm is zero. Idling at 600, 1500 rpm
    // gives pitch 2.5.
    const float idle = std::max(vehicle->settings.idleRpm, 100.0f);
    s->SetPitch(std::clamp(vehicle->engineRpm() / idle, 0.6f, 4.0f));
    const float load = std::abs(vehicle->appliedInput().throttle);
    s->SetVolume(engine::Time::scale > 0 ? idleVolume + throttleVolume * load : 0.0f);
}
