#pragma once
// Hurdles on a level's drive: traffic cones (tag "Hurdle", trigger volumes) standing in the lane
// the drive uses, as the level's hazards lay them out:
//   - a chicane: three gates 30 m apart, closing the kerb half of the lane, then the centre half,
//     then the kerb half again, so a bus has to weave through and one that keeps straight on hits
//     every gate;
//   - roadworks: the lane closed over some 45 m by a taper of cones and a line along the centre
//     line, with barriers behind, so a bus passes in the oncoming lane.
// They go on straight stretches clear of junctions and stops, at least a sight distance past the
// last bend or corner the drive comes round (a driver sees them in time to slow), under the
// level's object ("Hurdles"), so only the current level's are out.
#include <string>
#include <vector>

#include "platform/Math.h"

namespace engine {
class Scene;
class SceneObject;
}
struct LevelRecord;
struct TownLayout;

// Metres of straight road a hazard's start lies past the bend or corner before it.
constexpr float kHazardSightDistance = 35;

struct HurdleSpot {
    engine::Vector3 position;  // on the ground
    float heading = 0;         // along the road
};

struct HazardPlan {
    std::vector<HurdleSpot> cones;     // hurdles
    std::vector<HurdleSpot> barriers;  // the works behind the cones: drawn only
    std::string error;                 // a hazard that found no stretch of road to stand on
};

// Where a level's hazards go along its drive: spawn, pickup stop, destination stop, as the level's
// record and the town give them. Deterministic.
HazardPlan PlanHazards(const TownLayout& town, const LevelRecord& level);

// The level's hurdles and works under level, in a child "Hurdles" (empty when it has none).
void AddHurdles(engine::Scene& scene, engine::SceneObject& level, const LevelRecord& record, const TownLayout& town);
