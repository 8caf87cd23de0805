#pragma once
// The way a passenger walks round a bus to one of its doors. The bus is not carved out of the
// navmesh (it moves, and rebuilding tiles each stop would cost tens of milliseconds), so a walker
// sent straight at a door from behind the bus would cut through the body and board at the back.
// Instead the walk goes round the body: by its corners where the straight line is blocked, to a
// point beside the door on the door's side (the kerb side), then in to the door.
#include <optional>
#include <vector>

#include "platform/Math.h"

namespace engine {
class SceneObject;
}

// The body's rectangle on the ground, in the bus's own frame (x across, z along).
struct BusFootprint {
    float centerX = 0, centerZ = 0;
    float halfWidth = 0, halfLength = 0;
};

// The largest solid box collider of the bus or its children, seen from above; none without one.
std::optional<BusFootprint> FootprintOf(const engine::SceneObject& bus);

// World points to walk through, in order, from `start` to `door` (the door's world position, last
// point), keeping `clearance` metres off the body until the point beside the door.
std::vector<engine::Vector3> BoardingRoute(const engine::SceneObject& bus, const BusFootprint& body,
                                           const engine::Vector3& door, const engine::Vector3& start, float clearance);
