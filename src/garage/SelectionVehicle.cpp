/*
 * Stores the position at creation, restores it on each enable and turns by frame time, so a 0.5 s
 * frame adds 10 degrees.
 */
#include "garage/SelectionVehicle.h"

#include "platform/SceneObject.h"
#include "platform/Time.h"

constexpr float kTurntableDegreesPerSecond = 20.0f;

void SelectionVehicle::OnCreate() { initPosition = transform().position(); }

void SelectionVehicle::OnEnable() { transform().SetPosition(initPosition); }

void SelectionVehicle::OnUpdate()
{
    engine::Transform& t = transform();
    t.Rotate(t.up() * (kTurntableDegreesPerSecond * engine::Time::delta), engine::Space::Self);
}
