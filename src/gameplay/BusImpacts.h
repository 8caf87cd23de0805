#pragma once
// Hits against solid things (a façade, a wall, a parked bus): the bus loses more speed in one fixed
// step than any brake can take, so the hit is read off the chassis' own motion, whatever it met.
// Each hit shakes the main camera, plays the impact sound louder the harder it was, and is handed
// to onImpact for the damage rules.
#include <functional>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Math.h"

namespace engine {
class AudioSource;
class RigidBody;
class SceneObject;
}  // namespace engine

class BusImpacts : public engine::Behaviour {
public:
    // Speed lost within one fixed step that counts as a hit. The hardest brake of any bus takes
    // under 0.2 km/h a step and a kerb climb under 1; a 10 km/h nudge into a wall takes about 4.
    float minImpactKmh = 3.5f;
    float cooldownSeconds = 0.4f;  // a bus scraping along a wall hits once, not every step
    float fullVolumeKmh = 45;      // a hit this hard plays the sound at full volume
    engine::Handle<engine::AudioSource> sound;

    int impacts = 0;
    float lastImpactKmh = 0;
    // The hit's travel direction (flat, unit) comes with it, for finding what was hit.
    std::function<void(engine::SceneObject& bus, float speedLostKmh, const engine::Vector3& direction)> onImpact;

    void OnEnable() override;
    void OnFixedUpdate() override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    void Hit(float speedLostKmh, const engine::Vector3& direction);

    engine::Handle<engine::RigidBody> body;
    engine::Vector3 lastVelocity;
    engine::Vector3 lastPosition;
    bool tracking = false;
    float sinceHit = 1e9f;
};
