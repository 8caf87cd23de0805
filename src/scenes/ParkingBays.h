#pragma once
// Parking bays and the minimap of the gameplay scene.
//
// A bay: a lay-by in the kerbside lane on the approach to a level's pickup, "ParkingBay" under the
// level, with its trigger volume (Parking), the marks "MarkFL" and "MarkRR" (either way round), a
// painted outline, its minimap marker and its GameLogic. The circle that fills is one HUD group
// ("Canvas/GamePlay/ParkingIndicator") shared by every bay, since only one level is ever out.
//
// The minimap: a HUD panel in the top right corner with the town's roads, the driven bus as an
// arrow and the markers of the pickup, the destination and the bays.
#include "platform/Math.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine
struct Plaza;
struct TownLayout;

struct BayPlacement {
    engine::Vector3 center;  // on the ground, middle of the bay
    float heading = 0;       // the way a bus parks front-first: along the traffic of the kerbside lane
};
// The bay in front of a plaza: before its stop, in the lane next to it.
BayPlacement BayOf(const Plaza& plaza);

// Bay length and the marks' layout (bay frame: +z the bay's heading, +x its right).
constexpr float kBayLength = 15.0f;
constexpr float kBayWidth = 4.2f;
const engine::Vector3 kMarkFLCenter{-0.95f, 0.05f, 3.0f};
const engine::Vector3 kMarkRRCenter{0.95f, 0.05f, -3.0f};
const engine::Vector3 kMarkSize{1.3f, 0.3f, 3.6f};

void AddParkingBay(engine::Scene& scene, engine::SceneObject& level, const Plaza& plaza);
// The minimap, the markers of the levels' stops, the shared bay indicator and the bays' wiring to
// it. Call after the levels and the HUD exist.
void WireParkingAndMinimap(engine::Scene& scene, const TownLayout& town);
