#pragma once
// Hurdles along a level's drive: traffic cones (tag "Hurdle", trigger volumes) on the straight
// stretches of the roads from the spawn point to the pickup and on to the destination, at the
// road's edges and on its centre line, clear of both lanes, so a bus that keeps to its lane passes
// them and one that wanders hits them. They sit under the level's object ("Hurdles"), so only the
// current level's are out.
#include <vector>

#include "platform/Math.h"

namespace engine {
class Scene;
class SceneObject;
}
struct TownLayout;

struct HurdleSpot {
    engine::Vector3 position;  // on the ground
    float heading = 0;         // along the road
};

// Where the hurdles of a level go: from the spawn pose over the pickup to the destination, in
// order of the drive. count of them at most (fewer when the roads have too few straight metres).
std::vector<HurdleSpot> PlanHurdles(const TownLayout& town, const engine::Vector3& spawn, float spawnHeading,
                                    const engine::Vector3& pickup, const engine::Vector3& destination, int count);

// Places the hurdles of level number under level (which has its "PlayerSpawningPoint",
// "PickupPoint" and "Destination" children): 3 + number of them.
void AddHurdles(engine::Scene& scene, engine::SceneObject& level, int number, const TownLayout& town);
