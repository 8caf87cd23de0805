#pragma once
// Street furniture a bus can knock (tag "CollideWithObject", counted by its damage bar): lamp
// posts, benches, bins, bollards and cars parked half on the pavement, along the pavements of a
// level's drive from the spawn point over the pickup to the destination. Solid, static, each with
// its own collider so a knock names what was hit. They sit under the level's object ("Props"), so
// only the current level's are in the physics world.
//
// Also here: the knock volume every bus carries (a trigger a little larger than its body, on the
// body, so the bus hears the scenery it touches) and the fire template the damage bar copies.
#include <vector>

#include "platform/Math.h"

namespace engine {
class Scene;
class SceneObject;
struct VehicleSettings;
}  // namespace engine
struct TownLayout;

enum class PropKind { LampPost, Bench, Bin, Bollard, ParkedCar };

struct PropSpot {
    PropKind kind = PropKind::Bollard;
    engine::Vector3 position;  // on the ground
    float heading = 0;         // along the road
};

// Where the props of a level go, in order of the drive; deterministic.
std::vector<PropSpot> PlanStreetProps(const TownLayout& town, const engine::Vector3& spawn, float spawnHeading,
                                      const engine::Vector3& pickup, const engine::Vector3& destination);

// The props of the level under level (with its "PlayerSpawningPoint", "PickupPoint", "Destination").
void AddStreetProps(engine::Scene& scene, engine::SceneObject& level, const TownLayout& town);

// A bus's knock volume ("KnockVolume" under its root) and its Damage behaviour.
void AddDamage(engine::Scene& scene, engine::SceneObject& bus, const engine::VehicleSettings& settings);

// The fire template ("Effects/FireOnDamage", inactive): one particle emitter of flames.
engine::SceneObject& BuildFireTemplate(engine::Scene& scene);

// The HUD's damage bar next to the hurdle meter, the fire template ("Effects/FireOnDamage",
// inactive), and both handed to the Damage of every bus. Call after the buses and the HUD exist.
void WireDamage(engine::Scene& scene);
