#pragma once
// How a stop looks: a kerb-side bay painted on the road, the stop sign on its post, a shelter with
// a bench at the pickup, and a column of light over the bay that reads from across the town.
// Drawn in the stop trigger's own frame: origin on the road's centre line at the bay's middle,
// +Z towards the kerb and the plaza behind it, +X along the road against the bay's traffic (a bus
// in the bay drives towards -X, so the front end is at -X).
#include <string>

#include "platform/Color.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

struct StopLook {
    engine::Color color;
    float length = 14;     // of the bay, along the road
    float roadHalf = 6;    // centre line to kerb
    float height = 4;      // of the trigger volume the look is drawn in
    bool shelter = true;
    std::string name;      // on the sign, and on the shelter's fascia
};

// The bay, sign and shelter on `stop`; the column of light on `marker`, in the same frame, so that
// removing the marker (the pickup trigger, once the bus is there) leaves the stop standing.
void DrawStop(engine::Scene& scene, engine::SceneObject& stop, engine::SceneObject& marker, const StopLook& look);
