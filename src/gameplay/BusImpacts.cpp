#include "gameplay/BusImpacts.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "gameplay/MainCamera.h"
#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

using engine::Vector3;

namespace {
Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }
}  // namespace

void BusImpacts::OnEnable()
{
    body = object().GetComponent<engine::RigidBody>();
    tracking = false;
    sinceHit = 1e9f;
}

// Runs before each physics step, so it compares the velocities the last two steps left.
void BusImpacts::OnFixedUpdate()
{
    engine::RigidBody* rb = body.Get();
    const float dt = engine::Time::fixedDelta;
    sinceHit += dt;
    if (!rb || rb->isKinematic || !rb->inWorld()) {
        tracking = false;  // a held bus is released with no speed: that is no hit
        return;
    }
    const Vector3 velocity = rb->velocity();
    const Vector3 position = object().transform.position();
    // A bus placed somewhere else (spawn, vehicle change, recovery) jumps: no hit either.
    const bool moved = Vector3::Distance(position, lastPosition) > lastVelocity.Magnitude() * dt * 3 + 0.5f;
    if (tracking && !moved) {
        const Vector3 before = Flat(lastVelocity);
        const float speed = before.Magnitude();
        if (speed > 0.5f) {
            const float lostKmh = (speed - Vector3::Dot(Flat(velocity), before / speed)) * 3.6f;
            if (lostKmh >= minImpactKmh && sinceHit >= cooldownSeconds) Hit(lostKmh, before / speed);
        }
    }
    lastVelocity = velocity;
    lastPosition = position;
    tracking = true;
}

void BusImpacts::Hit(float speedLostKmh, const Vector3& direction)
{
    sinceHit = 0;
    ++impacts;
    lastImpactKmh = speedLostKmh;
    if (MainCamera* camera = scene().FindFirst<MainCamera>()) camera->ShakeCamera();
    if (engine::AudioSource* s = sound.Get()) {
        s->volume = std::clamp(speedLostKmh / fullVolumeKmh, 0.15f, 1.0f);
        s->Play();
    }
    if (onImpact) onImpact(object(), speedLostKmh, direction);
}

void BusImpacts::Describe(nlohmann::ordered_json& out) const
{
    out["impacts"] = impacts;
    out["lastImpactKmh"] = lastImpactKmh;
}
