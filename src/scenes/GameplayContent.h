#pragma once
// Builders for the gameplay scene's mission content: one bus from its record, one level from its
// record. Both come out inactive, as the game controller expects them.
//
// A bus: root "BusN" (RigidBody, BusController, Player) with the children "Body" (the solid body
// box, tag "Player"), "FollowedObject", "Arrow" (LookAtBehaviour), "Doors" (one child per door)
// and "Wheels" (one child per wheel with its WheelCollider; the front-left and the rearmost
// right wheel are tagged "WheelFLCollider" and "WheelRR2Collider").
//
// A level: root "LevelN" (Level) with "PlayerSpawningPoint", "PickupPoint" (trigger, tag
// "PickupPoint"), "Destination" (trigger, tag "Destination"), "Passengers" (one tagged Passenger
// per waiting person) and "Walkway" (the navmesh of its pickup plaza, built only when the level
// is activated, so a scene load pays for one plaza, not ten).
#include <string>

#include "platform/Math.h"

namespace engine {
class Scene;
class SceneObject;
struct VehicleSettings;
}  // namespace engine
struct LevelRecord;
struct Plaza;
struct TownLayout;

engine::SceneObject& BuildBus(engine::Scene& scene, engine::SceneObject& parent, const engine::VehicleSettings& settings,
                              int number, const engine::Vector3& position, float headingDeg);
engine::SceneObject& BuildLevel(engine::Scene& scene, engine::SceneObject& parent, const LevelRecord& record,
                                const TownLayout& town, int number);

// Where a stop stands: on the road in front of the plaza, across both lanes; its trigger is the
// front end of this stretch, the way the bus drives.
struct StopVolume {
    engine::Vector3 center;
    engine::Vector3 size;
    float heading = 0;  // along the road, the way a bus with the plaza on its right drives
};
StopVolume StopVolumeOf(const Plaza& plaza);
// Standing places of the waiting passengers in the plaza, in passenger order.
engine::Vector3 PassengerSpot(const Plaza& plaza, int index, int count);
